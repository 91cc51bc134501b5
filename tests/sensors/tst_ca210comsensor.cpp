// The CA-210 driver over a serial port: its reply handlers, the 7E2 line, set-up, identification,
// the averaging in low light and the faults of the line, against the instrument on a
// pseudo-terminal.
#include "sensors/ca210comsensor.h"

#include "ca210emulator.h"
#include "eventloopwait.h"
#include "messagerecorder.h"
#include "platform/serialline.h"
#include "serialemulator.h"
#include "stopduringwait.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(SerialEmulator::Reply)

namespace {

using Reply = SerialEmulator::Reply;
using ca210emulator::Xyz;
const Xyz kColour{95.05, 100.0, 108.9};
const QByteArray kSerialWord = "ABCDE123456789";
// A scene that changes with every reading (bright: one reading each), and an answer that belongs
// to none of them.
const QList<Xyz> kScene{{95.0, 101.0, 108.0}, {96.0, 102.0, 109.0}, {97.0, 103.0, 110.0}};
const Xyz kStale{50.0, 50.0, 50.0};
// The longest the emulator's thread may take, on a busy machine, to read what the driver wrote
// without waiting for an answer (a command left unanswered, the farewell of a close).
constexpr int kArrivalMs = 5000;

CA210SensorCOM::Timing quickTiming()
{
    CA210SensorCOM::Timing t;
    t.readTimeoutMs = 250;
    t.setupDeadlineMs = 400;
    t.measureDeadlineMs = 700;
    return t;
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-4 * std::max(1.0, std::abs(b));
}

} // namespace

class TestCA210SensorCOM : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void statusReplies_data();
    void statusReplies();
    void measurementPrefixes_data();
    void measurementPrefixes();
    void identificationReplies_data();
    void identificationReplies();

    void connectsOnA7E2Line();
    void setupFailures_data();
    void setupFailures();
    void lowLightAveragesTwoReadings_data();
    void lowLightAveragesTwoReadings();
    void readingFaults_data();
    void readingFaults();
    void replyLongerThanItsLengthIsRefusedAndItsTailDropped();
    void answersStayWithTheirCommand_data();
    void answersStayWithTheirCommand();
    void lateIdentificationIsNotTakenForAReading();
    void stopEndsTheWaitForASlowOrSilentInstrument_data();
    void stopEndsTheWaitForASlowOrSilentInstrument();
    void closeLeavesRemoteModeAndTheNextConnectSettles();
    void aConnectAtOnceAfterAStoppedReadingWaitsOnlyTheSettle();
    void closeWithASilentInstrumentTakesASecondAtMost_data();
    void closeWithASilentInstrumentTakesASecondAtMost();

private:
    std::unique_ptr<CA210SensorCOM> connectedSensor(SerialEmulator& emu, const QList<Xyz>& colours);
};

void TestCA210SensorCOM::init()
{
    testenv::clearSettings();
}

std::unique_ptr<CA210SensorCOM> TestCA210SensorCOM::connectedSensor(SerialEmulator& emu, const QList<Xyz>& colours)
{
    emu.bindTo(1);
    ca210emulator::install(emu, kSerialWord, colours);
    auto sensor = std::make_unique<CA210SensorCOM>();
    // Connecting is not what the callers look at: it keeps the instrument's own waits, which cost
    // nothing while the emulator answers at once and leave a busy machine room. The short waits
    // of the faults apply from then on.
    if (!sensor->init())
        return nullptr;
    sensor->timing = quickTiming();
    emu.clearLog();
    return sensor;
}

void TestCA210SensorCOM::statusReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("OK00") << QByteArray("OK00\r") << true << -1;
    QTest::newRow("ER10") << QByteArray("ER10\r") << false << 10;
    QTest::newRow("ER without a number keeps the code") << QByteArray("ER\r  ") << false << 7;
    QTest::newRow("OK01 is not a set-up success") << QByteArray("OK01\r") << false << 7;
}

