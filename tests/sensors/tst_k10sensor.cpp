// The K-10 driver: the packed values, the reply layout, identification, the measurement exchange
// and how every fault of the line ends, against the K-10 on a pseudo-terminal.
#include "sensors/k10sensor.h"

#include "eventloopwait.h"
#include "k10emulator.h"
#include "logcapture.h"
#include "messagerecorder.h"
#include "platform/serialline.h"
#include "serialemulator.h"
#include "stopduringwait.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(SerialEmulator::Reply)
Q_DECLARE_METATYPE(k10emulator::Script)

namespace {

using Reply = SerialEmulator::Reply;
const QByteArray kSerial = "K10A123";
const k10emulator::Xyz kColour{95.05, 100.0, 108.9};
// The longest the emulator's thread may take, on a busy machine, to read a command the driver
// wrote and got no answer to.
constexpr int kArrivalMs = 5000;

// Short waits for the fault cases: each still longer than the emulator needs to answer. The
// retries have room for the wait for a late answer before each of them.
K10Sensor::Timing quickTiming()
{
    K10Sensor::Timing t;
    t.readTimeoutMs = 300;
    t.identifyDeadlineMs = 1000;
    t.retryDeadlineMs = 4000;
    // The emulated instrument's late replies come within 2 s of their command.
    t.longestAnswerMs = 1500;
    return t;
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-4 * std::max(1.0, std::abs(b));
}

} // namespace

class TestK10Sensor : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void decodesPackedValues_data();
    void decodesPackedValues();
    void parsesTheReplyLayout_data();
    void parsesTheReplyLayout();
    void constructedDisconnectedOnTheSerialPort();
    void identifiesTheInstrument();
    void opensThePortTheOperatorChose_data();
    void opensThePortTheOperatorChose();
    void identificationFaultsEndInAMessage_data();
    void identificationFaultsEndInAMessage();
    void measurementReplyPrefixes_data();
    void measurementReplyPrefixes();
    void measurementFaultsEndInAColourOrTheNullColourWithinTheBound_data();
    void measurementFaultsEndInAColourOrTheNullColourWithinTheBound();
    void anAnswerBelongsToItsCommand_data();
    void anAnswerBelongsToItsCommand();
    void aReplyCutShortOnceCostsTheReadingLittle_data();
    void aReplyCutShortOnceCostsTheReadingLittle();
    void aStopEndsTheWaitForASilentInstrument_data();
    void aStopEndsTheWaitForASilentInstrument();
    void aConnectTellsAStoppedAnswerLaterThanTheK10OwnsTo();
    void startMeasureMakesTheEngineWaitNothing();
    void readingGoesThroughTheCorrection();
    void averagingIsOffAndTakesTwoReadingsWhenOn();
    void closeIsHarmlessAndClosesThePort();

private:
    std::unique_ptr<K10Sensor> connectedSensor(SerialEmulator& emu);
};

void TestK10Sensor::init()
{
    testenv::clearSettings();
}

std::unique_ptr<K10Sensor> TestK10Sensor::connectedSensor(SerialEmulator& emu)
{
    emu.bindTo(1);
    k10emulator::install(emu, kSerial, {kColour});
    auto sensor = std::make_unique<K10Sensor>();
    // Connecting is not what the callers look at: it keeps the instrument's own waits, which cost
    // nothing while the emulator answers at once and leave a busy machine room. The short waits
    // of the faults apply from then on.
    if (!sensor->init())
        return nullptr;
    sensor->timing = quickTiming();
    emu.clearLog();
    return sensor;
}

