#include "platform/serialline.h"

#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/logging.h"
#include "platform/serialanswersowed.h"
#include "platform/waitnotice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>

#include <poll.h>

namespace platform {

namespace {

// Device families tried for COMn, in this order: USB serial adapters, USB modems (CDC ACM), then
// the board's own ports.
const char* const kDeviceFamilies[] = {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"};

// True when the device behind `fd` hung up: unplugged, or the far end of a pseudo-terminal closed.
// The port's own error codes cannot tell: a hung-up terminal reads as end of file, which the port
// reports as a read error carrying a stale system error, and a notifier that fires after a
// blocking read took its bytes reports one too.
bool hungUp(int fd)
{
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A wait of waitForReadyRead that comes back early without data and without an error would make a
// read loop spin; such a wait counts as the end of the read after this many in a row.
constexpr int kMaxIdleWakeups = 64;

int boundAfter(int timeoutMs)
{
    return qMax(0, timeoutMs) + SerialLine::kQueueMarginMs;
}

} // namespace

QString serialOverrideVariable(int comNumber)
{
    return QStringLiteral("KW_SERIAL_COM%1").arg(comNumber);
}

namespace {

// n of a "COMn" name in 1..kMaxComNumber; 0 for any other name.
int comNumber(const QString& portName)
{
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(portName);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    return n >= 1 && n <= kMaxComNumber ? n : 0;
}

QString familyPath(const char* family, int comNumber)
{
    return QString::fromLatin1(family) + QString::number(comNumber - 1);
}

// Why no device stands behind `portName`, naming the places looked at, so that the user can
// plug the adapter in or point the override variable at the right device.
QString noDeviceReason(const QString& portName)
{
    const int n = comNumber(portName);
    if (n == 0)
        return QStringLiteral("no serial device stands behind %1: neither COM1..COM%2 nor a device path")
            .arg(portName)
            .arg(kMaxComNumber);
    QStringList paths;
    for (const char* family : kDeviceFamilies)
        paths << familyPath(family, n);
    return QStringLiteral("no serial device stands behind %1: none of %2 exists and %3 is not set")
        .arg(portName, paths.join(QStringLiteral(", ")), serialOverrideVariable(n));
}

} // namespace

QString serialDevicePath(const QString& portName, const std::function<QByteArray(const char*)>& env,
                         const std::function<bool(const QString&)>& exists)
{
    const int n = comNumber(portName);
    if (n == 0)
        return portName.startsWith(QLatin1Char('/')) ? portName : QString();

    const QByteArray variable = serialOverrideVariable(n).toLatin1();
    const QByteArray overridden = env ? env(variable.constData()) : qgetenv(variable.constData());
    if (!overridden.isEmpty())
        return QString::fromLocal8Bit(overridden);

    for (const char* family : kDeviceFamilies) {
        const QString path = familyPath(family, n);
        if (exists ? exists(path) : QFileInfo::exists(path))
            return path;
    }
    return QString();
}

namespace {

QDeadlineTimer deadlineAt(qint64 msOfMonotonicClock)
{
    QDeadlineTimer t(Qt::PreciseTimer);
    t.setDeadline(msOfMonotonicClock, Qt::PreciseTimer);
    return t;
}

} // namespace

struct SerialLine::Port
{
    QObject context;               // carries the calls onto the line's thread
    QSerialPort* serial = nullptr; // created on the line's thread
    bool failed = false;
    int generation = 0; // counts the opens
    QString error;
    std::function<bool()> stopCheck;
    // The answers owed, oldest first: one for every command that went out and did not get its
    // whole answer (each of a driver's retries has its own), with the deadline (of the monotonic
    // clock, QDeadlineTimer::deadline()) until which it may still come.
    QList<OwedAnswer> owed;
    // Commands that went out (a number of each): a failure owes the answer of the latest one.
    quint64 commands = 1; // 0 numbers no command: an answer owed apart from any
    QString opened;       // deviceIdentity() of the device opened
    // Until when an answer the device owed when it was closed (this time, or an earlier one whose
    // open did not see it settle) may still come; 0 when it owed none (a time of the monotonic
    // clock is never 0), or once the instrument's reply showed them settled. It is set also when that time is over: the device owed answers. They are not
    // waited for: a real port loses what comes while it is closed, and an instrument switched
    // off and on never gives them; the driver's first exchange tells them by their form.
    std::atomic<qint64> earlierUntil{0};
    // What came of the reply to the latest command: how many bytes, and when the last of them
    // came. A reply that began and stopped short owes only its rest, which comes right after.
    qint64 replyBytes = 0;
    QElapsedTimer sinceReplyByte;
    // Where one answer ends, when the instrument ends every answer alike (setAnswerEnd()): an
    // answer that comes in the same burst as the one awaited settles an answer owed of its own.
    QByteArray answerEnd;
    // The latest deadline of `owed` (0 when nothing is owed) and its size: read off the line's
    // thread for the bound of the next command.
    std::atomic<qint64> owedUntil{0};
    std::atomic<int> owedCount{0};
    // Calls handed to the line's thread and not yet through there. Kept here, not in the line: a
    // call the device holds past the destructor's bound still counts itself out when it returns,
    // and the port is left to it then (see ~SerialLine), while the line is gone.
    std::atomic<int> callsUnderway{0};

    QSerialPort& device()
    {
        if (!serial) {
            serial = new QSerialPort;
            QObject::connect(serial, &QSerialPort::errorOccurred, serial,
                             [this](QSerialPort::SerialPortError e) {
                                 if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
                                     checkHangUp();
                             });
        }
        return *serial;
    }

    bool usable() { return serial && serial->isOpen() && !failed; }

    bool stopRequested() const { return stopCheck && stopCheck(); }

    static qint64 now() { return QDeadlineTimer::current().deadline(); }
    // Now in milliseconds rounded up: a pause counted from it is never a fraction short.
    static qint64 nowRoundedUp()
    {
        return (QDeadlineTimer::current().deadlineNSecs() + 999999) / 1000000;
    }

    // A command went out: what comes next is the reply to it.
    void commandSent()
    {
        ++commands;
        replyBytes = 0;
    }

    void replyBytesCame(qint64 count)
    {
        if (count <= 0)
            return;
        replyBytes += count;
        sinceReplyByte.start();
    }

    void publishOwed()
    {
        qint64 latest = 0;
        for (const OwedAnswer& o : owed)
            latest = qMax(latest, o.until);
        owedUntil.store(latest);
        owedCount.store(owed.size());
    }

    void add(const OwedAnswer& answer)
    {
        // Only a line that fails every exchange for a long time gathers many; the one due soonest
        // goes first (an answer that late is the least likely to come).
        if (owed.size() >= kMaxOwedAnswers)
            owed.removeAt(soonestDue());
        owed.append(answer);
        publishOwed();
    }

    // The answer of the latest command may still come until `due` (its deadline; now when it has
    // passed) and kLateAnswerMs after. One answer per command: a command whose answer is owed
    // already stays owed until the later of the two.
    void owe(const QDeadlineTimer& due = QDeadlineTimer())
    {
        oweUntil(lateDeadline(due));
    }

    // The reply to the latest command began and stopped short: what is left of it follows the
    // bytes that came at once, or not at all, so it is owed until kLateAnswerMs after the last of
    // them. Waiting for it as long as for a whole answer would hold the next command (a retry)
    // for seconds. Without a byte of it, as owe().
    void oweRest()
    {
        if (replyBytes <= 0) {
            owe();
            return;
        }
        oweUntil(now() + qMax<qint64>(0, kLateAnswerMs - sinceReplyByte.elapsed()));
    }

    void oweUntil(qint64 until)
    {
        for (OwedAnswer& o : owed) {
            if (o.command == commands && o.kind == OwedAnswer::Answer) {
                o.until = qMax(o.until, until);
                publishOwed();
                return;
            }
        }
        add({commands, until, OwedAnswer::Answer});
    }

    // One more answer may come until `due` and kLateAnswerMs after, besides those owed already:
    // a report the instrument sends of its own (the end of a measurement).
    void oweAnother(const QDeadlineTimer& due)
    {
        add({0, lateDeadline(due), OwedAnswer::Answer});
    }

    static qint64 lateDeadline(const QDeadlineTimer& due)
    {
        const qint64 t = now();
        // Deadlines are of reads and exchanges, at most minutes away; never of the far future.
        return qBound(t, due.deadline(), t + kMaxOwedMs) + kLateAnswerMs;
    }

    void owedNothing()
    {
        owed.clear();
        publishOwed();
    }

    void limitOwed(int ms)
    {
        const qint64 limit = now() + qMax(0, ms);
        for (OwedAnswer& o : owed)
            o.until = qMin(o.until, limit);
        publishOwed();
    }

    // The entry discardStale() waits for next: the one due soonest, an answer that follows others
    // only once nothing else is owed.
    int nextAwaited() const
    {
        int first = -1;
        for (int i = 0; i < owed.size(); ++i) {
            if (owed.at(i).kind != OwedAnswer::Follows && (first < 0 || owed.at(i).until < owed.at(first).until))
                first = i;
        }
        return first >= 0 ? first : soonestDue();
    }

    // Whether `a` is awaited before `b` (nextAwaited's order).
    static bool awaitedBefore(const OwedAnswer& a, const OwedAnswer& b)
    {
        if ((a.kind == OwedAnswer::Follows) != (b.kind == OwedAnswer::Follows))
            return b.kind == OwedAnswer::Follows;
        return a.until < b.until;
    }

    int soonestDue() const
    {
        int first = 0;
        for (int i = 1; i < owed.size(); ++i)
            if (owed.at(i).until < owed.at(first).until)
                first = i;
        return first;
    }

    // What is owed goes with the device when the port closes, and comes back when it is opened
    // again (by this line or another), so that its first command still waits for it. So does
    // the time until which an answer owed from before the open may come: a connect that was
    // stopped or failed learnt nothing of it, and the connect after it must still tell that
    // answer from the instrument's own reply.
    void park()
    {
        if (!opened.isEmpty()) {
            QList<OwedAnswer> leaving = owed;
            const qint64 earlier = earlierUntil.load();
            if (earlier > 0)
                leaving.append({0, earlier, OwedAnswer::Answer});
            if (!leaving.isEmpty())
                parkedAnswers().put(opened, leaving);
        }
        owedNothing();
        opened.clear();
    }

    // A pause promised to the instrument is kept as it was. The answers it owed are not awaited:
    // they may still come (earlierUntil), and the driver's first exchange tells them from its own
    // reply, but a real port lost what came while it was closed, and the open purges the rest.
    void unpark(const QString& path)
    {
        commandSent();
        opened = deviceIdentity(path);
        const QList<OwedAnswer> parked = opened.isEmpty() ? QList<OwedAnswer>() : parkedAnswers().take(opened);
        owed.clear();
        qint64 earlier = 0;
        const qint64 t = now();
        for (const OwedAnswer& a : parked) {
            if (a.kind != OwedAnswer::Quiet)
                earlier = qMax(earlier, a.until);
            else if (a.until > t)
                owed.append(a);
        }
        earlierUntil.store(earlier);
        publishOwed();
    }

    // Reads and throws away what comes until nothing has come for `quietMs`, or `bound` passed;
    // false when a stop or a failure ended it first.
    bool settle(int quietMs, const QDeadlineTimer& bound)
    {
        while (usable() && !stopRequested() && !bound.hasExpired()) {
            QDeadlineTimer quiet(qMax(0, quietMs), Qt::PreciseTimer);
            if (bound.deadlineNSecs() < quiet.deadlineNSecs())
                quiet = bound;
            if (readUntil(1, quiet, -1, OnStop::OweNothing).isEmpty())
                break; // quiet for as long as asked, or the bound came first
            readUntil(kDrainChunk, bound, qMax(0, quietMs), OnStop::OweNothing);
        }
        return usable() && !stopRequested();
    }

    // Marks the line failed when the device hung up, and closes it: a hung-up terminal keeps
    // waking the port's notifier. The close is queued, because this may run inside the port's own
    // signal; `generation` keeps it from closing a port opened again meanwhile.
    void checkHangUp()
    {
        if (failed || !serial || !serial->isOpen() || !hungUp(int(serial->handle())))
            return;
        failed = true;
        error = QStringLiteral("the device hung up (unplugged)");
        const int opened = generation;
        QMetaObject::invokeMethod(
            serial,
            [this, opened] {
                if (generation == opened && serial && serial->isOpen())
                    serial->close();
            },
            Qt::QueuedConnection);
    }

    // Reads until `max` bytes, the deadline, a failure, a stop, or (when `gapMs` >= 0 and
    // something came) a pause longer than `gapMs`. A read ended by a stop leaves its answer owed
    // (unless it is itself the wait for an answer owed).
    enum class OnStop { Owe, OweNothing };
    QByteArray readUntil(int max, const QDeadlineTimer& deadline, int gapMs = -1, OnStop onStop = OnStop::Owe)
    {
        QByteArray out;
        if (max <= 0 || !usable())
            return out;
        QElapsedTimer sinceByte;
        sinceByte.start();
        int idle = 0;
        for (;;) {
            const QByteArray got = serial->read(max - out.size());
            if (!got.isEmpty()) {
                out += got;
                sinceByte.restart();
                // A read that owes what a stop cuts short is one of the exchange's own.
                if (onStop == OnStop::Owe)
                    replyBytesCame(got.size());
            }
            if (out.size() >= max || failed)
                break;
            if (stopRequested()) {
                if (onStop == OnStop::Owe)
                    owe(deadline);
                break;
            }
            qint64 remaining = deadline.remainingTime();
            if (remaining <= 0)
                break;
            if (gapMs >= 0 && !out.isEmpty()) {
                const qint64 gapLeft = gapMs - sinceByte.elapsed();
                if (gapLeft <= 0)
                    break; // the reply paused: it is complete as it stands
                remaining = qMin(remaining, gapLeft);
            }
            if (stopCheck)
                remaining = qMin<qint64>(remaining, kStopPollMs);
            QElapsedTimer waited;
            waited.start();
            if (serial->waitForReadyRead(int(remaining))) {
                idle = 0;
                continue;
            }
            if (serial->error() != QSerialPort::NoError && serial->error() != QSerialPort::TimeoutError)
                checkHangUp();
            serial->clearError();
            if (failed || !serial->isOpen())
                break;
            if (serial->bytesAvailable() > 0)
                continue;
            // A wait that comes back well before its time with nothing would make the loop spin.
            if (waited.elapsed() < remaining / 2 && ++idle > kMaxIdleWakeups)
                break;
        }
        return out;
    }

    // What arrived unread goes, and so does every answer still owed: each is waited for until its
    // deadline, the one due soonest first (one that follows others last, a second at most), and
    // an answer that begins is read to its end (a pause of kLateAnswerGapMs) and takes the place
    // of the one awaited (answers may come in another order than their commands: an abort's
    // acknowledgement before the end of what it aborted). Waiting stops at `capMs` from now when
    // it is given (>= 0), leaving what has not come owed. False when the stop check ended the
    // wait, or answers are still owed at the cap: those stay owed until their deadlines, and
    // nothing else was discarded.
    bool discardStale(const QString& portName, int capMs = -1)
    {
        const QDeadlineTimer cap = capMs >= 0 ? QDeadlineTimer(capMs, Qt::PreciseTimer)
                                              : QDeadlineTimer(QDeadlineTimer::Forever);
        int discarded = 0;
        while (!owed.isEmpty()) {
            const int next = nextAwaited();
            OwedAnswer entry = owed.at(next);
            // What it follows has come or will not: it comes right after, or not at all. Waiting
            // for it to its own deadline (that of an answer it followed, minutes for a reading)
            // would hold the command when it came in their burst.
            if (entry.kind == OwedAnswer::Follows)
                entry.until = qMin(entry.until, now() + kLateAnswerMs);
            // Waited for no further than the cap: what has not come by then stays owed.
            const bool capped = cap.deadline() < entry.until;
            const QDeadlineTimer until = capped ? cap : deadlineAt(entry.until);
            if (entry.kind == OwedAnswer::Quiet) {
                // A pause the instrument was promised: waited out whole, whatever comes meanwhile.
                while (!failed && !until.hasExpired() && !stopRequested())
                    discarded += readUntil(kDrainChunk, until, -1, OnStop::OweNothing).size();
                if (stopRequested() || failed || capped)
                    return false;
                owed.removeAt(next);
                publishOwed();
                continue;
            }
            serial->waitForReadyRead(0); // takes in what the device holds
            QByteArray got = readUntil(1, until, -1, OnStop::OweNothing);
            if (got.isEmpty()) {
                if (stopRequested() || failed || capped)
                    return false;
                // Its time is over: it is not coming.
                owed.removeAt(next);
                publishOwed();
                continue;
            }
            const QDeadlineTimer drainBound(kLateAnswerDrainMs);
            AnswerEnds ends(answerEnd);
            for (;;) {
                discarded += got.size();
                ends.count(got);
                got = readUntil(kDrainChunk, drainBound, kLateAnswerGapMs, OnStop::OweNothing);
                if (got.size() < kDrainChunk)
                    break;
            }
            discarded += got.size();
            ends.count(got);
            if (stopRequested())
                return false; // the rest of it may still come: it stays owed
            owed.removeAt(next);
            // Answers that came in the same burst (an abort's acknowledgement right behind the
            // end of what it aborted) settle answers owed of their own, the next awaited first;
            // a pause promised to the instrument is no answer.
            for (int more = ends.seen() - 1; more > 0; --more) {
                int i = -1;
                for (int k = 0; k < owed.size(); ++k)
                    if (owed.at(k).kind != OwedAnswer::Quiet && (i < 0 || awaitedBefore(owed.at(k), owed.at(i))))
                        i = k;
                if (i < 0)
                    break;
                owed.removeAt(i);
            }
            publishOwed();
        }
        serial->waitForReadyRead(0); // takes in what the device holds
        serial->clear(QSerialPort::Input);
        discarded += int(qMin<qint64>(serial->readAll().size(), kDrainChunk));
        if (discarded > 0)
            qCDebug(platformLog).noquote() << "serial port" << portName << "discarded" << discarded
                                           << "bytes of earlier answers before a command";
        return true;
    }

    qint64 writeAll(const QByteArray& bytes)
    {
        if (!usable())
            return -1;
        if (serial->write(bytes) < 0) {
            checkHangUp();
            return -1;
        }
        QDeadlineTimer deadline(kWriteTimeoutMs);
        while (serial->bytesToWrite() > 0 && !failed) {
            const qint64 remaining = deadline.remainingTime();
            if (remaining <= 0 || !serial->waitForBytesWritten(int(remaining)))
                break;
        }
        return failed ? -1 : bytes.size() - serial->bytesToWrite();
    }

    // Bytes read off at a time while discarding (a late answer that has begun is read off for
    // kLateAnswerDrainMs at most before the command goes out all the same).
    static constexpr int kDrainChunk = 1 << 16;
    // The furthest an answer is owed: the longest wait of any instrument's exchange (minutes).
    static constexpr qint64 kMaxOwedMs = 10 * 60 * 1000;
};

// One call handed to the line's thread. Shared between the caller and the line, so a call given up
// can still finish (or be skipped) safely after its caller has gone.
struct SerialLine::Job
{
    std::function<void(Port&)> fn;
    QSemaphore done;                 // released once the line is through with the call
    std::atomic<bool> givenUp{false}; // set by the caller whose wait ran out
};

SerialLine::SerialLine()
    : m_thread(new QThread)
    , m_port(std::make_unique<Port>())
{
    m_thread->setObjectName(QStringLiteral("serial line"));
    m_port->context.moveToThread(m_thread);
    m_thread->start();
}

SerialLine::~SerialLine()
{
    // A destructor must not handle events (they could reach objects being destroyed), so it
    // blocks for the close, which is quick; both waits are bounded all the same.
    runOnLine(boundAfter(kControlTimeoutMs),
              [](Port& p) {
                  if (p.serial) {
                      if (p.serial->isOpen())
                          p.park();
                      p.serial->close();
                      delete p.serial;
                      p.serial = nullptr;
                  }
              },
              Wait::Blocking);
    m_thread->quit();
    if (!m_thread->wait(unsigned(boundAfter(kControlTimeoutMs)))) {
        // The line's thread is stuck in the device (a close the kernel holds to drain): it still
        // uses the port, so both are left to the end of the program rather than freed under it.
        qCWarning(platformLog).noquote() << "serial port" << portName() << "did not close in time; left open";
        (void)m_port.release();
        return;
    }
    m_port.reset();
    delete m_thread;
}

bool SerialLine::runOnLine(int boundMs, std::function<void(Port&)> fn, Wait wait) const
{
    Port& port = *m_port;
    if (QThread::currentThread() == m_thread) {
        fn(port);
        return true;
    }
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    const bool handleEvents = wait == Wait::HandlingEvents && QCoreApplication::instance() && isGuiThread();
    QMetaObject::invokeMethod(
        &port.context,
        [job, &port, handleEvents] {
            if (!job->givenUp.load())
                job->fn(port);
            port.callsUnderway.fetch_sub(1);
            job->done.release();
            if (handleEvents)
                wakeGuiWaits();
        },
        Qt::QueuedConnection);
    // Counted once queued: a caller that sees the count knows the call is ahead of its own.
    port.callsUnderway.fetch_add(1);
    const bool finished = handleEvents ? waitRefusingInput([&job] { return job->done.tryAcquire(); }, boundMs)
                                       : job->done.tryAcquire(1, boundMs);
    if (!finished) {
        job->givenUp.store(true);
        qCWarning(platformLog).noquote() << "serial port" << portName() << "did not answer a call within" << boundMs
                             << "ms; the call is given up";
    }
    return finished;
}

int SerialLine::callsUnderway() const
{
    return m_port->callsUnderway.load();
}

template <typename R>
R SerialLine::call(int boundMs, R fallback, std::function<R(Port&)> fn) const
{
    // The result lives with the job: a call given up may still write it after this returns.
    auto result = std::make_shared<R>(fallback);
    const bool finished = runOnLine(boundMs, [result, fn = std::move(fn)](Port& p) { *result = fn(p); });
    return finished ? *result : fallback;
}

void SerialLine::setPortName(const QString& name)
{
    QMutexLocker lock(&m_stateMutex);
    m_portName = name;
}

QString SerialLine::portName() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_portName;
}

QString SerialLine::devicePath() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_devicePath;
}

bool SerialLine::open()
{
    const QString name = portName();
    const QString path = serialDevicePath(name);
    const SerialConfig cfg = config();
    {
        QMutexLocker lock(&m_stateMutex);
        m_devicePath = path;
    }
    const bool ok = call<bool>(boundAfter(kControlTimeoutMs), false, [name, path, cfg](Port& p) {
        QSerialPort& s = p.device();
        if (s.isOpen()) {
            p.park();
            s.close();
        }
        ++p.generation;
        p.failed = false;
        p.error.clear();
        if (path.isEmpty()) {
            p.error = noDeviceReason(name);
            return false;
        }
        s.setPortName(path);
        if (!s.open(QIODevice::ReadWrite)) {
            p.error = s.errorString();
            // Serial devices belong to the group "dialout" on Debian and its kin.
            if (s.error() == QSerialPort::PermissionError)
                p.error += QStringLiteral(" (reading and writing %1 needs membership of its group, "
                                          "usually dialout)")
                               .arg(path);
            return false;
        }
        // Refusals are logged, not fatal: a pseudo-terminal keeps 8 data bits and no parity.
        if (!s.setBaudRate(cfg.baudRate) || !s.setDataBits(cfg.dataBits) || !s.setParity(cfg.parity)
            || !s.setStopBits(cfg.stopBits) || !s.setFlowControl(cfg.flowControl)) {
            qCWarning(platformLog) << "serial" << name << "refused part of its configuration:"
                                   << s.errorString();
            s.clearError();
        }
        // Whatever the device held from before (an answer that came while the port was closed, an
        // instrument that talked to an earlier program) answers nothing of ours: an open starts
        // from an empty queue, as a real port does (its adapter is purged). What the instrument
        // still owed the line that closed it may come yet; the driver's first exchange tells it
        // from its own reply (earlierAnswersMayCome()).
        p.unpark(path);
        s.clear(QSerialPort::Input);
        s.readAll();
        return true;
    });
    if (ok)
        qCDebug(platformLog).noquote() << "serial port" << name << "opened on" << path;
    else if (path.isEmpty())
        qCWarning(platformLog).noquote() << "serial port" << name << "not opened:" << errorString();
    else
        qCWarning(platformLog).noquote() << "serial port" << name << "on" << path
                                         << "not opened:" << errorString();
    return ok;
}

bool SerialLine::isOpen() const
{
    return call<bool>(boundAfter(kControlTimeoutMs), false,
                      [](Port& p) { return p.serial && p.serial->isOpen(); });
}

void SerialLine::close(int quietMs)
{
    runOnLine(boundAfter(kControlTimeoutMs), [quietMs](Port& p) {
        if (quietMs > 0 && p.serial && p.serial->isOpen())
            p.add({0, Port::nowRoundedUp() + qMin(quietMs, kMaxQuietMs), OwedAnswer::Quiet});
        p.park();
        if (p.serial && p.serial->isOpen())
            p.serial->close();
        p.failed = false;
    });
}

void SerialLine::setSetting(const std::function<void(SerialConfig&)>& record, const char* what,
                            std::function<bool(QSerialPort&)> apply)
{
    {
        QMutexLocker lock(&m_stateMutex);
        record(m_config);
    }
    runOnLine(boundAfter(kControlTimeoutMs), [what, apply = std::move(apply)](Port& p) {
        if (p.usable() && !apply(*p.serial))
            qCWarning(platformLog) << "serial line refused" << what;
    });
}

void SerialLine::setBaudRate(qint32 baud)
{
    setSetting([baud](SerialConfig& c) { c.baudRate = baud; }, "the baud rate",
               [baud](QSerialPort& s) { return s.setBaudRate(baud); });
}

void SerialLine::setDataBits(QSerialPort::DataBits bits)
{
    setSetting([bits](SerialConfig& c) { c.dataBits = bits; }, "the data bits",
               [bits](QSerialPort& s) { return s.setDataBits(bits); });
}

void SerialLine::setParity(QSerialPort::Parity parity)
{
    setSetting([parity](SerialConfig& c) { c.parity = parity; }, "the parity",
               [parity](QSerialPort& s) { return s.setParity(parity); });
}

void SerialLine::setStopBits(QSerialPort::StopBits bits)
{
    setSetting([bits](SerialConfig& c) { c.stopBits = bits; }, "the stop bits",
               [bits](QSerialPort& s) { return s.setStopBits(bits); });
}

void SerialLine::setFlowControl(QSerialPort::FlowControl flow)
{
    setSetting([flow](SerialConfig& c) { c.flowControl = flow; }, "the flow control",
               [flow](QSerialPort& s) { return s.setFlowControl(flow); });
}

void SerialLine::setConfig(const SerialConfig& config)
{
    setBaudRate(config.baudRate);
    setDataBits(config.dataBits);
    setParity(config.parity);
    setStopBits(config.stopBits);
    setFlowControl(config.flowControl);
    setTimeout(config.timeoutMs);
}

void SerialLine::setTimeout(int ms)
{
    QMutexLocker lock(&m_stateMutex);
    m_config.timeoutMs = qMax(0, ms);
}

SerialConfig SerialLine::config() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_config;
}

