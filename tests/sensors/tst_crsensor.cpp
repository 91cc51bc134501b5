// The CR-100/CR-250 driver: line framing and reply fields, model detection and the settings
// lists, the setters, measurements with and without spectra, and the faults of the line, against
// the instruments on a pseudo-terminal.
#include "sensors/crsensor.h"

#include "cremulator.h"
#include "eventloopwait.h"
#include "messagerecorder.h"
#include "platform/serialline.h"
#include "serialemulator.h"
#include "stopduringwait.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

// Registering these types lets them serve as QTest data columns and be read back with QFETCH;
// without it addColumn<Reply> and addColumn<Script> would not compile.
Q_DECLARE_METATYPE(SerialEmulator::Reply)
Q_DECLARE_METATYPE(cremulator::Script)

namespace {

using Reply = SerialEmulator::Reply;
using cremulator::Xyz;
// This is the scene colour the emulator reports in most tests, and readings are compared against
// its components; for example, y = 100 doubled by a correction of twice the identity must come
// back as 200.
const Xyz kColour{95.05, 100.0, 108.9};
// The longest the emulator's thread may take, on a busy machine, to read a command the driver
// wrote and got no answer to.
constexpr int kArrivalMs = 5000;

// These are short waits for the fault tests: a 100 ms read timeout, 600 ms for a reading's reply
// and 400 ms for each reply while connecting. The late and cut scripts take their delay from
// replyDeadlineMs, so 600 + 300 = 900 ms lands past it.
CRXXXCensor::Timing quickTiming()
{
    CRXXXCensor::Timing t;
    t.readTimeoutMs = 100;
    t.replyDeadlineMs = 600;
    t.initDeadlineMs = 400;
    return t;
}

// This is a relative tolerance of 1e-4 of b, with an absolute floor of 1e-4 once |b| falls below
// 1. For b = 200 it allows |a - b| up to 0.02, and for b = 0 up to 0.0001.
bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-4 * std::max(1.0, std::abs(b));
}

// These are default emulator options with only the model changed, so the reply to "RC Model" names
// the given model.
cremulator::Options withModel(const QByteArray& model)
{
    cremulator::Options o;
    o.model = model;
    return o;
}

} // namespace

// Each private slot is a QtTest function, and every *_data slot feeds rows to the slot of the same
// name without the suffix.
class TestCRSensor : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function, so settings stored by one test cannot leak into
    // the next.
    void init();

    void lineFraming_data();
    void lineFraming();
    void replyFields_data();
    void replyFields();
    void listCounts_data();
    void listCounts();
    void measurementReplies_data();
    void measurementReplies();
    void syncFrequencyClamp_data();
    void syncFrequencyClamp();
    void spectrumResampling();

    void modelDetectionAndCaps_data();
    void modelDetectionAndCaps();
    void listAndIndexReads_data();
    void listAndIndexReads();
    void initFailures_data();
    void initFailures();
    void setters_data();
    void setters();
    void readings_data();
    void readings();
    void spectra_data();
    void spectra();
    void nonFiniteSpectrumValuesReadAsUnreadableOnes_data();
    void nonFiniteSpectrumValuesReadAsUnreadableOnes();
    void anAnswerBelongsToItsReading_data();
    void anAnswerBelongsToItsReading();
    void aStopEndsTheWaitForASilentInstrument_data();
    void aStopEndsTheWaitForASilentInstrument();
    void closeEmptiesTheLists();

private:
    // The sensor is returned on the heap so tests can take its address for QSignalSpy and keep it
    // tied to the emulator passed in.
    std::unique_ptr<CRXXXCensor> connectedSensor(SerialEmulator& emu, const cremulator::Options& o);
};

void TestCRSensor::init()
{
    testenv::clearSettings();
}

// The helper binds the emulator to port 1 and installs the instrument with the single kColour
// scene. It connects with the default timing, then switches to the short timing. It returns null
// when init fails, so every caller QVERIFYs the result before use.
std::unique_ptr<CRXXXCensor> TestCRSensor::connectedSensor(SerialEmulator& emu, const cremulator::Options& o)
{
    emu.bindTo(1);
    cremulator::install(emu, o, {kColour});
    auto sensor = std::make_unique<CRXXXCensor>();
    // Connecting is not what the callers look at: it keeps the instrument's own waits, which cost
    // nothing while the emulator answers at once and leave a busy machine room. The short waits
    // of the faults apply from then on.
    if (!sensor->init())
        return nullptr;
    // The short deadlines apply only to what the test itself triggers after connecting.
    sensor->timing = quickTiming();
    // Clearing the log means emu.commands() and emu.count() see only the commands sent by the test
    // body.
    emu.clearLog();
    return sensor;
}

// The expected end is the index of the CR of the first CR LF that has at least one byte before it,
// or -1. In "\r\nOK\r\n" the leading empty line is skipped and the CR after "OK" at index 4 is
// taken; a lone CR or LF never ends a line.
void TestCRSensor::lineFraming_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("end");
    QTest::newRow("a line") << QByteArray("OK:0\r\n") << 4;
    QTest::newRow("one byte before the CR") << QByteArray("x\r\n") << 1;
    QTest::newRow("a bare CR LF does not end a line") << QByteArray("\r\n") << -1;
    QTest::newRow("the bare CR LF belongs to the next line") << QByteArray("\r\nOK\r\n") << 4;
    QTest::newRow("CR alone") << QByteArray("OK\r") << -1;
    QTest::newRow("LF alone") << QByteArray("OK\n") << -1;
    QTest::newRow("first of two lines") << QByteArray("A\r\nB\r\n") << 1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestCRSensor::lineFraming()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, end);
    QCOMPARE(cr::lineEnd(buffer), end);
}