void TestK10Sensor::decodesPackedValues_data()
{
    QTest::addColumn<uint>("b0");
    QTest::addColumn<uint>("b1");
    QTest::addColumn<uint>("b2");
    QTest::addColumn<double>("value");

    QTest::newRow("zero") << 0x00u << 0x00u << 0x00u << 0.0;
    QTest::newRow("0.25 x 2^1") << 0x40u << 0x00u << 0x01u << 0.5;
    QTest::newRow("exponent 255 is -1") << 0x40u << 0x00u << 0xFFu << 0.125;
    QTest::newRow("exponent 128 is +128") << 0x40u << 0x00u << 0x80u << std::ldexp(0.25, 128);
    QTest::newRow("exponent 129 is -127") << 0x40u << 0x00u << 0x81u << std::ldexp(0.25, -127);
    QTest::newRow("exponent 0") << 0x40u << 0x00u << 0x00u << 0.25;
    QTest::newRow("low byte of the mantissa") << 0x00u << 0x01u << 0x10u << 1.0;
    QTest::newRow("largest mantissa") << 0x7Fu << 0xFFu << 0x00u << 32767.0 / 65536.0;
    QTest::newRow("100 cd/m2") << 0x64u << 0x00u << 0x08u << 100.0;
    QTest::newRow("negative reads as 0") << 0xC0u << 0x00u << 0x01u << 0.0;
    QTest::newRow("negative small reads as 0") << 0x80u << 0x01u << 0x00u << 0.0;
    QTest::newRow("negative zero reads as 0") << 0x80u << 0x00u << 0x05u << 0.0;
    QTest::newRow("only the low 8 bits count") << 0x140u << 0x100u << 0x101u << 0.5;
}

void TestK10Sensor::decodesPackedValues()
{
    QFETCH(uint, b0);
    QFETCH(uint, b1);
    QFETCH(uint, b2);
    QFETCH(double, value);
    const double got = K10Sensor::decodeValue(b0, b1, b2);
    QCOMPARE(got, value);
    QVERIFY(!std::signbit(got));
}

void TestK10Sensor::parsesTheReplyLayout_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");

    const QByteArray half("\x40\x00\x01", 3);    // 0.5
    const QByteArray quarter("\x40\x00\x00", 3); // 0.25
    const QByteArray eighth("\x40\x00\xFF", 3);  // 0.125
    QTest::newRow("X, Y, Z in bytes 2-4, 5-7, 8-10")
        << QByteArray("N5") + half + quarter + eighth + QByteArray("\x40\x00\x05\x00", 4) << 0.5 << 0.25 << 0.125;
    QTest::newRow("the prefix is not looked at") << QByteArray("??") + eighth + half + quarter << 0.125 << 0.5
                                                 << 0.25;
    QTest::newRow("bytes past the end count as 0") << QByteArray("N5") + half + QByteArray("\x40", 1) << 0.5
                                                   << 0.25 << 0.0;
    QTest::newRow("empty reply") << QByteArray() << 0.0 << 0.0 << 0.0;
}

void TestK10Sensor::parsesTheReplyLayout()
{
    QFETCH(QByteArray, reply);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    double gx = -1, gy = -1, gz = -1;
    QVERIFY(K10Sensor::parseReply(reply, gx, gy, gz));
    QCOMPARE(gx, x);
    QCOMPARE(gy, y);
    QCOMPARE(gz, z);
}

void TestK10Sensor::constructedDisconnectedOnTheSerialPort()
{
    K10Sensor sensor;
    QCOMPARE(sensor.name, QString("K-10"));
    QCOMPARE(sensor.caps, int(SensorCaps::SerialPort));
    QVERIFY(!sensor.connected);
    QVERIFY(!sensor.averaging);
    QVERIFY(sensor.spectrum == emptySpectrum);
}

void TestK10Sensor::identifiesTheInstrument()
{
    SerialEmulator emu;
    emu.bindTo(1);
    k10emulator::install(emu, kSerial, {kColour});
    MessageRecorder boxes;
    LogCapture log;
    K10Sensor sensor;
    QVERIFY2(sensor.init(), qPrintable(emu.logText()));
    QVERIFY(sensor.connected);
    QCOMPARE(sensor.serialNumber, QString(kSerial));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(log.messages().contains("K10 SerialNum \"K10A123\""));
    QCOMPARE(emu.commands(), QList<QByteArray>{"\rP4\r"});

    const platform::SerialConfig cfg = sensor.port->config();
    QCOMPARE(cfg.baudRate, 9600);
    QCOMPARE(cfg.dataBits, QSerialPort::Data8);
    QCOMPARE(cfg.parity, QSerialPort::NoParity);
    QCOMPARE(cfg.stopBits, QSerialPort::OneStop);
    QCOMPARE(cfg.flowControl, QSerialPort::NoFlowControl);
    QCOMPARE(cfg.timeoutMs, 500);
}

