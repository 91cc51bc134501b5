// What the operator sees while the program waits for an instrument between runs: a wait that
// lasts more than two seconds says in the window what it waits for, for how long at most and that
// Esc ends it (for an operation of the GUI thread that describes itself, and for a notice made on
// another thread: the run's wait for the answer a stopped reading owes); which notice tells the
// wait when several are alive; the busy pointer across a wait made of short steps; and the boxes
// that other work (a timer, a socket, a queued call) raises during a stopped operation's wait,
// which are shown as they would be without the stop.
#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/messagepresenter.h"
#include "platform/serialline.h"
#include "platform/waitnotice.h"

#include "eventloopwait.h"
#include "messagerecorder.h"
#include "serialemulator.h"
#include "testenv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

// The notice line shown now, and the window it is in.
struct Shown
{
    QString text;
    QWidget* window = nullptr;
};

Shown shownNotice()
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(platform::kWaitNoticeName) && w->isVisible())
            return {static_cast<QLabel*>(w)->text(), w->window()};
    return {};
}

bool busyPointerShown()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// A close as the window system delivers it when the operator closes a window.
void operatorCloses(QWidget* window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window, &close);
}

// A close as the window system asks for it: of the window, which hands it on to its widget.
void windowSystemCloses(QWidget* window)
{
    QVERIFY(window->windowHandle());
    window->windowHandle()->close();
}

int report(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, "Sensor Error!", text, QMessageBox::Ok);
    return platform::presentMessageBox(box);
}

// The main window of a test: a page where notices show, and a button under it.
struct MainWindowStandIn
{
    QWidget window;
    QWidget* page = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;

    MainWindowStandIn()
    {
        window.resize(640, 400);
        auto* layout = new QVBoxLayout(&window);
        page = new QWidget(&window);
        page->setMinimumHeight(300);
        button = new QPushButton("Start", page);
        layout->addWidget(page);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        platform::setWaitNoticePlace(page);
    }
    ~MainWindowStandIn() { platform::setWaitNoticePlace(nullptr); }
};

constexpr int kLongBoundMs = 60000;

} // namespace

class TestOperatorWaits : public QObject
{
    Q_OBJECT

private slots:
    void aLongWaitSaysWhatItWaitsFor_data()
    {
        QTest::addColumn<QString>("who");    // "operation": the GUI thread's; "worker": another thread's notice
        QTest::addColumn<QString>("what");   // the operation's description; empty: it has none
        QTest::addColumn<int>("waitMs");     // how long the wait lasts: ended by Esc, or by its end
        QTest::addColumn<bool>("inDialog");  // a modal dialog holds the command
        QTest::addColumn<bool>("shows");
        // The operator's click and Esc come as the window system gives them: to the window.
        QTest::addColumn<bool>("throughTheWindow");

        QTest::newRow("an operation's long wait, ended by Esc")
            << "operation" << "the instrument to connect" << 3500 << false << true << false;
        QTest::newRow("an operation's long wait, ended by Esc through the window")
            << "operation" << "the instrument to connect" << 3500 << false << true << true;
        QTest::newRow("an operation's long wait in its dialog, ended by Esc")
            << "operation" << "the sensor's reading" << 3500 << true << true << false;
        QTest::newRow("an operation's long wait in its dialog, ended by Esc through its window")
            << "operation" << "the sensor's reading" << 3500 << true << true << true;
        QTest::newRow("an operation's wait of a second") << "operation" << "the instrument to connect" << 1000
                                                         << false << false << false;
        QTest::newRow("a long wait of an operation that does not say what it waits for")
            << "operation" << "" << 3500 << false << false << false;
        QTest::newRow("another thread's long wait")
            << "worker" << "the answer of a stopped reading" << 3500 << false << true << false;
        QTest::newRow("another thread's wait of a second")
            << "worker" << "the answer of a stopped reading" << 1000 << false << false << false;
    }

