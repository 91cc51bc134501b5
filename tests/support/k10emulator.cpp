/*
 * Encodes emulated K-10 replies: a value packed into three bytes, a 613-byte information block
 * carrying a serial, and a 15-byte measurement reply. install() and installScene() register a
 * handler for "\rN5\r" that shares a counter, which picks the colour or scene for each command.
 */
#include "k10emulator.h"

#include <QSharedPointer>

#include <algorithm>
#include <cmath>

namespace k10emulator {

QByteArray packValue(double v)
{
    // The negated test also catches NaN. Zero, negative values and NaN give three zero bytes.
    if (!(v > 0.0))
        return QByteArray(3, '\0');
    int e = 0;
    const double f = std::frexp(v, &e); // v = f 2^e, 0.5 <= f < 1, so m = f / 2 at exponent e + 1
    // The value equals mantissa/65536 times 2^exponent. For v = 1, frexp gives f = 0.5 and e = 1,
    // so the mantissa is 16384 and the exponent is 2.
    int mantissa = int(std::lround(f / 2.0 * 65536.0));
    // An f just under 1 rounds to 32768, which would overflow 15 bits, so it is clamped.
    mantissa = std::min(mantissa, 0x7FFF);
    const int exponent = e + 1;
    QByteArray out(3, '\0');
    out[0] = char((mantissa >> 8) & 0x7F);
    out[1] = char(mantissa & 0xFF);
    // Only the low byte of the exponent is kept, so a negative exponent is stored as a
    // two's-complement byte.
    out[2] = char(exponent & 0xFF);
    return out;
}

QByteArray infoBlock(const QByteArray& serial)
{
    QByteArray block(613, 'i');
    // The serial is padded with spaces or cut to 7 bytes, which overwrite bytes 9 to 15, so the
    // block stays 613 bytes long.
    block.replace(9, 7, serial.leftJustified(7, ' ', true));
    return block;
}

QByteArray measurement(const Xyz& c, const QByteArray& prefix)
{
    // Two prefix bytes, nine value bytes and four zero bytes make 15.
    return prefix.left(2) + packValue(c.x) + packValue(c.y) + packValue(c.z) + QByteArray("\0\0\0\0", 4);
}

void install(SerialEmulator& emu, const QByteArray& serial, const QList<Xyz>& colours)
{
    emu.on("\rP4\r", SerialEmulator::Reply(infoBlock(serial)));
    auto next = QSharedPointer<int>::create(0);
    emu.on("\rN5\r", [colours, next](const QByteArray&) {
        // The post-increment makes the first command give colour 0.
        const Xyz c = colours.isEmpty() ? Xyz{0, 0, 0} : colours.at((*next)++ % colours.size());
        return QList<SerialEmulator::Reply>{SerialEmulator::Reply(measurement(c))};
    });
}

Xyz sceneAt(int n)
{
    return Xyz{25.0 + 0.5 * n, 26.0 + 0.5 * n, 27.0 + 0.5 * n};
}

void installScene(SerialEmulator& emu, const QByteArray& serial, Script script)
{
    emu.on("\rP4\r", SerialEmulator::Reply(infoBlock(serial)));
    auto sent = QSharedPointer<int>::create(0);
    emu.on("\rN5\r", [script, sent](const QByteArray&) {
        // The counter moves on every command, whatever `script` returns.
        const int n = ++*sent;
        return script(n, measurement(sceneAt(n)));
    });
}

} // namespace k10emulator