void TestK10Sensor::opensThePortTheOperatorChose_data()
{
    QTest::addColumn<int>("lastPort");
    QTest::addColumn<QString>("portName");
    QTest::newRow("0 opens COM1") << 0 << "COM1";
    QTest::newRow("3 opens COM4") << 3 << "COM4";
}

void TestK10Sensor::opensThePortTheOperatorChose()
{
    QFETCH(int, lastPort);
    QFETCH(QString, portName);
    CSensor::setLastPort(lastPort);
    SerialEmulator emu;
    emu.bindTo(portName.mid(3).toInt());
    k10emulator::install(emu, kSerial, {kColour});
    MessageRecorder boxes;
    K10Sensor sensor;
    QVERIFY(sensor.init());
    QCOMPARE(sensor.port->portName(), portName);
    QCOMPARE(sensor.port->devicePath(), emu.slavePath());
}

void TestK10Sensor::identificationFaultsEndInAMessage_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("serial"); // when the connect succeeds

    const QByteArray info = k10emulator::infoBlock(kSerial);
    const QString own = QString::fromLatin1(kSerial);
    QTest::newRow("no device") << false << Reply() << "Open Sensor Error!" << "Can't open COM1!" << QString();
    QTest::newRow("silence") << true << Reply::silence() << "K-10" << "Get Hardware information Error!" << QString();
    QTest::newRow("short block") << true << Reply(info.left(600)) << "K-10" << "Get Hardware information Error!"
                                 << QString();
    QTest::newRow("rest comes after the deadline")
        << true << Reply(info).split(300, 1500) << "K-10" << "Get Hardware information Error!" << QString();
    QTest::newRow("unplugged") << true << Reply::unplug() << "K-10" << "Get Hardware information Error!" << QString();
    QTest::newRow("split inside the deadline is joined") << true << Reply(info).split(300, 100) << "" << "" << own;
    QTest::newRow("read in slices of the port time-out") << true << Reply(info).split(100, 450) << "" << "" << own;
    QTest::newRow("late start inside the deadline") << true << Reply(info).after(450) << "" << "" << own;
    // The serial number is the Latin-1 text of its seven bytes, whatever they are: a whole block
    // with nothing owed before it is the instrument's.
    QTest::newRow("serial number of control bytes")
        << true << Reply(k10emulator::infoBlock(QByteArray("\xfd\b\0\0\0\0\0", 7))) << "" << ""
        << QString::fromLatin1("\xfd\b\0\0\0\0\0", 7);
    QTest::newRow("serial number all blanks") << true << Reply(k10emulator::infoBlock("       ")) << "" << ""
                                              << "       ";
}

void TestK10Sensor::identificationFaultsEndInAMessage()
{
    QFETCH(bool, device);
    QFETCH(Reply, reply);
    QFETCH(QString, title);
    QFETCH(QString, text);
    SerialEmulator emu;
    std::optional<testenv::ScopedEnv> missing;
    if (device) {
        emu.bindTo(1);
        emu.on("\rP4\r", reply);
    } else {
        missing.emplace("KW_SERIAL_COM1", "/nonexistent/k10");
    }
    MessageRecorder boxes;
    K10Sensor sensor;
    sensor.timing = quickTiming();
    // Where the block arrives whole, a long deadline: waiting it out instead of ending once the
    // block is in would take far longer than the bound below.
    if (title.isEmpty())
        sensor.timing.identifyDeadlineMs = 30000;
    QElapsedTimer clock;
    clock.start();
    const bool ok = sensor.init();
    const qint64 took = clock.elapsed();
    missing.reset();

    QCOMPARE(ok, title.isEmpty());
    QCOMPARE(sensor.connected, ok);
    // The command goes out once; the block is read, never asked for again. One left unanswered
    // may not have been read by the instrument yet.
    if (device)
        QVERIFY2(testenv::waitUntil([&] { return emu.count("\rP4\r") == 1; }, kArrivalMs), qPrintable(emu.logText()));
    // Normal running ends within a second or so (the 1 s deadline of the failing rows); a read that
    // ignores the deadline hangs on a silent instrument, and a complete block waited on to the
    // 30 s deadline takes 30 s. 10 s lies far from both, whatever the load of the machine.
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
    if (ok) {
        QCOMPARE(boxes.count(), 0);
        QFETCH(QString, serial);
        QCOMPARE(sensor.serialNumber, serial);
        return;
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, title);
    QCOMPARE(boxes.last().text, text);
    QVERIFY(boxes.last().informativeText.isEmpty());
    QVERIFY(sensor.serialNumber.isEmpty());
}

