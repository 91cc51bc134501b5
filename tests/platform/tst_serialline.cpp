// The serial line: the COMn mapping, opening by path with the configuration asked, total time-out
// reads that join fragments, flushing, the answers owed (across a close too) and the farewell, an
// unplugged device, and use from two threads. The instrument side is a pseudo-terminal emulator.
#include "platform/serialline.h"
#include "eventloopwait.h"
#include "logcapture.h"
#include "serialemulator.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(SerialEmulator::Reply)

using platform::SerialConfig;
using platform::SerialLine;

namespace {

// Short enough to keep the tests quick, long enough for a loaded machine to deliver a reply: the
// emulator's thread may come to a reply due at once a few hundred milliseconds late.
constexpr int kTimeoutMs = 1000;
// An instrument's own deadline for an exchange: waiting it out takes far longer than any bound
// below, however busy the machine.
constexpr int kDeadlineMs = 20000;

// How an exchange the operator stops ends: a read of the line that the stop check ends, or a
// driver's own wait of short reads that ends at the stop and says how long the answer is still due.
enum class Cut { LineRead, LineReplyRead, DriversWait };

// An instrument on COM2 whose first answer to "Q\r" is "LATE01", `lateMs` after the command, and
// every later one "GOOD02" at once; and a line to it (not yet open) whose stop check is `stop`.
struct StoppableExchange
{
    explicit StoppableExchange(int lateMs)
    {
        emu.bindTo(2);
        emu.once("Q\r", SerialEmulator::Reply("LATE01").after(lateMs));
        emu.on("Q\r", SerialEmulator::Reply("GOOD02"));
        line.setPortName("COM2");
        line.setStopCheck([this] { return stop.load(); });
    }

    SerialEmulator emu;
    std::atomic<bool> stop{false};
    SerialLine line; // after `stop`, which its check reads for the line's life
};

// Sets `stop` after `ms` on a thread of its own, as the operator's Stop comes from elsewhere.
class StopLater
{
public:
    StopLater(std::atomic<bool>& stop, int ms)
        : m_thread([&stop, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            stop.store(true);
        })
    {
    }
    ~StopLater() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

// How a port closed with answers owed is opened again: by the line that closed it, by a new line
// (a driver connected anew), or after the instrument was replaced by another under the same name
// (a new pseudo-terminal, most often under the same path).
enum class Reopen { SameLine, NewLine, NewDevice };

// An instrument on COM2 that answers "Q\r" with "GOOD02", and a line to it (open) whose stop
// check is `stop`; the instrument can be replaced and the line opened anew.
struct ReopenBench
{
    ReopenBench()
    {
        plugIn();
        line = newLine();
    }

    std::unique_ptr<SerialLine> newLine()
    {
        auto l = std::make_unique<SerialLine>();
        l->setPortName("COM2");
        l->setStopCheck([this] { return stop.load(); });
        return l;
    }

    void plugIn()
    {
        emu.reset();
        emu = std::make_unique<SerialEmulator>();
        emu->bindTo(2);
        emu->on("Q\r", SerialEmulator::Reply("GOOD02"));
    }

    bool reopen(Reopen how)
    {
        if (how == Reopen::NewLine)
            line = newLine();
        if (how == Reopen::NewDevice)
            plugIn();
        return line->open();
    }

    std::atomic<bool> stop{false};
    std::unique_ptr<SerialEmulator> emu;
    std::unique_ptr<SerialLine> line; // after `stop`, which its check reads for the line's life
};

// What the device goes through between the open after a stopped reading and the open looked at.
enum class Between {
    StoppedConnect,  // a connect stopped before its command went out
    FailedConnect,   // a connect whose command the instrument left unanswered
    OpensAndCloses,  // several opens and closes with no command
    SettledConnect,  // a connect whose reply showed the instrument answering in turn
};

// How a second answer comes to be owed beside the first: a command written at once (an abort),
// or a report the instrument sends of its own.
enum class Second { Written, Reported };

} // namespace

Q_DECLARE_METATYPE(Reopen)
Q_DECLARE_METATYPE(Second)
Q_DECLARE_METATYPE(Between)

class TestSerialLine : public QObject
{
    Q_OBJECT

private slots:
    void comNamesMapToDevices_data();
    void comNamesMapToDevices();
    void opensByPathWithTheConfigurationAsked();
    void missingDeviceFailsToOpen();
    void failedOpenNamesThePathsTried_data();
    void failedOpenNamesThePathsTried();
    void readHasATotalTimeOut_data();
    void readHasATotalTimeOut();
    void replyReadJoinsFragmentsAndStopsAtAPause_data();
    void replyReadJoinsFragmentsAndStopsAtAPause();
    void flushDiscardsWhatArrived();
    void commandDiscardsEarlierAnswers_data();
    void commandDiscardsEarlierAnswers();
    void answerLateAfterAFailureIsDiscarded_data();
    void answerLateAfterAFailureIsDiscarded();
    void nothingIsWaitedForWhenNothingFailed();
    void openStartsFromAnEmptyQueue();
    void stopCheckEndsAWait_data();
    void stopCheckEndsAWait();
    void theWaitForAnAnswerOwedEndsAtAStop();
    void aFarewellWaitsForAnAnswerOwedOnlyAsLongAsLimited();
    void aFarewellsReplyThatCameWithTheAnswerItFollowsHoldsNoCommand();
    void aCommandWrittenShortOwesItsAnswer();
    void everyAnswerOwedIsDiscardedBeforeTheNextCommand_data();
    void everyAnswerOwedIsDiscardedBeforeTheNextCommand();
    void answersOwedAtACloseAreNotAwaitedAfterTheNextOpen_data();
    void answersOwedAtACloseAreNotAwaitedAfterTheNextOpen();
    void theTimeAnEarlierAnswerMayComeStaysWithTheDevice_data();
    void theTimeAnEarlierAnswerMayComeStaysWithTheDevice();
    void aFarewellWaitsASecondAtMostAndItsAnswerStaysOwed_data();
    void aFarewellWaitsASecondAtMostAndItsAnswerStaysOwed();
    void aPausePromisedAtACloseComesBeforeTheNextCommand_data();
    void aPausePromisedAtACloseComesBeforeTheNextCommand();
    void unpluggedDeviceIsReportedAtOnce();
    void anUnplugBetweenCommandsIsSeenAfterDataTakenUnderTheNotifier();
    void closedPeerIsToldFromASilentOne_data();
    void closedPeerIsToldFromASilentOne();
    void modemLinesAreBestEffort();
    void usableFromTwoThreads();
    void closedLineReadsAndWritesNothing();
    void aLineLeftStuckInTheDeviceIsDestroyedSafely();
    void nothingFollowsTellsAReplyFollowedAtOnce_data();
    void nothingFollowsTellsAReplyFollowedAtOnce();
    void settleReadsUntilTheLineFallsQuiet_data();
    void settleReadsUntilTheLineFallsQuiet();
    void answersThatEndAlikeSettleAnAnswerOwedEach_data();
    void answersThatEndAlikeSettleAnAnswerOwedEach();
    void aReplyCutShortOwesOnlyItsRest_data();
    void aReplyCutShortOwesOnlyItsRest();
};

void TestSerialLine::comNamesMapToDevices_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("override");     // KW_SERIAL_COMn value ("" unset)
    QTest::addColumn<QStringList>("existing"); // device paths that exist
    QTest::addColumn<QString>("path");

