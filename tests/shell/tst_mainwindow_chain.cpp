// "Measure ALL" from the main window and the pattern output: the chain through the five modes to
// the colour-checker page, stopping it during a run and while it changes page, an output that
// cannot be opened (for a single run and for every mode of a chain), commands given during the
// pattern generator's start wait, and a stop while the generator does not acknowledge a colour.
// The simulator's readings and the generator's waits pass on a virtual clock.

#include "shell/mainwindow.h"

#include "measure/measure.h"
#include "measure/measurethread.h"
#include "pattern/patternwindow.h"
#include "pattern/sigadapter.h"
#include "platform/messagepresenter.h"
#include "platform/settings.h"
#include "shell/fullscene.h"

#include "apptestmain.h"
#include "messagerecorder.h"
#include "patterngeneratoremulator.h"
#include "testenv.h"
#include "virtualclock.h"
#include "mainwindowharness.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QDir>
#include <QGraphicsView>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace mainwindowharness;

namespace {

// While it lives, notes the text of every box shown while `window` has a run or a chain under
// way, and passes the box on to the presenter installed before it (a MessageRecorder).
class BoxesWhileMeasuring
{
public:
    explicit BoxesWhileMeasuring(const MainWindow& window)
    {
        m_previous = platform::setMessagePresenter([this, &window](QMessageBox& box) {
            if (window.isMeasuring())
                texts << box.text();
            return m_previous(box);
        });
    }
    ~BoxesWhileMeasuring() { platform::setMessagePresenter(std::move(m_previous)); }
    BoxesWhileMeasuring(const BoxesWhileMeasuring&) = delete;
    BoxesWhileMeasuring& operator=(const BoxesWhileMeasuring&) = delete;

    QStringList texts;

private:
    platform::MessagePresenter m_previous;
};

} // namespace

class TestMainWindowChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void failedPatternOutputRestoresTheStartButton_data();
    void failedPatternOutputRestoresTheStartButton();
    void measureAllRunsTheChainToTheColourCheckerPage();
    void stopInTheMiddleOfAChainEndsIt();
    void stopWhileTheChainChangesPageEndsIt_data();
    void stopWhileTheChainChangesPageEndsIt();
    void commandsDuringTheGeneratorStartWait_data();
    void commandsDuringTheGeneratorStartWait();
    void stopDuringTheRunsGeneratorWaits_data();
    void stopDuringTheRunsGeneratorWaits();
    void generatorFailureEndsTheChainAndReleasesIt_data();
    void generatorFailureEndsTheChainAndReleasesIt();
    void connectionBoxWaitsForTheRunAndItsBoxes_data();
    void connectionBoxWaitsForTheRunAndItsBoxes();
    void connectionBoxWaitsUntilTheRunsBoxIsClosed();

private:
    std::unique_ptr<MainWindow> window;
};

void TestMainWindowChain::initTestCase()
{
    // The simulator reads its spectra from the working directory.
    QVERIFY(enterRunDirectory());
}

void TestMainWindowChain::init()
{
    QVERIFY(freshMainWindow(window));
}


void TestMainWindowChain::failedPatternOutputRestoresTheStartButton_data()
{
    QTest::addColumn<bool>("chain");
    QTest::addColumn<int>("runs");
    QTest::newRow("single run") << false << 1;
    // The chain's first run cannot start: no further mode can be shown either.
    QTest::newRow("Measure ALL: the first output fails, the chain ends there") << true << 1;
}

void TestMainWindowChain::failedPatternOutputRestoresTheStartButton()
{
    QFETCH(bool, chain);
    QFETCH(int, runs);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    // The pattern generator, with nothing listening: the output cannot be opened.
    platform::writeSetting("measure", "sigtype", 1);
    MessageRecorder boxes;
    QList<int> started;
    connect(p.measure(), &Measure::measureStarted, window.get(), [&](int mode) { started << mode; });

    if (chain)
        p.measureAll()->trigger(); // returns when the chain has ended
    else
        p.start();
    QTRY_VERIFY_WITH_TIMEOUT(started.size() == runs && boxes.count() == runs + 1, 20000);
    QVERIFY(waitUntilIdle(p));

    QCOMPARE(boxes.count(), runs + 1); // the simulator question, then the run's error
    QCOMPARE(boxes.last().title, QString("Error"));
    QCOMPARE(boxes.last().text, QString("Measurement encounter some problems.         "));
    QCOMPARE(boxes.last().informativeText, QString("Network to the Monitor failed!"));
    QVERIFY(!texts(boxes).contains(kFinishedText));
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));
    QVERIFY(!window->isMeasuring());
    QVERIFY(!p.measureAllRunning());
    QVERIFY(Measure::closePatternAfterRun());
}

