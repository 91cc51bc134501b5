// The operator's stop between runs. A run is stopped while the instrument owes the answer to one
// of its readings; the next command that talks to the instrument first waits for that answer,
// which may take minutes (a reading in the dark) or never come. A connect anew waits for no such
// answer, but for the instrument's reply to its first question, which a busy instrument gives
// only after the reading's. The operator's Esc, a close of the window or of the command's dialog,
// or the Options dialog's Cancel ends that wait within about a second: the command fails as it
// fails when the instrument does not answer (a setting left as it was; an empty row of the sensor
// calibration, which says that the reading failed; not connected), sends nothing more, takes
// nothing of the answer it gave up on, and leaves it owed, so that a later command does not take
// it either. A window close then closes the window. While the window waits, the pointer shows
// that it is busy, and a wait that lasts more than two seconds says in the window what it waits
// for. After an Esc or a Cancel the operator is told once what became of the command, as its
// failure is told without a stop (the connect's and the reading's failure box; for a setting,
// which raises none, a line in its dialog); after a close of a window nothing.
//
// The dialogs run on their real exec(): the operator's choices and stops reach them while they
// are up, as they reach the program.

#include "shell/mainwindow.h"

#include "measure/measure.h"
#include "measure/measurethread.h"
#include "platform/serialline.h"
#include "platform/settings.h"
#include "platform/waitnotice.h"
#include "sensors/ca210comprotocol.h"
#include "sensors/ca210comsensor.h"
#include "sensors/crsensor.h"
#include "sensors/sensor.h"
#include "shell/calibratedialog.h"
#include "shell/optiondialog.h"
#include "shell/sensorpage.h"

#include "apptestmain.h"
#include "ca210emulator.h"
#include "cremulator.h"
#include "mainwindowharness.h"
#include "messagerecorder.h"
#include "serialemulator.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace mainwindowharness;

namespace {

// What the instrument does with the reading the run's stop cut short.
enum class Answer {
    Never,  // never answers it (switched off and on meanwhile), answers everything after
    Late,   // answers it kLateMs after it was asked, long after the stops
    Silent, // never answers it, nor anything from then on
};

// The command given between runs.
enum class Command {
    SyncMode,       // the Options dialog's sync mode, one setting
    SyncModeManual, // the manual sync mode: the mode, then its frequency
    Speed,          // the Options dialog's measuring speed
    CalibMode,      // a CR-100's user calibration mode: the mode, then the value that goes with it
    Calibration,    // the sensor calibration dialog's Measure
    Connect,        // a connect anew: Detach, then connect the instrument again
    WindowClose,    // the window's close
};

// How the operator stops the command's wait. The window system gives a key or a click to the
// window first, which hands it on to the widget; those rows give it that way.
enum class Stop {
    None,                   // the command is the window's close
    Escape,                 // Esc to the command's dialog
    EscapeThroughTheWindow, // Esc to the window of the command's dialog
    DialogClose,            // the command's dialog closed
    DialogClosedByTheWindowSystem, // its window asked to close, as the window system asks
    Cancel,                 // a click on the Options dialog's Cancel
    CancelThroughTheWindow, // a click at Cancel's place in the Options dialog's window
    WindowClose,            // the main window closed
};

} // namespace

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Stop)

namespace {

// The run's stop comes this far into the wait for its first reading's answer.
constexpr int kRunStopAfterMs = 500;
// The operator stops the command this far into its wait: before its notice can show, or once it
// has shown.
constexpr int kCommandStopAfterMs = 1000;
constexpr int kNoticedStopAfterMs = 3200;
// A stopped wait ends within about a second; room for a busy machine.
constexpr int kStoppedWithinMs = 2000;
// The late answer comes this long after the reading was asked: after both stops, long before
// the reading's own deadline (two minutes for the CR-250, five for the CA-210).
constexpr int kLateMs = 8000;
// How long the instrument measures: a reading's answer comes after the late answer of the one
// before it, not together with it, so that a reading that took the late answer for its own would
// show.
constexpr int kMeasuringMs = 300;
// A command still waiting this long after it began has not heard the stop: the instrument is
// unplugged, which ends any wait, so that the row fails instead of waiting for minutes.
constexpr int kGiveUpMs = 6000;
// Written into the line from the driver's side as the operator stops a connect: what reached the
// instrument after it was written after the stop, however late the instrument read it.
const QByteArray kStopMark = QByteArrayLiteral("<the operator stopped>");

// A close as the window system delivers it when the operator closes a window: to its window,
// which hands it on to the widget as the operator's own (sendEvent would make it the program's).
void operatorCloses(QWidget* window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window->windowHandle(), &close);
}

