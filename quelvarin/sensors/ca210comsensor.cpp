#include "sensors/ca210comsensor.h"

#include "platform/logging.h"
#include "platform/serialline.h"
#include "sensors/serialinstrument.h"

#include <QDebug>

CA210SensorCOM::CA210SensorCOM(QObject* parent)
    : CSensor(parent)
    , port(std::make_unique<platform::SerialLine>())
{
    name = sensorModelName(SensorModel::CA210);
    caps |= SensorCaps::SerialPort;
}

CA210SensorCOM::~CA210SensorCOM() = default;

bool CA210SensorCOM::doCmd(CA210Cmd& command, int deadlineMs)
{
    const platform::SerialExchange exchange(*port);
    if (!command.cmd.isEmpty() && port->sendCommand(command.cmd) < command.cmd.size())
        return false;
    const int transferMs = timing.readTimeoutMs + 2 * command.replyLength;
    const QByteArray reply =
        port->readReply(command.replyLength, deadlineMs, timing.readTimeoutMs, deadlineMs + transferMs);
    if (reply.size() == command.replyLength) {
        if (command.hand(reply))
            return true;
        // A refused reply may be the start of a longer one: its tail must not open the next reply.
        port->replyFailed();
        return false;
    }
    // Nothing, or a reply cut short or still coming: the next command first lets the rest of it
    // arrive and discards it.
    qCDebug(platform::sensorLog) << "CA210" << command.cmd << "reply of" << reply.size()
                                 << "bytes, expected" << command.replyLength;
    port->replyFailed();
    return false;
}

bool CA210SensorCOM::init()
{
    const platform::SerialConfig line{ca210com::kBaudRate, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop,
                                      QSerialPort::NoFlowControl, timing.readTimeoutMs};
    if (!openInstrumentPort(*port, line, tr("Can't open") + QStringLiteral(" %1"), tr("Open Sensor Error!")))
        return false;

    // Entering remote mode is the first reply that can tell the instrument's own from an answer
    // it still owed from before (a stopped reading's, which begins "OK00" as well).
    CA210Cmd remote(ca210com::kRemoteOn, ca210com::kStatusLength);
    if (!firstExchangeAfterOpen(*port, [&] { return doCmd(remote); }, [this] { return stopRequested(); },
                                timing.setupDeadlineMs + timing.readTimeoutMs))
        return false;
    for (const char* setup : {ca210com::kSetup1, ca210com::kSetup2, ca210com::kSetup3}) {
        CA210Cmd command(setup, ca210com::kStatusLength);
        if (!doCmd(command))
            return false;
    }
    CA210ID id;
    if (doCmd(id))
        serialNumber = id.serial;
    connected = true;
    return true;
}

void CA210SensorCOM::close()
{
    // Leaving remote mode (its reply is not acted on) waits only briefly for what the instrument
    // still owes and for its own reply: a close must wait neither for a reading nor for a silent
    // instrument. What has not come stays owed to the port, and so does the pause the instrument
    // needs after leaving remote mode: the next connect on the port waits for them, not the close.
    port->farewell(ca210com::kRemoteOff, ca210com::kStatusLength, platform::SerialLine::kFarewellMs);
    port->close(ca210com::kCloseSettleMs);
    CSensor::close();
}

CColor CA210SensorCOM::singleMeasurement()
{
    // Once the operator stopped, no reading starts (each may wait minutes for its answer), nor
    // the second of an average.
    if (stopRequested())
        return CColor(nullColor);
    CA210MV measure;
    if (!doCmd(measure, timing.measureDeadlineMs))
        return CColor(nullColor);
    const CColor c(measure.x, measure.y, measure.z);
    qCDebug(platform::sensorLog) << "color" << c[0] << c[1] << c[2];
    return c;
}

int CA210SensorCOM::startMeasure()
{
    const CColor c = singleMeasurement();
    averageTwo = c[1] < ca210com::kLowLightY;
    return averageTwo ? ca210com::kTwoReadingsMs : ca210com::kOneReadingMs;
}

void CA210SensorCOM::stopMeasure()
{
}

CColor CA210SensorCOM::GetColor()
{
    CColor c = singleMeasurement();
    if (averageTwo) {
        const CColor second = singleMeasurement();
        // An average with a failed reading is no reading.
        if (c == nullColor || second == nullColor)
            c = CColor(nullColor);
        else
            c = CColor((c[0] + second[0]) / 2.0, (c[1] + second[1]) / 2.0, (c[2] + second[2]) / 2.0);
    }
    return correctColor(c);
}

bool CA210SensorCOM::instrumentLost() const
{
    return port->failed();
}

void CA210SensorCOM::setStopCheck(std::function<bool()> check)
{
    port->setStopCheck(check);
    CSensor::setStopCheck(std::move(check));
}
