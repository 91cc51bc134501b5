// The Options dialog and its pages: which pages by the mask, loading on opening, saving on OK and
// nothing on Cancel, and each page's keys.

#include "shell/optiondialog.h"

#include "measure/measure.h"
#include "measure/measurethread.h"
#include "platform/settings.h"
#include "platform/waitnotice.h"
#include "sensors/crsensor.h"
#include "sensors/sensor.h"
#include "shell/displaypage.h"
#include "shell/languagepage.h"
#include "shell/measurepage.h"
#include "shell/referencepage.h"
#include "shell/sensorpage.h"

#include "apptestmain.h"
#include "countingsensor.h"
#include "cremulator.h"
#include "logcapture.h"
#include "serialemulator.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace {

// A driver with the Spyder 4/5 driver's monitor slots, recording what reaches them.
class MonitorChoiceSensor : public CSensor
{
    Q_OBJECT

public:
    explicit MonitorChoiceSensor(int model) { name = sensorModelName(model); }
    QList<QPair<QString, int>> calls;

public slots:
    void setGammut(int m) { calls << qMakePair(QString("gammut"), m); }
    void setBackLight(int n) { calls << qMakePair(QString("backlight"), n); }
};

// Titles in tab order, or an empty list when the dialog built no tab widget, which is how the mask
// table marks a dialog that shows one page or none.
QStringList tabTitles(const OptionDialog& d)
{
    QStringList out;
    if (d.tabWidget)
        for (int i = 0; i < d.tabWidget->count(); ++i)
            out << d.tabWidget->tabText(i);
    return out;
}

// Every key of the store with its value.
QMap<QString, QString> allSettings()
{
    // Values are kept as strings, so comparing two snapshots as maps catches any key added,
    // removed or changed, whatever its stored type.
    QSettings s = platform::kwSettings();
    QMap<QString, QString> out;
    for (const QString& k : s.allKeys())
        out.insert(k, s.value(k).toString());
    return out;
}

// Every entry's text in list order, so a combo's whole content can be compared with one
// QStringList.
QStringList comboItems(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// How long the CR drivers of these tests wait for a reply. The emulated instrument answers every
// command at once (or refuses it), so the deadline bounds only a failure; a busy machine may hold
// the test's threads up for a second or more before a reply is read.
constexpr int kCrDeadlineMs = 5000;

// A CR-100/CR-250 driver connected to the emulated instrument on COM1, its connection exchange
// cleared from the log. Null when it did not connect.
std::unique_ptr<CRXXXCensor> connectedCr(SerialEmulator& emu, const QByteArray& model,
                                         const QByteArray& syncMode)
{
    // The emulator takes port 1 and answers the CR command set for the given model and sync mode,
    // so the driver's init finds that model and mode.
    emu.bindTo(1);
    cremulator::Options o;
    o.model = model;
    o.syncMode = syncMode;
    cremulator::install(emu, o, {});
    auto sensor = std::make_unique<CRXXXCensor>();
    // The per-read timeout is short, while the reply and init deadlines use kCrDeadlineMs, the
    // bound described above.
    sensor->timing.readTimeoutMs = 100;
    sensor->timing.replyDeadlineMs = kCrDeadlineMs;
    sensor->timing.initDeadlineMs = kCrDeadlineMs;
    // A failed init yields nullptr; callers check it with QVERIFY2 and print the emulator log as
    // the message.
    if (!sensor->init())
        return nullptr;
    // Clearing the log drops the connection exchange, so emu.received() afterwards holds only what
    // the page or the test sends.
    emu.clearLog();
    return sensor;
}

// "field=value" for the driver's current settings.
QString crField(const CRXXXCensor& s, const QString& field)
{
    // Field names map to the driver's public members. A name not in the map yields "field=?",
    // which matches no expected value in the tables, so a misspelled field fails the comparison
    // instead of passing.
    const QMap<QString, int> values{{"userCalibMode", s.userCalibMode}, {"matrix", s.matrix},
                                    {"match", s.match},                 {"syncMode", s.syncMode},
                                    {"syncFreq", s.syncFreq},           {"speed", s.speed}};
    return field + "=" + (values.contains(field) ? QString::number(values.value(field)) : "?");
}

// The CR driver's current settings, each as "field=value".
QStringList crFields(const CRXXXCensor& s)
{
    QStringList out;
    // The order is fixed, so two snapshots compare equal only when all six fields are unchanged.
    for (const char* field : {"userCalibMode", "matrix", "match", "syncMode", "syncFreq", "speed"})
        out << crField(s, field);
    return out;
}

// Where the page's CR controls show something else than the driver holds; empty when they all
// show its values: each list its entry, the calibration values those of the held mode, the
// frequency editable in the manual sync mode alone and then showing the held frequency.
QStringList pageDisagreesWithDriver(const SensorPage& p, const CRXXXCensor& s)
{
    QStringList out;
    // Each mismatch becomes one readable line. Values go through QVariant, so ints, bools, strings
    // and joined lists share one comparison.
    auto check = [&out](const char* what, const QVariant& shown, const QVariant& held) {
        if (shown != held)
            out << QString("%1 shows %2, the driver holds %3").arg(what, shown.toString(), held.toString());
    };
    check("sync mode", p.syncModeCombo->currentIndex(), s.syncMode);
    // The frequency text is compared only in manual sync. In the other modes only its read-only
    // state is checked, and it must be read-only.
    const bool manual = s.syncMode == SensorPage::kManualSyncMode;
    check("frequency read-only", p.freqEdit->isReadOnly(), !manual);
    if (manual)
        check("frequency", p.freqEdit->text(), QString::number(s.syncFreq));
    // Calibration and speed rows exist only for some models, so each block is skipped when the
    // page did not build its combo.
    if (p.calibModeCombo) {
        check("calibration mode", p.calibModeCombo->currentIndex(), s.userCalibMode);
        const bool matrix = s.userCalibMode == SensorPage::kCalibMatrix;
        const bool match = s.userCalibMode == SensorPage::kCalibMatch;
        // The value list must hold the matrices in Matrix mode, the matches in Match mode, and
        // nothing otherwise. Lists compare as comma-joined text, e.g. "MatA,MatB".
        check("calibration values", comboItems(p.calibValueCombo).join(','),
              (matrix ? s.matrices : match ? s.matches : QStringList()).join(','));
        // The selected value is compared only where a list applies: the matrix index in Matrix
        // mode, the match index in Match mode.
        if (matrix || match)
            check("calibration value", p.calibValueCombo->currentIndex(), matrix ? s.matrix : s.match);
    }
    if (p.speedCombo)
        check("speed", p.speedCombo->currentIndex(), s.speed);
    return out;
}

// The operator's choice on the page: "combo=index" selects an entry, "freqText=text" replaces
// the frequency.
void chooseOnPage(SensorPage& p, const QString& step)
{
    // For "speed=2", `what` is "speed" and `value` is "2". section(..., 1) keeps everything after
    // the first '=', so a text value may itself contain '='.
    const QString what = step.section('=', 0, 0);
    const QString value = step.section('=', 1);
    if (what == "freqText") {
        // setText replaces the whole text in one change, unlike the key-by-key typing used by the
        // "freqType" steps of another test.
        p.freqEdit->setText(value);
        return;
    }
    const QMap<QString, QComboBox*> combos{{"speed", p.speedCombo},
                                           {"calibMode", p.calibModeCombo},
                                           {"calibValue", p.calibValueCombo},
                                           {"syncMode", p.syncModeCombo}};
    // An unknown name, or a combo the page did not build, gives null, which fails the test and
    // names the step.
    QComboBox* combo = combos.value(what);
    QVERIFY2(combo, qPrintable(step));
    combo->setCurrentIndex(value.toInt());
}

// The line that tells the operator what became of a stopped operation, in `window`; empty when
// none shows.
QString outcomeLine(const QWidget& window)
{
    // Labels are found by the object name platform::kWaitNoticeName. Hidden ones are skipped, and
    // the first visible one's text is returned.
    for (const QLabel* l : window.findChildren<QLabel*>(QString::fromLatin1(platform::kWaitNoticeName)))
        if (l->isVisible())
            return l->text();
    return QString();
}

QStringList tableRow(QTableWidget* t, int row)
{
    // The first two columns of a reference-table row, e.g. {"0.64", "0.33"} for row 0 in CIE 1931.
    return {t->item(row, 0)->text(), t->item(row, 1)->text()};
}

} // namespace

