/*
 * Drives the spectrometer through a library loaded at run time. bind resolves the library's
 * entries; init activates the first listed device and records its pixel count, ADC factor and
 * wavelengths. Each reading runs startMeasure, which prepares the device, reads its configuration
 * into config and starts one scan, and then GetColor, which polls for that scan, converts it with
 * the calibration taken from config and integrates it to XYZ. A scan that was given up but could
 * not be stopped sets m_owedScan, and the next startMeasure first waits until it must have ended,
 * timed from m_scanClock. close stops, deactivates and finishes the library with bounded retries,
 * then unloads it.
 */
#include "sensors/avantsensor.h"

#include "platform/eventwait.h"
#include "platform/logging.h"
#include "platform/runtimelibrary.h"
#include "sensors/as5216spectrum.h"
#include "appcore/application.h"
#include "appcore/imessagebox.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Logs values eight to a line, each line led by the index of its first value.
void logEights(const char* label, const double* values, size_t count)
{
    // Each line holds up to eight values and is led by the index of its first; with 20 values the
    // lines start at 0, 8 and 16, and the last holds four.
    for (size_t i = 0; i < count; i += 8) {
        QStringList parts;
        for (size_t k = i; k < count && k < i + 8; ++k)
            parts << QString::number(values[k], 'f', 6);
        qCDebug(platform::as5216Log).noquote()
            << QStringLiteral("%1[%2]: %3").arg(QLatin1String(label)).arg(i).arg(parts.join(','));
    }
}

} // namespace

CAvantes::CAvantes(QObject* parent)
    : CSensor(parent)
    , config(size_t(as5216::kConfigSize), 0)
{
    caps |= SensorCaps::DirectLink;
}

CAvantes::~CAvantes() = default;

void CAvantes::message(const QString& text)
{
    IMessageBox::ask(name, text);
}

bool CAvantes::bind()
{
    // A library already loaded is kept, but its entries are resolved again on every call.
    if (!library.isLoaded() && !platform::loadLibrary(library, QString::fromLatin1(kLibraryName))) {
        message(tr("Open AS5216.DLL failed"));
        return false;
    }
    Entries e;
    // The bitwise & makes every resolveEntry call run even after one fails, so each missing entry
    // is tried rather than only the first.
    const bool all = platform::resolveEntry(library, "AVS_Init", e.init)
        & platform::resolveEntry(library, "AVS_Done", e.done)
        & platform::resolveEntry(library, "AVS_Devices", e.devices)
        & platform::resolveEntry(library, "AVS_DeviceList", e.deviceList)
        & platform::resolveEntry(library, "AVS_Activate", e.activate)
        & platform::resolveEntry(library, "AVS_Deactivate", e.deactivate)
        & platform::resolveEntry(library, "AVS_AdcResolution", e.adcResolution)
        & platform::resolveEntry(library, "AVS_NumPixels", e.numPixels)
        & platform::resolveEntry(library, "AVS_Lambda", e.lambda)
        & platform::resolveEntry(library, "AVS_PrepareMeasure", e.prepare)
        & platform::resolveEntry(library, "AVS_DeviceConfig", e.config)
        & platform::resolveEntry(library, "AVS_Measure", e.measure)
        & platform::resolveEntry(library, "AVS_PollScan", e.poll)
        & platform::resolveEntry(library, "AVS_ScanData", e.scanData)
        & platform::resolveEntry(library, "AVS_StopMeasure", e.stop);
    if (!all) {
        // With any entry missing, the table is emptied and the library unloaded, so no
        // half-resolved table can be called.
        entries = Entries();
        library.unload();
        message(tr("Error dll file"));
        return false;
    }
    entries = e;
    return true;
}

