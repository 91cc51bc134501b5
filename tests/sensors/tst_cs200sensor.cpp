// The CS-200: its reply parsers on bytes alone, and the driver against a fake "kmsecs200.dll"
// with scripted replies (OK00, ER02 then OK00, ER21, garbage, a read that delivers nothing),
// binding and connection failures with their texts, the serial number, the measuring delay and
// close; and against a fake meter that measures in time: a measurement a stop cuts short is
// aborted or waited out, and a reading whose start failed takes no result.

#include "sensors/cs200protocol.h"
#include "sensors/cs200sensor.h"

#include "enginereading.h"
#include "fakevendorlibrary.h"
#include "messagerecorder.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

using PushReply = void (*)(const char*, int);
using SetInt = void (*)(int);
using SetMeter = void (*)(int, int);

void push(const FakeVendorLibrary& fake, const QByteArray& reply)
{
    fake.call<PushReply>("fake_push_reply")(reply.constData(), reply.size());
}

void pushNothing(const FakeVendorLibrary& fake)
{
    fake.call<PushReply>("fake_push_reply")(nullptr, -1);
}

// The log entry of one exchange.
QString exchange(const QString& command)
{
    // CR and LF are written as \r and \n so the entry matches the fake's log text, while the
    // length logged is that of the unescaped command: "IDR\r\n" logs as
    // write(0,IDR\r\n,1,5);read(0,1,250).
    QString shown = command;
    shown.replace("\r", "\\r").replace("\n", "\\n");
    return QStringLiteral("write(0,%1,1,%2);read(0,1,250)").arg(shown).arg(command.size());
}

// Opens a CS200Sensor on `fake` with the given identification reply.
void openWith(const FakeVendorLibrary& fake, CS200Sensor& s, const QByteArray& idReply = "OK00,0,CS-200,12345678\r\n")
{
    // The three replies answer, in order, the RMT,1, SPS,0,00 and IDR commands that init sends, as
    // the log in initOpensTheLinkAndReadsTheSerial shows; the last one carries the serial.
    push(fake, "OK00\r\n");
    push(fake, "OK00\r\n");
    push(fake, idReply);
    // QVERIFY returns from openWith only, so after a failed init the calling test keeps running;
    // the failure is still recorded.
    QVERIFY(s.init());
}

} // namespace

// The slots ending in _data feed rows to the slot of the same name. The first four pairs check the
// cs200 parsers on bytes alone. The rest drive a CS200Sensor against FakeVendorLibrary, with
// MessageRecorder catching message boxes and VirtualClock recording the waits the driver asks for.
class TestCS200Sensor : public QObject
{
    Q_OBJECT

private slots:
    void replyText_data();
    void replyText();
    void serialFromIdentification_data();
    void serialFromIdentification();
    void measurementDelay_data();
    void measurementDelay();
    void parseReading_data();
    void parseReading();

    void constructedAsTheModelTableSays();
    void initFailures_data();
    void initFailures();
    void initOpensTheLinkAndReadsTheSerial();
    void startMeasureSetsTheDelay_data();
    void startMeasureSetsTheDelay();
    void scriptedReadings_data();
    void scriptedReadings();
    void notReadyForeverEndsAtTheDeadlineOrAStop_data();
    void notReadyForeverEndsAtTheDeadlineOrAStop();
    void staleBufferIsNeverReadAgain();
    void aRefusedStartTakesNoResult_data();
    void aRefusedStartTakesNoResult();
    void aStoppedMeasurementIsAbortedOrWaitedOut_data();
    void aStoppedMeasurementIsAbortedOrWaitedOut();
    void aFurtherStopEndsTheWaitForTheStoppedMeasurement();
    void aMeasurementStillRunningAtTheDeadlineIsAborted();
    void stopAndClose();
};

void TestCS200Sensor::replyText_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("received");
    QTest::addColumn<QByteArray>("text");
    // The text ends at the first NUL even though 11 bytes were received, so the junk after it is
    // dropped.
    QTest::newRow("up to the NUL") << QByteArray("OK00\r\n\0junk", 11) << 11 << QByteArray("OK00\r\n");
    QTest::newRow("no NUL: the bytes received") << QByteArray("OK00,1") << 6 << QByteArray("OK00,1");
    // A received count past 250 is cut to 250 bytes: 300 'A's give 250.
    QTest::newRow("never past 250") << QByteArray(300, 'A') << 300 << QByteArray(250, 'A');
    // A buffer of NULs gives empty text, not an error.
    QTest::newRow("empty") << QByteArray(10, '\0') << 10 << QByteArray();
}