void TestCA210SensorCOM::statusReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(int, errorCode);
    CA210Cmd cmd("COM,1\r\n", 5);
    cmd.errorCode = 7;
    QCOMPARE(cmd.hand(reply), ok);
    QCOMPARE(cmd.errorCode, errorCode);
}

void TestCA210SensorCOM::measurementPrefixes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    for (int n = 0; n <= 9; ++n) {
        const QByteArray status = "OK0" + QByteArray::number(n);
        QTest::addRow("%s", status.constData()) << ca210emulator::measurement(kColour, status) << true;
        QTest::addRow("CR %s", status.constData()) << ca210emulator::measurement(kColour, "\r" + status) << true;
    }
    QTest::newRow("OK10") << ca210emulator::measurement(kColour, "OK10") << false;
    QTest::newRow("OK0A") << ca210emulator::measurement(kColour, "OK0A") << false;
    QTest::newRow("two CRs first") << ca210emulator::measurement(kColour, "\r\rOK00") << false;
    QTest::newRow("error") << QByteArray("ER52\r").leftJustified(38, ' ') << false;
    QTest::newRow("no probe tag") << QByteArray("OK00,P2 95.05;100;108.9\r").leftJustified(38, ' ') << false;
    QTest::newRow("two numbers") << QByteArray("OK00,P1 95.05;100\r").leftJustified(38, ' ') << false;
    QTest::newRow("four numbers") << QByteArray("OK00,P1 95.05;100;108.9;1\r").leftJustified(38, ' ') << false;
    QTest::newRow("not a number") << QByteArray("OK00,P1 95.05;high;108.9\r").leftJustified(38, ' ') << false;
    QTest::newRow("nan") << QByteArray("OK00,P1 95.05;nan;108.9\r").leftJustified(38, ' ') << false;
    QTest::newRow("inf") << QByteArray("OK00,P1 inf;100;108.9\r").leftJustified(38, ' ') << false;
    QTest::newRow("-inf after a CR") << QByteArray("\rOK00,P1 95.05;100;-inf").leftJustified(38, ' ') << false;
    QTest::newRow("beyond the range of a float") << QByteArray("OK00,P1 95.05;100;1e39\r").leftJustified(38, ' ')
                                                 << false;
    QTest::newRow("blanks after the CR") << QByteArray("OK00,P1 95.05;100;108.9\r").leftJustified(38, ' ') << true;
    // Cut before its CR at any point, the reply is no reading.
    const QByteArray good = ca210emulator::measurement(kColour);
    for (int n = 0; n < good.size(); ++n)
        QTest::addRow("cut to %d bytes: %s", n, good.left(n).trimmed().constData()) << good.left(n) << false;
}

void TestCA210SensorCOM::measurementPrefixes()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    CA210MV mv;
    QCOMPARE(mv.cmd, QByteArray("XYZ\r\n"));
    QCOMPARE(mv.replyLength, 38);
    mv.x = mv.y = mv.z = -1;
    QCOMPARE(mv.hand(reply), ok);
    if (ok) {
        QCOMPARE(reply.size(), 38);
        QVERIFY(near(mv.x, kColour.x) && near(mv.y, kColour.y) && near(mv.z, kColour.z));
    } else {
        QVERIFY(mv.x == -1 && mv.y == -1 && mv.z == -1); // left as they were
    }
}

void TestCA210SensorCOM::identificationReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::newRow("serial: word 12 cut to 14, its last 9")
        << ca210emulator::identity("M", kSerialWord) << true << "M" << "123456789";
    QTest::newRow("short serial word") << ca210emulator::identity("M", "SN42") << true << "M" << "SN42";
    QTest::newRow("longer serial word: the window of 14 first")
        << QByteArray("OK00,,X M           ABCDEFGHIJKLMNOP") << true << "M" << "FGHIJKLMN";
    QTest::newRow("field 2 with too few words: no serial") << QByteArray("OK00,,X CA210 1 2,") << true << "CA210"
                                                          << "";
    QTest::newRow("no field 2: nothing") << QByteArray("OK00,only") << true << "" << "";
    QTest::newRow("text ends at a NUL") << QByteArray("OK00,,X M\0           ABCDE123456789", 34) << true << "M"
                                        << "";
    QTest::newRow("error: not accepted") << QByteArray("ER01,,X M           ABCDE123456789") << false << "M"
                                         << "123456789";
}