// Fields are split at ':' with empty parts dropped and numbered from 1. In "OK::0::Model:CR-250"
// the parts are OK, 0, Model, CR-250, so field 4 is "CR-250". Asking for field 0, or past the last
// field, fails.
void TestCRSensor::replyFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::newRow("field 4") << "OK:0:Model:CR-250" << 4 << true << "CR-250";
    QTest::newRow("empty parts dropped") << "OK::0::Model:CR-250" << 4 << true << "CR-250";
    QTest::newRow("too few fields") << "OK:0:Model" << 4 << false << "";
    QTest::newRow("field 2 of an error") << "ER:-304:Low light" << 2 << true << "-304";
    QTest::newRow("field 0 does not exist") << "OK:0" << 0 << false << "";
}

// got starts empty, and the failing rows expect it still empty afterwards.
void TestCRSensor::replyFields()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QString got;
    QCOMPARE(cr::field(line, number, &got), found);
    QCOMPARE(got, value);
}

// The count is read from field 4 as a decimal number, so "010" gives 10. With firstOfList set,
// only the text before the first comma counts. Values up to 256 pass, including 0 and negatives.
// Anything above 256, a number too large to parse, a missing field or text fails.
void TestCRSensor::listCounts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("firstOfList");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::newRow("plain count") << "OK:0:Speed:3" << false << true << 3;
    QTest::newRow("count before the first comma") << "OK:0:Matrix:2,entries" << true << true << 2;
    QTest::newRow("leading zero is decimal") << "OK:0:Speed:010" << false << true << 10;
    QTest::newRow("zero") << "OK:0:Speed:0" << false << true << 0;
    QTest::newRow("negative") << "OK:0:Speed:-2" << false << true << -2;
    QTest::newRow("at the bound") << "OK:0:Speed:256" << false << true << 256;
    QTest::newRow("above the bound") << "OK:0:Speed:257" << false << false << -7;
    QTest::newRow("huge") << "OK:0:Speed:99999999999" << false << false << -7;
    QTest::newRow("missing field") << "OK:0:Speed" << false << false << -7;
    QTest::newRow("not a number") << "OK:0:Speed:many" << false << false << -7;
}

// The -7 sentinel shows that a failing listCount leaves the output untouched, since the failing
// rows expect -7 back.
void TestCRSensor::listCounts()
{
    QFETCH(QString, line);
    QFETCH(bool, firstOfList);
    QFETCH(bool, ok);
    QFETCH(int, count);
    int got = -7;
    QCOMPARE(cr::listCount(line, firstOfList, &got), ok);
    QCOMPARE(got, count);
}

// Every line goes through all three parsers. A spectrum header also reads as XYZ because
// "380,780,1,401" starts with three numbers, hence xyz true on those rows. The header count is
// truncated ("101.9" gives 101) and must be between 1 and 4096. An error code that only begins
// with -305, such as -3051, still counts as low light.
void TestCRSensor::measurementReplies_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("xyz");
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("lowLight");
    QTest::newRow("XYZ") << "OK:0:XYZ:95.05,100,108.9" << true << false << 0 << false;
    QTest::newRow("XYZ with empty parts") << "OK:0:XYZ:95.05,,100,108.9" << true << false << 0 << false;
    QTest::newRow("XYZ short") << "OK:0:XYZ:95.05,100" << false << false << 0 << false;
    QTest::newRow("XYZ not numbers") << "OK:0:XYZ:a,b,c" << false << false << 0 << false;
    QTest::newRow("XYZ field missing") << "OK:0:XYZ" << false << false << 0 << false;
    QTest::newRow("spectrum at 1 nm") << "OK:0:Spectrum:380,780,1,401" << true << true << 401 << false;
    QTest::newRow("spectrum at 4 nm") << "OK:0:Spectrum:380,780,4,101" << true << true << 101 << false;
    QTest::newRow("count truncated") << "OK:0:Spectrum:380,780,4,101.9" << true << true << 101 << false;
    QTest::newRow("count 0") << "OK:0:Spectrum:380,780,4,0" << true << false << 0 << false;
    QTest::newRow("count above 4096") << "OK:0:Spectrum:380,780,4,4097" << true << false << 0 << false;
    QTest::newRow("count missing") << "OK:0:Spectrum:380,780,4" << true << false << 0 << false;
    QTest::newRow("-304") << "ER:-304:Low" << false << false << 0 << true;
    QTest::newRow("-305 with more") << "ER:-3051:Low" << false << false << 0 << true;
    QTest::newRow("-306") << "ER:-306:Other" << false << false << 0 << false;
    QTest::newRow("error without field 2") << "ER" << false << false << 0 << false;
}

// The start, end and count outputs are checked only when the header parse is expected to succeed.
void TestCRSensor::measurementReplies()
{
    QFETCH(QString, line);
    QFETCH(bool, xyz);
    QFETCH(bool, header);
    QFETCH(int, count);
    QFETCH(bool, lowLight);
    double x = 0, y = 0, z = 0;
    QCOMPARE(cr::parseXyz(line, &x, &y, &z), xyz);
    // Zeroed here so a header row reports the values the parser wrote, not leftovers.
    int start = 0, end = 0, n = 0;
    QCOMPARE(cr::parseSpectrumHeader(line, &start, &end, &n), header);
    if (header) {
        QCOMPARE(start, 380);
        QCOMPARE(end, 780);
        QCOMPARE(n, count);
    }
    QCOMPARE(cr::isLowLightError(line), lowLight);
}