void TestMainWindowChain::generatorFailureEndsTheChainAndReleasesIt_data()
{
    QTest::addColumn<bool>("duringRun"); // silent from a colour of the gamut run; else from its INI
    QTest::newRow("no acknowledgement of a gamut colour") << true;
    QTest::newRow("no answer to the gamut run's INI") << false;
}

void TestMainWindowChain::generatorFailureEndsTheChainAndReleasesIt()
{
    // The generator serves the gray run, then falls silent. The chain ends with one failure box
    // and no further mode, and the generator is told to stop showing the colour it was left with.
    QFETCH(bool, duringRun);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    PatternGeneratorEmulator generator;
    QVERIFY(useGenerator(generator, p.measure()));
    VirtualClock clock(1);
    GeneratorReplyWait replies(p.measure()->sigAdapter()->tcp, generator);
    QList<int> started;
    recordStartedModes(p, started);
    if (duringRun) {
        connect(p.measure(), &Measure::colorMeasured, window.get(), [&](int mode) {
            if (mode == MeasureGamut)
                generator.answerRequests = false;
        });
    } else {
        connect(p.thread(), &QThread::finished, window.get(), [&] {
            if (started == QList<int>{0})
                generator.answerInit = false;
        });
    }
    boxes.clear();

    p.measureAll()->trigger(); // returns when the chain has ended
    QVERIFY(waitUntilIdle(p));

    QCOMPARE(started, (QList<int>{0, 1}));
    QCOMPARE(p.measure()->gamutList().size(), duringRun ? 1 : 0);
    QVERIFY(p.measure()->satList().isEmpty());
    QCOMPARE(texts(boxes), (QStringList{kSimulatorText, "Measurement encounter some problems.         "}));
    QCOMPARE(boxes.last().informativeText, QString("Network to the Monitor failed!"));
    QTRY_COMPARE(generator.exitCount(), 1);
    QTest::qWait(50);
    QCOMPARE(generator.exitCount(), 1);
    QVERIFY(!p.measureAllRunning());
    QVERIFY(Measure::closePatternAfterRun());
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));
    QVERIFY(!window->isMeasuring());
}

void TestMainWindowChain::connectionBoxWaitsForTheRunAndItsBoxes_data()
{
    QTest::addColumn<bool>("chain");
    QTest::addColumn<QString>("when");
    QTest::newRow("Start, a connection during the run") << false << "run";
    QTest::newRow("Measure ALL, a connection during a run") << true << "run";
    QTest::newRow("Measure ALL, a connection between two runs") << true << "between runs";
    QTest::newRow("Measure ALL on the generator, a reconnection in a colour's wait that then fails")
        << true << "reconnection";
}