// A close as the window system asks for it: of the window, which hands it on to its widget.
void windowSystemCloses(QWidget* window)
{
    QVERIFY(window->windowHandle());
    window->windowHandle()->close();
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-3 * std::max(1.0, std::abs(b));
}

// Whether the instrument has sent `bytes` (one reply, as it was scheduled).
bool instrumentSent(const SerialEmulator& emu, const QByteArray& bytes)
{
    for (const SerialEmulator::LogEntry& e : emu.log())
        if (!e.fromHost && e.bytes.contains(bytes))
            return true;
    return false;
}

// Runs `act` on the first modal dialog of class T the application brings up from now on, from
// the dialog's own event loop.
template <class T>
class OnModal : public QObject
{
public:
    explicit OnModal(std::function<void(T*)> act) : m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            seen = true;
            m_act(dialog);
        });
        m_timer.start(10);
    }
    bool seen = false;

private:
    std::function<void(T*)> m_act;
    QTimer m_timer;
};

// A setting of the Options dialog's sensor page: the driver's field, and the entry the operator
// chooses in the list, which differs from the instrument's current one.
struct Setting
{
    int* field;
    QComboBox* SensorPage::*combo;
    int choice;
};

Setting settingOf(Command command, CRXXXCensor& driver)
{
    switch (command) {
    case Command::Speed:
        return {&driver.speed, &SensorPage::speedCombo, 2}; // Fast
    case Command::CalibMode:
        return {&driver.userCalibMode, &SensorPage::calibModeCombo, SensorPage::kCalibMatch};
    case Command::SyncModeManual:
        return {&driver.syncMode, &SensorPage::syncModeCombo, SensorPage::kManualSyncMode};
    default:
        return {&driver.syncMode, &SensorPage::syncModeCombo, 1}; // Auto
    }
}

// The notice line shown now, and the class of the window it is in (nothing when none shows).
struct Notice
{
    QString text;
    QString window;
};

Notice shownNotice(bool keepAPicture = false)
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() != QLatin1String(platform::kWaitNoticeName) || !w->isVisible())
            continue;
        const QString window = QString::fromLatin1(w->window()->metaObject()->className());
        if (keepAPicture) // for review: the notice in its window
            w->window()->grab().save(QDir(testenv::artifactDir()).filePath(QString("wait_notice_%1.png").arg(window)));
        return {static_cast<QLabel*>(w)->text(), window};
    }
    return {};
}

// What a command looked like from the operator's side.
struct Outcome
{
    qint64 afterStopMs = -1;    // from the stop until the command gave up
    bool busyPointer = false;   // shown when the operator stopped
    bool pointerRestored = false;
    bool lateAnswerCame = false; // the stopped reading's answer had come when the command ended
    QStringList row;             // the sensor calibration's white row afterwards
    bool dialogClosedItself = false;
    Notice notice;               // the first notice shown during the wait
    qint64 noticeAfterMs = -1;   // when it was first seen, from the command's start
    Notice afterwards;           // what the line shows once the command has ended
};

} // namespace

class TestInstrumentStops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aStopBetweenRunsEndsTheInstrumentsWait_data();
    void aStopBetweenRunsEndsTheInstrumentsWait();

private:
    std::unique_ptr<MainWindow> window;
};

void TestInstrumentStops::initTestCase()
{
    // The simulator reads its spectra from the working directory.
    QVERIFY(enterRunDirectory());
}

void TestInstrumentStops::init()
{
    testenv::clearSettings();
    Application::instance()->loadReference();
    useQuickRuns(2);
    Measure::setClosePatternAfterRun(true);
    CSensor::setLastPort(1); // COM2
    QVERIFY(showMainWindow(window));
}

void TestInstrumentStops::cleanup()
{
    window.reset();
}