void TestK10Sensor::measurementReplyPrefixes_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("N5") << QByteArray("N5") << true;
    QTest::newRow("N0 is accepted too") << QByteArray("N0") << true;
    QTest::newRow("N1") << QByteArray("N1") << false;
    QTest::newRow("lower case") << QByteArray("n5") << false;
    QTest::newRow("error word") << QByteArray("E1") << false;
}

void TestK10Sensor::measurementReplyPrefixes()
{
    QFETCH(QByteArray, prefix);
    QFETCH(bool, accepted);
    SerialEmulator emu;
    auto sensor = connectedSensor(emu);
    QVERIFY(sensor);
    emu.on("\rN5\r", Reply(k10emulator::measurement(kColour, prefix)));
    LogCapture log;

    const CColor c = sensor->singleMeasure();
    // A reply of full length with another prefix is not asked again.
    QCOMPARE(emu.count("\rN5\r"), 1);
    // The first bytes of each reply are logged.
    const QString logged = QString::fromLatin1(prefix);
    const QStringList messages = log.messages();
    QVERIFY2(std::any_of(messages.cbegin(), messages.cend(),
                         [&](const QString& m) { return m.startsWith("K10 \"" + logged); }),
             qPrintable(messages.join('|')));
    if (!accepted) {
        QVERIFY(c == nullColor);
        return;
    }
    QVERIFY(near(c[0], kColour.x) && near(c[1], kColour.y) && near(c[2], kColour.z));
}

void TestK10Sensor::measurementFaultsEndInAColourOrTheNullColourWithinTheBound_data()
{
    QTest::addColumn<QList<Reply>>("replies"); // to the measurement commands in turn
    QTest::addColumn<bool>("colour");
    QTest::addColumn<int>("commands");

    const QByteArray good = k10emulator::measurement(kColour);
    QTest::newRow("whole reply") << QList<Reply>{good} << true << 1;
    QTest::newRow("split inside the time-out is joined") << QList<Reply>{Reply(good).split(7, 60)} << true << 1;
    QTest::newRow("short reply, then a good one") << QList<Reply>{Reply(good.left(10)), good} << true << 2;
    QTest::newRow("silence, then a good one") << QList<Reply>{Reply::silence(), good} << true << 2;
    QTest::newRow("silence throughout: three tries")
        << QList<Reply>{Reply::silence(), Reply::silence(), Reply::silence(), good} << false << 3;
    QTest::newRow("short replies throughout: three tries")
        << QList<Reply>{Reply(good.left(3)), Reply(good.left(14)), Reply(good.left(1)), good} << false << 3;
    QTest::newRow("late reply after the time-out") << QList<Reply>{Reply(good).after(2000), Reply::silence(),
                                                                  Reply::silence()}
                                                   << false << 3;
    QTest::newRow("garbage before the reply") << QList<Reply>{Reply(good).garbage("\x13\x11")} << false << 1;
    QTest::newRow("unplugged") << QList<Reply>{Reply::unplug()} << false << 1;
}

void TestK10Sensor::measurementFaultsEndInAColourOrTheNullColourWithinTheBound()
{
    QFETCH(QList<Reply>, replies);
    QFETCH(bool, colour);
    QFETCH(int, commands);
    SerialEmulator emu;
    auto sensor = connectedSensor(emu);
    QVERIFY(sensor);
    emu.on("\rN5\r", Reply::silence());
    for (const Reply& r : replies)
        emu.once("\rN5\r", r);

    QElapsedTimer clock;
    clock.start();
    const CColor c = sensor->GetColor();
    const qint64 took = clock.elapsed();
    QVERIFY2((c != nullColor) == colour, qPrintable(emu.logText()));
    if (colour)
        QVERIFY(near(c[1], kColour.y));
    // The last try may have had no answer: the instrument may not have read it yet.
    QVERIFY2(testenv::waitUntil([&] { return emu.count("\rN5\r") == commands; }, kArrivalMs),
             qPrintable(emu.logText()));
    // The number of tries is checked above by the commands sent. What remains is that each try
    // ends at its read time-out, and the next waits for its answer only as long as the instrument
    // may take: normal running takes at most maxTries x 300 ms plus two such waits (2.5 s each),
    // while a read that waits for the whole reply hangs on the silent rows (and takes the late
    // reply, failing the colour check). 10 s lies above the first and far below the second.
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
}

