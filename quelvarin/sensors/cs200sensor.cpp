#include "sensors/cs200sensor.h"

#include "platform/eventwait.h"
#include "platform/logging.h"
#include "platform/runtimelibrary.h"
#include "sensors/cs200protocol.h"
#include "appcore/application.h"
#include "appcore/imessagebox.h"

#include <QDebug>
#include <QElapsedTimer>

#include <array>
#include <cstring>

CS200Sensor::CS200Sensor(QObject* parent)
    : CSensor(parent)
{
    name = sensorModelName(SensorModel::CS200);
    caps |= SensorCaps::DirectLink;
}

CS200Sensor::~CS200Sensor() = default;

void CS200Sensor::message(const QString& text)
{
    IMessageBox::ask(tr("Open Sensor Error!"), text);
}

bool CS200Sensor::init()
{
    connected = win32_init();
    return connected;
}

bool CS200Sensor::win32_init()
{
    m_start = Start::None;
    m_owedMeasurement = false;
    const QString fileName = QString::fromLatin1(kLibraryName);
    if (!library.isLoaded() && !platform::loadLibrary(library, fileName)) {
        message(tr("Can not open %1").arg(fileName));
        return false;
    }
    Entries e;
    const bool all = platform::resolveEntry(library, "int_usb", e.open)
        & platform::resolveEntry(library, "end_usb", e.close)
        & platform::resolveEntry(library, "write64_usb", e.write)
        & platform::resolveEntry(library, "read64_usb", e.read);
    entries = e;
    if (!all) {
        message(tr("Error dll file"));
        return false;
    }
    if (entries.open(cs200::kDeviceNumber) != 0) {
        message(tr("Connect device failed"));
        return false;
    }
    Application::delay(cs200::kSettleAfterConnectMs);
    exchange(cs200::kRemoteOn);
    exchange(cs200::kSetSpeed);
    serialNumber = cs200::serialFromIdentification(exchange(cs200::kIdentify));
    return true;
}

QByteArray CS200Sensor::exchange(const char* command)
{
    if (!entries.complete())
        return QByteArray();
    entries.write(cs200::kDeviceNumber, command, cs200::kTransferMode, int(std::strlen(command)));
    // Zeroed before every read, one byte beyond what the library may fill: a read that delivers
    // nothing gives an empty reply, never the previous one, and the text always ends.
    std::array<char, cs200::kReplyBufferSize + 1> buffer{};
    entries.read(cs200::kDeviceNumber, buffer.data(), cs200::kTransferMode, cs200::kReplyBufferSize);
    return cs200::replyText(buffer.data(), cs200::kReplyBufferSize);
}

int CS200Sensor::requestMeasurement()
{
    const QByteArray reply = exchange(cs200::kStartMeasurement);
    const int measuringMs = cs200::measuringTimeMs(reply);
    if (measuringMs < 0) {
        m_start = Start::Failed;
        return 0;
    }
    m_start = Start::Announced;
    m_measuringMs = measuringMs;
    m_measureClock.start();
    return cs200::measurementDelayMs(reply);
}

int CS200Sensor::startMeasure()
{
    if (!connected)
        return 0;
    // Once the operator stopped, no measurement starts; nor does one under a measurement that is
    // still owed.
    if (stopRequested() || !waitOutStoppedMeasurement()) {
        m_start = Start::Failed;
        measureDelay = 0;
        return 0;
    }
    measureDelay = requestMeasurement();
    return measureDelay;
}

void CS200Sensor::abortMeasurement()
{
    if (cs200::accepted(exchange(cs200::kStopMeasurement))) {
        m_owedMeasurement = false;
        return;
    }
    qCWarning(platform::sensorLog) << "CS-200: the meter did not abort the measurement given up; the next start"
                                   << "waits for its end";
    m_owedMeasurement = true;
}

bool CS200Sensor::waitOutStoppedMeasurement()
{
    if (!m_owedMeasurement)
        return true;
    // It may last seconds: a stop ends it.
    const qint64 endMs = qint64(m_measuringMs) + cs200::kStoppedMeasurementMarginMs;
    if (!platform::delayUntilUnlessStopped(m_measureClock, endMs, [this] { return stopRequested(); }))
        return false;
    m_owedMeasurement = false;
    return true;
}

void CS200Sensor::stopMeasure()
{
    if (connected)
        exchange(cs200::kStopMeasurement);
}

CColor CS200Sensor::readXYZ()
{
    if (!connected)
        return CColor(nullColor);
    // Both the waits asked for and the real time count: a meter that keeps answering "not
    // ready" ends the reading after the deadline either way.
    QElapsedTimer clock;
    clock.start();
    int waited = 0;
    for (;;) {
        const cs200::Reading reading = cs200::parseReading(exchange(cs200::kReadXyz));
        switch (reading.status) {
        case cs200::Reading::Ready: {
            CColor c(nullColor);
            c[0] = reading.x;
            c[1] = reading.y;
            c[2] = reading.z;
            return c;
        }
        case cs200::Reading::Error21:
            return CColor(0.0, 0.0, 0.0);
        case cs200::Reading::Failed:
            return CColor(nullColor);
        case cs200::Reading::NotReady:
            break;
        }
        // The meter still measures when the reading is given up: a measurement of this driver's
        // start is aborted, or it would refuse the next start and answer the next reading.
        if (waited >= cs200::kNotReadyDeadlineMs || clock.elapsed() >= cs200::kNotReadyDeadlineMs) {
            qCDebug(platform::sensorLog) << "CS-200: no result after" << cs200::kNotReadyDeadlineMs << "ms";
            if (m_start == Start::Announced)
                abortMeasurement();
            return CColor(nullColor);
        }
        // The operator's stop ends the wait for a meter that is not ready: the reading fails.
        if (!platform::delayUnlessStopped(cs200::kNotReadyRetryMs, [this] { return stopRequested(); })) {
            if (m_start == Start::Announced)
                abortMeasurement();
            return CColor(nullColor);
        }
        waited += cs200::kNotReadyRetryMs;
    }
}

CColor CS200Sensor::GetColor()
{
    if (!connected)
        return CColor(nullColor);
    // A reading whose start failed has no measurement of its own: a result the meter still holds
    // belongs to an earlier one.
    if (m_start == Start::Failed) {
        m_start = Start::None;
        return CColor(nullColor);
    }
    const CColor raw = readXYZ();
    m_start = Start::None;
    return correctColor(raw);
}

void CS200Sensor::close()
{
    shutdown();
    m_start = Start::None;
    m_owedMeasurement = false;
    CSensor::close();
}

void CS200Sensor::shutdown()
{
    if (!library.isLoaded())
        return;
    if (entries.complete()) {
        exchange(cs200::kRemoteOff);
        entries.close(cs200::kDeviceNumber);
    }
    entries = Entries();
    library.unload();
}
