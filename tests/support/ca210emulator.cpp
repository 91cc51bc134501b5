/*
 * Builds the fixed-length byte replies of the CA-210 serial protocol and installs them on a
 * SerialEmulator as canned replies or as handlers that count the "XYZ" commands.
 */
#include "ca210emulator.h"

#include <QSharedPointer>

namespace ca210emulator {

QByteArray status(int error)
{
    if (error < 0)
        return "OK00\r";
    // An error of 5 gives "ER05\r". The cut to 5 bytes keeps the length fixed for the reader.
    return ("ER" + QByteArray::number(error).rightJustified(2, '0') + "\r").leftJustified(5, ' ', true);
}

QByteArray identity(const QByteArray& model, const QByteArray& serialWord)
{
    // Field 2: "X <model>" then 11 blanks (10 empty words) then the serial word as word 12.
    const QByteArray field2 = "X " + model + QByteArray(11, ' ') + serialWord;
    // With a one-letter model and a 14-byte serial word, the parts total 6 + 28 + 3 = 37 bytes, so
    // nothing is padded or cut.
    return ("OK00,," + field2 + ",\r\n").leftJustified(37, ' ', true);
}

QByteArray measurement(const Xyz& c, const QByteArray& prefix)
{
    const QByteArray tail = prefix.startsWith('\r') ? QByteArray() : QByteArray("\r");
    QByteArray values = QByteArray::number(c.x, 'f', 4) + ";" + QByteArray::number(c.y, 'f', 4) + ";"
        + QByteArray::number(c.z, 'f', 4);
    // Room for the values, so that the whole reply is 38 bytes. For "OK00": 38 - 4 - 4 - 1 = 29. A
    // prefix that begins with CR needs no trailing CR, so "\rOK05" also leaves 29.
    const int room = 38 - prefix.size() - 4 - tail.size();
    values = values.rightJustified(room, ' ', true);
    return prefix + ",P1 " + values + tail;
}

void install(SerialEmulator& emu, const QByteArray& serialWord, const QList<Xyz>& colours)
{
    using Reply = SerialEmulator::Reply;
    for (const char* cmd : {"COM,1\r\n", "MDS,7\r\n", "SCS,3\r\n", "ARS,2.5,2.5\r\n", "COM,0\r\n"})
        emu.on(cmd, Reply(status()));
    emu.on("IDO\r\n", Reply(identity("M", serialWord)));
    auto next = QSharedPointer<int>::create(0);
    emu.on("XYZ\r\n", [colours, next](const QByteArray&) {
        // The shared counter wraps modulo the list, so the colours repeat in a cycle. An empty
        // list gives zeros.
        const Xyz c = colours.isEmpty() ? Xyz{0, 0, 0} : colours.at((*next)++ % colours.size());
        return QList<Reply>{Reply(measurement(c))};
    });
}

Xyz sceneAt(int n)
{
    return Xyz{25.0 + 0.5 * n, 26.0 + 0.5 * n, 27.0 + 0.5 * n};
}

void installScene(SerialEmulator& emu, const QByteArray& serialWord, Script script)
{
    install(emu, serialWord, {});
    auto sent = QSharedPointer<int>::create(0);
    // The counter starts at 1 with the first "XYZ" sent to this handler, so n matches sceneAt(n).
    emu.on("XYZ\r\n", [sent, script](const QByteArray&) {
        const int n = ++*sent;
        return script(n, measurement(sceneAt(n)));
    });
}

} // namespace ca210emulator