    const QStringList all{"/dev/ttyUSB2", "/dev/ttyACM2", "/dev/ttyS2"};
    QTest::newRow("override first") << "COM3" << "/dev/pts/7" << all << "/dev/pts/7";
    QTest::newRow("USB adapter before modem and board port") << "COM3" << "" << all << "/dev/ttyUSB2";
    QTest::newRow("modem before board port") << "COM3" << "" << QStringList{"/dev/ttyACM2", "/dev/ttyS2"}
                                             << "/dev/ttyACM2";
    QTest::newRow("board port last") << "COM3" << "" << QStringList{"/dev/ttyS2"} << "/dev/ttyS2";
    QTest::newRow("n-1 numbering: COM1 is index 0") << "COM1" << "" << QStringList{"/dev/ttyS0"} << "/dev/ttyS0";
    QTest::newRow("another index does not answer") << "COM1" << "" << QStringList{"/dev/ttyS1"} << "";
    QTest::newRow("nothing there") << "COM4" << "" << QStringList{} << "";
    QTest::newRow("lower-case name") << "com2" << "" << QStringList{"/dev/ttyUSB1"} << "/dev/ttyUSB1";
    QTest::newRow("COM0 names nothing") << "COM0" << "" << QStringList{"/dev/ttyS0"} << "";
    QTest::newRow("above the largest number") << "COM999" << "" << QStringList{"/dev/ttyS998"} << "";
    QTest::newRow("no number") << "COM" << "" << all << "";
    QTest::newRow("trailing text") << "COM3x" << "" << all << "";
    QTest::newRow("a path stays a path") << "/dev/ttyUSB9" << "" << QStringList{} << "/dev/ttyUSB9";
    QTest::newRow("another name is no device") << "LPT1" << "" << all << "";
}

void TestSerialLine::comNamesMapToDevices()
{
    QFETCH(QString, name);
    QFETCH(QString, override);
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QByteArray asked;
    const auto env = [&](const char* variable) {
        asked = variable;
        return override.toLatin1();
    };
    const auto exists = [&](const QString& p) { return existing.contains(p); };
    QCOMPARE(platform::serialDevicePath(name, env, exists), path);
    if (name.toUpper() == "COM3" && !override.isEmpty())
        QCOMPARE(asked, QByteArray("KW_SERIAL_COM3"));
}

void TestSerialLine::opensByPathWithTheConfigurationAsked()
{
    SerialEmulator emu;
    QVERIFY(emu.isOpen());
    emu.bindTo(7);
    SerialLine line;
    line.setPortName("COM7");
    line.setBaudRate(115200);
    line.setDataBits(QSerialPort::Data7);
    line.setParity(QSerialPort::EvenParity);
    QVERIFY2(line.open(), qPrintable(line.errorString()));
    // Set after opening: applied to the open port and recorded all the same.
    line.setStopBits(QSerialPort::TwoStop);
    line.setFlowControl(QSerialPort::HardwareControl);
    line.setTimeout(400);

    QVERIFY(line.isOpen());
    QCOMPARE(line.portName(), QString("COM7"));
    QCOMPARE(line.devicePath(), emu.slavePath());
    SerialConfig expected;
    expected.baudRate = 115200;
    expected.dataBits = QSerialPort::Data7;
    expected.parity = QSerialPort::EvenParity;
    expected.stopBits = QSerialPort::TwoStop;
    expected.flowControl = QSerialPort::HardwareControl;
    expected.timeoutMs = 400;
    QVERIFY(line.config() == expected);

    // And the line carries bytes both ways.
    emu.on("PING\r", SerialEmulator::Reply("PONG\r\n"));
    QCOMPARE(line.write("PING\r"), qint64(5));
    QCOMPARE(line.read(6, 2000), QByteArray("PONG\r\n"));
    QCOMPARE(emu.received(), QByteArray("PING\r"));
    line.close();
    QVERIFY(!line.isOpen());
}

void TestSerialLine::missingDeviceFailsToOpen()
{
    testenv::ScopedEnv missing("KW_SERIAL_COM12", "/nonexistent/serial-device");
    SerialLine line;
    line.setPortName("COM12");
    QVERIFY(!line.open());
    QVERIFY(!line.isOpen());
    QVERIFY(!line.errorString().isEmpty());
    QCOMPARE(line.write("x"), qint64(-1));
    QVERIFY(line.read(4, 10).isEmpty());
}

// The warning of a port that cannot be opened says what stands behind its name: the device the
// override names, or every device path looked at and the variable that would name another.
void TestSerialLine::failedOpenNamesThePathsTried_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("override names a missing device")
        << "COM12" << QByteArray("/nonexistent/serial-device")
        << QStringList{"COM12", "/nonexistent/serial-device"};
    QTest::newRow("no device behind the name")
        << "COM200" << QByteArray()
        << QStringList{"COM200", "/dev/ttyUSB199", "/dev/ttyACM199", "/dev/ttyS199", "KW_SERIAL_COM200"};
    QTest::newRow("not a port name") << "LPT1" << QByteArray() << QStringList{"LPT1", "COM1..COM256"};
}

void TestSerialLine::failedOpenNamesThePathsTried()
{
    QFETCH(QString, port);
    QFETCH(QByteArray, override);
    QFETCH(QStringList, named);
    // Without an override the line looks for the machine's own devices; one that stands there
    // would be opened, which no test does.
    for (const QString& part : named) {
        if (override.isEmpty() && part.startsWith("/dev/") && QFileInfo::exists(part))
            QSKIP(qPrintable(part + " exists on this machine"));
    }
    const QByteArray variable = platform::serialOverrideVariable(port.mid(3).toInt()).toLatin1();
    QStringList warnings;
    {
        testenv::ScopedEnv binding(variable.constData(), override.isEmpty() ? QByteArray() : override);
        LogCapture log;
        SerialLine line;
        line.setPortName(port);
        QVERIFY(!line.open());
        warnings = log.messages(QtWarningMsg);
    }
    QCOMPARE(warnings.size(), 1);
    for (const QString& part : named)
        QVERIFY2(warnings.first().contains(part), qPrintable(warnings.first() + "\n lacks " + part));
}

void TestSerialLine::readHasATotalTimeOut_data()
{
    QTest::addColumn<SerialEmulator::Reply>("reply");
    QTest::addColumn<int>("max");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("waitsTheWholeTimeOut");

    QTest::newRow("whole reply at once") << SerialEmulator::Reply("ABCDEF") << 6 << QByteArray("ABCDEF") << false;
    QTest::newRow("fragments inside the time-out are joined")
        << SerialEmulator::Reply("ABCDEF").split(2, 60) << 6 << QByteArray("ABCDEF") << false;
    QTest::newRow("late first byte inside the time-out")
        << SerialEmulator::Reply("ABCDEF").after(80) << 6 << QByteArray("ABCDEF") << false;
    QTest::newRow("more than asked: only max bytes")
        << SerialEmulator::Reply("ABCDEFGH") << 6 << QByteArray("ABCDEF") << false;
    QTest::newRow("short reply: what came by the time-out")
        << SerialEmulator::Reply("ABC") << 6 << QByteArray("ABC") << true;
    QTest::newRow("rest after the time-out is not waited for")
        << SerialEmulator::Reply("ABCDEF").split(3, kTimeoutMs * 4) << 6 << QByteArray("ABC") << true;
    QTest::newRow("silence: nothing after the time-out") << SerialEmulator::Reply::silence() << 6 << QByteArray()
                                                         << true;
}