void TestMainWindowChain::connectionBoxWaitsForTheRunAndItsBoxes()
{
    // The generator client connects while a run or a chain is under way. Its box comes once the
    // run or the chain has ended and its own boxes were answered: never while it waits for its
    // next page, nor over (or before) a failed run's box.
    QFETCH(bool, chain);
    QFETCH(QString, when);
    const QString connectedText = "Monitor Color Pattern Tcp connected.";
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    BoxesWhileMeasuring shownWhileMeasuring(*window);
    PatternGeneratorEmulator generator;
    PatternTcp* tcp = p.measure()->sigAdapter()->tcp;
    if (when == "reconnection") {
        QVERIFY(useGenerator(generator, p.measure()));
    } else {
        // The program's own window shows the colours; the client connects on the way.
        QVERIFY(generator.listen());
        platform::writeSetting("measure", "ipadd", "127.0.0.1");
        platform::writeSetting("measure", "tcpport", int(generator.port()));
    }
    VirtualClock clock(1);
    GeneratorReplyWait replies(tcp, generator);
    boxes.clear();
    shownWhileMeasuring.texts.clear();
    const auto connectNow = [&] {
        tcp->connectToServer();
        QVERIFY(testenv::waitUntil([&] { return tcp->isConnected() && generator.hasClient(); }, 10000));
    };
    QList<int> started;
    recordStartedModes(p, started);
    bool done = false;
    connect(p.measure(), &Measure::colorMeasured, window.get(), [&](int mode) {
        if (done || when == "between runs" || mode != (chain ? MeasureGamut : MeasureGray))
            return;
        done = true;
        if (when == "run") {
            connectNow();
            return;
        }
        // The next colour goes unacknowledged; in its wait the generator drops the client, and
        // the client connects again.
        generator.answerRequests = false;
        atVirtualTime(clock, window.get(), clock.elapsed() + 1000, [&] {
            generator.closeClient();
            QVERIFY(testenv::waitUntil([&] { return !tcp->isConnected(); }, 10000));
            connectNow();
        });
    });
    connect(p.thread(), &QThread::finished, window.get(), [&] {
        if (when == "between runs" && !done && started == QList<int>{0}) {
            done = true;
            connectNow();
        }
    });

    if (chain)
        p.measureAll()->trigger(); // returns when the chain has ended
    else
        p.start();
    QVERIFY(waitUntilIdle(p));
    QTRY_VERIFY(texts(boxes).contains(connectedText));
    QTest::qWait(50);

    QVERIFY(done);
    const QString failed = "Measurement encounter some problems.         ";
    const QString end = when == "reconnection" ? failed : QString(kFinishedText);
    QCOMPARE(texts(boxes), (QStringList{kSimulatorText, end, connectedText}));
    QVERIFY2(!shownWhileMeasuring.texts.contains(connectedText),
             qPrintable(shownWhileMeasuring.texts.join('|')));
    QCOMPARE(started.size(), when == "reconnection" ? 2 : chain ? 5 : 1);
    QVERIFY(!window->isMeasuring());
}

void TestMainWindowChain::connectionBoxWaitsUntilTheRunsBoxIsClosed()
{
    // On the real exec(): a connection made while the finished box is open (its own event loop
    // runs) raises no box over it; the connection box comes up once that box is closed.
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes; // the simulator's question, answered OK
    PatternGeneratorEmulator generator;
    QVERIFY(generator.listen());
    platform::writeSetting("measure", "ipadd", "127.0.0.1");
    platform::writeSetting("measure", "tcpport", int(generator.port()));
    PatternTcp* tcp = p.measure()->sigAdapter()->tcp;
    VirtualClock clock(1);
    p.start();
    QVERIFY(p.thread()->isRunning());

    const testenv::RealModalRuns real;
    QStringList cameUp;       // the texts of the modal boxes, as each came up
    bool connected = false;   // the client connected while the finished box was open
    bool overTheBox = false;  // another modal window came up over it meanwhile
    QTimer answer;
    connect(&answer, &QTimer::timeout, window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop(); // the waits below handle events: no second turn meanwhile
        cameUp << box->text();
        if (box->text() == kFinishedText && !connected) {
            tcp->connectToServer();
            connected = testenv::waitUntil([&] { return tcp->isConnected() && generator.hasClient(); }, 10000);
            QTest::qWait(300); // as long as an operator takes to read it
            overTheBox = QApplication::activeModalWidget() != box;
        }
        box->close();
        answer.start();
    });
    answer.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(cameUp.size() == 2, 30000);
    QVERIFY(connected);
    QVERIFY(!overTheBox);
    QCOMPARE(cameUp, (QStringList{kFinishedText, "Monitor Color Pattern Tcp connected."}));
}