// Each test starts from an empty settings store and a new MeasureThread, whose Measure engine the
// pages are given. Tests that need an attached instrument register a creator with that engine and
// open it through the engine.
class TestOptionDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesByMask_data();
    void pagesByMask();
    void cancelWritesNothing();
    void okWritesEveryPagesKeys_data();
    void okWritesEveryPagesKeys();

    void referencePageOnAnEmptyStore();
    void referenceTableFollowsStandardWhiteAndChart();
    void referenceGammaTextStored_data();
    void referenceGammaTextStored();
    void referenceBt1886KeepsTheStoredExponent();
    void hotKeyWritersChangeOnlyTheirKey_data();
    void hotKeyWritersChangeOnlyTheirKey();

    void measurePageOnAnEmptyStore();
    void measurePageStepChangeEmptiesTheGrayResults_data();
    void measurePageStepChangeEmptiesTheGrayResults();
    void measurePageNativeKeepsTheAddress();

    void sensorPagePort_data();
    void sensorPagePort();
    void sensorPageMonitorRowsByDriver_data();
    void sensorPageMonitorRowsByDriver();
    void sensorPageCrRows_data();
    void sensorPageCrRows();
    void sensorPageCrChoicesReachTheInstrument_data();
    void sensorPageCrChoicesReachTheInstrument();
    void sensorPageShowsTheDriversValuesAfterASettingThatDidNotTake_data();
    void sensorPageShowsTheDriversValuesAfterASettingThatDidNotTake();

    void languageAndDisplayPages_data();
    void languageAndDisplayPages();

private:
    // The engine belongs to m_thread, so it is valid only between init and cleanup.
    Measure* engine() const { return m_thread->measure(); }
    void attachCounting(int model, int caps);

    // Recreated by init and destroyed by cleanup, so no instrument or result list carries over
    // between tests or data rows.
    std::unique_ptr<MeasureThread> m_thread;
    // Shared by pointer with every CountingSensor a test creates. It is reset in init and belongs
    // to the test object, which outlives those sensors.
    SensorCounters m_counters;
};

void TestOptionDialog::init()
{
    // Every test and data row starts with no stored keys, so default and "not written" checks see
    // only what the code under test writes.
    testenv::clearSettings();
    m_counters = SensorCounters();
    m_thread = std::make_unique<MeasureThread>();
}

void TestOptionDialog::cleanup()
{
    // Destroying the thread ends its engine before the next init builds a new one.
    m_thread.reset();
}

void TestOptionDialog::attachCounting(int model, int caps)
{
    // Registers a factory for `model` on SensorLink::Default. It builds a CountingSensor that
    // counts into m_counters (hence the capture of this), has the serial "SN-42" the port test
    // expects, and has the given capability bits.
    engine()->sensorFactory().setCreator(model, SensorLink::Default, [this, model, caps](SigAdapter*) {
        auto* s = new CountingSensor(&m_counters, model, true, "SN-42");
        s->caps = caps;
        return s;
    });
    // The open must succeed, or the sensor page tests would run with no instrument attached.
    QVERIFY(engine()->openSensor(model));
}

void TestOptionDialog::pagesByMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("sensor");
    // The data columns are: mask is the page bits passed to the dialog; sensor says whether an
    // instrument is attached first; tabs are the expected titles; only names the page expected to
    // stand alone.
    QTest::addColumn<QStringList>("tabs"); // empty: no tab widget
    QTest::addColumn<QString>("only");     // the one page shown without tabs
    // Mask 11 sets bits 1, 2 and 8. With an instrument, bit 2 adds a tab titled by the attached
    // model's name, "K-10", between Reference and Measure.
    QTest::newRow("11 with an instrument") << 11 << true << QStringList{"Reference", "K-10", "Measure"} << "";
    // Without an instrument, bit 2 adds nothing, so the same mask gives only two tabs.
    QTest::newRow("11 without an instrument") << 11 << false << QStringList{"Reference", "Measure"} << "";
    // A mask with one bit shows that page directly in the dialog, with no tab widget.
    QTest::newRow("one bit: the page alone") << 1 << true << QStringList() << "reference";
    // Bit 2 alone with no instrument leaves the dialog with no page at all and no tab widget.
    QTest::newRow("2 without an instrument: no page") << 2 << false << QStringList() << "";
    // 31 sets all five bits. The tab order is not bit order: bit 8 gives Measure, yet Language and
    // Display, from bits 4 and 16, come after it.
    QTest::newRow("all five") << 31 << true
                              << QStringList{"Reference", "K-10", "Measure", "Language", "Display"}
                              << "";
}

void TestOptionDialog::pagesByMask()
{
    QFETCH(int, mask);
    QFETCH(bool, sensor);
    QFETCH(QStringList, tabs);
    QFETCH(QString, only);
    // The K10 counting sensor with no capability bits is enough for the sensor page to be built.
    if (sensor)
        attachCounting(SensorModel::K10, 0);
    OptionDialog d(mask, engine(), 0, nullptr);
    QCOMPARE(d.windowTitle(), QString("Options"));
    // Both the titles and the presence of the tab widget are checked, so a one-page dialog that
    // still built a one-tab widget fails.
    QCOMPARE(tabTitles(d), tabs);
    QCOMPARE(bool(d.tabWidget), !tabs.isEmpty());
    // The sensor page exists exactly when bit 2 is set and an instrument is attached.
    QCOMPARE(bool(d.sensorPage), sensor && (mask & 2));
    if (only == "reference") {
        // A lone page is parented directly by the dialog, not by a tab widget.
        QVERIFY(d.referencePage);
        QCOMPARE(d.referencePage->parentWidget(), &d);
    }
    // Mask 2 without an instrument must build none of the five pages.
    if (mask == 2 && !sensor)
        QVERIFY(!d.referencePage && !d.measurePage && !d.sensorPage && !d.languagePage
                && !d.displayPage);
}