// The bounds are truncated before clamping: 5 with a minimum of 10.7 is sent as 10, and 300 with a
// maximum of 240.9 as 240. With an inverted range (100 to 20), the maximum is applied last, so 50
// becomes 20.
void TestCRSensor::syncFrequencyClamp_data()
{
    QTest::addColumn<int>("f");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("sent");
    QTest::newRow("inside") << 50 << 10.0 << 240.9 << 50;
    QTest::newRow("below the minimum") << 5 << 10.7 << 240.9 << 10;
    QTest::newRow("above the maximum") << 300 << 10.0 << 240.9 << 240;
    QTest::newRow("at the maximum") << 240 << 10.0 << 240.9 << 240;
    QTest::newRow("inverted range: the maximum wins") << 50 << 100.0 << 20.0 << 20;
}

void TestCRSensor::syncFrequencyClamp()
{
    QFETCH(int, f);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, sent);
    QCOMPARE(cr::clampSyncFreq(f, min, max), sent);
}

// The input is spread evenly over start..end and linearly interpolated onto the 401-point 1 nm
// grid from 380 to 780. Grid points outside the measured span are 0.
void TestCRSensor::spectrumResampling()
{
    QVector<float> grid(401);
    for (int i = 0; i < 401; ++i)
        grid[i] = float(i);
    QCOMPARE(cr::resampleSpectrum(grid, 380, 780), grid); // already on the grid

    // For 101 values over 380..780 the step is (780 - 380) / (101 - 1) = 4 nm. So index 4 (384 nm)
    // is the second value, 1, and index 2 (382 nm) lies halfway between 0 and 1, giving 0.5.
    QVector<float> at4nm(101);
    for (int i = 0; i < 101; ++i)
        at4nm[i] = float(i);
    const QVector<float> s = cr::resampleSpectrum(at4nm, 380, 780);
    QCOMPARE(s.size(), 401);
    QCOMPARE(s[0], 0.0f);     // 380 nm
    QCOMPARE(s[4], 1.0f);     // 384 nm
    QCOMPARE(s[2], 0.5f);     // 382 nm, between two values
    QCOMPARE(s[400], 100.0f); // 780 nm

    // Three values over 400..410 fill grid indices 20 to 30 (400 to 410 nm) with 1, and leave
    // their neighbours at 0.
    const QVector<float> narrow = cr::resampleSpectrum(QVector<float>{1, 1, 1}, 400, 410);
    QCOMPARE(narrow[19], 0.0f); // 399 nm: not measured
    QCOMPARE(narrow[20], 1.0f);
    QCOMPARE(narrow[30], 1.0f);
    QCOMPARE(narrow[31], 0.0f);
    // An empty spectrum resamples to a grid of 401 zeros.
    QCOMPARE(cr::resampleSpectrum({}, 380, 780), QVector<float>(401, 0.0f));
}

// Each row gives the caps expected after connecting and the exact commands sent, in order.
void TestCRSensor::modelDetectionAndCaps_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("caps");
    QTest::addColumn<QList<QByteArray>>("commands");

    // Every model finishes with the sync mode list, the current sync mode and the current sync
    // frequency.
    const QList<QByteArray> sync{"RC SyncMode\r", "RS SyncMode\r", "RS SyncFreq\r"};
    QTest::newRow("CR-100: caps 0, calibration lists")
        << QByteArray("CR-100") << 0
        << (QList<QByteArray>{"RC ID\r", "RC Model\r", "RC UserCalibMode\r", "RS UserCalibMode\r", "RC Matrix\r",
                              "RS Matrix\r", "RC Match\r"}
            + sync);
    QTest::newRow("CR-250: spectrum, speeds")
        << QByteArray("CR-250") << 5 << (QList<QByteArray>{"RC ID\r", "RC Model\r", "RC Speed\r", "RS Speed\r"} + sync);
    QTest::newRow("another model: sync modes only") << QByteArray("CR-300") << 1
                                                   << (QList<QByteArray>{"RC ID\r", "RC Model\r"} + sync);
}

// The sensor starts with the generic name and caps of 1, and init replaces both. The caps depend
// on the model, and the name, model and serial number come from the instrument's replies.
void TestCRSensor::modelDetectionAndCaps()
{
    QFETCH(QByteArray, model);
    QFETCH(int, caps);
    QFETCH(QList<QByteArray>, commands);
    SerialEmulator emu;
    emu.bindTo(1);
    cremulator::install(emu, withModel(model), {kColour});
    MessageRecorder boxes;
    CRXXXCensor sensor;
    QCOMPARE(sensor.name, QString("CR100/CR250"));
    QCOMPARE(sensor.caps, 1);
    // Every answer comes at once: the instrument's own waits cost nothing and leave a busy machine
    // room.
    QVERIFY2(sensor.init(), qPrintable(emu.logText()));
    // A successful connect shows no message box.
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(sensor.caps, caps);
    QCOMPARE(sensor.name, QString(model));
    QCOMPARE(sensor.model, QString(model));
    QCOMPARE(sensor.serialNumber, QString("CR12345"));
    QCOMPARE(emu.commands(), commands);
    QCOMPARE(sensor.syncModes, (QStringList{"None", "Auto", "Manual"}));
    QCOMPARE(sensor.syncMode, 2);
    QCOMPARE(sensor.syncFreq, 60);
    // The port is opened at 115200 baud.
    QCOMPARE(sensor.port->config().baudRate, 115200);
}

void TestCRSensor::listAndIndexReads_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("CR-100 lists and current entries") << "cr100";
    QTest::newRow("current name not in the list: index past the last") << "unknown current";
    QTest::newRow("count 0: no entry lines, index 0") << "count 0";
    QTest::newRow("negative count: no entry lines, index stays the count") << "negative";
    QTest::newRow("matches listed") << "matches";
}