void TestCA210SensorCOM::identificationReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    CA210ID id;
    QCOMPARE(id.replyLength, 37);
    QCOMPARE(id.hand(reply), ok);
    QCOMPARE(id.model, model);
    QCOMPARE(id.serial, serial);
}

void TestCA210SensorCOM::connectsOnA7E2Line()
{
    SerialEmulator emu;
    emu.bindTo(1);
    ca210emulator::install(emu, kSerialWord, {kColour});
    MessageRecorder boxes;
    CA210SensorCOM sensor;
    QCOMPARE(sensor.name, QString("CA-210/CA-310"));
    QCOMPARE(sensor.caps, 1);
    // Every answer comes at once: the instrument's own waits cost nothing and leave a busy machine
    // room.
    QVERIFY2(sensor.init(), qPrintable(emu.logText()));
    QVERIFY(sensor.connected);
    QCOMPARE(sensor.serialNumber, QString("123456789"));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(emu.commands(),
             (QList<QByteArray>{"COM,1\r\n", "MDS,7\r\n", "SCS,3\r\n", "ARS,2.5,2.5\r\n", "IDO\r\n"}));
    // Asked of the line, whatever a pseudo-terminal makes of it.
    const platform::SerialConfig cfg = sensor.port->config();
    QCOMPARE(cfg.baudRate, 9600);
    QCOMPARE(cfg.dataBits, QSerialPort::Data7);
    QCOMPARE(cfg.parity, QSerialPort::EvenParity);
    QCOMPARE(cfg.stopBits, QSerialPort::TwoStop);
    QCOMPARE(cfg.flowControl, QSerialPort::NoFlowControl);
}

void TestCA210SensorCOM::setupFailures_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("box");

    QTest::newRow("no device") << QByteArray() << Reply() << false << "" << 1;
    QTest::newRow("remote mode refused") << QByteArray("COM,1\r\n") << Reply(ca210emulator::status(10)) << false
                                         << "" << 0;
    QTest::newRow("set-up silent") << QByteArray("SCS,3\r\n") << Reply::silence() << false << "" << 0;
    // Its first five bytes are the whole status; the byte over is not taken for the next reply.
    QTest::newRow("set-up reply a byte too long") << QByteArray("MDS,7\r\n") << Reply("OK00\r\n") << true
                                                  << "123456789" << 0;
    QTest::newRow("set-up unplugged") << QByteArray("ARS,2.5,2.5\r\n") << Reply::unplug() << false << "" << 0;
    QTest::newRow("identification error: connected without serial")
        << QByteArray("IDO\r\n") << Reply(QByteArray("ER01,,X M           ABCDE123456789")) << true << "" << 0;
    QTest::newRow("identification short: connected without serial")
        << QByteArray("IDO\r\n") << Reply(QByteArray("OK00")) << true << "" << 0;
    QTest::newRow("identification split: joined") << QByteArray("IDO\r\n")
                                                  << Reply(ca210emulator::identity("M", kSerialWord)).split(9, 50)
                                                  << true << "123456789" << 0;
}

