#pragma once
// The bookkeeping of the answers a serial instrument owes, used by the serial line (serialline.h,
// whose header comment tells what is owed when and how long): one entry per answer owed or pause
// promised, what closed ports still owe kept by device until the device is opened again, what
// tells a device from another one under the same name, and the counting of answers that end
// alike. Nothing here touches a port.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

namespace platform {

// An answer owed on a line, or a pause the instrument was promised before it is talked to again.
// An answer that Follows is the reply to a command written while others were still owed (a
// farewell): the instrument gives it right after those, often in the same burst, so it is
// awaited only once they have come or their time is over, and then briefly.
struct OwedAnswer
{
    enum Kind { Answer, Quiet, Follows };
    quint64 command; // the command it answers (0: none of this line's)
    qint64 until;    // deadline of the monotonic clock (QDeadlineTimer::deadline())
    Kind kind;
};

// Most answers a line keeps owed; far more than any driver leaves (a few retries, an abort).
inline constexpr int kMaxOwedAnswers = 32;

// How long what a closed device owed is remembered past its time: a device opened again within
// it still tells that it owed answers (answersWereOwedAtOpen()), an instrument slower than it owns
// to may still give them.
inline constexpr qint64 kParkedMemoryMs = 10 * 60 * 1000;

// What closed lines still owe, by device (deviceIdentity()), until it is opened again.
class ParkedAnswers
{
public:
    void put(const QString& device, const QList<OwedAnswer>& answers);

    // What the device owed, those past their time included (for kParkedMemoryMs): that it owed
    // anything tells of an exchange it may still be busy with.
    QList<OwedAnswer> take(const QString& device);

private:
    static void dropPast(QList<OwedAnswer>& answers);

    QMutex m_mutex;
    QHash<QString, QList<OwedAnswer>> m_byDevice;
};

// The one store of the program: any line that opens a device finds what another left owed.
ParkedAnswers& parkedAnswers();

// What tells the device behind `path` as it is now: its device number and the time its node
// was made. A device unplugged and plugged in again (or another pseudo-terminal under the same
// name) is another one, which owes nothing of what the earlier one did. Empty when unknown.
QString deviceIdentity(const QString& path);

// Counts the answers in a stream of bytes by the bytes every answer ends with (none: the stream
// counts as one answer). An end split between two reads counts once.
class AnswerEnds
{
public:
    explicit AnswerEnds(const QByteArray& end)
        : m_end(end)
    {
    }

    void count(const QByteArray& bytes);

    // Answers ended (at least one: an answer without its end is still one).
    int seen() const { return qMax(1, m_seen); }

private:
    QByteArray m_end;
    QByteArray m_tail;
    int m_seen = 0;
};

} // namespace platform