void TestCS200Sensor::replyText()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, received);
    QFETCH(QByteArray, text);
    QCOMPARE(cs200::replyText(buffer.constData(), size_t(received)), text);
}

void TestCS200Sensor::serialFromIdentification_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("serial");
    // The serial is the text after the last comma, up to the first CR: here 12345678.
    QTest::newRow("eight digits after the last comma") << QByteArray("OK00,0,CS-200,12345678\r\n") << "12345678";
    QTest::newRow("no comma: all of it") << QByteArray("10001234\r\n") << "10001234";
    // Without a CR the serial is empty, even though the digits are there.
    QTest::newRow("no CR: empty") << QByteArray("OK00,0,CS-200,12345678") << "";
    // The first CR ends the serial, so the X after it is not part of it.
    QTest::newRow("cut at the first CR") << QByteArray("OK00,87654321\rX\r\n") << "87654321";
    QTest::newRow("empty reply") << QByteArray() << "";
}

void TestCS200Sensor::serialFromIdentification()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, serial);
    QCOMPARE(cs200::serialFromIdentification(reply), serial);
}

void TestCS200Sensor::measurementDelay_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("delay");
    // The delay is the announced seconds times 1000, less 500: 3 s gives 3000 - 500 = 2500, and 1
    // s gives 500.
    QTest::newRow("3 s") << QByteArray("OK00,3\r\n") << 2500;
    QTest::newRow("1 s") << QByteArray("OK00,1\r\n") << 500;
    // 0 s gives a negative delay of -500, not 0.
    QTest::newRow("0 s: no wait") << QByteArray("OK00,0\r\n") << -500;
    QTest::newRow("error status") << QByteArray("ER10\r\n") << 0;
    QTest::newRow("OK00 without seconds") << QByteArray("OK00\r\n") << 0;
    QTest::newRow("OK00 with a word") << QByteArray("OK00,abc\r\n") << 0;
    // 2147484 seconds would be 2147484000 ms, beyond the largest int (2147483647), so the reply
    // gives 0.
    QTest::newRow("seconds past the longest believed") << QByteArray("OK00,2147484\r\n") << 0;
    QTest::newRow("negative seconds") << QByteArray("OK00,-3\r\n") << 0;
    QTest::newRow("nothing") << QByteArray() << 0;
    // The library hands over one whole reply a read: without its line end the reply is taken as
    // it stands, and its seconds count once they parse.
    const QByteArray twelve = "OK00,12\r\n";
    // secondsAt is 5, just past the comma of "OK00,", so the loop tries every prefix from "" to
    // "OK00,". None of them has a digit for the seconds, so each gives 0.
    const int secondsAt = twelve.indexOf(',') + 1;
    for (int n = 0; n <= secondsAt; ++n)
        QTest::addRow("no seconds in %d bytes: %s", n, twelve.left(n).constData()) << twelve.left(n) << 0;
    // left(6) is "OK00,1": one second gives 500 even without a line end.
    QTest::newRow("OK00,1 without line end") << twelve.left(secondsAt + 1) << 500;
    // left(7) is "OK00,12": 12000 - 500 = 11500.
    QTest::newRow("OK00,12 without line end") << twelve.left(secondsAt + 2) << 11500;
    QTest::newRow("without its LF") << twelve.left(twelve.size() - 1) << 11500;
}

void TestCS200Sensor::measurementDelay()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, delay);
    QCOMPARE(cs200::measurementDelayMs(reply), delay);
}

