// The run's own pattern window while it measures: it is shown above the other windows, so that a
// click on the main window, or a box the main window raises, does not come over the colour the
// instrument reads; a run on the pattern generator shows no window; and a box that refuses a
// command during the run still takes Enter and Esc. The simulator's second per reading passes on
// a virtual clock.

#include "shell/mainwindow.h"

#include "pattern/patternwindow.h"
#include "pattern/sigadapter.h"

#include "apptestmain.h"
#include "mainwindowharness.h"
#include "messagerecorder.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace mainwindowharness;

namespace {

enum class Command { Start, MeasureAll };

// What the pattern window was like while one reading was taken.
struct Sight
{
    bool visible = false;
    bool onTop = false;
};

bool onTop(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Stops the run under way when the row ends, also one that failed half-way, so that the next
// row does not begin under it.
class RunStopper
{
public:
    explicit RunStopper(const MainWindowProbe& p) : m_p(p) {}
    ~RunStopper()
    {
        if (!m_p.thread()->isRunning())
            return;
        click(m_p.stopButton());
        waitUntilIdle(m_p);
    }
    RunStopper(const RunStopper&) = delete;
    RunStopper& operator=(const RunStopper&) = delete;

private:
    const MainWindowProbe& m_p;
};

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Qt::Key)

class TestPatternWindowOnTop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theRunMeasuresUnderAWindowOnTop_data();
    void theRunMeasuresUnderAWindowOnTop();
    void aRefusalDuringTheRunTakesTheKeyboard_data();
    void aRefusalDuringTheRunTakesTheKeyboard();

private:
    std::unique_ptr<MainWindow> window;
};

void TestPatternWindowOnTop::initTestCase()
{
    QVERIFY(enterRunDirectory());
}

void TestPatternWindowOnTop::init()
{
    QVERIFY(freshMainWindow(window));
}

void TestPatternWindowOnTop::cleanup()
{
    window.reset();
}

void TestPatternWindowOnTop::theRunMeasuresUnderAWindowOnTop_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("generator");
    QTest::addColumn<QList<int>>("modes");
    QTest::newRow("Start") << Command::Start << false << QList<int>{0};
    QTest::newRow("Measure ALL") << Command::MeasureAll << false << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("Start on the pattern generator: no window") << Command::Start << true << QList<int>{0};
}

void TestPatternWindowOnTop::theRunMeasuresUnderAWindowOnTop()
{
    QFETCH(Command, command);
    QFETCH(bool, generator);
    QFETCH(QList<int>, modes);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    PatternGeneratorEmulator emulator;
    if (generator)
        QVERIFY(useGenerator(emulator, p.measure()));
    VirtualClock clock(1);
    GeneratorReplyWait replies(p.measure()->sigAdapter()->tcp, emulator);
    PatternWindow* pattern = p.measure()->sigAdapter()->window;
    // Looked at on the GUI thread as each reading lands, before the run can close its output.
    QList<int> measured;
    QList<Sight> sights;
    connect(p.measure(), &Measure::colorMeasured, window.get(), [&](int mode) {
        if (measured.isEmpty() || measured.last() != mode) {
            measured << mode;
            sights << Sight{pattern->isVisible(), onTop(pattern)};
        }
    });

    if (command == Command::Start)
        QVERIFY(runAndWait(p, boxes));
    else
        p.measureAll()->trigger(); // returns when the chain has ended
    QVERIFY(waitUntilIdle(p));

    QCOMPARE(texts(boxes).last(), QString(kFinishedText));
    QCOMPARE(measured, modes);
    for (int i = 0; i < sights.size(); ++i) {
        const QByteArray mode = QByteArray::number(measured[i]);
        QVERIFY2(sights[i].visible != generator, mode);
        if (!generator)
            QVERIFY2(sights[i].onTop, mode);
    }
    QVERIFY(!pattern->isVisible());
}

void TestPatternWindowOnTop::aRefusalDuringTheRunTakesTheKeyboard_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Esc") << Qt::Key_Escape;
}

void TestPatternWindowOnTop::aRefusalDuringTheRunTakesTheKeyboard()
{
    QFETCH(Qt::Key, key);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    // A free run goes on until it is stopped; a reading every 20 ms instead of the simulator's
    // second.
    VirtualClock clock(20);
    p.viewAction(MeasureFree)->trigger();
    {
        MessageRecorder question; // the simulator's, answered OK
        p.start();
    }
    const RunStopper stopper(p);
    QVERIFY(p.thread()->isRunning());
    PatternWindow* pattern = p.measure()->sigAdapter()->window;

    // Detach comes at once, so that the run's worker opens its output again while the box is up.
    const testenv::RealModalRuns real;
    QString text;
    bool measuring = false;
    Sight sight;
    bool boxHasTheKeyboard = false;
    bool answered = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop();
        text = box->text();
        measuring = testenv::waitUntil([&p] { return !p.measure()->freeList().isEmpty(); }, 20000);
        sight = Sight{pattern->isVisible(), onTop(pattern)};
        boxHasTheKeyboard = QGuiApplication::focusWindow() == box->windowHandle();
        QTest::keyClick(box, key);
        answered = !box->isVisible();
        if (!answered)
            box->close(); // so that the test fails instead of waiting
    });
    answer.start(5);
    p.detach()->trigger(); // returns once the box has been answered

    QCOMPARE(text, QString(kBusyText));
    QVERIFY(measuring);
    QVERIFY(sight.visible);
    QVERIFY(sight.onTop);
    QVERIFY(boxHasTheKeyboard);
    QVERIFY(answered);
    // Refused: the run goes on with its instrument.
    QVERIFY(p.thread()->isRunning());
    QVERIFY(p.measure()->sensor());
    QVERIFY(pattern->isVisible());

    click(p.stopButton());
    QVERIFY(waitUntilIdle(p));
    QVERIFY(!pattern->isVisible());
}

QV_TEST_MAIN_APPLICATION(TestPatternWindowOnTop)
#include "tst_patternwindowontop.moc"
