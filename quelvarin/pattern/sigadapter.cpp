#include "pattern/sigadapter.h"

#include "colour/lut3d.h"
#include "pattern/correctiontables.h"
#include "pattern/patterntcp.h"
#include "pattern/patternwindow.h"
#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/logging.h"
#include "platform/settings.h"
#include "platform/windowsystem.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QWindow>

#include <cmath>
#include <utility>

namespace {

constexpr char kMeasureGroup[] = "measure";
constexpr char kSigTypeKey[] = "sigtype";
constexpr int kLocalWindow = 0;
constexpr int kPatternGenerator = 1;
constexpr int kWindowFullScale = 255;

// The generator has this long to announce its largest level after "INI"; the wait runs to its
// end, however fast the generator answers, unless the operator stops.
constexpr int kInitReplyWaitMs = 2000;
// A colour counts as shown once the generator acknowledges it: polled up to 101 times, 50 ms
// apart, about 5 seconds in all.
constexpr int kAckPolls = 101;
constexpr int kAckPollIntervalMs = 50;
// A poll of the acknowledgement that lasted this long was held by something it ran (a box the
// operator raised): the time it really took counts, not its 50 ms.
constexpr int kHeldPollMs = 1000;

// True when the table was read; otherwise logs why its stage is skipped: a missing file is
// usual (no correction wanted), a damaged one is worth a warning naming the line.
bool tableUsable(const correctiontables::ReadError& result, const char* missingMessage, const char* stage)
{
    if (result.missing) {
        qCDebug(platform::programLog) << missingMessage;
        return false;
    }
    if (!result.error.isEmpty()) {
        qCWarning(platform::programLog).noquote() << result.error << "-" << stage << "correction skipped";
        return false;
    }
    return true;
}

int readSigType()
{
    return platform::readSetting(kMeasureGroup, kSigTypeKey, kLocalWindow).toInt();
}

// Into [0, 1]; NaN counts as 0 so no undefined value reaches the table or the output.
double clampUnit(double v)
{
    if (!(v >= 0.0))
        return 0.0;
    return v > 1.0 ? 1.0 : v;
}

// Nearest integer, halves away from zero, of a level already in [0, 1] times `scale`.
int scaleLevel(double level, int scale)
{
    return int(std::lround(clampUnit(level) * scale));
}

} // namespace

int SigAdapter::sigType = kLocalWindow;
int SigAdapter::fullScale = kWindowFullScale;
std::array<int, SigAdapter::kMaxCurveSize> SigAdapter::curveR{};
std::array<int, SigAdapter::kMaxCurveSize> SigAdapter::curveG{};
std::array<int, SigAdapter::kMaxCurveSize> SigAdapter::curveB{};
int SigAdapter::curveSize = 0;
double SigAdapter::colorMatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
PackedLut3d* SigAdapter::patternLut = nullptr;
int SigAdapter::lutSize = 0;

SigAdapter::SigAdapter()
    : QObject(nullptr)
{
    window = new PatternWindow(nullptr);
    window->installEventFilter(this);
    tcp = new PatternTcp;
    loadCorrectionTables();
}

SigAdapter::~SigAdapter()
{
    delete window;
    delete tcp;
}

void SigAdapter::loadCorrectionTables()
{
    // 3-D table first. The tables are module state: a new adapter starts from a clean chain.
    delete patternLut;
    patternLut = nullptr;
    lutSize = 0;
    std::unique_ptr<PackedLut3d> lut;
    if (tableUsable(correctiontables::read3d(correctiontables::k3dFileName, &lut), "3dcfe file open Error",
                    "3-D")) {
        lutSize = lut->size;
        patternLut = lut.release();
    }

    for (int i = 0; i < kMaxCurveSize; ++i)
        curveR[i] = curveG[i] = curveB[i] = i;
    curveSize = 0;
    correctiontables::Curves curves;
    if (tableUsable(correctiontables::read1d(correctiontables::k1dFileName, &curves), "1dcfe file open Error",
                    "1-D")) {
        for (int i = 0; i < curves.size; ++i) {
            curveR[i] = curves.red[i];
            curveG[i] = curves.green[i];
            curveB[i] = curves.blue[i];
        }
        curveSize = curves.size;
    }
}