void TestCA210SensorCOM::setupFailures()
{
    QFETCH(QByteArray, command);
    QFETCH(Reply, reply);
    QFETCH(bool, ok);
    QFETCH(QString, serial);
    QFETCH(int, box);
    SerialEmulator emu;
    std::optional<testenv::ScopedEnv> missing;
    if (command.isEmpty()) {
        missing.emplace("KW_SERIAL_COM1", "/nonexistent/ca210");
    } else {
        emu.bindTo(1);
        ca210emulator::install(emu, kSerialWord, {kColour});
        emu.on(command, reply);
    }
    MessageRecorder boxes;
    CA210SensorCOM sensor;
    sensor.timing = quickTiming();
    // Connecting measures nothing; a set-up exchange that waited with the measurement deadline
    // instead of its own short one would take a minute here.
    sensor.timing.measureDeadlineMs = 60000;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(sensor.init(), ok);
    missing.reset();
    // A few seconds at most even on a busy machine, far below the bound; the wrong wait far above.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(emu.logText()));
    QCOMPARE(sensor.connected, ok);
    QCOMPARE(sensor.serialNumber, serial);
    QCOMPARE(boxes.count(), box);
    if (box) {
        QCOMPARE(boxes.last().title, QString("Open Sensor Error!"));
        QCOMPARE(boxes.last().text, QString("Can't open COM1"));
    }
}

void TestCA210SensorCOM::lowLightAveragesTwoReadings_data()
{
    QTest::addColumn<double>("firstY"); // the reading of startMeasure
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("averaged");
    QTest::newRow("Y 10.0: one reading") << 10.0 << 1000 << false;
    QTest::newRow("Y 9.99: two readings") << 9.99 << 2000 << true;
    QTest::newRow("bright") << 100.0 << 1000 << false;
}

void TestCA210SensorCOM::lowLightAveragesTwoReadings()
{
    QFETCH(double, firstY);
    QFETCH(int, result);
    QFETCH(bool, averaged);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, {{1, firstY, 1}, {2, 4, 6}, {4, 8, 10}});
    QVERIFY(sensor);
    QCOMPARE(sensor->startMeasure(), result);
    QCOMPARE(sensor->measureDelay, 100); // left alone
    QCOMPARE(sensor->averageTwo, averaged);
    const CColor c = sensor->GetColor();
    QCOMPARE(emu.count("XYZ\r\n"), averaged ? 3 : 2);
    if (averaged)
        QVERIFY(near(c[0], 3) && near(c[1], 6) && near(c[2], 8));
    else
        QVERIFY(near(c[1], 4));
}

void TestCA210SensorCOM::readingFaults_data()
{
    QTest::addColumn<bool>("averaging");
    QTest::addColumn<QList<Reply>>("replies"); // to the "XYZ" commands of GetColor
    QTest::addColumn<bool>("colour");

    const QByteArray good = ca210emulator::measurement(kColour);
    QTest::newRow("one reading") << false << QList<Reply>{Reply(good)} << true;
    QTest::newRow("silence") << false << QList<Reply>{Reply::silence()} << false;
    QTest::newRow("garbage") << false << QList<Reply>{Reply(QByteArray(38, '?'))} << false;
    QTest::newRow("37 bytes: one short") << false << QList<Reply>{Reply(good.left(37))} << false;
    QTest::newRow("split: joined") << false << QList<Reply>{Reply(good).split(20, 50)} << true;
    QTest::newRow("late beyond the deadline") << false << QList<Reply>{Reply(good).after(1500)} << false;
    QTest::newRow("unplugged") << false << QList<Reply>{Reply::unplug()} << false;
    QTest::newRow("error reply") << false << QList<Reply>{Reply(QByteArray("ER52\r").leftJustified(38, ' '))}
                                 << false;
    QTest::newRow("average of two") << true << QList<Reply>{Reply(good), Reply(good)} << true;
    QTest::newRow("average with a failed first reading is null") << true << QList<Reply>{Reply::silence(), Reply(good)}
                                                                 << false;
    QTest::newRow("average with a failed second reading is null") << true << QList<Reply>{Reply(good), Reply::silence()}
                                                                  << false;
}

