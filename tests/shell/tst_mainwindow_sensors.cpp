// The main window's instrument commands: connecting and detaching instruments, opening and saving
// sensor profiles, and the start dialog that Start opens without an instrument on the way to a
// run.

#include "shell/mainwindow.h"

#include "measure/measure.h"
#include "measure/measurethread.h"
#include "measure/sensorprofile.h"
#include "platform/settings.h"
#include "sensors/sensor.h"
#include "shell/fullscene.h"
#include "shell/initdialog.h"
#include "shell/modaldialogs.h"
#include "ui/view/grayview.h"
#include "ui/window/graydatawindow.h"

#include "apptestmain.h"
#include "countingsensor.h"
#include "dialogrecorder.h"
#include "messagerecorder.h"
#include "virtualclock.h"
#include "zerodelaysensor.h"
#include "mainwindowharness.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace mainwindowharness;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares the same as an
// empty one; used to show that a read-only or earlier profile kept its bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the open succeeds and every byte was written; a short write counts as failure, so
// a partly written fixture stops the row at its QVERIFY.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each case gets a fresh main window from init, a probe built on it that reaches its measure
// object and actions, and a virtual clock. Each data-driven case is a pair: the _data slot adds
// columns and rows, and the slot of the same name QFETCHes them once per row.
class TestMainWindowSensors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectSensor_data();
    void connectSensor();
    void detachSensor_data();
    void detachSensor();
    void openProfile_data();
    void openProfile();
    void saveProfile_data();
    void saveProfile();
    void saveDialogAsksNothingItself();
    void saveProfileAsksBeforeReplacingTheFileItWrites_data();
    void saveProfileAsksBeforeReplacingTheFileItWrites();
    void commandsNeedAConnectedInstrument_data();
    void commandsNeedAConnectedInstrument();
    void startWithoutAnInstrumentOpensTheStartDialog_data();
    void startWithoutAnInstrumentOpensTheStartDialog();
    void simulatorCancelThenAnInstrumentKeepsTheOtherResults();

private:
    // Registers a CountingSensor creator for the given type on the measure's sensor factory, opens
    // that type, then overwrites connected. This lets a case hold an instrument whose driver
    // reports not connected.
    void attach(int type, bool connected = true, const QString& serial = "SN-TEST");

    std::unique_ptr<MainWindow> window;
    // Built on a reference to *window, so it must be destroyed before the window; cleanup keeps
    // that order.
    std::unique_ptr<MainWindowProbe> probe;
    // The pages' slides (and the program's other waits) in virtual time.
    std::unique_ptr<VirtualClock> clock;
    // Shared with every CountingSensor that attach creates, and reset to zero in init so counts
    // never carry over between rows.
    SensorCounters counters;
    // One directory for the whole test object, so files from earlier rows stay in it; saveProfile
    // removes the read-only file itself so later rows and the directory's removal are not blocked.
    QTemporaryDir dir;
};

// Runs once before any case; if it fails, Qt Test skips every case.
void TestMainWindowSensors::initTestCase()
{
    QVERIFY(enterRunDirectory());
}

// Runs before every row of every case, so each row starts from a freshly built window and zeroed
// counters.
void TestMainWindowSensors::init()
{
    counters = SensorCounters();
    QVERIFY(freshMainWindow(window));
    probe = std::make_unique<MainWindowProbe>(*window);
    clock = std::make_unique<VirtualClock>(1);
}

void TestMainWindowSensors::cleanup()
{
    // The probe is released first because it refers to the window; the clock goes last.
    probe.reset();
    window.reset();
    clock.reset();
    testenv::installModalDefaults(); // the profile chooser a case set
}

void TestMainWindowSensors::attach(int type, bool connected, const QString& serial)
{
    // The lambda copies type and serial, so it stays usable after attach returns; it only borrows
    // counters through this.
    probe->measure()->sensorFactory().setCreator(type, SensorLink::Default,
                                                 [this, type, serial](SigAdapter*) {
                                                     return new CountingSensor(&counters, type,
                                                                               true, serial);
                                                 });
    QVERIFY(probe->measure()->openSensor(type));
    // Set after the open, so the "unconnected" rows get a sensor that opened but whose driver
    // reports not connected.
    probe->measure()->sensor()->connected = connected;
}