bool SigAdapter::startPattern()
{
    bool result = false;
    platform::runOnGuiThread([&] {
        sigType = readSigType();
        if (sigType == kLocalWindow) {
            fullScale = kWindowFullScale;
            showWindowOnTop();
            result = true;
            return;
        }
        // The connection box waits until the waits are over, as at the acknowledgement.
        const PatternTcp::WaitScope waiting(*tcp);
        const auto stopped = [this] { return stopRequested(); };
        // An earlier INI whose wait was stopped may still be answered, and an INI reply names no
        // INI: that INI's time is waited out before this one goes out, so its reply is not
        // added to this one's. A stop ends this wait too; the output then does not open.
        const int owedMs = tcp->initReplyOwedMs();
        if (owedMs > 0 && !platform::delayUnlessStopped(owedMs, stopped))
            return;
        if (!tcp->sendInit())
            return;
        // Stopped: the output does not open, and no announced level is taken, then or later.
        if (!platform::delayUnlessStopped(kInitReplyWaitMs, stopped)) {
            tcp->initWaitStopped(kInitReplyWaitMs);
            return;
        }
        fullScale = tcp->maxValue();
        result = fullScale != 0;
    });
    return result;
}

void SigAdapter::setStopCheck(std::function<bool()> check)
{
    m_stopCheck = std::move(check);
}

bool SigAdapter::stopRequested() const
{
    return m_stopCheck && m_stopCheck();
}

SigAdapter::WaitEnd SigAdapter::waitForAcknowledgement()
{
    // The box that tells of a new connection waits until this wait is over: raised inside it, it
    // would hold the wait until someone answered it.
    const PatternTcp::WaitScope waiting(*tcp);
    // The last poll comes 5000 ms after the request; the wait that follows it only delays the
    // report, so a reply arriving during it is late. Counted in polls, so that a virtual clock
    // sees each one; a poll held up by a box the operator raised counts the real time it took,
    // so that the box does not stop the wait's clock.
    const qint64 boundMs = qint64(kAckPolls) * kAckPollIntervalMs;
    qint64 waitedMs = 0;
    while (waitedMs < boundMs) {
        if (tcp->state() == Acknowledged)
            return WaitEnd::Acknowledged;
        if (stopRequested())
            return WaitEnd::Stopped;
        QElapsedTimer poll;
        poll.start();
        platform::delay(kAckPollIntervalMs);
        qCDebug(platform::programLog) << "wait response";
        const bool held = poll.elapsed() >= kHeldPollMs;
        waitedMs += held ? poll.elapsed() : kAckPollIntervalMs;
        // An acknowledgement that came while the poll was held up counts: without the hold, one
        // of the polls it took the place of would have seen it.
        if (held && tcp->state() == Acknowledged)
            return WaitEnd::Acknowledged;
    }
    return stopRequested() ? WaitEnd::Stopped : WaitEnd::TimedOut;
}

void SigAdapter::stopPattern()
{
    platform::runOnGuiThread([&] {
        sigType = readSigType();
        if (sigType == kLocalWindow) {
            restoreIfMinimized();
            // The run's end, or the output's change: the program's own hide is no departure.
            const bool wasHiding = std::exchange(m_hidingWindow, true);
            window->hide();
            m_hidingWindow = wasHiding;
        } else if (sigType == kPatternGenerator)
            tcp->sendExit();
    });
}

void SigAdapter::showPattern()
{
    sigType = readSigType();
    if (sigType == kLocalWindow)
        showWindowOnTop();
}

void SigAdapter::showWindowOnTop()
{
    // The instrument reads whatever is in front of it: a click on the main window, or a box it
    // raises, must not come over the colour while a run measures. The flag is set only when it
    // is missing, and a window already shown is left as it is: changing a shown window's flags
    // hides it and shows it anew, which takes the keyboard from a box open meanwhile (the run
    // opens its output once from the window and again from its worker).
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    restoreIfMinimized();
    if (!window->isVisible())
        window->show();
}

SigAdapter::OutputSight SigAdapter::outputSight() const
{
    if (sigType != kLocalWindow)
        return OutputSight::Shown;
    if (!window->isVisible())
        return OutputSight::Closed;
    // The native window's state is asked as well: a minimise the window system has reported to
    // it reaches the widget only once its event has been delivered.
    const QWindow* handle = window->windowHandle();
    if (window->isMinimized() || (handle && handle->windowStates().testFlag(Qt::WindowMinimized)))
        return OutputSight::Minimised;
    if (!handle || !handle->isExposed() || m_unmapped)
        return OutputSight::NotYetShown;
    // A window just put on the screen paints as its exposure is handled: the window system has
    // drawn that too before a reading is taken.
    platform::syncWithWindowSystem();
    return OutputSight::Shown;
}

void SigAdapter::bringWindowBack()
{
    if (sigType != kLocalWindow || !window->isVisible())
        return;
    restoreIfMinimized();
    // The stay-on-top flag is left alone: setting it on a shown window hides and shows it anew.
    window->raise();
}

