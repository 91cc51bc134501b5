// The operator's input while the GUI thread waits for a serial instrument (clicks, keys, text of
// an input method, drops): refused, neither acted on during the wait nor afterwards; a window the
// operator closes meanwhile closes once the wait is over, or once the exchange the wait belongs to
// is over. Input after the wait works as ever.
// A message box (any modal window) that opens during the wait takes the operator's answer, and
// the wait ends once the box has been answered. After the operator's stop, the stopped
// operation tells once what became of it, unless a window was closed.
#include "platform/eventwait.h"
#include "platform/serialline.h"
#include "serialemulator.h"
#include "eventloopwait.h"
#include "messagerecorder.h"
#include "platform/messagepresenter.h"
#include "testenv.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <memory>

using platform::SerialLine;

namespace {

constexpr int kInputAtMs = 100;

// A close as the window system delivers it when the operator closes a window.
void operatorCloses(QWidget* window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window, &close); // sendEvent would make it the program's
}

// A close as the window system asks for it: of the window, which hands it on to its widget.
void windowSystemCloses(QWidget* window)
{
    QVERIFY(window->windowHandle());
    window->windowHandle()->close();
}

// A click as the window system gives it: to the control's window, at the control's place.
void operatorClicks(QWidget* control, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* window = control->window();
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, control->mapTo(window, control->rect().center()));
}

// How the operator answers a box.
enum class Answer {
    EnterToTheBox,         // a key press delivered to the box's widgets
    EnterThroughItsWindow, // a key press as the window system delivers it: to the box's window
    ClickThroughItsWindow, // a click on its OK button, delivered to the box's window
};

// A widget that takes text and drops, and records every event it is given.
class EventRecorder : public QWidget
{
public:
    EventRecorder()
    {
        setAcceptDrops(true);
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<QEvent::Type> got;

protected:
    bool event(QEvent* e) override
    {
        got << e->type();
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop)
            e->accept();
        return QWidget::event(e);
    }
};

void deliverSpontaneously(QWidget* target, QEvent* event)
{
    QSpontaneKeyEvent::setSpontaneous(event);
    QCoreApplication::instance()->notify(target, event);
}

