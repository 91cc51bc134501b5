#include "measure/measure.h"

#include "measure/patchset.h"
#include "colour/currentreference.h"
#include "pattern/sigadapter.h"
#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/logging.h"
#include "platform/settings.h"
#include "sensors/sensor.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPointer>
#include <QSettings>

namespace {

const char kInstrumentLost[] = QT_TRANSLATE_NOOP(
    "Measure", "The sensor %1 was lost: its port closed or the device was unplugged. The readings "
               "taken so far are kept.");

const char kPatternWindowClosed[] = QT_TRANSLATE_NOOP(
    "Measure", "The pattern window was closed during the measurement, so the sensor could not read "
               "the test colour. The measurement was ended.");
const char kPatternWindowMinimised[] = QT_TRANSLATE_NOOP(
    "Measure", "The pattern window was minimised during the measurement and could not be shown "
               "again, so the sensor could not read the test colour. The measurement was ended.");
const char kPatternWindowLeftTheScreen[] = QT_TRANSLATE_NOOP(
    "Measure", "The pattern window left the screen during the measurement and could not be shown "
               "again, so the sensor could not read the test colour. The measurement was ended.");

// A window brought back from the minimised state has this long to be on the screen again: a
// window manager restores one within a fraction of a second, animation included.
constexpr int kShownAgainBoundMs = 5000;
// Once it is shown again, the patch delay runs anew, but never less than this: the instrument
// must not read the window as it comes back, whatever the delay chosen.
constexpr int kShownAgainSettleMs = 500;
// How often one reading brings the window back; a window minimised again each time (by the
// operator or a window manager that will not have it shown) ends the run instead.
constexpr int kMaxBringBacks = 3;

// Where the run's output stands now, asked on the GUI thread, which owns the window.
SigAdapter::OutputSight outputSightOf(SigAdapter* adapter)
{
    SigAdapter::OutputSight result = SigAdapter::OutputSight::Shown;
    platform::runOnGuiThread([&result, adapter] { result = adapter->outputSight(); });
    return result;
}

// Why the run ends when its window cannot be read: closed or minimised as it stands now;
// otherwise (not on the screen again yet, or back already) as it left the screen the last time.
QString patternWindowLostText(const SigAdapter& adapter, SigAdapter::OutputSight now)
{
    const SigAdapter::OutputSight how =
        now == SigAdapter::OutputSight::Closed || now == SigAdapter::OutputSight::Minimised
        ? now
        : adapter.lastDeparture();
    switch (how) {
    case SigAdapter::OutputSight::Closed: return Measure::tr(kPatternWindowClosed);
    case SigAdapter::OutputSight::Minimised: return Measure::tr(kPatternWindowMinimised);
    default: return Measure::tr(kPatternWindowLeftTheScreen); // unmapped ("show desktop")
    }
}

} // namespace

std::atomic<bool> Measure::s_closePatternAfterRun{true};

Measure::Measure(QObject* parent)
    : QObject(parent)
    , m_currentSpectrum(emptySpectrum)
{
    registerColorMetaType();
    initColorChkTargets();
    initEbuTargets();
    initSatTargets();
    dropSensor();
    logReferenceLuminances();
}

Measure::~Measure()
{
    // Whatever still holds the instrument, the engine is going: its driver goes with it.
    dropSensor();
}

void Measure::setClosePatternAfterRun(bool close)
{
    s_closePatternAfterRun.store(close);
}

bool Measure::closePatternAfterRun()
{
    return s_closePatternAfterRun.load();
}

void Measure::logReferenceLuminances() const
{
    const std::shared_ptr<const ColorReference> ref = currentColorReference();
    const Matrix m = ref->rgbToXyz;
    qCDebug(platform::programLog) << "color reference Y rgb" << m(1, 0) << m(1, 1) << m(1, 2);
}

// ---- results -----------------------------------------------------------------------------

QList<CColor> Measure::*Measure::listMember(ResultList list)
{
    switch (list) {
    case FreeResults: return &Measure::m_freeList;
    case GamutResults: return &Measure::m_gamutList;
    case GrayResults: return &Measure::m_grayList;
    case ColorCheckerResults: return &Measure::m_colorChkList;
    case EbuResults: return &Measure::m_ebuList;
    case SaturationResults: return &Measure::m_satList;
    case ColorScaleResults: break;
    }
    return &Measure::m_colorLumaList;
}

QList<CColor> Measure::results(ResultList list) const
{
    QMutexLocker lock(&m_resultsMutex);
    return this->*listMember(list);
}

QList<SpectrumData> Measure::spectrumList() const
{
    QMutexLocker lock(&m_resultsMutex);
    return m_spectrumList;
}