qint64 SerialLine::write(const QByteArray& bytes)
{
    return call<qint64>(boundAfter(kWriteTimeoutMs), -1, [bytes](Port& p) {
        p.commandSent();
        return p.writeAll(bytes);
    });
}

int SerialLine::owedWaitBound() const
{
    // The latest deadline, and the reading off of each answer that comes.
    const qint64 owedUntil = m_port->owedUntil.load();
    const qint64 owedMs = owedUntil > 0 ? qMax<qint64>(0, owedUntil - QDeadlineTimer::current().deadline()) : 0;
    return int(qMin<qint64>(owedMs, Port::kMaxOwedMs + kLateAnswerMs)
               + qint64(kLateAnswerDrainMs) * qMin(m_port->owedCount.load(), kMaxOwedAnswers));
}

qint64 SerialLine::sendCommand(const QByteArray& bytes)
{
    const int owedMs = owedWaitBound();
    return call<qint64>(boundAfter(kWriteTimeoutMs + owedMs), -1, [bytes, owedMs, name = portName()](Port& p) -> qint64 {
        if (!p.usable())
            return -1;
        // A wait for answers owed can last minutes (a stopped reading in the dark): the operator
        // is told what the program waits for, also during a run's first reading after a Stop.
        std::optional<InstrumentWaitNotice> notice;
        if (!p.owed.isEmpty())
            notice.emplace(QCoreApplication::translate("InstrumentWaitNotice", "the answer to an earlier reading"),
                           owedMs);
        // Once the operator stopped, nothing goes out: its answer would only be owed in turn.
        // Asked again once the wait is over: a stop that came at its very end still holds the
        // command back.
        if (p.stopRequested() || !p.discardStale(name) || p.stopRequested()) {
            qCDebug(platformLog).noquote() << "serial port" << name << "sent no command: stopped, with"
                                           << p.owed.size() << "answers still owed";
            return 0;
        }
        // The wait is over before the command goes out: the instrument measures what it is shown.
        notice.reset();
        p.commandSent();
        const qint64 written = p.writeAll(bytes);
        if (written < bytes.size()) {
            // The part that went out may be answered all the same; the rest must not go later.
            if (p.usable())
                p.serial->clear(QSerialPort::Output);
            p.owe();
        }
        return written;
    });
}