// held picks what attach installs, accept decides whether the start dialog is answered with the
// K10 model, boxes lists the message texts expected in order, and opened says whether a sensor
// remains afterwards.
void TestMainWindowSensors::connectSensor_data()
{
    QTest::addColumn<QString>("held");      // simulator, connected, unconnected
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("boxes"); // texts before the dialog
    QTest::addColumn<bool>("opened");
    QTest::newRow("simulator: detached silently, K-10 opened")
        << "simulator" << true << QStringList() << true;
    QTest::newRow("connected instrument: detached with its box first")
        << "connected" << true << QStringList{"The Sensor has been successfully Detached!"} << true;
    QTest::newRow("unconnected instrument: its box, then replaced")
        << "unconnected" << true
        << QStringList{"The Sensor has been detached or has not been opened yet."} << true;
    QTest::newRow("cancelled after the detach: no instrument")
        << "simulator" << false << QStringList() << false;
}

void TestMainWindowSensors::connectSensor()
{
    QFETCH(QString, held);
    QFETCH(bool, accept);
    QFETCH(QStringList, boxes);
    QFETCH(bool, opened);
    // The simulator rows attach nothing and keep the sensor the fresh window already holds.
    if (held != "simulator")
        attach(SensorModel::CS200, held == "connected");
    // A gamut result set up front; the later check shows whether the connect emptied it.
    probe->measure()->setResults(Measure::GamutResults, {CColor(1, 2, 3)});
    // Key_2 leaves the first page, so the later viewIndex of 0 shows that the command returned to
    // it.
    QTest::keyClick(window.get(), Qt::Key_2);
    probe->measure()->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default,
                                                 [this](SigAdapter*) {
                                                     return new CountingSensor(&counters, SensorModel::K10);
                                                 });
    DialogRecorder dialogs;
    // With nothing queued, the dialog ends without a choice; the cancelled row then expects no
    // sensor at all.
    if (accept)
        dialogs.answerNext(DialogRecorder::choosingSensor(SensorModel::K10));
    MessageRecorder shown;
    probe->connectSensor()->trigger();

    QStringList texts;
    for (const RecordedMessage& m : shown.messages())
        texts << m.text;
    QCOMPARE(texts, boxes);
    // Exactly one dialog, the start dialog, whatever happened to the sensor held before.
    QCOMPARE(dialogs.shown(), QStringList{"InitDialog"});
    QCOMPARE(probe->viewIndex(), 0);
    if (held != "unconnected") // a driver that is not connected is not detached
        QVERIFY(probe->measure()->gamutList().isEmpty());
    if (opened) {
        QVERIFY(probe->measure()->sensor());
        QCOMPARE(probe->measure()->sensor()->name, QString("K-10"));
        QCOMPARE(probe->measure()->sensorType(), int(SensorModel::K10));
        // The chosen model is stored under "sensor"/"lastsensor" as its integer type.
        QCOMPARE(platform::readSetting("sensor", "lastsensor").toInt(), int(SensorModel::K10));
    } else {
        QVERIFY(!probe->measure()->sensor());
    }
}

// An empty box column means no message box is expected; detached says whether the sensor is gone
// afterwards.
void TestMainWindowSensors::detachSensor_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<bool>("detached");
    QTest::newRow("simulator: silently") << "simulator" << "" << true;
    QTest::newRow("instrument") << "connected" << "The Sensor has been successfully Detached!" << true;
    QTest::newRow("instrument not connected") << "unconnected"
                                              << "The Sensor has been detached or has not been opened yet."
                                              << false;
    QTest::newRow("none") << "none" << "There is NO Sensor has been Created!" << false;
}

