/*
 * Builds the byte replies of an emulated CS-2000 and registers them on a SerialEmulator by command
 * text. Each reply starts with "OK00" or "ERnn", adds comma-separated fields and ends in CR LF,
 * and numbers go out in scientific notation with three decimals. install() gives fixed replies and
 * two reading handlers that share one counter, so a colorimetric read picks the colour and the
 * spectral blocks read after it reuse it. installScene() calls install() first, then registers
 * "MEAS,1" and the reads again with handlers that share a measurement counter and take their
 * values from sceneAt().
 */
#include "cs2000emulator.h"

#include <QSharedPointer>
#include <QStringList>

namespace cs2000emulator {

namespace {

QByteArray number(double v)
{
    // For example, 25.5 becomes "2.550e+01".
    return QByteArray::number(v, 'e', 3);
}

} // namespace

QByteArray status(int error)
{
    // Any negative code, the default -1 included, means success.
    if (error < 0)
        return "OK00\r\n";
    // Codes are padded to two digits but never cut: 5 gives "ER05", and 123 gives "ER123".
    return "ER" + QByteArray::number(error).rightJustified(2, '0') + "\r\n";
}

QByteArray measureReply(int seconds)
{
    // Seven seconds gives "OK00,007".
    return "OK00," + QByteArray::number(seconds).rightJustified(3, '0') + "\r\n";
}

QByteArray identity(const QByteArray& serialItem)
{
    return "OK00,CS-2000,V1," + serialItem + "\r\n";
}

QByteArray colorimetric(const Xyz& c)
{
    return "OK00," + number(c.x) + "," + number(c.y) + "," + number(c.z) + "\r\n";
}

QByteArray block(int n, const QVector<float>& spectrum)
{
    // Block n starts at index (n-1)*100, and only block 4 takes 101 values, so blocks 1 to 4 cover
    // indices 0 to 400. Indices past the end of `spectrum` are sent as 0.
    const int first = (n - 1) * 100;
    const int count = n == 4 ? 101 : 100;
    QList<QByteArray> values;
    for (int i = first; i < first + count; ++i)
        values << number(i < spectrum.size() ? spectrum[i] : 0.0);
    QByteArray out = "OK00,";
    for (int i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out + "\r\n";
}

QVector<float> spectrumOf(const Xyz& c)
{
    QVector<float> s(401);
    for (int i = 0; i < 401; ++i)
        s[i] = float(c.y / 100.0 * (1.0 + i / 400.0));
    return s;
}

void install(SerialEmulator& emu, const QByteArray& serialItem, const QList<Xyz>& colours, int seconds,
             int endDelayMs)
{
    using Reply = SerialEmulator::Reply;
    emu.on("RMTS,1\r\n", Reply(status()));
    emu.on("RMTS,0\r\n", Reply(status()));
    emu.on("IDDR\r\n", Reply(identity(serialItem)));
    emu.on("MEAS,1\r\n", QList<Reply>{Reply(measureReply(seconds)), Reply(status()).after(endDelayMs)});
    emu.on("MEAS,0\r\n", Reply(status()).cuttingShort());
    // The colour of the current measurement: advanced by each colorimetric read, kept for the
    // spectral blocks that follow it.
    auto current = QSharedPointer<int>::create(-1);
    // The index wraps around the list, and an empty list gives zeros for every read.
    auto colourAt = [colours](int i) { return colours.isEmpty() ? Xyz{0, 0, 0} : colours.at(i % colours.size()); };
    emu.on("MEDR,2,0,01\r\n", [current, colourAt](const QByteArray&) {
        // The counter starts at -1, so the first colorimetric read gives colour 0.
        ++*current;
        return QList<Reply>{Reply(colorimetric(colourAt(*current)))};
    });
    for (int n = 1; n <= 4; ++n) {
        emu.on("MEDR,1,0,0" + QByteArray::number(n) + "\r\n", [current, colourAt, n](const QByteArray&) {
            // Blocks read before any colorimetric read fall back to colour 0, because qMax lifts
            // the counter from -1.
            return QList<Reply>{Reply(block(n, spectrumOf(colourAt(qMax(0, *current)))))};
        });
    }
}

Xyz sceneAt(int n)
{
    return Xyz{25.0 + 0.5 * n, 26.0 + 0.5 * n, 27.0 + 0.5 * n};
}

void installScene(SerialEmulator& emu, const QByteArray& serialItem, int seconds, Script script)
{
    using Reply = SerialEmulator::Reply;
    install(emu, serialItem, {}, seconds);
    auto measurement = QSharedPointer<int>::create(0);
    emu.on("MEAS,1\r\n", [measurement, seconds, script](const QByteArray&) {
        // The count goes up before `script` runs, so the first "MEAS,1" is n = 1. `good` holds the
        // measuring time followed by the end of the measurement, with no delay.
        return script(++*measurement, QList<Reply>{Reply(measureReply(seconds)), Reply(status())});
    });
    emu.on("MEDR,2,0,01\r\n", [measurement](const QByteArray&) {
        // The reads follow the measurement last started. Before any start, n is 0 and the values
        // are sceneAt(0) = 25, 26, 27.
        return QList<Reply>{Reply(colorimetric(sceneAt(*measurement)))};
    });
    for (int n = 1; n <= 4; ++n) {
        emu.on("MEDR,1,0,0" + QByteArray::number(n) + "\r\n", [measurement, n](const QByteArray&) {
            return QList<Reply>{Reply(block(n, spectrumOf(sceneAt(*measurement))))};
        });
    }
}

} // namespace cs2000emulator
