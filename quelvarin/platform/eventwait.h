#pragma once
// The program's ways of waiting.
//
// delay() (waitProcessingEvents): the calling thread keeps processing its events until the time
// has passed. Measured on a monotonic clock (a wait across midnight or a clock change lasts
// exactly as long), and the thread sleeps in its event dispatcher between events instead of
// spinning.
//
// waitRefusingInput(): the GUI thread's wait for work another thread carries out (a call on a
// serial line). The windows go on repainting, timers, sockets and queued calls run, but the
// operator's input to the windows that were open when the wait began is refused, not kept: a
// click or a key must neither start a command in the middle of another (a connect, a reading of
// the sensor calibration) nor be acted on seconds later, when the wait is over. A modal window
// that opens during the wait (a message box raised by a timer or a socket) takes the operator's
// input: nothing else could ever answer it, and the wait, whose loop lies under the box's, cannot
// end before the box does. A window the operator closes meanwhile closes once the GUI thread is
// neither waiting nor inside an exchange (GuiThreadBusy), as a close during a run does. While such
// a wait lasts more than a moment the pointer shows that the program is busy.
//
// The operator's stop: what the GUI thread does with an instrument (a connect, a reading of the
// sensor calibration, a setting, a close) is one operation, from the first of its waits or
// GuiThreadBusy scopes to the end of the last. The operator's Esc during it, a close of one of
// the program's windows, or a click on a control marked with markStopControl() (a dialog's
// Cancel) asks it to stop: operatorStopRequested() answers true from then until the operation
// ends. A driver hears of it through its stop check, as of a run's stop, and gives up its waits
// for the instrument within about a second: the operation fails as it fails when the instrument
// does not answer.
//
// What the operator is told of it: a wait of such an operation that lasts long says so in the
// window (waitnotice.h), with what the operation described itself as (GuiThreadBusy). After an
// Esc or a Cancel, the first box the stopped operation raises itself tells what became of it
// (as it tells its failure without a stop) and the rest are only logged; after a close of a
// window none is shown, since it would hold up the close. A box raised by other work meanwhile
// (a timer, a socket, a queued call run by one of the operation's waits) is shown as ever.
// While a wait lasts more than a moment the pointer shows that the program is busy, across a
// series of waits of the same operation too, but never over a box that waits for the operator.

#include <QString>
#include <QtGlobal>

#include <functional>

class QElapsedTimer;
class QObject;