void TestCS200Sensor::parseReading_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    // X, Y and Z follow the status and eight integer fields; the rows below check each of these
    // fields for what makes the reading fail.
    QTest::newRow("OK00") << QByteArray("OK00,0,0,0,0,0,0,0,0,95.1,100.0,108.9\r\n") << int(cs200::Reading::Ready)
                          << 95.1 << 100.0 << 108.9;
    // Exponent notation is accepted (1e-3 reads as 0.001), and the eight middle fields need not be
    // zero.
    QTest::newRow("OK00 without line end") << QByteArray("OK00,1,2,3,4,5,6,7,8,1e-3,2,3")
                                           << int(cs200::Reading::Ready) << 0.001 << 2.0 << 3.0;
    // Fields after Z are ignored.
    QTest::newRow("OK00, more fields after Z") << QByteArray("OK00,0,0,0,0,0,0,0,0,1,2,3,99\r\n")
                                               << int(cs200::Reading::Ready) << 1.0 << 2.0 << 3.0;
    QTest::newRow("ER02") << QByteArray("ER02\r\n") << int(cs200::Reading::NotReady) << 0.0 << 0.0 << 0.0;
    QTest::newRow("ER21") << QByteArray("ER21\r\n") << int(cs200::Reading::Error21) << 0.0 << 0.0 << 0.0;
    QTest::newRow("garbage") << QByteArray("#?!\r\n") << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    QTest::newRow("empty") << QByteArray() << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    QTest::newRow("OK00 missing Z") << QByteArray("OK00,0,0,0,0,0,0,0,0,95.1,100.0\r\n")
                                    << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    QTest::newRow("OK00 with a word for Y") << QByteArray("OK00,0,0,0,0,0,0,0,0,95.1,abc,108.9\r\n")
                                            << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    // The eight fields before X must be integers: 0.5 in the first one fails the reading.
    QTest::newRow("OK00 with a decimal integer") << QByteArray("OK00,0.5,0,0,0,0,0,0,0,1,2,3\r\n")
                                                 << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    QTest::newRow("OK00 with nan") << QByteArray("OK00,0,0,0,0,0,0,0,0,nan,2,3\r\n")
                                   << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    QTest::newRow("OK00 alone") << QByteArray("OK00\r\n") << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    // Only the exact status OK00 gives Ready; OK01 with full values is Failed.
    QTest::newRow("OK01 is another status") << QByteArray("OK01,0,0,0,0,0,0,0,0,1,2,3\r\n")
                                            << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    // Without its line end a reply is taken as it stands (the library hands over one whole reply
    // a read): it is refused while its values do not all parse, and once they do they count.
    const QByteArray whole = "OK00,0,0,0,0,0,0,0,0,95.1,100.0,108.9\r\n";
    // zAt is where "108.9" begins. Each prefix up to and including the last comma leaves Z missing
    // or empty, so each one is Failed.
    const int zAt = whole.lastIndexOf(',') + 1;
    for (int n = 0; n <= zAt; ++n)
        QTest::addRow("OK00 cut to %d bytes: %s", n, whole.left(n).constData())
            << whole.left(n) << int(cs200::Reading::Failed) << 0.0 << 0.0 << 0.0;
    // Z as read from the first 1 to 5 characters of "108.9": "1", "10", "108", "108." and "108.9"
    // give 1, 10, 108, 108 and 108.9.
    const double zSoFar[] = {1.0, 10.0, 108.0, 108.0, 108.9};
    // The loop stops at the CR, so digits runs from 1 to 5.
    for (int digits = 1; zAt + digits <= whole.indexOf('\r'); ++digits)
        QTest::addRow("OK00 ending in %s", whole.mid(zAt, digits).constData())
            << whole.left(zAt + digits) << int(cs200::Reading::Ready) << 95.1 << 100.0 << zSoFar[digits - 1];
    // With the CR but not the LF, the reading is whole.
    QTest::newRow("OK00 without its LF") << whole.left(whole.size() - 1) << int(cs200::Reading::Ready) << 95.1
                                         << 100.0 << 108.9;
}

void TestCS200Sensor::parseReading()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    const cs200::Reading r = cs200::parseReading(reply);
    QCOMPARE(int(r.status), status);
    // Values are compared only for Ready; the zeros of the other rows are never checked.
    if (r.status == cs200::Reading::Ready) {
        QCOMPARE(r.x, x);
        QCOMPARE(r.y, y);
        QCOMPARE(r.z, z);
    }
}

void TestCS200Sensor::constructedAsTheModelTableSays()
{
    CS200Sensor s;
    QCOMPARE(s.name, QString("CS-200"));
    QCOMPARE(s.caps, int(SensorCaps::DirectLink));
}