void TestK10Sensor::anAnswerBelongsToItsCommand_data()
{
    using k10emulator::Script;
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("faultReadingIsAColour"); // the reading the fault falls into

    const int timeout = quickTiming().readTimeoutMs;
    // Each script spoils the answers to the first commands; every later command is answered at once.
    auto first = [](int upTo, std::function<QList<Reply>(const QByteArray&)> fault) -> Script {
        return [upTo, fault](int n, const QByteArray& good) {
            return n <= upTo ? fault(good) : QList<Reply>{good};
        };
    };
    QTest::newRow("reply 700 ms beyond the read time-out, then more readings")
        << first(1, [timeout](const QByteArray& good) { return QList<Reply>{Reply(good).after(timeout + 700)}; })
        << true;
    QTest::newRow("every try answered beyond its read time-out")
        << first(3, [timeout](const QByteArray& good) { return QList<Reply>{Reply(good).after(timeout + 400)}; })
        << false;
    QTest::newRow("silence once") << first(1, [](const QByteArray&) { return QList<Reply>{Reply::silence()}; })
                                  << true;
    QTest::newRow("short reply whose rest never comes")
        << first(1, [](const QByteArray& good) { return QList<Reply>{Reply(good.left(10))}; }) << true;
    QTest::newRow("partial reply whose rest comes after the read time-out")
        << first(1, [timeout](const QByteArray& good) { return QList<Reply>{Reply(good).split(10, timeout + 200)}; })
        << true;
    QTest::newRow("surplus: the reply twice")
        << first(1, [](const QByteArray& good) { return QList<Reply>{good, good}; }) << true;
    QTest::newRow("surplus bytes after the reply")
        << first(1, [](const QByteArray& good) { return QList<Reply>{good + "N5\x01"}; }) << true;
    QTest::newRow("noise before the reply")
        << first(1, [](const QByteArray& good) { return QList<Reply>{Reply(good).garbage("\x13\x11")}; }) << false;
    QTest::newRow("error status")
        << first(1, [](const QByteArray& good) { return QList<Reply>{Reply("E1" + good.mid(2))}; }) << false;
}

void TestK10Sensor::anAnswerBelongsToItsCommand()
{
    QFETCH(k10emulator::Script, script);
    QFETCH(bool, faultReadingIsAColour);
    SerialEmulator emu;
    emu.bindTo(1);
    k10emulator::installScene(emu, kSerial, script);
    MessageRecorder boxes;
    K10Sensor sensor;
    // The connect keeps the instrument's own waits (see connectedSensor); the readings have the
    // short ones.
    QVERIFY(sensor.init());
    sensor.timing = quickTiming();

    // A reading is the scene of the last command sent: the answer of an earlier command taken for
    // it reads darker.
    auto isOwn = [&emu](const CColor& c) {
        const k10emulator::Xyz own = k10emulator::sceneAt(emu.count("\rN5\r"));
        return near(c[0], own.x) && near(c[1], own.y) && near(c[2], own.z);
    };
    const CColor faulty = sensor.GetColor();
    QVERIFY2(faultReadingIsAColour ? isOwn(faulty) : faulty == nullColor,
             qPrintable(QString::number(faulty[0]) + "\n" + emu.logText()));
    for (int reading = 2; reading <= 4; ++reading) {
        const CColor c = sensor.GetColor();
        QVERIFY2(c != nullColor && isOwn(c),
                 qPrintable(QString("reading %1: X %2 after %3 commands\n%4")
                                .arg(reading)
                                .arg(c[0])
                                .arg(emu.count("\rN5\r"))
                                .arg(emu.logText())));
    }
}

void TestK10Sensor::aReplyCutShortOnceCostsTheReadingLittle_data()
{
    QTest::addColumn<int>("cutAt"); // the bytes of the first reply that come
    QTest::newRow("ten of fifteen bytes") << 10;
    QTest::newRow("one byte") << 1;
}

