// The two calibration dialogs: the monitor calibration options (what they show, store and
// clear) and the sensor calibration (readings into the table, the correction matrix stored in
// the instrument, every refusal, reset, the painted patch).

#include "colour/matrix.h"
#include "contrast.h"
#include "eventloopwait.h"
#include "measure/calibratemonitor.h"
#include "measure/measure.h"
#include "messagerecorder.h"
#include "platform/settings.h"
#include "sensors/sensor.h"
#include "shell/caldialog.h"
#include "shell/calibratedialog.h"
#include "testenv.h"
#include "virtualclock.h"
#include "zerodelaysensor.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Installs a creator for K10 that builds a ZeroDelaySensor and notes the pointer, then opens the
// sensor. The creator is cleared straight away, so the lambda, which writes into a local, is never
// called once this function returns. The function returns nullptr if opening failed.
ZeroDelaySensor* attachZeroDelaySensor(Measure* m)
{
    ZeroDelaySensor* made = nullptr;
    m->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default, [&made](SigAdapter*) -> CSensor* {
        made = new ZeroDelaySensor(false);
        return made;
    });
    const bool opened = m->openSensor(SensorModel::K10);
    m->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default, {});
    return opened ? made : nullptr;
}

// Seventeen significant digits let a double survive the round trip through the cell text
// unchanged; the cells must already exist.
void setRow(QTableWidget* t, int row, double x, double y, double z)
{
    const double v[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
        t->item(row, c)->setText(QString::number(v[c], 'g', 17));
}

QStringList rowTexts(QTableWidget* t, int row)
{
    return {t->item(row, 0)->text(), t->item(row, 1)->text(), t->item(row, 2)->text()};
}

// The strongest contrast between the pixels of a grabbed piece of text and its background, a
// pixel where nothing is written: that of the text where it is drawn at full strength.
double textContrast(const QImage& shot, const QPoint& background)
{
    // Starts at 1.0, the ratio of a colour to itself, so a shot with nothing drawn yields 1.
    double best = 1.0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            best = std::max(best, contrast::ratio(shot.pixel(x, y), shot.pixel(background)));
    return best;
}

// The text of a table cell, against the cell's corner.
double cellTextContrast(QTableWidget* t, int row, int col)
{
    // Only the cell's rectangle is grabbed; (1, 1) is a pixel near its corner, where no text is
    // drawn.
    const QRect cell = t->visualItemRect(t->item(row, col));
    return textContrast(t->viewport()->grab(cell).toImage(), QPoint(1, 1));
}

// Sensor primaries (columns red, green, blue) and white, all valid.
const double kSensor[4][3] = {{40, 21, 2}, {33, 70, 12}, {18, 7, 95}, {91, 98, 109}};

} // namespace

class TestCalibrationDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets empty settings and a new Measure holding a freshly opened sensor; if opening
    // fails, the test fails here.
    void init()
    {
        testenv::clearSettings();
        m_measure = std::make_unique<Measure>();
        m_sensor = attachZeroDelaySensor(m_measure.get());
        QVERIFY(m_sensor);
    }
    // Destroys the Measure after each test; m_sensor is set again in init before any further use.
    void cleanup() { m_measure.reset(); }

    // ---- options ------------------------------------------------------------------------

    void optionsWithNothingStored()
    {
        // The flags are cleared first, so the check after construction shows that opening set them
        // from the empty store.
        CalibrateMonitor::rec709 = CalibrateMonitor::dci = CalibrateMonitor::rec2020 = false;
        CalDialog d;
        QCOMPARE(d.windowTitle(), QString("calibration"));
        QCOMPARE(d.size(), QSize(300, 320));
        QVERIFY(d.fastRadio->isChecked());
        QVERIFY(!d.normalRadio->isChecked());
        QVERIFY(d.hdtvRadio->isChecked() && d.dciRadio->isChecked() && d.uhdtvRadio->isChecked());
        QVERIFY(d.cubeRadio->isChecked());
        QVERIFY(!d.cubeRadio->isEnabled());
        QVERIFY(!d.lut3dRadio->isChecked());
        QCOMPARE(d.cubeSizeSpin->value(), 16);
        // Opening sets the flags from the store.
        QVERIFY(CalibrateMonitor::rec709 && CalibrateMonitor::dci && CalibrateMonitor::rec2020);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Saved as a test artifact so the layout can be looked at.
        d.grab().save(QDir(testenv::artifactDir()).filePath("calibration_options.png"));
        // The dialog's size is fixed: every choice still shows whole inside its group.
        for (QRadioButton* r : d.findChildren<QRadioButton*>()) {
            QVERIFY2(r->height() >= r->sizeHint().height(), qPrintable(QString("%1 %2 %3").arg(r->text()).arg(r->height()).arg(r->sizeHint().height())));
            QVERIFY2(r->parentWidget()->rect().contains(r->geometry()), qPrintable(r->text()));
        }
    }

    // The stored cube size is shown clamped to 16..256: 300 shows 256 and 3 shows 16, and OK
    // stores the shown value.
    void optionsStoredAndShownAgain_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QVector<bool>>("spaces");
        QTest::addColumn<bool>("lut3d");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("normal, DCIP3 only, 3dlut, 64") << false << QVector<bool>{false, true, false} << true << 64 << 64;
        QTest::newRow("fast, no space at all") << true << QVector<bool>{false, false, false} << false << 16 << 16;
        QTest::newRow("a size above 256 shows 256") << true << QVector<bool>{true, false, true} << false << 300 << 256;
        QTest::newRow("a size below 16 shows 16") << true << QVector<bool>{true, true, true} << false << 3 << 16;
    }
    void optionsStoredAndShownAgain()
    {
        QFETCH(bool, fast);
        QFETCH(QVector<bool>, spaces);
        QFETCH(bool, lut3d);
        QFETCH(int, stored);
        QFETCH(int, shown);
        // Written before the dialog is built, since the dialog reads the store when it opens.
        platform::writeSetting("calibrate", "cubesize", stored);
        {
            CalDialog d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QCOMPARE(d.cubeSizeSpin->value(), shown);
            QTest::mouseClick(fast ? d.fastRadio : d.normalRadio, Qt::LeftButton);
            QRadioButton* const spaceButtons[3] = {d.hdtvRadio, d.dciRadio, d.uhdtvRadio};
            // The three spaces toggle independently, and all of them start checked, so only a
            // button whose state differs from the row is clicked.
            for (int i = 0; i < 3; ++i)
                if (spaceButtons[i]->isChecked() != spaces[i])
                    QTest::mouseClick(spaceButtons[i], Qt::LeftButton);
            if (d.lut3dRadio->isChecked() != lut3d)
                QTest::mouseClick(d.lut3dRadio, Qt::LeftButton);
            QTest::mouseClick(d.cubeRadio, Qt::LeftButton);  // disabled: stays checked
            QVERIFY(d.cubeRadio->isChecked());
            QCOMPARE(d.fastRadio->isChecked(), fast);
            QCOMPARE(d.normalRadio->isChecked(), !fast);
            // OK is found by its text.
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "OK")
                    QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // Read after the dialog is destroyed: OK has written every choice, and the cube size as
        // shown rather than as first stored.
        QCOMPARE(platform::readSetting("calibrate", "fast").toBool(), fast);
        QCOMPARE(platform::readSetting("calibrate", "rec709").toBool(), spaces[0]);
        QCOMPARE(platform::readSetting("calibrate", "dci").toBool(), spaces[1]);
        QCOMPARE(platform::readSetting("calibrate", "rec2020").toBool(), spaces[2]);
        QCOMPARE(platform::readSetting("calibrate", "lut3d").toBool(), lut3d);
        QCOMPARE(platform::readSetting("calibrate", "cubesize").toInt(), shown);
        QCOMPARE(bool(CalibrateMonitor::rec709), spaces[0]);
        QCOMPARE(bool(CalibrateMonitor::dci), spaces[1]);
        QCOMPARE(bool(CalibrateMonitor::rec2020), spaces[2]);
        QCOMPARE(CalibrateMonitor::hasTarget(), spaces[0] || spaces[1] || spaces[2]);

        // A new dialog shows what the store now holds.
        CalDialog again;
        QCOMPARE(again.fastRadio->isChecked(), fast);
        QCOMPARE(again.hdtvRadio->isChecked(), spaces[0]);
        QCOMPARE(again.dciRadio->isChecked(), spaces[1]);
        QCOMPARE(again.uhdtvRadio->isChecked(), spaces[2]);
        QCOMPARE(again.lut3dRadio->isChecked(), lut3d);
    }

    void optionsCancelStoresNothingAndChoosesNoSpace()
    {
        // dci is stored false, the click checks it, and Esc rejects. The store keeps false, fast
        // is never written, and rejecting leaves no space chosen, so hasTarget() is false.
        platform::writeSetting("calibrate", "dci", false);
        {
            CalDialog d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QTest::mouseClick(d.normalRadio, Qt::LeftButton);
            QTest::mouseClick(d.dciRadio, Qt::LeftButton);
            QTest::keyClick(&d, Qt::Key_Escape);
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        QVERIFY(!CalibrateMonitor::hasTarget());
        QVERIFY(!platform::readSetting("calibrate", "fast").isValid());
        QCOMPARE(platform::readSetting("calibrate", "dci").toBool(), false);
        CalDialog again;
        // With nothing stored for fast, the dialog falls back to fast.
        QVERIFY(again.fastRadio->isChecked());
        QVERIFY(!again.dciRadio->isChecked());
    }

    // ---- sensor calibration ---------------------------------------------------------------

    void opensWithTheSensorsMatrix()
    {
        {
            // By default the matrix is the identity to five decimals and the sensor rows are
            // empty.
            CalibrateDialog d(m_measure.get());
            QCOMPARE(d.windowTitle(), QString("Sensor Calibration"));
            QCOMPARE(rowTexts(d.matrixTable, 0), (QStringList{"1.00000", "0.00000", "0.00000"}));
            QCOMPARE(rowTexts(d.matrixTable, 2), (QStringList{"0.00000", "0.00000", "1.00000"}));
            for (int r = 0; r < 4; ++r)
                QCOMPARE(rowTexts(d.sensorTable, r), (QStringList{"", "", ""}));
        }
        // Set directly on the sensor; the dialog shows it rounded to five decimals, 0.123456
        // becoming 0.12346.
        m_sensor->correction(0, 1) = 0.123456;
        CalibrateDialog d(m_measure.get());
        QCOMPARE(d.matrixTable->item(0, 1)->text(), QString("0.12346"));
    }

    void readingFillsTheCheckedRow()
    {
        CalibrateDialog d(m_measure.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // doMeasure still takes a reading with no colour checked; it just has no row to fill.
        d.doMeasure();  // nothing checked: a reading, no row
        QCOMPARE(m_sensor->readings(), 1);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(rowTexts(d.sensorTable, r), (QStringList{"", "", ""}));
        QTest::mouseClick(d.whiteButton, Qt::LeftButton);
        // The button is off while its reading runs.
        bool enabledDuringReading = true;
        // The hook runs inside the reading, so it sees the button's state while the reading is
        // under way.
        m_sensor->onReading = [&](int) { enabledDuringReading = d.measureButton->isEnabled(); };
        QTest::mouseClick(d.measureButton, Qt::LeftButton);
        QVERIFY(!enabledDuringReading);
        QVERIFY(d.measureButton->isEnabled());
        // Reading 2: X 2, Y 20, Z 200, uncorrected.
        QCOMPARE(rowTexts(d.sensorTable, 3), (QStringList{"2.00000", "20.00000", "200.00000"}));
        QCOMPARE(rowTexts(d.sensorTable, 0), (QStringList{"", "", ""}));
    }

    // The stop of a run that ended before the dialog opened is not the dialog's: its reading
    // waits the instrument's whole measuring time.
    void stopOfAnEarlierRunDoesNotShortenAReading()
    {
        // Leaves a stop behind before the dialog opens; the reading must still wait the full
        // announced 3000 ms, as the clock's single request shows.
        m_measure->stopMeasure();
        m_sensor->announcedDelayMs = 3000;
        VirtualClock clock(1);
        CalibrateDialog d(m_measure.get());
        d.doMeasure();
        QCOMPARE(m_sensor->readings(), 1);
        QCOMPARE(clock.requested(), QList<int>{3000});
    }

    // A reading belongs to the patch shown when it started: a colour clicked while it runs
    // neither changes the patch nor takes the reading (or loses its value to a failed one).
    void aReadingLandsInTheRowOfItsPatch_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("good reading, Green clicked during it") << false;
        QTest::newRow("failed reading, Green clicked during it") << true;
    }
    void aReadingLandsInTheRowOfItsPatch()
    {
        QFETCH(bool, fails);
        // The virtual clock runs the scheduled click 1000 ms into the 3000 ms reading.
        VirtualClock clock(1);
        m_sensor->announcedDelayMs = 3000;
        if (fails)
            m_sensor->failingReadings = {1};
        CalibrateDialog d(m_measure.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        setRow(d.sensorTable, 0, kSensor[0][0], kSensor[0][1], kSensor[0][2]);
        setRow(d.sensorTable, 1, kSensor[1][0], kSensor[1][1], kSensor[1][2]);
        // Kept to show that the click during the reading leaves the green row untouched.
        const QStringList green = rowTexts(d.sensorTable, 1);
        QTest::mouseClick(d.redButton, Qt::LeftButton);
        bool greenEnabledDuringTheReading = true;
        clock.schedule(1000, [&] {
            greenEnabledDuringTheReading = d.greenButton->isEnabled();
            QTest::mouseClick(d.greenButton, Qt::LeftButton);
        });
        MessageRecorder boxes;
        QTest::mouseClick(d.measureButton, Qt::LeftButton);
        QCOMPARE(m_sensor->readings(), 1);
        QVERIFY(!greenEnabledDuringTheReading);
        QVERIFY(d.redButton->isChecked());
        QVERIFY(!d.greenButton->isChecked());
        QCOMPARE(rowTexts(d.sensorTable, 1), green);
        if (fails) {
            QCOMPARE(rowTexts(d.sensorTable, 0), (QStringList{"", "", ""}));
            QCOMPARE(boxes.count(), 1);
        } else {
            // Reading 1 of the ZeroDelaySensor is (1, 10, 100).
            QCOMPARE(rowTexts(d.sensorTable, 0), (QStringList{"1.00000", "10.00000", "100.00000"}));
            QCOMPARE(boxes.count(), 0);
        }
        // Afterwards the colours are the operator's again.
        QVERIFY(d.greenButton->isEnabled());
        QTest::mouseClick(d.greenButton, Qt::LeftButton);
        QVERIFY(d.greenButton->isChecked());
    }

    // The operator's Esc or the dialog's close during a reading ends its wait within about a
    // second (the instrument announced 10 s); a close then closes the dialog.
    void escOrCloseEndsTheWaitOfAReading_data()
    {
        QTest::addColumn<bool>("close");
        // As the window system gives them: to the dialog's window, which hands them on.
        QTest::addColumn<bool>("throughTheWindow");
        QTest::newRow("Esc") << false << false;
        QTest::newRow("Esc through the dialog's window") << false << true;
        QTest::newRow("closing the dialog") << true << false;
        QTest::newRow("closing the dialog's window through the window system") << true << true;
    }
    void escOrCloseEndsTheWaitOfAReading()
    {
        QFETCH(bool, close);
        QFETCH(bool, throughTheWindow);
        // 10 s announced against a stop after 300 ms: the reading must end within 1.5 s of the
        // stop.
        m_sensor->announcedDelayMs = 10000;
        CalibrateDialog d(m_measure.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QElapsedTimer sinceStop;
        // The timer fires while mouseClick is still inside the reading's wait.
        QTimer::singleShot(300, &d, [&] {
            sinceStop.start();
            if (close && throughTheWindow) {
                d.windowHandle()->close();
            } else if (close) {
                QCloseEvent event;
                // Marked spontaneous so the dialog takes it as coming from the window system
                // rather than from a call to close().
                QSpontaneKeyEvent::setSpontaneous(&event);
                QCoreApplication::instance()->notify(&d, &event);
            } else if (throughTheWindow) {
                QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
            } else {
                QTest::keyClick(&d, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(d.measureButton, Qt::LeftButton);
        // Valid only if the timer fired before the reading ended.
        QVERIFY(sinceStop.isValid());
        QVERIFY2(sinceStop.elapsed() < 1500, qPrintable(QString::number(sinceStop.elapsed())));
        QVERIFY(d.measureButton->isEnabled());
        if (close)
            QVERIFY(testenv::waitUntil([&] { return !d.isVisible(); }, 2000));
        else
            QVERIFY(d.isVisible()); // Esc stopped the reading, not the dialog
    }

    // A failed reading leaves nothing in its row that Calibrate could take for it, and says so.
    void failedReadingEmptiesItsRow_data()
    {
        QTest::addColumn<bool>("earlierValue"); // the row held an earlier reading
        QTest::addColumn<bool>("notANumber");   // the reading is NaN rather than the null colour
        QTest::newRow("empty row, the null colour") << false << false;
        QTest::newRow("earlier value, the null colour") << true << false;
        QTest::newRow("earlier value, not a number") << true << true;
    }
    void failedReadingEmptiesItsRow()
    {
        QFETCH(bool, earlierValue);
        QFETCH(bool, notANumber);
        CalibrateDialog d(m_measure.get());
        // Red, blue and white are filled, green is left for the reading, and every reference row
        // is valid with X scaled by 1.1.
        for (int row : {0, 2, 3})
            setRow(d.sensorTable, row, kSensor[row][0], kSensor[row][1], kSensor[row][2]);
        for (int row = 0; row < 4; ++row)
            setRow(d.referenceTable, row, kSensor[row][0] * 1.1, kSensor[row][1], kSensor[row][2]);
        d.greenButton->setChecked(true);
        // With an earlier value, reading 1 fills the green row and reading 2 fails; otherwise
        // reading 1 fails.
        const int failing = earlierValue ? 2 : 1;
        if (earlierValue) {
            d.doMeasure();
            QCOMPARE(rowTexts(d.sensorTable, 1), (QStringList{"1.00000", "10.00000", "100.00000"}));
        }
        if (notANumber)
            m_sensor->answer = [failing](int n) {
                return n == failing ? CColor(std::nan(""), 10.0 * n, 100.0 * n) : CColor(n, 10.0 * n, 100.0 * n);
            };
        else
            m_sensor->failingReadings = {failing};
        MessageRecorder boxes;
        d.doMeasure();
        QCOMPARE(m_sensor->readings(), failing);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("Error"));
        QCOMPARE(boxes.last().text, QString("Sensor reading failed!"));
        QCOMPARE(rowTexts(d.sensorTable, 1), (QStringList{"", "", ""}));
        QVERIFY(d.measureButton->isEnabled());
        // Calibrate finds the value missing rather than calibrating with an earlier one.
        d.doCalibrate();
        QCOMPARE(boxes.count(), 2);
        // The message counts from one: green row index 1 shows as 2, and column 0 shows as 1.
        QCOMPARE(boxes.last().text, QString("Invalid sensor value at 2 row 1col!"));
        // The earlier value was not used: the correction stays the identity.
        QVERIFY(m_sensor->correction == Matrix::identity(3));
        QVERIFY(!m_measure->matrixCalibrated());
    }

    void swatchFollowsTheColour_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("colour");
        // The patch is sampled at the dialog's horizontal middle, 10 px above its bottom: grey 37
        // with no colour chosen, and half level 127 for a chosen colour.
        QTest::newRow("none") << "" << QColor(37, 37, 37);
        QTest::newRow("red") << "Red" << QColor(127, 0, 0);
        QTest::newRow("white") << "White" << QColor(127, 127, 127);
    }
    void swatchFollowsTheColour()
    {
        QFETCH(QString, button);
        QFETCH(QColor, colour);
        CalibrateDialog d(m_measure.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (QRadioButton* b : {d.redButton, d.greenButton, d.blueButton, d.whiteButton})
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
        const QImage shot = d.grab().toImage();
        if (button == "White")
            shot.save(QDir(testenv::artifactDir()).filePath("sensor_calibration.png"));
        QCOMPARE(QColor(shot.pixel(d.width() / 2, d.height() - 10)), colour);
    }

    // The values are readable on the dark tables: typed reference values, the readings and the
    // matrix (the last two in tables the operator cannot edit). 4.5 is the contrast asked of
    // body text for good eyesight and bad.
    void valuesAreReadable()
    {
        CalibrateDialog d(m_measure.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (int row = 0; row < 4; ++row) {
            setRow(d.sensorTable, row, kSensor[row][0], kSensor[row][1], kSensor[row][2]);
            setRow(d.referenceTable, row, kSensor[row][0] * 1.1, kSensor[row][1], kSensor[row][2]);
        }
        // A value typed in, its editor still open on the next cell.
        d.referenceTable->setCurrentCell(0, 1);
        d.referenceTable->editItem(d.referenceTable->item(0, 1));
        // The editor is created asynchronously, so the test waits for it to appear.
        QTRY_VERIFY(d.referenceTable->findChild<QLineEdit*>());
        QLineEdit* editor = d.referenceTable->findChild<QLineEdit*>();
        editor->selectAll();
        QTest::keyClicks(editor, "12.5");
        d.grab().save(QDir(testenv::artifactDir()).filePath("sensor_calibration_values.png"));
        // The same cell, row 2 column 0, in the reference and sensor tables, and one matrix cell,
        // each against its own corner.
        const struct
        {
            QTableWidget* table;
            int row, col;
            const char* what;
        } cells[] = {{d.referenceTable, 2, 0, "reference value"},
                     {d.sensorTable, 2, 0, "sensor value"},
                     {d.matrixTable, 1, 1, "matrix"}};
        for (const auto& c : cells) {
            const double k = cellTextContrast(c.table, c.row, c.col);
            QVERIFY2(k >= 4.5, qPrintable(QString("%1: contrast %2").arg(c.what).arg(k)));
        }
        // The editor's right end holds no text.
        const QImage typed = editor->grab().toImage();
        // Background is sampled 3 px from the editor's right edge at mid height, past the short
        // typed value.
        const double k = textContrast(typed, QPoint(typed.width() - 3, typed.height() / 2));
        QVERIFY2(k >= 4.5, qPrintable(QString("value being typed: contrast %1").arg(k)));
    }

    // A correction K known in advance: the reference values are K times the sensor values, so
    // the computed matrix is K, it goes into the instrument and corrects every later reading.
    void calibrateStoresTheMatrix()
    {
        Matrix K(0.0, 3, 3);
        const double k[3][3] = {{1.05, 0.02, -0.01}, {0.03, 0.97, 0.0}, {-0.02, 0.01, 1.1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                K(i, j) = k[i][j];
        CalibrateDialog d(m_measure.get());
        for (int row = 0; row < 4; ++row) {
            setRow(d.sensorTable, row, kSensor[row][0], kSensor[row][1], kSensor[row][2]);
            double ref[3];
            for (int i = 0; i < 3; ++i)
                ref[i] = k[i][0] * kSensor[row][0] + k[i][1] * kSensor[row][1] + k[i][2] * kSensor[row][2];
            setRow(d.referenceTable, row, ref[0], ref[1], ref[2]);
        }
        MessageRecorder boxes;
        QTest::mouseClick(d.calibrateButton, Qt::LeftButton);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m_measure->matrixCalibrated());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                QVERIFY(std::fabs(m_sensor->correction(i, j) - k[i][j]) < 1e-9);
                // Shown with five decimals, for example 1.05 as 1.05000.
                QCOMPARE(d.matrixTable->item(i, j)->text(), QString("%1").arg(k[i][j], 1, 'f', 5));
            }
        // The first X is 1.05·1 + 0.02·10 − 0.01·100 = 0.25.
        const CColor corrected = m_sensor->GetColor();  // raw (1, 10, 100)
        QVERIFY(std::fabs(corrected[0] - (1.05 * 1 + 0.02 * 10 - 0.01 * 100)) < 1e-9);

        // Reset returns the instrument and the table to the identity; the next reading, reading 2,
        // comes back raw as (2, 20, 200).
        QTest::mouseClick(d.resetButton, Qt::LeftButton);
        QVERIFY(!m_measure->matrixCalibrated());
        QCOMPARE(rowTexts(d.matrixTable, 1), (QStringList{"0.00000", "1.00000", "0.00000"}));
        const CColor raw = m_sensor->GetColor();  // reading 2, uncorrected
        QCOMPARE(raw[2], 200.0);
    }

    void calibrateRefuses_data()
    {
        // "ref r c text" and "sensor r c text" set one zero-based cell; the other words are
        // handled one by one below. Messages count from one, so "ref 3 2 " is reported at row 4,
        // column 3.
        QTest::addColumn<QString>("edit");  // what differs from a complete, valid pair of tables
        QTest::addColumn<QString>("message");
        QTest::newRow("both tables empty") << "empty" << "Invalid sensor value at 1 row 1col!";
        QTest::newRow("reference table empty") << "no reference" << "Invalid reference value at 1 row 1col!";
        QTest::newRow("reference white Z missing") << "ref 3 2 " << "Invalid reference value at 4 row 3col!";
        QTest::newRow("sensor white Y missing") << "sensor 3 1 " << "Invalid sensor value at 4 row 2col!";
        QTest::newRow("decimal comma") << "ref 1 2 0,25" << "Invalid reference value at 2 row 3col!";
        QTest::newRow("words") << "sensor 2 0 many" << "Invalid sensor value at 3 row 1col!";
        QTest::newRow("reference row of zeros") << "ref zero row" << "Abnormal matrix!";
        QTest::newRow("a failed reading") << "sensor null" << "Invalid sensor reading!";
        QTest::newRow("sensor primaries in one plane") << "sensor singular" << "Abnormal sensor matrix!";
        QTest::newRow("reference white 0 0 0") << "ref white zero" << "Abnormal reference white!";
        QTest::newRow("reference white negated") << "ref white negated" << "Abnormal reference white!";
        QTest::newRow("reference white between red and green")
            << "ref white in a face" << "Abnormal reference white!";
        QTest::newRow("reference white not a number") << "ref 3 1 nan" << "Abnormal reference white!";
        QTest::newRow("sensor white negated") << "sensor white negated" << "Abnormal sensor white!";
        QTest::newRow("sensor white 0 0 0") << "sensor white zero" << "Abnormal sensor white!";
        QTest::newRow("sensor beside the swatch: readings barely differ")
            << "sensor alike" << "The sensor values of red, green and blue barely differ. Is the sensor on the colour patch?";
    }
    void calibrateRefuses()
    {
        QFETCH(QString, edit);
        QFETCH(QString, message);
        // Set beforehand so the check at the end can show that the refused Calibrate left the
        // correction alone.
        m_sensor->correction(1, 1) = 2.0;
        CalibrateDialog d(m_measure.get());
        // The valid starting point: reference rows equal the sensor rows with X scaled by 1.1.
        if (edit != "empty")
            for (int row = 0; row < 4; ++row) {
                setRow(d.sensorTable, row, kSensor[row][0], kSensor[row][1], kSensor[row][2]);
                if (edit != "no reference")
                    setRow(d.referenceTable, row, kSensor[row][0] * 1.1, kSensor[row][1], kSensor[row][2]);
            }
        // Splitting "ref 3 2 " gives four parts, the last one empty, so the cell is emptied.
        const QStringList parts = edit.split(' ');
        if ((parts[0] == "ref" || parts[0] == "sensor") && parts.size() == 4)
            (parts[0] == "ref" ? d.referenceTable : d.sensorTable)
                ->item(parts[1].toInt(), parts[2].toInt())->setText(parts[3]);
        if (edit == "ref zero row")
            setRow(d.referenceTable, 1, 0, 0, 0);
        if (edit == "sensor null")
            setRow(d.sensorTable, 2, -99999.99, -99999.99, -99999.99);
        // Blue becomes red plus green, (73, 91, 14), so the three primaries are linearly
        // dependent.
        if (edit == "sensor singular")
            setRow(d.sensorTable, 2, kSensor[0][0] + kSensor[1][0], kSensor[0][1] + kSensor[1][1],
                   kSensor[0][2] + kSensor[1][2]);
        if (edit == "ref white zero")
            setRow(d.referenceTable, 3, 0, 0, 0);
        if (edit == "ref white negated")
            setRow(d.referenceTable, 3, -kSensor[3][0] * 1.1, -kSensor[3][1], -kSensor[3][2]);
        if (edit == "ref white in a face") // the reference red plus green, as the rows above hold them
            setRow(d.referenceTable, 3, (kSensor[0][0] + kSensor[1][0]) * 1.1,
                   kSensor[0][1] + kSensor[1][1], kSensor[0][2] + kSensor[1][2]);
        if (edit == "sensor white negated")
            setRow(d.sensorTable, 3, -kSensor[3][0], -kSensor[3][1], -kSensor[3][2]);
        if (edit == "sensor white zero")
            setRow(d.sensorTable, 3, 0, 0, 0);
        // The primaries lie within about half a unit of each other in each column, as readings
        // taken off the patch would.
        if (edit == "sensor alike") {
            setRow(d.sensorTable, 0, 20.0, 21.0, 23.0);
            setRow(d.sensorTable, 1, 20.2, 21.1, 23.4);
            setRow(d.sensorTable, 2, 20.1, 21.4, 22.9);
        }
        MessageRecorder boxes;
        QTest::mouseClick(d.calibrateButton, Qt::LeftButton);
        // Exactly one box, with no informative text.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("Error"));
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().informativeText, QString());
        // Nothing changed.
        QCOMPARE(m_sensor->correction(1, 1), 2.0);
        QCOMPARE(m_sensor->correction(0, 0), 1.0);
        QVERIFY(!m_measure->matrixCalibrated());
        QCOMPARE(d.matrixTable->item(1, 1)->text(), QString("2.00000"));
    }

    void acceptedNumberForms()
    {
        CalibrateDialog d(m_measure.get());
        for (int row = 0; row < 4; ++row) {
            setRow(d.sensorTable, row, kSensor[row][0], kSensor[row][1], kSensor[row][2]);
            setRow(d.referenceTable, row, kSensor[row][0], kSensor[row][1], kSensor[row][2]);
        }
        // Surrounding spaces and exponent form are both accepted: 9.1e1 is 91, so the two tables
        // are equal.
        d.sensorTable->item(3, 0)->setText(" 91 ");
        d.referenceTable->item(3, 0)->setText("9.1e1");
        MessageRecorder boxes;
        QTest::mouseClick(d.calibrateButton, Qt::LeftButton);
        QCOMPARE(boxes.count(), 0);
        // Equal tables: the identity, up to rounding.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                QVERIFY(std::fabs(m_sensor->correction(i, j) - (i == j ? 1.0 : 0.0)) < 1e-9);
    }

    void withoutASensorNothingCanBePressed()
    {
        // With no instrument every button is disabled and the matrix shows the identity; the
        // handlers are called directly, since disabled buttons can't be clicked.
        m_measure->detachSensor();
        CalibrateDialog d(m_measure.get());
        QVERIFY(!d.measureButton->isEnabled());
        QVERIFY(!d.calibrateButton->isEnabled());
        QVERIFY(!d.resetButton->isEnabled());
        QCOMPARE(rowTexts(d.matrixTable, 0), (QStringList{"1.00000", "0.00000", "0.00000"}));
        d.doMeasure();
        d.doCalibrate();
        d.doReset();  // no instrument to touch: nothing happens
    }

private:
    std::unique_ptr<Measure> m_measure;
    // Points to the sensor opened through m_measure in init; it is reset along with m_measure.
    ZeroDelaySensor* m_sensor = nullptr;
};

QV_TEST_MAIN_WIDGETS(TestCalibrationDialogs)
#include "tst_calibrationdialogs.moc"