void TestCA210SensorCOM::readingFaults()
{
    QFETCH(bool, averaging);
    QFETCH(QList<Reply>, replies);
    QFETCH(bool, colour);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, {kColour});
    QVERIFY(sensor);
    sensor->averageTwo = averaging;
    emu.on("XYZ\r\n", Reply::silence());
    for (const Reply& r : replies)
        emu.once("XYZ\r\n", r);
    QSignalSpy raw(sensor.get(), &CSensor::rawColorChanged);
    const int measuresBefore = emu.count("XYZ\r\n");
    QElapsedTimer clock;
    clock.start();
    const CColor c = sensor->GetColor();
    // Each reading ends by its deadline: a few seconds at most even on a busy machine, far below
    // the bound, which a driver waiting out its default deadline of minutes, or never giving up,
    // exceeds.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(emu.logText()));
    // One reading, or two when averaging; a failed one is not repeated. A command left
    // unanswered may not have been read by the instrument yet.
    const int readings = averaging ? 2 : 1;
    QVERIFY2(testenv::waitUntil([&] { return emu.count("XYZ\r\n") - measuresBefore == readings; }, kArrivalMs),
             qPrintable(emu.logText()));
    QVERIFY2((c != nullColor) == colour, qPrintable(emu.logText()));
    if (colour)
        QVERIFY(near(c[1], kColour.y));
    QCOMPARE(raw.count(), 1);
}

void TestCA210SensorCOM::replyLongerThanItsLengthIsRefusedAndItsTailDropped()
{
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, {kColour});
    QVERIFY(sensor);
    sensor->averageTwo = false;
    // 41 bytes: read to its 38, the reply stops inside Z ("...;10").
    const QByteArray longer = "OK00,P1 95.0500000000;100.00000000;108.9\r";
    QCOMPARE(longer.size(), 41);
    emu.once("XYZ\r\n", Reply(longer));
    emu.once("XYZ\r\n", Reply(ca210emulator::measurement(kColour)));
    QVERIFY2(sensor->GetColor() == nullColor, qPrintable(emu.logText()));
    // The rest of the long reply is not taken for the start of the next one.
    const CColor next = sensor->GetColor();
    QVERIFY2(next != nullColor && near(next[2], kColour.z), qPrintable(emu.logText()));
}

void TestCA210SensorCOM::answersStayWithTheirCommand_data()
{
    QTest::addColumn<QList<Reply>>("fault"); // to the "XYZ" of the first reading
    QTest::addColumn<double>("faultY");      // what that reading gives: its own Y, or -1 for none

    const int wait = quickTiming().measureDeadlineMs;
    const QByteArray stale = ca210emulator::measurement(kStale);
    const QByteArray nanY = QByteArray("OK00,P1 50.0000;nan;50.0000\r").leftJustified(38, ' ');
    const QByteArray infZ = QByteArray("OK00,P1 50.0000;50.0000;inf\r").leftJustified(38, ' ');
    QTest::newRow("late beyond the wait") << QList<Reply>{Reply(stale).after(wait + 300)} << -1.0;
    QTest::newRow("late beyond the wait, in two parts") << QList<Reply>{Reply(stale).after(wait + 200).split(10, 50)}
                                                        << -1.0;
    QTest::newRow("silent") << QList<Reply>{Reply::silence()} << -1.0;
    QTest::newRow("short") << QList<Reply>{Reply(stale.left(30))} << -1.0;
    QTest::newRow("partial, the rest after the wait") << QList<Reply>{Reply(stale).split(20, wait)} << -1.0;
    QTest::newRow("longer, read to its length inside Z")
        << QList<Reply>{Reply("OK00,P1 50.0000000000;50.000000000;50.00\r")} << -1.0;
    QTest::newRow("a second answer after its own") << QList<Reply>{Reply(stale + ca210emulator::measurement(kColour))}
                                                   << kStale.y;
    QTest::newRow("error status") << QList<Reply>{Reply("ER52\r")} << -1.0;
    QTest::newRow("garbage") << QList<Reply>{Reply(QByteArray(38, '?'))} << -1.0;
    QTest::newRow("nan field") << QList<Reply>{Reply(nanY)} << -1.0;
    QTest::newRow("inf field") << QList<Reply>{Reply(infZ)} << -1.0;
}