SpectrumData Measure::currentSpectrum() const
{
    QMutexLocker lock(&m_resultsMutex);
    return m_currentSpectrum;
}

QList<CColor> Measure::freeResults(SpectrumData* spectrum) const
{
    QMutexLocker lock(&m_resultsMutex);
    if (spectrum)
        *spectrum = m_currentSpectrum;
    return m_freeList;
}

void Measure::setResults(ResultList list, const QList<CColor>& colors)
{
    QMutexLocker lock(&m_resultsMutex);
    (this->*listMember(list)) = colors;
}

void Measure::setSpectrumList(const QList<SpectrumData>& spectra)
{
    QMutexLocker lock(&m_resultsMutex);
    m_spectrumList = spectra;
}

void Measure::clearResults(ResultList list)
{
    QMutexLocker lock(&m_resultsMutex);
    (this->*listMember(list)).clear();
}

void Measure::appendResult(ResultList list, const CColor& color)
{
    QMutexLocker lock(&m_resultsMutex);
    (this->*listMember(list)).append(color);
}

// ---- slots -------------------------------------------------------------------------------

void Measure::showPattern()
{
    if (m_sigAdapter)
        m_sigAdapter->showPattern();
}

void Measure::stopMeasure()
{
    m_stopRequested.store(true);
}

void Measure::patternTcpError()
{
    // After the operator's own stop the run ends as a stop ends it: the generator's failure to
    // take a colour then is no news worth a box.
    if (m_stopRequested.exchange(true)) {
        qCWarning(platform::measureLog) << "the pattern generator failed after the run was stopped";
        return;
    }
    m_patternFailed.store(true);
    emit errorOccured(tr("Network to the Monitor failed!"));
}

// ---- one reading and one run -------------------------------------------------------------

CColor Measure::measureOnce()
{
    CSensor* sensor = m_sensor;
    if (!sensor) {
        qCWarning(platform::measureLog) << "measureOnce: no instrument attached";
        return CColor(nullColor);
    }
    // On the GUI thread (the sensor calibration) the reading is one operation: the operator's
    // input waits for its end, and Esc or a close stops it there as a Stop stops a run's.
    const platform::GuiThreadBusy operation;
    sensor->startMeasure();
    waitUnlessStopped(sensor->measureDelay);
    return sensor->GetColor();
}

bool Measure::waitUnlessStopped(int ms)
{
    return platform::delayUnlessStopped(ms, [this] { return sensorStopRequested(); });
}

bool Measure::runStopRequested() const
{
    return m_runHoldsSensor.load() && m_stopRequested.load();
}

bool Measure::sensorStopRequested() const
{
    return m_runHoldsSensor.load() ? runStopRequested() : platform::operatorStopRequested();
}

bool Measure::instrumentWasLost()
{
    CSensor* sensor = m_sensor;
    if (!sensor || !sensor->instrumentLost())
        return false;
    m_instrumentLost = true;
    m_lostInstrumentName = sensor->name;
    qCWarning(platform::measureLog).noquote() << "the sensor" << sensor->name << "was lost; the run ends";
    // Queued, not waited for: it reaches the GUI thread ahead of the run's error and stop
    // signals and of its end, so every command from then on finds the instrument not connected.
    // The driver stays where it is; should it be gone by then, there is nothing left to mark.
    QPointer<CSensor> lost(sensor);
    QMetaObject::invokeMethod(
        this,
        [this, lost] {
            if (!lost)
                return;
            lost->connected = false;
            emit sensorConnected(false);
        },
        Qt::QueuedConnection);
    return true;
}

void Measure::endSequenceAtLostInstrument()
{
    emit errorOccured(tr(kInstrumentLost).arg(m_lostInstrumentName));
    emit measureStopped();
}

