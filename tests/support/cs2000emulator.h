#pragma once
// The CS-2000 spectroradiometer for the serial emulator: its replies built from values, and a
// standard instrument that identifies itself, announces a measuring time, ends the measurement
// by itself and delivers a list of colours in turn with their spectra.

#include "serialemulator.h"

#include <QByteArray>
#include <QList>
#include <QVector>

#include <functional>

namespace cs2000emulator {

struct Xyz
{
    double x, y, z;
};

// "OK00" CR LF, or "ER<nn>" CR LF (6 bytes).
QByteArray status(int error = -1);
// "OK00,<sss>" CR LF (10 bytes).
QByteArray measureReply(int seconds);
// "OK00,CS-2000,V1,<serialItem>" CR LF: 26 bytes for an 8-byte serial item.
QByteArray identity(const QByteArray& serialItem);
// "OK00,<X>,<Y>,<Z>" CR LF, 36 bytes (values >= 0 written as %.3e).
QByteArray colorimetric(const Xyz& c);
// Block 1..4 of a 401-value spectrum: "OK00," and 100 (block 4: 101) values, CR LF.
QByteArray block(int number, const QVector<float>& spectrum);
// The spectrum the standard instrument delivers with colour `c`: Y/100 * (1 + i/400).
QVector<float> spectrumOf(const Xyz& c);

// Remote on/off, identification with `serialItem`, "MEAS,1" answered with `seconds` and, after
// `endDelayMs`, the end of the measurement; the values and spectrum of the next colour of
// `colours` (in turn, from the first again after the last); "MEAS,0" acknowledged, ending a
// measurement under way at once (its end goes out, then the acknowledgement).
void install(SerialEmulator& emu, const QByteArray& serialItem, const QList<Xyz>& colours, int seconds = 1,
             int endDelayMs = 0);

// The scene of measurement n (the n-th "MEAS,1" the instrument took, from 1): brighter by 0.5 with
// every measurement, so that a reading tells which measurement it belongs to.
Xyz sceneAt(int n);
// What the instrument answers to the n-th "MEAS,1" it takes, whose own answer is `good` (the
// measuring time and, after it, the end).
using Script = std::function<QList<SerialEmulator::Reply>(int n, const QList<SerialEmulator::Reply>& good)>;
// The standard instrument of install(), whose values and spectrum are those of sceneAt(n) for the
// measurement n last started, and whose "MEAS,1" is answered through `script`.
void installScene(SerialEmulator& emu, const QByteArray& serialItem, int seconds, Script script);

} // namespace cs2000emulator