void TestSerialLine::readHasATotalTimeOut()
{
    QFETCH(SerialEmulator::Reply, reply);
    QFETCH(int, max);
    QFETCH(QByteArray, expected);
    QFETCH(bool, waitsTheWholeTimeOut);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("Q\r", reply);
    SerialLine line;
    line.setPortName("COM2");
    line.setTimeout(kTimeoutMs);
    QVERIFY(line.open());

    QCOMPARE(line.write("Q\r"), qint64(2));
    QElapsedTimer clock;
    clock.start();
    const QByteArray got = line.read(max);
    const qint64 took = clock.elapsed();
    QVERIFY2(got == expected, qPrintable(emu.logText()));
    if (waitsTheWholeTimeOut) {
        QVERIFY2(took >= kTimeoutMs - 5, qPrintable(QString::number(took)));
    }
    // Never much beyond the time-out, whatever the instrument does. What arrives after the
    // time-out is told by the bytes read above; this bound is the guard against a read that does
    // not end, so it leaves a busy machine seconds of slack.
    QVERIFY2(took < kTimeoutMs + 5000, qPrintable(QString::number(took)));
}

void TestSerialLine::replyReadJoinsFragmentsAndStopsAtAPause_data()
{
    QTest::addColumn<SerialEmulator::Reply>("reply");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("whole") << SerialEmulator::Reply("0123456789") << QByteArray("0123456789");
    QTest::newRow("first byte late, beyond the read time-out")
        << SerialEmulator::Reply("0123456789").after(kTimeoutMs + 100) << QByteArray("0123456789");
    QTest::newRow("fragments with short pauses") << SerialEmulator::Reply("0123456789").split(4, 100)
                                                 << QByteArray("0123456789");
    QTest::newRow("a pause longer than the gap ends it")
        << SerialEmulator::Reply("0123456789").split(4, kTimeoutMs * 4) << QByteArray("0123");
    QTest::newRow("silence") << SerialEmulator::Reply::silence() << QByteArray();
}

void TestSerialLine::replyReadJoinsFragmentsAndStopsAtAPause()
{
    QFETCH(SerialEmulator::Reply, reply);
    QFETCH(QByteArray, expected);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("Q\r", reply);
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    line.write("Q\r");
    QElapsedTimer clock;
    clock.start();
    const QByteArray got = line.readReply(10, kTimeoutMs * 3, kTimeoutMs, kTimeoutMs * 4);
    QVERIFY2(got == expected, qPrintable(emu.logText()));
    // The bytes read tell which pause ended the reply; this bound is the guard against a read
    // that does not end, so it leaves a busy machine seconds of slack.
    QVERIFY2(clock.elapsed() < kTimeoutMs * 4 + 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestSerialLine::flushDiscardsWhatArrived()
{
    SerialEmulator emu;
    emu.bindTo(2);
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    emu.send("stale bytes");
    QTRY_VERIFY(!emu.log().isEmpty());
    QTest::qWait(50);
    line.flush();
    QVERIFY(line.read(32, 100).isEmpty());
    emu.send("fresh");
    QCOMPARE(line.read(5, 2000), QByteArray("fresh"));
}

void TestSerialLine::commandDiscardsEarlierAnswers_data()
{
    QTest::addColumn<QByteArray>("unasked"); // arrives before the second command, unread
    QTest::addColumn<SerialEmulator::Reply>("firstReply");

    QTest::newRow("a reply nobody waited for")
        << QByteArray("OLD001") << SerialEmulator::Reply("ABCDEF");
    QTest::newRow("the surplus of a longer reply") << QByteArray() << SerialEmulator::Reply("ABCDEFGH");
}

// Two exchanges in a row: whatever the first left on the line must not open the second's reply.
void TestSerialLine::commandDiscardsEarlierAnswers()
{
    QFETCH(QByteArray, unasked);
    QFETCH(SerialEmulator::Reply, firstReply);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("Q\r", firstReply);
    emu.on("Q\r", SerialEmulator::Reply("123456"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());

    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QCOMPARE(line.read(6, 2000), QByteArray("ABCDEF"));
    if (!unasked.isEmpty())
        emu.send(unasked);
    QTRY_VERIFY(emu.logText().contains(unasked.isEmpty() ? QByteArray("GH") : unasked));
    QTest::qWait(50);
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QCOMPARE(line.read(6, 2000), QByteArray("123456"));
}

void TestSerialLine::answerLateAfterAFailureIsDiscarded_data()
{
    QTest::addColumn<QByteArray>("inTime");      // what of the answer comes at once
    QTest::addColumn<QList<QByteArray>>("late"); // the rest, after the wait gave up, in parts
    QTest::addColumn<int>("readMax");

    QTest::newRow("the whole answer after the wait") << QByteArray() << QList<QByteArray>{"LATE01"} << 6;
    QTest::newRow("the tail of an answer cut by the wait") << QByteArray("LA") << QList<QByteArray>{"TE01"} << 6;
    QTest::newRow("a long answer still coming when the next command is due")
        << QByteArray() << QList<QByteArray>{QByteArray(300, 'L'), QByteArray(300, 'L')} << 600;
}

// The first exchange gives up before its answer is through; the driver says so and asks again at
// once. The late answer lands before the second command goes out, not after it.
void TestSerialLine::answerLateAfterAFailureIsDiscarded()
{
    QFETCH(QByteArray, inTime);
    QFETCH(QList<QByteArray>, late);
    QFETCH(int, readMax);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("Q\r", inTime.isEmpty() ? SerialEmulator::Reply::silence() : SerialEmulator::Reply(inTime));
    emu.on("Q\r", SerialEmulator::Reply(QByteArray("GOOD02")));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());

    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QVERIFY(line.read(readMax, kTimeoutMs).size() < readMax);
    // The rest goes out once the wait has given up, however busy the machine (a delay in the
    // emulator's schedule would let it come in time), and a moment after it: while the next
    // command waits for it.
    for (int i = 0; i < late.size(); ++i)
        emu.send(late.at(i), i == 0 ? 200 : 30);
    // An instrument that may answer up to a second late: owed for that and a second more.
    line.replyFailed(1000);
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QVERIFY2(line.read(6, 2000) == "GOOD02", qPrintable(emu.logText()));
    QCOMPARE(line.read(1, 200), QByteArray());
}

void TestSerialLine::nothingIsWaitedForWhenNothingFailed()
{
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("Q\r", SerialEmulator::Reply("ABCDEF"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(line.sendCommand("Q\r"), qint64(2));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(line.read(6, 2000), QByteArray("ABCDEF"));
    }
}

void TestSerialLine::openStartsFromAnEmptyQueue()
{
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("Q\r", SerialEmulator::Reply("NEW"));
    emu.send("talk of an earlier session");
    QTRY_VERIFY(emu.logText().contains("earlier"));
    QTest::qWait(50);
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QCOMPARE(line.write("Q\r"), qint64(2));
    QCOMPARE(line.read(3, 2000), QByteArray("NEW"));
}

void TestSerialLine::stopCheckEndsAWait_data()
{
    QTest::addColumn<int>("cut");
    QTest::newRow("read") << int(Cut::LineRead);
    QTest::newRow("reply read") << int(Cut::LineReplyRead);
    QTest::newRow("a driver's own wait") << int(Cut::DriversWait);
}

// The operator stops while the instrument measures, with a long time-out: the stop ends the wait
// within a poll. The instrument answers anyway, well within the exchange's deadline but seconds
// after the stop: the next command first waits for that answer, for as long as it may take, and
// discards it; once the answer is in, it waits no longer.
void TestSerialLine::stopCheckEndsAWait()
{
    QFETCH(int, cut);
    StoppableExchange bench(2000);
    QVERIFY(bench.line.open());

    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(2));
    StopLater stopper(bench.stop, 100);
    QElapsedTimer clock;
    clock.start();
    QByteArray got;
    if (cut == int(Cut::LineRead)) {
        got = bench.line.read(6, kDeadlineMs);
    } else if (cut == int(Cut::LineReplyRead)) {
        got = bench.line.readReply(6, kDeadlineMs, 1000, kDeadlineMs);
    } else {
        while (got.size() < 6 && !bench.stop.load() && clock.elapsed() < kDeadlineMs)
            got += bench.line.read(6 - got.size(), 100);
        bench.line.replyFailed(int(kDeadlineMs - clock.elapsed()));
    }
    const qint64 took = clock.elapsed();
    stopper.join();
    QVERIFY(got.isEmpty());
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));

    // Stopped reads of the line return at once.
    if (cut != int(Cut::DriversWait)) {
        clock.restart();
        QVERIFY(bench.line.read(6, kDeadlineMs).isEmpty());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    bench.stop.store(false);
    clock.restart();
    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(2));
    const qint64 waited = clock.elapsed();
    QVERIFY2(bench.line.read(6, 2000) == "GOOD02", qPrintable(bench.emu.logText()));
    // The answer came about two seconds after the command; the deadline is twenty.
    QVERIFY2(waited < kDeadlineMs / 2, qPrintable(QString::number(waited)));
}