void TestMainWindowSensors::detachSensor()
{
    QFETCH(QString, held);
    QFETCH(QString, box);
    QFETCH(bool, detached);
    // The "none" row detaches first, so the command finds no sensor and reports that instead.
    if (held == "none")
        probe->measure()->detachSensor();
    else if (held != "simulator")
        attach(SensorModel::K10, held == "connected");
    // Key_5 selects page index 4, which the rows that do not detach must still show at the end.
    QTest::keyClick(window.get(), Qt::Key_5);
    // A gray result on its page.
    probe->measure()->setResults(Measure::GrayResults, {CColor(95, 100, 108), CColor(0.5, 0.5, 0.5)});
    // Lays out the views so that view(0) is the gray view whose table the checks read.
    probe->scene()->layoutViews();
    auto* gray = qobject_cast<GrayView*>(probe->scene()->view(0));
    // The table must have rows now, so that a count of zero later proves the detach emptied it.
    QVERIFY(gray->dataWindow->currentTable()->rowCount() > 0);
    MessageRecorder boxes;
    probe->detach()->trigger();
    // One box at most: the detach reports once or stays silent.
    QCOMPARE(boxes.count(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(boxes.last().title, QString("Close"));
        QCOMPARE(boxes.last().text, box);
    }
    if (detached) {
        QVERIFY(!probe->measure()->sensor());
        QCOMPARE(probe->viewIndex(), 0);
        // The pages no longer show the results the detach emptied.
        gray = qobject_cast<GrayView*>(probe->scene()->view(0));
        QCOMPARE(gray->dataWindow->currentTable()->rowCount(), 0);
    } else {
        QCOMPARE(probe->viewIndex(), 4);
    }
}

void TestMainWindowSensors::openProfile_data()
{
    QTest::addColumn<QString>("file");          // "good", "damaged", "other serial", "" (cancel)
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a profile of this instrument") << "good" << QStringList() << true;
    QTest::newRow("cancelled") << "" << QStringList() << false;
    QTest::newRow("damaged") << "damaged" << QStringList{"File bad", "Profile sensor failed"}
                             << false;
    QTest::newRow("another instrument's")
        << "other serial" << QStringList{"Sensor and Profile mismatch", "Profile sensor failed"}
        << false;
}

// Attaches a K10 with serial "AB" and saves a profile whose correction is twice the identity. The
// "other serial" row saves it under "XY" instead, and the "damaged" row cuts the file down. The
// check at the end relies on the attached sensor's correction not already being that matrix.
void TestMainWindowSensors::openProfile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, boxes);
    QFETCH(bool, taken);
    attach(SensorModel::K10, true, "AB");
    SensorProfile::Contents c;
    c.sensorType = SensorModel::K10;
    c.serialNumber = file == "other serial" ? "XY" : "AB";
    const double v[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    c.correction = Matrix(v, 3, 3);
    const QString path = dir.filePath("p.alg");
    QVERIFY(SensorProfile::save(path, c));
    if (file == "damaged") {
        QFile f(path);
        // Sets the saved file's length to 50 bytes; this row expects "File bad" followed by
        // "Profile sensor failed".
        QVERIFY(f.resize(50));
    }
    QStringList captions;
    shell::setProfileChooser([&](shell::ProfileDialog kind, const QString& caption) {
        captions << caption;
        // An empty path stands for a cancelled chooser; only the Open chooser with a named file
        // returns the saved path.
        return kind == shell::ProfileDialog::Open && !file.isEmpty() ? path : QString();
    });
    MessageRecorder shown;
    probe->openProfile()->trigger();
    // Exactly one chooser, captioned "Open profile", in every row, including those that fail
    // afterwards.
    QCOMPARE(captions, QStringList{"Open profile"});
    QStringList texts;
    for (const RecordedMessage& m : shown.messages())
        texts << m.text;
    QCOMPARE(texts, boxes);
    // The correction is taken only when the profile loads and its serial matches the attached
    // instrument.
    QCOMPARE(probe->measure()->sensor()->correction == c.correction, taken);
}

// The ".alg" suffix is always appended to the picked name: "mine" is written as "mine.alg" and
// "mine.alg" as "mine.alg.alg".
void TestMainWindowSensors::saveProfile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written"); // file name expected, or empty
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("suffix added") << "mine" << "mine.alg" << QStringList();
    QTest::newRow("suffix added also to one that has it") << "mine.alg" << "mine.alg.alg" << QStringList();
    QTest::newRow("cancelled") << "" << "" << QStringList();
    // Asked about first, as any earlier profile, and answered Yes.
    QTest::newRow("read-only target reported")
        << "locked" << "" << QStringList{"The profile \"locked.alg\" already exists.", "Save failed"};
    QTest::newRow("no instrument") << "none" << "" << QStringList{"There is NO Sensor has been Created!"};
}

