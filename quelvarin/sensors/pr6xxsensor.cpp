#include "sensors/pr6xxsensor.h"

#include "platform/logging.h"
#include "platform/messagepresenter.h"
#include "platform/serialline.h"
#include "sensors/serialinstrument.h"

#include <QDebug>
#include <QElapsedTimer>

#include <optional>

PR6xxSensor::PR6xxSensor(QObject* parent)
    : CSensor(parent)
    , port(std::make_unique<platform::SerialLine>())
{
    name = sensorModelName(SensorModel::PR6xx);
    caps |= SensorCaps::SerialPort | SensorCaps::Spectrum;
    spectrum = zeroSpectrum();
}

PR6xxSensor::~PR6xxSensor() = default;

bool PR6xxSensor::exchange(PR6xxCmd& cmd, int deadlineMs, bool list)
{
    const platform::SerialExchange exchange(*port);
    if (!cmd.command.isEmpty()) {
        // A command without an answer is only written; one with an answer first discards what
        // waits unread and an answer still owed (the line owes the answer of one written short).
        if (cmd.replyLength == 0) {
            port->flush();
            if (port->write(cmd.command) != cmd.command.size()) {
                port->flush();
                return false;
            }
        } else if (port->sendCommand(cmd.command) != cmd.command.size()) {
            return false;
        }
        qCDebug(platform::sensorLog) << "CMD:" << cmd.command;
    }
    if (cmd.replyLength == 0)
        return cmd.handler(QByteArray());

    QElapsedTimer clock;
    clock.start();
    const ReplyWaitNotice notice(deadlineMs);
    QByteArray reply;
    // The reply came to its end, rather than being cut off by the deadline, a stop or the line.
    bool ended = false;
    // What was left of the deadline when a stop cut the wait: the answer may come until then.
    int stillDueMs = 0;
    for (;;) {
        if (reply.endsWith("\r\n") && reply.size() >= cmd.replyLength - 2) {
            qCDebug(platform::sensorLog) << "CMD:" << cmd.command << "unexpected end received.";
            ended = true;
            break;
        }
        if (list && pr6xx::listComplete(reply, lineCount)) {
            ended = true;
            break;
        }
        // An error status ends the reply early: the instrument sends nothing after it, so waiting
        // out the deadline (a minute for every dark patch) would only hold the run.
        if (reply.endsWith("\r\n") && pr6xx::statusOf(reply) != 0 && pr6xx::statusOf(reply) != pr6xx::kUnreadableStatus) {
            ended = true;
            break;
        }
        // The operator stopped: a measurement or a list must not hold the stop for minutes.
        if (stopRequested()) {
            qCDebug(platform::sensorLog) << "CMD:" << cmd.command << "stopped";
            stillDueMs = int(qMax<qint64>(0, deadlineMs - clock.elapsed()));
            break;
        }
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0 || port->failed()) {
            qCDebug(platform::sensorLog) << "CMD:" << cmd.command << "timeout";
            break;
        }
        reply += port->read(cmd.replyLength - reply.size(), int(qMin<qint64>(left, timing.readTimeoutMs)));
        if (reply.size() >= cmd.replyLength) {
            // Read to its length: whole when it ends there, else longer than it should be.
            ended = reply.endsWith("\r\n");
            break;
        }
    }
    qCDebug(platform::sensorLog) << "RSP:" << reply.size() << reply;
    const bool ok = cmd.handler(reply);
    // A refused reply that did not come to its end may still be arriving (after a stop, for as
    // long as the instrument may take): the next command first lets the rest arrive and discards
    // it, rather than taking it for its own answer.
    if (!ok && !ended) {
        // A reply the stop cut after it began owes only its rest, which follows at once: not the
        // minutes a measurement or a list may take.
        if (stillDueMs > 0 && !reply.isEmpty())
            port->replyCutShort();
        else
            port->replyFailed(stillDueMs);
    }
    return ok;
}

bool PR6xxSensor::doCmd(PR6xxCmd& cmd, int deadlineMs)
{
    return exchange(cmd, deadlineMs, false);
}

bool PR6xxSensor::doDataCmd(PR6xxCmd& cmd)
{
    return exchange(cmd, timing.listDeadlineMs, true);
}

