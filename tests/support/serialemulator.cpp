#include "serialemulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Unmatched input kept for matching; a driver that sends only noise cannot grow it beyond this.
constexpr int kMaxUnmatched = 64 * 1024;
// Longest sleep of the emulator thread when nothing is due (it is woken for new work anyway).
constexpr int kIdlePollMs = 100;
// How often the emulator looks whether the driver holds the port again, while it does not.
constexpr int kHungUpPollMs = 5;
// How long a mark waits for the terminal to take it.
constexpr int kMarkWaitMs = 1000;
// Most pseudo-terminals passed over because another process still holds the lock of their name.
constexpr int kMaxPassedOver = 8;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether a serial port lock file names the device `path` (as the serial port of Qt makes them:
// "LCK.." and the name below /dev with '/' as '_', in one of its lock directories). A process
// that had the pseudo-terminal of that number before closes the device before it drops the lock,
// and the next pseudo-terminal opened anywhere on the machine takes the lowest free number: the
// driver's open would find the lock still held, and fail.
bool portLockStands(const QString& path)
{
    QString name = path;
    name.remove(QRegularExpression(QStringLiteral("^/dev/")));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString& dir : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                               QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
                               QDir::tempPath()}) {
        const QString file = dir + QStringLiteral("/LCK..") + name;
        if (!QFileInfo::exists(file))
            continue;
        // One left by a process that has gone is taken over by the next open.
        qint64 pid = 0;
        QString host, application;
        if (QLockFile(file).getLockInfo(&pid, &host, &application) && pid > 0 && ::kill(pid_t(pid), 0) != 0
            && errno == ESRCH)
            continue;
        return true;
    }
    return false;
}

QString printable(const QByteArray& bytes)
{
    QString out;
    for (char c : bytes) {
        const uchar u = uchar(c);
        if (u == '\r')
            out += "\\r";
        else if (u == '\n')
            out += "\\n";
        else if (u >= 32 && u < 127)
            out += QChar(c);
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
    }
    return out;
}

} // namespace

SerialEmulator::SerialEmulator()
{
    m_startNs = steadyNs();
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    // A pseudo-terminal whose name another process's port still holds locked is kept open (so
    // that no one takes it while the lock stands) and passed over, up to a few times.
    for (;;) {
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
            m_master = m_slave = -1;
            return;
        }
        if (m_passedOver.size() >= 2 * kMaxPassedOver || !portLockStands(QString::fromLocal8Bit(name)))
            break;
        m_passedOver << m_master << m_slave;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    int pipeFds[2];
    if (pipe(pipeFds) == 0) {
        m_wakeRead = pipeFds[0];
        m_wakeWrite = pipeFds[1];
        fcntl(m_wakeRead, F_SETFL, fcntl(m_wakeRead, F_GETFL) | O_NONBLOCK);
    }
    m_thread = std::thread([this] { run(); });
}

SerialEmulator::~SerialEmulator()
{
    m_stop = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_boundCom > 0) {
        const QByteArray variable = QStringLiteral("KW_SERIAL_COM%1").arg(m_boundCom).toLatin1();
        if (m_hadBinding)
            qputenv(variable.constData(), m_previousBinding);
        else
            qunsetenv(variable.constData());
    }
    for (int fd : QList<int>{m_master, m_slave, m_wakeRead, m_wakeWrite} + m_passedOver) {
        if (fd >= 0)
            ::close(fd);
    }
    // The serial line tells a device from the one before it under the same name by the time its
    // node was made, which the kernel stamps with a clock of a few milliseconds' grain: the next
    // pseudo-terminal, like a device plugged in anew, comes a moment later, never in the same
    // tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(kNodeTimeGrainMs));
}

void SerialEmulator::bindTo(int comNumber)
{
    const QByteArray variable = QStringLiteral("KW_SERIAL_COM%1").arg(comNumber).toLatin1();
    if (m_boundCom == 0) {
        m_boundCom = comNumber;
        m_hadBinding = qEnvironmentVariableIsSet(variable.constData());
        m_previousBinding = qgetenv(variable.constData());
    }
    qputenv(variable.constData(), m_slavePath.toLocal8Bit());
}

qint64 SerialEmulator::now() const
{
    return (steadyNs() - m_startNs) / 1000000;
}

void SerialEmulator::wake()
{
    if (m_wakeWrite >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &b, 1);
    }
}

void SerialEmulator::on(const QByteArray& command, const QList<Reply>& replies)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_standing.size(); ++i) {
        if (m_standing[i].command == command) {
            m_standing.removeAt(i);
            break;
        }
    }
    m_standing.append(Rule{command, replies, {}});
}

void SerialEmulator::on(const QByteArray& command, Responder responder)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_standing.size(); ++i) {
        if (m_standing[i].command == command) {
            m_standing.removeAt(i);
            break;
        }
    }
    m_standing.append(Rule{command, {}, std::move(responder)});
}

void SerialEmulator::once(const QByteArray& command, const QList<Reply>& replies)
{
    QMutexLocker lock(&m_mutex);
    m_once.append(Rule{command, replies, {}});
}