Measure::PatternSight Measure::patternShownForReading(int settleMs)
{
    SigAdapter* adapter = m_sigAdapter;
    if (!adapter)
        return PatternSight::Shown;
    const auto lost = [this, adapter](SigAdapter::OutputSight now) {
        m_patternWindowLost = patternWindowLostText(*adapter, now);
        qCWarning(platform::measureLog).noquote() << "the pattern window could not be shown; the run ends";
        return PatternSight::Lost;
    };
    for (int bringBacks = 0;; ++bringBacks) {
        SigAdapter::OutputSight now = outputSightOf(adapter);
        if (now == SigAdapter::OutputSight::Shown)
            return PatternSight::Shown;
        // Closed by the operator: nothing to bring back; the run cannot go on measuring.
        if (now == SigAdapter::OutputSight::Closed || bringBacks == kMaxBringBacks)
            return lost(now);
        qCDebug(platform::measureLog) << "the pattern window is not shown; it is brought back";
        platform::runOnGuiThread([adapter] { adapter->bringWindowBack(); });
        // Counted in polls, so that a test's virtual clock sees each one.
        int waitedMs = 0;
        while ((now = outputSightOf(adapter)) != SigAdapter::OutputSight::Shown) {
            if (now == SigAdapter::OutputSight::Closed || waitedMs >= kShownAgainBoundMs)
                return lost(now);
            if (!waitUnlessStopped(platform::kStopPollMs))
                return PatternSight::Stopped;
            waitedMs += platform::kStopPollMs;
        }
        if (!waitUnlessStopped(qMax(settleMs, kShownAgainSettleMs)))
            return PatternSight::Stopped;
        // Looked at again: it may have been minimised once more meanwhile.
    }
}

Measure::PatternSight Measure::readShownPattern(int settleMs, CColor* reading)
{
    for (int retakes = 0;; ++retakes) {
        const PatternSight sight = patternShownForReading(settleMs);
        if (sight != PatternSight::Shown)
            return sight;
        SigAdapter* adapter = m_sigAdapter;
        const quint64 awayBefore = adapter ? adapter->timesOffTheScreen() : 0;
        *reading = CColor(measureOnce());
        // Left and back during the reading, or off the screen at its end in any way the check
        // before a reading knows of.
        const bool wentAway = adapter
            && (adapter->timesOffTheScreen() != awayBefore
                || outputSightOf(adapter) != SigAdapter::OutputSight::Shown);
        if (!wentAway || instrumentWasLost())
            return PatternSight::Shown;
        if (m_stopRequested.load())
            return PatternSight::Stopped;
        if (retakes == kMaxBringBacks) {
            m_patternWindowLost = patternWindowLostText(*adapter, outputSightOf(adapter));
            qCWarning(platform::measureLog).noquote() << "the pattern window could not be kept on the screen; the run ends";
            return PatternSight::Lost;
        }
        qCDebug(platform::measureLog) << "the pattern window left the screen during the reading; it is taken again";
    }
}

void Measure::endSequenceAtLostPatternWindow()
{
    emit errorOccured(m_patternWindowLost);
    emit measureStopped();
}

bool Measure::startPatternOnGui()
{
    bool ok = false;
    SigAdapter* adapter = m_sigAdapter;
    if (!adapter)
        return false;
    platform::runOnGuiThread([&ok, adapter] { ok = adapter->startPattern(); });
    return ok;
}

void Measure::stopPatternOnGui()
{
    SigAdapter* adapter = m_sigAdapter;
    if (adapter)
        platform::runOnGuiThread([adapter] { adapter->stopPattern(); });
}

bool Measure::run()
{
    const patchset::Set set = patchset::chosen();
    const int mode = m_mode;

    m_readingsTaken.store(0);
    m_readingsGood.store(0);
    m_outputFailed.store(false);
    m_patternFailed.store(false);
    m_instrumentLost = false;
    m_lostInstrumentName.clear();
    m_patternWindowLost.clear();
    emit measureStarted(mode);

    if (!startPatternOnGui()) {
        if (m_stopRequested.load()) {
            // Stopped while the generator was asked for its levels: the run ends there, as a
            // stop ends it, and nothing failed.
            emit measureStopped();
            if (closePatternAfterRun())
                stopPatternOnGui();
            return false;
        }
        m_outputFailed.store(true);
        emit errorOccured(tr("Network to the Monitor failed!"));
        return false;
    }

    bool result = false;
    switch (mode) {
    case MeasureGray: result = measureGray(); break;
    case MeasureGamut: result = measureGamut(); break;
    case MeasureSaturation: result = measureSaturation(); break;
    case MeasureColorScale: result = measureColorScale(); break;
    case MeasureColorChecker:
        result = set == patchset::Ebu3237 ? measureEbu3237() : measureColorChecker();
        break;
    case MeasureFree: result = measureFree(); break;
    case MeasureCalibrate:
        // Reports through calibrateStarted / calibrateFinished and closes the output itself.
        runCalibration();
        return false;
    default:
        // Modes without a sequence (6, above 7, negative) measure nothing.
        break;
    }

    // A run that lost its instrument, its generator or its pattern window is the last of a "Measure ALL" chain too:
    // nothing is left to show the output for, and the generator is released from the colour it
    // was left with, as at a stop.
    if (closePatternAfterRun() || m_instrumentLost || m_patternFailed.load() || !m_patternWindowLost.isEmpty())
        stopPatternOnGui();
    return result;
}
