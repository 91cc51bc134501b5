#include "sensors/cs2000sensor.h"

#include "platform/logging.h"
#include "platform/serialline.h"
#include "sensors/serialinstrument.h"

#include <QDebug>

CS2000Sensor::CS2000Sensor(QObject* parent)
    : CSensor(parent)
    , port(std::make_unique<platform::SerialLine>())
{
    name = sensorModelName(SensorModel::CS2000);
    caps |= SensorCaps::SerialPort | SensorCaps::Spectrum;
    spectrum = zeroSpectrum();
}

CS2000Sensor::~CS2000Sensor() = default;

bool CS2000Sensor::doCmd(Cs2000Cmd& cmd)
{
    return doCmd(cmd, timing.shortDeadlineMs);
}

bool CS2000Sensor::doCmd(Cs2000Cmd& cmd, int deadlineMs)
{
    const platform::SerialExchange exchange(*port);
    // An error code belongs to the exchange that read it.
    cmd.errorCode = -1;
    if (!cmd.command.isEmpty() && port->sendCommand(cmd.command) < cmd.command.size())
        return false;
    // The reply must begin within the deadline and then flow on: at 9600 baud the longest one
    // takes about a second, with no pause longer than the read time-out.
    const int transferMs = timing.readTimeoutMs + 2 * cmd.replyLength;
    const QByteArray reply = port->readReply(cmd.replyLength, deadlineMs, timing.readTimeoutMs, deadlineMs + transferMs);
    if (reply.size() == cmd.replyLength && cs2000::replyWhole(reply))
        return cmd.handler(reply);
    // None, shorter, or longer (no CR LF where it must end; its tail is still on the line): either
    // way not the reply this command awaits. What is still on its way of it is discarded before
    // the next command, so that it cannot answer that one.
    qCDebug(platform::sensorLog) << "CS2000" << cmd.command << "reply of" << reply.size()
                                 << "bytes, expected" << cmd.replyLength << "ending in CR LF";
    port->replyFailed();
    return false;
}

bool CS2000Sensor::init()
{
    const platform::SerialConfig line{cs2000::kBaudRate, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                                      QSerialPort::NoFlowControl, timing.readTimeoutMs};
    if (!openInstrumentPort(*port, line, QStringLiteral("Can't open %1"))) {
        connected = false;
        return false;
    }

    // Every answer ends with CR LF: answers that come together are told apart.
    port->setAnswerEnd(cs2000::kReplyEnd);
    // Entering remote mode is the first reply that can tell the instrument's own from an answer
    // it still owed from before (the end of a stopped measurement, "OK00" too).
    Cs2000Cmd remote(cs2000::kRemoteOn, cs2000::kStatusLength);
    if (!firstExchangeAfterOpen(*port, [&] { return doCmd(remote); }, [this] { return stopRequested(); },
                                timing.shortDeadlineMs + timing.readTimeoutMs)) {
        connected = false;
        return false;
    }
    Cs2000ID id;
    if (doCmd(id))
        serialNumber = id.serial;
    connected = true;
    return true;
}

void CS2000Sensor::close()
{
    // Leaving remote mode (its reply is not acted on) waits only briefly for what the instrument
    // still owes and for its own reply: a close must wait neither for the end of a measurement nor
    // for a silent instrument. What has not come stays owed to the port, for the next connect.
    port->farewell(cs2000::kRemoteOff, cs2000::kStatusLength, platform::SerialLine::kFarewellMs);
    port->close();
    m_start = Start::None;
    CSensor::close();
}

int CS2000Sensor::startMeasure()
{
    Cs2000MEAS meas;
    // Once the operator stopped, no measurement starts.
    if (stopRequested()) {
        m_start = Start::Failed;
        return 0;
    }
    if (!doCmd(meas)) {
        m_start = stopRequested() ? Start::Cut : Start::Failed;
        return 0;
    }
    measureDelay = meas.measureTime;
    m_start = Start::Announced;
    m_announcedMs = meas.measureTime;
    m_measureClock.start();
    return meas.measureTime;
}