// Each scenario overrides one installed reply with emu.on before connecting. The current entry is
// looked up by name in its list. "Custom" is not among the three calibration modes, so the index
// is 3, one past the last. A count of 0 gives an empty list and index 0. A count of -1 also gives
// an empty list, but the index is left at -1.
void TestCRSensor::listAndIndexReads()
{
    QFETCH(QString, scenario);
    SerialEmulator emu;
    emu.bindTo(1);
    cremulator::install(emu, withModel("CR-100"), {kColour});
    if (scenario == "unknown current")
        emu.on("RS UserCalibMode\r", Reply(cremulator::ok("UserCalibMode", "Custom")));
    if (scenario == "count 0")
        emu.on("RC UserCalibMode\r", Reply(cremulator::ok("UserCalibMode", "0")));
    if (scenario == "negative")
        emu.on("RC UserCalibMode\r", Reply(cremulator::ok("UserCalibMode", "-1")));
    if (scenario == "matches") {
        emu.on("RC Match\r", Reply(cremulator::list("Match", {"Ch1", "Ch2", "Ch3"}, true)));
        emu.on("RS Match\r", Reply(cremulator::ok("Match", "2")));
    }
    MessageRecorder boxes;
    CRXXXCensor sensor;
    // Every answer comes at once: the instrument's own waits cost nothing and leave a busy machine
    // room.
    QVERIFY2(sensor.init(), qPrintable(emu.logText()));
    QCOMPARE(sensor.matrices, (QStringList{"MatA", "MatB"}));
    QCOMPARE(sensor.matrix, 1);
    if (scenario == "cr100") {
        QCOMPARE(sensor.userCalibModes, (QStringList{"None", "Matrix", "Match"}));
        QCOMPARE(sensor.userCalibMode, 1);
        QVERIFY(sensor.matches.isEmpty());
        // With no match list, the current match of "None" reads as index 0.
        QCOMPARE(sensor.match, 0); // "None"
    } else if (scenario == "unknown current") {
        QCOMPARE(sensor.userCalibMode, 3);
    } else if (scenario == "count 0") {
        QVERIFY(sensor.userCalibModes.isEmpty());
        QCOMPARE(sensor.userCalibMode, 0);
    } else if (scenario == "negative") {
        QVERIFY(sensor.userCalibModes.isEmpty());
        QCOMPARE(sensor.userCalibMode, -1);
    } else {
        QCOMPARE(sensor.matches, (QStringList{"Ch1", "Ch2", "Ch3"}));
        QCOMPARE(sensor.match, 2);
    }
}

// One command's reply is spoilt per row. Every failure except a missing device raises a single box
// titled "Sensor Error!" with the read error text. The last row expects success, which an empty
// title marks: a reply split after 6 bytes and finished 50 ms later is joined.
void TestCRSensor::initFailures_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString sensorError = "Sensor Error!";
    const QString readError = "Hardware Information Read Error";
    // The empty command means the emulator stays unbound, and COM1 points at a path that does not
    // exist.
    QTest::newRow("no device") << QByteArray() << Reply() << "Open Sensor Error!" << "Can't open COM1";
    QTest::newRow("identification silent") << QByteArray("RC ID\r") << Reply::silence() << sensorError << readError;
    QTest::newRow("identification short of fields") << QByteArray("RC ID\r") << Reply("OK:0:ID\r\n") << sensorError
                                                    << readError;
    QTest::newRow("model error") << QByteArray("RC Model\r") << Reply("ER:-100:Bad\r\n") << sensorError
                                 << readError;
    // A reply line of more than 200 characters is refused rather than read.
    QTest::newRow("over-long reply line") << QByteArray("RC Model\r") << Reply("OK:0:Model:" + QByteArray(200, 'x') + "\r\n")
                                          << sensorError << readError;
    // The count announces three entries but only one entry line follows. Connecting must fail
    // rather than take a later reply as an entry.
    QTest::newRow("list entry line missing") << QByteArray("RC Speed\r")
                                             << Reply(cremulator::ok("Speed", "3") + "0,Slow\r\n") << sensorError
                                             << readError;
    QTest::newRow("list entry without a name") << QByteArray("RC Speed\r")
                                               << Reply(cremulator::ok("Speed", "1") + "0\r\n") << sensorError
                                               << readError;
    QTest::newRow("list count above the bound") << QByteArray("RC Speed\r") << Reply(cremulator::ok("Speed", "300"))
                                                << sensorError << readError;
    // A current setting is read from field 4, so a reply with only three fields fails.
    QTest::newRow("current setting without field 4") << QByteArray("RS SyncMode\r") << Reply("OK:0:SyncMode\r\n")
                                                     << sensorError << readError;
    QTest::newRow("sync frequency unreadable") << QByteArray("RS SyncFreq\r") << Reply(cremulator::ok("SyncFreq", "fast"))
                                               << sensorError << readError;
    QTest::newRow("garbage") << QByteArray("RC Model\r") << Reply("\x01\x02\x03") << sensorError << readError;
    QTest::newRow("unplugged") << QByteArray("RC Model\r") << Reply::unplug() << sensorError << readError;
    QTest::newRow("split line is joined") << QByteArray("RC Model\r")
                                          << Reply(cremulator::ok("Model", "CR-250")).split(6, 50) << "" << "";
}

