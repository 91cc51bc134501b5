// What the operator sees while the program waits for an instrument between runs: the busy pointer
// across a wait made of short steps, and the boxes that other work (a timer, a socket, a queued
// call) raises during a stopped operation's wait, which are shown as they would be without the
// stop.
#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/messagepresenter.h"

#include "eventloopwait.h"
#include "messagerecorder.h"
#include "testenv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <thread>

namespace {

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

int report(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, "Sensor Error!", text, QMessageBox::Ok);
    return platform::presentMessageBox(box);
}

} // namespace

class TestOperatorWaits : public QObject
{
    Q_OBJECT

private slots:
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
        constexpr int kSeriesMs = 1000;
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