void CS2000Sensor::stopMeasure()
{
    Cs2000Cmd abort(cs2000::kMeasureAbort, cs2000::kStatusLength);
    doCmd(abort);
}

void CS2000Sensor::abortStoppedMeasurement(Start start)
{
    const platform::SerialExchange exchange(*port);
    // What the stop left owed comes at once now, or not at all: the end status of the measurement,
    // which the abort brings out within a short time, and the start's own reply when the stop cut
    // that short.
    port->limitOwedWait(0);
    port->replyFailed(cs2000::kEndAfterAbortMs);
    if (start == Start::Cut)
        port->oweAnother(cs2000::kEndAfterAbortMs);
    // Written at once: the wait for the end of the measurement is what the abort cuts short.
    port->write(cs2000::kMeasureAbort);
    // Its acknowledgement comes at once.
    port->replyFailed(0);
}

CColor CS2000Sensor::GetColor()
{
    // A reading carries its own spectrum or none, never an earlier reading's: a measurement that
    // failed or was stopped, or whose values failed, leaves none.
    spectrum = zeroSpectrum();
    const Start start = m_start;
    m_start = Start::None;
    // A start that failed left no measurement running: no end of one will come, and one that
    // came all the same would belong to an earlier measurement.
    if (start == Start::Failed)
        return CColor(nullColor);
    // The end of the measurement, with "busy" replies in between: all of it within the announced
    // time plus a margin (without an announcement, within the long wait).
    QElapsedTimer sinceCall;
    sinceCall.start();
    const bool announced = start == Start::Announced;
    const qint64 totalMs = announced ? m_announcedMs + timing.measureMarginMs : timing.measureDeadlineMs;
    const QElapsedTimer& clock = announced ? m_measureClock : sinceCall;
    for (;;) {
        // The operator's stop ends the wait (a dark patch takes the instrument up to a minute),
        // and the measurement with it: it may have been cut in the measuring delay, before its
        // end was awaited, or in the wait.
        if (stopRequested()) {
            if (start != Start::None)
                abortStoppedMeasurement(start);
            return CColor(nullColor);
        }
        const qint64 left = totalMs - clock.elapsed();
        if (left <= 0) {
            qCDebug(platform::sensorLog) << "CS2000 measurement did not end within" << totalMs << "ms";
            return CColor(nullColor);
        }
        Cs2000Cmd end(QByteArray(), cs2000::kStatusLength);
        if (doCmd(end, int(qMin<qint64>(left, timing.measureDeadlineMs))))
            break;
        if (end.errorCode != cs2000::kBusyError && !stopRequested())
            return CColor(nullColor);
    }

    // Once the operator stopped, nothing more is asked and the reading is none: its values and
    // spectrum take seconds at 9600 baud.
    if (stopRequested())
        return CColor(nullColor);
    Cs2000MV mv;
    if (!doCmd(mv))
        return correctColor(CColor(nullColor));
    const CColor result(mv.x, mv.y, mv.z);

    // Taken as the reading's spectrum once every block was asked: a stop among them leaves none.
    SpectrumData measured = zeroSpectrum();
    for (int block = 1; block <= cs2000::kBlocks; ++block) {
        if (stopRequested())
            return CColor(nullColor);
        Cs2000MS ms(block);
        if (!doCmd(ms)) {
            if (stopRequested())
                return CColor(nullColor);
            // The range of a failed block reads as zeros, not as the previous measurement.
            qCWarning(platform::sensorLog) << "CS2000 spectral block" << block
                                           << "failed; its range is left at 0";
            std::fill(std::begin(ms.values), std::end(ms.values), 0.0f);
        }
        measured.setValues((block - 1) * cs2000::kBlockValues, cs2000::blockValueCount(block), ms.values);
    }
    spectrum = measured;
    return correctColor(result);
}

bool CS2000Sensor::instrumentLost() const
{
    return port->failed();
}

void CS2000Sensor::setStopCheck(std::function<bool()> check)
{
    port->setStopCheck(check);
    CSensor::setStopCheck(std::move(check));
}