namespace platform {

// Returns after `ms` milliseconds of monotonic time, processing the calling thread's events
// meanwhile (slots of the caller may run re-entrantly). `ms` <= 0 returns at once without
// processing anything.
void waitProcessingEvents(int ms);

// The wait the program calls (Application::delay): waitProcessingEvents, unless a test has
// installed a hook, e.g. a virtual clock that counts the requested time instead of living it.
void delay(int ms);

// How often delayUnlessStopped() asks whether to stop.
inline constexpr int kStopPollMs = 50;

// delay() that ends early once `stopped()` answers true, asked every kStopPollMs: true when the
// whole time passed, false when stopped (also when `stopped()` was true at the call, which then
// does not wait). Under a test's hook the hook takes the whole wait, and `stopped()` is asked
// before and after it. On the GUI thread, inside an operation on an instrument (see below: a
// reading's measuring delay, a driver's pause between polls), it is a wait of
// waitRefusingInput(), so that the operator's input waits for the operation's end and a stop the
// operator asks for is heard.
bool delayUnlessStopped(int ms, const std::function<bool()>& stopped);

// Waits until `since` reads `untilMs`, in steps of kStopPollMs, each a delayUnlessStopped() of its
// own (so that under a test's hook `stopped()` is asked between the steps too): true when the time
// was reached, false when stopped first. A driver waits out this way what an instrument it could
// not abort is still doing. Inside an operation of the GUI thread the series is one wait to the
// operator: the busy pointer stays across its steps, and a long one shows the operation's notice
// with the time left to `untilMs`.
bool delayUntilUnlessStopped(const QElapsedTimer& since, qint64 untilMs, const std::function<bool()>& stopped);

// Replaces the hook used by delay() and returns the previous one; an empty hook restores the real
// wait. Meant for tests; install it before other threads start waiting.
using WaitHook = std::function<void(int ms)>;
WaitHook setWaitHook(WaitHook hook);

// GUI thread only. Handles the thread's events, refusing the operator's input as the header
// comment says, until `finished()` holds (true) or `boundMs` have passed (false). `finished` is
// asked on this thread before each round of events; the thread that finishes the work calls
// wakeGuiWaits() so that the wait asks again at once. Waits nest (a slot run by one may wait
// again); each ends at its own bound once the loops above it have returned. The bound holds also
// once the application has been told to quit (QCoreApplication::exit()), when no event loop runs.
bool waitRefusingInput(const std::function<bool()>& finished, int boundMs);

// Any thread: has every wait of waitRefusingInput() under way ask its condition again.
void wakeGuiWaits();

// Any thread: the operator asked the GUI thread's operation under way to stop (see the header
// comment). False when no operation is under way.
bool operatorStopRequested();

// Whether an operation of the GUI thread is under way (see the header comment); false on any
// other thread.
bool guiOperationUnderWay();

// How the operator stopped the GUI thread's operation under way. A close, which ends the window
// and with it what was asked of it, outweighs an Esc or a Cancel that came before it.
enum class OperatorStop {
    None,        // not stopped, or no operation under way
    Escape,      // the Esc key
    StopControl, // a click on a control marked with markStopControl() (a dialog's Cancel)
    WindowClose, // the operator closed one of the program's windows
};
OperatorStop operatorStopKind();

// GUI thread: an operation is under way, and the code running now is its own, not work run from
// one of its waits (a timer, a socket, a queued call) nor from the loop of a box that waits for
// the operator.
bool operationsOwnCode();

// GUI thread: the operator stopped the operation under way, and the code running now is the
// operation's own, not work run from one of its waits (a timer, a socket, a queued call) nor
// from the loop of a box that waits for the operator.
bool stoppedOperationsOwnCode();

// GUI thread, the stopped operation's own code: whether it is to tell the operator what became
// of it. True once per operation stopped by an Esc or a Cancel (the caller then tells it); false
// after a close of a window, for a second report, and when nothing stopped it.
bool claimStopReport();

// While one lives on the GUI thread, a window waits for the operator's answer (a message box):
// the busy pointer is lifted meanwhile, and what runs from that window's event loop is not the
// operation's own code. The message presenter holds one around every box it runs.
class AwaitingOperator
{
public:
    AwaitingOperator();
    ~AwaitingOperator();
    AwaitingOperator(const AwaitingOperator&) = delete;
    AwaitingOperator& operator=(const AwaitingOperator&) = delete;

private:
    bool m_counted = false;
};

// A click on `control` during an operation asks it to stop (the Cancel of a dialog whose commands
// talk to an instrument), however it comes: given to the control, or, as the window system gives
// it, to the control's window at the control's place. A disabled control stops nothing. At other
// times the control works as ever.
void markStopControl(QObject* control);

// While one lives on the GUI thread, an operation of several steps is under way there (a
// driver's exchange of a command and its reply, made of several line calls; a reading of the
// sensor calibration): the closes the operator asked for during its waits are held until the
// outermost one ends, and a stop the operator asked for holds until then too. On other threads it
// does nothing.
//
// `what`, when given, says what the operation waits for (a short translated phrase that follows
// "Waiting for", such as "the instrument to connect"): a wait of waitRefusingInput() inside it, or
// a series of delayUntilUnlessStopped(), that lasts longer than kWaitNoticeAfterMs shows it in the
// window as an InstrumentWaitNotice (waitnotice.h) with the wait's bound. The innermost scope that
// has one names the operation.
class GuiThreadBusy
{
public:
    GuiThreadBusy();
    explicit GuiThreadBusy(const QString& what);
    ~GuiThreadBusy();
    GuiThreadBusy(const GuiThreadBusy&) = delete;
    GuiThreadBusy& operator=(const GuiThreadBusy&) = delete;

private:
    bool m_counted = false;
    bool m_described = false;
};

} // namespace platform