bool CAvantes::init()
{
    // Scan state is cleared first, so a connect that fails later leaves no scan pending or owed.
    scanStarted = false;
    m_owedScan = false;
    if (!bind()) {
        connected = false;
        return false;
    }
    const int present = entries.init(0);
    qCDebug(platform::as5216Log, "AVS_Init: %d", present);
    if (present <= 0) {
        message(tr("There's no device connected!"));
        connected = false;
        return false;
    }
    deviceCount = entries.devices();
    qCDebug(platform::as5216Log, "AVS_Devices: %d", deviceCount);
    // The count is clamped so the identity buffer below never exceeds kMaxDevices records.
    if (deviceCount > as5216::kMaxDevices)
        deviceCount = as5216::kMaxDevices;
    if (deviceCount > 0) {
        deviceList.assign(size_t(deviceCount) * as5216::kIdentityRecordSize, 0);
        unsigned int needed = 0;
        // The buffer holds one identity record per device, and a smaller count actually listed
        // lowers deviceCount.
        const int listed = entries.deviceList(unsigned(deviceList.size()), &needed, deviceList.data());
        deviceCount = listed < deviceCount ? listed : deviceCount;
    }
    // With no device listed, nothing is activated and connected is returned unchanged.
    if (deviceCount <= 0)
        return connected;

    // Only the first identity record in the list is activated.
    handle = entries.activate(deviceList.data());
    if (handle == kInvalidHandle) {
        message(tr("Invalid Handle"));
        release();
        connected = false;
        return false;
    }
    serialNumber = QString::fromLatin1(as5216::serialFromIdentity(deviceList.data()));
    // A return of 0 from the resolution call selects the high-resolution factor; any other value
    // selects the default.
    adcFactor = entries.adcResolution(handle, 1) == 0 ? as5216::kHighResolutionAdcFactor
                                                      : as5216::kDefaultAdcFactor;

    unsigned short pixels = 0;
    if (entries.numPixels(handle, &pixels) != 0 || pixels == 0) {
        release();
        connected = false;
        return false;
    }
    qCDebug(platform::as5216Log, "AVS_NumPixels: %d", int(pixels));
    // libraryPixels keeps the library's own count for buffer sizes, while pixelCount is capped at
    // kMaxPixels for everything downstream.
    libraryPixels = pixels;
    pixelCount = pixels > as5216::kMaxPixels ? as5216::kMaxPixels : int(pixels);

    // The library writes a wavelength for each of its pixels.
    std::vector<double> lambda(size_t(libraryPixels), 0.0);
    if (entries.lambda(handle, lambda.data()) != 0) {
        release();
        connected = false;
        return false;
    }
    // The buffer is sized for every pixel the library writes and then trimmed to the capped count.
    lambda.resize(size_t(pixelCount));
    wavelengths = std::move(lambda);
    logEights("Lambda", wavelengths.data(), wavelengths.size());
    qCDebug(platform::as5216Log, "AVS init OK");
    connected = true;
    return true;
}

int CAvantes::startMeasure()
{
    // Cleared before any early return, so GetColor after a failed start returns the null colour.
    scanStarted = false;
    if (!connected)
        return 0;
    // Once the operator stopped, no scan starts; nor does one under a scan still owed.
    if (stopRequested() || !waitOutStoppedScan())
        return 0;
    qCDebug(platform::as5216Log, "startMeasure:");
    std::array<unsigned char, as5216::kMeasRecordSize> record = as5216::measurementRecord(pixelCount);
    qCDebug(platform::as5216Log, "startMeasure1111111111111111111111111111111111111111111111:");
    if (entries.prepare(handle, record.data()) != 0)
        return 0;
    qCDebug(platform::as5216Log, "startMeasure2222222222222222222222222222222222222222222222:");
    // config is zeroed before the read, and size is passed in and out as the buffer size.
    std::fill(config.begin(), config.end(), 0);
    unsigned int size = unsigned(as5216::kConfigSize);
    const int configResult = entries.config(handle, unsigned(as5216::kConfigSize), &size, config.data());
    qCDebug(platform::as5216Log, "startMeasure3333333333333333333333333333333333333333333333:");
    if (configResult != 0)
        return 0;
    if (entries.measure(handle, nullptr, 1) != 0)
        return 0;
    qCDebug(platform::as5216Log, "Position:   startMeasure end");
    scanStarted = true;
    // m_scanClock times this scan from its start; waitOutStoppedScan measures an owed scan's end
    // against it.
    m_scanClock.start();
    measureDelay = int(as5216::kIntegrationTimeMs);
    // The caller waits this long before GetColor; a return of 0 means no scan was started.
    return measureDelay;
}

