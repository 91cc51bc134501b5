#include "platform/eventwait.h"

#include "platform/guithread.h"
#include "platform/waitnotice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <climits>
#include <optional>
#include <utility>

namespace platform {
namespace {

QMutex hookMutex;

WaitHook& installedHook()
{
    static WaitHook hook;
    return hook;
}

// Upper bound of one slice of the fallback loop used when the event loop cannot run (the
// application is quitting): short enough to stay responsive, long enough not to burn a core.
constexpr int kFallbackSliceMs = 5;

// The top-level window an event for `target` goes to: a widget's window, or the outermost of a
// window's parents; null for anything else (an action, the application).
QObject* windowOf(QObject* target)
{
    if (!target)
        return nullptr;
    if (target->isWidgetType())
        return static_cast<QWidget*>(target)->window();
    if (target->isWindowType()) {
        auto* window = static_cast<QWindow*>(target);
        while (window->parent())
            window = window->parent();
        return window;
    }
    return nullptr;
}

bool isModal(QObject* window)
{
    if (window->isWidgetType())
        return static_cast<QWidget*>(window)->isModal();
    return static_cast<QWindow*>(window)->modality() != Qt::NonModal;
}

// The operator's input: refused while the GUI thread waits, unless it goes to a window that may
// take it.
bool isOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // Text typed through an input method (how Chinese is typed) and dropped data are input too.
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// How the operator asked the GUI thread's operation under way to stop (an OperatorStop; None: not
// asked); read on any thread.
std::atomic<int> operatorStopHow{int(OperatorStop::None)};

// The dynamic property of a control whose click stops an operation.
const char kStopControlProperty[] = "quelvarin_stopsOperation";

// How long an operation waits before the pointer tells that the program is busy: a quick
// exchange does not make it flicker.
constexpr int kBusyCursorAfterMs = 200;

// What the GUI thread's waits share. Touched on the GUI thread only.
struct GuiWaits
{
    // One per wait under way, innermost last: the windows the program showed since it began.
    QList<QList<QPointer<QObject>>> shownSince;
    QList<QEventLoop*> loops; // the loops of the waits under way
    QObject* refusal = nullptr; // the application filter, installed while a wait is under way
    QList<QPointer<QWidget>> closeAfterwards;
    int busy = 0; // GuiThreadBusy scopes alive
    bool releasePosted = false;
    QTimer* busyCursorTimer = nullptr; // runs from the start of an operation's first wait
    bool busyCursorShown = false;
    bool pointerCheckPosted = false;
    // What the operation under way waits for, innermost last (GuiThreadBusy scopes that say so).
    QStringList described;
    int noticedWaits = 0; // waits whose notice stands for the waits inside them
    // Event loops run on behalf of others: those of the waits (their timers, sockets and queued
    // calls) and of the boxes that wait for the operator. The operation's own code runs at the
    // depth at which it began.
    int others = 0;
    int operationOthers = 0;
    int awaitingOperator = 0; // AwaitingOperator scopes alive
    bool stopTold = false; // the stopped operation has told the operator what became of it
};

GuiWaits& guiWaits()
{
    static GuiWaits waits;
    return waits;
}

// Whether the innermost wait lets input for `target` through: it goes to a window shown during
// that wait which is modal, or which came with such a window (a menu of a message box).
bool takesInput(QObject* target)
{
    const GuiWaits& w = guiWaits();
    QObject* window = windowOf(target);
    if (!window || w.shownSince.isEmpty())
        return false;
    const QList<QPointer<QObject>>& shown = w.shownSince.last();
    if (!shown.contains(window))
        return false;
    if (isModal(window))
        return true;
    QWindow* modal = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::modalWindow() : nullptr;
    return modal && shown.contains(windowOf(modal));
}

// An operation on the GUI thread begins with the first of its waits or GuiThreadBusy scopes and
// ends with the last.
bool operationUnderWay()
{
    const GuiWaits& w = guiWaits();
    return !w.shownSince.isEmpty() || w.busy > 0;
}

// A stop belongs to the operation it was asked during: none is left over when the next begins.
void forgetOperatorStop()
{
    operatorStopHow.store(int(OperatorStop::None));
    guiWaits().stopTold = false;
}

// The first wait or GuiThreadBusy scope of an operation: it starts with no stop, and its own
// code runs at the depth of event loops it began at.
void operationBegins()
{
    GuiWaits& w = guiWaits();
    if (operationUnderWay())
        return;
    forgetOperatorStop();
    w.operationOthers = w.others;
}

// The pointer shows that the program is busy while the GUI thread's waits have lasted more than
// a moment: counted from the first wait of an operation (a series of short steps shows it too),
// gone when the operation ends, never over a box that waits for the operator.
void startBusyPointerClock()
{
    GuiWaits& w = guiWaits();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (!w.busyCursorTimer) {
        w.busyCursorTimer = new QTimer(QCoreApplication::instance());
        w.busyCursorTimer->setSingleShot(true);
        QObject::connect(w.busyCursorTimer, &QTimer::timeout, [] {
            GuiWaits& w = guiWaits();
            if (w.shownSince.isEmpty() || w.busyCursorShown || w.awaitingOperator > 0)
                return;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            w.busyCursorShown = true;
        });
    }
    if (!w.busyCursorShown && !w.busyCursorTimer->isActive())
        w.busyCursorTimer->start(kBusyCursorAfterMs);
}

void liftBusyPointer()
{
    GuiWaits& w = guiWaits();
    if (w.busyCursorTimer)
        w.busyCursorTimer->stop();
    if (w.busyCursorShown) {
        w.busyCursorShown = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

void refusingBegins()
{
    startBusyPointerClock();
}

// The outermost wait ended. Outside an operation the pointer goes now. Inside one it stays for
// the operation's next wait (the next step of a series); should the operation go on to anything
// but a wait that handles events, the pointer goes then.
void refusingEnds()
{
    GuiWaits& w = guiWaits();
    if (w.busy == 0) {
        liftBusyPointer();
        return;
    }
    const bool pointerPending = w.busyCursorShown || (w.busyCursorTimer && w.busyCursorTimer->isActive());
    if (!pointerPending || w.pointerCheckPosted)
        return;
    w.pointerCheckPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            GuiWaits& w = guiWaits();
            w.pointerCheckPosted = false;
            if (w.shownSince.isEmpty())
                liftBusyPointer();
        },
        Qt::QueuedConnection);
}

void requestOperatorStop(OperatorStop how)
{
    if (!operationUnderWay())
        return;
    int none = int(OperatorStop::None);
    if (!operatorStopHow.compare_exchange_strong(none, int(how))) {
        // Stopped already. A close outweighs an Esc or a Cancel before it: the window goes, and
        // nothing may hold it up.
        if (how == OperatorStop::WindowClose)
            operatorStopHow.store(int(how));
        return;
    }
    // The waits under way ask their conditions again, the driver's stop check among them.
    for (QEventLoop* loop : guiWaits().loops)
        loop->quit();
}

// Whether `target` or one of its parents is a control marked with markStopControl() that takes
// clicks now (a disabled Cancel stops nothing, as it cancels nothing).
bool isStopControl(QObject* target)
{
    for (QObject* o = target; o; o = o->parent()) {
        if (o->property(kStopControlProperty).toBool())
            return !o->isWidgetType() || static_cast<QWidget*>(o)->isEnabled();
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            break;
    }
    return false;
}

// The widget a press goes to. The window system gives a press to the window, which hands it on
// to the widget under the pointer; refused at the window, it never reaches that widget, so the
// widget is looked up here as the window would: the deepest visible child at the press's place
// in the window's top-level widget.
QWidget* pressedWidget(QObject* watched, const QMouseEvent& press)
{
    if (watched->isWidgetType())
        return static_cast<QWidget*>(watched);
    if (!watched->isWindowType() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != watched)
            continue;
        QWidget* child = top->childAt(press.pos()); // a window's place is its widget's
        return child ? child : top;
    }
    return nullptr;
}

// Whether `event`, given to `watched`, is a click on a stop control: its press with the button
// that clicks a control, given to the control or, as the window system gives it, to its window.
bool pressesStopControl(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto& press = *static_cast<QMouseEvent*>(event);
    return press.button() == Qt::LeftButton && isStopControl(pressedWidget(watched, press));
}

void releaseDeferredCloses()
{
    GuiWaits& w = guiWaits();
    if (w.closeAfterwards.isEmpty() || !w.shownSince.isEmpty() || w.busy > 0 || w.releasePosted)
        return;
    // From the event loop rather than from inside the caller, whose objects a close may tear down.
    w.releasePosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            GuiWaits& w = guiWaits();
            w.releasePosted = false;
            if (!w.shownSince.isEmpty() || w.busy > 0)
                return; // the end of that wait or operation releases them
            const QList<QPointer<QWidget>> closes = std::exchange(w.closeAfterwards, {});
            for (const QPointer<QWidget>& window : closes)
                if (window)
                    window->close();
        },
        Qt::QueuedConnection);
}