void SerialEmulator::refuseWhileAnswering(const QByteArray& command, const Reply& refusal)
{
    QMutexLocker lock(&m_mutex);
    m_busyRefusals.insert(command, refusal);
    // Recognised as a command even when no answer of its own is set.
    if (std::none_of(m_standing.cbegin(), m_standing.cend(), [&](const Rule& r) { return r.command == command; }))
        m_standing.append(Rule{command, {}, {}});
}

void SerialEmulator::send(const QByteArray& bytes, int delayMs)
{
    {
        QMutexLocker lock(&m_mutex);
        Reply r(bytes);
        r.delayMs = delayMs;
        schedule({r}, now());
    }
    wake();
}

void SerialEmulator::unplug()
{
    {
        QMutexLocker lock(&m_mutex);
        schedule({Reply::unplug()}, now());
    }
    wake();
}

void SerialEmulator::release()
{
    {
        QMutexLocker lock(&m_mutex);
        const qint64 t = now();
        for (Pending& p : m_pending) {
            if (p.dueMs >= kHeldMs)
                p.dueMs = t + (p.dueMs - kHeldMs);
        }
    }
    wake();
}

void SerialEmulator::losingWhatComesWhileClosed()
{
    QMutexLocker lock(&m_mutex);
    // The emulator's own hold on the port goes, so that the master hears when the driver's goes.
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    m_losesWhileClosed = true;
}

bool SerialEmulator::hostHoldsPort() const
{
    if (m_master < 0)
        return false;
    // The master of a pseudo-terminal hangs up while no one has the slave open.
    pollfd p{m_master, 0, 0};
    if (::poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & POLLHUP) == 0;
}

void SerialEmulator::setListening(bool on)
{
    m_listening = on;
    wake();
}

bool SerialEmulator::markFromHost(const QByteArray& bytes)
{
    // Through the emulator's own hold on the driver's side (the driver's port may be open
    // exclusively, so no other open would do). The terminal queues each write whole, in the order
    // the writes were made, and takes one write at a time: a write that may not wait fails at once
    // while another is under way (the driver's question going out as the operator stops, say).
    // That one ends within microseconds, and the terminal tells when it has: the mark waits for
    // it, with a bound, never with the lock held. A terminal kept full fails the mark.
    QElapsedTimer waited;
    waited.start();
    int written = 0;
    for (;;) {
        int slave = -1;
        {
            QMutexLocker lock(&m_mutex);
            if (m_slave < 0)
                return false;
            slave = m_slave;
            fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
            const ssize_t n = ::write(slave, bytes.constData() + written, size_t(bytes.size() - written));
            if (n > 0)
                written += int(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (written == bytes.size())
                return true;
        }
        const qint64 left = kMarkWaitMs - waited.elapsed();
        if (left <= 0)
            return false;
        pollfd p{slave, POLLOUT, 0};
        ::poll(&p, 1, int(qMin<qint64>(left, kIdlePollMs)));
    }
}

QByteArray SerialEmulator::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

int SerialEmulator::count(const QByteArray& command) const
{
    QMutexLocker lock(&m_mutex);
    return int(m_commands.count(command));
}

QList<QByteArray> SerialEmulator::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QList<SerialEmulator::LogEntry> SerialEmulator::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

qint64 SerialEmulator::msWhenSent(const QByteArray& command, int occurrence) const
{
    int seen = 0;
    for (const LogEntry& e : log()) {
        if (e.fromHost && e.bytes.contains(command) && ++seen == occurrence)
            return e.ms;
    }
    return -1;
}

QString SerialEmulator::logText() const
{
    QStringList lines;
    for (const LogEntry& e : log())
        lines << QStringLiteral("%1 ms %2 %3")
                     .arg(e.ms, 6)
                     .arg(e.fromHost ? ">>" : e.lost ? "<< lost, the port closed:" : "<<", printable(e.bytes));
    return lines.join('\n');
}

void SerialEmulator::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
    m_received.clear();
    m_commands.clear();
}

// Called with m_mutex held.
void SerialEmulator::schedule(const QList<Reply>& replies, qint64 at, bool inTurn)
{
    auto add = [this](qint64 due, const QByteArray& bytes, bool close) {
        int i = 0;
        while (i < m_pending.size() && m_pending[i].dueMs <= due)
            ++i;
        m_pending.insert(i, Pending{due, bytes, close});
    };
    // What an abort cuts short is owed no longer: it goes now.
    if (!replies.isEmpty() && replies.first().cutsShort) {
        for (Pending& p : m_pending)
            p.dueMs = qMin(p.dueMs, at);
    }
    // A new answer starts after everything already queued, as an instrument answers in turn.
    if (inTurn) {
        for (const Pending& p : m_pending)
            at = qMax(at, p.dueMs);
    }
    for (const Reply& r : replies) {
        if (r.isHeld)
            at = qMax(at, kHeldMs);
        at += qMax(0, r.delayMs);
        if (!r.garbageBytes.isEmpty())
            add(at, r.garbageBytes, false);
        if (r.splitAt > 0 && r.splitAt < r.bytes.size()) {
            add(at, r.bytes.left(r.splitAt), false);
            at += qMax(0, r.splitPauseMs);
            add(at, r.bytes.mid(r.splitAt), false);
        } else if (!r.bytes.isEmpty()) {
            add(at, r.bytes, false);
        }
        if (r.closeMaster)
            add(at, QByteArray(), true);
    }
}