void TestOptionDialog::cancelWritesNothing()
{
    attachCounting(SensorModel::K10, SensorCaps::SerialPort);
    // One stored key makes the snapshot non-empty, so a save that rewrote or removed existing keys
    // would also show.
    platform::writeSetting("measure", "steps", 20);
    const QMap<QString, QString> before = allSettings();
    // All five pages are shown, and each page's editable state is changed before Cancel.
    OptionDialog d(31, engine(), 2, nullptr);
    d.referencePage->standardCombo->setCurrentIndex(0);
    d.referencePage->gammaTypeCombo->setCurrentIndex(1);
    d.referencePage->cie1976Button->click();
    d.measurePage->stepsSpin->setValue(50);
    d.measurePage->tcpButton->click();
    d.sensorPage->portCombo->setCurrentIndex(4);
    d.languagePage->languageList->setCurrentRow(1);
    d.displayPage->screenCombo->setCurrentIndex(1);
    // reject() is Cancel. The store must then match the snapshot key for key.
    d.reject();
    QCOMPARE(allSettings(), before);
}

void TestOptionDialog::okWritesEveryPagesKeys_data()
{
    // Each row checks one key after a single OK. Since init runs before every row, each row uses a
    // fresh dialog and a cleared store.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // empty: not written
    QTest::newRow("reference/colorspace") << "reference/colorspace" << "0";
    // whitetarget is 6 only because the check box is ticked. With it unticked, -1 is stored, as
    // the empty-store test shows.
    QTest::newRow("reference/whitetarget") << "reference/whitetarget" << "6";
    QTest::newRow("reference/gammatype") << "reference/gammatype" << "0";
    QTest::newRow("reference/gamma") << "reference/gamma" << "2.4";
    QTest::newRow("reference/ciechart") << "reference/ciechart" << "1";
    QTest::newRow("measure/steps") << "measure/steps" << "33";
    QTest::newRow("measure/warmtime") << "measure/warmtime" << "250";
    // colortype 1 comes from the EBU button and sigtype 1 from the TCP button. ipadd is written
    // because TCP is chosen.
    QTest::newRow("measure/colortype") << "measure/colortype" << "1";
    QTest::newRow("measure/sigtype") << "measure/sigtype" << "1";
    QTest::newRow("measure/ipadd") << "measure/ipadd" << "10.0.0.7";
    // lastport is the port list's index, 4 here.
    QTest::newRow("sensor/lastport") << "sensor/lastport" << "4";
    // Row 1 of the language list is stored as its locale name.
    QTest::newRow("global/language") << "global/language" << "zh_CN";
    // The display page's choice is never written by OK, even though index 2 is picked below.
    QTest::newRow("display/index never") << "display/index" << "";
}

void TestOptionDialog::okWritesEveryPagesKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    attachCounting(SensorModel::K10, SensorCaps::SerialPort);
    OptionDialog d(31, engine(), 3, nullptr);
    d.referencePage->standardCombo->setCurrentIndex(0);
    // Ticking the check first makes the saved white the chosen entry rather than -1.
    d.referencePage->whiteTargetCheck->click();
    d.referencePage->whiteTargetCombo->setCurrentIndex(6);
    d.referencePage->gammaEdit->setText("2.4");
    d.referencePage->cie1976Button->click();
    d.measurePage->stepsSpin->setValue(33);
    d.measurePage->warmTimeSpin->setValue(250);
    d.measurePage->ebuButton->click();
    d.measurePage->tcpButton->click();
    d.measurePage->ipEdit->setText("10.0.0.7");
    d.sensorPage->portCombo->setCurrentIndex(4);
    d.languagePage->languageList->setCurrentRow(1);
    d.displayPage->screenCombo->setCurrentIndex(2);
    // accept() runs every page's save and sets the Accepted result.
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QSettings s = platform::kwSettings();
    // An empty expected value means the key must be absent from the store.
    if (value.isEmpty())
        QVERIFY(!s.contains(key));
    else
        QCOMPARE(s.value(key).toString(), value);
}

void TestOptionDialog::referencePageOnAnEmptyStore()
{
    // Built with no parent dialog, so the page's load and save are exercised on their own.
    ReferencePage p(nullptr);
    p.LoadReference();
    // The empty-store defaults are: standard HDTV rec709 with its white D65; no explicit white
    // target, so the white combo is disabled; Power gamma shown as 2.22222; and the CIE 1931
    // chart.
    QCOMPARE(p.standardCombo->currentText(), QString("HDTV rec709"));
    QVERIFY(!p.whiteTargetCheck->isChecked());
    QVERIFY(!p.whiteTargetCombo->isEnabled());
    QCOMPARE(p.whiteTargetCombo->currentText(), QString("D65"));
    QCOMPARE(p.gammaTypeCombo->currentText(), QString("Power"));
    QCOMPARE(p.gammaEdit->text(), QString("2.22222"));
    QVERIFY(p.gammaEdit->isEnabled());
    QVERIFY(p.cie1931Button->isChecked());
    // Rows 0 to 3 hold the three primaries and the white point as x, y. The table is disabled, so
    // it is shown and not edited.
    QCOMPARE(tableRow(p.valueTable, 0), (QStringList{"0.64", "0.33"}));
    QCOMPARE(tableRow(p.valueTable, 1), (QStringList{"0.3", "0.6"}));
    QCOMPARE(tableRow(p.valueTable, 2), (QStringList{"0.15", "0.06"}));
    QCOMPARE(tableRow(p.valueTable, 3), (QStringList{"0.312712", "0.329008"}));
    QVERIFY(!p.valueTable->isEnabled());

    // OK with the text untouched stores the exponent as shown.
    p.SaveReference();
    // The shown text 2.22222 is stored as that number, not as the longer fallback used for
    // unaccepted text.
    QCOMPARE(platform::readSetting("reference", "gamma").toDouble(), 2.22222);
    // When the check box is off, -1 is stored as the white target.
    QCOMPARE(platform::readSetting("reference", "whitetarget").toInt(), -1);
}

void TestOptionDialog::referenceTableFollowsStandardWhiteAndChart()
{
    ReferencePage p(nullptr);
    p.LoadReference();
    // Index 5 selects the standard whose white is Dcip3, and the white row follows it to 0.314,
    // 0.351. Index 0 brings back D65.
    p.standardCombo->setCurrentIndex(5);
    QCOMPARE(p.whiteTargetCombo->currentText(), QString("Dcip3"));
    QCOMPARE(tableRow(p.valueTable, 3), (QStringList{"0.314", "0.351"}));
    p.standardCombo->setCurrentIndex(0);
    QCOMPARE(p.whiteTargetCombo->currentText(), QString("D65"));

    // The 1976 chart shows u', v' computed from x, y. For 0.64, 0.33 the denominator -2x+12y+3 is
    // 5.68, so u' = 4x/5.68 = 0.450704 and v' = 9y/5.68 = 0.522887.
    p.cie1976Button->click();
    QCOMPARE(p.valueTable->horizontalHeaderItem(0)->text(), QString("u'"));
    QCOMPARE(tableRow(p.valueTable, 0), (QStringList{"0.450704", "0.522887"}));
    QCOMPARE(tableRow(p.valueTable, 3), (QStringList{"0.197835", "0.468326"}));

    // An explicit white changes the white row only; the gamma never changes the table.
    const QStringList red = tableRow(p.valueTable, 0);
    p.whiteTargetCheck->click();
    QVERIFY(p.whiteTargetCombo->isEnabled());
    // Entry 6 of the white list is not D65, so the white row must change.
    p.whiteTargetCombo->setCurrentIndex(6);
    QCOMPARE(tableRow(p.valueTable, 0), red);
    QVERIFY(tableRow(p.valueTable, 3) != (QStringList{"0.197835", "0.468326"}));
    const QStringList white = tableRow(p.valueTable, 3);
    // Changing the gamma type to 1 and typing 1.8 must leave the white row as it was.
    p.gammaTypeCombo->setCurrentIndex(1);
    p.gammaEdit->setText("1.8");
    QCOMPARE(tableRow(p.valueTable, 3), white);
    p.SaveReference();
    // The explicit white is stored as its index, 6.
    QCOMPARE(platform::readSetting("reference", "whitetarget").toInt(), 6);
}