// Installed on the application while a wait is under way. Application filters see only the GUI
// thread's objects, which is where the input goes: first to a window, then to its widgets.
class InputRefusal : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        GuiWaits& w = guiWaits();
        const QEvent::Type type = event->type();
        if (type == QEvent::Show) {
            // Shown by the program (the window system's shows are restored windows).
            QObject* window = windowOf(watched);
            if (!event->spontaneous() && window == watched)
                for (QList<QPointer<QObject>>& shown : w.shownSince)
                    if (!shown.contains(window))
                        shown.append(window);
            return false;
        }
        if (isOperatorInput(type)) {
            if (takesInput(watched))
                return false;
            // Refused, but heard: the operator wants what the program waits for to stop.
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                requestOperatorStop(OperatorStop::Escape);
            else if (pressesStopControl(watched, event))
                requestOperatorStop(OperatorStop::StopControl);
            if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
                event->ignore(); // no one takes a refused drag
            return true;
        }
        if (type == QEvent::Close) {
            // Only the operator's close (from the window system) waits; the program's own go on.
            if (!event->spontaneous() || !watched->isWidgetType() || takesInput(watched))
                return false;
            event->ignore();
            auto* widget = static_cast<QWidget*>(watched);
            if (!w.closeAfterwards.contains(widget))
                w.closeAfterwards.append(widget);
            // The window closes once the operation is over, which it then need not finish.
            requestOperatorStop(OperatorStop::WindowClose);
            return true;
        }
        return false;
    }
};