QByteArray SerialLine::farewell(const QByteArray& bytes, int replyLength, int waitMs)
{
    const int boundMs = kWriteTimeoutMs + qMax(0, waitMs) + kLateAnswerDrainMs;
    return call<QByteArray>(boundAfter(boundMs), QByteArray(),
                            [bytes, replyLength, waitMs, name = portName()](Port& p) -> QByteArray {
        if (!p.usable() || p.stopRequested())
            return QByteArray();
        const QDeadlineTimer total(qMax(0, waitMs), Qt::PreciseTimer);
        const bool allCame = p.discardStale(name, waitMs);
        if (p.stopRequested())
            return QByteArray();
        p.commandSent();
        const qint64 written = p.writeAll(bytes);
        if (written < bytes.size()) {
            if (p.usable())
                p.serial->clear(QSerialPort::Output);
            if (written > 0)
                p.owe();
            return QByteArray();
        }
        if (!allCame) {
            // The instrument answers what it still owes first: this reply comes after those, and
            // nothing waits for it here.
            p.add({p.commands, qMax(p.owedUntil.load(), Port::now()) + kLateAnswerMs, OwedAnswer::Follows});
            return QByteArray();
        }
        QByteArray reply = p.readUntil(replyLength, total, -1, Port::OnStop::OweNothing);
        if (reply.size() < replyLength)
            p.owe();
        return reply;
    });
}