void TestOptionDialog::referenceGammaTextStored_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    // The value stored for any text that is not accepted. It differs from the text 2.22222 the
    // page shows on an empty store.
    const double fallback = 2.2222222222222223;
    // Accepted text is a finite number written with a decimal point, above 0 and at most 10. So
    // "10" is kept, while "10.5", "0", "-2.2", "inf", "nan", "" and "1,8" all store the fallback.
    QTest::newRow("a number") << "2.35" << 2.35;
    QTest::newRow("not a number") << "abc" << fallback;
    QTest::newRow("decimal comma is not a number") << "1,8" << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("zero") << "0" << fallback;
    QTest::newRow("negative") << "-2.2" << fallback;
    QTest::newRow("upper limit 10 kept") << "10" << 10.0;
    QTest::newRow("above 10") << "10.5" << fallback;
    QTest::newRow("infinite") << "inf" << fallback;
    QTest::newRow("not a number NaN") << "nan" << fallback;
}

void TestOptionDialog::referenceGammaTextStored()
{
    QFETCH(QString, text);
    QFETCH(double, stored);
    ReferencePage p(nullptr);
    p.LoadReference();
    p.gammaEdit->setText(text);
    p.SaveReference();
    QCOMPARE(platform::readSetting("reference", "gamma").toDouble(), stored);
    // The type stays 0 (Power), since only the text changed.
    QCOMPARE(platform::readSetting("reference", "gammatype").toInt(), 0);
}

void TestOptionDialog::referenceBt1886KeepsTheStoredExponent()
{
    // A stored exponent other than the default shows that the page keeps it apart from the fixed
    // 2.4 shown for type 1.
    platform::writeSetting("reference", "gamma", 2.6);
    ReferencePage p(nullptr);
    p.LoadReference();
    QCOMPARE(p.gammaEdit->text(), QString("2.6"));
    // Type 1 shows 2.4 and disables the edit.
    p.gammaTypeCombo->setCurrentIndex(1);
    QCOMPARE(p.gammaEdit->text(), QString("2.4"));
    QVERIFY(!p.gammaEdit->isEnabled());
    p.SaveReference();
    QCOMPARE(platform::readSetting("reference", "gammatype").toInt(), 1);
    // Saving in type 1 writes the type but leaves the stored exponent at 2.6.
    QCOMPARE(platform::readSetting("reference", "gamma").toDouble(), 2.6);
    // Back to Power shows the stored exponent again, not what was typed.
    p.gammaTypeCombo->setCurrentIndex(0);
    QCOMPARE(p.gammaEdit->text(), QString("2.6"));
}

void TestOptionDialog::hotKeyWritersChangeOnlyTheirKey_data()
{
    // writer indexes the array of static writers in the test; key and value are the one reference
    // key it must write.
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("F5 CIE 1931") << 0 << "ciechart" << 0;
    QTest::newRow("F6 CIE 1976") << 1 << "ciechart" << 1;
    QTest::newRow("F9 HDTV Rec709") << 2 << "colorspace" << 2;
    QTest::newRow("F10 DCI P3") << 3 << "colorspace" << 5;
}

void TestOptionDialog::hotKeyWritersChangeOnlyTheirKey()
{
    QFETCH(int, writer);
    QFETCH(QString, key);
    QFETCH(int, value);
    // Four reference keys are seeded with values none of the writers stores, e.g. colorspace 3 and
    // ciechart 7, so any extra write shows in the map comparison.
    platform::writeSetting("reference", "colorspace", 3);
    platform::writeSetting("reference", "ciechart", 7);
    platform::writeSetting("reference", "whitetarget", 6);
    platform::writeSetting("reference", "gamma", 1.8);
    QMap<QString, QString> expected = allSettings();
    // The expected store is the seeded one with exactly one key replaced.
    expected.insert("reference/" + key, QString::number(value));
    // The writers are static members with no arguments, so they are called without a page
    // instance.
    void (*const writers[])() = {&ReferencePage::saveCieChart1931, &ReferencePage::saveCieChart1976,
                                 &ReferencePage::saveColorSpace2, &ReferencePage::saveColorSpace5};
    writers[writer]();
    QCOMPARE(allSettings(), expected);
}

void TestOptionDialog::measurePageOnAnEmptyStore()
{
    // The measure page gets the engine, since its save may empty the engine's gray results.
    MeasurePage p(nullptr, engine());
    p.LoadReference();
    QCOMPARE(p.stepsSpin->value(), 20);
    QCOMPARE(p.warmTimeSpin->value(), 1000);
    QVERIFY(p.colorCheckerButton->isChecked());
    QVERIFY(p.nativeButton->isChecked());
    QCOMPARE(p.ipEdit->text(), QString("127.0.0.1"));
    QVERIFY(!p.ipEdit->isEnabled());
    // The address edit is enabled only while TCP is chosen, and each button click updates it at
    // once.
    p.tcpButton->click();
    QVERIFY(p.ipEdit->isEnabled());
    p.nativeButton->click();
    QVERIFY(!p.ipEdit->isEnabled());
}

void TestOptionDialog::measurePageStepChangeEmptiesTheGrayResults_data()
{
    // stored is the steps value written first; chosen -1 leaves the spin box as loaded;
    // storedAfter is the saved steps; grayKept says whether the gray results survive.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<bool>("grayKept");
    QTest::newRow("unchanged keeps the results") << 20 << 20 << 20 << true;
    QTest::newRow("20 to 21 empties them") << 20 << 21 << 21 << false;
    // A stored 5 loads as 8, so with no change the saved 8 differs from the stored 5 and the gray
    // results are emptied. A stored 200 loads as 128 in the same way.
    QTest::newRow("stored 5 comes back as 8, stored as 8") << 5 << -1 << 8 << false;
    QTest::newRow("stored 200 comes back as 128") << 200 << -1 << 128 << false;
}

void TestOptionDialog::measurePageStepChangeEmptiesTheGrayResults()
{
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, storedAfter);
    QFETCH(bool, grayKept);
    platform::writeSetting("measure", "steps", stored);
    // Two gray results and one gamut result, so the checks can see gray emptied while gamut is
    // kept.
    engine()->setResults(Measure::GrayResults, {CColor(1, 1, 1), CColor(0, 0, 0)});
    engine()->setResults(Measure::GamutResults, {CColor(1, 1, 1)});
    MeasurePage p(nullptr, engine());
    p.LoadReference();
    if (chosen > 0)
        p.stepsSpin->setValue(chosen);
    p.SaveReference();
    QCOMPARE(platform::readSetting("measure", "steps").toInt(), storedAfter);
    // Gray results are emptied only when the saved step count differs from the one stored before.
    // Gamut results are left as they were in every row.
    QCOMPARE(engine()->grayList().size(), grayKept ? 2 : 0);
    QCOMPARE(engine()->gamutList().size(), 1);
}