// The ScopedEnv lives in an optional so that only the no-device row sets the variable. Resetting
// it right after init restores the environment for the other tests.
void TestCRSensor::initFailures()
{
    QFETCH(QByteArray, command);
    QFETCH(Reply, reply);
    QFETCH(QString, title);
    QFETCH(QString, text);
    SerialEmulator emu;
    std::optional<testenv::ScopedEnv> missing;
    // An empty command selects the no-device row.
    if (command.isEmpty()) {
        missing.emplace("KW_SERIAL_COM1", "/nonexistent/cr");
    } else {
        emu.bindTo(1);
        cremulator::install(emu, cremulator::Options(), {kColour});
        emu.on(command, reply);
    }
    MessageRecorder boxes;
    CRXXXCensor sensor;
    sensor.timing = quickTiming();
    // Connecting waits with its own short deadline; one that waited with the reply deadline of
    // readings instead would take a minute on a silent or cut reply.
    sensor.timing.replyDeadlineMs = 60000;
    QElapsedTimer clock;
    clock.start();
    const bool ok = sensor.init();
    missing.reset();
    // A few seconds at most even on a busy machine, far below the bound; the wrong wait far above.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(emu.logText())); // each reply within the short deadline of connecting
    // Success is expected exactly when the title is empty, and connected must mirror init's
    // result.
    QCOMPARE(ok, title.isEmpty());
    QCOMPARE(sensor.connected, ok);
    if (ok) {
        QCOMPARE(boxes.count(), 0);
        return;
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, title);
    QCOMPARE(boxes.last().text, text);
}

// A setter sends "SM <name> <value>". Sync frequency first reads the instrument's minimum and
// maximum and sends the clamped value, which is also the one stored. A stored value of -1 marks a
// refused set.
void TestCRSensor::setters_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<int>("stored");

    QTest::newRow("calibration mode") << "UserCalibMode" << 2 << QList<QByteArray>{"SM UserCalibMode 2\r"} << 2;
    QTest::newRow("matrix") << "Matrix" << 0 << QList<QByteArray>{"SM Matrix 0\r"} << 0;
    QTest::newRow("match") << "Match" << 3 << QList<QByteArray>{"SM Match 3\r"} << 3;
    QTest::newRow("sync mode") << "SyncMode" << 1 << QList<QByteArray>{"SM SyncMode 1\r"} << 1;
    QTest::newRow("speed") << "Speed" << 2 << QList<QByteArray>{"SM Speed 2\r"} << 2;
    const QList<QByteArray> range{"RC MinSyncFreq\r", "RC MaxSyncFreq\r"};
    QTest::newRow("sync frequency inside") << "SyncFreq" << 50 << (range + QList<QByteArray>{"SM SyncFreq 50\r"})
                                           << 50;
    QTest::newRow("sync frequency raised to the minimum")
        << "SyncFreq" << 5 << (range + QList<QByteArray>{"SM SyncFreq 10\r"}) << 10;
    QTest::newRow("sync frequency lowered to the maximum")
        << "SyncFreq" << 300 << (range + QList<QByteArray>{"SM SyncFreq 240\r"}) << 240;
    // This row is refused because the test answers "SM Speed 4" with an error.
    QTest::newRow("refused: nothing stored") << "Speed" << 4 << QList<QByteArray>{"SM Speed 4\r"} << -1;
}

// The target field is preset to -1. A successful set must overwrite it with the stored value, and
// a refused one must leave it at -1. lastReply keeps the instrument's answer to the set.
void TestCRSensor::setters()
{
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(int, stored);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, cremulator::Options());
    QVERIFY(sensor);
    emu.on("SM Speed 4\r", Reply("ER:-200:Range\r\n"));
    // Each setter name maps to a call of the matching setter and the field that call should
    // update. The lambdas capture sensor by reference, so they stay valid only while this test
    // runs.
    const QMap<QString, std::pair<std::function<bool(int)>, int*>> setters{
        {"UserCalibMode", {[&](int v) { return sensor->setUserCalibMode(v); }, &sensor->userCalibMode}},
        {"Matrix", {[&](int v) { return sensor->setMatrix(v); }, &sensor->matrix}},
        {"Match", {[&](int v) { return sensor->setMatch(v); }, &sensor->match}},
        {"SyncMode", {[&](int v) { return sensor->setSyncMode(v); }, &sensor->syncMode}},
        {"Speed", {[&](int v) { return sensor->setSpeed(v); }, &sensor->speed}},
        {"SyncFreq", {[&](int v) { return sensor->setSyncFreq(v); }, &sensor->syncFreq}},
    };
    int* field = setters[setter].second;
    *field = -1;
    QCOMPARE(setters[setter].first(value), stored != -1);
    QCOMPARE(*field, stored);
    QCOMPARE(emu.commands(), commands);
    QVERIFY(sensor->lastReply.startsWith(stored != -1 ? "OK" : "ER"));
}

// A reading sends "M" and then "RM XYZ". A low-light error on the trigger gives a zero colour, and
// every other fault gives nullColor.
void TestCRSensor::readings_data()
{
    QTest::addColumn<Reply>("trigger"); // reply to "M"
    QTest::addColumn<Reply>("xyz");     // reply to "RM XYZ"
    QTest::addColumn<QString>("outcome"); // colour, zero, null

    // These are the good replies, which each row varies one at a time.
    const Reply done = cremulator::ok("M", "Done");
    const Reply xyz = cremulator::ok("XYZ", "95.05,100,108.9");
    QTest::newRow("colour") << done << xyz << "colour";
    QTest::newRow("-304: zero colour") << Reply("ER:-304:Low\r\n") << xyz << "zero";
    QTest::newRow("-305: zero colour") << Reply("ER:-305:Low\r\n") << xyz << "zero";
    QTest::newRow("other error: null colour") << Reply("ER:-306:Other\r\n") << xyz << "null";
    QTest::newRow("error without a code: null colour") << Reply("ER\r\n") << xyz << "null";
    QTest::newRow("silence: null colour") << Reply::silence() << xyz << "null";
    QTest::newRow("garbage: null colour") << Reply("\x7f\x7f junk\r\n") << xyz << "null";
    QTest::newRow("over-long line: null colour") << Reply(QByteArray(300, 'O') + "\r\n") << xyz << "null";
    QTest::newRow("split: joined") << Reply(done).split(3, 50) << xyz << "colour";
    // Far beyond the deadline: a driver held up by a busy machine must not find it come meanwhile.
    QTest::newRow("late beyond the deadline: null colour") << Reply(done).after(4000) << xyz << "null";
    QTest::newRow("unplugged: null colour") << Reply::unplug() << xyz << "null";
    QTest::newRow("values short: null colour") << done << Reply(cremulator::ok("XYZ", "95.05,100")) << "null";
    QTest::newRow("values error: null colour") << done << Reply("ER:-1:No\r\n") << "null";
    QTest::newRow("values silent: null colour") << done << Reply::silence() << "null";
    QTest::newRow("values cut before their CR LF: null colour") << done << Reply("OK:0:XYZ:95.05,100,108") << "null";
}

