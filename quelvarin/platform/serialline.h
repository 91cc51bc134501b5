#pragma once
// The serial line of the serial instruments and of the monitor link.
//
// Ports are named "COMn" as the operator knows them. A name maps to a device path: the environment
// variable KW_SERIAL_COMn when it is set (tests point it at a pseudo-terminal), else the first
// existing of /dev/ttyUSB(n-1), /dev/ttyACM(n-1), /dev/ttyS(n-1). Messages keep the "COMn" name;
// a port that cannot be opened is logged as a warning with the device path tried (or the paths
// looked at, when none exists). A name that is not of the form COMn is taken as a device path.
//
// Reads have a total time-out: read(max, ms) returns once `max` bytes arrived or `ms` have passed
// since the call, joining whatever fragments came meanwhile.
//
// A driver's port is used from the GUI thread (init, close, setters) and from the measurement
// thread (readings). The port object lives on a private thread of its own and every call is carried
// out there while the caller waits, so calls from any thread are safe and never interleave inside
// one call. A command and its reply form one exchange: a driver holds a SerialExchange across it.
//
// How the caller waits: the GUI thread waits with platform::waitRefusingInput (eventwait.h): it
// goes on handling its events (the windows repaint, timers and queued calls run, a message box
// raised meanwhile can be answered) while the operator's input to its windows is refused until
// the call is done (a window the operator closes meanwhile closes after the exchange), so a silent
// instrument never freezes the window and no command can start under a connect, nor later from a
// click made during it. Any other thread simply blocks. Either wait is bounded: the call's own
// time-out plus kQueueMarginMs for a call of another thread ahead of it. A call whose bound passed
// is given up (it answers like a closed line: nothing read, -1 written, false) and no longer runs
// unless it has already begun.
//
// An answer belongs to the command that asked for it. sendCommand() discards what waits unread
// before it writes, so a reply that came after its exchange gave up, or the surplus of a longer
// one, never answers a later command. A command that did not get its whole answer still owes
// it, for as long as the instrument may take to give it; every such command owes its own (a
// driver's retries each one), kept in a list of answers owed:
//   - one that failed (no reply by its deadline, a reply short, too long or refused: its driver
//     calls replyFailed(), telling how long the instrument may still take) until then plus
//     kLateAnswerMs;
//   - one a stop cut short (a read ended by the stop check, or a driver's own wait that the stop
//     ended: replyFailed(stillDueMs)) until the exchange's own deadline plus kLateAnswerMs;
//   - a command written short (fewer bytes than it has, or the write failed) as a failed
//     exchange: the part that went out may be answered all the same;
//   - a report the instrument sends of its own, that no command asks for (oweAnother()).
// The next sendCommand() first waits for every answer owed, each until its deadline, returning
// as soon as each has come and been read to its end, and discards them, so that they land before
// the next command rather than after it. Nothing is waited for when nothing is owed. A reply that
// began and stopped short owes only its rest (replyCutShort()), which follows at once or not at
// all. Where every
// answer ends alike (setAnswerEnd()), answers that come in one burst settle one answer owed each.
// limitOwedWait() shortens what is owed, after a command that ended what the instrument was
// doing (an abort). farewell() sends the last command before a close, waiting for answers owed
// only briefly; its reply, when those have not all come, follows them and is waited for a second
// at most once they have.
//
// Across a close: a real port loses what the instrument sends while it is closed, an open purges
// the adapter, and an instrument switched off and on owes nothing. So an open starts from an
// empty queue and waits for nothing the instrument owed before the close: those answers may still
// come (an instrument still measuring gives that answer before any other), which
// earlierAnswersMayCome() tells for as long as they could, and the driver's first exchange tells
// them from its own reply by its form (nothingFollows(), settle(); see
// sensors/serialinstrument.h). They are kept by device, as it is: one unplugged and plugged in
// again owes nothing. The time such an answer may come until stays with the device across any
// number of opens and closes (a connect that was stopped or failed learnt nothing of it), until
// it has passed or a reply showed the instrument answering in turn (earlierAnswersSettled()). A
// pause close() promised the instrument (a meter that settles after leaving remote mode) is kept
// the same way, and waited out before the first command after the open.
//
// A stop check (setStopCheck) ends a read or the wait for an answer owed within kStopPollMs once
// it answers true: whoever waits for an instrument gives up when the operator stops, during a run
// or between runs. Once it answers true, sendCommand() writes nothing (it returns 0): a command
// sent then would only leave its answer owed in turn, and the answers owed before it stay owed
// until their deadlines.
//
// Modem-line calls (DTR, RTS) are best effort: pseudo-terminals and some adapters refuse them.