// A new run's stop ends the wait for the answer an earlier exchange owes, and nothing is sent
// then: the answer stays owed, and the command after the stop still gets its own.
void TestSerialLine::theWaitForAnAnswerOwedEndsAtAStop()
{
    StoppableExchange bench(4000);
    QVERIFY(bench.line.open());
    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(2));
    QVERIFY(bench.line.read(6, 200).isEmpty());
    bench.line.replyFailed(kDeadlineMs);

    QElapsedTimer clock;
    clock.start();
    StopLater stopper(bench.stop, 200);
    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(0));
    const qint64 took = clock.elapsed();
    stopper.join();
    // The answer is due about four seconds after the first command.
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));

    bench.stop.store(false);
    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(2));
    QVERIFY2(bench.line.read(6, 2000) == "GOOD02", qPrintable(bench.emu.logText()));
    QCOMPARE(bench.emu.count("Q\r"), 2);
}

// A close's farewell does not wait for a measurement's answer beyond the bound it sets.
void TestSerialLine::aFarewellWaitsForAnAnswerOwedOnlyAsLongAsLimited()
{
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("Q\r", SerialEmulator::Reply::silence());
    emu.on("BYE\r", SerialEmulator::Reply("OK"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QVERIFY(line.read(6, 200).isEmpty());
    line.replyFailed(kDeadlineMs);

    line.limitOwedWait(300);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(line.sendCommand("BYE\r"), qint64(4));
    QVERIFY2(clock.elapsed() < kDeadlineMs / 2, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(line.read(2, 2000), QByteArray("OK"));
}

// A farewell goes out while a reading's answer is still owed (for as long as a reading may take),
// and the instrument gives its reply right after that answer, in the same burst. The next command
// waits for that burst and no longer: the farewell's reply is not awaited to the reading's
// deadline.
void TestSerialLine::aFarewellsReplyThatCameWithTheAnswerItFollowsHoldsNoCommand()
{
    StoppableExchange bench(2000);
    bench.emu.on("BYE\r", SerialEmulator::Reply("OK"));
    QVERIFY(bench.line.open());
    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(2));
    QVERIFY(bench.line.read(6, 200).isEmpty());
    bench.line.replyFailed(kDeadlineMs);
    QVERIFY(bench.line.farewell("BYE\r", 2, 300).isEmpty());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(bench.line.sendCommand("Q\r"), qint64(2));
    const qint64 waited = clock.elapsed();
    QVERIFY2(bench.line.read(6, 2000) == "GOOD02", qPrintable(bench.emu.logText()));
    // The answer and the reply came about two seconds after the first command; the deadline is
    // twenty.
    QVERIFY2(waited < kDeadlineMs / 2, qPrintable(QString::number(waited)));
}

// The instrument reads nothing for a while, so a long command goes out only in part: the part
// that went out is answered, a moment after the line gave up the rest, and the next command does
// not take that answer. The rest never goes.
void TestSerialLine::aCommandWrittenShortOwesItsAnswer()
{
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("Q\r", SerialEmulator::Reply("LATE01").after(300));
    emu.on("Q\r", SerialEmulator::Reply("GOOD02"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());

    emu.setListening(false);
    // Far more than a terminal holds.
    const QByteArray command = "Q\r" + QByteArray(1 << 20, 'x');
    const qint64 written = line.sendCommand(command);
    QVERIFY2(written >= 2 && written < command.size(), qPrintable(QString::number(written)));
    emu.setListening(true);

    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QVERIFY2(line.read(6, 2000) == "GOOD02", qPrintable(emu.logText().left(2000)));
    QCOMPARE(emu.count("Q\r"), 2);
    QVERIFY(emu.received().size() <= written + 2);
}

void TestSerialLine::everyAnswerOwedIsDiscardedBeforeTheNextCommand_data()
{
    QTest::addColumn<Second>("second");
    QTest::addColumn<int>("secondDueMs");         // how long the second may take; the first: long
    QTest::addColumn<QList<QByteArray>>("answers"); // as they arrive
    QTest::addColumn<int>("apartMs");               // between them

    const QByteArray first = "FIRST1";
    const QByteArray second = "SECND2";
    const QByteArray report = "REPRT2";
    // The second is due at once (an abort's acknowledgement), the first may still take long.
    QTest::newRow("in order") << Second::Written << 0 << QList<QByteArray>{first, second} << 300;
    QTest::newRow("in reverse order") << Second::Written << 0 << QList<QByteArray>{second, first} << 300;
    QTest::newRow("apart: the second 1.5 s after the first")
        << Second::Written << 0 << QList<QByteArray>{first, second} << 1500;
    QTest::newRow("a report of the instrument's own after the answer")
        << Second::Reported << 1000 << QList<QByteArray>{first, report} << 300;
    QTest::newRow("a report of the instrument's own before the answer, apart")
        << Second::Reported << 1000 << QList<QByteArray>{report, first} << 1500;
}

// Two answers are owed at once, each for its own time: the next command waits for both, however
// they come, and gets its own answer.
void TestSerialLine::everyAnswerOwedIsDiscardedBeforeTheNextCommand()
{
    QFETCH(Second, second);
    QFETCH(int, secondDueMs);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, apartMs);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("C\r", SerialEmulator::Reply("GOOD03"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());

    // The instrument does not answer the first command in time; its answer may still come.
    QCOMPARE(line.sendCommand("A\r"), qint64(2));
    QVERIFY(line.read(6, 100).isEmpty());
    line.replyFailed(kDeadlineMs);
    if (second == Second::Written) {
        QCOMPARE(line.write("B\r"), qint64(2));
        line.replyFailed(secondDueMs);
    } else {
        line.oweAnother(secondDueMs);
    }
    emu.send(answers.at(0), 200);
    emu.send(answers.at(1), apartMs);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(line.sendCommand("C\r"), qint64(2));
    const qint64 took = clock.elapsed();
    QVERIFY2(line.read(6, 2000) == "GOOD03", qPrintable(emu.logText()));
    QVERIFY2(line.read(1, 200).isEmpty(), qPrintable(emu.logText()));
    // Both answers came within two seconds: the first one's deadline (20 s) was not waited out.
    QVERIFY2(took < kDeadlineMs / 2, qPrintable(QString::number(took)));
}

void TestSerialLine::answersOwedAtACloseAreNotAwaitedAfterTheNextOpen_data()
{
    QTest::addColumn<Reopen>("reopen");
    QTest::addColumn<bool>("realPort");   // what the instrument sends while the port is closed is lost
    QTest::addColumn<bool>("flushFirst"); // the driver flushes the port after opening it
    QTest::addColumn<bool>("mayCome");    // the earlier answer may still come after the open

    QTest::newRow("by the same line") << Reopen::SameLine << false << false << true;
    QTest::newRow("by a new line") << Reopen::NewLine << false << false << true;
    QTest::newRow("by a new line that flushes first") << Reopen::NewLine << false << true << true;
    QTest::newRow("by a new line, on a real port") << Reopen::NewLine << true << false << true;
    QTest::newRow("another instrument under the same name owes nothing")
        << Reopen::NewDevice << false << false << false;
}

// The port closes while the instrument still owes an answer (a detach after a stopped reading);
// the answer comes while the port is closed. A real port loses it, and an instrument switched off
// and on never gives it: the open waits for nothing, whatever the device held is purged, and the
// first command goes out at once and reads its own reply. That the answer may still come is told
// for as long as it could, to the driver's first exchange, which tells it by its form.
void TestSerialLine::answersOwedAtACloseAreNotAwaitedAfterTheNextOpen()
{
    QFETCH(Reopen, reopen);
    QFETCH(bool, realPort);
    QFETCH(bool, flushFirst);
    QFETCH(bool, mayCome);
    ReopenBench bench;
    if (realPort)
        bench.emu->losingWhatComesWhileClosed();
    QVERIFY(bench.line->open());
    bench.emu->once("Q\r", SerialEmulator::Reply("LATE01").after(300));
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    QVERIFY(bench.line->read(6, 100).isEmpty());
    bench.line->replyFailed(kDeadlineMs);
    bench.line->close();
    // The answer comes meanwhile, on the emulator's schedule, which a busy machine may hold up:
    // the open waits until it has gone out (or been lost), and a moment more for the device to
    // hold it.
    QVERIFY2(testenv::waitUntil([&] { return bench.emu->logText().contains("LATE01"); }, 5000),
             qPrintable(bench.emu->logText()));
    QTest::qWait(50);

    QVERIFY(bench.reopen(reopen));
    QVERIFY(!bench.line->owesAnswers());
    QCOMPARE(bench.line->earlierAnswersMayCome(), mayCome);
    QElapsedTimer clock;
    clock.start();
    if (flushFirst)
        bench.line->flush();
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    const qint64 took = clock.elapsed();
    QVERIFY2(bench.line->read(6, 2000) == "GOOD02", qPrintable(bench.emu->logText()));
    // Waiting for the answer owed would take twenty seconds.
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    if (realPort) {
        const QList<SerialEmulator::LogEntry> log = bench.emu->log();
        QVERIFY2(std::any_of(log.cbegin(), log.cend(), [](const SerialEmulator::LogEntry& e) { return e.lost; }),
                 qPrintable(bench.emu->logText()));
    }
    // Its own reply tells that the instrument answered in turn: nothing earlier is to come.
    bench.line->earlierAnswersSettled();
    QVERIFY(!bench.line->earlierAnswersMayCome());
}

void TestSerialLine::theTimeAnEarlierAnswerMayComeStaysWithTheDevice_data()
{
    QTest::addColumn<Reopen>("reopen");
    QTest::addColumn<Between>("between");
    QTest::addColumn<int>("owedMs");   // how long the stopped reading's answer is still due at the close
    QTest::addColumn<int>("waitMs");   // how long before the last open
    QTest::addColumn<bool>("mayCome"); // the stopped reading's answer may still come after the last open

    QTest::newRow("after a stopped connect") << Reopen::NewLine << Between::StoppedConnect << kDeadlineMs << 0 << true;
    QTest::newRow("after a stopped connect, by the same line")
        << Reopen::SameLine << Between::StoppedConnect << kDeadlineMs << 0 << true;
    QTest::newRow("after a failed connect") << Reopen::NewLine << Between::FailedConnect << kDeadlineMs << 0 << true;
    QTest::newRow("after several opens and closes")
        << Reopen::NewLine << Between::OpensAndCloses << kDeadlineMs << 0 << true;
    QTest::newRow("its time passed: nothing is waited for")
        << Reopen::NewLine << Between::OpensAndCloses << 0 << 1500 << false;
    QTest::newRow("the instrument seen to answer in turn")
        << Reopen::NewLine << Between::SettledConnect << kDeadlineMs << 0 << false;
}

// A reading stopped before a close leaves an answer that may still come for as long as the
// instrument may take. The connects that follow open and close the port; one that is stopped or
// fails learns nothing of the instrument, so the time stays with the device for the connect after
// it, however many there are, until it has passed or a reply showed the instrument answering in
// turn. Once it has passed nothing is waited for.
void TestSerialLine::theTimeAnEarlierAnswerMayComeStaysWithTheDevice()
{
    QFETCH(Reopen, reopen);
    QFETCH(Between, between);
    QFETCH(int, owedMs);
    QFETCH(int, waitMs);
    QFETCH(bool, mayCome);
    ReopenBench bench;
    bench.emu->losingWhatComesWhileClosed();
    QVERIFY(bench.line->open());
    bench.emu->once("Q\r", SerialEmulator::Reply::silence());
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    QVERIFY(bench.line->read(6, 100).isEmpty());
    bench.line->replyFailed(owedMs);
    bench.line->close();

    QVERIFY(bench.reopen(reopen));
    QVERIFY(bench.line->answersWereOwedAtOpen());
    QVERIFY(bench.line->earlierAnswersMayCome());
    switch (between) {
    case Between::StoppedConnect:
        bench.stop.store(true);
        QCOMPARE(bench.line->sendCommand("Q\r"), qint64(0));
        bench.stop.store(false);
        break;
    case Between::FailedConnect:
        bench.emu->once("Q\r", SerialEmulator::Reply::silence());
        QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
        QVERIFY(bench.line->read(6, 100).isEmpty());
        bench.line->replyFailed();
        break;
    case Between::OpensAndCloses:
        for (int i = 0; i < 3; ++i) {
            bench.line->close();
            QVERIFY(bench.reopen(reopen));
        }
        break;
    case Between::SettledConnect:
        QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
        QCOMPARE(bench.line->read(6, 2000), QByteArray("GOOD02"));
        bench.line->earlierAnswersSettled();
        break;
    }
    bench.line->close();
    QTest::qWait(waitMs);

    QVERIFY(bench.reopen(reopen));
    QCOMPARE(bench.line->earlierAnswersMayCome(), mayCome);
    if (mayCome) {
        // Still the stopped reading's own time, not that of the connect between.
        QVERIFY2(bench.line->earlierAnswersDueMs() > kDeadlineMs / 2,
                 qPrintable(QString::number(bench.line->earlierAnswersDueMs())));
        return;
    }
    QCOMPARE(bench.line->earlierAnswersDueMs(), 0);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    const qint64 took = clock.elapsed();
    QVERIFY2(bench.line->read(6, 2000) == "GOOD02", qPrintable(bench.emu->logText()));
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
}

void TestSerialLine::aFarewellWaitsASecondAtMostAndItsAnswerStaysOwed_data()
{
    QTest::addColumn<int>("owedMs");     // how long the answer that never comes is owed
    QTest::addColumn<int>("replyAfterMs"); // when the farewell is answered; -1: never

    QTest::newRow("an answer owed for long, the farewell unanswered") << kDeadlineMs << -1;
    QTest::newRow("an answer owed two seconds, the farewell answered after them") << 2000 << 2500;
}

// The last command before a close (leaving remote mode) while an answer is owed that never comes:
// it waits a second at most and goes out all the same. Its own late answer may come after the
// next open, which waits for neither: the next command, once the line has been let fall quiet
// past them, reads its own reply.
void TestSerialLine::aFarewellWaitsASecondAtMostAndItsAnswerStaysOwed()
{
    QFETCH(int, owedMs);
    QFETCH(int, replyAfterMs);
    ReopenBench bench;
    QVERIFY(bench.line->open());
    bench.emu->once("Q\r", SerialEmulator::Reply::silence());
    bench.emu->on("BYE\r", replyAfterMs < 0 ? SerialEmulator::Reply::silence()
                                            : SerialEmulator::Reply("OK").after(replyAfterMs));
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    QVERIFY(bench.line->read(6, 100).isEmpty());
    bench.line->replyFailed(owedMs);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(bench.line->farewell("BYE\r", 2, SerialLine::kFarewellMs).isEmpty());
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    // Nothing waited for the farewell's reply: the emulator's thread may not have read it yet.
    QVERIFY2(testenv::waitUntil([&] { return bench.emu->count("BYE\r") == 1; }, 5000),
             qPrintable(bench.emu->logText()));
    bench.line->close();

    QVERIFY(bench.reopen(Reopen::NewLine));
    QVERIFY(!bench.line->owesAnswers());
    QVERIFY(bench.line->earlierAnswersMayCome());
    if (replyAfterMs >= 0) {
        // The farewell's reply comes after the open, as the first exchange's would, on the
        // emulator's schedule: the line is let fall quiet once it has come.
        QVERIFY2(testenv::waitUntil([&] { return bench.emu->logText().contains("<< OK"); }, replyAfterMs + 5000),
                 qPrintable(bench.emu->logText()));
        QVERIFY(bench.line->settle(replyAfterMs, replyAfterMs + 2000));
        QVERIFY2(bench.emu->count("BYE\r") == 1 && bench.emu->logText().contains("<< OK"),
                 qPrintable(bench.emu->logText()));
    }
    clock.restart();
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(bench.line->read(6, 2000) == "GOOD02", qPrintable(bench.emu->logText()));
}

void TestSerialLine::aPausePromisedAtACloseComesBeforeTheNextCommand_data()
{
    QTest::addColumn<Reopen>("reopen");
    QTest::addColumn<bool>("paused");

    QTest::newRow("by the same line") << Reopen::SameLine << true;
    QTest::newRow("by a new line") << Reopen::NewLine << true;
    QTest::newRow("another instrument under the same name") << Reopen::NewDevice << false;
}

// An instrument that settles after leaving remote mode: the close promises it a pause, which the
// next command after the port is opened again waits out, not the close.
void TestSerialLine::aPausePromisedAtACloseComesBeforeTheNextCommand()
{
    QFETCH(Reopen, reopen);
    QFETCH(bool, paused);
    constexpr int kPauseMs = 2000;
    ReopenBench bench;
    QVERIFY(bench.line->open());
    QElapsedTimer clock;
    clock.start();
    bench.line->close(kPauseMs);
    QVERIFY2(clock.elapsed() < kPauseMs, qPrintable(QString::number(clock.elapsed())));

    QVERIFY(bench.reopen(reopen));
    QCOMPARE(bench.line->sendCommand("Q\r"), qint64(2));
    const qint64 sentAfter = clock.elapsed();
    QVERIFY2(bench.line->read(6, 2000) == "GOOD02", qPrintable(bench.emu->logText()));
    if (paused) {
        QVERIFY2(sentAfter >= kPauseMs, qPrintable(QString::number(sentAfter)));
        QVERIFY2(sentAfter < kPauseMs + 2500, qPrintable(QString::number(sentAfter)));
    } else {
        QVERIFY2(sentAfter < kPauseMs, qPrintable(QString::number(sentAfter)));
    }
}

void TestSerialLine::unpluggedDeviceIsReportedAtOnce()
{
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("M\r", QList<SerialEmulator::Reply>{SerialEmulator::Reply("AB"), SerialEmulator::Reply::unplug()});
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QVERIFY(!line.failed());
    line.write("M\r");
    QElapsedTimer clock;
    clock.start();
    // A time-out far beyond the bound: waiting it out takes 20 s, while the hang-up is seen
    // in milliseconds, so the bound holds on a busy machine and still tells the two apart.
    const QByteArray got = line.read(10, 20000);
    QVERIFY2(clock.elapsed() < 8000, "an unplugged device must not make the read wait out its time-out");
    QVERIFY(got == "AB" || got.isEmpty()); // the last bytes may be lost with the hang-up
    QVERIFY(line.failed());
    QVERIFY(!line.errorString().isEmpty());
    QCOMPARE(line.write("M\r"), qint64(-1));
    QVERIFY(line.read(10, 1000).isEmpty());
    // Opening again fails: the device is gone.
    QVERIFY(!line.open());
}

void TestSerialLine::anUnplugBetweenCommandsIsSeenAfterDataTakenUnderTheNotifier()
{
    // Bytes the port's notifier was woken for are sometimes gone by the time it reads them (a
    // call of the driver's took them first); the port then switches its notifier off for good.
    // Here a second reader of the terminal takes the bytes at varying moments until that has
    // surely happened; then the instrument is unplugged while no command runs. Asked whether it
    // failed, the line must say so, however the notifier stands.
    SerialEmulator emu;
    emu.bindTo(2);
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    const int thief = ::open(QFile::encodeName(emu.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY2(thief >= 0, strerror(errno));
    const auto closeThief = qScopeGuard([thief] { ::close(thief); });
    // Once the notifier is off, every byte is the second reader's: a run of them ends the theft.
    QElapsedTimer theft;
    theft.start();
    for (int i = 0, takenInARow = 0; takenInARow < 20 && !theft.hasExpired(4000); ++i) {
        emu.send("x");
        std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 400));
        QElapsedTimer bound;
        bound.start();
        char c;
        bool taken = false;
        while (!(taken = ::read(thief, &c, 1) == 1) && !bound.hasExpired(20)) {
        }
        takenInARow = taken ? takenInARow + 1 : 0;
    }
    QVERIFY(!line.failed());

    emu.unplug();
    QVERIFY(testenv::waitUntil([&] { return line.failed(); }, 5000));
    QVERIFY(!line.errorString().isEmpty());
}

void TestSerialLine::closedPeerIsToldFromASilentOne_data()
{
    QTest::addColumn<bool>("closes");
    QTest::newRow("the instrument closes its end while the read waits") << true;
    QTest::newRow("the instrument stays silent, its end open") << false;
}

void TestSerialLine::closedPeerIsToldFromASilentOne()
{
    // A driver ends a run at a line that is gone, and only fails the reading at a silent one.
    QFETCH(bool, closes);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("M\r", closes ? SerialEmulator::Reply::unplug().after(50) : SerialEmulator::Reply::silence());
    emu.on("Q\r", SerialEmulator::Reply("OK"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QCOMPARE(line.write("M\r"), qint64(2));
    QElapsedTimer clock;
    clock.start();
    // Closed: told at once, far inside the time-out. Silent: the read waits its time-out out.
    QVERIFY(line.readReply(10, closes ? 20000 : kTimeoutMs, 100, closes ? 20000 : kTimeoutMs).isEmpty());
    if (closes)
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    else
        QVERIFY(clock.elapsed() >= kTimeoutMs);
    QCOMPARE(line.failed(), closes);
    // The silent instrument's line still carries the next exchange; the closed one carries none.
    QCOMPARE(line.write("Q\r"), closes ? qint64(-1) : qint64(2));
    QCOMPARE(line.read(2, closes ? 1000 : 2000), closes ? QByteArray() : QByteArray("OK"));
    QCOMPARE(line.failed(), closes);
}

void TestSerialLine::modemLinesAreBestEffort()
{
    SerialEmulator emu;
    emu.bindTo(2);
    emu.on("Q\r", SerialEmulator::Reply("OK"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    line.setDtr(true); // a pseudo-terminal may refuse: the result is not an error of the line
    line.setRts(true);
    QVERIFY(!line.failed());
    QCOMPARE(line.write("Q\r"), qint64(2));
    QCOMPARE(line.read(2, 2000), QByteArray("OK"));
}

void TestSerialLine::usableFromTwoThreads()
{
    SerialEmulator emu;
    emu.bindTo(2);
    // Each command is answered with itself in lower case, so an exchange can tell its own reply.
    emu.on("A\r", SerialEmulator::Reply("a\n"));
    emu.on("B\r", SerialEmulator::Reply("b\n"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());

    constexpr int kExchanges = 40;
    std::atomic<int> wrong{0};
    auto exchange = [&](const QByteArray& cmd, const QByteArray& reply) {
        for (int i = 0; i < kExchanges; ++i) {
            const platform::SerialExchange exchange(line);
            if (line.write(cmd) != cmd.size() || line.read(2, 2000) != reply)
                ++wrong;
        }
    };
    QThread* worker = QThread::create([&] { exchange("B\r", "b\n"); });
    worker->start();
    exchange("A\r", "a\n");
    // Calls without the exchange lock from a third party meanwhile are safe too.
    for (int i = 0; i < 20; ++i) {
        line.setTimeout(kTimeoutMs + i);
        QVERIFY(line.isOpen());
    }
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(emu.count("A\r"), kExchanges);
    QCOMPARE(emu.count("B\r"), kExchanges);
}

void TestSerialLine::closedLineReadsAndWritesNothing()
{
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(!line.isOpen());
    QCOMPARE(line.write("x"), qint64(-1));
    QElapsedTimer clock;
    clock.start();
    // No wait on a closed line. The time-outs are 20 s each so that waiting either out is far
    // beyond the bound, and the bound is far beyond the instant the calls take even when busy.
    QVERIFY(line.read(4, 20000).isEmpty());
    QVERIFY(line.readReply(4, 20000, 100, 20000).isEmpty());
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    line.flush();
    line.close();
    QVERIFY(!line.failed());
}

// A call the device holds beyond every bound (a close the kernel keeps to drain, say) is given up,
// and so is the destructor's close behind it: the line's thread and port are left to the end of
// the program rather than freed under the call. When the call at last returns, it must touch
// nothing of the line it ran for, which is gone by then.
void TestSerialLine::aLineLeftStuckInTheDeviceIsDestroyedSafely()
{
    SerialEmulator emu;
    emu.bindTo(2);
    // The stop check runs on the line's thread, inside the read: holding it there holds the line
    // as the device would, longer than the call's bound and the destructor's two bounds together.
    static constexpr int kHeldMs = 2 * (SerialLine::kControlTimeoutMs + SerialLine::kQueueMarginMs) + 1500;
    enum { Free, Hold, Holding, Released };
    auto held = std::make_shared<std::atomic<int>>(Free);
    LogCapture log;
    {
        SerialLine line;
        line.setPortName("COM2");
        QVERIFY(line.open());
        line.setStopCheck([held] {
            int hold = Hold;
            if (held->compare_exchange_strong(hold, Holding)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
                held->store(Released);
            }
            return false;
        });
        held->store(Hold);
        QVERIFY(line.read(1, 100).isEmpty()); // given up at its bound
    }
    QVERIFY2(log.messages(QtWarningMsg).filter("left open").size() == 1, qPrintable(log.messages().join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(held->load() == Released, kHeldMs + 5000);
    // The held call comes back through the line's thread, then ends.
    QTest::qWait(500);
}

void TestSerialLine::nothingFollowsTellsAReplyFollowedAtOnce_data()
{
    QTest::addColumn<int>("followsAfterMs"); // when more comes after the reply read; -1: nothing
    QTest::addColumn<bool>("alone");

    QTest::newRow("nothing follows") << -1 << true;
    QTest::newRow("another answer right behind it") << 0 << false;
    QTest::newRow("more a moment later") << 100 << false;
    QTest::newRow("more only well after the gap") << 2500 << true;
}

// A reply read to its length may be an earlier answer with this command's own right behind it:
// nothingFollows() tells a reply that stands alone from one followed within the gap, and leaves
// what followed for the next command to discard.
void TestSerialLine::nothingFollowsTellsAReplyFollowedAtOnce()
{
    QFETCH(int, followsAfterMs);
    QFETCH(bool, alone);
    // Far longer than the emulator's thread may be held up between two answers due a moment apart.
    constexpr int kGapMs = 1000;
    SerialEmulator emu;
    emu.bindTo(2);
    QList<SerialEmulator::Reply> replies{SerialEmulator::Reply("LATE01")};
    if (followsAfterMs >= 0)
        replies << SerialEmulator::Reply("GOOD02").after(followsAfterMs);
    emu.once("Q\r", replies);
    emu.on("Q\r", SerialEmulator::Reply("OWN003"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QCOMPARE(line.read(6, 2000), QByteArray("LATE01"));
    QCOMPARE(line.nothingFollows(kGapMs), alone);
    if (followsAfterMs > kGapMs) {
        // What came after the gap goes before the next command: it has gone out on the
        // emulator's schedule, which a busy machine may hold up, and reached the line.
        QVERIFY2(testenv::waitUntil([&] { return emu.logText().contains("<< GOOD02"); }, followsAfterMs + 5000),
                 qPrintable(emu.logText()));
        QTest::qWait(50);
    }
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QCOMPARE(line.read(6, 2000), QByteArray("OWN003"));
}

void TestSerialLine::settleReadsUntilTheLineFallsQuiet_data()
{
    QTest::addColumn<int>("chunks");   // bytes sent unasked, one chunk every `apartMs`
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<int>("boundMs");  // settle()'s bound
    QTest::addColumn<bool>("stopped"); // the operator stops meanwhile
    QTest::addColumn<int>("minMs");    // how long it takes, at least and at most
    QTest::addColumn<int>("maxMs");

    QTest::newRow("a quiet line") << 0 << 0 << 5000 << false << 0 << 1200;
    QTest::newRow("a burst in pieces, then quiet") << 5 << 50 << 5000 << false << 600 << 2000;
    QTest::newRow("a line that chatters on: the bound") << 40 << 50 << 1500 << false << 1400 << 2900;
    QTest::newRow("a line that chatters on: a stop") << 40 << 50 << 20000 << true << 0 << 2500;
}

// Letting the line fall quiet reads off what comes until nothing has come for the quiet time;
// it is bounded, and a stop ends it.
void TestSerialLine::settleReadsUntilTheLineFallsQuiet()
{
    QFETCH(int, chunks);
    QFETCH(int, apartMs);
    QFETCH(int, boundMs);
    QFETCH(bool, stopped);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    // Far longer than the chunks are apart, however late the emulator's thread comes to one.
    constexpr int kQuietMs = 500;
    StoppableExchange bench(0);
    QVERIFY(bench.line.open());
    // Each after those before it (the emulator sends in turn): one every `apartMs`.
    for (int i = 0; i < chunks; ++i)
        bench.emu.send("chatter", i == 0 ? 0 : apartMs);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<StopLater> stopper;
    if (stopped)
        stopper = std::make_unique<StopLater>(bench.stop, 500);
    QCOMPARE(bench.line.settle(kQuietMs, boundMs), !stopped);
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= minMs && took <= maxMs, qPrintable(QString::number(took)));
    if (chunks > 0 && !stopped && boundMs > chunks * apartMs)
        QVERIFY(bench.line.readAvailable(64).isEmpty()); // all of it was read off
}

void TestSerialLine::answersThatEndAlikeSettleAnAnswerOwedEach_data()
{
    QTest::addColumn<QByteArray>("end");  // what every answer ends with, as the driver told the line
    QTest::addColumn<int>("secondAfterMs"); // when the second answer comes after the first
    QTest::addColumn<int>("minMs");       // how long the next command waits, at least and at most
    QTest::addColumn<int>("maxMs");

    QTest::newRow("both in one burst") << QByteArray("\r\n") << 0 << 0 << 1200;
    QTest::newRow("the second a moment after the first") << QByteArray("\r\n") << 600 << 500 << 1800;
    // Without a known end one burst reads as one answer: the other is waited for to its deadline.
    QTest::newRow("both in one burst, no end known") << QByteArray() << 0 << 2500 << 5000;
}

// Two answers are owed (an aborted measurement's end and the abort's acknowledgement); the
// instrument gives them together. Each answer that comes settles one of them, so the next
// command goes as soon as both have come, not at the deadline of the one left.
void TestSerialLine::answersThatEndAlikeSettleAnAnswerOwedEach()
{
    QFETCH(QByteArray, end);
    QFETCH(int, secondAfterMs);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    constexpr int kOwedMs = 2000;
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("A\r", SerialEmulator::Reply::silence());
    emu.on("Q\r", SerialEmulator::Reply("GOOD02\r\n"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    line.setAnswerEnd(end);
    QCOMPARE(line.sendCommand("A\r"), qint64(2));
    QVERIFY(line.read(6, 50).isEmpty());
    line.replyFailed(kOwedMs);
    line.oweAnother(kOwedMs);
    QElapsedTimer clock;
    clock.start();
    emu.send("OK00\r\n");
    emu.send("ER20\r\n", secondAfterMs);
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= minMs && took <= maxMs, qPrintable(QString::number(took)));
    QVERIFY2(line.read(8, 2000) == "GOOD02\r\n", qPrintable(emu.logText()));
}

void TestSerialLine::aReplyCutShortOwesOnlyItsRest_data()
{
    QTest::addColumn<int>("restAfterMs"); // when the rest of the reply comes; -1: never
    QTest::addColumn<int>("readOnMs");    // how long the driver reads on for the rest before it gives up
    QTest::addColumn<int>("maxMs");       // the longest the next command may wait

    QTest::newRow("the rest never comes") << -1 << 0 << 2000;
    QTest::newRow("the rest comes a moment later") << 300 << 0 << 2000;
    // The second past the last byte is over by the time the driver gives up: a reply owed as a
    // whole would still hold the retry for a second from then.
    QTest::newRow("the rest never comes, the driver read on for it") << -1 << 1100 << 500;
}

// A reply that began and stopped short (a K-10's measurement cut by the line) owes only its
// rest, which follows at once or not at all: the retry waits for it a second past the last byte,
// not as long as the instrument may take for a whole answer (seconds), and never reads it.
void TestSerialLine::aReplyCutShortOwesOnlyItsRest()
{
    QFETCH(int, restAfterMs);
    QFETCH(int, readOnMs);
    QFETCH(int, maxMs);
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("Q\r", restAfterMs < 0 ? SerialEmulator::Reply("LAT") : SerialEmulator::Reply("LATE01").split(3, restAfterMs));
    emu.on("Q\r", SerialEmulator::Reply("GOOD02"));
    SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QCOMPARE(line.read(6, 150), QByteArray("LAT"));
    if (readOnMs > 0)
        QVERIFY(line.read(3, readOnMs).isEmpty());
    line.replyCutShort();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    const qint64 took = clock.elapsed();
    QVERIFY2(line.read(6, 2000) == "GOOD02", qPrintable(emu.logText()));
    QVERIFY2(took < maxMs, qPrintable(QString::number(took)));
}

QV_TEST_MAIN_CORE(TestSerialLine)
#include "tst_serialline.moc"