// Runs `loop` until it is quit or `ms` have passed; what its exec returned (not 0: the loop
// refused to run, as it does once the application is quitting).
int execFor(QEventLoop& loop, qint64 ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire early
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(ms));
    return loop.exec(QEventLoop::AllEvents);
}

// One wait of waitRefusingInput, from begin to end.
class RefusingFrame
{
public:
    RefusingFrame()
    {
        GuiWaits& w = guiWaits();
        operationBegins();
        if (w.shownSince.isEmpty()) {
            w.refusal = new InputRefusal;
            QCoreApplication::instance()->installEventFilter(w.refusal);
            refusingBegins();
        }
        w.shownSince.append(QList<QPointer<QObject>>());
    }
    ~RefusingFrame()
    {
        GuiWaits& w = guiWaits();
        w.shownSince.removeLast();
        if (w.shownSince.isEmpty()) {
            QCoreApplication::instance()->removeEventFilter(w.refusal);
            delete std::exchange(w.refusal, nullptr);
            refusingEnds();
            if (!operationUnderWay()) {
                forgetOperatorStop();
                waitNoticeOperationEnded();
            }
            releaseDeferredCloses();
        }
    }
    RefusingFrame(const RefusingFrame&) = delete;
    RefusingFrame& operator=(const RefusingFrame&) = delete;
};