// Called with m_mutex held.
void SerialEmulator::handleInput(const QByteArray& bytes, qint64 at)
{
    m_received += bytes;
    m_buffer += bytes;
    if (m_buffer.size() > kMaxUnmatched)
        m_buffer.remove(0, m_buffer.size() - kMaxUnmatched);
    for (;;) {
        int best = -1;
        QByteArray command;
        auto consider = [&](const QList<Rule>& rules) {
            for (const Rule& r : rules) {
                if (r.command.isEmpty())
                    continue;
                const int pos = m_buffer.indexOf(r.command);
                if (pos >= 0 && (best < 0 || pos < best || (pos == best && r.command.size() > command.size()))) {
                    best = pos;
                    command = r.command;
                }
            }
        };
        consider(m_once);
        consider(m_standing);
        if (best < 0)
            return;
        m_buffer.remove(0, best + command.size());
        m_commands.append(command);
        if (!m_pending.isEmpty() && m_busyRefusals.contains(command)) {
            schedule({m_busyRefusals.value(command)}, at, false);
            continue;
        }

        QList<Reply> replies;
        bool answered = false;
        for (int i = 0; i < m_once.size(); ++i) {
            if (m_once[i].command == command) {
                replies = m_once.takeAt(i).replies;
                answered = true;
                break;
            }
        }
        if (!answered) {
            for (const Rule& r : m_standing) {
                if (r.command == command) {
                    replies = r.responder ? r.responder(command) : r.replies;
                    break;
                }
            }
        }
        schedule(replies, at);
    }
}

void SerialEmulator::run()
{
    char buffer[4096];
    while (!m_stop) {
        int timeout = kIdlePollMs;
        {
            QMutexLocker lock(&m_mutex);
            const qint64 t = now();
            while (!m_pending.isEmpty() && m_pending.first().dueMs <= t) {
                Pending p = m_pending.takeFirst();
                if (m_master < 0)
                    continue;
                if (p.closeMaster) {
                    m_log.append(LogEntry{t, false, QByteArrayLiteral("<unplugged>")});
                    ::close(m_master);
                    m_master = -1;
                    continue;
                }
                // Replies due at the same instant (a reply given twice, noise and its reply) go in
                // one write, so that they arrive together, as an instrument sends them, however
                // late this thread comes to them.
                while (!m_pending.isEmpty() && m_pending.first().dueMs == p.dueMs
                       && !m_pending.first().closeMaster)
                    p.bytes += m_pending.takeFirst().bytes;
                if (m_losesWhileClosed && !hostHoldsPort()) {
                    // A real port's receiver is off while it is closed: this is gone.
                    LogEntry lost{t, false, p.bytes};
                    lost.lost = true;
                    m_log.append(lost);
                    continue;
                }
                const ssize_t n = ::write(m_master, p.bytes.constData(), size_t(p.bytes.size()));
                if (n > 0)
                    m_log.append(LogEntry{t, false, p.bytes.left(int(n))});
                if (n < p.bytes.size()) {
                    // The terminal's buffer is full: the rest goes as soon as the driver reads.
                    p.bytes.remove(0, n > 0 ? int(n) : 0);
                    p.dueMs = t + 1;
                    m_pending.prepend(p);
                    break;
                }
            }
            if (!m_pending.isEmpty())
                timeout = int(qBound<qint64>(0, m_pending.first().dueMs - t, kIdlePollMs));
        }
        pollfd fds[2];
        int count = 0;
        fds[count++] = pollfd{m_wakeRead, POLLIN, 0};
        // A master whose slave no one holds reports a hang-up at every poll: it is looked at
        // again after a short sleep instead (what the driver wrote before it closed is still read).
        const bool hungUp = m_losesWhileClosed && !hostHoldsPort();
        if (hungUp)
            timeout = qMin(timeout, kHungUpPollMs);
        const bool readsMaster = m_master >= 0 && m_listening;
        if (readsMaster && !hungUp)
            fds[count++] = pollfd{m_master, POLLIN, 0};
        if (::poll(fds, nfds_t(count), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            while (::read(m_wakeRead, buffer, sizeof buffer) > 0) {
            }
        }
        if ((count > 1 && (fds[1].revents & POLLIN)) || (readsMaster && hungUp)) {
            for (;;) {
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                QMutexLocker lock(&m_mutex);
                const QByteArray bytes(buffer, int(n));
                const qint64 t = now();
                m_log.append(LogEntry{t, true, bytes});
                handleInput(bytes, t);
            }
        }
    }
}