// Text typed through an input method, or one step of dragging text onto `target`.
void operatorSends(QWidget* target, QEvent::Type type)
{
    if (type == QEvent::InputMethod) {
        QInputMethodEvent text;
        text.setCommitString(QString::fromUtf8("\xe6\xb5\x8b\xe9\x87\x8f"));
        deliverSpontaneously(target, &text);
        return;
    }
    QMimeData data;
    data.setText("K-10");
    const QPoint at = target->rect().center();
    if (type == QEvent::DragEnter) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        deliverSpontaneously(target, &enter);
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        deliverSpontaneously(target, &move);
    } else {
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        deliverSpontaneously(target, &drop);
    }
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestSerialInput : public QObject
{
    Q_OBJECT

private slots:
    void inputDuringTheWaitIsRefused()
    {
        SerialEmulator emu; // answers only what the test sends
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton("Start", &window);
        auto* edit = new QLineEdit(&window);
        layout->addWidget(button);
        layout->addWidget(edit);
        QWidget other; // closed by the operator during the wait
        QWidget own;   // closed by the program during the wait
        window.show();
        other.show();
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });

        bool inputSent = false;
        bool otherOpenDuringTheWait = false;
        bool ownClosedDuringTheWait = false;
        QTimer::singleShot(kInputAtMs, this, [&] {
            QTest::mouseClick(button, Qt::LeftButton);
            edit->setFocus();
            QTest::keyClicks(edit, "12");
            operatorCloses(&other);
            own.close();
            otherOpenDuringTheWait = other.isVisible();
            ownClosedDuringTheWait = !own.isVisible();
            inputSent = true;
            emu.send("K"); // ends the wait
        });
        // The instrument answers once the input is in, however late a busy machine brings the
        // timer: the wait is still there then.
        const QByteArray got = line.read(1, 10000);
        QCOMPARE(got, QByteArray("K"));
        QVERIFY(inputSent); // the wait handled its events: the timer fired during it

        QCOMPARE(clicks, 0);
        QCOMPARE(edit->text(), QString());
        QVERIFY(otherOpenDuringTheWait);
        QVERIFY(ownClosedDuringTheWait);
        QTRY_VERIFY_WITH_TIMEOUT(!other.isVisible(), 2000); // closed once the wait was over

        // Nothing held back turns up later; new input is taken.
        QTest::qWait(50);
        QCOMPARE(clicks, 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, "7");
        QCOMPARE(clicks, 1);
        QCOMPARE(edit->text(), QString("7"));
    }

    void aBoxOpenedDuringTheWaitTakesTheOperatorsAnswer_data()
    {
        QTest::addColumn<bool>("dialog"); // a dialog of the program's own instead of a message box
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("readTimeoutMs");
        QTest::addColumn<bool>("pastTheBound"); // answered only after the wait's bound has passed

        // The instrument answers once the box has been answered: the wait must still be there.
        constexpr int kLongRead = 10000;
        QTest::newRow("message box, Enter to the box") << false << Answer::EnterToTheBox << kLongRead << false;
        QTest::newRow("message box, Enter through its window")
            << false << Answer::EnterThroughItsWindow << kLongRead << false;
        QTest::newRow("message box, click through its window")
            << false << Answer::ClickThroughItsWindow << kLongRead << false;
        QTest::newRow("dialog, Enter through its window") << true << Answer::EnterThroughItsWindow << kLongRead << false;
        QTest::newRow("dialog, click through its window") << true << Answer::ClickThroughItsWindow << kLongRead << false;
        // The box stays up longer than the wait may last: answered, the wait ends at once.
        QTest::newRow("message box answered after the wait's bound")
            << false << Answer::EnterThroughItsWindow << 200 << true;
    }

    // The pattern generator's "connected" box, for one, may open while a sensor connects.
    void aBoxOpenedDuringTheWaitTakesTheOperatorsAnswer()
    {
        QFETCH(bool, dialog);
        QFETCH(Answer, answer);
        QFETCH(int, readTimeoutMs);
        QFETCH(bool, pastTheBound);
        const int boundMs = readTimeoutMs + SerialLine::kQueueMarginMs;

        SerialEmulator emu; // answers only what the test sends
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());

        QWidget window; // there before the wait: refuses input all along
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton("Start", &window);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });

        bool waiting = false;
        bool boxOpenedDuringTheWait = false;
        bool answeredByTheOperator = false;
        int boxResult = -1;
        // Started by the answer: it would fire only if the wait went on for a whole bound more.
        bool sentinelFired = false;
        QTimer sentinel;
        sentinel.setSingleShot(true);
        sentinel.setTimerType(Qt::PreciseTimer);
        connect(&sentinel, &QTimer::timeout, this, [&] { sentinelFired = waiting; });

        QTimer::singleShot(kInputAtMs, this, [&] {
            boxOpenedDuringTheWait = waiting;
            std::unique_ptr<QDialog> box;
            QPushButton* ok = nullptr;
            if (dialog) {
                box = std::make_unique<QDialog>();
                auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box.get());
                (new QVBoxLayout(box.get()))->addWidget(buttons);
                ok = buttons->button(QDialogButtonBox::Ok);
                ok->setDefault(true);
                connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
            } else {
                auto message = std::make_unique<QMessageBox>(QMessageBox::Information, "Measure",
                                                             "Monitor Color Pattern Tcp connected.",
                                                             QMessageBox::Ok);
                ok = qobject_cast<QPushButton*>(message->button(QMessageBox::Ok));
                message->setDefaultButton(QMessageBox::Ok);
                box = std::move(message);
            }
            QDialog* const shown = box.get();
            // Answered from the box's own loop: once it is up, or after the wait's bound (a
            // timer started after the wait's own deadline expires after it).
            QTimer::singleShot(pastTheBound ? boundMs : 0, shown, [&, shown, ok] {
                QTest::mouseClick(button, Qt::LeftButton); // the window under the box
                switch (answer) {
                case Answer::EnterToTheBox:
                    QTest::keyClick(shown, Qt::Key_Enter);
                    break;
                case Answer::EnterThroughItsWindow:
                    QTest::keyClick(shown->windowHandle(), Qt::Key_Enter);
                    break;
                case Answer::ClickThroughItsWindow:
                    QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                      ok->mapTo(shown, ok->rect().center()));
                    break;
                }
                // Both deliveries are synchronous: an answered box is down now.
                answeredByTheOperator = !shown->isVisible();
                if (!answeredByTheOperator)
                    shown->done(QDialog::Rejected); // the operator could not: end it for them
                emu.send("OK");
                sentinel.start(boundMs);
            });
            boxResult = shown->exec();
        });

        waiting = true;
        const QByteArray got = line.read(2, readTimeoutMs);
        waiting = false;

        QVERIFY(boxOpenedDuringTheWait);
        QVERIFY(answeredByTheOperator);
        QCOMPARE(boxResult, dialog ? int(QDialog::Accepted) : int(QMessageBox::Ok));
        QVERIFY(!sentinelFired);
        QCOMPARE(clicks, 0);
        // The instrument's reply to a wait still going on; past its bound the wait was over.
        QCOMPARE(got, pastTheBound ? QByteArray() : QByteArray("OK"));
    }

    // The sensor calibration dialog is modal and open when its reading waits for the line: it is
    // one of the windows that were there before the wait, and refuses input like the others.
    void aModalWindowOpenBeforeTheWaitStaysRefused()
    {
        SerialEmulator emu;
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());

        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        auto* button = new QPushButton("Read", &dialog);
        (new QVBoxLayout(&dialog))->addWidget(button);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });

        bool clickedDuringTheWait = false;
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              button->mapTo(&dialog, button->rect().center()));
            clickedDuringTheWait = true;
            emu.send("K"); // ends the wait
        });
        QCOMPARE(line.read(1, 10000), QByteArray("K"));
        QVERIFY(clickedDuringTheWait);
        QCOMPARE(clicks, 0);

        // The same click after the wait is taken.
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(&dialog, button->rect().center()));
        QCOMPARE(clicks, 1);
    }

    void textAndDropsDuringTheWaitAreRefused_data()
    {
        QTest::addColumn<int>("type");
        // Delivered before the wait: a drag moves and drops on the widget it entered.
        QTest::addColumn<QVector<int>>("leadIn");

        QTest::newRow("text of an input method") << int(QEvent::InputMethod) << QVector<int>{};
        QTest::newRow("a drag entering") << int(QEvent::DragEnter) << QVector<int>{};
        QTest::newRow("a drag moving") << int(QEvent::DragMove) << QVector<int>{QEvent::DragEnter};
        QTest::newRow("a drop") << int(QEvent::Drop) << QVector<int>{QEvent::DragEnter, QEvent::DragMove};
    }

    void textAndDropsDuringTheWaitAreRefused()
    {
        QFETCH(int, type);
        QFETCH(QVector<int>, leadIn);
        SerialEmulator emu;
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());

        EventRecorder window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setFocus();

        for (int before : leadIn)
            operatorSends(&window, QEvent::Type(before));
        window.got.clear();
        bool sentDuringTheWait = false;
        QTimer::singleShot(0, this, [&] {
            operatorSends(&window, QEvent::Type(type));
            sentDuringTheWait = true;
            emu.send("K"); // ends the wait
        });
        QCOMPARE(line.read(1, 10000), QByteArray("K"));
        QVERIFY(sentDuringTheWait);
        QVERIFY(!window.got.contains(QEvent::Type(type)));

        // The same after the wait reaches the window (the row delivers it for real).
        for (int before : leadIn)
            operatorSends(&window, QEvent::Type(before));
        operatorSends(&window, QEvent::Type(type));
        QVERIFY(window.got.contains(QEvent::Type(type)));
        QDragLeaveEvent leave; // no drag left behind for the next row
        deliverSpontaneously(&window, &leave);
    }

    void theOperatorsStopEndsTheWait_data()
    {
        QTest::addColumn<QString>("how");
        // Given as the window system gives it: to the window, which hands it on to its widgets.
        QTest::addColumn<bool>("throughTheWindow");
        QTest::addColumn<bool>("stops");
        QTest::newRow("Esc to a window") << "escape" << false << true;
        QTest::newRow("Esc through the window") << "escape" << true << true;
        QTest::newRow("closing a window") << "close" << false << true;
        QTest::newRow("closing a window through the window system") << "close" << true << true;
        QTest::newRow("a click on a dialog's Cancel") << "cancel" << false << true;
        QTest::newRow("a click on a dialog's Cancel through its window") << "cancel" << true << true;
        QTest::newRow("a click on another button") << "button" << false << false;
        QTest::newRow("a click on another button through its window") << "button" << true << false;
        QTest::newRow("a right click on Cancel through its window") << "right click on cancel" << true << false;
        QTest::newRow("a click on a disabled Cancel through its window") << "disabled cancel" << true << false;
        QTest::newRow("a click on a disabled Cancel") << "disabled cancel" << false << false;
        QTest::newRow("another key") << "key" << false << false;
        QTest::newRow("another key through the window") << "key" << true << false;
    }

    // The GUI thread waits for a silent instrument (a reading of the sensor calibration, a
    // setting): the operator's Esc, a close or a dialog's Cancel stops the wait within about a
    // second through the line's stop check, and the stop holds for the rest of the operation
    // (its next read gives up at once) but not beyond it. Other input stops nothing.
    void theOperatorsStopEndsTheWait()
    {
        QFETCH(QString, how);
        QFETCH(bool, throughTheWindow);
        QFETCH(bool, stops);
        SerialEmulator emu; // answers nothing
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());
        line.setStopCheck([] { return platform::operatorStopRequested(); });

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* cancel = new QPushButton("Cancel", &window);
        auto* other = new QPushButton("Other", &window);
        layout->addWidget(cancel);
        layout->addWidget(other);
        platform::markStopControl(cancel);
        cancel->setEnabled(how != "disabled cancel");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(cancel, &QPushButton::clicked, this, [&] { ++clicks; });
        connect(other, &QPushButton::clicked, this, [&] { ++clicks; });
        const auto click = [throughTheWindow](QWidget* control, Qt::MouseButton button) {
            if (throughTheWindow)
                operatorClicks(control, button);
            else
                QTest::mouseClick(control, button);
        };
        const auto press = [&window, throughTheWindow](Qt::Key key) {
            if (throughTheWindow)
                QTest::keyClick(window.windowHandle(), key);
            else
                QTest::keyClick(&window, key);
        };

        QElapsedTimer sinceInput;
        bool inputDuringTheRead = false;
        bool busyCursorDuringTheWait = false;
        constexpr int kStopAtMs = 400; // the wait has lasted long enough to show the busy pointer
        const auto input = [&] {
            busyCursorDuringTheWait = QGuiApplication::overrideCursor()
                                      && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            sinceInput.start();
            if (how == "escape")
                press(Qt::Key_Escape);
            else if (how == "close" && throughTheWindow)
                windowSystemCloses(&window);
            else if (how == "close")
                operatorCloses(&window);
            else if (how == "cancel" || how == "disabled cancel")
                click(cancel, Qt::LeftButton);
            else if (how == "right click on cancel")
                click(cancel, Qt::RightButton);
            else if (how == "button")
                click(other, Qt::LeftButton);
            else
                press(Qt::Key_Space);
        };
        // Counted from inside the wait, as the busy pointer's clock is (a call queued now runs
        // once the wait handles its events), however long a busy machine takes to begin it.
        QTimer::singleShot(0, this, [&, input] { QTimer::singleShot(kStopAtMs, this, input); });
        constexpr int kLongRead = 4000;
        bool stoppedInTheOperation = false;
        qint64 firstReadMs = -1;
        qint64 secondReadMs = -1;
        {
            const platform::GuiThreadBusy operation;
            QElapsedTimer first;
            first.start();
            QVERIFY(line.read(8, kLongRead).isEmpty());
            firstReadMs = first.elapsed();
            inputDuringTheRead = sinceInput.isValid();
            stoppedInTheOperation = platform::operatorStopRequested();
            QElapsedTimer second;
            second.start();
            QVERIFY(line.read(8, stops ? kLongRead : 10).isEmpty());
            secondReadMs = second.elapsed();
        }
        QVERIFY(sinceInput.isValid());
        QVERIFY(busyCursorDuringTheWait);
        QCOMPARE(stoppedInTheOperation, stops);
        if (stops) {
            // Both reads within about a second of the stop, where each would wait 4 s.
            QVERIFY2(sinceInput.elapsed() < 1500, qPrintable(QString::number(sinceInput.elapsed())));
            QVERIFY2(secondReadMs < 500, qPrintable(QString::number(secondReadMs)));
        } else {
            // The read went on to its time-out, however late a busy machine brought the input.
            QVERIFY(inputDuringTheRead);
            QVERIFY2(firstReadMs >= kLongRead - 100, qPrintable(QString::number(firstReadMs)));
        }
        // The stop went with the operation, and so did the busy pointer; the refused click was
        // not acted on, and a close asked for meanwhile came once the operation was over.
        QVERIFY(!platform::operatorStopRequested());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(clicks, 0);
        if (how == "close")
            QVERIFY(testenv::waitUntil([&] { return !window.isVisible(); }, 2000));
        else
            QVERIFY(window.isVisible());
    }

    void aStoppedOperationTellsItsEndOnceUnlessAWindowWasClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Esc: its first box after the stop")
            << "escape" << QStringList{"before the stop", "after the stop", "after the operation"};
        QTest::newRow("a dialog's Cancel: its first box after the stop")
            << "cancel" << QStringList{"before the stop", "after the stop", "after the operation"};
        QTest::newRow("a dialog's Cancel clicked through its window: its first box after the stop")
            << "cancel through its window" << QStringList{"before the stop", "after the stop", "after the operation"};
        QTest::newRow("a window closed: none") << "close" << QStringList{"before the stop", "after the operation"};
        QTest::newRow("a window closed through the window system: none")
            << "close through the window system" << QStringList{"before the stop", "after the operation"};
    }

    // What an operation reports after the operator stopped it (a connect that failed, a reading
    // that did not come): after an Esc or a Cancel the first of its boxes tells it, as without a
    // stop, and the rest would only repeat it; after a close none, which would hold up the close.
    // A box before the stop, and after the operation, is shown as ever.
    void aStoppedOperationTellsItsEndOnceUnlessAWindowWasClosed()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, shown);
        SerialEmulator emu; // answers nothing
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());
        line.setStopCheck([] { return platform::operatorStopRequested(); });
        QWidget window;
        auto* cancel = new QPushButton("Cancel", &window);
        (new QVBoxLayout(&window))->addWidget(cancel);
        platform::markStopControl(cancel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageRecorder boxes;
        const auto report = [](const QString& text) {
            QMessageBox box(QMessageBox::Warning, "Sensor Error!", text, QMessageBox::Ok);
            return platform::presentMessageBox(box);
        };
        const platform::OperatorStop kind = how == "escape"            ? platform::OperatorStop::Escape
                                            : how.startsWith("cancel") ? platform::OperatorStop::StopControl
                                                                       : platform::OperatorStop::WindowClose;
        platform::OperatorStop recorded = platform::OperatorStop::None;
        {
            const platform::GuiThreadBusy operation;
            report("before the stop");
            QTimer::singleShot(200, &window, [&] {
                if (how == "escape")
                    QTest::keyClick(&window, Qt::Key_Escape);
                else if (how == "cancel")
                    QTest::mouseClick(cancel, Qt::LeftButton);
                else if (how == "cancel through its window")
                    operatorClicks(cancel);
                else if (how == "close through the window system")
                    windowSystemCloses(&window);
                else
                    operatorCloses(&window);
            });
            QVERIFY(line.read(8, 4000).isEmpty());
            QVERIFY(platform::operatorStopRequested());
            recorded = platform::operatorStopKind();
            const int first = report("after the stop");
            QCOMPARE(first, shown.contains("after the stop") ? int(QMessageBox::Ok) : int(QMessageBox::NoButton));
            QCOMPARE(report("a second report"), int(QMessageBox::NoButton));
        }
        QCOMPARE(recorded, kind);
        QCOMPARE(platform::operatorStopKind(), platform::OperatorStop::None);
        report("after the operation");
        QStringList got;
        for (const RecordedMessage& m : boxes.messages())
            got << m.text;
        QCOMPARE(got, shown);
    }

    // A driver's exchange is several line calls under its lock; a window the operator closed
    // during one of them closes once the exchange is over, not in the middle of it.
    void aCloseDuringAnExchangeWaitsForItsEnd()
    {
        SerialEmulator emu;
        emu.bindTo(4);
        SerialLine line;
        line.setPortName("COM4");
        QVERIFY(line.open());

        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        // Each reply is sent by a call queued to the GUI thread, so each wait must handle that
        // thread's events, in order, before its call can end.
        const auto replyFromTheGuiThread = [&](const QByteArray& reply, std::function<void()> before) {
            QMetaObject::invokeMethod(
                this,
                [&emu, reply, before] {
                    before();
                    emu.send(reply);
                },
                Qt::QueuedConnection);
        };
        bool closedDuringTheFirstCall = false;
        bool openBetweenTheCalls = false;
        bool openAfterTheSecondCall = false;
        {
            platform::SerialExchange exchange(line);
            replyFromTheGuiThread("AB", [&] {
                operatorCloses(&other);
                closedDuringTheFirstCall = true;
            });
            QCOMPARE(line.read(2, 10000), QByteArray("AB"));
            openBetweenTheCalls = other.isVisible();
            replyFromTheGuiThread("CD", [] {});
            QCOMPARE(line.read(2, 10000), QByteArray("CD"));
            openAfterTheSecondCall = other.isVisible();
        }
        QVERIFY(closedDuringTheFirstCall);
        QVERIFY(openBetweenTheCalls);
        QVERIFY(openAfterTheSecondCall);
        QVERIFY(testenv::waitUntil([&] { return !other.isVisible(); }, 10000));
    }
};

QV_TEST_MAIN_WIDGETS(TestSerialInput)
#include "tst_serialinput.moc"