// While one lives, the GUI thread handles events for others: what runs meanwhile (a timer, a
// socket, a queued call, the operator's answer to a box) is not the operation's own code.
class ForOthers
{
public:
    ForOthers() { ++guiWaits().others; }
    ~ForOthers() { --guiWaits().others; }
    ForOthers(const ForOthers&) = delete;
    ForOthers& operator=(const ForOthers&) = delete;
};

// The notice of a wait of a described operation, lasting `boundMs` at most. A wait inside one
// that has its notice (a step of a series, a wait of work run by the wait) adds none, nor does a
// wait too short ever to show one.
class DescribedWaitNotice
{
public:
    explicit DescribedWaitNotice(qint64 boundMs)
    {
        GuiWaits& w = guiWaits();
        if (w.described.isEmpty() || w.noticedWaits > 0 || boundMs <= kWaitNoticeAfterMs)
            return;
        ++w.noticedWaits;
        m_notice.emplace(w.described.last(), int(qMin<qint64>(boundMs, INT_MAX)),
                         InstrumentWaitNotice::Kind::Operation);
    }
    ~DescribedWaitNotice()
    {
        if (!m_notice)
            return;
        m_notice.reset();
        --guiWaits().noticedWaits;
    }
    DescribedWaitNotice(const DescribedWaitNotice&) = delete;
    DescribedWaitNotice& operator=(const DescribedWaitNotice&) = delete;

private:
    std::optional<InstrumentWaitNotice> m_notice;
};

} // namespace

void waitProcessingEvents(int ms)
{
    if (ms <= 0)
        return;
    QElapsedTimer clock; // monotonic
    clock.start();
    for (;;) {
        const qint64 remaining = ms - clock.elapsed();
        if (remaining <= 0)
            return;
        QEventLoop loop;
        if (execFor(loop, remaining) != 0) {
            // The loop refused to run (QCoreApplication::exit() was called): keep handling
            // what arrives, in short slices, until the time is up.
            QCoreApplication::processEvents(QEventLoop::AllEvents, kFallbackSliceMs);
            QThread::msleep(qMin<qint64>(kFallbackSliceMs, qMax<qint64>(0, ms - clock.elapsed())));
        }
    }
}

void delay(int ms)
{
    WaitHook hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = installedHook();
    }
    if (hook)
        hook(ms);
    else
        waitProcessingEvents(ms);
}

bool delayUnlessStopped(int ms, const std::function<bool()>& stopped)
{
    if (stopped())
        return false;
    WaitHook hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = installedHook();
    }
    if (hook) {
        hook(ms);
        return !stopped();
    }
    if (QCoreApplication::instance() && isGuiThread() && operationUnderWay()) {
        // A pause of the GUI thread's operation on an instrument: the operator's input waits for
        // the operation's end, and a stop asked for meanwhile is heard.
        waitRefusingInput(stopped, ms);
        return !stopped();
    }
    QElapsedTimer clock; // monotonic: a wait held up by something it ran is not lengthened
    clock.start();
    for (;;) {
        const qint64 remaining = ms - clock.elapsed();
        if (remaining <= 0)
            return !stopped();
        waitProcessingEvents(int(qMin<qint64>(remaining, kStopPollMs)));
        if (stopped())
            return false;
    }
}

bool delayUntilUnlessStopped(const QElapsedTimer& since, qint64 untilMs, const std::function<bool()>& stopped)
{
    const qint64 left = untilMs - since.elapsed();
    // One wait to the operator, not one per step.
    std::optional<DescribedWaitNotice> notice;
    if (QCoreApplication::instance() && isGuiThread() && operationUnderWay())
        notice.emplace(left);
    for (qint64 waited = 0; waited < left && since.elapsed() < untilMs; waited += kStopPollMs) {
        const int step = int(qMin<qint64>(kStopPollMs, left - waited));
        if (!delayUnlessStopped(step, stopped))
            return false;
    }
    return true;
}