void TestCA210SensorCOM::answersStayWithTheirCommand()
{
    QFETCH(QList<Reply>, fault);
    QFETCH(double, faultY);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, kScene);
    QVERIFY(sensor);
    sensor->averageTwo = false;
    emu.once("XYZ\r\n", fault);

    // The reading that meets the fault gives its own answer or none, never another's ...
    const CColor first = sensor->GetColor();
    if (faultY < 0)
        QVERIFY2(first == nullColor, qPrintable(emu.logText()));
    else
        QVERIFY2(first != nullColor && near(first[1], faultY), qPrintable(emu.logText()));
    // ... and every reading after it is its own: not one behind, not failing for good.
    for (const Xyz& expected : kScene) {
        const CColor c = sensor->GetColor();
        QVERIFY2(c != nullColor && near(c[1], expected.y),
                 qPrintable(QString("Y %1, expected %2\n").arg(c[1]).arg(expected.y) + emu.logText()));
    }
}

void TestCA210SensorCOM::lateIdentificationIsNotTakenForAReading()
{
    SerialEmulator emu;
    emu.bindTo(1);
    ca210emulator::install(emu, kSerialWord, kScene);
    emu.on("IDO\r\n", Reply(ca210emulator::identity("M", kSerialWord)).after(quickTiming().setupDeadlineMs + 300));
    MessageRecorder boxes;
    CA210SensorCOM sensor;
    sensor.timing = quickTiming();
    QVERIFY(sensor.init());
    QCOMPARE(sensor.serialNumber, QString()); // too late: connected without it
    sensor.averageTwo = false;
    for (const Xyz& expected : kScene) {
        const CColor c = sensor.GetColor();
        QVERIFY2(c != nullColor && near(c[1], expected.y), qPrintable(emu.logText()));
    }
}

void TestCA210SensorCOM::stopEndsTheWaitForASlowOrSilentInstrument_data()
{
    QTest::addColumn<bool>("inStartMeasure"); // startMeasure's reading, then GetColor; else GetColor
    QTest::addColumn<bool>("averaging");
    QTest::addColumn<int>("stoppedReading");  // the "XYZ" (1, 2, ...) the stop cuts short
    QTest::addColumn<int>("answerAfterMs");   // when the instrument answers it; -1: never

    for (const int after : {2000, -1}) {
        const char* answer = after < 0 ? "never answered" : "answered 2 s later";
        QTest::addRow("%s: during the reading of startMeasure", answer) << true << false << 1 << after;
        QTest::addRow("%s: during the first of two readings", answer) << false << true << 1 << after;
        QTest::addRow("%s: during the second of two readings", answer) << false << true << 2 << after;
    }
}

