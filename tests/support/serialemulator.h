#pragma once
// An instrument on a pseudo-terminal, for the tests of the serial line and of every serial driver.
//
// The emulator opens a pseudo-terminal pair (raw mode) and plays the instrument on the master side
// from a background thread; the driver under test opens the slave through KW_SERIAL_COMn, which
// bindTo() sets for the emulator's life. A script says what the instrument does:
//
//   SerialEmulator k10;
//   k10.bindTo(1);                                       // COM1 is this emulator
//   k10.on("\rN5\r", Reply("N5...15 bytes..."));         // every "\rN5\r" gets this reply
//   k10.once("\rN5\r", Reply::silence());                // ... but the next one gets nothing
//   k10.once("\rP4\r", Reply(info).split(100, 50));      // 100 bytes, 50 ms pause, the rest
//   k10.once("\rN5\r", Reply::unplug());                 // close the master: the cable is pulled
//   cs.on("MEAS,0\r\n", Reply("OK00\r\n").cuttingShort()); // an abort: what was owed goes now
//   cs.refuseWhileAnswering("MEAS,1\r\n", Reply("ER10\r\n")); // busy while an answer is due
//   ca.once("XYZ\r\n", Reply(answer).held());            // ... until ca.release()
//
// Commands are recognised in the received byte stream (bytes before a known command are kept in
// the log and dropped). One-shot answers are used first, in the order given, then the standing
// answer; a command without any answer gets none. Every byte in either direction is logged with
// the time since the emulator started.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class SerialEmulator
{
public:
    // One step of an answer: bytes after a delay, possibly in two parts, possibly garbage first;
    // or silence; or unplugging.
    struct Reply
    {
        Reply() = default;
        Reply(const QByteArray& bytes) : bytes(bytes) {} // NOLINT: a reply reads best as its bytes
        Reply(const char* bytes) : bytes(bytes) {}       // NOLINT

        static Reply silence() { return Reply(); }
        static Reply unplug()
        {
            Reply r;
            r.closeMaster = true;
            return r;
        }

        // Waits `ms` before the first byte.
        Reply& after(int ms)
        {
            delayMs = ms;
            return *this;
        }
        // Sends the first `at` bytes, pauses `pauseMs`, then the rest.
        Reply& split(int at, int pauseMs)
        {
            splitAt = at;
            splitPauseMs = pauseMs;
            return *this;
        }
        // Sends `noise` before the reply.
        Reply& garbage(const QByteArray& noise)
        {
            garbageBytes = noise;
            return *this;
        }
        // The command ends what the instrument was doing (an abort): the answers it still owed
        // go out at once, and this reply right after them.
        Reply& cuttingShort()
        {
            cutsShort = true;
            return *this;
        }
        // Kept back, with every answer given in turn after it, until release(): an instrument
        // busy until the moment a test chooses (once the driver has closed the port, say).
        Reply& held()
        {
            isHeld = true;
            return *this;
        }

        QByteArray bytes;
        int delayMs = 0;
        int splitAt = -1;
        int splitPauseMs = 0;
        QByteArray garbageBytes;
        bool closeMaster = false;
        bool cutsShort = false;
        bool isHeld = false;
    };

    // Answers worked out from the command (for replies that depend on what was asked).
    using Responder = std::function<QList<Reply>(const QByteArray& command)>;

    struct LogEntry
    {
        qint64 ms;      // since the emulator started
        bool fromHost;  // true: the driver sent it; false: the emulator did
        QByteArray bytes;
        bool lost = false; // sent while the driver did not hold the port (losingWhatComesWhileClosed)
    };

    SerialEmulator();
    ~SerialEmulator(); // stops the thread, closes both sides, restores the variable of bindTo()

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    // Points KW_SERIAL_COMn at the slave until destruction.
    void bindTo(int comNumber);

    // Standing answers; a later call for the same command replaces the earlier.
    void on(const QByteArray& command, const QList<Reply>& replies);
    void on(const QByteArray& command, const Reply& reply) { on(command, QList<Reply>{reply}); }
    void on(const QByteArray& command, Responder responder);
    // One-shot answers, used before the standing one in the order given.
    void once(const QByteArray& command, const QList<Reply>& replies);
    void once(const QByteArray& command, const Reply& reply) { once(command, QList<Reply>{reply}); }
    // While an answer is still due (the instrument is busy), `command` is refused at once with
    // `refusal` instead of being answered in turn; its own answers are kept for later.
    void refuseWhileAnswering(const QByteArray& command, const Reply& refusal);

    // Sends bytes unasked (after `delayMs`).
    void send(const QByteArray& bytes, int delayMs = 0);
    // Closes the master now: the slave side sees a hang-up.
    void unplug();
    // What held() kept back goes now, as it would have gone had it been due now (and what is in
    // turn behind it as far after it as it was due).
    void release();
    // From now on what the instrument sends while the driver does not hold the port open is lost,
    // as on a real port. Call it before the driver opens the port.
    void losingWhatComesWhileClosed();
    // Whether the driver holds the port open now (for an emulator losingWhatComesWhileClosed()).
    bool hostHoldsPort() const;
    // While not listening the instrument reads nothing: what the driver writes stays in the
    // terminal, whose buffer a long command fills (so that the command is written short).
    void setListening(bool on);
    // Writes `bytes` into the line from the driver's side: the emulator reads them after
    // everything the driver wrote before this call and before everything it writes after. A mark
    // in what came from the driver (where the operator stopped, say), shown by received() and
    // log() among its bytes, that tells what was written before it from what was written after
    // however late the emulator's thread reads. False when it could not be written: the emulator
    // holds no side of the driver's (losingWhatComesWhileClosed()), or the terminal stays full for
    // a second (a write of the driver's under way as it is called is waited for).
    bool markFromHost(const QByteArray& bytes);

    // What the driver sent, in order; and how often each command was recognised.
    QByteArray received() const;
    int count(const QByteArray& command) const;
    QList<QByteArray> commands() const; // recognised commands in order
    QList<LogEntry> log() const;
    // When the `occurrence`-th (from 1) `command` came from the driver, in the log's milliseconds;
    // -1 when it has not come.
    qint64 msWhenSent(const QByteArray& command, int occurrence = 1) const;
    QString logText() const; // the log, one line per entry, for failure messages
    // Now, in the log's milliseconds.
    qint64 msNow() const { return now(); }
    void clearLog();

private:
    // Longer than the grain of the clock the kernel stamps device nodes with (a jiffy, 4 ms at
    // 250 Hz; 10 ms at 100 Hz).
    static constexpr int kNodeTimeGrainMs = 20;
    // Where held replies wait, in the log's milliseconds: beyond any test's life.
    static constexpr qint64 kHeldMs = qint64(1) << 50;

    struct Rule
    {
        QByteArray command;
        QList<Reply> replies;
        Responder responder;
    };
    struct Pending
    {
        qint64 dueMs;
        QByteArray bytes;
        bool closeMaster;
    };

    void run();
    void handleInput(const QByteArray& bytes, qint64 now);
    // Queues `replies` from `now` on, after every answer already queued unless `inTurn` is false.
    void schedule(const QList<Reply>& replies, qint64 now, bool inTurn = true);
    void wake();
    qint64 now() const;

    int m_master = -1;
    int m_slave = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QList<int> m_passedOver; // pseudo-terminals held while another process's lock names them
    QString m_slavePath;
    int m_boundCom = 0;
    QByteArray m_previousBinding;
    bool m_hadBinding = false;

    mutable QMutex m_mutex;
    QList<Rule> m_standing;
    QList<Rule> m_once;
    QHash<QByteArray, Reply> m_busyRefusals;
    QList<Pending> m_pending;
    QByteArray m_buffer; // received, not yet matched
    QByteArray m_received;
    QList<QByteArray> m_commands;
    QList<LogEntry> m_log;
    qint64 m_startNs = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{true};
    std::atomic<bool> m_losesWhileClosed{false};
    std::thread m_thread;
};