// With the instrument's own timing: the reply to a measurement command stops short once and its
// rest never comes. What is owed of it is its rest, which follows at once or not at all: the
// retry waits a second for it, not the four seconds and one a whole late answer may take, and the
// reading is the retry's own.
void TestK10Sensor::aReplyCutShortOnceCostsTheReadingLittle()
{
    QFETCH(int, cutAt);
    SerialEmulator emu;
    emu.bindTo(1);
    k10emulator::installScene(emu, kSerial, [cutAt](int n, const QByteArray& good) {
        return QList<Reply>{n == 1 ? Reply(good.left(cutAt)) : Reply(good)};
    });
    MessageRecorder boxes;
    K10Sensor sensor;
    QVERIFY(sensor.init());
    QElapsedTimer clock;
    clock.start();
    const CColor c = sensor.GetColor();
    const qint64 took = clock.elapsed();
    const k10emulator::Xyz own = k10emulator::sceneAt(2);
    QVERIFY2(c != nullColor && near(c[1], own.y), qPrintable(QString::number(c[1]) + "\n" + emu.logText()));
    QCOMPARE(emu.count("\rN5\r"), 2);
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
}

void TestK10Sensor::aStopEndsTheWaitForASilentInstrument_data()
{
    QTest::addColumn<bool>("identifying"); // else reading
    QTest::newRow("reading with its retries") << false;
    QTest::newRow("identification") << true;
}

void TestK10Sensor::aStopEndsTheWaitForASilentInstrument()
{
    QFETCH(bool, identifying);
    SerialEmulator emu;
    // The stop falls inside the wait for the answer that never comes, once the instrument has the
    // command. Declared before the sensor: its stop check must outlive the sensor's line.
    StopDuringWait stop(emu, identifying ? "\rP4\r" : "\rN5\r", 1, 300);
    emu.bindTo(1);
    k10emulator::install(emu, kSerial, {kColour});
    MessageRecorder boxes;
    K10Sensor sensor;
    sensor.timing = quickTiming();
    if (!identifying) {
        QVERIFY(sensor.init());
        emu.clearLog();
    }
    emu.on("\rP4\r", Reply::silence());
    emu.on("\rN5\r", Reply::silence());
    // Waits of tens of seconds: only the stop can end them within the bound.
    sensor.timing.readTimeoutMs = 20000;
    sensor.timing.identifyDeadlineMs = 60000;
    sensor.timing.retryDeadlineMs = 60000;
    sensor.setStopCheck(stop.check());

    if (identifying) {
        QVERIFY(!sensor.init());
        QVERIFY(!sensor.connected);
    } else {
        QVERIFY(sensor.GetColor() == nullColor);
        // Given up at once: the instrument is not asked again.
        QCOMPARE(emu.count("\rN5\r"), 1);
    }
    QVERIFY(stop.stopped());
    QVERIFY2(stop.msSinceStop() < 2500, qPrintable(QString::number(stop.msSinceStop())));
}

// With the instrument's own timing a K-10 owes a reading's answer four seconds and one; this one
// gives the reading it was stopped in seven seconds after the command, on a real port, while
// the connect made at once after the close asks it who it is. Its identity comes after that
// answer: the connect lets the answer go by and asks again, and names the instrument itself,
// where taking the answer's bytes would name it by some of them, or fail the connect.
void TestK10Sensor::aConnectTellsAStoppedAnswerLaterThanTheK10OwnsTo()
{
    SerialEmulator emu;
    emu.losingWhatComesWhileClosed();
    emu.bindTo(1);
    StopDuringWait stop(emu, "\rN5\r", 1, 500);
    k10emulator::installScene(emu, kSerial, [](int n, const QByteArray& good) {
        return QList<Reply>{n == 1 ? Reply(good).after(7000) : Reply(good)};
    });
    MessageRecorder boxes;
    auto sensor = std::make_unique<K10Sensor>();
    QVERIFY(sensor->init());
    sensor->setStopCheck(stop.check());
    QVERIFY(sensor->GetColor() == nullColor);
    QVERIFY(stop.stopped());
    sensor->close();
    sensor.reset();

    auto again = std::make_unique<K10Sensor>();
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(again->init(), qPrintable(emu.logText()));
    QCOMPARE(again->serialNumber, QString::fromLatin1(kSerial));
    QCOMPARE(boxes.count(), 0);
    // The instrument is busy for about six seconds more; the connect takes that and a little.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    const CColor c = again->GetColor();
    const k10emulator::Xyz own = k10emulator::sceneAt(emu.count("\rN5\r"));
    QVERIFY2(near(c[1], own.y), qPrintable(QString::number(c[1]) + "\n" + emu.logText()));
}

