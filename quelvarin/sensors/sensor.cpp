#include "sensors/sensor.h"

#include "platform/settings.h"

#include <cmath>

namespace {

constexpr char kSensorGroup[] = "sensor";
constexpr char kLastPortKey[] = "lastport";
// The base startMeasure's answer; nothing reads it.
constexpr int kBaseStartMeasureResult = 500;

bool isFinite(const CColor& c)
{
    return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
}

} // namespace

const QStringList sensorModelNames = {
    QStringLiteral("Spyder 3"),      QStringLiteral("Spyder 4"), QStringLiteral("Spyder 5"),
    QStringLiteral("Chroma 5"),      QStringLiteral("K-10"),     QStringLiteral("PR-6xx"),
    QStringLiteral("CA-210/CA-310"), QStringLiteral("CS-200"),   QStringLiteral("CS-2000"),
    QStringLiteral("CR100/CR250"),   QStringLiteral("Simulator"),
};

QString sensorModelName(int index)
{
    return index >= 0 && index < sensorModelNames.size() ? sensorModelNames.at(index) : QString();
}

CSensor::CSensor(QObject* parent)
    : QObject(parent)
    , name(tr("Unknow sensor"))
    , spectrum(emptySpectrum)
    , correction(Matrix::identity(3))
{
    registerColorMetaType();
}

CSensor::~CSensor() = default;

bool CSensor::init()
{
    return false;
}

void CSensor::close()
{
    connected = false;
}

int CSensor::startMeasure()
{
    return kBaseStartMeasureResult;
}

void CSensor::stopMeasure()
{
}

CColor CSensor::GetColor()
{
    return CColor(nullColor);
}

bool CSensor::instrumentLost() const
{
    return false;
}

void CSensor::setStopCheck(std::function<bool()> check)
{
    m_stopCheck = std::move(check);
}

CColor CSensor::correctColor(const CColor& raw)
{
    // A value that is not a number is a failed reading, never a colour: stored, it would make
    // an export the program cannot read back.
    if (!isFinite(raw)) {
        emit rawColorChanged(CColor(nullColor));
        return CColor(nullColor);
    }
    emit rawColorChanged(CColor(raw));
    if (raw == nullColor) {
        // A failed reading stays recognisably failed under any correction.
        return CColor(nullColor);
    }
    CColor corrected(Matrix(correction * raw));
    // A correction matrix out of all proportion (or damaged) can overflow a finite reading.
    if (!isFinite(corrected))
        return CColor(nullColor);
    corrected.levelR = 0.0;
    corrected.levelG = 0.0;
    corrected.levelB = 0.0;
    return corrected;
}

int CSensor::lastPort()
{
    return platform::readSetting(kSensorGroup, kLastPortKey, 0).toInt();
}

void CSensor::setLastPort(int port)
{
    platform::writeSetting(kSensorGroup, kLastPortKey, port);
}

QString CSensor::lastPortName()
{
    return QStringLiteral("COM%1").arg(lastPort() + 1);
}