#include "platform/eventwait.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPort>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace platform {

// What a driver asked of the line. Kept as asked: a pseudo-terminal reports 8 data bits and no
// parity whatever was set, yet the driver's request is what the instrument needs.
struct SerialConfig
{
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    int timeoutMs = 500; // read time-out used by read(max)

    bool operator==(const SerialConfig& o) const
    {
        return baudRate == o.baudRate && dataBits == o.dataBits && parity == o.parity
            && stopBits == o.stopBits && flowControl == o.flowControl && timeoutMs == o.timeoutMs;
    }
};

// Environment variable that overrides the device path of COMn.
QString serialOverrideVariable(int comNumber);

// The device path of `portName`, or an empty string when no device stands behind it. `env` reads
// an environment variable (empty when unset), `exists` tells whether a path exists; both default
// to the real ones. "COM0", "COM" and numbers above kMaxComNumber name no device.
QString serialDevicePath(const QString& portName,
                         const std::function<QByteArray(const char*)>& env = {},
                         const std::function<bool(const QString&)>& exists = {});

// Largest n of a "COMn" name (the adapters of one desktop).
inline constexpr int kMaxComNumber = 256;

class SerialLine
{
public:
    SerialLine();
    ~SerialLine(); // closes the port
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    void setPortName(const QString& name);
    QString portName() const;   // as set ("COM3")
    QString devicePath() const; // resolved by the last open(); empty before

    // Opens the port read-write (closing it first when open). False when no device stands behind
    // the name or the device refuses; errorString() says why. The configuration asked so far is
    // applied to the opened port.
    bool open();
    bool isOpen() const;
    // Closes the port. What is still owed stays owed to the device, and so does a pause of
    // `quietMs` from now that the instrument needs before it is talked to again (a meter that
    // settles after leaving remote mode): the next open of the device waits it out before its
    // first command.
    void close(int quietMs = 0);

    // Each setter records the request and applies it when the port is open; a device that refuses
    // a setting is logged, and the request stays recorded.
    void setBaudRate(qint32 baud);
    void setDataBits(QSerialPort::DataBits bits);
    void setParity(QSerialPort::Parity parity);
    void setStopBits(QSerialPort::StopBits bits);
    void setFlowControl(QSerialPort::FlowControl flow);
    void setTimeout(int ms);
    // Every setting of `config`, as the setters above do one by one.
    void setConfig(const SerialConfig& config);
    SerialConfig config() const;