bool SigAdapter::eventFilter(QObject* watched, QEvent* event)
{
    QWindow* handle = window->windowHandle();
    if (watched == window && event->type() == QEvent::Show && handle)
        handle->installEventFilter(this); // made at the first show; installing again is harmless
    if (sigType == kLocalWindow && leavesTheScreen(watched, event)) {
        // A minimise comes as a change of state, a hide of the widget, and on X11 an unmap, in
        // any order: whichever of them finds the window minimised is the minimise's.
        const bool minimised = window->isMinimized() || (handle && handle->windowStates().testFlag(Qt::WindowMinimized));
        const OutputSight how = minimised                         ? OutputSight::Minimised
            : event->type() == QEvent::Hide                       ? OutputSight::Closed
                                                                  : OutputSight::NotYetShown;
        m_lastDeparture = int(how);
        ++m_timesOffTheScreen;
    }
    // The window system tells that a window it unmapped is on the screen no more by an exposure
    // of nothing, and that it is back by an exposure of its area. Not every platform reflects the
    // first in isExposed().
    if (watched == handle && event->type() == QEvent::Expose)
        m_unmapped = static_cast<QExposeEvent*>(event)->region().isEmpty() && window->isVisible();
    else if (watched == window && event->type() == QEvent::Hide)
        m_unmapped = false; // shown again, it is mapped anew
    return QObject::eventFilter(watched, event);
}

bool SigAdapter::leavesTheScreen(QObject* watched, QEvent* event) const
{
    // Whatever the check before a reading takes for "not on the screen" counts here too, as the
    // window system reports it: a hide (the operator's close included, but not the program's
    // own at a run's end), a minimise told to the widget or to its native window, and an
    // exposure lost while the window is meant to be shown ("show desktop" unmaps the window
    // and changes no state).
    QWindow* handle = window->windowHandle();
    switch (event->type()) {
    case QEvent::Hide:
        return watched == window && !m_hidingWindow;
    case QEvent::WindowStateChange:
        return (watched == window && window->isMinimized())
            || (watched == handle && handle->windowStates().testFlag(Qt::WindowMinimized));
    case QEvent::Expose:
        return watched == handle && window->isVisible() && !m_hidingWindow
            && (!handle->isExposed() || static_cast<QExposeEvent*>(event)->region().isEmpty());
    default:
        return false;
    }
}

void SigAdapter::restoreIfMinimized()
{
    // A window the operator minimised stays minimised when it is hidden and shown again, and a
    // run would measure whatever is behind it: it comes back as it was before (maximised or full
    // screen stay so). A window is restored before it is hidden too: a window manager may keep
    // a window hidden while minimised as its own, and show it again without its stay-on-top.
    QWindow* handle = window->windowHandle();
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    } else if (handle && handle->windowStates().testFlag(Qt::WindowMinimized)) {
        // Minimised by the window system, which has not told the widget yet.
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
    }
}

void SigAdapter::setSigType(int type)
{
    platform::writeSetting(kMeasureGroup, kSigTypeKey, type);
}

int SigAdapter::levelCount()
{
    return fullScale + 1;
}

void SigAdapter::chgPattenColor(double red, double green, double blue, int newMode, int percent)
{
    mode = newMode;
    double level[3] = {red, green, blue};

    const int n = curveSize;
    if (n > 0) {
        double corrected[3];
        for (int row = 0; row < 3; ++row) {
            corrected[row] = clampUnit(colorMatrix[row][0] * level[0] + colorMatrix[row][1] * level[1]
                                       + colorMatrix[row][2] * level[2]);
        }
        const std::array<int, kMaxCurveSize>* curves[3] = {&curveR, &curveG, &curveB};
        for (int c = 0; c < 3; ++c) {
            const int step = int(std::lround(corrected[c] * (n - 1)));
            level[c] = double((*curves[c])[step]) / (n - 1);
        }
    }

    if (patternLut) {
        // Clamped before the lookup as well: with no 1-D stage a level above 1 would otherwise
        // index past the table.
        LutRgb rgb(clampUnit(level[0]), clampUnit(level[1]), clampUnit(level[2]));
        patternLut->lookup(&rgb);
        for (int c = 0; c < 3; ++c)
            level[c] = clampUnit(rgb.rgb[c]);
    }

    r = level[0];
    g = level[1];
    b = level[2];

    // Output levels stay within what the output can show.
    const int outR = scaleLevel(r, fullScale);
    const int outG = scaleLevel(g, fullScale);
    const int outB = scaleLevel(b, fullScale);

    if (sigType == kPatternGenerator) {
        if (!tcp->sendColor(outR, outG, outB)) {
            emit tcpErrorOccured();
            return;
        }
        // A stop ends the wait with no failure: the run ends because the operator asked it to,
        // not because of the generator.
        if (waitForAcknowledgement() == WaitEnd::TimedOut)
            emit tcpErrorOccured();
        return;
    }
    window->setPatternColor(outR, outG, outB, mode, percent);
}