// The correction doubles the identity, so a good reading must come back with y = 200. That shows
// the correction is applied, and rawColorChanged fires once, only on success.
void TestCRSensor::readings()
{
    QFETCH(Reply, trigger);
    QFETCH(Reply, xyz);
    QFETCH(QString, outcome);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, withModel("CR-100"));
    QVERIFY(sensor);
    sensor->correction = Matrix::identity(3) * 2.0;
    emu.on("M\r", trigger);
    emu.on("RM XYZ\r", xyz);
    QSignalSpy raw(sensor.get(), &CSensor::rawColorChanged);
    // startMeasure returns 0 and leaves measureDelay at 0.
    QCOMPARE(sensor->startMeasure(), 0);
    QCOMPARE(sensor->measureDelay, 0);

    // The trigger count is taken before the reading, so the wait below sees only the "M" sent by
    // GetColor.
    const int triggersBefore = emu.count("M\r");
    QElapsedTimer clock;
    clock.start();
    const CColor c = sensor->GetColor();
    // Each reply ends by its deadline: a few seconds at most even on a busy machine, far below the
    // bound, which a driver waiting out its default deadline of minutes, or never giving up,
    // exceeds.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(emu.logText()));
    // One measurement, not repeated when it fails. One left unanswered may not have been read
    // by the instrument yet.
    QVERIFY2(testenv::waitUntil([&] { return emu.count("M\r") - triggersBefore == 1; }, kArrivalMs),
             qPrintable(emu.logText()));
    if (outcome == "colour") {
        QVERIFY2(near(c[1], 2 * kColour.y), qPrintable(emu.logText()));
        QCOMPARE(raw.count(), 1);
    } else if (outcome == "zero") {
        QVERIFY(c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0);
        QCOMPARE(raw.count(), 0);
    } else {
        QVERIFY2(c == nullColor, qPrintable(emu.logText()));
        QCOMPARE(raw.count(), 0);
    }
    // A CR-100 is never asked for a spectrum.
    QVERIFY(!emu.commands().contains("RM Spectrum\r")); // a CR-100 has no spectrum
}

// The emulator's spectrum is a header line followed by 401 value lines. lines.mid(0, 201) keeps
// the header and only 200 values. full.left(size - 3) drops the final CR LF and the last digit of
// the last value.
void TestCRSensor::spectra_data()
{
    QTest::addColumn<int>("stepNm");
    QTest::addColumn<QByteArray>("reply"); // to "RM Spectrum"; empty: the instrument's own
    QTest::addColumn<bool>("whole"); // false: the reading has no spectrum

    const QByteArray full = cremulator::spectrum(kColour, 1);
    const QList<QByteArray> lines = full.split('\n'); // the header, 401 values, an empty tail
    QTest::newRow("1 nm, 401 values") << 1 << QByteArray() << true;
    QTest::newRow("4 nm, 101 values resampled") << 4 << QByteArray() << true;
    // A spectrum cut short is not taken, and the one before is not the reading's either.
    QTest::newRow("fewer lines than announced: no spectrum") << 1 << lines.mid(0, 201).join('\n') + "\n"
                                                               << false;
    QTest::newRow("last value cut before its CR LF: no spectrum") << 1 << full.left(full.size() - 3) << false;
}

// For the broken rows, a first good reading stores a spectrum. The spoilt second reading must
// still give a colour but set the spectrum to zeroSpectrum rather than keep the older one. With a
// 4 nm step the emulator sends 101 values, and the stored spectrum must still have 401 points from
// 380 to 780 nm.
void TestCRSensor::spectra()
{
    QFETCH(int, stepNm);
    QFETCH(QByteArray, reply);
    QFETCH(bool, whole);
    SerialEmulator emu;
    MessageRecorder boxes;
    cremulator::Options o;
    o.spectrumStepNm = stepNm;
    auto sensor = connectedSensor(emu, o);
    QVERIFY(sensor);
    if (!whole)
        QVERIFY(sensor->GetColor() != nullColor); // a spectrum before
    const SpectrumData before = sensor->spectrum;
    if (!reply.isEmpty())
        emu.on("RM Spectrum\r", Reply(reply));
    const CColor c = sensor->GetColor();
    QVERIFY2(c != nullColor, qPrintable(emu.logText()));
    if (!whole) {
        QCOMPARE(before.values[400], cremulator::spectrumValue(kColour, 780));
        QVERIFY(sensor->spectrum == zeroSpectrum());
        return;
    }
    QCOMPARE(sensor->spectrum.minWaveLength, 380);
    QCOMPARE(sensor->spectrum.maxWaveLength, 780);
    QCOMPARE(sensor->spectrum.count, 401);
    QCOMPARE(sensor->spectrum.values.size(), 401);
    for (int i : {0, 2, 4, 199, 200, 400}) {
        const float expected = cremulator::spectrumValue(kColour, 380 + i);
        QVERIFY2(std::abs(sensor->spectrum.values[i] - expected) < 1e-5, qPrintable(QString::number(i)));
    }
}

