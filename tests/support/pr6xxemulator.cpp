/*
 * Builds PR-6xx reply bytes from values and registers them as SerialEmulator rules. install()
 * answers identification and setup with fixed replies and shares a counter that M2 advances and D8
 * reads, so each light list follows the colour last measured. installScene() replaces those two
 * rules with its own counter and a script.
 */
#include "pr6xxemulator.h"

#include <QSharedPointer>

namespace pr6xxemulator {

QByteArray textReply(const QByteArray& text, int length)
{
    // The prefix and CR LF take 8 bytes, so the text is padded to length - 8: textReply("", 12) is
    // "00000," four blanks and CR LF. Longer text is not cut.
    return "00000," + text.leftJustified(qMax(0, length - 8), ' ') + "\r\n";
}

QByteArray measurement(const Xyz& c, int status)
{
    // Status -8 gives "-0008" and 8 gives "00008", with no values.
    if (status != 0)
        return (status < 0 ? "-" + QByteArray::number(-status).rightJustified(4, '0')
                           : QByteArray::number(status).rightJustified(5, '0'))
            + "\r\n";
    QByteArray body = "00000,0," + QByteArray::number(c.x, 'e', 3) + "," + QByteArray::number(c.y, 'e', 3) + ","
        + QByteArray::number(c.z, 'e', 3);
    return body.leftJustified(37, ' ') + "\r\n";
}

QByteArray list(const QVector<float>& values)
{
    QByteArray out = "00000,\r\n";
    for (float v : values)
        out += QByteArray::number(double(v), 'f', 3).rightJustified(5, ' ').left(5) + "\r\n";
    return out;
}

QVector<float> darkList(int lines)
{
    return QVector<float>(lines, 0.1f);
}

QVector<float> lightList(const Xyz& c, int lines)
{
    QVector<float> v(lines);
    for (int i = 0; i < lines; ++i)
        v[i] = float(0.1 + c.y / 100.0 * (1.0 + double(i) / lines));
    return v;
}

void install(SerialEmulator& emu, const QByteArray& serial, const QByteArray& model, const QList<Xyz>& colours)
{
    using Reply = SerialEmulator::Reply;
    const int lines = model == "PR-655" ? 128 : 256;
    emu.on("PHOTO\r", Reply(textReply("", 12)));
    emu.on("D110\r", Reply(textReply(serial, 16)));
    emu.on("D111\r", Reply(textReply(model, 14)));
    emu.on("SU1\r", Reply("00000\r\n"));
    emu.on("SE0\r", Reply("00\r\n"));
    // Starts at -1 so the first M2 takes colour 0; a D8 before any M2 clamps to colour 0 too.
    auto current = QSharedPointer<int>::create(-1);
    auto colourAt = [colours](int i) { return colours.isEmpty() ? Xyz{0, 0, 0} : colours.at(i % colours.size()); };
    emu.on("M2\r", [current, colourAt](const QByteArray&) {
        ++*current;
        return QList<Reply>{Reply(measurement(colourAt(*current)))};
    });
    emu.on("D9\r", Reply(list(darkList(lines))));
    emu.on("D8\r", [current, colourAt, lines](const QByteArray&) {
        return QList<Reply>{Reply(list(lightList(colourAt(qMax(0, *current)), lines)))};
    });
}

Xyz sceneAt(int n)
{
    return Xyz{25.0 + 0.5 * n, 26.0 + 0.5 * n, 27.0 + 0.5 * n};
}

void installScene(SerialEmulator& emu, const QByteArray& serial, const QByteArray& model, Script script)
{
    using Reply = SerialEmulator::Reply;
    install(emu, serial, model, {});
    const int lines = model == "PR-655" ? 128 : 256;
    auto sent = QSharedPointer<int>::create(0);
    // Replaces the M2 rule of install(); n counts from 1, and a D8 before any M2 uses sceneAt(0).
    emu.on("M2\r", [sent, script](const QByteArray&) {
        const int n = ++*sent;
        return script(n, measurement(sceneAt(n)));
    });
    emu.on("D8\r", [sent, lines](const QByteArray&) {
        return QList<Reply>{Reply(list(lightList(sceneAt(*sent), lines)))};
    });
}

} // namespace pr6xxemulator
