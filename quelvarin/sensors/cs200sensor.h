#pragma once
// CS200Sensor: the CS-200 colour meter over USB through its maker's library "kmsecs200.dll",
// bound at run time by name (platform/runtimelibrary.h). The protocol (commands and replies) is
// cs200protocol.h; this class sends the commands through the library:
//   int_usb(dev) -> int 0 = connected      end_usb(dev)
//   write64_usb(dev, bytes*, 1, count)     read64_usb(dev, buffer*, 1, 250)
// X, Y, Z only. startMeasure starts the measurement and sets measureDelay from the measuring
// time the meter announces; GetColor asks for the result until it is ready (bounded). A reading
// whose start the meter refused takes no result. A measurement a stop cut short (or that stayed
// not ready past the deadline) is aborted with MES,0; one the meter would not abort is waited out
// before the next start, so that the meter neither refuses that start nor hands the stopped
// patch's result to the next reading.

#include "sensors/sensor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QLibrary>

class CS200Sensor : public CSensor
{
    Q_OBJECT

public:
    explicit CS200Sensor(QObject* parent = nullptr);
    ~CS200Sensor() override;

    bool init() override;
    void close() override;
    // measureDelay := requestMeasurement(); returns it. A measurement still owed is waited out
    // first; nothing starts (0) once the operator stopped, also when the stop ends that wait.
    int startMeasure() override;
    void stopMeasure() override; // MES,0; nothing checked
    // correctColor(readXYZ()); the null colour, without asking the meter, after a failed start.
    CColor GetColor() override;

    bool win32_init();
    // MES,1: the engine's wait in ms (0 when the meter did not accept, and the reading then
    // takes no result).
    int requestMeasurement();
    // MDR,3 until ready: the colour, 0,0,0 for ER21, the null colour for anything else or when
    // the meter stays not ready past the deadline or the operator stops; a measurement of this
    // driver's start that is given up then is aborted.
    CColor readXYZ();
    // RMT,0, link closed, library unloaded; nothing when the library is not loaded.
    void shutdown();

    static constexpr char kLibraryName[] = "kmsecs200.dll";

    QLibrary library;

private:
    // Sends `command` and returns the reply text (empty when the library wrote nothing).
    QByteArray exchange(const char* command);
    void message(const QString& text);
    // Ends a measurement that is given up while the meter still measures (MES,0). When the meter
    // does not take the abort, the measurement is owed: the next start waits for its end.
    void abortMeasurement();
    // Before a start: waits until a measurement the meter would not abort is over (within its
    // announced time and a margin). False when a stop ended the wait: the measurement is still
    // owed, and no new one may start under it.
    bool waitOutStoppedMeasurement();

    using OpenFn = int (*)(int device);
    using CloseFn = void (*)(int device);
    using WriteFn = void (*)(int device, const char* bytes, int mode, int count);
    using ReadFn = void (*)(int device, char* buffer, int mode, int size);
    struct Entries
    {
        OpenFn open = nullptr;
        CloseFn close = nullptr;
        WriteFn write = nullptr;
        ReadFn read = nullptr;
        bool complete() const { return open && close && write && read; }
    };
    Entries entries;

    // What the last startMeasure left for GetColor.
    enum class Start {
        None,      // none asked for: GetColor reads what the meter has
        Announced, // the meter measures: its result is due within the announced time
        Failed,    // refused, failed or stopped: no measurement of this reading runs
    };
    Start m_start = Start::None;
    // The announced measuring time of the last measurement started, and since when it runs.
    int m_measuringMs = 0;
    QElapsedTimer m_measureClock;
    // That measurement was given up and the meter would not abort it.
    bool m_owedMeasurement = false;
};