bool waitRefusingInput(const std::function<bool()>& finished, int boundMs)
{
    Q_ASSERT(isGuiThread() && QCoreApplication::instance());
    const QDeadlineTimer deadline(qMax(0, boundMs), Qt::PreciseTimer);
    const RefusingFrame frame;
    const DescribedWaitNotice notice(boundMs);
    QList<QEventLoop*>& loops = guiWaits().loops;
    for (;;) {
        if (finished())
            return true;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        QEventLoop loop;
        loops.append(&loop);
        int refused = 0;
        {
            const ForOthers others;
            // The condition is asked again at least this often: a stop check turns true on
            // another thread without waking the wait.
            refused = execFor(loop, qMin<qint64>(remaining, kStopPollMs));
        }
        loops.removeOne(&loop);
        if (refused != 0) {
            // The application is quitting and no event loop runs any more: handle events as they
            // come until done or the bound has passed. The bound's timer went with the loop that
            // did not run; without one of its own here, the wait would last until the next event
            // of any kind came, late or never.
            if (finished())
                return true;
            QTimer bound;
            bound.setSingleShot(true);
            bound.setTimerType(Qt::PreciseTimer);
            bound.start(int(qBound<qint64>(0, deadline.remainingTime(), kStopPollMs)));
            const ForOthers others;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
}

void wakeGuiWaits()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            for (QEventLoop* loop : guiWaits().loops)
                loop->quit();
        },
        Qt::QueuedConnection);
}

GuiThreadBusy::GuiThreadBusy()
    : m_counted(QCoreApplication::instance() && isGuiThread())
{
    if (!m_counted)
        return;
    operationBegins();
    ++guiWaits().busy;
}

GuiThreadBusy::GuiThreadBusy(const QString& what)
    : GuiThreadBusy()
{
    if (!m_counted || what.isEmpty())
        return;
    guiWaits().described.append(what);
    m_described = true;
}

GuiThreadBusy::~GuiThreadBusy()
{
    if (!m_counted)
        return;
    GuiWaits& w = guiWaits();
    if (m_described)
        w.described.removeLast();
    --w.busy;
    if (!operationUnderWay()) {
        forgetOperatorStop();
        liftBusyPointer();
        waitNoticeOperationEnded();
    }
    releaseDeferredCloses();
}

bool guiOperationUnderWay()
{
    return QCoreApplication::instance() && isGuiThread() && operationUnderWay();
}

AwaitingOperator::AwaitingOperator()
    : m_counted(QCoreApplication::instance() && isGuiThread())
{
    if (!m_counted)
        return;
    GuiWaits& w = guiWaits();
    ++w.others;
    ++w.awaitingOperator;
    liftBusyPointer();
}

AwaitingOperator::~AwaitingOperator()
{
    if (!m_counted)
        return;
    GuiWaits& w = guiWaits();
    --w.others;
    --w.awaitingOperator;
    // A box that came during a wait: the wait goes on, and so does the busy pointer's clock.
    if (!w.shownSince.isEmpty() && w.awaitingOperator == 0)
        startBusyPointerClock();
}

bool operatorStopRequested()
{
    return operatorStopHow.load() != int(OperatorStop::None);
}

OperatorStop operatorStopKind()
{
    return OperatorStop(operatorStopHow.load());
}

bool operationsOwnCode()
{
    if (!QCoreApplication::instance() || !isGuiThread() || !operationUnderWay())
        return false;
    const GuiWaits& w = guiWaits();
    return w.others == w.operationOthers;
}

bool stoppedOperationsOwnCode()
{
    return operatorStopRequested() && operationsOwnCode();
}

bool claimStopReport()
{
    if (!stoppedOperationsOwnCode())
        return false;
    const OperatorStop how = operatorStopKind();
    if (how != OperatorStop::Escape && how != OperatorStop::StopControl)
        return false;
    GuiWaits& w = guiWaits();
    if (w.stopTold)
        return false;
    w.stopTold = true;
    return true;
}

void markStopControl(QObject* control)
{
    if (control)
        control->setProperty(kStopControlProperty, true);
}


WaitHook setWaitHook(WaitHook hook)
{
    QMutexLocker lock(&hookMutex);
    WaitHook previous = std::move(installedHook());
    installedHook() = std::move(hook);
    return previous;
}

} // namespace platform