void TestK10Sensor::startMeasureMakesTheEngineWaitNothing()
{
    SerialEmulator emu;
    auto sensor = connectedSensor(emu);
    QVERIFY(sensor);
    QCOMPARE(sensor->measureDelay, 100);
    QCOMPARE(sensor->startMeasure(), 0);
    QCOMPARE(sensor->measureDelay, 0);
    QTest::qWait(50);
    QVERIFY(emu.received().isEmpty()); // nothing is sent before GetColor
    // Nor at all: the first bytes the instrument reads are the reading's, answered.
    QVERIFY(sensor->GetColor() != nullColor);
    QCOMPARE(emu.received(), QByteArray("\rN5\r"));
}

void TestK10Sensor::readingGoesThroughTheCorrection()
{
    SerialEmulator emu;
    auto sensor = connectedSensor(emu);
    QVERIFY(sensor);
    sensor->correction = Matrix::identity(3) * 2.0;
    QSignalSpy raw(sensor.get(), &CSensor::rawColorChanged);

    const CColor c = sensor->GetColor();
    QCOMPARE(raw.count(), 1);
    const CColor emitted = raw.at(0).at(0).value<CColor>();
    QVERIFY(near(emitted[1], kColour.y));
    QVERIFY(near(c[1], 2 * kColour.y));

    // A failed reading stays the null colour under the correction.
    emu.on("\rN5\r", Reply(k10emulator::measurement(kColour, "E1")));
    QVERIFY(sensor->GetColor() == nullColor);
    QCOMPARE(raw.count(), 2);
    QVERIFY(raw.at(1).at(0).value<CColor>() == nullColor);
}

void TestK10Sensor::averagingIsOffAndTakesTwoReadingsWhenOn()
{
    SerialEmulator emu;
    emu.bindTo(1);
    k10emulator::install(emu, kSerial, {{10, 20, 30}, {30, 40, 50}});
    MessageRecorder boxes;
    K10Sensor sensor;
    // The connect keeps the instrument's own waits (see connectedSensor); the readings have the
    // short ones.
    QVERIFY(sensor.init());
    sensor.timing = quickTiming();

    CColor c = sensor.GetColor();
    QCOMPARE(emu.count("\rN5\r"), 1);
    QVERIFY(near(c[0], 10));

    sensor.averaging = true;
    c = sensor.GetColor(); // readings 2 and 3: (30, 40, 50) and (10, 20, 30)
    QCOMPARE(emu.count("\rN5\r"), 3);
    QVERIFY(near(c[0], 20) && near(c[1], 30) && near(c[2], 40));

    // A failed second reading fails the average.
    emu.once("\rN5\r", Reply(k10emulator::measurement({1, 1, 1})));
    emu.once("\rN5\r", Reply(k10emulator::measurement({1, 1, 1}, "E1")));
    QVERIFY(sensor.GetColor() == nullColor);
}

void TestK10Sensor::closeIsHarmlessAndClosesThePort()
{
    K10Sensor never;
    never.close();
    QVERIFY(!never.connected);

    SerialEmulator emu;
    auto sensor = connectedSensor(emu);
    QVERIFY(sensor);
    QVERIFY(sensor->port->isOpen());
    sensor->close();
    QVERIFY(!sensor->connected);
    QVERIFY(!sensor->port->isOpen());
    // A reading on the closed port fails at once: nothing reaches the instrument, and no read
    // time-out is waited out. The time-outs are made long so that waiting out even one of them
    // (20 s) takes far longer than the bound, which stays far above an immediate return however
    // busy the machine is.
    emu.clearLog();
    sensor->timing.readTimeoutMs = 20000;
    sensor->timing.retryDeadlineMs = 60000;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sensor->GetColor() == nullColor);
    const qint64 took = clock.elapsed();
    QCOMPARE(emu.count("\rN5\r"), 0);
    QVERIFY(emu.received().isEmpty());
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
}

QV_TEST_MAIN_WIDGETS(TestK10Sensor)
#include "tst_k10sensor.moc"