    void aLongWaitSaysWhatItWaitsFor()
    {
        QFETCH(QString, who);
        QFETCH(QString, what);
        QFETCH(int, waitMs);
        QFETCH(bool, inDialog);
        QFETCH(bool, shows);
        QFETCH(bool, throughTheWindow);

        MainWindowStandIn main;
        main.window.show();
        QWidget pattern; // a window of its own, as the pattern window is: never drawn over
        pattern.resize(300, 200);
        pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        std::optional<QDialog> dialog;
        if (inDialog) {
            dialog.emplace();
            dialog->resize(400, 300);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(&*dialog));
        }
        QWidget* const holder = inDialog ? static_cast<QWidget*>(&*dialog) : &main.window;

        QElapsedTimer clock;
        QList<QPair<qint64, Shown>> samples;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { samples.append({clock.elapsed(), shownNotice()}); });
        sampler.start(50);
        clock.start();

        Shown rightAfter;
        qint64 endedAt = -1;
        if (who == "operation") {
            std::optional<platform::GuiThreadBusy> operation;
            if (what.isEmpty())
                operation.emplace();
            else
                operation.emplace(what);
            const bool escape = waitMs > platform::kWaitNoticeAfterMs;
            if (escape) {
                // A click on the window while the notice shows is refused as ever.
                QTimer::singleShot(waitMs - 300, this, [&] {
                    if (throughTheWindow)
                        QTest::mouseClick(main.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                          main.button->mapTo(&main.window, main.button->rect().center()));
                    else
                        QTest::mouseClick(main.button, Qt::LeftButton);
                });
                QTimer::singleShot(waitMs, this, [&] {
                    if (throughTheWindow)
                        QTest::keyClick(holder->windowHandle(), Qt::Key_Escape);
                    else
                        QTest::keyClick(holder, Qt::Key_Escape);
                });
            }
            // A call that never finishes by itself, or one that takes a second.
            platform::waitRefusingInput(
                [&] { return platform::operatorStopRequested() || (!escape && clock.elapsed() >= waitMs); },
                kLongBoundMs);
            endedAt = clock.elapsed();
            rightAfter = shownNotice();
            QCOMPARE(platform::operatorStopRequested(), escape);
        } else {
            std::atomic<bool> done{false};
            std::thread worker([&] {
                const platform::InstrumentWaitNotice notice(what, kLongBoundMs);
                while (clock.elapsed() < waitMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                done = true;
            });
            const bool ended = testenv::waitUntil([&] { return done.load(); }, waitMs + 10000);
            worker.join();
            QVERIFY(ended);
            endedAt = clock.elapsed();
            // Its end reaches the GUI thread as a queued call.
            QVERIFY(testenv::waitUntil([] { return shownNotice().text.isEmpty(); }, 2000));
        }
        sampler.stop();
        QCOMPARE(main.clicks, 0);
        QVERIFY2(rightAfter.text.isEmpty(), qPrintable(rightAfter.text)); // gone with the wait

        const QPair<qint64, Shown>* first = nullptr;
        qint64 lastWithout = 0; // the last sample before the notice showed
        for (const auto& sample : samples) {
            if (sample.second.text.isEmpty()) {
                if (!first)
                    lastWithout = sample.first;
                continue;
            }
            // Never before the wait has lasted two seconds, never over another window.
            QVERIFY2(sample.first >= platform::kWaitNoticeAfterMs, qPrintable(QString::number(sample.first)));
            QCOMPARE(sample.second.window, holder);
            if (!first)
                first = &sample;
        }
        if (!shows) {
            QVERIFY2(!first, qPrintable(first ? first->second.text : QString()));
            return;
        }
        QVERIFY2(first, qPrintable(QString("no notice in %1 ms").arg(endedAt)));
        // What it waits for, the seconds it may still take, and that Esc ends it.
        const QRegularExpressionMatch bound = QRegularExpression("at most (\\d+) s").match(first->second.text);
        QVERIFY2(bound.hasMatch(), qPrintable(first->second.text));
        // Its text was made between the sample before and this one, which a busy machine may
        // bring far apart.
        const int seconds = bound.captured(1).toInt();
        // Never less than what was left of the wait when it was seen; no more than what was left
        // when it was made, the line's hold after the wait counted in, and the second it rounds up to.
        const qint64 leftMs = kLongBoundMs - first->first;
        const qint64 leftBeforeMs = kLongBoundMs - lastWithout;
        QVERIFY2(qint64(seconds) * 1000 >= leftMs
                     && qint64(seconds) * 1000 <= leftBeforeMs + platform::kWaitLineHoldMs + 1500,
                 qPrintable(QString("%1 after %2 ms, none after %3 ms")
                                .arg(first->second.text)
                                .arg(first->first)
                                .arg(lastWithout)));
        QCOMPARE(first->second.text, platform::waitNoticeText(what, seconds * 1000));
        QVERIFY(first->second.text.contains(what));
        QVERIFY(first->second.text.contains("Esc"));
    }

    void aParticularNoticeOutranksItsOperations_data()
    {
        QTest::addColumn<QString>("made"); // where the particular notice is made
        QTest::newRow("before the operation's wait") << "before";
        QTest::newRow("a moment into the wait, on the GUI thread") << "inside";
        QTest::newRow("a moment into the wait, on the line's thread") << "thread";
        QTest::newRow("before the wait, a reply awaited inside it") << "reply inside";
    }

    // A connect waits for the end of a stopped reading (a particular notice), in a wait of its
    // own that only says that the instrument is connecting. However they nest, and whichever has
    // lived longer, the notice tells the particular: from the first moment it shows, not after a
    // glimpse of the other.
    void aParticularNoticeOutranksItsOperations()
    {
        QFETCH(QString, made);
        const QString particular = "the instrument to end a stopped reading";
        MainWindowStandIn main;
        main.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        QElapsedTimer clock;
        QStringList shown;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            const QString text = shownNotice().text;
            if (!text.isEmpty() && (shown.isEmpty() || shown.last() != text))
                shown << text;
        });
        sampler.start(20);
        clock.start();

        const platform::GuiThreadBusy operation("the instrument to connect");
        std::optional<platform::InstrumentWaitNotice> notice;
        std::optional<platform::InstrumentWaitNotice> reply;
        std::thread worker;
        std::atomic<bool> over{false};
        if (made == "before" || made == "reply inside")
            notice.emplace(particular, kLongBoundMs);
        if (made == "reply inside")
            QTimer::singleShot(100, this, [&] {
                reply.emplace("the instrument's reply", 5000, platform::InstrumentWaitNotice::Kind::Reply);
            });
        else if (made == "inside")
            QTimer::singleShot(100, this, [&] { notice.emplace(particular, kLongBoundMs); });
        else
            worker = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const platform::InstrumentWaitNotice onThread(particular, kLongBoundMs);
                while (!over.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        platform::waitRefusingInput([&] { return clock.elapsed() >= 3000; }, kLongBoundMs);
        over = true;
        if (worker.joinable())
            worker.join();
        sampler.stop();
        QVERIFY2(!shown.isEmpty(), "no notice");
        for (const QString& text : shown)
            QVERIFY2(text.contains(particular), qPrintable(shown.join('\n')));
    }

    // A Start right after a Stop: the run's first command waits, on the measurement thread, for
    // the answer the stopped reading still owes (minutes, for a reading in the dark). The main
    // window says what the run waits for, with the time the answer is owed at most, and goes
    // quiet once the stop ends the wait.
    void aRunsWaitForAnAnswerOwedSaysWhatItWaitsFor()
    {
        constexpr int kOwedMs = 60000;
        MainWindowStandIn main;
        main.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        SerialEmulator emu;
        emu.bindTo(2);
        emu.once("Q\r", SerialEmulator::Reply::silence());
        emu.on("Q\r", SerialEmulator::Reply("GOOD02"));
        std::atomic<bool> stop{false};
        platform::SerialLine line;
        line.setPortName("COM2");
        line.setStopCheck([&stop] { return stop.load(); });
        QVERIFY(line.open());
        QCOMPARE(line.sendCommand("Q\r"), qint64(2));
        QVERIFY(line.read(6, 50).isEmpty());
        line.replyFailed(kOwedMs); // the stopped reading's answer

        std::atomic<qint64> sent{-1};
        std::thread run([&] { sent = line.sendCommand("Q\r"); });
        QElapsedTimer clock;
        clock.start();
        const bool shown = testenv::waitUntil([] { return !shownNotice().text.isEmpty(); }, 6000);
        const Shown notice = shownNotice();
        const qint64 shownAfter = clock.elapsed();
        stop = true;
        run.join();
        QVERIFY2(shown, "no notice");
        QVERIFY2(shownAfter >= platform::kWaitNoticeAfterMs - 100, qPrintable(QString::number(shownAfter)));
        QCOMPARE(notice.window, &main.window);
        QVERIFY2(notice.text.startsWith("Waiting for the answer to an earlier reading, at most "),
                 qPrintable(notice.text));
        const QRegularExpressionMatch bound = QRegularExpression("at most (\\d+) s").match(notice.text);
        QVERIFY2(bound.hasMatch() && bound.captured(1).toInt() > 30, qPrintable(notice.text));
        QCOMPARE(sent.load(), qint64(0)); // stopped: nothing went out
        QVERIFY(testenv::waitUntil([] { return shownNotice().text.isEmpty(); }, 2000));
    }

    // A series of steps of delayUntilUnlessStopped() is one wait to the operator: the pointer shows
    // 200 ms into it and stays until the series is over, not over a box that waits for the
    // operator, and is gone once the operation ends.
    void theBusyPointerStaysAcrossASeriesOfShortWaits_data()
    {
        QTest::addColumn<QString>("box"); // "": none; "after": the operation's, after the series;
                                          // "during": one a timer raises during the series
        QTest::newRow("the operation ends after the series") << "";
        QTest::newRow("the operation's box after the series") << "after";
        QTest::newRow("a timer's box during the series") << "during";
    }

    void theBusyPointerStaysAcrossASeriesOfShortWaits()
    {
        QFETCH(QString, box);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!QGuiApplication::overrideCursor());

        QElapsedTimer clock;
        QList<QPair<qint64, bool>> samples;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { samples.append({clock.elapsed(), busyPointerShown()}); });
        int boxes = 0;
        bool pointerOverABox = false;
        const platform::MessagePresenter previous = platform::setMessagePresenter([&](QMessageBox&) {
            ++boxes;
            pointerOverABox = pointerOverABox || busyPointerShown();
            return int(QMessageBox::Ok);
        });
        // Long enough after the box for the pointer to be seen back, however late a busy machine
        // brings the box's timer and the samples.
        constexpr int kSeriesMs = 2500;
        constexpr int kBoxAtMs = 500;
        qint64 boxAt = -1;
        if (box == "during")
            QTimer::singleShot(kBoxAtMs, this, [&] {
                boxAt = clock.elapsed();
                report("Monitor Color Pattern Tcp connected.");
            });
        sampler.start(20);
        clock.start();
        qint64 seriesEnded = -1;
        bool reached = false;
        bool pointerBetweenSeriesAndBox = false;
        {
            const platform::GuiThreadBusy operation;
            QElapsedTimer since;
            since.start();
            reached = platform::delayUntilUnlessStopped(since, kSeriesMs, [] { return false; });
            seriesEnded = clock.elapsed();
            pointerBetweenSeriesAndBox = busyPointerShown();
            if (box == "after")
                report("Sensor reading failed!");
        }
        const bool pointerAfterTheOperation = busyPointerShown();
        sampler.stop();
        platform::setMessagePresenter(previous);

        QVERIFY(reached);
        QVERIFY(!pointerAfterTheOperation);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(boxes, box.isEmpty() ? 0 : 1);
        QVERIFY(!pointerOverABox);

        qint64 firstShown = -1;
        int gaps = 0;
        for (const auto& sample : samples) {
            if (sample.first > seriesEnded)
                break;
            if (sample.second && firstShown < 0)
                firstShown = sample.first;
            // Once shown it stays, but for the box that came meanwhile.
            if (!sample.second && firstShown >= 0 && !(boxAt >= 0 && sample.first >= boxAt && sample.first < boxAt + 600))
                ++gaps;
        }
        // A moment into the series (its first step's moment, not a step's), with room for a coarse
        // timer and a busy machine.
        QVERIFY2(firstShown >= 100 && firstShown <= 800, qPrintable(QString::number(firstShown)));
        QCOMPARE(gaps, 0);
        if (box == "during") {
            // Back after the box, while the series goes on.
            bool backAfterTheBox = false;
            for (const auto& sample : samples)
                backAfterTheBox = backAfterTheBox || (sample.first > boxAt && sample.first <= seriesEnded && sample.second);
            QVERIFY(backAfterTheBox);
        }
        // Still busy between the series and what the operation does next, which lifts it.
        QVERIFY(pointerBetweenSeriesAndBox);
    }

    void aBoxOfOtherWorkDuringAStoppedWaitIsShown_data()
    {
        QTest::addColumn<QString>("how");    // the operator's stop
        QTest::addColumn<QString>("source"); // what raises the other box during the wait
        QTest::addColumn<QStringList>("shown");
        const QString other = "Monitor Color Pattern Tcp connected.";
        for (const char* source : {"queued call", "timer", "thread of its own"}) {
            QTest::addRow("Esc, a box from a %s", source) << "escape" << source << QStringList{other, "own, first"};
            QTest::addRow("a close, a box from a %s", source) << "close" << source << QStringList{other};
        }
        // As the window system gives them: to the window.
        QTest::newRow("Esc through the window, a box from a timer")
            << "escape through the window" << "timer" << QStringList{other, "own, first"};
        QTest::newRow("a close by the window system, a box from a timer")
            << "close by the window system" << "timer" << QStringList{other};
    }

    // A box raised by other work that runs inside the wait's event processing is not the stopped
    // operation's: it is shown, and does not take the place of the operation's own report.
    void aBoxOfOtherWorkDuringAStoppedWaitIsShown()
    {
        QFETCH(QString, how);
        QFETCH(QString, source);
        QFETCH(QStringList, shown);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageRecorder boxes;
        std::atomic<bool> otherAnswered{false};
        std::thread other;
        const auto raiseOther = [&] {
            if (source == "queued call") {
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        report("Monitor Color Pattern Tcp connected.");
                        otherAnswered = true;
                    },
                    Qt::QueuedConnection);
            } else if (source == "timer") {
                QTimer::singleShot(100, qApp, [&] {
                    report("Monitor Color Pattern Tcp connected.");
                    otherAnswered = true;
                });
            } else { // a thread of its own
                other = std::thread([&] {
                    platform::presentMessage([] {
                        return std::make_unique<QMessageBox>(QMessageBox::Information, "Measure",
                                                             "Monitor Color Pattern Tcp connected.");
                    });
                    otherAnswered = true;
                    platform::wakeGuiWaits();
                });
            }
        };
        {
            const platform::GuiThreadBusy operation;
            QTimer::singleShot(200, &window, [&] {
                if (how == "escape")
                    QTest::keyClick(&window, Qt::Key_Escape);
                else if (how == "escape through the window")
                    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
                else if (how == "close by the window system")
                    windowSystemCloses(&window);
                else
                    operatorCloses(&window);
                raiseOther();
            });
            // The operation's call (the stand-in ends once the other box has been answered) is
            // still under way when the other box comes.
            QVERIFY(platform::waitRefusingInput([&] { return otherAnswered.load(); }, 10000));
            QVERIFY(platform::operatorStopRequested());
            report("own, first");
            report("own, second");
        }
        if (other.joinable())
            other.join();
        QStringList got;
        for (const RecordedMessage& m : boxes.messages())
            got << m.text;
        QCOMPARE(got, shown);
    }
};

QV_TEST_MAIN_WIDGETS(TestOperatorWaits)
#include "tst_operatorwaits.moc"