void TestOptionDialog::measurePageNativeKeepsTheAddress()
{
    // A stored TCP setup, so the page loads with the TCP button checked and the stored address.
    platform::writeSetting("measure", "ipadd", "192.168.1.9");
    platform::writeSetting("measure", "sigtype", 1);
    MeasurePage p(nullptr, engine());
    p.LoadReference();
    QVERIFY(p.tcpButton->isChecked());
    QCOMPARE(p.ipEdit->text(), QString("192.168.1.9"));
    // The address is edited and then Native is chosen. The edit is not saved, and the stored
    // address stays.
    p.ipEdit->setText("1.2.3.4");
    p.nativeButton->click();
    p.SaveReference();
    QCOMPARE(platform::readSetting("measure", "sigtype").toInt(), 0);
    QCOMPARE(platform::readSetting("measure", "ipadd").toString(), QString("192.168.1.9"));
}

void TestOptionDialog::sensorPagePort_data()
{
    // caps are the counting sensor's capability bits; storedPort is written before loading; shown
    // -1 means no entry is current; storedAfter is lastport after saving.
    QTest::addColumn<int>("caps");
    QTest::addColumn<int>("storedPort");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("chosen"); // -1: left as shown
    QTest::addColumn<int>("storedAfter");
    // With caps 2, named USB in the row, the list is disabled and shows index 0 whatever was
    // stored, and saving writes 0 over the stored 5.
    QTest::newRow("USB instrument: disabled on COM1, stores 0") << 2 << 5 << 0 << false << -1 << 0;
    QTest::newRow("serial instrument on COM4, COM2 chosen") << 1 << 3 << 3 << true << 1 << 1;
    // A stored 12 matches no entry, so none is current and saving leaves 12 in place.
    QTest::newRow("serial, stored port outside the list: nothing stored")
        << 1 << 12 << -1 << true << -1 << 12;
}

void TestOptionDialog::sensorPagePort()
{
    QFETCH(int, caps);
    QFETCH(int, storedPort);
    QFETCH(int, shown);
    QFETCH(bool, enabled);
    QFETCH(int, chosen);
    QFETCH(int, storedAfter);
    attachCounting(SensorModel::K10, caps);
    platform::writeSetting("sensor", "lastport", storedPort);
    // The page gets the engine, its attached sensor, and the type the engine recorded for it.
    SensorPage p(engine(), engine()->sensor(), engine()->sensorType(), nullptr);
    p.LoadReference();
    // The serial number comes from the driver and cannot be edited.
    QCOMPARE(p.snEdit->text(), QString("SN-42"));
    QVERIFY(p.snEdit->isReadOnly());
    QCOMPARE(p.portCombo->currentIndex(), shown);
    QCOMPARE(p.portCombo->isEnabled(), enabled);
    if (chosen >= 0)
        p.portCombo->setCurrentIndex(chosen);
    p.SaveReference();
    QCOMPARE(platform::readSetting("sensor", "lastport").toInt(), storedAfter);
}

void TestOptionDialog::sensorPageMonitorRowsByDriver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("recordedType");
    // The monitor rows must appear only for the monitor-slot driver built as SensorModel::Spyder4
    // with recorded type 1.
    QTest::addColumn<bool>("monitorRows");
    QTest::newRow("Spyder 4") << "monitor slots" << 1 << true;
    QTest::newRow("Spyder 5 has no monitor features") << "monitor slots as Spyder 5" << 2 << false;
    // The recorded type alone is not enough: type 1 with a driver of another class gives no rows.
    QTest::newRow("type 1 recorded by a profile, another driver attached")
        << "counting" << 1 << false;
}

void TestOptionDialog::sensorPageMonitorRowsByDriver()
{
    QFETCH(QString, driver);
    QFETCH(int, recordedType);
    QFETCH(bool, monitorRows);
    // The stored choices are 2 and 3, and the rows must show them when the rows exist.
    platform::writeSetting("gammut", "gammutNum", 2);
    platform::writeSetting("gammut", "backlightNum", 3);
    std::unique_ptr<CSensor> sensor;
    MonitorChoiceSensor* spyder = nullptr;
    if (driver == "counting") {
        sensor = std::make_unique<CountingSensor>(&m_counters, SensorModel::K10);
    } else {
        // The page gets a raw pointer while `sensor` owns the driver; spyder keeps typed access to
        // the recorded calls.
        spyder = new MonitorChoiceSensor(driver == "monitor slots" ? SensorModel::Spyder4
                                                                   : SensorModel::Spyder5);
        sensor.reset(spyder);
    }
    SensorPage p(engine(), sensor.get(), recordedType, nullptr);
    p.LoadReference();
    // Both combos exist, or neither does.
    QCOMPARE(bool(p.gammutCombo), monitorRows);
    QCOMPARE(bool(p.backlightCombo), monitorRows);
    if (!monitorRows)
        return;
    // The stored choices are shown; building the page sent nothing to the driver.
    QCOMPARE(p.gammutCombo->currentText(), QString("Wide Gammut"));
    QCOMPARE(p.backlightCombo->currentText(), QString("RGBLED"));
    // Loading only selects entries, so no slot has been called yet.
    QVERIFY(spyder->calls.isEmpty());
    p.gammutCombo->setCurrentIndex(1);
    p.backlightCombo->setCurrentIndex(4);
    // Each selection reaches its slot with the new index, in the order the selections were made.
    QCOMPARE(spyder->calls, (QList<QPair<QString, int>>{{"gammut", 1}, {"backlight", 4}}));
    // The page itself stores neither choice.
    p.SaveReference();
    // gammutNum still holds 2 after saving, so the choice went only to the driver.
    QCOMPARE(platform::readSetting("gammut", "gammutNum").toInt(), 2);
}

void TestOptionDialog::sensorPageCrRows_data()
{
    QTest::addColumn<QByteArray>("model"); // "K-10": a driver of another class
    QTest::addColumn<QByteArray>("syncMode");
    QTest::addColumn<int>("recordedType");
    QTest::addColumn<int>("syncIndex"); // -1: no CR rows
    QTest::addColumn<QString>("freqText");
    QTest::addColumn<bool>("freqReadOnly");
    QTest::addColumn<QStringList>("calibModes"); // empty: no calibration rows
    QTest::addColumn<int>("calibMode");
    QTest::addColumn<QStringList>("calibValues");
    QTest::addColumn<int>("calibValue");
    QTest::addColumn<QStringList>("speeds"); // empty: no speed row
    QTest::addColumn<int>("speed");
    const QStringList none;
    // The CR-250 in manual sync shows Manual (index 2) with its 60 editable, and the speed list at
    // Normal, with no calibration rows.
    QTest::newRow("CR-250 in manual sync: sync rows with its frequency, speed")
        << QByteArray("CR-250") << QByteArray("Manual") << 9 << 2 << "60" << false << none << -1
        << none << -1 << QStringList{"Slow", "Normal", "Fast"} << 1;
    // The CR-100 in auto sync has an empty, read-only frequency, and calibration mode Matrix
    // showing the second matrix, MatB.
    QTest::newRow("CR-100 in auto sync: empty read-only frequency, calibration rows")
        << QByteArray("CR-100") << QByteArray("Auto") << 9 << 1 << "" << true
        << QStringList{"None", "Matrix", "Match"} << 1 << QStringList{"MatA", "MatB"} << 1 << none
        << -1;
    // A CR model with neither list still gets the sync rows.
    QTest::newRow("another CR model: the sync rows alone")
        << QByteArray("CR-1000") << QByteArray("None") << 9 << 0 << "" << true << none << -1
        << none << -1 << none << -1;
    // The rows follow the attached driver, not the recorded type: type 1 with a CR-250 still shows
    // them.
    QTest::newRow("type 1 recorded by a profile, a CR-250 attached")
        << QByteArray("CR-250") << QByteArray("Auto") << 1 << 1 << "" << true << none << -1
        << none << -1 << QStringList{"Slow", "Normal", "Fast"} << 1;
    // A non-CR driver gets no CR rows even with type 9 recorded; the emulator stays unused.
    QTest::newRow("type 9 recorded by a profile, another driver attached")
        << QByteArray("K-10") << QByteArray() << 9 << -1 << "" << true << none << -1 << none << -1
        << none << -1;
}