CColor CAvantes::GetColor()
{
    qCDebug(platform::as5216Log, "Position:GetColor start");
    qCDebug(platform::as5216Log, "%s", QByteArray(76, 'x').constData());
    // scanStarted is cleared at once, so each started scan is read at most once.
    if (!connected || !scanStarted)
        return CColor(nullColor);
    scanStarted = false;

    // The engine has waited the integration time; the scan should be ready or nearly so.
    QElapsedTimer clock;
    clock.start();
    int waited = 0;
    qCDebug(platform::as5216Log, "Position:GetColor middle1111");
    while (entries.poll(handle) != 1) {
        // A scan given up is stopped: the device would otherwise refuse the next one, or have
        // this one taken for it.
        if (waited >= kScanDeadlineMs || clock.elapsed() >= kScanDeadlineMs) {
            qCDebug(platform::as5216Log, "AS5216: no scan after %d ms", kScanDeadlineMs);
            abortScan();
            return CColor(nullColor);
        }
        // The operator's stop ends the wait for the scan: the reading fails.
        if (!platform::delayUnlessStopped(kPollIntervalMs, [this] { return stopRequested(); })) {
            abortScan();
            return CColor(nullColor);
        }
        waited += kPollIntervalMs;
    }
    qCDebug(platform::as5216Log, "Position:GetColor middle2222");

    // The scan covers the pixels of the measurement record; room for the library's count too.
    std::vector<double> raw(size_t(libraryPixels > pixelCount ? libraryPixels : pixelCount), 0.0);
    unsigned int timeLabel = 0;
    if (entries.scanData(handle, &timeLabel, raw.data()) != 0)
        return CColor(nullColor);
    raw.resize(size_t(pixelCount));
    const char* stars = "****************************************************************************";
    qCDebug(platform::as5216Log, "%s", stars);
    logEights("m_pSpectrum", raw.data(), raw.size());
    qCDebug(platform::as5216Log, "%s", stars);

    // The calibration comes from the config read by this scan's startMeasure, so it matches the
    // scan just read.
    const as5216::Calibration cal = as5216::calibrationFromConfig(config.data(), pixelCount);
    std::vector<double> scaled(raw.size()), factors(raw.size()), linearised(raw.size());
    // These three series are only logged; the irradiance below is computed from raw directly.
    for (size_t i = 0; i < raw.size(); ++i) {
        scaled[i] = raw[i] * as5216::kPolynomialCountScale;
        factors[i] = as5216::nonlinearityFactor(raw[i], cal.nlCoefficients);
        linearised[i] = raw[i] / factors[i];
    }
    logEights("B1", scaled.data(), scaled.size());
    const QString coefficients = [&] {
        QStringList parts;
        for (double c : cal.nlCoefficients)
            parts << QString::number(c, 'f', 6);
        return parts.join(',');
    }();
    qCDebug(platform::as5216Log).noquote() << "a_pData->m_Detector.m_aNLCorrect:" + coefficients;
    qCDebug(platform::as5216Log).noquote() << "A1: " + coefficients;
    logEights("NCPS", factors.data(), factors.size());
    logEights("Spectrum", raw.data(), raw.size());
    logEights("SpectrumNL", linearised.data(), linearised.size());
    qCDebug(platform::as5216Log, "%s", stars);
    qCDebug(platform::as5216Log, "ADCFactor:%f", adcFactor);
    qCDebug(platform::as5216Log, "CalInttime:%f", double(cal.calIntTime));
    qCDebug(platform::as5216Log, "CurInttime:%f", double(as5216::kIntegrationTimeMs));
    const std::vector<double> divisors(cal.divisors.begin(), cal.divisors.end());
    logEights("a_pData->m_Irradiance.m_IntensityCalib.m_aCalibConvers", divisors.data(), divisors.size());
    qCDebug(platform::as5216Log, "%s", stars);
    const std::vector<double> irr = as5216::irradiance(raw, cal, adcFactor);
    logEights("Irradiance", irr.data(), irr.size());
    logEights("Lambda", wavelengths.data(), wavelengths.size());
    const std::array<double, 3> xyz = as5216::integrateXyz(wavelengths, irr);
    // The guard skips the logged ratio when Y is zero, avoiding a division by zero.
    if (xyz[1] != 0.0)
        qCDebug(platform::as5216Log, "K1 = %f", 40.0 / (xyz[1] / as5216::kXyzScale));
    return correctColor(CColor(xyz[0], xyz[1], xyz[2]));
}