void TestCA210SensorCOM::stopEndsTheWaitForASlowOrSilentInstrument()
{
    QFETCH(bool, inStartMeasure);
    QFETCH(bool, averaging);
    QFETCH(int, stoppedReading);
    QFETCH(int, answerAfterMs);
    const bool silent = answerAfterMs < 0;
    SerialEmulator emu;
    StopDuringWait stop(emu, "XYZ\r\n", stoppedReading);
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, kScene);
    QVERIFY(sensor);
    // A wait of minutes for the first byte, as the instrument's own. The answer a stop cuts short
    // is owed as long: for the silent instrument the wait is five seconds, far beyond the stop's
    // bound, so that the row also sees the next reading once the answer is owed no longer.
    sensor->timing.measureDeadlineMs = silent ? 5000 : 60000;
    sensor->setStopCheck(stop.check());
    for (int i = 1; i < stoppedReading; ++i)
        emu.once("XYZ\r\n", Reply(ca210emulator::measurement(kColour)));
    // The reading the stop cuts short is answered well within its wait, but seconds after the
    // stop, long after the driver gave up; or never (the instrument was switched off and on).
    emu.once("XYZ\r\n", silent ? Reply::silence() : Reply(ca210emulator::measurement(kStale)).after(answerAfterMs));
    sensor->averageTwo = averaging;

    if (inStartMeasure)
        sensor->startMeasure();
    const CColor c = sensor->GetColor();
    QVERIFY(stop.stopped());
    // Within about a second of the stop, where the instrument's wait would last far longer.
    QVERIFY2(stop.msSinceStop() < 2500, qPrintable(QString::number(stop.msSinceStop())));
    QVERIFY(c == nullColor);
    stop.clear();
    sensor->averageTwo = false;

    if (silent) {
        // The next run's reading first waits for the answer still owed, until the stopped
        // reading's own deadline. The run's stop, a second into that wait, ends it: the reading
        // fails as a silent instrument's does, having asked nothing, and the answer stays owed.
        // (The watched command went out already: the stop comes a second from now.)
        StopDuringWait nextRunStop(emu, "XYZ\r\n", stoppedReading, 1000);
        sensor->setStopCheck(nextRunStop.check());
        QVERIFY(sensor->GetColor() == nullColor);
        QVERIFY(nextRunStop.stopped());
        QVERIFY2(nextRunStop.msSinceStop() < 2500, qPrintable(QString::number(nextRunStop.msSinceStop())));
        QVERIFY2(emu.count("XYZ\r\n") == stoppedReading, qPrintable(emu.logText()));
        QVERIFY(sensor->port->owesAnswers());
        sensor->setStopCheck(stop.check());
    }

    // The next run's reading is its own, not the answer the stop cut short; before it, nothing
    // more was asked once stopped.
    const CColor next = sensor->GetColor();
    QVERIFY2(next != nullColor && near(next[1], kScene.first().y), qPrintable(emu.logText()));
    QVERIFY2(emu.count("XYZ\r\n") == stoppedReading + 1, qPrintable(emu.logText()));
    if (silent) {
        // The answer that never comes is waited for until the stopped reading's deadline and a
        // second more, not longer.
        const qint64 stoppedAt = emu.msWhenSent("XYZ\r\n", stoppedReading);
        const qint64 nextAt = emu.msWhenSent("XYZ\r\n", stoppedReading + 1);
        QVERIFY2(nextAt - stoppedAt < sensor->timing.measureDeadlineMs + platform::SerialLine::kLateAnswerMs + 2500,
                 qPrintable(emu.logText()));
    }
}

void TestCA210SensorCOM::closeLeavesRemoteModeAndTheNextConnectSettles()
{
    // The instrument needs a second after leaving remote mode before it is talked to again. The
    // close does not wait for it (a window's close must not); a connect at once does.
    VirtualClock clock(1);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, {kColour});
    QVERIFY(sensor);
    sensor->close();
    QVERIFY(!sensor->connected);
    QVERIFY(!sensor->port->isOpen());
    // The close does not tell whether the farewell's reply came: the instrument may not have
    // read it yet.
    QVERIFY2(testenv::waitUntil([&] { return emu.commands() == QList<QByteArray>{"COM,0\r\n"}; }, kArrivalMs),
             qPrintable(emu.logText()));
    QCOMPARE(clock.requested(), QList<int>());

    auto again = std::make_unique<CA210SensorCOM>();
    again->timing = quickTiming();
    QVERIFY(again->init());
    qint64 farewellAt = -1;
    qint64 greetingAt = -1;
    for (const SerialEmulator::LogEntry& e : emu.log()) {
        if (e.fromHost && e.bytes.contains("COM,0") && farewellAt < 0)
            farewellAt = e.ms;
        if (e.fromHost && e.bytes.contains("COM,1") && greetingAt < 0)
            greetingAt = e.ms;
    }
    QVERIFY2(farewellAt >= 0 && greetingAt - farewellAt >= ca210com::kCloseSettleMs - 50, qPrintable(emu.logText()));
    again->close();
}