void TestOptionDialog::sensorPageCrRows()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, syncMode);
    QFETCH(int, recordedType);
    QFETCH(int, syncIndex);
    QFETCH(QString, freqText);
    QFETCH(bool, freqReadOnly);
    QFETCH(QStringList, calibModes);
    QFETCH(int, calibMode);
    QFETCH(QStringList, calibValues);
    QFETCH(int, calibValue);
    QFETCH(QStringList, speeds);
    QFETCH(int, speed);

    SerialEmulator emu;
    std::unique_ptr<CSensor> sensor;
    if (model == "K-10") {
        sensor = std::make_unique<CountingSensor>(&m_counters, SensorModel::K10);
    } else {
        sensor = connectedCr(emu, model, syncMode);
        QVERIFY2(sensor, qPrintable(emu.logText()));
    }
    SensorPage p(engine(), sensor.get(), recordedType, nullptr);
    p.LoadReference();
    // Opening the page sends nothing to the instrument.
    QCOMPARE(emu.received(), QByteArray());
    // A CR driver never gets the monitor rows.
    QVERIFY(!p.gammutCombo && !p.backlightCombo);

    // Each combo exists exactly when its column says so. With no sync row, the rest of the test is
    // skipped.
    QCOMPARE(bool(p.syncModeCombo), syncIndex >= 0);
    QCOMPARE(bool(p.freqEdit), syncIndex >= 0);
    QCOMPARE(bool(p.calibModeCombo), !calibModes.isEmpty());
    QCOMPARE(bool(p.calibValueCombo), !calibModes.isEmpty());
    QCOMPARE(bool(p.speedCombo), !speeds.isEmpty());
    if (syncIndex < 0)
        return;
    // The sync list is None, Auto, Manual, indexed like the driver's syncMode.
    QCOMPARE(comboItems(p.syncModeCombo), (QStringList{"None", "Auto", "Manual"}));
    QCOMPARE(p.syncModeCombo->currentIndex(), syncIndex);
    QCOMPARE(p.freqEdit->text(), freqText);
    QCOMPARE(p.freqEdit->isReadOnly(), freqReadOnly);
    if (p.calibModeCombo) {
        QCOMPARE(comboItems(p.calibModeCombo), calibModes);
        QCOMPARE(p.calibModeCombo->currentIndex(), calibMode);
        QCOMPARE(comboItems(p.calibValueCombo), calibValues);
        QCOMPARE(p.calibValueCombo->currentIndex(), calibValue);
    }
    if (p.speedCombo) {
        QCOMPARE(comboItems(p.speedCombo), speeds);
        QCOMPARE(p.speedCombo->currentIndex(), speed);
    }
    // Only rows whose recorded type is SensorModel::CR100 save a picture of the page, named by
    // model, into the artifact directory. The resize gives it a fixed size.
    if (recordedType == SensorModel::CR100) {
        p.resize(420, 360);
        const QPixmap shot = p.grab();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QDir(testenv::artifactDir()).filePath("sensor_page_" + model + ".png")));
    }
}

void TestOptionDialog::sensorPageCrChoicesReachTheInstrument_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("syncMode");
    QTest::addColumn<QByteArray>("refused"); // a command the instrument answers with an error
    // "combo=index" selects an entry, "freqType=text" types into the selected frequency one key
    // at a time, "freqText=text" replaces the text at once.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("driverAfter");
    QTest::addColumn<QStringList>("calibValuesAfter"); // CR-100 only
    QTest::addColumn<bool>("freqReadOnlyAfter");

    // Before every frequency it sends, the driver reads the range. The rows expect values below it
    // raised to 10 and values above it lowered to 240.
    const QByteArray freqRange = "RC MinSyncFreq\rRC MaxSyncFreq\r";
    const QStringList mats{"MatA", "MatB"};
    // A plain success: the speed goes out and the driver holds it.
    QTest::newRow("CR-250 speed")
        << QByteArray("CR-250") << QByteArray("Manual") << QByteArray() << QStringList{"speed=2"}
        << QByteArray("SM Speed 2\r") << "speed=2" << QStringList() << false;
    // The same command answered with an error. It was still sent, the driver keeps speed 1, and
    // the list falls back to 1.
    QTest::newRow("refused: the list shows the driver's value again")
        << QByteArray("CR-250") << QByteArray("Manual") << QByteArray("SM Speed 2\r")
        << QStringList{"speed=2"} << QByteArray("SM Speed 2\r") << "speed=1" << QStringList()
        << false;
    // Mode None empties the value list and sends nothing else.
    QTest::newRow("CR-100 calibration mode None empties the values")
        << QByteArray("CR-100") << QByteArray("Auto") << QByteArray() << QStringList{"calibMode=0"}
        << QByteArray("SM UserCalibMode 0\r") << "userCalibMode=0" << QStringList() << true;
    // Returning to Matrix sends the mode, then the driver's current matrix, 1. Refilling the list
    // with MatA, MatB sends no further command.
    QTest::newRow("back to Matrix: the driver's matrix goes along, the refill sends nothing")
        << QByteArray("CR-100") << QByteArray("Auto") << QByteArray()
        << QStringList{"calibMode=0", "calibMode=1"}
        << QByteArray("SM UserCalibMode 0\rSM UserCalibMode 1\rSM Matrix 1\r") << "matrix=1" << mats
        << true;
    // When the instrument reports no match channels, choosing Match sends match 0, and the value
    // list stays empty.
    QTest::newRow("Match when the instrument reports none")
        << QByteArray("CR-100") << QByteArray("Auto") << QByteArray() << QStringList{"calibMode=2"}
        << QByteArray("SM UserCalibMode 2\rSM Match 0\r") << "userCalibMode=2" << QStringList()
        << true;
    QTest::newRow("a matrix chosen in the Matrix mode")
        << QByteArray("CR-100") << QByteArray("Auto") << QByteArray() << QStringList{"calibValue=0"}
        << QByteArray("SM Matrix 0\r") << "matrix=0" << mats << true;
    // Switching a CR-100 from Auto to Manual sends the empty frequency as 0, which the range
    // raises to 10. The edit becomes writable.
    QTest::newRow("manual sync with an empty frequency sends 0, clamped")
        << QByteArray("CR-100") << QByteArray("Auto") << QByteArray() << QStringList{"syncMode=2"}
        << QByteArray("SM SyncMode 2\r" + freqRange + "SM SyncFreq 10\r") << "syncFreq=10" << mats
        << false;
    QTest::newRow("away from manual sync: the frequency is read-only")
        << QByteArray("CR-250") << QByteArray("Manual") << QByteArray() << QStringList{"syncMode=1"}
        << QByteArray("SM SyncMode 1\r") << "syncMode=1" << QStringList() << true;
    // selectAll then keyClicks types "5", then "50". The first keystroke sends 5, raised to 10;
    // the second sends 50. Each is preceded by its own range read.
    QTest::newRow("the frequency is sent at every keystroke")
        << QByteArray("CR-250") << QByteArray("Manual") << QByteArray()
        << QStringList{"freqType=50"}
        << QByteArray(freqRange + "SM SyncFreq 10\r" + freqRange + "SM SyncFreq 50\r")
        << "syncFreq=50" << QStringList() << false;
    // 500 is lowered to the top of the range, 240.
    QTest::newRow("a frequency above the range is clamped")
        << QByteArray("CR-250") << QByteArray("Manual") << QByteArray()
        << QStringList{"freqText=500"} << QByteArray(freqRange + "SM SyncFreq 240\r")
        << "syncFreq=240" << QStringList() << false;
    // "6O" ends in a letter and is not a number, so it goes out as 0 and is raised to 10.
    QTest::newRow("a frequency that is not a number is sent as 0")
        << QByteArray("CR-250") << QByteArray("Manual") << QByteArray()
        << QStringList{"freqText=6O"} << QByteArray(freqRange + "SM SyncFreq 10\r")
        << "syncFreq=10" << QStringList() << false;
}

