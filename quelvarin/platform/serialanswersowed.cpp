/*
 * Keeps, per device identity, what closed serial lines still owe, dropping entries long past their
 * time on each put, and counts answer ends across reads. deviceIdentity() from stat() keys that
 * store, so a replugged device finds nothing parked.
 */
#include "platform/serialanswersowed.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>

namespace platform {

void ParkedAnswers::put(const QString& device, const QList<OwedAnswer>& answers)
{
    QMutexLocker lock(&m_mutex);
    // Devices never opened again leave nothing behind once their answers are long past.
    for (auto it = m_byDevice.begin(); it != m_byDevice.end();) {
        dropPast(it.value());
        it = it.value().isEmpty() ? m_byDevice.erase(it) : std::next(it);
    }
    QList<OwedAnswer>& kept = m_byDevice[device];
    for (OwedAnswer a : answers) {
        // Parked entries keep command 0, which no line's command counter (starting at 1) ever
        // matches.
        a.command = 0;
        // The cap counts entries already kept for this device; answers past it are dropped.
        if (kept.size() < kMaxOwedAnswers)
            kept.append(a);
    }
}

QList<OwedAnswer> ParkedAnswers::take(const QString& device)
{
    QMutexLocker lock(&m_mutex);
    // Removes the entry, so only the first open after a close finds it.
    return m_byDevice.take(device);
}

void ParkedAnswers::dropPast(QList<OwedAnswer>& answers)
{
    const qint64 now = QDeadlineTimer::current().deadline();
    // Example: until 1000 is dropped once now reaches 1000 + 600000.
    answers.erase(std::remove_if(answers.begin(), answers.end(),
                                 [now](const OwedAnswer& a) { return a.until + kParkedMemoryMs <= now; }),
                  answers.end());
}

ParkedAnswers& parkedAnswers()
{
    static ParkedAnswers parked;
    return parked;
}

QString deviceIdentity(const QString& path)
{
    struct stat st{};
    // Empty on failure, and then nothing is parked or taken.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2.%3")
        .arg(quint64(st.st_rdev))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

void AnswerEnds::count(const QByteArray& bytes)
{
    if (m_end.isEmpty() || bytes.isEmpty())
        return;
    const QByteArray joined = m_tail + bytes;
    // Each search resumes past the match, so overlapping ends count once.
    for (int at = joined.indexOf(m_end); at >= 0; at = joined.indexOf(m_end, at + m_end.size()))
        ++m_seen;
    // What may begin an end that the next read completes (shorter than an end: never one
    // counted already).
    const int keep = qMin(int(joined.size()), int(m_end.size()) - 1);
    m_tail = joined.right(keep);
}

} // namespace platform