void CAvantes::stopMeasure()
{
    if (!connected)
        return;
    // A failed stop here is shown to the operator in a box, unlike abortScan, which records the
    // failure for the next scan.
    if (entries.stop(handle) != 0)
        message(tr("Cannot stop!"));
}

void CAvantes::abortScan()
{
    // When the stop succeeds nothing is owed; when it fails, m_owedScan makes the next
    // startMeasure wait out this scan.
    if (entries.stop(handle) == 0) {
        m_owedScan = false;
        return;
    }
    qCWarning(platform::as5216Log) << "AS5216: the scan given up could not be stopped; the next scan waits for its end";
    m_owedScan = true;
}

bool CAvantes::waitOutStoppedScan()
{
    if (!m_owedScan)
        return true;
    // The end is counted from the scan's start, so only the remainder is waited; with integration
    // time T and margin M, a call at T/2 waits about T/2 plus M.
    const qint64 endMs = qint64(as5216::kIntegrationTimeMs) + kStoppedScanMarginMs;
    // The operator's stop returns false and leaves m_owedScan set, so the next start waits again.
    if (!platform::delayUntilUnlessStopped(m_scanClock, endMs, [this] { return stopRequested(); }))
        return false;
    m_owedScan = false;
    return true;
}

void CAvantes::release()
{
    // Only the device list and wavelengths are cleared; the device stays activated and the library
    // stays loaded.
    deviceList.clear();
    wavelengths.clear();
}

void CAvantes::close()
{
    if (connected) {
        // Each step is tried a bounded number of times: a library that keeps refusing must not
        // hold the program when it closes.
        int tries = 0;
        // The pre-increment stops after kCloseTries calls; with a kCloseTries of 3 a refusing
        // library gets three calls and two delays.
        while (entries.stop(handle) != 0 && ++tries < kCloseTries)
            Application::delay(kCloseRetryMs);
        tries = 0;
        // Deactivation counts as done once the low byte of its result is nonzero; a zero low byte
        // is retried.
        while ((entries.deactivate(handle) & 0xFF) == 0 && ++tries < kCloseTries)
            Application::delay(kCloseRetryMs);
        tries = 0;
        while (entries.done() != 0 && ++tries < kCloseTries)
            Application::delay(kCloseRetryMs);
        release();
        // The handle is invalidated, so a later init must activate the device anew.
        handle = kInvalidHandle;
        scanStarted = false;
        m_owedScan = false;
    }
    // A connection that failed after binding leaves the library loaded; it goes here too, with
    // no call into it.
    if (library.isLoaded()) {
        entries = Entries();
        library.unload();
    }
    // The base close runs last, after the device and library are released.
    CSensor::close();
}