void TestCS200Sensor::initFailures_data()
{
    QTest::addColumn<int>("library"); // 0 none, 1 complete, 2 incomplete
    QTest::addColumn<int>("connect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("calls");
    QTest::newRow("library missing") << 0 << 0 << "Can not open kmsecs200.dll" << "";
    QTest::newRow("entry point missing") << 2 << 0 << "Error dll file" << "";
    // A connect result of 3 makes int_usb(0) fail, and that call is the only one logged.
    QTest::newRow("connection refused") << 1 << 3 << "Connect device failed" << "int_usb(0)";
}

void TestCS200Sensor::initFailures()
{
    QFETCH(int, library);
    QFETCH(int, connect);
    QFETCH(QString, text);
    QFETCH(QString, calls);
    const VendorLibraryCase libraries("kmsecs200.dll", library);
    FakeVendorLibrary* fake = libraries.fake();
    // fake() can be null, so the connect result is set only when a fake exists.
    if (fake)
        fake->call<SetInt>("fake_set_connect_result")(connect);
    MessageRecorder boxes;
    VirtualClock clock(1);

    CS200Sensor s;
    QVERIFY(!s.init());
    QVERIFY(!s.connected);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QString("Open Sensor Error!"));
    QCOMPARE(boxes.last().text, text);
    QCOMPARE(boxes.last().informativeText, QString());
    if (fake)
        QCOMPARE(fake->log(), calls);
    // None of these failures takes the one-second settling wait of a successful open.
    QCOMPARE(clock.waits(), 0);
    // Nothing is asked of a meter that did not open.
    QCOMPARE(s.startMeasure(), 0);
    QVERIFY(s.GetColor() == nullColor);
    if (fake)
        QCOMPARE(fake->log(), calls);
    // A close after a failed init must still leave the library unloaded.
    s.close();
    QVERIFY(!s.library.isLoaded());
}

void TestCS200Sensor::initOpensTheLinkAndReadsTheSerial()
{
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(1);
    CS200Sensor s;
    openWith(fake, s);
    QVERIFY(s.connected);
    QCOMPARE(s.serialNumber, QString("12345678"));
    // init first calls int_usb(0), then sends RMT,1, SPS,0,00 and IDR, each as one write followed
    // by one read.
    QCOMPARE(fake.log(), "int_usb(0);" + exchange("RMT,1\r\n") + ";" + exchange("SPS,0,00\r\n") + ";"
                             + exchange("IDR\r\n"));
    // The link settles for a second before the first command.
    QCOMPARE(clock.requested(), QList<int>{1000});
    QCOMPARE(boxes.count(), 0);
    s.close();
}

void TestCS200Sensor::startMeasureSetsTheDelay_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("delay");
    QTest::newRow("3 s") << QByteArray("OK00,3\r\n") << 2500;
    QTest::newRow("1 s") << QByteArray("OK00,1\r\n") << 500;
    QTest::newRow("error") << QByteArray("ER00\r\n") << 0;
    QTest::newRow("OK00 with a word") << QByteArray("OK00,x\r\n") << 0;
    // Without a line end the seconds still count: OK00,1 gives 500.
    QTest::newRow("without its line end") << QByteArray("OK00,1") << 500;
    QTest::newRow("without its line end or seconds") << QByteArray("OK00,") << 0;
}

void TestCS200Sensor::startMeasureSetsTheDelay()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, delay);
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(1);
    CS200Sensor s;
    openWith(fake, s);
    // reset clears what init logged, so the log then holds only the start's exchange.
    fake.reset();
    push(fake, reply);
    // startMeasure returns the delay and also keeps it in measureDelay.
    QCOMPARE(s.startMeasure(), delay);
    QCOMPARE(s.measureDelay, delay);
    QCOMPARE(fake.log(), exchange("MES,1\r\n"));
    s.close();
}

void TestCS200Sensor::scriptedReadings_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("asks");

    const QByteArray ok = "OK00,0,0,0,0,0,0,0,0,95.1,100.0,108.9\r\n";
    QTest::newRow("OK00") << QList<QByteArray>{ok} << false << 95.1 << 100.0 << 108.9 << 1;
    QTest::newRow("ER02, ER02, then OK00") << QList<QByteArray>{"ER02\r\n", "ER02\r\n", ok} << false << 95.1
                                           << 100.0 << 108.9 << 3;
    // ER21 is not the null colour: it gives a colour of zeros.
    QTest::newRow("ER21 is no light") << QList<QByteArray>{"ER21\r\n"} << false << 0.0 << 0.0 << 0.0 << 1;
    // Bytes that match no status give the null colour.
    QTest::newRow("garbage") << QList<QByteArray>{"\x01\x02zz"} << true << 0.0 << 0.0 << 0.0 << 1;
    QTest::newRow("OK00 with numbers that do not parse")
        << QList<QByteArray>{"OK00,0,0,0,0,0,0,0,0,95.1,?,108.9\r\n"} << true << 0.0 << 0.0 << 0.0 << 1;
    QTest::newRow("OK00 without its line end") << QList<QByteArray>{ok.left(ok.indexOf('\r'))} << false << 95.1
                                               << 100.0 << 108.9 << 1;
    QTest::newRow("OK00 without its line end or Z") << QList<QByteArray>{ok.left(ok.indexOf("108.9"))} << true
                                                    << 0.0 << 0.0 << 0.0 << 1;
    // The reply is cut to 250 bytes, which leaves Z as a run of A's, so the colour is null.
    QTest::newRow("250 bytes without a terminator")
        << QList<QByteArray>{QByteArray("OK00,0,0,0,0,0,0,0,0,1,2,") + QByteArray(250, 'A')} << true << 0.0 << 0.0
        << 0.0 << 1;
}

