#pragma once
// CS2000Sensor: the CS-2000 spectroradiometer on a serial port (protocol in cs2000protocol.h).
// init() enters remote mode and reads the serial number; startMeasure() starts a measurement and
// makes the engine wait the time the instrument announces; GetColor() waits for the end of the
// measurement and reads X, Y, Z and the 401-value spectrum (380..780 nm); close() leaves remote
// mode. Once the operator stopped (stopRequested()), no measurement starts and GetColor() gives
// the null colour without asking anything more, aborting a measurement the stop cut short.

#include "sensors/cs2000protocol.h"
#include "sensors/sensor.h"

#include <QElapsedTimer>

#include <memory>

namespace platform {
class SerialLine;
}

class CS2000Sensor : public CSensor
{
    Q_OBJECT

public:
    // The waits of the driver; tests shorten them.
    struct Timing
    {
        int readTimeoutMs = cs2000::kReadTimeoutMs;
        int shortDeadlineMs = cs2000::kShortDeadlineMs;
        int measureDeadlineMs = cs2000::kMeasureDeadlineMs;
        int measureMarginMs = cs2000::kMeasureMarginMs;
    };

    explicit CS2000Sensor(QObject* parent = nullptr);
    ~CS2000Sensor() override;

    bool init() override;
    void close() override;
    int startMeasure() override;
    void stopMeasure() override;
    CColor GetColor() override;
    // The serial line failed under the driver: the instrument hung up or its adapter vanished.
    bool instrumentLost() const override;
    // Hands the check to the serial line as well, so that a stop ends a read under way.
    void setStopCheck(std::function<bool()> check) override;

    // One exchange with the short deadline (the instrument answers at once).
    bool doCmd(Cs2000Cmd& cmd);
    // One exchange: send (after discarding what waits unread and an answer an earlier exchange
    // still owes: see SerialLine), then wait up to `deadlineMs` for the reply to begin. True when a
    // reply of exactly the expected length came and its handler accepts it; otherwise false, and
    // when no whole reply came the exchange failed: its rest is discarded before the next command.
    // A reply awaited without a command (the end of a measurement) discards nothing first.
    bool doCmd(Cs2000Cmd& cmd, int deadlineMs);

    Timing timing;
    std::unique_ptr<platform::SerialLine> port;

private:
    // What the last startMeasure left for GetColor.
    enum class Start {
        None,      // none asked for: GetColor waits for an end within the long wait
        Announced, // the instrument measures: its end is due within the announced time
        Failed,    // refused or failed: no measurement runs, so no end will come
        Cut,       // a stop cut the exchange short: a measurement may be running
    };
    // Ends a measurement a stop cut short ("MEAS,0"): what the abort and the measurement it ends
    // answer (the acknowledgement, the end status, and the start's reply when the stop cut that)
    // is owed and discarded before the next command, which then need not wait for the end of the
    // measurement, up to minutes in the dark, yet never takes its end status for its own reply.
    void abortStoppedMeasurement(Start start);

    Start m_start = Start::None;
    // The announced time and when it was announced.
    int m_announcedMs = 0;
    QElapsedTimer m_measureClock;
};
