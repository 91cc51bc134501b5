#include "sensors/serialinstrument.h"

#include "appcore/imessagebox.h"
#include "platform/guithread.h"
#include "platform/logging.h"
#include "sensors/sensor.h"

#include <QCoreApplication>
#include <QDebug>

#include <climits>
#include <cmath>

bool openInstrumentPort(platform::SerialLine& port, const platform::SerialConfig& config, const QString& failText,
                        const QString& title)
{
    port.setPortName(CSensor::lastPortName());
    if (!port.open()) {
        IMessageBox::ask(title, failText.arg(port.portName()));
        return false;
    }
    port.setConfig(config);
    return true;
}

bool readFiniteFloat(const QByteArray& field, float* out)
{
    bool ok = false;
    const float v = field.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool firstExchangeAfterOpen(platform::SerialLine& port, const std::function<bool()>& exchange,
                            const std::function<bool()>& stopRequested, int exchangeMs)
{
    // An instrument still measuring a stopped reading answers it first, seconds or minutes on.
    const FirstExchangeNotice notice(port, exchangeMs);
    // An instrument slower than it owns to may answer later still: on a port that owed answers
    // when it was opened, a reply of another form is let go by, and asked once more.
    const bool owedAtOpen = port.answersWereOwedAtOpen();
    bool askAgain = owedAtOpen;
    for (;;) {
        if (!port.earlierAnswersMayCome()) {
            // Such a late answer comes right before the instrument's own reply: a reply of the
            // right form that more follows at once began with the late answer (a K-10 block
            // read to its length from a reading's answer on), and is none.
            if (exchange() && (!owedAtOpen || port.nothingFollows(kEarlierAnswerGapMs))) {
                // A reply that stood alone: the instrument answers in turn, and the next connect
                // need not look at its replies this way.
                if (owedAtOpen)
                    port.earlierAnswersSettled();
                return true;
            }
            if (!askAgain || stopRequested() || port.failed() || !port.settle(kEarlierAnswerGapMs, kSettleBoundMs))
                return false;
            askAgain = false;
            continue;
        }
        if (exchange() && port.nothingFollows(kEarlierAnswerGapMs)) {
            port.earlierAnswersSettled();
            return true;
        }
        if (stopRequested() || port.failed())
            return false;
        qCDebug(platform::sensorLog) << "serial port" << port.portName()
                                     << "reply not the instrument's own: an earlier answer may still come; asked again";
        if (!port.settle(kEarlierAnswerGapMs, kSettleBoundMs))
            return false;
    }
}

namespace {

// The longest one exchange of firstExchangeAfterOpen can take, the look whether more follows its
// reply included: the answers the failed exchange before it still owes (each owed a second past
// its deadline, and read off for a while when it comes late; a pause promised to the instrument is
// no longer), the command's write, and its reply's wait.
qint64 firstExchangeMs(int exchangeMs)
{
    using platform::SerialLine;
    const qint64 owedMs = qMax<qint64>(SerialLine::kMaxQuietMs,
                                       SerialLine::kLateAnswerMs + 2 * SerialLine::kLateAnswerDrainMs);
    return owedMs + SerialLine::kWriteTimeoutMs + qMax(0, exchangeMs) + kEarlierAnswerGapMs;
}

} // namespace

FirstExchangeNotice::FirstExchangeNotice(const platform::SerialLine& port, int exchangeMs)
{
    const qint64 exchange = firstExchangeMs(exchangeMs);
    const QString reply = QCoreApplication::translate("InstrumentWaitNotice", "the instrument's reply");
    if (port.earlierAnswersMayCome()) {
        // Once the earlier answer can come no more: the exchange under way then, the line let
        // fall quiet after it, and the exchange asked once more, let go by and asked again.
        const qint64 afterDue = 3 * exchange + 2 * qint64(kSettleBoundMs);
        m_notice.emplace(QCoreApplication::translate("InstrumentWaitNotice", "the instrument to end a stopped reading"),
                         port.earlierAnswersDueMs(), platform::InstrumentWaitNotice::Kind::Particular, reply,
                         int(qMin<qint64>(afterDue, INT_MAX)));
    } else if (port.answersWereOwedAtOpen()) {
        // The exchange, and once more after the line fell quiet. It tells as much as the waits it
        // is made of (the answer a failed try still owes, say), so the line keeps naming it.
        m_notice.emplace(reply, int(qMin<qint64>(2 * exchange + kSettleBoundMs, INT_MAX)),
                         platform::InstrumentWaitNotice::Kind::Particular);
    }
}

ReplyWaitNotice::ReplyWaitNotice(int boundMs)
{
    if (platform::isGuiThread() && boundMs > platform::kWaitNoticeAfterMs)
        m_notice.emplace(QCoreApplication::translate("InstrumentWaitNotice", "the instrument's reply"), boundMs,
                         platform::InstrumentWaitNotice::Kind::Reply);
}