void SerialLine::replyFailed(int stillDueMs)
{
    runOnLine(boundAfter(kControlTimeoutMs),
              [stillDueMs](Port& p) { p.owe(QDeadlineTimer(qMax(0, stillDueMs))); });
}

void SerialLine::replyCutShort()
{
    runOnLine(boundAfter(kControlTimeoutMs), [](Port& p) { p.oweRest(); });
}

void SerialLine::oweAnother(int dueMs)
{
    runOnLine(boundAfter(kControlTimeoutMs),
              [dueMs](Port& p) { p.oweAnother(QDeadlineTimer(qMax(0, dueMs))); });
}

void SerialLine::limitOwedWait(int ms)
{
    runOnLine(boundAfter(kControlTimeoutMs), [ms](Port& p) { p.limitOwed(ms); });
}

bool SerialLine::owesAnswers() const
{
    return m_port->owedCount.load() > 0;
}

bool SerialLine::earlierAnswersMayCome() const
{
    return earlierAnswersDueMs() > 0;
}

int SerialLine::earlierAnswersDueMs() const
{
    const qint64 until = m_port->earlierUntil.load();
    if (until <= 0)
        return 0;
    return int(qBound<qint64>(0, until - QDeadlineTimer::current().deadline(), Port::kMaxOwedMs + kLateAnswerMs));
}