void TestMainWindowChain::measureAllRunsTheChainToTheColourCheckerPage()
{
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    VirtualClock clock(1); // the simulator's second per reading, counted instead of lived
    QList<int> started;
    QList<int> pageAtStart;
    connect(p.measure(), &Measure::measureStarted, window.get(), [&](int mode) {
        started << mode;
        pageAtStart << p.viewIndex();
    });

    // Between the gray and the gamut run the thread is idle for a moment: Start and another
    // "Measure ALL" given then are refused all the same.
    connect(p.thread(), &QThread::finished, window.get(), [&] {
        if (started == QList<int>{0} && !p.thread()->isRunning()) {
            p.start();
            p.measureAll()->trigger();
        }
    });

    p.measureAll()->trigger(); // returns when the chain has ended
    QVERIFY(waitUntilIdle(p));

    QCOMPARE(started, (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(pageAtStart, (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(p.measure()->grayList().size(), 4);
    QCOMPARE(p.measure()->gamutList().size(), 7);
    QCOMPARE(p.measure()->satList().size(), 31);
    QCOMPARE(p.measure()->colorLumaList().size(), 31);
    QVERIFY(!p.measure()->colorChkList().isEmpty());

    // One question, the two refusals, one finished box; the window stays on the colour-checker
    // page.
    const QString busy = "Measurement is in processing.";
    QCOMPARE(texts(boxes), (QStringList{kSimulatorText, busy, busy, kFinishedText}));
    QCOMPARE(p.viewIndex(), 4);
    QCOMPARE(p.view()->sceneRect().x(), qreal(4 * window->width()));
    QCOMPARE(p.titleButton()->text(), QString("ColorCheck Measurement"));
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));
    // The output stayed open between the modes and was closed after the last.
    QVERIFY(!p.measure()->sigAdapter()->window->isVisible());
    QVERIFY(Measure::closePatternAfterRun());
    QVERIFY(!window->isMeasuring());

    window->grab().save(QDir(testenv::artifactDir()).filePath("mainwindow_measure_all.png"));
}

void TestMainWindowChain::stopInTheMiddleOfAChainEndsIt()
{
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    VirtualClock clock(1);
    QList<int> started;
    bool outputOpenBetweenModes = false;
    connect(p.measure(), &Measure::measureStarted, window.get(), [&](int mode) {
        started << mode;
        if (mode == 1)
            outputOpenBetweenModes = p.measure()->sigAdapter()->window->isVisible();
    });
    // Stop with the stop button once the gamut run has measured a patch.
    connect(p.measure(), &Measure::colorMeasured, window.get(), [&](int mode) {
        if (mode == 1 && p.measure()->gamutList().size() == 1)
            click(p.stopButton());
    });

    p.measureAll()->trigger();
    QVERIFY(waitUntilIdle(p));

    QCOMPARE(started, (QList<int>{0, 1}));
    QVERIFY(outputOpenBetweenModes);
    QVERIFY(p.measure()->gamutList().size() < 7);
    QVERIFY(p.measure()->satList().isEmpty());
    QVERIFY(!texts(boxes).contains(kFinishedText));
    QVERIFY(!p.measureAllRunning());
    QCOMPARE(p.viewIndex(), 1);
    // The output is closed and a later single run closes it again at its end.
    QVERIFY(!p.measure()->sigAdapter()->window->isVisible());
    QVERIFY(Measure::closePatternAfterRun());
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));
    QVERIFY(showsPicture(p.stopButton(), ":/menu/resource/button_stop_not.png"));
    QVERIFY(!window->isMeasuring());
}

void TestMainWindowChain::stopWhileTheChainChangesPageEndsIt_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("the stop button") << false;
    // Esc sets only the stop request, which the next run would drop as it begins.
    QTest::newRow("Esc") << true;
}

void TestMainWindowChain::stopWhileTheChainChangesPageEndsIt()
{
    QFETCH(bool, escape);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    VirtualClock clock(1);
    QList<int> started;
    connect(p.measure(), &Measure::measureStarted, window.get(), [&](int mode) { started << mode; });
    // The gray run has ended; the stop comes while the page slides on to gamut.
    connect(p.thread(), &QThread::finished, window.get(), [&] {
        if (started == QList<int>{0})
            atVirtualTime(clock, window.get(), clock.elapsed() + 100, [&] {
                if (escape)
                    QTest::keyClick(window.get(), Qt::Key_Escape);
                else
                    click(p.stopButton());
            });
    });

    p.measureAll()->trigger();
    QVERIFY(waitUntilIdle(p));

    // No further run: a run started after the stop would clear it and measure a whole mode.
    QCOMPARE(started, QList<int>{0});
    QVERIFY(p.measure()->gamutList().isEmpty());
    QVERIFY(!texts(boxes).contains(kFinishedText));
    QVERIFY(!p.measure()->sigAdapter()->window->isVisible());
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));
    QVERIFY(!window->isMeasuring());
}

void TestMainWindowChain::commandsDuringTheGeneratorStartWait_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("stop: the run does not begin") << "stop";
    QTest::newRow("Esc: the run does not begin") << "escape";
    QTest::newRow("second Start: refused as busy") << "start";
    QTest::newRow("Measure ALL: refused as busy") << "measure all";
}