void TestMainWindowSensors::saveProfile()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QStringList, boxes);
    if (chosen == "none")
        probe->measure()->detachSensor();
    const QString locked = dir.filePath("locked.alg");
    // A file holding "kept" made owner-read-only, so the save must fail after its replace question
    // is answered Yes.
    if (chosen == "locked") {
        QFile f(locked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
        f.close();
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner));
    }
    shell::setProfileChooser([&](shell::ProfileDialog kind, const QString&) {
        return kind == shell::ProfileDialog::Save && !chosen.isEmpty() ? dir.filePath(chosen)
                                                                     : QString();
    });
    MessageRecorder shown;
    // The queued Yes is used only when a box asks a question; in these rows only the locked row
    // asks.
    shown.answerNext(QMessageBox::Yes);
    probe->saveProfile()->trigger();
    QStringList texts;
    for (const RecordedMessage& m : shown.messages())
        texts << m.text;
    QCOMPARE(texts, boxes);
    if (!written.isEmpty()) {
        SensorProfile::Contents read;
        QCOMPARE(SensorProfile::load(dir.filePath(written), &read), SensorProfile::Status::Ok);
        // No instrument is attached in these rows, so the saved profile records the simulator type
        // held by the fresh window.
        QCOMPARE(read.sensorType, int(SensorModel::Simulator));
    }
    if (chosen == "locked") {
        QCOMPARE(shown.last().title, QString("Save profile"));
        QVERIFY(shown.last().informativeText.contains("read-only"));
        QCOMPARE(readFile(locked), QByteArray("kept"));
        // Write permission is restored first so that the file can be removed and later rows in the
        // shared directory start without it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(locked);
    }
}

// Runs the real file dialog. A 10 ms timer looks for it as the active modal widget, records
// whether it would confirm overwrites itself, and rejects it so the chooser returns an empty path.
// seen fails the case if the timer never found the dialog.
void TestMainWindowSensors::saveDialogAsksNothingItself()
{
    // Its own question would name the file picked, not the one written (".alg" is added after).
    const testenv::RealModalRuns real;
    bool seen = false;
    bool confirms = true;
    QTimer answer;
    connect(&answer, &QTimer::timeout, window.get(), [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // Rejecting ends the dialog's modal run; without it, chooseProfileFile would not
            // return.
            dialog->reject();
        }
    });
    answer.start(10);
    QCOMPARE(shell::chooseProfileFile(shell::ProfileDialog::Save, "Save profile"), QString());
    QVERIFY(seen);
    QVERIFY(!confirms);
}

void TestMainWindowSensors::saveProfileAsksBeforeReplacingTheFileItWrites_data()
{
    QTest::addColumn<QString>("chosen");       // the name given in the file dialog
    QTest::addColumn<QStringList>("existing"); // files there before, each holding "old <name>"
    QTest::addColumn<QString>("answer");       // "Yes", "No", or "" when no question is expected
    QTest::addColumn<QString>("asked");        // the file the question names, or empty
    QTest::addColumn<QString>("written");      // the file that holds the new profile, or empty
    const QStringList p2{"p2.alg"};
    const QStringList both{"p2.alg", "p2.alg.alg"};
    QTest::newRow("p2 typed, p2.alg there, Yes: replaced") << "p2" << p2 << "Yes" << "p2.alg" << "p2.alg";
    QTest::newRow("p2 typed, p2.alg there, No: kept") << "p2" << p2 << "No" << "p2.alg" << "";
    QTest::newRow("p2.alg picked: p2.alg.alg written, p2.alg untouched")
        << "p2.alg" << p2 << "" << "" << "p2.alg.alg";
    QTest::newRow("p2.alg picked, p2.alg.alg there, Yes: replaced")
        << "p2.alg" << both << "Yes" << "p2.alg.alg" << "p2.alg.alg";
    QTest::newRow("p2.alg picked, p2.alg.alg there, No: kept") << "p2.alg" << both << "No" << "p2.alg.alg" << "";
    QTest::newRow("new name: no question") << "p3" << p2 << "" << "" << "p3.alg";
}