void TestCS200Sensor::scriptedReadings()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(bool, isNull);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(int, asks);
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(1);
    CS200Sensor s;
    openWith(fake, s);
    fake.reset();
    // waitsBefore leaves out init's settling wait, so only the waits of GetColor are counted.
    const int waitsBefore = clock.waits();
    for (const QByteArray& r : replies)
        push(fake, r);
    QSignalSpy raw(&s, &CSensor::rawColorChanged);

    const CColor c = s.GetColor();
    QCOMPARE(c == nullColor, isNull);
    if (!isNull) {
        QCOMPARE(c[0], x);
        QCOMPARE(c[1], y);
        QCOMPARE(c[2], z);
    }
    // Every reply goes through the correction, the null colour too.
    QCOMPARE(raw.count(), 1);
    QStringList expected;
    for (int i = 0; i < asks; ++i)
        expected << exchange("MDR,3\r\n");
    QCOMPARE(fake.log(), expected.join(';'));
    // Each not-ready reply is followed by one 300 ms wait before the next ask: three asks give two
    // waits.
    QCOMPARE(clock.waits() - waitsBefore, asks - 1);
    for (int wait : clock.requested().mid(waitsBefore))
        QCOMPARE(wait, 300);
    s.close();
}

void TestCS200Sensor::notReadyForeverEndsAtTheDeadlineOrAStop_data()
{
    QTest::addColumn<int>("stopAtMs"); // -1: no stop
    QTest::addColumn<int>("endsAtMs");
    QTest::addColumn<int>("asks");
    // Sixty seconds of asking every 300 ms, then the reading is given up.
    QTest::newRow("no stop: the deadline") << -1 << 60000 << 201;
    // Given up at the first retry after the stop, where the deadline is a minute.
    QTest::newRow("a stop after a second") << 1000 << 1200 << 4;
}

void TestCS200Sensor::notReadyForeverEndsAtTheDeadlineOrAStop()
{
    QFETCH(int, stopAtMs);
    QFETCH(int, endsAtMs);
    QFETCH(int, asks);
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(0);
    CS200Sensor s;
    openWith(fake, s);
    const qint64 before = clock.elapsed();
    // The check fires once stopAtMs has passed since init, and -1 never fires. With a stop at 1000
    // ms the asks go at 0, 300, 600 and 900 ms, and the check at 1200 ms ends the reading after 4
    // asks. Without a stop, 60000 / 300 = 200 waits, so there are 201 asks.
    s.setStopCheck([&clock, before, stopAtMs] { return stopAtMs >= 0 && clock.elapsed() - before >= stopAtMs; });
    // 1000 not-ready replies outlast the 201 asks of the whole minute.
    for (int i = 0; i < 1000; ++i)
        push(fake, "ER02\r\n");
    fake.reset();
    for (int i = 0; i < 1000; ++i)
        push(fake, "ER02\r\n");

    QVERIFY(s.GetColor() == nullColor);
    QCOMPARE(clock.elapsed() - before, qint64(endsAtMs));
    QCOMPARE(fake.log().count("MDR,3"), asks);
    s.close();
}

void TestCS200Sensor::staleBufferIsNeverReadAgain()
{
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(1);
    CS200Sensor s;
    openWith(fake, s);
    // A start announcing 2 s, then a full reading: both are taken.
    push(fake, "OK00,2\r\n");
    push(fake, "OK00,0,0,0,0,0,0,0,0,95.1,100.0,108.9\r\n");
    s.startMeasure();
    QVERIFY(!(s.GetColor() == nullColor));
    // The meter delivers nothing to either command: no reply, not the last one.
    pushNothing(fake);
    pushNothing(fake);
    // With nothing read, the start gives 0 and not the 2000 - 500 = 1500 of the earlier OK00,2.
    QCOMPARE(s.startMeasure(), 0);
    // GetColor gives the null colour, not the earlier 95.1, 100.0, 108.9.
    QVERIFY(s.GetColor() == nullColor);
    s.close();
}