// 580 nm is grid index 200, counted from 380.
void TestCRSensor::nonFiniteSpectrumValuesReadAsUnreadableOnes_data()
{
    QTest::addColumn<QByteArray>("value"); // the line of 580 nm
    QTest::newRow("unreadable") << QByteArray("many");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("-inf") << QByteArray("-inf");
    QTest::newRow("beyond a float") << QByteArray("1e39");
}

void TestCRSensor::nonFiniteSpectrumValuesReadAsUnreadableOnes()
{
    QFETCH(QByteArray, value);
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, cremulator::Options());
    QVERIFY(sensor);
    QList<QByteArray> lines = cremulator::spectrum(kColour, 1).split('\n'); // the header first
    lines[1 + 200] = value + "\r";
    emu.on("RM Spectrum\r", Reply(lines.join('\n')));

    QVERIFY(sensor->GetColor() != nullColor);
    const QVector<float>& values = sensor->spectrum.values;
    QCOMPARE(values.size(), 401);
    QCOMPARE(values[200], 0.0f);
    for (int i : {199, 201})
        QVERIFY2(std::abs(values[i] - cremulator::spectrumValue(kColour, 380 + i)) < 1e-5, qPrintable(QString::number(i)));
}

// A Script receives a command, how many times that command has arrived, and the good reply, and
// returns the replies to send. faultReading is the expected outcome of the first reading. Readings
// 2 to 4 must each return their own scene, whatever the first fault left on the line.
void TestCRSensor::anAnswerBelongsToItsReading_data()
{
    using cremulator::Script;
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("faultReading"); // own, null or zero

    // The late and cut delays are deadline + 300 = 900 ms, safely past the 600 ms reply deadline.
    const int deadline = quickTiming().replyDeadlineMs;
    // Each script spoils the first answer to one command; every other answer comes at once.
    auto first = [](const QByteArray& spoilt, std::function<QList<Reply>(const QByteArray&)> fault) -> Script {
        return [spoilt, fault](const QByteArray& command, int occurrence, const QByteArray& good) {
            return command == spoilt && occurrence == 1 ? fault(good) : QList<Reply>{good};
        };
    };
    auto late = [deadline](const QByteArray& good) { return QList<Reply>{Reply(good).after(deadline + 300)}; };
    // twice sends a duplicate answer that a later command could mistake for its own.
    auto twice = [](const QByteArray& good) { return QList<Reply>{good, good}; };
    // cut sends the first half of the reply at once and the rest 900 ms later, after the deadline.
    auto cut = [deadline](const QByteArray& good) {
        return QList<Reply>{Reply(good).split(good.size() / 2, deadline + 300)};
    };
    // instead replaces the answer with a fixed line.
    auto instead = [](const QByteArray& line) {
        return [line](const QByteArray&) { return QList<Reply>{Reply(line)}; };
    };
    QTest::newRow("trigger answered beyond the reply deadline, then more readings") << first("M\r", late) << "null";
    QTest::newRow("values answered beyond the reply deadline") << first("RM XYZ\r", late) << "null";
    QTest::newRow("spectrum answered beyond the reply deadline") << first("RM Spectrum\r", late) << "own";
    QTest::newRow("trigger answered twice") << first("M\r", twice) << "own";
    QTest::newRow("values answered twice") << first("RM XYZ\r", twice) << "own";
    QTest::newRow("spectrum answered twice") << first("RM Spectrum\r", twice) << "own";
    QTest::newRow("values line cut, its rest after the deadline") << first("RM XYZ\r", cut) << "null";
    QTest::newRow("spectrum cut, its rest after the deadline") << first("RM Spectrum\r", cut) << "own";
    // A header that cannot be read says nothing of the lines behind it, which come all the same.
    auto unreadableHeader = [](const QByteArray& good) {
        const int headerEnd = good.indexOf("\r\n") + 2;
        const QByteArray header = cremulator::ok("Spectrum", "380,780,1,many");
        return QList<Reply>{Reply(header + good.mid(headerEnd)).split(header.size(), 200)};
    };
    QTest::newRow("spectrum header unreadable, its values after a pause")
        << first("RM Spectrum\r", unreadableHeader) << "own";
    QTest::newRow("values short of a number") << first("RM XYZ\r", instead(cremulator::ok("XYZ", "25.5,26.5")))
                                              << "null";
    QTest::newRow("trigger refused") << first("M\r", instead("ER:-306:Other\r\n")) << "null";
    QTest::newRow("too little light") << first("M\r", instead("ER:-304:Low\r\n")) << "zero";
    QTest::newRow("unreadable answer to the trigger") << first("M\r", instead("\x7f\x7f junk\r\n")) << "null";
    QTest::newRow("values nan") << first("RM XYZ\r", instead(cremulator::ok("XYZ", "nan,26.5,27.5"))) << "null";
    QTest::newRow("values inf") << first("RM XYZ\r", instead(cremulator::ok("XYZ", "25.5,inf,27.5"))) << "null";
    QTest::newRow("values -inf") << first("RM XYZ\r", instead(cremulator::ok("XYZ", "25.5,26.5,-inf"))) << "null";
}