void SerialLine::earlierAnswersSettled()
{
    m_port->earlierUntil.store(0);
}

bool SerialLine::answersWereOwedAtOpen() const
{
    return m_port->earlierUntil.load() > 0;
}

bool SerialLine::nothingFollows(int gapMs)
{
    return call<bool>(boundAfter(gapMs), false, [gapMs](Port& p) {
        if (!p.usable())
            return false;
        // Looked at, not read: what follows is left for the next command to discard.
        if (p.serial->bytesAvailable() > 0 || p.serial->waitForReadyRead(0))
            return false;
        const QDeadlineTimer gap(qMax(0, gapMs), Qt::PreciseTimer);
        while (!gap.hasExpired() && p.usable() && !p.stopRequested()) {
            const qint64 step = p.stopCheck ? qMin<qint64>(gap.remainingTime(), kStopPollMs) : gap.remainingTime();
            if (p.serial->waitForReadyRead(int(qMax<qint64>(1, step))) || p.serial->bytesAvailable() > 0)
                return false;
            p.serial->clearError();
        }
        return p.usable() && !p.stopRequested();
    });
}

bool SerialLine::settle(int quietMs, int boundMs)
{
    return call<bool>(boundAfter(boundMs), false, [quietMs, boundMs](Port& p) {
        return p.settle(quietMs, QDeadlineTimer(qMax(0, boundMs), Qt::PreciseTimer));
    });
}