void TestCS200Sensor::aRefusedStartTakesNoResult_data()
{
    QTest::addColumn<QByteArray>("startReply"); // empty: the read delivers nothing
    QTest::newRow("busy") << QByteArray("ER10\r\n");
    QTest::newRow("OK00 without its seconds") << QByteArray("OK00\r\n");
    QTest::newRow("nothing delivered") << QByteArray();
}

void TestCS200Sensor::aRefusedStartTakesNoResult()
{
    QFETCH(QByteArray, startReply);
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(1);
    CS200Sensor s;
    openWith(fake, s);
    fake.reset();
    if (startReply.isEmpty())
        pushNothing(fake);
    else
        push(fake, startReply);
    // What the meter would answer now: the result of an earlier measurement.
    push(fake, "OK00,0,0,0,0,0,0,0,0,95.1,100.0,108.9\r\n");
    // No rawColorChanged may follow a refused start, unlike the null colour of a reply that was
    // read.
    QSignalSpy raw(&s, &CSensor::rawColorChanged);

    // A refused start gives 0 and GetColor sends no MDR, so the queued OK00 reading is never read,
    // as the log shows.
    QCOMPARE(s.startMeasure(), 0);
    QVERIFY(s.GetColor() == nullColor);
    QCOMPARE(fake.log(), exchange("MES,1\r\n"));
    QCOMPARE(raw.count(), 0);
    s.close();
}

void TestCS200Sensor::aStoppedMeasurementIsAbortedOrWaitedOut_data()
{
    QTest::addColumn<int>("stopAtMs");
    QTest::addColumn<bool>("abortAccepted");
    // Three seconds announced: the engine waits 2.5 s, then the driver asks every 300 ms.
    QTest::newRow("stop in the measuring delay, abort taken") << 300 << true;
    QTest::newRow("stop in the measuring delay, abort refused") << 300 << false;
    QTest::newRow("stop while not ready, abort taken") << 2600 << true;
    QTest::newRow("stop while not ready, abort refused") << 2600 << false;
}

void TestCS200Sensor::aStoppedMeasurementIsAbortedOrWaitedOut()
{
    QFETCH(int, stopAtMs);
    QFETCH(bool, abortAccepted);
    // This must match the whole seconds passed to fake_set_meter below.
    constexpr int kMeasuringMs = 3000;
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(0);
    CS200Sensor s;
    openWith(fake, s);
    fake.reset();
    fake.setClock(clock);
    // A meter that refuses a start while it measures.
    fake.call<SetMeter>("fake_set_meter")(kMeasuringMs / 1000, abortAccepted);
    // The stop time is fixed from the clock after init, so stopAtMs counts from the start of the
    // first reading.
    const qint64 stopAt = clock.elapsed() + stopAtMs;
    // stopping is cleared after the first reading, so the second reading, also past stopAt, is not
    // stopped.
    bool stopping = true;
    s.setStopCheck([&] { return stopping && clock.elapsed() >= stopAt; });

    QVERIFY(engineReading(s) == nullColor);
    stopping = false;
    const CColor next = engineReading(s);

    // The next reading is its own measurement (Y 20), never the stopped patch's (Y 10).
    QVERIFY(!(next == nullColor));
    QCOMPARE(next[1], 20.0);
    // timesOf gives the clock times of the matching log entries: MES,1 is a start and MES,0 an
    // abort.
    const QList<qint64> starts = fake.timesOf("write(0,MES,1");
    const QList<qint64> aborts = fake.timesOf("write(0,MES,0");
    QCOMPARE(starts.size(), 2);
    // The stopped measurement is aborted after the stop, before the next start.
    QCOMPARE(aborts.size(), 1);
    // The abort follows the stop and comes no later than the second start.
    QVERIFY(aborts.first() >= stopAt);
    QVERIFY(aborts.first() <= starts.at(1));
    if (!abortAccepted) {
        // Not aborted: the next start waits for its end, and not much longer.
        QVERIFY2(starts.at(1) >= starts.at(0) + kMeasuringMs, qPrintable(QString::number(starts.at(1) - starts.at(0))));
        // The upper bound is the abort plus the meter's 3000 ms, plus
        // cs200::kStoppedMeasurementMarginMs.
        QVERIFY2(starts.at(1) <= aborts.first() + kMeasuringMs + cs200::kStoppedMeasurementMarginMs,
                 qPrintable(QString::number(starts.at(1) - aborts.first())));
    }
    s.close();
}