void TestOptionDialog::sensorPageCrChoicesReachTheInstrument()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, syncMode);
    QFETCH(QByteArray, refused);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, sent);
    QFETCH(QString, driverAfter);
    QFETCH(QStringList, calibValuesAfter);
    QFETCH(bool, freqReadOnlyAfter);

    SerialEmulator emu;
    std::unique_ptr<CRXXXCensor> sensor = connectedCr(emu, model, syncMode);
    QVERIFY2(sensor, qPrintable(emu.logText()));
    if (!refused.isEmpty())
        emu.once(refused, SerialEmulator::Reply("ER:-100:Refused\r\n"));
    // A snapshot to show that nothing the page sends to the driver is written to settings.
    const QMap<QString, QString> storedBefore = allSettings();
    // The recorded type is SensorModel::CR100 for both models; the rows the page builds depend on
    // the driver.
    SensorPage p(engine(), sensor.get(), SensorModel::CR100, nullptr);
    p.LoadReference();

    const QMap<QString, QComboBox*> combos{{"speed", p.speedCombo},
                                           {"calibMode", p.calibModeCombo},
                                           {"calibValue", p.calibValueCombo},
                                           {"syncMode", p.syncModeCombo}};
    for (const QString& step : steps) {
        const QString what = step.section('=', 0, 0);
        const QString value = step.section('=', 1);
        if (what == "freqType") {
            // The whole text is selected, so the first keystroke replaces it.
            p.freqEdit->selectAll();
            QTest::keyClicks(p.freqEdit, value);
        } else if (what == "freqText") {
            p.freqEdit->setText(value);
        } else {
            QComboBox* combo = combos.value(what);
            QVERIFY2(combo, qPrintable(step));
            combo->setCurrentIndex(value.toInt());
            // The list shows the operator's choice once the instrument took it; after a refusal
            // the driver's value, which the row names.
            QCOMPARE(combo->currentIndex(),
                     refused.isEmpty() ? value.toInt() : driverAfter.section('=', 1).toInt());
        }
    }
    // The emulator received exactly the expected commands, in order, and nothing more.
    QCOMPARE(emu.received(), sent);
    // Only the field the row names is compared, as "field=value".
    QCOMPARE(crField(*sensor, driverAfter.section('=', 0, 0)), driverAfter);
    if (p.calibValueCombo)
        QCOMPARE(comboItems(p.calibValueCombo), calibValuesAfter);
    QCOMPARE(p.freqEdit->isReadOnly(), freqReadOnlyAfter);
    // Nothing of it goes to the settings.
    QCOMPARE(allSettings(), storedBefore);
}

void TestOptionDialog::sensorPageShowsTheDriversValuesAfterASettingThatDidNotTake_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("syncMode");
    QTest::addColumn<QString>("choice");      // as chooseOnPage() takes it
    QTest::addColumn<QByteArray>("missed");   // the command the instrument did not take
    QTest::addColumn<QString>("how");         // "refused", "Esc" or "Cancel"
    QTest::addColumn<QByteArray>("sent");     // what the choice sent
    QTest::addColumn<QByteArray>("sentAgain"); // what the same choice sends next

    const QByteArray freqRange = "RC MinSyncFreq\rRC MaxSyncFreq\r";
    // One control: how it is chosen, what is sent ahead of the command that does not take, that
    // command, and what a repeated choice sends once it does take.
    struct Control
    {
        const char* name;
        QByteArray model;
        QByteArray syncMode;
        QString choice;
        QByteArray before; // sent ahead of the missed command
        QByteArray missed;
        QByteArray sentAgain;
    };
    // The CR-100 is in calibration mode Matrix with MatB; the CR-250's speed is Normal; the
    // frequency is 60 Hz.
    const QList<Control> controls{
        {"speed Fast", "CR-250", "Manual", "speed=2", "", "SM Speed 2\r", "SM Speed 2\r"},
        {"sync mode Manual: its frequency goes only with a mode that took", "CR-100", "Auto", "syncMode=2", "",
         "SM SyncMode 2\r", "SM SyncMode 2\r" + freqRange + "SM SyncFreq 10\r"},
        {"sync mode Auto from Manual: the frequency stays editable", "CR-250", "Manual", "syncMode=1", "",
         "SM SyncMode 1\r", "SM SyncMode 1\r"},
        {"calibration mode Match from Matrix: the matrices stay listed", "CR-100", "Auto", "calibMode=2", "",
         "SM UserCalibMode 2\r", "SM UserCalibMode 2\rSM Match 2\r"},
        {"calibration value MatA", "CR-100", "Auto", "calibValue=0", "", "SM Matrix 0\r", "SM Matrix 0\r"},
        {"frequency 50", "CR-250", "Manual", "freqText=50", freqRange, "SM SyncFreq 50\r",
         freqRange + "SM SyncFreq 50\r"},
    };
    // Six controls, each crossed with three ways of not taking, give eighteen rows. Each row
    // expects `before` followed by `missed` on the first try.
    for (const Control& c : controls) {
        for (const char* how : {"refused", "Esc", "Cancel"}) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(c.name, how)))
                << c.model << c.syncMode << c.choice << c.missed << QString(how) << QByteArray(c.before + c.missed)
                << c.sentAgain;
        }
    }
}