    // Writes all bytes and waits (bounded by the write time-out) until they have left. Returns the
    // number of bytes written, -1 when the port is closed or failed. Nothing owed is waited for:
    // a command that must go out at once (an abort).
    qint64 write(const QByteArray& bytes);
    // Writes a command that expects an answer, as write() does, after discarding what waits unread
    // and every answer still owed (see the header comment). A command written short leaves its
    // answer owed, and its unsent part is dropped. 0, writing nothing, once the stop check answers
    // true (before or during the wait for answers owed).
    qint64 sendCommand(const QByteArray& bytes);
    // The last command before closing (leaving remote mode), whose reply nobody acts on: answers
    // still owed are waited for only within `waitMs` from now, and so is the reply of
    // `replyLength` bytes. When answers are still owed at the end of that time the command goes
    // out all the same, and its reply, which the instrument gives after them, is owed as well:
    // the next command awaits it once they have come (or their time is over), a second at most.
    // The reply as far as it came; empty once the stop check answers true (nothing goes out).
    QByteArray farewell(const QByteArray& bytes, int replyLength, int waitMs);
    // The reply of the exchange under way (the latest command) did not come whole (it did not
    // come, came short or too long, was refused, or a stop cut the wait for it): what is left of
    // it may still arrive, until `stillDueMs` from now (the exchange's own deadline as the driver
    // knows it, or how long the instrument may take; 0 when it has passed or the reply ended)
    // plus kLateAnswerMs. The next sendCommand() waits for it and discards it. The exchange's
    // answer, when already owed longer, stays owed as long.
    void replyFailed(int stillDueMs = 0);
    // The reply of the exchange under way began and stopped short (fewer bytes than it has came,
    // and then nothing): what is left of it follows at once or not at all, so it is owed only
    // until kLateAnswerMs after the last byte came (as replyFailed() when none came). The
    // exchange's answer, when already owed longer, stays owed as long.
    void replyCutShort();
    // One more answer may come, besides those owed already, until `dueMs` from now plus
    // kLateAnswerMs: a report the instrument sends of its own (the end of a measurement).
    void oweAnother(int dueMs);
    // Every answer owed now comes within `ms` from now, or not at all.
    void limitOwedWait(int ms);
    // Whether answers are owed (a snapshot).
    bool owesAnswers() const;
    // Whether an answer the instrument owed when its port was closed, this time or an earlier one
    // not settled since, may still come (see the header comment); false once its time is over or
    // earlierAnswersSettled() was called.
    bool earlierAnswersMayCome() const;
    // How much longer such an answer may come, in milliseconds (0: none may).
    int earlierAnswersDueMs() const;
    // Whether the instrument owed answers when its port was opened, their time over or not (until
    // earlierAnswersSettled()).
    bool answersWereOwedAtOpen() const;
    // The reply just read was the instrument's own: it answers in turn, so what it owed from
    // before has come or will not.
    void earlierAnswersSettled();
    // True when nothing arrives within `gapMs` after the reply just read: a reply followed at once
    // by more was not one reply (an earlier answer and the start of this one's). What follows is
    // left for the next command to discard. False on a stop or a failure.
    bool nothingFollows(int gapMs);
    // Reads and throws away what comes until nothing has come for `quietMs`, `boundMs` at most.
    // False when a stop or a failure ended it.
    bool settle(int quietMs, int boundMs);
    // The bytes every answer of the instrument ends with (CR LF), when it ends every answer alike;
    // empty (the default) when answers are told apart by pauses alone.
    void setAnswerEnd(const QByteArray& end);
    // Asked (on the line's thread, from any call) while a read or the wait for an answer owed is
    // under way: true ends it within kStopPollMs, with what came so far. Empty: nothing stops a
    // wait but its time-out. The check must stay callable for the line's life.
    void setStopCheck(std::function<bool()> check);

    // Total time-out reads: return once `max` bytes arrived or the time-out since the call ran out
    // (what came by then, possibly nothing). read(max) uses the configured time-out. A failure of
    // the device (unplugged) ends the read at once; failed() then tells.
    QByteArray read(int max);
    QByteArray read(int max, int timeoutMs);
    // Waits up to `firstByteMs` for a first byte, then keeps reading while bytes keep coming with
    // gaps of at most `gapMs`, until `length` bytes or `totalMs` since the call: a reply of known
    // length that arrives in fragments, or slowly at a low baud rate.
    QByteArray readReply(int length, int firstByteMs, int gapMs, int totalMs);
    // What has arrived, without waiting (at most `max` bytes).
    QByteArray readAvailable(int max);

