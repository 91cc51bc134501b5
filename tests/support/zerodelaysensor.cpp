/*
 * Test sensor that answers each reading at once: GetColor counts readings from 1, optionally fills
 * a flat spectrum with the count, picks a null, scripted or default colour, corrects it and
 * reports the count to onReading.
 */
#include "zerodelaysensor.h"

ZeroDelaySensor::ZeroDelaySensor(bool withSpectrum)
    : CSensor(nullptr)
    , withSpectrum(withSpectrum)
{
    name = QStringLiteral("Zero-delay test sensor");
    measureDelay = 0;
    if (withSpectrum)
        caps |= SensorCaps::Spectrum;
}

bool ZeroDelaySensor::init()
{
    connected = true;
    return true;
}

int ZeroDelaySensor::startMeasure()
{
    measureDelay = announcedDelayMs;
    return measureDelay;
}

CColor ZeroDelaySensor::GetColor()
{
    // The first reading gives n = 1, so its default raw colour is (1, 10, 100).
    const int n = ++m_readings;
    if (withSpectrum) {
        QVector<float> samples(SpectrumData::kFullCount, static_cast<float>(n));
        spectrum = SpectrumData(380, 780, SpectrumData::kFullCount, samples.constData());
    }
    // With lostAtReading 3, readings 3, 4 and on give the null colour.
    const bool lost = lostAtReading > 0 && n >= lostAtReading;
    const CColor raw = failingReadings.contains(n) || lost ? CColor(nullColor)
                       : answer                            ? answer(n)
                                                           : CColor(n, 10.0 * n, 100.0 * n);
    const CColor result = correctColor(raw);
    if (onReading)
        onReading(n);
    return result;
}

bool ZeroDelaySensor::instrumentLost() const
{
    // Reads the same counter GetColor increments, so it turns true from the lost reading on.
    return lostAtReading > 0 && m_readings.load() >= lostAtReading;
}

// The meta-object code goes into this unit, so only tests that use this sensor need its library.
#include "moc_zerodelaysensor.cpp"