void TestOptionDialog::sensorPageShowsTheDriversValuesAfterASettingThatDidNotTake()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, syncMode);
    QFETCH(QString, choice);
    QFETCH(QByteArray, missed);
    QFETCH(QString, how);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, sentAgain);

    // The instrument of the dialog's owner, attached to the engine, which hands the operator's
    // stop to the driver. A CR-100 that lists match channels, so that its value list differs by
    // the calibration mode.
    SerialEmulator emu;
    emu.bindTo(1);
    cremulator::Options o;
    o.model = model;
    o.syncMode = syncMode;
    cremulator::install(emu, o, {});
    // Match channels Ch1 to Ch3 and a current match of 2 are added to the CR command set, so the
    // Matrix and Match modes list different values.
    emu.on("RC Match\r", SerialEmulator::Reply(cremulator::list("Match", {"Ch1", "Ch2", "Ch3"}, true)));
    emu.on("RS Match\r", SerialEmulator::Reply(cremulator::ok("Match", "2")));
    // The engine builds a CR driver for SensorModel::CR100 whatever model the emulator reports.
    // Its 3000 ms reply deadline is longer than the 800 ms late answer, so in the Esc and Cancel
    // rows the driver is still waiting when the operator stops.
    engine()->sensorFactory().setCreator(SensorModel::CR100, SensorLink::Default, [](SigAdapter*) {
        auto* s = new CRXXXCensor;
        s->timing.readTimeoutMs = 100;
        s->timing.replyDeadlineMs = 3000;
        s->timing.initDeadlineMs = kCrDeadlineMs;
        return s;
    });
    QVERIFY2(engine()->openSensor(SensorModel::CR100), qPrintable(emu.logText()));
    // The page is built from the engine's sensor, so cr reads the same driver the page drives.
    auto* cr = qobject_cast<CRXXXCensor*>(engine()->sensor());
    QVERIFY(cr);
    emu.clearLog();

    // Refused at once; or answered late, long after the operator stopped the wait for it.
    constexpr int kLateAnswerMs = 800;
    // Refused rows get the error at once; the other rows get a normal reply only after 800 ms.
    if (how == "refused")
        emu.once(missed, SerialEmulator::Reply("ER:-100:Refused\r\n"));
    else
        emu.once(missed, SerialEmulator::Reply(cremulator::ok("Set", "Set")).after(kLateAnswerMs));

    // Only the sensor page, shown without tabs; the dialog's Cancel button is found by its text
    // below.
    OptionDialog d(OptionDialog::SensorPageBit, engine(), 0, nullptr);
    QVERIFY(d.sensorPage);
    SensorPage& p = *d.sensorPage;
    // Modal, as its owner runs it.
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QPushButton* cancel = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            cancel = b;
    QVERIFY(cancel);
    // Before any choice the page agrees with the driver, so any later disagreement comes from the
    // choice.
    QVERIFY(pageDisagreesWithDriver(p, *cr).isEmpty());
    // What each list shows is seen, and clicked, where its text stands: no other control lies
    // over it.
    for (QComboBox* list : {p.syncModeCombo, p.calibModeCombo, p.calibValueCombo, p.speedCombo})
        if (list)
            QCOMPARE(d.childAt(list->mapTo(&d, QPoint(8, list->height() / 2))), static_cast<QWidget*>(list));
    // All six driver fields are saved to show that nothing changed after the stop.
    const QStringList heldBefore = crFields(*cr);

    // The operator stops as soon as the command has gone out, as the window system gives it: Esc
    // and a click on Cancel both to the dialog's window, the click at Cancel's place.
    QObject context;
    QTimer operatorStops;
    // Polled every 5 ms. Once the emulator has seen the missed command, the timer stops itself and
    // sends the stop to the dialog's window.
    connect(&operatorStops, &QTimer::timeout, &context, [&] {
        if (emu.count(missed) < 1)
            return;
        operatorStops.stop();
        if (how == "Esc")
            QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, cancel->mapTo(&d, cancel->rect().center()));
    });
    // A refusal needs no operator, so the timer runs only in the Esc and Cancel rows.
    if (how != "refused")
        operatorStops.start(5);
    // The choice runs the driver call. While it waits, the timer fires and stops it, and the
    // checks that follow expect the call to have ended.
    chooseOnPage(p, choice);
    // Stopped again in case it never fired.
    operatorStops.stop();

    QCOMPARE(emu.received(), sent);
    QCOMPARE(crFields(*cr), heldBefore); // nothing of it took
    // Esc and Cancel stopped the wait but did not close the dialog.
    QVERIFY(d.isVisible());
    // A stopped wait shows the outcome notice; a refusal shows none.
    QCOMPARE(outcomeLine(d), how == "refused" ? QString() : QString("Stopped: the setting was left as it was."));
    // Every control shows what the driver holds.
    const QStringList disagreements = pageDisagreesWithDriver(p, *cr);
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join("; ")));

    // The same choice once more goes to the instrument as it shows, and takes.
    emu.clearLog();
    chooseOnPage(p, choice);
    // A mode that did not take is sent in full again, now followed by what depends on it, e.g. the
    // range read and frequency after manual sync.
    QCOMPARE(emu.received(), sentAgain);
    // This time at least one driver field changes.
    QVERIFY(crFields(*cr) != heldBefore);
    const QStringList afterwards = pageDisagreesWithDriver(p, *cr);
    QVERIFY2(afterwards.isEmpty(), qPrintable(afterwards.join("; ")));
}

void TestOptionDialog::languageAndDisplayPages_data()
{
    // currentRow is the language row expected after loading, with -1 meaning no row is current;
    // screens is the count passed to the display page.
    QTest::addColumn<QString>("storedLanguage"); // empty: none stored
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("screens");
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<QStringList>("screenItems");
    QTest::addColumn<int>("screenShown");
    // With 0 or 1 screens only the primary monitor is listed, so the stored index 2 is shown as 0.
    QTest::newRow("empty store, no screen count") << "" << 0 << 0 << 2 << QStringList{"Primary monitor"} << 0;
    QTest::newRow("Chinese, one screen") << "zh_CN" << 1 << 1 << 2 << QStringList{"Primary monitor"} << 0;
    // An unknown stored language leaves no row current. Three screens list two more entries and
    // show the stored index 2.
    QTest::newRow("unknown language, three screens")
        << "fr_FR" << -1 << 3 << 2 << QStringList{"Primary monitor", "mointor 1", "mointor 2"} << 2;
}

void TestOptionDialog::languageAndDisplayPages()
{
    QFETCH(QString, storedLanguage);
    QFETCH(int, currentRow);
    QFETCH(int, screens);
    QFETCH(int, storedIndex);
    QFETCH(QStringList, screenItems);
    QFETCH(int, screenShown);
    if (!storedLanguage.isEmpty())
        platform::writeSetting("global", "language", storedLanguage);
    platform::writeSetting("display", "index", storedIndex);
    LanguagePage lang(nullptr);
    lang.LoadReference();
    QCOMPARE(lang.languageList->currentRow(), currentRow);
    // The screen count is passed in, so each row sets it.
    DisplayPage display(screens, nullptr);
    QStringList items;
    for (int i = 0; i < display.screenCombo->count(); ++i)
        items << display.screenCombo->itemText(i);
    QCOMPARE(items, screenItems);
    QCOMPARE(display.screenCombo->currentIndex(), screenShown);

    // OK with no entry current keeps what was stored; choosing English stores it and logs it.
    lang.SaveReference();
    // With the empty store row 0 was current, so OK writes en_US. With no row current the stored
    // fr_FR stays. The "none" default would show a missing key.
    QCOMPARE(platform::readSetting("global", "language", "none").toString(),
             storedLanguage.isEmpty() ? QString("en_US") : storedLanguage);
    // The capture starts just before the change, so only this save's messages are searched for
    // "lang:".
    LogCapture log;
    lang.languageList->setCurrentRow(0);
    lang.SaveReference();
    QCOMPARE(platform::readSetting("global", "language").toString(), QString("en_US"));
    QVERIFY(log.messages().join("|").contains("lang:"));
}

QV_TEST_MAIN_APPLICATION(TestOptionDialog)
#include "tst_optiondialog.moc"