void SerialLine::setAnswerEnd(const QByteArray& end)
{
    runOnLine(boundAfter(kControlTimeoutMs), [end](Port& p) { p.answerEnd = end; });
}

void SerialLine::setStopCheck(std::function<bool()> check)
{
    runOnLine(boundAfter(kControlTimeoutMs), [check = std::move(check)](Port& p) { p.stopCheck = check; });
}

QByteArray SerialLine::read(int max)
{
    return read(max, config().timeoutMs);
}

QByteArray SerialLine::read(int max, int timeoutMs)
{
    return call<QByteArray>(boundAfter(timeoutMs), QByteArray(), [max, timeoutMs](Port& p) {
        return p.readUntil(max, QDeadlineTimer(qMax(0, timeoutMs)));
    });
}

QByteArray SerialLine::readReply(int length, int firstByteMs, int gapMs, int totalMs)
{
    return call<QByteArray>(boundAfter(totalMs), QByteArray(), [length, firstByteMs, gapMs, totalMs](Port& p) {
        const QDeadlineTimer total(qMax(0, totalMs));
        QDeadlineTimer first(qMax(0, firstByteMs));
        if (total.remainingTime() < first.remainingTime())
            first = total;
        QByteArray out = p.readUntil(length > 0 ? 1 : 0, first);
        if (!out.isEmpty() && out.size() < length)
            out += p.readUntil(length - out.size(), total, qMax(0, gapMs));
        return out;
    });
}