void TestCA210SensorCOM::aConnectAtOnceAfterAStoppedReadingWaitsOnlyTheSettle()
{
    // A reading the instrument answers 2.2 s after its command is stopped half a second in; the
    // instrument is detached and connected again at once. Its answer, and the reply to the
    // farewell after it, come during the second the instrument needs after leaving remote mode:
    // the connect takes about that second, not the reading's deadline (minutes), and is the
    // instrument's own.
    SerialEmulator emu;
    StopDuringWait stop(emu, "XYZ\r\n", 1, 500);
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, {kColour});
    QVERIFY(sensor);
    sensor->timing.setupDeadlineMs = 5000;
    sensor->timing.measureDeadlineMs = 300000;
    sensor->setStopCheck(stop.check());
    emu.once("XYZ\r\n", Reply(ca210emulator::measurement(kStale)).after(2200));
    QVERIFY(sensor->GetColor() == nullColor);
    QVERIFY(stop.stopped());
    stop.clear(); // the run's stop is over: the detach says farewell
    sensor->close();
    // Its reply comes after the answer still owed, and nothing waits for it: the instrument reads
    // the farewell a moment after the close.
    QVERIFY2(testenv::waitUntil([&] { return emu.count("COM,0\r\n") == 1; }, kArrivalMs), qPrintable(emu.logText()));
    sensor.reset();

    auto again = std::make_unique<CA210SensorCOM>();
    again->timing = quickTiming();
    again->timing.setupDeadlineMs = 5000;
    again->timing.measureDeadlineMs = 300000;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(again->init(), qPrintable(emu.logText()));
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 3000, qPrintable(QString::number(took) + "\n" + emu.logText()));
    QCOMPARE(again->serialNumber, QString("123456789"));
    const CColor c = again->GetColor();
    QVERIFY2(near(c[1], kColour.y), qPrintable(QString::number(c[1]) + "\n" + emu.logText()));
    QCOMPARE(boxes.count(), 0);
    again->close();
}

void TestCA210SensorCOM::closeWithASilentInstrumentTakesASecondAtMost_data()
{
    QTest::addColumn<bool>("stoppedReading"); // a reading was stopped before the close

    QTest::newRow("silent to everything") << false;
    QTest::newRow("silent, with a stopped reading's answer owed") << true;
}

// Closing the window or detaching waits for the instrument a second at most, even when it answers
// nothing: the farewell goes out and the port closes, and the instrument's settle time after
// leaving remote mode is left to the next connect.
void TestCA210SensorCOM::closeWithASilentInstrumentTakesASecondAtMost()
{
    QFETCH(bool, stoppedReading);
    SerialEmulator emu;
    StopDuringWait stop(emu, "XYZ\r\n", 1);
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, {kColour});
    QVERIFY(sensor);
    // The instrument's own waits: five seconds for a set-up answer, minutes for a reading.
    sensor->timing.setupDeadlineMs = 5000;
    sensor->timing.measureDeadlineMs = 60000;
    sensor->setStopCheck(stop.check());
    emu.on("XYZ\r\n", Reply::silence());
    emu.on("COM,0\r\n", Reply::silence());
    if (stoppedReading) {
        sensor->averageTwo = false;
        QVERIFY(sensor->GetColor() == nullColor);
        QVERIFY(stop.stopped());
        QVERIFY(sensor->port->owesAnswers());
        stop.clear();
    }

    QElapsedTimer clock;
    clock.start();
    sensor->close();
    const qint64 took = clock.elapsed();
    // About a second; an exchange with the instrument's own wait, and its settle time, take six.
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    QVERIFY(!sensor->connected);
    QVERIFY(!sensor->port->isOpen());
    QTRY_VERIFY2_WITH_TIMEOUT(emu.count("COM,0\r\n") == 1, qPrintable(emu.logText()), kArrivalMs);
}

QV_TEST_MAIN_WIDGETS(TestCA210SensorCOM)
#include "tst_ca210comsensor.moc"