void TestInstrumentStops::aStopBetweenRunsEndsTheInstrumentsWait_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Command>("command");
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<int>("stopAfterMs");

    const int cr = SensorModel::CR100;
    QTest::newRow("CR-250, reading never answered: sync mode, Esc")
        << cr << Answer::Never << Command::SyncMode << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading never answered: speed, Options Cancel")
        << cr << Answer::Never << Command::Speed << Stop::Cancel << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading never answered: sync mode, the window's close")
        << cr << Answer::Never << Command::SyncMode << Stop::WindowClose << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading never answered: manual sync mode and its frequency, Esc")
        << cr << Answer::Never << Command::SyncModeManual << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-100, reading never answered: user calibration mode and its value, Esc")
        << cr << Answer::Never << Command::CalibMode << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading answered late: sync mode, Esc")
        << cr << Answer::Late << Command::SyncMode << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading answered late: speed, the dialog's close")
        << cr << Answer::Late << Command::Speed << Stop::DialogClose << kCommandStopAfterMs;
    QTest::newRow("CR-250, silent to everything: speed, Esc")
        << cr << Answer::Silent << Command::Speed << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading never answered: calibration Measure, Esc")
        << cr << Answer::Never << Command::Calibration << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading answered late: calibration Measure, the dialog's close")
        << cr << Answer::Late << Command::Calibration << Stop::DialogClose << kCommandStopAfterMs;
    QTest::newRow("CR-250, silent to everything: calibration Measure, the window's close")
        << cr << Answer::Silent << Command::Calibration << Stop::WindowClose << kCommandStopAfterMs;
    QTest::newRow("CR-250, silent to everything: connect anew, Esc")
        << cr << Answer::Silent << Command::Connect << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading answered late: connect anew, the window's close")
        << cr << Answer::Late << Command::Connect << Stop::WindowClose << kCommandStopAfterMs;
    // The CR-100's and CR-250's close says nothing to the instrument: no wait for a stop to end.

    const int ca = SensorModel::CA210;
    QTest::newRow("CA-210, reading never answered: calibration Measure, Esc")
        << ca << Answer::Never << Command::Calibration << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CA-210, reading never answered: calibration Measure, the window's close")
        << ca << Answer::Never << Command::Calibration << Stop::WindowClose << kCommandStopAfterMs;
    QTest::newRow("CA-210, reading answered late: calibration Measure, Esc")
        << ca << Answer::Late << Command::Calibration << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CA-210, silent to everything: calibration Measure, the dialog's close")
        << ca << Answer::Silent << Command::Calibration << Stop::DialogClose << kCommandStopAfterMs;
    QTest::newRow("CA-210, reading answered late: connect anew, Esc")
        << ca << Answer::Late << Command::Connect << Stop::Escape << kCommandStopAfterMs;
    QTest::newRow("CA-210, reading never answered: the window's close")
        << ca << Answer::Never << Command::WindowClose << Stop::None << kCommandStopAfterMs;
    QTest::newRow("CA-210, reading answered late: the window's close")
        << ca << Answer::Late << Command::WindowClose << Stop::None << kCommandStopAfterMs;
    QTest::newRow("CA-210, silent to everything: the window's close")
        << ca << Answer::Silent << Command::WindowClose << Stop::None << kCommandStopAfterMs;

    // As the window system gives them: to the window that holds the command.
    QTest::newRow("CR-250, reading never answered: speed, Options Cancel clicked through its window")
        << cr << Answer::Never << Command::Speed << Stop::CancelThroughTheWindow << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading never answered: sync mode, Esc through the dialog's window")
        << cr << Answer::Never << Command::SyncMode << Stop::EscapeThroughTheWindow << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading answered late: speed, the dialog closed by the window system")
        << cr << Answer::Late << Command::Speed << Stop::DialogClosedByTheWindowSystem << kCommandStopAfterMs;
    QTest::newRow("CR-250, reading never answered: calibration Measure, Esc through the dialog's window")
        << cr << Answer::Never << Command::Calibration << Stop::EscapeThroughTheWindow << kCommandStopAfterMs;
    QTest::newRow("CA-210, silent to everything: calibration Measure, the dialog closed by the window system")
        << ca << Answer::Silent << Command::Calibration << Stop::DialogClosedByTheWindowSystem << kCommandStopAfterMs;
    QTest::newRow("CR-250, silent to everything: connect anew, Esc through the main window")
        << cr << Answer::Silent << Command::Connect << Stop::EscapeThroughTheWindow << kCommandStopAfterMs;

    // Stopped after the notice of the long wait has shown, in the window that holds the command.
    QTest::newRow("CR-250, reading never answered: sync mode, Esc after the notice")
        << cr << Answer::Never << Command::SyncMode << Stop::Escape << kNoticedStopAfterMs;
    QTest::newRow("CR-250, reading never answered: calibration Measure, Esc after the notice")
        << cr << Answer::Never << Command::Calibration << Stop::Escape << kNoticedStopAfterMs;
    QTest::newRow("CA-210, reading answered late: connect anew, the window's close after the notice")
        << ca << Answer::Late << Command::Connect << Stop::WindowClose << kNoticedStopAfterMs;
    QTest::newRow("CR-250, reading never answered: speed, Options Cancel clicked through its window after the notice")
        << cr << Answer::Never << Command::Speed << Stop::CancelThroughTheWindow << kNoticedStopAfterMs;
}