// installScene gives every trigger its own scene. The reading right after a fault, and the
// readings after that, are checked against the scene of the last "M" sent.
void TestCRSensor::anAnswerBelongsToItsReading()
{
    QFETCH(cremulator::Script, script);
    QFETCH(QString, faultReading);
    SerialEmulator emu;
    emu.bindTo(1);
    cremulator::installScene(emu, cremulator::Options(), script);
    MessageRecorder boxes;
    CRXXXCensor sensor;
    // The connect keeps the instrument's own waits (see connectedSensor); the readings have the
    // short ones.
    QVERIFY(sensor.init());
    // The short timing is set only after connecting, as in connectedSensor.
    sensor.timing = quickTiming();

    // A reading is the scene of the last "M" sent, its colour and its spectrum: the answer of an
    // earlier reading taken for it reads darker.
    auto scene = [&emu] { return cremulator::sceneAt(emu.count("M\r")); };
    auto ownColour = [&](const CColor& c) {
        const Xyz own = scene();
        return near(c[0], own.x) && near(c[1], own.y) && near(c[2], own.z);
    };
    auto ownSpectrum = [&] {
        // QVector::value returns 0 for a missing index, so a short spectrum fails the comparison
        // instead of reading out of bounds.
        return std::abs(sensor.spectrum.values.value(400) - cremulator::spectrumValue(scene(), 780)) < 1e-5;
    };
    const CColor faulty = sensor.GetColor();
    // The message records the first reading's X, the trigger count and the log, for the assertion
    // that follows.
    const QString seen = QString("X %1 after %2 readings\n%3").arg(faulty[0]).arg(emu.count("M\r")).arg(emu.logText());
    if (faultReading == "own")
        QVERIFY2(ownColour(faulty), qPrintable(seen));
    else if (faultReading == "zero")
        QVERIFY2(faulty[0] == 0.0 && faulty[1] == 0.0 && faulty[2] == 0.0, qPrintable(seen));
    else
        QVERIFY2(faulty == nullColor, qPrintable(seen));
    // Three more readings, each of which must give its own colour and spectrum.
    for (int reading = 2; reading <= 4; ++reading) {
        const CColor c = sensor.GetColor();
        QVERIFY2(c != nullColor && ownColour(c) && ownSpectrum(),
                 qPrintable(QString("reading %1: X %2, 780 nm %3 after %4 readings\n%5")
                                .arg(reading)
                                .arg(c[0])
                                .arg(sensor.spectrum.values.value(400))
                                .arg(emu.count("M\r"))
                                .arg(emu.logText())));
    }
}

// One row leaves a reading's trigger unanswered, and the other leaves the identification command
// unanswered.
void TestCRSensor::aStopEndsTheWaitForASilentInstrument_data()
{
    QTest::addColumn<QByteArray>("silent"); // the command left unanswered
    QTest::newRow("reading") << QByteArray("M\r");
    QTest::newRow("identification") << QByteArray("RC ID\r");
}

// In the identification row, init is the call the stop must end, so no connect happens first. In
// the reading row, the sensor connects with the short timing and the log is cleared, so only the
// reading's commands are seen.
void TestCRSensor::aStopEndsTheWaitForASilentInstrument()
{
    QFETCH(QByteArray, silent);
    const bool identifying = silent == "RC ID\r";
    SerialEmulator emu;
    // The stop falls inside the wait for the answer that never comes, once the instrument has the
    // command. Declared before the sensor: its stop check must outlive the sensor's line.
    StopDuringWait stop(emu, silent, 1, 300);
    emu.bindTo(1);
    cremulator::install(emu, cremulator::Options(), {kColour});
    MessageRecorder boxes;
    CRXXXCensor sensor;
    sensor.timing = quickTiming();
    if (!identifying) {
        QVERIFY(sensor.init());
        emu.clearLog();
    }
    // Silence is installed after connecting, so only the command under test goes unanswered.
    emu.on(silent, Reply::silence());
    // The instrument's own waits, of a minute and more: only the stop can end them within the
    // bound.
    sensor.timing = CRXXXCensor::Timing();
    sensor.timing.initDeadlineMs = 60000;
    // The stop check is set last, once the long waits are in place.
    sensor.setStopCheck(stop.check());

    if (identifying) {
        QVERIFY(!sensor.init());
        QVERIFY(!sensor.connected);
        // Identification stops at "RC ID", and no further command is sent.
        QCOMPARE(emu.commands(), QList<QByteArray>{"RC ID\r"});
    } else {
        QVERIFY(sensor.GetColor() == nullColor);
        // Given up at once: the values are not asked for.
        QCOMPARE(emu.commands(), QList<QByteArray>{"M\r"});
    }
    // The stop must have happened, and the call must have returned within 2.5 s of it.
    QVERIFY(stop.stopped());
    QVERIFY2(stop.msSinceStop() < 2500, qPrintable(QString::number(stop.msSinceStop())));
}

// close clears connected, closes the port and empties the lists read at connect. A reading
// afterwards returns nullColor.
void TestCRSensor::closeEmptiesTheLists()
{
    SerialEmulator emu;
    MessageRecorder boxes;
    auto sensor = connectedSensor(emu, withModel("CR-100"));
    QVERIFY(sensor);
    QVERIFY(!sensor->userCalibModes.isEmpty());
    sensor->close();
    QVERIFY(!sensor->connected);
    QVERIFY(!sensor->port->isOpen());
    QVERIFY(sensor->userCalibModes.isEmpty() && sensor->matrices.isEmpty() && sensor->syncModes.isEmpty());
    QVERIFY(sensor->GetColor() == nullColor); // and a reading on the closed port fails at once

    // close is also called on a sensor that never connected, which must still report not
    // connected.
    CRXXXCensor never;
    never.close();
    QVERIFY(!never.connected);
}

// The test class is declared in this .cpp with Q_OBJECT, which is why the generated moc file is
// included below.
QV_TEST_MAIN_WIDGETS(TestCRSensor)
#include "tst_crsensor.moc"
