#include "sensors/k10sensor.h"

#include "platform/logging.h"
#include "platform/serialline.h"
#include "sensors/serialinstrument.h"
#include "appcore/imessagebox.h"

#include <QDebug>
#include <QElapsedTimer>

K10Sensor::K10Sensor(QObject* parent)
    : CSensor(parent)
    , port(std::make_unique<platform::SerialLine>())
{
    name = sensorModelName(SensorModel::K10);
    caps |= SensorCaps::SerialPort;
}

K10Sensor::~K10Sensor() = default;

bool K10Sensor::init()
{
    const platform::SerialConfig line{k10::kBaudRate, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                                      QSerialPort::NoFlowControl, timing.readTimeoutMs};
    if (!openInstrumentPort(*port, line, QStringLiteral("Can't open %1!"))) {
        connected = false;
        return false;
    }

    const platform::SerialExchange exchange(*port);
    bool written = true;
    QString serial;
    // The hardware information block, whole. Its serial number is taken as the instrument
    // carries it, whatever its bytes: an answer the instrument owed from before (a stopped
    // reading's) is told from the block by the block's length and by nothing following it
    // (firstExchangeAfterOpen), never by the characters of the serial number.
    const auto identify = [&] {
        if (port->sendCommand(k10::kIdentifyCommand) < k10::kCommandLength) {
            written = false;
            return false;
        }
        written = true;
        QElapsedTimer clock;
        clock.start();
        const ReplyWaitNotice notice(timing.identifyDeadlineMs);
        QByteArray info;
        while (info.size() < k10::kInfoLength && !port->failed() && !stopRequested()) {
            const qint64 remaining = timing.identifyDeadlineMs - clock.elapsed();
            if (remaining <= 0)
                break;
            info += port->read(k10::kInfoLength - info.size(), int(qMin<qint64>(remaining, timing.readTimeoutMs)));
        }
        if (info.size() < k10::kInfoLength) {
            // The rest of the block may still come (at once when it began, else until the
            // deadline, when a stop cut the wait): the next command waits for it and throws it
            // away.
            if (info.isEmpty())
                port->replyFailed(int(qMax<qint64>(0, timing.identifyDeadlineMs - clock.elapsed())));
            else
                port->replyCutShort();
            return false;
        }
        serial = k10::serialFromInfo(info);
        return true;
    };
    if (!firstExchangeAfterOpen(*port, identify, [this] { return stopRequested(); }, timing.identifyDeadlineMs)) {
        IMessageBox::ask(name, written ? QStringLiteral("Get Hardware information Error!")
                                       : QStringLiteral("Communication Error!"));
        return false;
    }
    serialNumber = serial;
    qCDebug(platform::sensorLog) << "K10 SerialNum" << serialNumber;
    connected = true;
    return true;
}

void K10Sensor::close()
{
    port->close();
    CSensor::close();
}

int K10Sensor::startMeasure()
{
    measureDelay = 0;
    return 0;
}

void K10Sensor::stopMeasure()
{
}

CColor K10Sensor::GetColor()
{
    CColor raw = singleMeasure();
    if (averaging && raw != nullColor) {
        // After a stop the second reading is not taken: it fails, and so the average.
        const CColor second = stopRequested() ? CColor(nullColor) : singleMeasure();
        // A failed second reading fails the average: half a colour is no colour.
        if (second == nullColor) {
            raw = CColor(nullColor);
        } else {
            raw = CColor((raw[0] + second[0]) / 2, (raw[1] + second[1]) / 2, (raw[2] + second[2]) / 2);
        }
    }
    return correctColor(raw);
}

bool K10Sensor::instrumentLost() const
{
    return port->failed();
}

void K10Sensor::setStopCheck(std::function<bool()> check)
{
    port->setStopCheck(check);
    CSensor::setStopCheck(std::move(check));
}

CColor K10Sensor::singleMeasure()
{
    const platform::SerialExchange exchange(*port);
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        // Before each command what is left of an earlier reply goes, and the reply of every try
        // that failed is waited for (as long as the instrument may take to give it) and thrown
        // away: a late reply taken for this command would put a reading in another patch's row.
        if (port->sendCommand(k10::kMeasureCommand) < k10::kCommandLength) {
            qCDebug(platform::sensorLog) << "K10 write cmd error!";
            return CColor(nullColor);
        }
        QElapsedTimer sinceCommand;
        sinceCommand.start();
        const QByteArray reply = port->read(k10::kReplyLength, timing.readTimeoutMs);
        if (reply.size() < k10::kReplyLength) {
            qCDebug(platform::sensorLog) << "K10 read data error!";
            // A reply that began owes only its rest, which follows at once; one that did not
            // begin may come as late as the instrument takes.
            if (reply.isEmpty())
                port->replyFailed(int(qMax<qint64>(0, timing.longestAnswerMs - sinceCommand.elapsed())));
            else
                port->replyCutShort();
            // Asked again a few times only: a silent or unplugged instrument fails the reading
            // instead of holding the run for ever, and a stop ends it at once.
            if (attempt >= timing.maxTries || clock.elapsed() >= timing.retryDeadlineMs || port->failed()
                || stopRequested()) {
                qCDebug(platform::sensorLog) << "K10 no complete reply after" << attempt << "tries";
                return CColor(nullColor);
            }
            continue;
        }
        qCDebug(platform::sensorLog) << "K10" << reply.left(3);
        if (!k10::isMeasurementReply(reply)) {
            port->replyFailed();
            return CColor(nullColor);
        }
        double x = 0, y = 0, z = 0;
        k10::parseReply(reply, &x, &y, &z);
        return CColor(x, y, z);
    }
}