void TestCS200Sensor::aFurtherStopEndsTheWaitForTheStoppedMeasurement()
{
    constexpr int kMeasuringMs = 5000;
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(0);
    CS200Sensor s;
    openWith(fake, s);
    fake.reset();
    fake.setClock(clock);
    fake.call<SetMeter>("fake_set_meter")(kMeasuringMs / 1000, 0);
    // The first reading is stopped 300 ms in, and the meter, set with 0, does not take the abort
    // and goes on measuring for its 5 s.
    qint64 stopAt = clock.elapsed() + 300;
    s.setStopCheck([&] { return stopAt >= 0 && clock.elapsed() >= stopAt; });
    QVERIFY(engineReading(s) == nullColor);

    // The next run is stopped a second into the wait for the measurement the meter would not
    // abort: it starts nothing and takes nothing.
    stopAt = clock.elapsed() + 1000;
    // callsBefore lets the check below show that the stopped run makes no call to the library.
    const int callsBefore = fake.timedLog().size();
    QVERIFY(engineReading(s) == nullColor);
    // The run ends less than a second after its stop time.
    QVERIFY(clock.elapsed() - stopAt < 1000);
    QCOMPARE(fake.timedLog().size(), callsBefore);

    // The run after it waits out the rest, and then measures its own patch.
    stopAt = -1;
    const CColor next = engineReading(s);
    QVERIFY(!(next == nullColor));
    QCOMPARE(next[1], 20.0);
    const QList<qint64> starts = fake.timesOf("write(0,MES,1");
    QCOMPARE(starts.size(), 2);
    // The second start is at least 5000 ms after the first, so the measurement that was not
    // aborted was waited out.
    QVERIFY(starts.at(1) >= starts.at(0) + kMeasuringMs);
    s.close();
}

void TestCS200Sensor::aMeasurementStillRunningAtTheDeadlineIsAborted()
{
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(0);
    CS200Sensor s;
    openWith(fake, s);
    fake.reset();
    // OK00,1 answers the start: 1000 - 500 = 500 ms of delay.
    push(fake, "OK00,1\r\n");
    // Not ready at every ask of the minute (201 asks, as without a start), then the abort taken.
    for (int i = 0; i < 201; ++i)
        push(fake, "ER02\r\n");
    // This OK00 answers the abort MES,0 that is sent once the minute of not-ready replies ends.
    push(fake, "OK00\r\n");
    QCOMPARE(s.startMeasure(), 500);
    QVERIFY(s.GetColor() == nullColor);
    const QStringList calls = fake.log().split(';');
    QCOMPARE(fake.log().count("MDR,3"), 201);
    // An exchange is two log entries, a write and a read, so the last two entries must be the
    // abort.
    QCOMPARE(calls.mid(calls.size() - 2).join(';'), exchange("MES,0\r\n"));
    s.close();
}

void TestCS200Sensor::stopAndClose()
{
    FakeVendorLibrary fake("kmsecs200.dll");
    MessageRecorder boxes;
    VirtualClock clock(1);
    CS200Sensor s;
    openWith(fake, s);
    fake.reset();
    // This OK00 answers the MES,0 that stopMeasure sends.
    push(fake, "OK00\r\n");
    s.stopMeasure();
    QCOMPARE(fake.log(), exchange("MES,0\r\n"));
    fake.reset();
    s.close();
    // close sends RMT,0 and then calls end_usb(0).
    QCOMPARE(fake.log(), exchange("RMT,0\r\n") + ";end_usb(0)");
    QVERIFY(!s.library.isLoaded());
    QVERIFY(!s.connected);
    // A second close, and a close of a driver that never opened, touch nothing.
    s.close();
    CS200Sensor never;
    never.close();
    QCOMPARE(fake.log(), exchange("RMT,0\r\n") + ";end_usb(0)");
}

QV_TEST_MAIN_WIDGETS(TestCS200Sensor)
#include "tst_cs200sensor.moc"
