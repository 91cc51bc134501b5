/*
 * Turns the CR instruments' reply bytes and text into values. lineEnd frames a line in received
 * bytes, field splits a reply at ':', and the value readers take field 4, refusing missing,
 * non-numeric or out-of-range values. resampleSpectrum places a spectrum's values on the 380..780
 * nm grid of 401 values. The functions keep no state, so they can be called in any order.
 */
#include "sensors/crprotocol.h"

#include <algorithm>
#include <cmath>

namespace cr {

int lineEnd(const QByteArray& buffer)
{
    // The search starts at index 1 so that a CR at index 0 never ends a line, since a line needs
    // one byte before its CR; the bound keeps the LF inside the buffer.
    for (int i = 1; i + 1 < buffer.size(); ++i) {
        if (buffer[i] == '\r' && buffer[i + 1] == '\n')
            return i;
    }
    return -1;
}

bool isSuccess(const QString& line)
{
    return line.startsWith(QLatin1String("OK"));
}

bool field(const QString& line, int number, QString* out)
{
    // Dropping empty parts shifts the numbering: "OK::A" has only two fields, "OK" and "A".
    const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (number < 1 || number > parts.size())
        return false;
    *out = parts.at(number - 1);
    return true;
}

bool entryName(const QString& line, QString* out)
{
    const QStringList parts = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    *out = parts.at(1);
    return true;
}

bool listCount(const QString& line, bool firstOfList, int* out)
{
    QString value;
    if (!field(line, 4, &value))
        return false;
    if (firstOfList) {
        // A first-of-list reply such as "3,Off" yields the count 3.
        const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return false;
        value = parts.first();
    }
    bool ok = false;
    const int n = value.trimmed().toInt(&ok, 10);
    if (!ok || n > kMaxListCount)
        return false;
    *out = n;
    return true;
}

bool leadingNumber(const QString& line, double* out)
{
    QString value;
    if (!field(line, 4, &value))
        return false;
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    bool ok = false;
    const double v = parts.first().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

namespace {

bool numbers(const QString& line, int needed, QVector<double>* out)
{
    QString value;
    if (!field(line, 4, &value))
        return false;
    const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < needed)
        return false;
    out->clear();
    for (const QString& p : parts) {
        bool ok = false;
        const double v = p.trimmed().toDouble(&ok);
        // An unreadable part becomes NaN instead of failing the line, so each caller checks only
        // the positions it needs; parseSpectrumHeader never looks at the step in v[2].
        out->append(ok && std::isfinite(v) ? v : std::nan(""));
    }
    return true;
}

} // namespace

bool parseXyz(const QString& line, double* x, double* y, double* z)
{
    QVector<double> v;
    if (!numbers(line, 3, &v) || std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]))
        return false;
    *x = v[0];
    *y = v[1];
    *z = v[2];
    return true;
}

bool parseSpectrumHeader(const QString& line, int* start, int* end, int* count)
{
    QVector<double> v;
    if (!numbers(line, 4, &v) || std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[3]))
        return false;
    constexpr double kLimit = 100000; // nm; keeps the truncation inside int
    // The count bounds refuse any value that truncates to 0 or above kMaxSpectrumCount; 4096.5
    // passes and becomes 4096.
    if (std::abs(v[0]) > kLimit || std::abs(v[1]) > kLimit || v[3] < 1 || v[3] >= kMaxSpectrumCount + 1)
        return false;
    *start = int(v[0]);
    *end = int(v[1]);
    *count = int(v[3]);
    return true;
}

float spectrumValue(const QString& line)
{
    bool ok = false;
    const float v = line.trimmed().toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

bool isLowLightError(const QString& line)
{
    QString code;
    return field(line, 2, &code) && (code.startsWith(QLatin1String("-304")) || code.startsWith(QLatin1String("-305")));
}

int clampSyncFreq(int f, double min, double max)
{
    // Clamping to ±1e9 before truncation keeps both int conversions in range. With min 50 and max
    // 20, f = 30 is first raised to 50 and then lowered to 20.
    const double lo = std::trunc(std::clamp(min, -1e9, 1e9));
    const double hi = std::trunc(std::clamp(max, -1e9, 1e9));
    int value = f;
    if (value < lo)
        value = int(lo);
    if (hi <= value)
        value = int(hi);
    return value;
}

QVector<float> resampleSpectrum(const QVector<float>& values, int start, int end)
{
    constexpr int kFirst = 380;
    constexpr int kCount = 401;
    if (start == kFirst && end == kFirst + kCount - 1 && values.size() == kCount)
        return values;
    QVector<float> out(kCount, 0.0f);
    const int n = values.size();
    if (n == 0)
        return out;
    // For start 380, end 780 and 81 values, step is 5. At 382 nm, t = 0.4, i = 0 and f = 0.4, so
    // the result is 0.6·v0 + 0.4·v1.
    const double step = n > 1 ? double(end - start) / (n - 1) : 0.0;
    for (int j = 0; j < kCount; ++j) {
        const double nm = kFirst + j;
        // With one value, or with end not above start, only the wavelength equal to start receives
        // a value.
        if (n == 1 || step <= 0.0) {
            if (nm == start)
                out[j] = values[0];
            continue;
        }
        double t = (nm - start) / step;
        // The 1e-9 tolerance keeps the end wavelengths despite rounding, and the clamp then pulls
        // t back into 0..n-1.
        if (t < -1e-9 || t > n - 1 + 1e-9)
            continue; // outside what the instrument measured
        t = std::clamp(t, 0.0, double(n - 1));
        const int i = std::min(int(t), n - 1);
        const double f = t - i;
        out[j] = float(i + 1 < n ? values[i] * (1 - f) + values[i + 1] * f : values[i]);
    }
    return out;
}

} // namespace cr
