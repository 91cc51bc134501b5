/*
 * Emulates the CR-100/CR-250 serial protocol: it builds reply lines and installs canned replies
 * and measurement handlers on a SerialEmulator. The measurement handlers share a reading counter
 * advanced by "M".
 */
#include "cremulator.h"

#include <QHash>
#include <QSharedPointer>

namespace cremulator {

QByteArray ok(const QByteArray& keyword, const QByteArray& value)
{
    return "OK:0:" + keyword + ":" + value + "\r\n";
}

QByteArray list(const QByteArray& keyword, const QList<QByteArray>& names, bool countFirstOfList)
{
    const QByteArray count = QByteArray::number(names.size());
    // The flag turns the count field into "<n>,entries". list("Matrix", {"MatA","MatB"}, true)
    // begins "OK:0:Matrix:2,entries".
    QByteArray out = ok(keyword, countFirstOfList ? count + ",entries" : count);
    for (int i = 0; i < names.size(); ++i)
        out += QByteArray::number(i) + "," + names[i] + "\r\n";
    return out;
}

float spectrumValue(const Xyz& c, double nm)
{
    // With Y = 100, this gives 1.0 at 780 nm and 0.5 at 390 nm.
    return float(c.y / 100.0 * nm / 780.0);
}

QByteArray spectrum(const Xyz& c, int stepNm)
{
    // 380 .. 780 nm inclusive: 401 values at 1 nm, 101 values at 4 nm.
    const int count = 400 / stepNm + 1;
    QByteArray out = ok("Spectrum", "380,780," + QByteArray::number(stepNm) + "," + QByteArray::number(count));
    for (int i = 0; i < count; ++i)
        out += QByteArray::number(double(spectrumValue(c, 380 + i * stepNm)), 'f', 6) + "\r\n";
    return out;
}

void install(SerialEmulator& emu, const Options& o, const QList<Xyz>& colours)
{
    using Reply = SerialEmulator::Reply;
    emu.on("RC ID\r", Reply(ok("ID", o.serial)));
    emu.on("RC Model\r", Reply(ok("Model", o.model)));
    emu.on("RC UserCalibMode\r", Reply(list("UserCalibMode", {"None", "Matrix", "Match"})));
    emu.on("RS UserCalibMode\r", Reply(ok("UserCalibMode", "Matrix")));
    emu.on("RC Matrix\r", Reply(list("Matrix", {"MatA", "MatB"}, true)));
    emu.on("RS Matrix\r", Reply(ok("Matrix", "1")));
    emu.on("RC Match\r", Reply(ok("Match", "None")));
    emu.on("RC Speed\r", Reply(list("Speed", {"Slow", "Normal", "Fast"})));
    emu.on("RS Speed\r", Reply(ok("Speed", "Normal")));
    emu.on("RC SyncMode\r", Reply(list("SyncMode", {"None", "Auto", "Manual"})));
    emu.on("RS SyncMode\r", Reply(ok("SyncMode", o.syncMode)));
    emu.on("RS SyncFreq\r", Reply(ok("SyncFreq", "60.5 Hz")));
    emu.on("RC MinSyncFreq\r", Reply(ok("MinSyncFreq", "10.0 Hz")));
    emu.on("RC MaxSyncFreq\r", Reply(ok("MaxSyncFreq", "240.9 Hz")));
    for (const char* keyword : {"UserCalibMode", "Matrix", "Match", "SyncMode", "Speed", "SyncFreq"}) {
        // Only v = -1 .. 5 and 10, 50, 240 and 300 are registered for each keyword; any other "SM"
        // command gets no reply from here.
        for (int v = -1; v <= 300; ++v) {
            if (v > 5 && v != 10 && v != 50 && v != 240 && v != 300)
                continue;
            emu.on("SM " + QByteArray(keyword) + " " + QByteArray::number(v) + "\r", Reply(ok(keyword, "Set")));
        }
    }
    // The counter starts at -1, so the first "M" selects colour 0. qMax keeps a read made before
    // any "M" on colour 0 as well.
    auto current = QSharedPointer<int>::create(-1);
    auto colourAt = [colours](int i) { return colours.isEmpty() ? Xyz{0, 0, 0} : colours.at(i % colours.size()); };
    emu.on("M\r", [current](const QByteArray&) {
        ++*current;
        return QList<Reply>{Reply(ok("M", "Done"))};
    });
    emu.on("RM XYZ\r", [current, colourAt](const QByteArray&) {
        const Xyz c = colourAt(qMax(0, *current));
        return QList<Reply>{Reply(ok("XYZ", QByteArray::number(c.x) + "," + QByteArray::number(c.y) + ","
                                                 + QByteArray::number(c.z)))};
    });
    const int step = o.spectrumStepNm;
    emu.on("RM Spectrum\r", [current, colourAt, step](const QByteArray&) {
        return QList<Reply>{Reply(spectrum(colourAt(qMax(0, *current)), step))};
    });
}

Xyz sceneAt(int n)
{
    return Xyz{25.0 + 0.5 * n, 26.0 + 0.5 * n, 27.0 + 0.5 * n};
}

void installScene(SerialEmulator& emu, const Options& o, Script script)
{
    install(emu, o, {});
    struct Counts
    {
        int readings = 0; // "M" received
        QHash<QByteArray, int> commands;
    };
    auto counts = QSharedPointer<Counts>::create();
    const int step = o.spectrumStepNm;
    auto answer = [counts, script, step](const QByteArray& command) {
        // The reading counter moves before the scene is taken, so an "M" and the reads after it
        // use sceneAt(n). A read before any "M" gets sceneAt(0).
        if (command == "M\r")
            ++counts->readings;
        // The occurrence count is kept separately for each command text, starting at 1.
        const int occurrence = ++counts->commands[command];
        const Xyz c = sceneAt(counts->readings);
        QByteArray good;
        if (command == "M\r")
            good = ok("M", "Done");
        else if (command == "RM XYZ\r")
            good = ok("XYZ", QByteArray::number(c.x) + "," + QByteArray::number(c.y) + "," + QByteArray::number(c.z));
        else
            good = spectrum(c, step);
        return script(command, occurrence, good);
    };
    for (const char* command : {"M\r", "RM XYZ\r", "RM Spectrum\r"})
        emu.on(command, answer);
}

} // namespace cremulator