bool PR6xxSensor::init()
{
    const platform::SerialConfig line{pr6xx::kBaudRate, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                                      QSerialPort::HardwareControl, timing.readTimeoutMs};
    if (!openInstrumentPort(*port, line, QStringLiteral("Can't open %1"))) {
        connected = false;
        return false;
    }

    // An instrument still measuring a stopped reading answers it before the remote command: the
    // operator is told so from the start.
    std::optional<FirstExchangeNotice> busyNotice;
    busyNotice.emplace(*port, timing.setupDeadlineMs);
    PR6xxCmd remote(pr6xx::kRemote, pr6xx::kRemoteLength);
    doCmd(remote, timing.setupDeadlineMs);

    // The serial number is the first reply that can tell the instrument's own from an answer it
    // still owed from before (a stopped measurement's values): by its form, a success reply that
    // came to its CR LF and that nothing follows, never by the characters of the serial number.
    PR6xxMCmd serial(pr6xx::kSerial, pr6xx::kSerialLength);
    const auto identify = [&] {
        serial.text.clear();
        return doCmd(serial, timing.setupDeadlineMs);
    };
    const bool identified =
        firstExchangeAfterOpen(*port, identify, [this] { return stopRequested(); }, timing.setupDeadlineMs);
    busyNotice.reset();
    if (!identified) {
        const QString title = name;
        platform::presentMessage([title] {
            auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, title, QStringLiteral("Get SN failed."),
                                                     QMessageBox::Ok);
            return box;
        });
        connected = false;
        return false;
    }
    // Every byte of the text counts, a NUL as well (the QByteArray overload would end the text at
    // the first NUL).
    serialNumber = QString::fromUtf8(serial.text.constData(), serial.text.size());

    PR6xxMCmd modelQuery(pr6xx::kModel, pr6xx::kModelLength);
    if (doCmd(modelQuery, timing.setupDeadlineMs)) {
        model = QString::fromLatin1(modelQuery.text);
        lineCount = pr6xx::linesOfModel(modelQuery.text);
        qCDebug(platform::sensorLog) << "Name: " << model;
    }

    PR6xxCmd setup1(pr6xx::kSetup1, pr6xx::kSetup1Length);
    doCmd(setup1, timing.setupDeadlineMs);
    PR6xxCmd setup2(pr6xx::kSetup2, pr6xx::kSetup2Length);
    doCmd(setup2, timing.setupDeadlineMs);

    // The instrument measures once while connecting.
    GetColor();

    connected = true;
    return true;
}

void PR6xxSensor::close()
{
    PR6xxCmd quit(pr6xx::kQuit, 0);
    doCmd(quit, timing.setupDeadlineMs);
    port->close();
    CSensor::close();
}

int PR6xxSensor::startMeasure()
{
    measureDelay = 0;
    return 30000;
}

void PR6xxSensor::stopMeasure()
{
}

CColor PR6xxSensor::GetColor()
{
    // A reading carries its own spectrum or none, never an earlier reading's: too dark, failed,
    // or stopped before both lists came, or with a list refused or cut, it leaves none.
    spectrum = zeroSpectrum();
    // Once the operator stopped, nothing more is asked and the reading is none: a measurement
    // may take a minute, each list as long again.
    if (stopRequested())
        return CColor(nullColor);
    PR6xxDCmd measure;
    if (!doCmd(measure, timing.measureDeadlineMs)) {
        // Too little light reads as black; any other failure is no reading.
        if (measure.errorCode == pr6xx::kLowLightStatus)
            return CColor(0.0, 0.0, 0.0);
        return CColor(nullColor);
    }
    const CColor result(measure.X, measure.Y, measure.Z);
    qCDebug(platform::sensorLog) << "Pr655 NumDetector" << lineCount;

    PR6xxSCmd dark(pr6xx::kDark, lineCount);
    if (!stopRequested() && doDataCmd(dark)) {
        PR6xxSCmd light(pr6xx::kLight, lineCount);
        if (!stopRequested() && doDataCmd(light)) {
            const QVector<float> values = pr6xx::spectrumFromLists(light.values, dark.values, lineCount);
            spectrum.setValues(0, values.size(), values.constData());
        }
    }
    if (stopRequested())
        return CColor(nullColor);
    // The colour was measured whether or not the spectrum came: it goes through the correction
    // like every reading.
    return correctColor(result);
}

bool PR6xxSensor::instrumentLost() const
{
    return port->failed();
}

void PR6xxSensor::setStopCheck(std::function<bool()> check)
{
    port->setStopCheck(check);
    CSensor::setStopCheck(std::move(check));
}