    // Discards what arrived unread and what waits to be sent. Answers owed that have come by now
    // are taken as come; those that have not stay owed.
    void flush();

    // Best effort: false when the device refuses (pseudo-terminals do).
    bool setDtr(bool on);
    bool setRts(bool on);

    // True once the device failed (closed under the line, unplugged) until the next open(). The
    // device is looked at on every call: an unplug while no command runs is told as well.
    bool failed() const;
    QString errorString() const;

    // Held across one command and its reply (through SerialExchange): drivers are called from two
    // threads.
    QMutex& exchangeMutex() { return m_exchange; }

    // Calls handed to the line's thread by any caller and not yet through there (a snapshot).
    int callsUnderway() const;

    // Longest wait for written bytes to leave.
    static constexpr int kWriteTimeoutMs = 2000;
    // Bound of the calls without a time-out of their own (open, close, settings, queries): a
    // device opens and closes at once, unless the kernel holds a close to drain unsent bytes.
    static constexpr int kControlTimeoutMs = 3000;
    // Added to every call's bound: room for a call of another thread that holds the line first.
    static constexpr int kQueueMarginMs = 1000;
    // A reply that missed its deadline is usually late by a fraction of a second (the instrument
    // took longer than its integration time); a second beyond the deadline catches it without
    // slowing the retries of a failed reading much.
    static constexpr int kLateAnswerMs = 1000;
    // A late answer that has begun is over once the line stays quiet this long.
    static constexpr int kLateAnswerGapMs = 100;
    // The longest a late answer that has begun is read off before the command goes out all the
    // same: a chattering line must not hold it.
    static constexpr int kLateAnswerDrainMs = 2000;
    // The longest pause close() promises an instrument: a settle of a second or so, never the
    // instrument's whole measuring time.
    static constexpr int kMaxQuietMs = 5000;
    // The longest a close waits for its instrument: for what it still owes and the reply to the
    // farewell (farewell()) together.
    static constexpr int kFarewellMs = 1000;
    // How often a read asks the stop check.
    static constexpr int kStopPollMs = 50;

private:
    struct Port;
    struct Job;
    // The longest the wait for the answers owed now may take.
    int owedWaitBound() const;
    // Carries `fn` out on the line's thread and waits for it as the header comment says; false
    // when the wait gave up (`fn` then does not run unless it had begun). `fn` must not refer to
    // the caller's locals: a call given up may still be running after the caller has gone.
    enum class Wait { HandlingEvents, Blocking };
    bool runOnLine(int boundMs, std::function<void(Port&)> fn, Wait wait = Wait::HandlingEvents) const;
    // runOnLine for a call with a result: what `fn` returned, or `fallback` when given up.
    template <typename R>
    R call(int boundMs, R fallback, std::function<R(Port&)> fn) const;
    // Records a setting under the state lock, then applies it to the port when it is open; a
    // refusal is logged as `what`.
    void setSetting(const std::function<void(SerialConfig&)>& record, const char* what,
                    std::function<bool(QSerialPort&)> apply);

    QThread* m_thread = nullptr;
    std::unique_ptr<Port> m_port; // used on m_thread only
    mutable QMutex m_stateMutex;  // guards the fields below
    QString m_portName;
    QString m_devicePath;
    SerialConfig m_config;
    QMutex m_exchange;
};

// One exchange on a line, a command and its reply, made of several line calls: holds the
// exchange lock, and on the GUI thread keeps the operator's closes made during its calls until it
// is over, so that no window closes in the middle of it.
class SerialExchange
{
public:
    explicit SerialExchange(SerialLine& line)
        : m_lock(&line.exchangeMutex())
    {
    }
    // For a driver that keeps a lock of its own across its exchanges.
    explicit SerialExchange(QRecursiveMutex& lock)
        : m_lock(&lock)
    {
    }

private:
    GuiThreadBusy m_busy; // ends after the lock is released
    QMutexLocker m_lock;
};

} // namespace platform