void TestInstrumentStops::aStopBetweenRunsEndsTheInstrumentsWait()
{
    QFETCH(int, type);
    QFETCH(Answer, answer);
    QFETCH(Command, command);
    QFETCH(Stop, stop);
    QFETCH(int, stopAfterMs);
    const bool isCr = type == SensorModel::CR100;
    const bool dialogClose = stop == Stop::DialogClose || stop == Stop::DialogClosedByTheWindowSystem;
    const QByteArray reading = isCr ? QByteArray("M\r") : QByteArray("XYZ\r\n");

    VirtualClock clock(1); // the CA-210's measuring delay
    SerialEmulator emu;
    emu.bindTo(2);
    // The first reading of the run is the one its stop cuts short.
    const auto stoppedAnswer = std::make_shared<QByteArray>();
    auto firstReading = [answer, stoppedAnswer, &emu](const QByteArray& good) {
        *stoppedAnswer = good;
        if (answer == Answer::Late)
            return QList<SerialEmulator::Reply>{SerialEmulator::Reply(good).after(kLateMs)};
        if (answer == Answer::Silent)
            emu.setListening(false); // from now on the instrument hears nothing
        return QList<SerialEmulator::Reply>{SerialEmulator::Reply::silence()};
    };
    if (isCr) {
        cremulator::Options options;
        if (command == Command::SyncModeManual)
            options.syncMode = "Auto";
        if (command == Command::CalibMode)
            options.model = "CR-100";
        cremulator::installScene(emu, options, [firstReading](const QByteArray& cmd, int n, const QByteArray& good) {
            if (cmd != "M\r")
                return QList<SerialEmulator::Reply>{SerialEmulator::Reply(good)};
            return n == 1 ? firstReading(good) : QList<SerialEmulator::Reply>{SerialEmulator::Reply(good).after(kMeasuringMs)};
        });
    } else {
        platform::writeSetting("PortSelect", "COMSele", true);
        ca210emulator::installScene(emu, "ABCDE123456789", [firstReading](int n, const QByteArray& good) {
            return n == 1 ? firstReading(good) : QList<SerialEmulator::Reply>{SerialEmulator::Reply(good).after(kMeasuringMs)};
        });
    }

    MainWindowProbe p(*window);
    // The dialogs run on their real exec(); the boxes are answered at once.
    const testenv::RealModalRuns real;
    MessageRecorder boxes;
    QVERIFY(p.measure()->openSensor(type));
    auto* crDriver = qobject_cast<CRXXXCensor*>(p.measure()->sensor());
    auto* caDriver = qobject_cast<CA210SensorCOM*>(p.measure()->sensor());
    QVERIFY(isCr ? crDriver != nullptr : caDriver != nullptr);
    platform::SerialLine& line = isCr ? *crDriver->port : *caDriver->port;

    // The run, stopped half a second into the wait for its first reading.
    {
        QObject context;
        bool runStopped = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &context, [&] {
            if (emu.count(reading) < 1)
                return;
            watch.stop();
            QTimer::singleShot(kRunStopAfterMs, &context, [&] {
                click(p.stopButton());
                runStopped = true;
            });
        });
        watch.start(5);
        p.start();
        QVERIFY(testenv::waitUntil([&] { return runStopped && !window->isMeasuring(); }, 30000));
        QTest::qWait(50); // the run's queued signals
    }
    QCOMPARE(texts(boxes), QStringList{kConfirmText});
    boxes.clear();
    QCOMPARE(emu.count(reading), 1);
    QVERIFY(line.owesAnswers()); // the stopped reading's answer

    // The command, stopped about a second into its wait.
    Outcome outcome;
    QElapsedTimer sinceStop;
    bool stopMarked = false; // kStopMark went into the line as the operator stopped
    QObject context; // ends the timers below with this function
    // What the notice line shows while the command waits.
    QElapsedTimer sinceCommand;
    QTimer noticeWatch;
    connect(&noticeWatch, &QTimer::timeout, &context, [&] {
        if (!outcome.notice.text.isEmpty())
            return;
        const Notice now = shownNotice(true);
        if (now.text.isEmpty())
            return;
        outcome.notice = now;
        outcome.noticeAfterMs = sinceCommand.elapsed();
    });
    auto commandBegins = [&] {
        sinceCommand.start();
        noticeWatch.start(50);
    };
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, &context, [&] {
        qWarning("the command still waits %d ms after it began: the instrument is unplugged", kGiveUpMs);
        emu.unplug();
    });
    auto giveUpLater = [&] { giveUp.start(kGiveUpMs); };
    auto stopLater = [&](QWidget* dialog, QPushButton* cancel) {
        commandBegins();
        QTimer::singleShot(stopAfterMs, &context, [&, dialog, cancel] {
            outcome.busyPointer = QGuiApplication::overrideCursor()
                                  && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            sinceStop.start();
            switch (stop) {
            case Stop::Escape:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case Stop::EscapeThroughTheWindow:
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                break;
            case Stop::DialogClose:
                operatorCloses(dialog);
                break;
            case Stop::DialogClosedByTheWindowSystem:
                windowSystemCloses(dialog);
                break;
            case Stop::Cancel:
                QTest::mouseClick(cancel, Qt::LeftButton);
                break;
            case Stop::CancelThroughTheWindow:
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  cancel->mapTo(dialog, cancel->rect().center()));
                break;
            case Stop::WindowClose:
                operatorCloses(window.get());
                break;
            case Stop::None:
                break;
            }
            if (command == Command::Connect)
                stopMarked = emu.markFromHost(kStopMark);
        });
    };
    // Once the command gave up: how it looked to the operator. The dialog it ran in is left as
    // the operator leaves it, unless it is closing by itself.
    auto commandEnded = [&](QDialog* dialog) {
        giveUp.stop();
        noticeWatch.stop();
        outcome.afterStopMs = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        outcome.pointerRestored = !QGuiApplication::overrideCursor();
        outcome.lateAnswerCame = instrumentSent(emu, *stoppedAnswer);
        outcome.afterwards = shownNotice();
        if (dialogClose) {
            const QPointer<QDialog> closing(dialog);
            outcome.dialogClosedItself = testenv::waitUntil([&] { return !closing || !closing->isVisible(); }, 3000);
            if (closing)
                closing->reject();
        } else {
            dialog->reject();
        }
    };

    int fieldBefore = -1;
    int fieldAfter = -1;
    int commandsBeforeConnect = 0;
    if (command == Command::Calibration) {
        OnModal<CalibrateDialog> measure([&](CalibrateDialog* d) {
            d->whiteButton->click();
            stopLater(d, nullptr);
            giveUpLater();
            QTest::mouseClick(d->measureButton, Qt::LeftButton);
            for (int col = 0; col < 3; ++col)
                outcome.row << d->sensorTable->item(3, col)->text();
            commandEnded(d);
        });
        p.calibrateSensorAction()->trigger();
        QVERIFY(measure.seen);
    } else if (command == Command::Connect) {
        // The connect asks the instrument who it is (the CA-210 once the second it needs after
        // leaving remote mode is over); a busy instrument answers the stopped reading first, a
        // silent one nothing.
        QVERIFY(p.measure()->detachSensor());
        // The CA-210's farewell ("COM,0") is the detach's: it may reach the instrument a moment
        // after the detach has returned, since its reply is not waited for while answers are owed.
        if (!isCr)
            QVERIFY(testenv::waitUntil([&] { return emu.count("COM,0\r\n") == 1; }, 5000));
        commandsBeforeConnect = emu.commands().size();
        stopLater(window.get(), nullptr);
        giveUpLater();
        const bool connected = p.measure()->openSensor(type);
        giveUp.stop();
        noticeWatch.stop();
        outcome.afterStopMs = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        outcome.pointerRestored = !QGuiApplication::overrideCursor();
        outcome.lateAnswerCame = instrumentSent(emu, *stoppedAnswer);
        outcome.afterwards = shownNotice();
        QVERIFY(!connected);
    } else if (command != Command::WindowClose) {
        QVERIFY(crDriver);
        const Setting setting = settingOf(command, *crDriver);
        fieldBefore = *setting.field;
        QVERIFY(setting.choice != fieldBefore);
        OnModal<OptionDialog> options([&](OptionDialog* d) {
            QVERIFY(d->sensorPage);
            QComboBox* combo = d->sensorPage->*setting.combo;
            QVERIFY(combo);
            QPushButton* cancel = nullptr;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Cancel"))
                    cancel = b;
            QVERIFY(cancel);
            stopLater(d, cancel);
            giveUpLater();
            combo->setCurrentIndex(setting.choice); // the setting goes to the instrument at once
            commandEnded(d);
        });
        QVERIFY(QMetaObject::invokeMethod(window.get(), "openOptionDlg", Qt::DirectConnection));
        QVERIFY(options.seen);
        fieldAfter = *setting.field;
    } else {
        giveUpLater();
        sinceStop.start();
        operatorCloses(window.get());
        QVERIFY(testenv::waitUntil([&] { return !window->isVisible(); }, 2 * kGiveUpMs));
        giveUp.stop();
        outcome.afterStopMs = sinceStop.elapsed();
        outcome.lateAnswerCame = instrumentSent(emu, *stoppedAnswer);
    }

    // Within about a second of the stop, where the answer is owed for minutes.
    QVERIFY2(outcome.afterStopMs >= 0, "the operator's stop never came");
    QVERIFY2(outcome.afterStopMs < kStoppedWithinMs, qPrintable(QString::number(outcome.afterStopMs)));
    // The row is about the wait for an answer that had not come.
    QVERIFY2(!outcome.lateAnswerCame, qPrintable(emu.logText()));
    if (stop != Stop::None) {
        QVERIFY(outcome.busyPointer);
        QVERIFY(outcome.pointerRestored);
    }

    // A wait stopped after a second said nothing yet; one stopped later had said, in the window
    // that holds the command, what it waits for (the answer a setting or a reading waits for
    // first; the end of the stopped reading, which a busy instrument gives before it answers the
    // connect), for how long at most (the stopped reading's answer may take minutes), and that
    // Esc ends it.
    if (stopAfterMs < platform::kWaitNoticeAfterMs) {
        QVERIFY2(outcome.notice.text.isEmpty(), qPrintable(outcome.notice.text));
    } else if (stop != Stop::None) {
        QVERIFY2(outcome.noticeAfterMs >= platform::kWaitNoticeAfterMs,
                 qPrintable(QString("%1 ms: %2").arg(outcome.noticeAfterMs).arg(outcome.notice.text)));
        const QString what = command == Command::Connect ? QString("the instrument to end a stopped reading")
                                                         : QString("the answer to an earlier reading");
        const QRegularExpressionMatch bound =
            QRegularExpression(QStringLiteral("at most (\\d+) s")).match(outcome.notice.text);
        QVERIFY2(bound.hasMatch(), qPrintable(outcome.notice.text));
        const int seconds = bound.captured(1).toInt();
        QVERIFY2(seconds > 20, qPrintable(outcome.notice.text));
        QCOMPARE(outcome.notice.text, platform::waitNoticeText(what, seconds * 1000));
        const QString holder = command == Command::Connect       ? QString("MainWindow")
                               : command == Command::Calibration ? QString("CalibrateDialog")
                                                                 : QString("OptionDialog");
        QCOMPARE(outcome.notice.window, holder);
    }

    // It failed as a command fails that the instrument does not answer, and nothing of it went
    // out once stopped.
    const bool told = stop == Stop::Escape || stop == Stop::EscapeThroughTheWindow || stop == Stop::Cancel
                      || stop == Stop::CancelThroughTheWindow;
    if (command == Command::Calibration) {
        QCOMPARE(outcome.row, (QStringList{QString(), QString(), QString()}));
        // After an Esc the reading's failure box, once; after a close none, which would hold the
        // close up.
        QCOMPARE(texts(boxes), told ? QStringList{"Sensor reading failed!"} : QStringList());
        QCOMPARE(outcome.afterwards.text, QString());
        if (dialogClose)
            QVERIFY(outcome.dialogClosedItself);
    } else if (command == Command::Connect) {
        // Not connected. After an Esc the connect's own failure box says so, the first of those
        // it raises without a stop; after a close none.
        QVERIFY(!p.measure()->sensor() || !p.measure()->sensor()->connected);
        const QString failure = isCr ? QString("Hardware Information Read Error") : QString("Initialize sensor failed!");
        QCOMPARE(texts(boxes), told ? QStringList{failure} : QStringList());
        QCOMPARE(outcome.afterwards.text, QString());
        // Nothing went out once stopped: the question of who it is went before the stop, when
        // it went at all, and was not asked again. What the driver wrote before the stop may
        // reach the instrument after it on a busy machine: the mark, which follows it on the
        // line, tells. An instrument that hears nothing reads neither.
        QVERIFY(stopMarked);
        if (answer != Answer::Silent) {
            QVERIFY2(testenv::waitUntil([&] { return emu.received().contains(kStopMark); }, 5000),
                     qPrintable(emu.logText()));
            const QByteArray received = emu.received();
            const QByteArray afterStop = received.mid(received.indexOf(kStopMark) + kStopMark.size());
            // The CA-210 asks once the second it needs after leaving remote mode is over, which
            // ends as the stop a second into the connect comes: its question may be on its way
            // as the stop is heard, and follow the mark.
            const bool questionAtTheStop = !isCr && stopAfterMs <= ca210com::kCloseSettleMs;
            QVERIFY2(afterStop.isEmpty() || (questionAtTheStop && afterStop == ca210com::kRemoteOn),
                     qPrintable("sent after the stop\n" + emu.logText()));
        }
        QVERIFY2(emu.commands().mid(commandsBeforeConnect).size() <= 1, qPrintable(emu.logText()));
    } else if (command != Command::WindowClose) {
        QCOMPARE(fieldAfter, fieldBefore);
        if (answer != Answer::Silent) { // an instrument that hears nothing counts nothing
            for (const QByteArray& sent : emu.commands())
                QVERIFY2(!sent.startsWith("SM "), sent.constData());
        }
        // A setting raises no box; after an Esc or a Cancel its dialog says that it was left as it
        // was, and after a close nothing does.
        QCOMPARE(texts(boxes), QStringList());
        QCOMPARE(outcome.afterwards.text, told ? QString("Stopped: the setting was left as it was.") : QString());
        if (told)
            QCOMPARE(outcome.afterwards.window, QString("OptionDialog"));
        if (dialogClose)
            QVERIFY(outcome.dialogClosedItself);
    }
    if (answer != Answer::Silent)
        QCOMPARE(emu.count(reading), 1);

    if (command == Command::WindowClose || stop == Stop::WindowClose) {
        // The window's close closes the window, the instrument with it.
        QVERIFY(testenv::waitUntil([&] { return !window->isVisible(); }, 5000));
        QVERIFY(!p.measure()->sensor() || !p.measure()->sensor()->connected);
        if (!isCr && answer != Answer::Silent)
            QVERIFY(testenv::waitUntil([&] { return emu.count("COM,0\r\n") == 1; }, 5000));
        // The close quit the application, which keeps every later event loop from running: an
        // application run of its own clears that.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        return;
    }
    QVERIFY(window->isVisible());

    // The answer given up on stays owed: a later reading (as the sensor calibration's Measure
    // takes it) waits for it, and takes its own.
    if (answer == Answer::Late) {
        if (command == Command::Connect) {
            // A connect once more: the instrument, still busy, answers the stopped reading and the
            // stopped connect's question before this one's; the connect tells its own reply from
            // them, and the instrument connects as itself.
            QVERIFY(p.measure()->openSensor(type));
            QCOMPARE(p.measure()->sensor()->serialNumber, isCr ? QString("CR12345") : QString("123456789"));
        }
        const CColor later = p.measure()->measureOnce();
        // The CR-250's second "M"; the CA-210's third "XYZ" (its second decides on one reading).
        const int n = isCr ? 2 : 3;
        const double expected[3] = {isCr ? cremulator::sceneAt(n).x : ca210emulator::sceneAt(n).x,
                                    isCr ? cremulator::sceneAt(n).y : ca210emulator::sceneAt(n).y,
                                    isCr ? cremulator::sceneAt(n).z : ca210emulator::sceneAt(n).z};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(near(later[i], expected[i]), qPrintable(QString("%1: %2, not %3\n%4")
                                                                 .arg(i).arg(later[i]).arg(expected[i]).arg(emu.logText())));
    }
    p.measure()->detachSensor();
}

QV_TEST_MAIN_APPLICATION(TestInstrumentStops)
#include "tst_instrumentstops.moc"