QByteArray SerialLine::readAvailable(int max)
{
    return call<QByteArray>(boundAfter(kControlTimeoutMs), QByteArray(), [max](Port& p) {
        if (!p.usable() || max <= 0)
            return QByteArray();
        p.serial->waitForReadyRead(0); // takes in what the device holds
        const QByteArray got = p.serial->read(max);
        p.replyBytesCame(got.size());
        return got;
    });
}

void SerialLine::flush()
{
    // Reading off the answers owed that have come takes as long as reading them off before a
    // command, with nothing waited for.
    const int drainMs = kLateAnswerDrainMs * qMin(m_port->owedCount.load(), kMaxOwedAnswers);
    runOnLine(boundAfter(kControlTimeoutMs + drainMs), [name = portName()](Port& p) {
        if (!p.usable())
            return;
        // Answers owed that have come are read off as such (without waiting for the others): the
        // bytes go either way, but the answers no longer count as owed.
        if (!p.owed.isEmpty())
            p.discardStale(name, 0);
        p.serial->waitForReadyRead(0);
        p.serial->clear(QSerialPort::AllDirections);
        p.serial->readAll();
    });
}

bool SerialLine::setDtr(bool on)
{
    return call<bool>(boundAfter(kControlTimeoutMs), false, [on](Port& p) {
        if (!p.usable())
            return false;
        const bool ok = p.serial->setDataTerminalReady(on);
        p.serial->clearError();
        return ok;
    });
}

bool SerialLine::setRts(bool on)
{
    return call<bool>(boundAfter(kControlTimeoutMs), false, [on](Port& p) {
        if (!p.usable() || p.serial->flowControl() == QSerialPort::HardwareControl)
            return false;
        const bool ok = p.serial->setRequestToSend(on);
        p.serial->clearError();
        return ok;
    });
}

bool SerialLine::failed() const
{
    // The device itself is looked at, not only what the port's notifier reported: the serial port
    // switches its notifier off for good when a notification finds the data already taken by a
    // read of ours (it reads as a resource error), and a device unplugged between commands would
    // then never be seen. A line that does not even answer this has failed.
    return call<bool>(boundAfter(kControlTimeoutMs), true, [](Port& p) {
        p.checkHangUp();
        return p.failed;
    });
}

QString SerialLine::errorString() const
{
    return call<QString>(boundAfter(kControlTimeoutMs), QStringLiteral("the serial line did not answer in time"),
                         [](Port& p) { return p.error; });
}

} // namespace platform
