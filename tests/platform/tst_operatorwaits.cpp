// What the operator sees while the program waits for an instrument between runs: the boxes that
// other work (a timer, a socket, a queued call) raises during a stopped operation's wait, which
// are shown as they would be without the stop.
#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/messagepresenter.h"

#include "eventloopwait.h"
#include "messagerecorder.h"
#include "testenv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <atomic>
#include <thread>

namespace {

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