void TestMainWindowSensors::saveProfileAsksBeforeReplacingTheFileItWrites()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, existing);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(QString, written);
    // A new folder for each row, unlike dir, so no row sees files from another.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString& name : existing)
        QVERIFY(writeFile(folder.filePath(name), "old " + name.toUtf8()));
    shell::setProfileChooser([&](shell::ProfileDialog kind, const QString&) {
        return kind == shell::ProfileDialog::Save ? folder.filePath(chosen) : QString();
    });
    MessageRecorder shown;
    // Rows with no question queue no answer, so an unexpected box would show up in the count
    // below.
    if (!answer.isEmpty())
        shown.answerNext(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
    probe->saveProfile()->trigger();

    if (asked.isEmpty()) {
        QCOMPARE(shown.count(), 0);
    } else {
        QCOMPARE(shown.count(), 1);
        const RecordedMessage question = shown.last();
        QCOMPARE(question.title, QString("Save profile"));
        QCOMPARE(question.text, QString("The profile \"%1\" already exists.").arg(asked));
        QCOMPARE(question.informativeText, QString("Do you want to replace it?"));
        QCOMPARE(question.standardButtons, QMessageBox::Yes | QMessageBox::No);
    }
    // Every earlier file but the one replaced holds its old bytes, and nothing else was written.
    QStringList expected = existing;
    // For the p3 row the expected listing is {"p2.alg", "p3.alg"}; a replaced file is already in
    // existing and is not added twice.
    if (!written.isEmpty() && !expected.contains(written))
        expected << written;
    // Sorted to match the QDir::Name order; Hidden is included so that a stray hidden temporary
    // file also fails the comparison.
    expected.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& name : existing)
        if (name != written)
            QCOMPARE(readFile(folder.filePath(name)), "old " + name.toUtf8());
    if (!written.isEmpty()) {
        SensorProfile::Contents read;
        QCOMPARE(SensorProfile::load(folder.filePath(written), &read), SensorProfile::Status::Ok);
        QCOMPARE(read.sensorType, int(SensorModel::Simulator));
    }
}

// Two commands, each run once with the instrument lost and once never connected, make four rows
// that expect the same refusal per command.
void TestMainWindowSensors::commandsNeedAConnectedInstrument_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("lost"); // lost on a reading outside a run; else never connected
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const struct
    {
        const char* command;
        const char* title;
        const char* text;
    } refusals[] = {
        {"Calibrate Sensor", "Calibrate Sensor", "No sensor is connected."},
        {"Open profile", "Open", "No sensor connected."},
    };
    for (const auto& r : refusals) {
        QTest::newRow(qPrintable(QString("%1, instrument lost").arg(r.command)))
            << r.command << true << r.title << r.text;
        QTest::newRow(qPrintable(QString("%1, instrument not connected").arg(r.command)))
            << r.command << false << r.title << r.text;
    }
}

void TestMainWindowSensors::commandsNeedAConnectedInstrument()
{
    QFETCH(QString, command);
    QFETCH(bool, lost);
    QFETCH(QString, title);
    QFETCH(QString, text);
    ZeroDelaySensor* sensor = nullptr;
    probe->measure()->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default,
                                                 [&sensor](SigAdapter*) {
                                                     sensor = new ZeroDelaySensor;
                                                     return sensor;
                                                 });
    QVERIFY(probe->measure()->openSensor(SensorModel::K10));
    QVERIFY(sensor);
    if (lost) {
        // Lost on a reading that no run made (the sensor calibration's, say): nothing marked
        // the driver as not connected.
        sensor->lostAtReading = 1;
        probe->measure()->measureOnce();
        QVERIFY(sensor->instrumentLost());
        QVERIFY(sensor->connected);
    } else {
        sensor->connected = false;
    }
    // Whatever the command would go on to open: its file chooser or its dialog.
    QStringList opened;
    shell::setProfileChooser([&](shell::ProfileDialog, const QString& caption) {
        opened << caption;
        return QString();
    });
    // Every 10 ms, closes any modal widget that is not a message box and records its class, so a
    // dialog opened by mistake both fails the empty check and cannot block the case.
    QTimer closer;
    connect(&closer, &QTimer::timeout, window.get(), [&opened] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QMessageBox*>(modal)) {
            opened << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start(10);
    MessageRecorder shown;
    if (command == "Calibrate Sensor")
        probe->calibrateSensorAction()->trigger();
    else
        probe->openProfile()->trigger();
    QCOMPARE(opened, QStringList());
    // Exactly one refusal box, with the command's own title and text.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.last().title, title);
    QCOMPARE(shown.last().text, text);
}