void TestMainWindowChain::commandsDuringTheGeneratorStartWait()
{
    // Start opens the generator output first (its INI wait handles events) and only then starts
    // the worker; the run counts as under way from the moment Start is accepted.
    QFETCH(QString, command);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    PatternGeneratorEmulator generator;
    QVERIFY(useGenerator(generator, p.measure()));
    VirtualClock clock(1);
    GeneratorReplyWait replies(p.measure()->sigAdapter()->tcp, generator);
    QList<int> started;
    connect(p.measure(), &Measure::measureStarted, window.get(), [&](int mode) { started << mode; });
    boxes.clear();

    atVirtualTime(clock, window.get(), clock.elapsed() + 1000, [&] {
        if (command == "stop")
            click(p.stopButton());
        else if (command == "escape")
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else if (command == "start")
            p.start();
        else
            p.measureAll()->trigger();
    });
    p.start();
    QVERIFY(waitUntilIdle(p));
    QTRY_VERIFY(!window->isMeasuring());

    const QString busy = "Measurement is in processing.";
    if (command == "stop" || command == "escape") {
        QVERIFY(started.isEmpty());
        QTRY_COMPARE(generator.exitCount(), 1); // the output opened for it is closed
        // Not a single colour went out: one would have reached the generator before the exit.
        QVERIFY(generator.requests().isEmpty());
        QCOMPARE(texts(boxes), QStringList{kSimulatorText});
    } else {
        QCOMPARE(started, QList<int>{0});
        QCOMPARE(generator.requests().size(), 4); // white, then 3 gray levels
        QCOMPARE(texts(boxes), (QStringList{kSimulatorText, busy, kFinishedText}));
    }
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));

    // Nothing is left counted as running: the next start runs and ends as usual.
    boxes.clear();
    p.start();
    QVERIFY(waitUntilIdle(p));
    QTRY_VERIFY(!window->isMeasuring());
    QCOMPARE(started.size(), command == "stop" || command == "escape" ? 1 : 2);
    QCOMPARE(texts(boxes), (QStringList{kSimulatorText, kFinishedText}));
}

void TestMainWindowChain::stopDuringTheRunsGeneratorWaits_data()
{
    // Start's INI wait takes 0..2000 ms of the virtual clock, the run's 2000..4000, and the first
    // colour goes out at 4000.
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("stopAtMs");
    QTest::addColumn<int>("colours"); // sent before the stop
    QTest::newRow("the stop button, in the run's INI wait") << false << 3000 << 0;
    QTest::newRow("Esc, in the run's INI wait") << true << 3000 << 0;
    QTest::newRow("the stop button, while a colour is unacknowledged") << false << 4500 << 1;
    QTest::newRow("Esc, while a colour is unacknowledged") << true << 4500 << 1;
}

void TestMainWindowChain::stopDuringTheRunsGeneratorWaits()
{
    // The generator announces its level but acknowledges no colour. The operator stops inside
    // one of the run's waits for it: the run ends within a poll, as a stop ends it, with no
    // failure box of the generator after it, and the output is closed.
    QFETCH(bool, escape);
    QFETCH(int, stopAtMs);
    QFETCH(int, colours);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    MessageRecorder boxes;
    PatternGeneratorEmulator generator;
    QVERIFY(useGenerator(generator, p.measure()));
    generator.answerRequests = false;
    VirtualClock clock(1);
    GeneratorReplyWait replies(p.measure()->sigAdapter()->tcp, generator);
    boxes.clear();
    QSignalSpy started(p.measure(), &Measure::measureStarted);
    qint64 stoppedAt = -1;
    atVirtualTime(clock, window.get(), clock.elapsed() + stopAtMs, [&] {
        stoppedAt = clock.elapsed();
        if (escape)
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            click(p.stopButton());
    });
    p.start();
    QVERIFY(waitUntilIdle(p));
    QTRY_VERIFY(!window->isMeasuring());

    QVERIFY(stoppedAt >= 0);
    QCOMPARE(started.count(), 1);
    // A wait of 2 s, or of 5 s, where the stop came.
    QVERIFY2(clock.elapsed() - stoppedAt <= 100, qPrintable(QString::number(clock.elapsed() - stoppedAt)));
    // The output is closed. The colour sent before the stop goes unacknowledged, so nothing
    // waited for the generator to take it in: it has once the exit, sent after it, has come.
    QTRY_COMPARE(generator.exitCount(), 1);
    QCOMPARE(generator.requests().size(), colours);
    QVERIFY(p.measure()->grayList().isEmpty());
    QCOMPARE(texts(boxes), QStringList{kSimulatorText});
    QVERIFY(showsPicture(p.startButton(), ":/menu/resource/button_start_not.png"));
}

QV_TEST_MAIN_APPLICATION(TestMainWindowChain)
#include "tst_mainwindow_chain.moc"