void TestMainWindowSensors::startWithoutAnInstrumentOpensTheStartDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("runs");
    QTest::newRow("dialog cancelled: nothing starts") << false << 0;
    QTest::newRow("instrument chosen: the run starts on the gray page") << true << 1;
}

// With no sensor held, Start must open the start dialog first. Choosing the K10 model starts one
// run of kind 0, preceded by the parameter confirmation; cancelling starts nothing and shows no
// box.
void TestMainWindowSensors::startWithoutAnInstrumentOpensTheStartDialog()
{
    QFETCH(bool, accept);
    QFETCH(int, runs);
    probe->measure()->detachSensor();
    QTest::keyClick(window.get(), Qt::Key_3);
    useQuickRuns(2);
    probe->measure()->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default,
                                                 [](SigAdapter*) { return new ZeroDelaySensor; });
    DialogRecorder dialogs;
    if (accept)
        dialogs.answerNext(DialogRecorder::choosingSensor(SensorModel::K10));
    MessageRecorder boxes; // the parameter confirmation answered OK
    QList<int> started;
    connect(probe->measure(), &Measure::measureStarted, window.get(), [&](int m) { started << m; });
    probe->start();
    // Waits up to 30000 ms for the measure thread to stop; in the cancelled row it never ran, so
    // this returns at once.
    QVERIFY(testenv::waitUntil([this] { return !probe->thread()->isRunning(); }, 30000));
    // A short wait so that signals queued from the thread reach the started list before it is
    // checked.
    QTest::qWait(30);
    QCOMPARE(dialogs.shown(), QStringList{"InitDialog"});
    QCOMPARE(started.size(), runs);
    if (runs) {
        QCOMPARE(started.first(), 0);
        // The expected text includes its trailing spaces, because QCOMPARE matches the string
        // exactly.
        QCOMPARE(boxes.messages().first().text, QString("Please Confirm parameters!                   "));
    } else {
        QCOMPARE(boxes.count(), 0);
    }
}

// Starts while the fresh window holds the simulator, with the first message box answered Cancel
// and the start dialog choosing the K10 model. A single run of kind 0 follows on the zero-delay
// sensor. The gamut result set beforehand survives, and the gray list ends with four entries.
void TestMainWindowSensors::simulatorCancelThenAnInstrumentKeepsTheOtherResults()
{
    useQuickRuns(2);
    QTest::keyClick(window.get(), Qt::Key_2);
    probe->measure()->setResults(Measure::GamutResults, {CColor(1, 2, 3)});
    probe->measure()->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default,
                                                 [](SigAdapter*) { return new ZeroDelaySensor; });
    DialogRecorder dialogs;
    dialogs.answerNext(DialogRecorder::choosingSensor(SensorModel::K10));
    MessageRecorder boxes;
    boxes.answerNext(QMessageBox::Cancel);
    QList<int> started;
    connect(probe->measure(), &Measure::measureStarted, window.get(), [&](int m) { started << m; });
    probe->start();
    QVERIFY(testenv::waitUntil([this] { return !probe->thread()->isRunning(); }, 30000));
    QTest::qWait(30);
    QCOMPARE(dialogs.shown(), QStringList{"InitDialog"});
    // Only one run started, despite the cancelled box.
    QCOMPARE(started, QList<int>{0});
    QCOMPARE(probe->measure()->sensor()->name, QString("Zero-delay test sensor"));
    // The instrument replaced the simulator without a detach: the gamut result stayed.
    QCOMPARE(probe->measure()->gamutList().size(), 1);
    QCOMPARE(probe->measure()->grayList().size(), 4);
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QV_TEST_MAIN_APPLICATION(TestMainWindowSensors)
#include "tst_mainwindow_sensors.moc"
