// The serial instruments through the engine: the factory makes each driver for its type, the
// driver opens the port of the operator's choice (a pseudo-terminal emulator here), and a run on
// the real worker thread stores what the instrument measured.
#include "measure/measure.h"
#include "measure/measurethread.h"
#include "measurerecorder.h"
#include "messagerecorder.h"
#include "platform/serialline.h"
#include "platform/settings.h"
#include "platform/waitnotice.h"
#include "sensors/ca210comsensor.h"
#include "sensors/crprotocol.h"
#include "sensors/crsensor.h"
#include "sensors/cs2000sensor.h"
#include "sensors/k10protocol.h"
#include "sensors/k10sensor.h"
#include "sensors/pr6xxprotocol.h"
#include "sensors/pr6xxsensor.h"
#include "eventloopwait.h"
#include "testenv.h"
#include "virtualclock.h"

#include "ca210emulator.h"
#include "cremulator.h"
#include "cs2000emulator.h"
#include "pr6xxemulator.h"
#include "k10emulator.h"
#include "serialemulator.h"
#include "stopduringwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-3 * std::max(1.0, std::abs(b));
}

// What an instrument does once it has given its first readings.
enum class Then { PulledOut, FallsSilent };

// The measurement a stop cuts short takes this long; every other one a second, long enough that
// a late answer and the next command's own arrive apart.
constexpr int kStoppedMeasurementMs = 3000;
constexpr int kMeasurementMs = 1000;
// A stopped measurement that ends beyond the deadline of an instrument's set-up exchanges (5 s).
constexpr int kAnswerAfterTheFirstExchangeMs = 8000;
// A stopped measurement that ends once the port has been closed (held until the test lets it out
// then, however long the stop and the close took), before the connect 3 s after the stop; and
// one that ends while the connect made at once talks to the instrument, later than a K-10's
// driver owes it.
constexpr int kAnswerOnceClosed = -2;
constexpr int kConnectAfterLostMs = 3000;
constexpr int kAnswerDuringTheConnectMs = 8000;

// Stops the run under way once the engine's instrument has given its `last`-th reading from now.
void stopAtReading(Measure* m, std::atomic<int>& readings, int last)
{
    QObject::connect(
        m->sensor(), &CSensor::rawColorChanged, m->sensor(),
        [m, &readings, last](const CColor&) {
            if (++readings == last)
                m->stopMeasure();
        },
        Qt::DirectConnection);
}

// Luminance of the scene the serial emulators number their answers by (each emulator's sceneAt).
double sceneY(int n)
{
    return k10emulator::sceneAt(n).y;
}

// The reply to the command that starts reading number `reading` (from 1): `normal` for the
// first `kept` readings, then the cable pulled (the line closes from the instrument's end) or
// silence (the line stays there).
QList<SerialEmulator::Reply> replyOfReading(int reading, int kept, Then then,
                                            const QList<SerialEmulator::Reply>& normal)
{
    if (reading <= kept)
        return normal;
    return {then == Then::PulledOut ? SerialEmulator::Reply::unplug() : SerialEmulator::Reply::silence()};
}

// The instrument of `type` whose every measuring command is numbered (its answer is the scene
// of that number, sceneAt) and answered after `measurementMs`, the `stopped`-th after
// `stoppedMs` (kAnswerOnceClosed: held until emu.release()); `last` follows the number of the
// latest. The CS-2000 announces `announcedS` for the stopped one, and refuses a start while it
// measures when `refusesWhileBusy`.
void installNumberedInstrument(SerialEmulator& emu, int type, const std::shared_ptr<std::atomic<int>>& last,
                               int stopped, int stoppedMs = kStoppedMeasurementMs, int announcedS = 0,
                               bool refusesWhileBusy = false, int measurementMs = kMeasurementMs)
{
    using Reply = SerialEmulator::Reply;
    // A stopped measurement of no time (stoppedMs < 0) is never answered: the instrument was
    // switched off and on.
    const auto timed = [last, stopped, stoppedMs, measurementMs](int n, const QByteArray& good) {
        last->store(n);
        if (n == stopped && stoppedMs == kAnswerOnceClosed)
            return QList<Reply>{Reply(good).held()};
        if (n == stopped && stoppedMs < 0)
            return QList<Reply>{Reply::silence()};
        return QList<Reply>{Reply(good).after(n == stopped ? stoppedMs : measurementMs)};
    };
    switch (type) {
    case SensorModel::K10:
        k10emulator::installScene(emu, "K10A123", timed);
        break;
    case SensorModel::PR6xx:
        pr6xxemulator::installScene(emu, "PR123456", "PR-670", timed);
        break;
    case SensorModel::CR100:
        cremulator::installScene(emu, cremulator::Options(),
                                 [timed](const QByteArray& asked, int occurrence, const QByteArray& good) {
                                     return asked == "M\r" ? timed(occurrence, good) : QList<Reply>{Reply(good)};
                                 });
        break;
    case SensorModel::CA210:
        platform::writeSetting("PortSelect", "COMSele", true);
        ca210emulator::installScene(emu, "ABCDE123456789", timed);
        break;
    default:
        cs2000emulator::installScene(emu, "20A1234X", 1,
                                     [last, stopped, stoppedMs, announcedS, measurementMs](int n, const QList<Reply>&) {
                                         last->store(n);
                                         const bool cut = n == stopped;
                                         return QList<Reply>{
                                             Reply(cs2000emulator::measureReply(cut ? announcedS : 1)),
                                             Reply(cs2000emulator::status()).after(cut ? stoppedMs : measurementMs)};
                                     });
        if (refusesWhileBusy)
            emu.refuseWhileAnswering("MEAS,1\r\n", Reply(cs2000emulator::status(10)));
        break;
    }
}

// A K-10's reading waits long enough for a measurement of seconds (its own read gives up after
// half a second and asks again).
constexpr int kSlowK10ReadMs = 5000;
void holdSlowReadings(Measure* m)
{
    if (auto* k10 = qobject_cast<K10Sensor*>(m->sensor()))
        k10->timing.readTimeoutMs = kSlowK10ReadMs;
}

// Takes a free run at once, stopped once it has given two readings, and checks that each is the
// answer to its own command: the `perReading`-th measuring command after number `before`.
void checkTheNextReadingsAreTheirOwn(MeasureRecorder& rec, Measure* m, const SerialEmulator& emu, int before,
                                     int perReading)
{
    std::atomic<int> readings{0};
    stopAtReading(m, readings, 2);
    QVERIFY2(rec.runAndWait(MeasureFree), qPrintable(emu.logText()));
    QCOMPARE(rec.events, (QStringList{"started", "stopped"}));
    const QList<CColor> free = m->freeList();
    QVERIFY2(free.size() == 2, qPrintable(emu.logText()));
    for (int k = 0; k < free.size(); ++k) {
        const double own = sceneY(before + perReading * (k + 1));
        QVERIFY2(free[k] != nullColor && near(free[k][1], own),
                 qPrintable(QStringLiteral("reading %1: Y %2, its own %3\n").arg(k + 1).arg(free[k][1]).arg(own)
                            + emu.logText()));
    }
}

// The driver of `type`, made directly (the CA-210 on its serial port).
std::unique_ptr<CSensor> makeSerialDriver(int type)
{
    switch (type) {
    case SensorModel::K10:
        return std::make_unique<K10Sensor>();
    case SensorModel::PR6xx:
        return std::make_unique<PR6xxSensor>();
    case SensorModel::CR100:
        return std::make_unique<CRXXXCensor>();
    case SensorModel::CA210:
        return std::make_unique<CA210SensorCOM>();
    default:
        return std::make_unique<CS2000Sensor>();
    }
}

// What a Stop cuts in the serial number table's instruments: the `stopped`-th `command`
// (connecting included), whose answer is held until emu.release().
struct StoppedReading
{
    QByteArray command;
    int stopped = 1;
};

// An instrument of `type` that carries `serialField` (the bytes of its serial number field as it
// sends them); its measuring command is numbered as in installNumberedInstrument (the answer is
// the scene of that number) and answered at once, but for the one a Stop cuts when `stopping`.
StoppedReading installSerialCarrier(SerialEmulator& emu, int type, const QByteArray& serialField, bool stopping)
{
    using Reply = SerialEmulator::Reply;
    StoppedReading r;
    // The PR-6xx measures once while connecting.
    r.stopped = type == SensorModel::PR6xx ? 2 : 1;
    const int stopped = stopping ? r.stopped : 0;
    const auto timed = [stopped](int n, const QByteArray& good) {
        return QList<Reply>{n == stopped ? Reply(good).held() : Reply(good)};
    };
    switch (type) {
    case SensorModel::K10:
        k10emulator::installScene(emu, serialField, timed);
        r.command = "\rN5\r";
        break;
    case SensorModel::PR6xx:
        pr6xxemulator::installScene(emu, serialField, "PR-670", timed);
        r.command = "M2\r";
        break;
    case SensorModel::CR100: {
        cremulator::Options options;
        options.serial = serialField;
        cremulator::installScene(emu, options, [timed](const QByteArray& asked, int occurrence, const QByteArray& good) {
            return asked == "M\r" ? timed(occurrence, good) : QList<Reply>{Reply(good)};
        });
        r.command = "M\r";
        break;
    }
    case SensorModel::CA210:
        ca210emulator::installScene(emu, serialField, timed);
        r.command = "XYZ\r\n";
        break;
    default:
        cs2000emulator::installScene(emu, serialField, 1, [](int, const QList<Reply>& good) { return good; });
        r.command = "MEAS,1\r\n";
        break;
    }
    return r;
}

// One reading as the engine takes it; the value of the scene of the latest measuring command.
bool readsItsOwn(CSensor* sensor, const SerialEmulator& emu, const QByteArray& command)
{
    sensor->startMeasure();
    const CColor c = sensor->GetColor();
    return c != nullColor && near(c[1], sceneY(emu.count(command)));
}

} // namespace

Q_DECLARE_METATYPE(Then)

class TestSerialDriverRuns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void factoryMakesTheSerialDrivers_data();
    void factoryMakesTheSerialDrivers();
    void k10GrayRunOfTwoSteps();
    void cs2000FreeRunDeliversTheSpectrum();
    void aTooDarkFreeReadingAfterABrightOneHasNoSpectrum_data();
    void aTooDarkFreeReadingAfterABrightOneHasNoSpectrum();
    void instrumentLostDuringAGrayRun_data();
    void instrumentLostDuringAGrayRun();
    void aStopEndsTheWaitForASilentInstrument_data();
    void aStopEndsTheWaitForASilentInstrument();
    void aReadingAStopCutShortIsNotTakenByTheNextRun_data();
    void aReadingAStopCutShortIsNotTakenByTheNextRun();
    void aConnectAfterAStoppedReadingIsTheInstruments_data();
    void aConnectAfterAStoppedReadingIsTheInstruments();
    void aLateInstrumentsAnswerLandsInNoOtherRow_data();
    void aLateInstrumentsAnswerLandsInNoOtherRow();
    void aSerialNumberIsTakenAsTheInstrumentCarriesIt_data();
    void aSerialNumberIsTakenAsTheInstrumentCarriesIt();
    void aConnectStoppedInBetweenLeavesTheStoppedReadingOwed_data();
    void aConnectStoppedInBetweenLeavesTheStoppedReadingOwed();
    void aConnectsWaitLineTellsTheWaitAndHowLongItCanLast_data();
    void aConnectsWaitLineTellsTheWaitAndHowLongItCanLast();

private:
    // Starts a gray run and stops it stopAfterMs into the instrument's stopped-th measuring
    // command, so that the instrument still owes that reading's answer; the run must end
    // stopped, with nothing stored. afterTheRun runs once the run has ended and before the
    // watcher of the line lets go, so that what it does is timed from the stop.
    void stopAGrayRunDuringAReading(SerialEmulator& emu, const QByteArray& command, int stopped,
                                    int stopAfterMs,
                                    const std::function<void(StopDuringWait&)>& afterTheRun = {});

    std::unique_ptr<MeasureThread> m_thread;
    std::unique_ptr<MeasureRecorder> m_rec;
};

void TestSerialDriverRuns::init()
{
    testenv::clearSettings();
    platform::writeSetting("measure", "warmtime", 0);
    platform::writeSetting("measure", "steps", 2);
    CSensor::setLastPort(2); // COM3
    m_thread = std::make_unique<MeasureThread>();
    m_rec = std::make_unique<MeasureRecorder>(m_thread.get());
}

void TestSerialDriverRuns::cleanup()
{
    m_thread.reset();
    m_rec.reset();
}

void TestSerialDriverRuns::stopAGrayRunDuringAReading(SerialEmulator& emu, const QByteArray& command,
                                                      int stopped, int stopAfterMs,
                                                      const std::function<void(StopDuringWait&)>& afterTheRun)
{
    Measure* m = m_thread->measure();
    StopDuringWait stop(emu, command, stopped, stopAfterMs, [m] { m->stopMeasure(); });
    m->setMode(MeasureGray);
    m_rec->reset();
    QVERIFY(m_thread->startMeasure());
    QVERIFY2(m_rec->waitForEnd(20000), qPrintable(emu.logText()));
    QVERIFY(stop.stopped());
    QCOMPARE(m_rec->events, (QStringList{"started", "stopped"}));
    if (afterTheRun)
        afterTheRun(stop);
}

void TestSerialDriverRuns::factoryMakesTheSerialDrivers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("caps");
    QTest::addColumn<QString>("serial");
    QTest::newRow("4: K-10") << 4 << "K-10" << 1 << "K10A123";
    QTest::newRow("5: PR-6xx") << 5 << "PR-6xx" << 5 << "PR123456";
    QTest::newRow("6 on the serial port: CA-210") << 6 << "CA-210/CA-310" << 1 << "123456789";
    QTest::newRow("8: CS-2000") << 8 << "CS-2000" << 5 << "20A1234";
    QTest::newRow("9: CR-250, named by its model") << 9 << "CR-250" << 5 << "CR12345";
}

void TestSerialDriverRuns::factoryMakesTheSerialDrivers()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, caps);
    QFETCH(QString, serial);
    VirtualClock clock(1); // the CA-210 settles a second after closing
    SerialEmulator emu;
    emu.bindTo(3);
    switch (type) {
    case SensorModel::K10:
        k10emulator::install(emu, "K10A123", {{1, 2, 3}});
        break;
    case SensorModel::PR6xx:
        pr6xxemulator::install(emu, "PR123456", "PR-670", {{1, 2, 3}});
        break;
    case SensorModel::CA210:
        platform::writeSetting("PortSelect", "COMSele", true);
        ca210emulator::install(emu, "ABCDE123456789", {{1, 2, 3}});
        break;
    case SensorModel::CS2000:
        cs2000emulator::install(emu, "20A1234X", {{1, 2, 3}});
        break;
    default:
        cremulator::install(emu, cremulator::Options(), {{1, 2, 3}});
        break;
    }
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QSignalSpy serials(m, &Measure::sensorSNChanged);

    QVERIFY(m->openSensor(type));
    QVERIFY(m->sensor());
    QCOMPARE(m->sensor()->name, name);
    QCOMPARE(m->sensor()->caps, caps);
    const QMap<int, bool> madeTheDriver{
        {SensorModel::K10, bool(qobject_cast<K10Sensor*>(m->sensor()))},
        {SensorModel::PR6xx, bool(qobject_cast<PR6xxSensor*>(m->sensor()))},
        {SensorModel::CA210, bool(qobject_cast<CA210SensorCOM*>(m->sensor()))},
        {SensorModel::CS2000, bool(qobject_cast<CS2000Sensor*>(m->sensor()))},
        {SensorModel::CR100, bool(qobject_cast<CRXXXCensor*>(m->sensor()))},
    };
    QVERIFY(madeTheDriver.value(type));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(serials.count(), 1);
    QCOMPARE(serials.at(0).at(0).toString(), serial);
    m->detachSensor();
}

void TestSerialDriverRuns::k10GrayRunOfTwoSteps()
{
    SerialEmulator emu;
    emu.bindTo(3);
    // White, then the levels 0, 0.5 and 1 of a display with gamma 2.
    k10emulator::install(emu, "K10A123",
                         {{95.05, 100, 108.9}, {0.1, 0.1, 0.1}, {23.76, 25, 27.2}, {95.05, 100, 108.9}});
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(SensorModel::K10));

    QVERIFY(m_rec->runAndWait(MeasureGray));
    QCOMPARE(m_rec->events, (QStringList{"started", "finished"}));
    QCOMPARE(emu.count("\rN5\r"), 4);
    const QList<CColor> gray = m->grayList();
    QCOMPARE(gray.size(), 4);
    const double luminance[] = {100, 0.1, 25, 100};
    const double levels[] = {1.0, 0.0, 0.5, 1.0};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(near(gray[i][1], luminance[i]), qPrintable(QString::number(gray[i][1])));
        QCOMPARE(gray[i].levelG, levels[i]);
    }
    QCOMPARE(boxes.count(), 0);
    m->detachSensor();
}

void TestSerialDriverRuns::cs2000FreeRunDeliversTheSpectrum()
{
    VirtualClock clock(1); // the announced 3 s per reading pass in virtual time
    SerialEmulator emu;
    emu.bindTo(3);
    const QList<cs2000emulator::Xyz> colours{{95.05, 100, 108.9}, {47.5, 50, 54.4}};
    cs2000emulator::install(emu, "20A1234X", colours, 3);
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(SensorModel::CS2000));
    std::atomic<int> readings{0};
    stopAtReading(m, readings, 2);

    QVERIFY(m_rec->runAndWait(MeasureFree));
    QCOMPARE(m_rec->events, (QStringList{"started", "stopped"}));
    QVERIFY(clock.requested().contains(3000)); // the engine waited the announced measuring time

    const QList<CColor> free = m->freeList();
    const QList<SpectrumData> spectra = m->spectrumList();
    QCOMPARE(free.size(), 2);
    QCOMPARE(spectra.size(), 2);
    for (int k = 0; k < 2; ++k) {
        QVERIFY(near(free[k][1], colours[k].y));
        QCOMPARE(spectra[k].count, 401);
        QCOMPARE(spectra[k].minWaveLength, 380);
        QCOMPARE(spectra[k].maxWaveLength, 780);
        const QVector<float> expected = cs2000emulator::spectrumOf(colours[k]);
        QVERIFY(near(spectra[k].values[0], expected[0]));
        QVERIFY(near(spectra[k].values[400], expected[400]));
    }
    QCOMPARE(m->currentSpectrum(), spectra[1]);
    m->detachSensor();
    // The close leaves remote mode with a farewell, whose reply it waits for only briefly: the
    // emulator's thread may read the command a moment after the close is over.
    QVERIFY2(testenv::waitUntil([&] { return emu.commands().last() == "RMTS,0\r\n"; }, 5000),
             qPrintable(emu.logText()));
}

void TestSerialDriverRuns::aTooDarkFreeReadingAfterABrightOneHasNoSpectrum_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("PR-6xx: status -8") << int(SensorModel::PR6xx);
    QTest::newRow("CR-250: ER:-304") << int(SensorModel::CR100);
}

void TestSerialDriverRuns::aTooDarkFreeReadingAfterABrightOneHasNoSpectrum()
{
    QFETCH(int, type);
    SerialEmulator emu;
    emu.bindTo(3);
    // A bright patch, with its spectrum, then too little light for the instrument.
    const double bright[] = {95.05, 100, 108.9};
    const auto readings = std::make_shared<std::atomic<int>>(0);
    if (type == SensorModel::PR6xx) {
        pr6xxemulator::install(emu, "PR123456", "PR-670", {{bright[0], bright[1], bright[2]}});
        // Connecting measures once: the first row is the second reading.
        emu.on("M2\r", [=](const QByteArray&) {
            return QList<SerialEmulator::Reply>{pr6xxemulator::measurement({bright[0], bright[1], bright[2]},
                                                                           ++*readings <= 2 ? 0 : -8)};
        });
    } else {
        cremulator::install(emu, cremulator::Options(), {{bright[0], bright[1], bright[2]}});
        emu.on("M\r", [=](const QByteArray&) {
            return QList<SerialEmulator::Reply>{++*readings <= 1 ? cremulator::ok("M", "Done")
                                                                 : QByteArray("ER:-304:Low\r\n")};
        });
    }
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    std::atomic<int> rows{0};
    connect(
        m, &Measure::colorMeasured, m,
        [&](int) {
            if (++rows == 2)
                m->stopMeasure();
        },
        Qt::DirectConnection);

    QVERIFY2(m_rec->runAndWait(MeasureFree), qPrintable(emu.logText()));
    QCOMPARE(m_rec->events, (QStringList{"started", "stopped"}));
    const QList<CColor> free = m->freeList();
    const QList<SpectrumData> spectra = m->spectrumList();
    QCOMPARE(free.size(), 2);
    QVERIFY2(near(free[0][1], bright[1]), qPrintable(QString::number(free[0][1])));
    QVERIFY(free[1][0] == 0.0 && free[1][1] == 0.0 && free[1][2] == 0.0);
    // The bright row has its spectrum; the dark row has none, neither in the list of the run's
    // spectra (one per row) nor as the spectrum the page shows: never the bright row's.
    QCOMPARE(spectra.size(), 2);
    QVERIFY(spectra[0] != zeroSpectrum());
    QCOMPARE(spectra[0].values.size(), 401);
    QVERIFY2(spectra[1] == zeroSpectrum(), qPrintable(QString::number(spectra[1].values.value(400))));
    QVERIFY(m->currentSpectrum() == zeroSpectrum());
    QCOMPARE(boxes.count(), 0);
    m->detachSensor();
}

void TestSerialDriverRuns::instrumentLostDuringAGrayRun_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kept"); // readings given before the instrument is lost or falls silent
    QTest::addColumn<Then>("then");
    QTest::newRow("K-10 pulled out at the first reading") << int(SensorModel::K10) << 0 << Then::PulledOut;
    QTest::newRow("K-10 pulled out after two readings") << int(SensorModel::K10) << 2 << Then::PulledOut;
    QTest::newRow("CS-2000 pulled out after two readings") << int(SensorModel::CS2000) << 2 << Then::PulledOut;
    QTest::newRow("K-10 silent after two readings: the run goes on")
        << int(SensorModel::K10) << 2 << Then::FallsSilent;
    QTest::newRow("CS-2000 silent after two readings: the run goes on")
        << int(SensorModel::CS2000) << 2 << Then::FallsSilent;
}

void TestSerialDriverRuns::instrumentLostDuringAGrayRun()
{
    QFETCH(int, type);
    QFETCH(int, kept);
    QFETCH(Then, then);
    VirtualClock clock(1); // the CS-2000's announced second per reading
    SerialEmulator emu;
    emu.bindTo(3);
    // White, then the levels 0, 0.5 and 1 of a display with gamma 2.
    const double luminance[] = {100, 0.1, 25, 100};
    auto reading = std::make_shared<int>(0);
    if (type == SensorModel::K10) {
        k10emulator::install(emu, "K10A123", {});
        emu.on("\rN5\r", [=](const QByteArray&) {
            const double y = luminance[*reading % 4];
            return replyOfReading(++*reading, kept, then, {k10emulator::measurement({0.95 * y, y, 1.09 * y})});
        });
    } else {
        QList<cs2000emulator::Xyz> colours;
        for (double y : luminance)
            colours.append({0.95 * y, y, 1.09 * y});
        cs2000emulator::install(emu, "20A1234X", colours);
        emu.on("MEAS,1\r\n", [=](const QByteArray&) {
            return replyOfReading(++*reading, kept, then,
                                  {cs2000emulator::measureReply(1), cs2000emulator::status()});
        });
    }
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    // A silent instrument fails each reading by time-out: shorter ones keep the test quick, yet
    // long enough for the replies of the readings before to arrive on a busy machine. A line
    // pulled out fails at once and keeps the drivers' own.
    if (then == Then::FallsSilent) {
        if (auto* k10 = qobject_cast<K10Sensor*>(m->sensor())) {
            k10->timing.readTimeoutMs = 500;
            k10->timing.maxTries = 2;
        } else if (auto* cs2000 = qobject_cast<CS2000Sensor*>(m->sensor())) {
            cs2000->timing.shortDeadlineMs = 1000;
            cs2000->timing.measureDeadlineMs = 1000;
            cs2000->timing.readTimeoutMs = 500;
        }
    }
    QSignalSpy connections(m, &Measure::sensorConnected);

    QVERIFY(m_rec->runAndWait(MeasureGray));
    const QList<CColor> gray = m->grayList();
    if (then == Then::FallsSilent) {
        // Failed readings: stored as null, and the run goes on to its end.
        QCOMPARE(m_rec->events, (QStringList{"started", "finished"}));
        QCOMPARE(gray.size(), 4);
        for (int i = kept; i < gray.size(); ++i)
            QCOMPARE(static_cast<const Matrix&>(gray[i]), static_cast<const Matrix&>(nullColor));
        QVERIFY(m->sensor()->connected);
        QCOMPARE(connections.count(), 0);
    } else {
        // The run ends with the readings taken before, and names the instrument lost.
        QCOMPARE(m_rec->events, (QStringList{"started", "error", "stopped"}));
        QCOMPARE(m_rec->errors, QStringList{QString("The sensor %1 was lost: its port closed or the device was "
                                                    "unplugged. The readings taken so far are kept.")
                                                .arg(sensorModelName(type))});
        QCOMPARE(m_rec->patches.size(), kept + 1);
        QCOMPARE(gray.size(), kept);
        QVERIFY(!m->sensor()->connected);
        QCOMPARE(connections.count(), 1);
        QCOMPARE(connections.at(0).at(0).toBool(), false);
    }
    for (int i = 0; i < kept; ++i)
        QVERIFY2(near(gray[i][1], luminance[i]), qPrintable(QString::number(gray[i][1])));
    QCOMPARE(boxes.count(), 0);
    m->detachSensor();
}

void TestSerialDriverRuns::aStopEndsTheWaitForASilentInstrument_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command"); // the command that starts a reading
    QTest::addColumn<int>("answered");       // how many of them are answered before the silence
    QTest::newRow("K-10") << int(SensorModel::K10) << QByteArray("\rN5\r") << 2;
    QTest::newRow("CS-2000") << int(SensorModel::CS2000) << QByteArray("MEAS,1\r\n") << 2;
    // The PR-6xx measures once while connecting.
    QTest::newRow("PR-6xx") << int(SensorModel::PR6xx) << QByteArray("M2\r") << 3;
    QTest::newRow("CR-250") << int(SensorModel::CR100) << QByteArray("M\r") << 2;
    // The CA-210 takes a reading in startMeasure and one or two more for the colour.
    QTest::newRow("CA-210 on the serial port") << int(SensorModel::CA210) << QByteArray("XYZ\r\n") << 3;
}

void TestSerialDriverRuns::aStopEndsTheWaitForASilentInstrument()
{
    // The drivers as the engine makes them, with their own deadlines (minutes, for some): the
    // instrument answers its first readings, then falls silent, and the operator stops while the
    // driver waits. The engine's stop reaches the driver's wait.
    QFETCH(int, type);
    QFETCH(QByteArray, command);
    QFETCH(int, answered);
    VirtualClock clock(1); // announced measuring times pass in virtual time
    SerialEmulator emu;
    emu.bindTo(3);
    const double white[] = {95.05, 100, 108.9};
    const auto count = std::make_shared<std::atomic<int>>(0);
    // The answer to the n-th `command`, silence once `answered` were given.
    const auto answerOr = [count, answered](QList<SerialEmulator::Reply> good) {
        return ++*count <= answered ? good : QList<SerialEmulator::Reply>{SerialEmulator::Reply::silence()};
    };
    switch (type) {
    case SensorModel::K10:
        k10emulator::install(emu, "K10A123", {});
        emu.on(command, [=](const QByteArray&) {
            return answerOr({k10emulator::measurement({white[0], white[1], white[2]})});
        });
        break;
    case SensorModel::CS2000:
        cs2000emulator::install(emu, "20A1234X", {{white[0], white[1], white[2]}});
        emu.on(command, [=](const QByteArray&) {
            return answerOr({cs2000emulator::measureReply(1), cs2000emulator::status()});
        });
        break;
    case SensorModel::PR6xx:
        pr6xxemulator::install(emu, "PR123456", "PR-655", {{white[0], white[1], white[2]}});
        emu.on(command, [=](const QByteArray&) {
            return answerOr({pr6xxemulator::measurement({white[0], white[1], white[2]})});
        });
        break;
    case SensorModel::CR100:
        cremulator::installScene(emu, cremulator::Options(),
                                 [=](const QByteArray& asked, int, const QByteArray& good) {
                                     if (asked == command)
                                         return answerOr({SerialEmulator::Reply(good)});
                                     return QList<SerialEmulator::Reply>{SerialEmulator::Reply(good)};
                                 });
        break;
    default:
        platform::writeSetting("PortSelect", "COMSele", true);
        ca210emulator::install(emu, "ABCDE123456789", {{white[0], white[1], white[2]}});
        emu.on(command, [=](const QByteArray&) {
            return answerOr({ca210emulator::measurement({white[0], white[1], white[2]})});
        });
        break;
    }
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    *count = type == SensorModel::PR6xx ? 1 : 0; // what connecting asked is not counted again
    QSignalSpy measured(m, &Measure::colorMeasured);
    StopDuringWait stop(emu, command, answered + 1, 200, [m] { m->stopMeasure(); });

    m->setMode(MeasureGray);
    m_rec->reset();
    QVERIFY(m_thread->startMeasure());
    QVERIFY2(m_rec->waitForEnd(20000), qPrintable(emu.logText()));
    QVERIFY(stop.stopped());
    // Within about a second of the stop (with room for a busy machine), where the instrument's own
    // wait lasts up to minutes.
    QVERIFY2(stop.msSinceStop() < 2500, qPrintable(QString::number(stop.msSinceStop())));

    // Ended as a stop ends a run: no failure of its own, and the reading the stop cut short is
    // not stored; those before it stay.
    QCOMPARE(m_rec->events, (QStringList{"started", "stopped"}));
    QCOMPARE(boxes.count(), 0);
    const QList<CColor> gray = m->grayList();
    QVERIFY(!gray.isEmpty());
    QCOMPARE(gray.size(), measured.count());
    for (int i = 0; i < gray.size(); ++i) {
        // The CR's scene brightens with every reading.
        const double y = type == SensorModel::CR100 ? cremulator::sceneAt(i + 1).y : white[1];
        QVERIFY2(gray[i] != nullColor && near(gray[i][1], y), qPrintable(QString::number(gray[i][1])));
    }
    QVERIFY(m->sensor()->connected);
    // A close right after the stop: the instrument owes the reading's answer for minutes, and the
    // close waits for it a second at most.
    QElapsedTimer closing;
    closing.start();
    m->detachSensor();
    QVERIFY2(closing.elapsed() < 8000, qPrintable(QString::number(closing.elapsed())));
}

void TestSerialDriverRuns::aReadingAStopCutShortIsNotTakenByTheNextRun_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command"); // the measuring command, whose answers are numbered
    QTest::addColumn<int>("stopped");        // which of them (from 1, connecting included) is cut
    QTest::addColumn<int>("stopAfterMs");    // how long after it went out the operator stops
    QTest::addColumn<int>("perReading");     // how many a reading takes; the last gives its value
    QTest::addColumn<int>("announcedS");     // CS-2000: the time it announces for the one cut
    QTest::addColumn<bool>("refusesWhileBusy"); // CS-2000: refuses "MEAS,1" while it measures

    const int k10 = SensorModel::K10;
    const int pr = SensorModel::PR6xx;
    const int cr = SensorModel::CR100;
    const int ca = SensorModel::CA210;
    const int cs = SensorModel::CS2000;
    QTest::newRow("K-10") << k10 << QByteArray("\rN5\r") << 1 << 500 << 1 << 0 << false;
    QTest::newRow("PR-6xx, which measures once while connecting") << pr << QByteArray("M2\r") << 2 << 500 << 1 << 0
                                                                  << false;
    QTest::newRow("CR-250") << cr << QByteArray("M\r") << 1 << 500 << 1 << 0 << false;
    QTest::newRow("CA-210: in the reading of startMeasure") << ca << QByteArray("XYZ\r\n") << 1 << 500 << 2 << 0
                                                            << false;
    QTest::newRow("CA-210: in the reading of GetColor") << ca << QByteArray("XYZ\r\n") << 2 << 500 << 2 << 0
                                                        << false;
    QTest::newRow("CS-2000: in the measuring delay") << cs << QByteArray("MEAS,1\r\n") << 1 << 500 << 1 << 3
                                                     << false;
    QTest::newRow("CS-2000: in the wait for the end") << cs << QByteArray("MEAS,1\r\n") << 1 << 1500 << 1 << 1
                                                      << false;
    QTest::newRow("CS-2000 refusing a start while it measures: in the measuring delay")
        << cs << QByteArray("MEAS,1\r\n") << 1 << 500 << 1 << 3 << true;
}

void TestSerialDriverRuns::aReadingAStopCutShortIsNotTakenByTheNextRun()
{
    // A measurement takes the instrument 3 s; the operator stops half a second into it and starts
    // again at once. The instrument answers the stopped measurement all the same, seconds after
    // the stop: that answer belongs to no reading of the new run, whose every reading is the
    // answer to its own command.
    QFETCH(int, type);
    QFETCH(QByteArray, command);
    QFETCH(int, stopped);
    QFETCH(int, stopAfterMs);
    QFETCH(int, perReading);
    QFETCH(int, announcedS);
    QFETCH(bool, refusesWhileBusy);
    SerialEmulator emu;
    emu.bindTo(3);
    // The number of the last measuring command the instrument took.
    const auto last = std::make_shared<std::atomic<int>>(0);
    installNumberedInstrument(emu, type, last, stopped, kStoppedMeasurementMs, announcedS, refusesWhileBusy);
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    holdSlowReadings(m);

    stopAGrayRunDuringAReading(emu, command, stopped, stopAfterMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m->grayList().isEmpty());

    // At once a free run, stopped once it has taken two readings.
    checkTheNextReadingsAreTheirOwn(*m_rec, m, emu, last->load(), perReading);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(boxes.count(), 0);
    m->detachSensor();
}

void TestSerialDriverRuns::aConnectAfterAStoppedReadingIsTheInstruments_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command"); // the measuring command, whose answers are numbered
    QTest::addColumn<int>("stopped");        // which of them (from 1, connecting included) is cut
    QTest::addColumn<int>("perReading");     // how many a reading takes; the last gives its value
    QTest::addColumn<QString>("serial");     // the instrument's serial number
    QTest::addColumn<int>("stoppedMs");      // how long the instrument takes for the one cut; -1 never
    QTest::addColumn<bool>("realPort");      // what the instrument sends while the port is closed is lost
    QTest::addColumn<int>("connectAfterMs"); // the connect, this long after the stop (at once: 0)

    struct Instrument
    {
        const char* name;
        int type;
        QByteArray command;
        int stopped;
        int perReading;
        QString serial;
    };
    const Instrument k10{"K-10", SensorModel::K10, "\rN5\r", 1, 1, "K10A123"};
    const Instrument pr{"PR-6xx", SensorModel::PR6xx, "M2\r", 2, 1, "PR123456"};
    const Instrument cr{"CR-250", SensorModel::CR100, "M\r", 1, 1, "CR12345"};
    const Instrument ca{"CA-210", SensorModel::CA210, "XYZ\r\n", 1, 2, "123456789"};
    const Instrument cs{"CS-2000", SensorModel::CS2000, "MEAS,1\r\n", 1, 1, "20A1234"};
    auto row = [](const QString& name, const Instrument& i, int stoppedMs, bool realPort, int connectAfterMs) {
        QTest::newRow(qPrintable(name)) << i.type << i.command << i.stopped << i.perReading << i.serial
                                        << stoppedMs << realPort << connectAfterMs;
    };

    // A pseudo-terminal keeps what comes while the port is closed; the connect comes at once.
    const int threeSeconds = kStoppedMeasurementMs;
    row("K-10", k10, threeSeconds, false, 0);
    row("PR-6xx, which measures once while connecting", pr, threeSeconds, false, 0);
    row("CR-250", cr, threeSeconds, false, 0);
    row("CA-210 on the serial port", ca, threeSeconds, false, 0);
    row("CS-2000", cs, threeSeconds, false, 0);
    // The answer comes after the connect's first exchange has given up waiting for its own reply,
    // and would be taken by the exchange after it.
    row("PR-6xx, the answer after the first exchange's deadline", pr, kAnswerAfterTheFirstExchangeMs, false, 0);
    row("CA-210, the answer after the first exchange's deadline", ca, kAnswerAfterTheFirstExchangeMs, false, 0);
    // Switched off and on: the stopped answer never comes, and nothing waits for it.
    row("CR-250, the answer never given", cr, -1, false, 0);
    row("CA-210, the answer never given", ca, -1, false, 0);

    // On a real port: the stopped answer given once the port is closed (the connect 3 s after
    // the stop); never given (an instrument switched off and on); or 7.5 s
    // after it, while the connect made at once talks to the instrument, later than a K-10's
    // driver owes it (a second past the read's five), as an instrument measuring a dark patch
    // may be.
    for (const Instrument& i : {k10, pr, cr, ca}) {
        row(QStringLiteral("%1, the stopped answer given while the port is closed").arg(i.name), i,
            kAnswerOnceClosed, true, kConnectAfterLostMs);
        row(QStringLiteral("%1, the stopped answer never given").arg(i.name), i, -1, true, 0);
        row(QStringLiteral("%1, the stopped answer given during the connect").arg(i.name), i,
            kAnswerDuringTheConnectMs, true, 0);
    }
}

void TestSerialDriverRuns::aConnectAfterAStoppedReadingIsTheInstruments()
{
    // A measurement takes the instrument seconds; the operator stops half a second into it and
    // detaches the instrument, then connects it again. The instrument answers the stopped
    // measurement all the same, or (on a real port, which loses what comes while it is closed,
    // or switched off and on) it never comes. The connect waits for no answer that may never come
    // (minutes for a reading), and takes no earlier answer for the instrument's identity (a CR-250
    // would be named "Done" after the reading's "OK:0:M:Done"): it takes as long as the instrument
    // is in fact busy, and a few seconds more at most. The serial number is the instrument's, the
    // operator's profile of it opens, and the readings that follow are the answers to their own
    // commands.
    QFETCH(int, type);
    QFETCH(QByteArray, command);
    QFETCH(int, stopped);
    QFETCH(int, perReading);
    QFETCH(QString, serial);
    QFETCH(int, stoppedMs);
    QFETCH(bool, realPort);
    QFETCH(int, connectAfterMs);
    constexpr int kStopAfterMs = 500;
    // What the connect may take beyond the instrument's being busy: its own exchanges, a reading
    // while connecting (PR-6xx), the pause a CA-210 needs after leaving remote mode, and telling
    // the instrument's reply from an earlier answer; with room for a busy machine. A connect that
    // waited for the stopped reading's deadline would take minutes.
    constexpr int kConnectMs = 6000;
    SerialEmulator emu;
    emu.bindTo(3);
    if (realPort)
        emu.losingWhatComesWhileClosed();
    const auto last = std::make_shared<std::atomic<int>>(0);
    installNumberedInstrument(emu, type, last, stopped, stoppedMs, qMax(0, stoppedMs / 1000));
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    QCOMPARE(m->sensor()->serialNumber, serial);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString profile = dir.filePath(QStringLiteral("instrument.alg"));
    QVERIFY(m->saveProfile(profile));
    holdSlowReadings(m);

    stopAGrayRunDuringAReading(emu, command, stopped, kStopAfterMs, [&](StopDuringWait& stop) {
        QVERIFY(m->detachSensor());
        // The stopped measurement ends now, with the port closed.
        if (stoppedMs == kAnswerOnceClosed)
            emu.release();
        QTest::qWait(int(qMax<qint64>(0, connectAfterMs - stop.msSinceStop())));
    });
    if (QTest::currentTestFailed())
        return;
    // Busy until its stopped measurement ends, when that answer comes during the connect.
    const bool answerDuringTheConnect = stoppedMs > kStopAfterMs + connectAfterMs;
    const bool answerGiven = stoppedMs >= 0 || stoppedMs == kAnswerOnceClosed;
    const auto answerLost = [&emu] {
        const QList<SerialEmulator::LogEntry> log = emu.log();
        return std::any_of(log.cbegin(), log.cend(), [](const SerialEmulator::LogEntry& e) { return e.lost; });
    };
    // The answer given while the port is closed goes out when the emulator's thread comes to it,
    // which a busy machine may hold up past the connect: the connect comes once it has been lost.
    if (realPort && stoppedMs == kAnswerOnceClosed)
        QVERIFY2(testenv::waitUntil(answerLost, 5000), qPrintable(emu.logText()));

    QSignalSpy serials(m, &Measure::sensorSNChanged);
    QElapsedTimer connecting;
    connecting.start();
    QVERIFY2(m->openSensor(type), qPrintable(emu.logText()));
    const qint64 connectMs = connecting.elapsed();
    QVERIFY2(m->sensor()->serialNumber == serial,
             qPrintable(QStringLiteral("serial number \"%1\"\n").arg(m->sensor()->serialNumber) + emu.logText()));
    QCOMPARE(serials.count(), 1);
    QCOMPARE(serials.at(0).at(0).toString(), serial);
    QCOMPARE(boxes.count(), 0);
    const int busyMs = answerDuringTheConnect ? stoppedMs - kStopAfterMs : 0;
    QVERIFY2(connectMs < busyMs + kConnectMs,
             qPrintable(QStringLiteral("the connect took %1 ms\n").arg(connectMs) + emu.logText()));
    // The case is the one named: on a real port the answer was lost, or came while the port was
    // open again.
    if (realPort && answerGiven)
        QVERIFY2(answerLost() == !answerDuringTheConnect, qPrintable(emu.logText()));
    QVERIFY(m->loadProfile(profile));
    QCOMPARE(boxes.count(), 0);

    holdSlowReadings(m);
    checkTheNextReadingsAreTheirOwn(*m_rec, m, emu, last->load(), perReading);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(boxes.count(), 0);
    m->detachSensor();
}

void TestSerialDriverRuns::aLateInstrumentsAnswerLandsInNoOtherRow_data()
{
    QTest::addColumn<int>("lateMs"); // how long the instrument takes to answer every measurement
    QTest::newRow("every answer 1.5 s late") << 1500;
    QTest::newRow("every answer 3 s late") << 3000;
}

void TestSerialDriverRuns::aLateInstrumentsAnswerLandsInNoOtherRow()
{
    // The K-10 driver, with its own timing, gives a measurement command half a second and then
    // sends another, a few times. An instrument slower than that answers every one of them, in
    // turn, seconds later, with no Stop anywhere. Each answer is the reading of the patch shown
    // when its command went out: a row holds one of its own patch's answers, or fails, and never
    // holds another patch's.
    QFETCH(int, lateMs);
    platform::writeSetting("measure", "steps", 1);
    SerialEmulator emu;
    emu.bindTo(3);
    k10emulator::installScene(emu, "K10A123", [lateMs](int, const QByteArray& good) {
        return QList<SerialEmulator::Reply>{SerialEmulator::Reply(good).after(lateMs)};
    });
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(SensorModel::K10));

    // How many measurement commands had gone out when each patch was shown: counted on the
    // worker as it shows the patch, before it measures.
    QMutex mutex;
    QList<int> sentBefore;
    QObject context;
    connect(
        m, &Measure::pattenColorChged, &context,
        [&](double, double, double, int, int) {
            QMutexLocker lock(&mutex);
            sentBefore << emu.count("\rN5\r");
        },
        Qt::DirectConnection);

    QVERIFY2(m_rec->runAndWait(MeasureGray, 120000), qPrintable(emu.logText()));
    QCOMPARE(m_rec->events, (QStringList{"started", "finished"}));
    QMutexLocker lock(&mutex);
    sentBefore << emu.count("\rN5\r");
    const QList<CColor> gray = m->grayList();
    QCOMPARE(gray.size(), sentBefore.size() - 1);
    for (int i = 0; i < gray.size(); ++i) {
        // Patch i sent the commands numbered first..last (from 1).
        const int first = sentBefore[i] + 1;
        const int last = sentBefore[i + 1];
        QVERIFY2(first <= last, qPrintable(emu.logText()));
        if (gray[i] == nullColor)
            continue;
        const int answered = int(std::lround((gray[i][1] - sceneY(0)) / (sceneY(1) - sceneY(0))));
        const bool own = answered >= first && answered <= last && near(gray[i][1], sceneY(answered));
        QVERIFY2(own, qPrintable(QStringLiteral("row %1 holds the answer to command %2 (Y %3); its patch sent %4..%5\n")
                                     .arg(i + 1)
                                     .arg(answered)
                                     .arg(gray[i][1])
                                     .arg(first)
                                     .arg(last)
                                 + emu.logText()));
    }
    QCOMPARE(boxes.count(), 0);
    lock.unlock();
    m->detachSensor();
}

void TestSerialDriverRuns::aSerialNumberIsTakenAsTheInstrumentCarriesIt_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("field");  // the serial number's bytes as the instrument sends them
    QTest::addColumn<QString>("serial");    // the driver's reading of them
    QTest::addColumn<bool>("afterAStop");   // connected again at once after a Stop, the stopped
                                            // answer coming during the connect

    struct Case
    {
        const char* name;
        QByteArray field;
        QString serial;
    };
    const QChar nul(0);
    const QChar yDiaeresis(0xFF);
    const QChar replacement(QChar::ReplacementCharacter);
    // The K-10's seven bytes and the CR's reply field, as Latin-1 text, every byte a character.
    const QList<Case> latin1{
        {"a Latin-1 letter", QByteArray("A7\xC5" "31-9"), QString::fromUtf8("A7\xC3\x85" "31-9")},
        {"blanks", QByteArray(7, ' '), QString(7, QLatin1Char(' '))},
        {"0xFF bytes", QByteArray(7, '\xFF'), QString(7, yDiaeresis)},
        {"NUL padding", QByteArray("K10\0\0\0\0", 7), QStringLiteral("K10") + QString(4, nul)},
        {"plain ASCII", QByteArray("K10A123"), QStringLiteral("K10A123")},
    };
    // The PR-6xx's eight bytes, as UTF-8 text.
    const QList<Case> utf8{
        {"a Latin-1 letter in UTF-8", QByteArray("A7\xC3\x85" "31-9"), QString::fromUtf8("A7\xC3\x85" "31-9")},
        {"a lone Latin-1 byte", QByteArray("A7\xC5" "31-9X"), QStringLiteral("A7") + replacement + "31-9X"},
        {"blanks", QByteArray(8, ' '), QString(8, QLatin1Char(' '))},
        {"0xFF bytes", QByteArray(8, '\xFF'), QString(8, replacement)},
        {"NUL padding", QByteArray("PR12\0\0\0\0", 8), QStringLiteral("PR12") + QString(4, nul)},
        {"plain ASCII", QByteArray("PR123456"), QStringLiteral("PR123456")},
    };
    // The CA-210's word on its 7-bit line: the last nine of its first fourteen characters, the
    // reply's text ending at a NUL.
    const QList<Case> word{
        {"control bytes and DEL", QByteArray("ABCDE\x01\x02\x7F" "456789"), QStringLiteral("\x01\x02\x7F" "456789")},
        {"NUL padding", QByteArray("ABCDE1234\0\0\0\0\0", 14), QStringLiteral("ABCDE1234")},
        {"plain ASCII", QByteArray("ABCDE123456789"), QStringLiteral("123456789")},
    };
    // The CS-2000's item: its first seven characters, the reply's text ending at a NUL.
    const QList<Case> item{
        {"a Latin-1 letter", QByteArray("A7\xC5" "31-9X"), QString::fromUtf8("A7\xC3\x85" "31-9")},
        {"blanks", QByteArray(8, ' '), QString(7, QLatin1Char(' '))},
        {"0xFF bytes", QByteArray(8, '\xFF'), QString(7, yDiaeresis)},
        {"NUL padding", QByteArray("20A1\0\0\0\0", 8), QStringLiteral("20A1")},
        {"plain ASCII", QByteArray("20A1234X"), QStringLiteral("20A1234")},
    };
    struct Instrument
    {
        const char* name;
        int type;
        QList<Case> cases;
        bool afterAStop; // a connect after a Stop whose answer comes during it
    };
    // The CS-2000 aborts a stopped measurement, whose end then comes at once.
    const QList<Instrument> instruments{
        {"K-10", SensorModel::K10, latin1, true},         {"CR-250", SensorModel::CR100, latin1, true},
        {"PR-6xx", SensorModel::PR6xx, utf8, true},       {"CA-210", SensorModel::CA210, word, true},
        {"CS-2000", SensorModel::CS2000, item, false},
    };
    for (const Instrument& i : instruments) {
        for (const Case& c : i.cases) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(i.name, c.name)))
                << i.type << c.field << c.serial << false;
            if (i.afterAStop)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, after a Stop").arg(i.name, c.name)))
                    << i.type << c.field << c.serial << true;
        }
    }
}

void TestSerialDriverRuns::aSerialNumberIsTakenAsTheInstrumentCarriesIt()
{
    // Whatever bytes an instrument's serial number holds, a connect takes it as the driver reads
    // it, with no box: on a plain connect, and right after a Stop, when the instrument answers the
    // stopped reading during the connect (on a real port, which loses what comes while it is
    // closed). The reading that follows is the answer to its own command.
    QFETCH(int, type);
    QFETCH(QByteArray, field);
    QFETCH(QString, serial);
    QFETCH(bool, afterAStop);
    SerialEmulator emu;
    emu.bindTo(3);
    emu.losingWhatComesWhileClosed();
    const StoppedReading cut = installSerialCarrier(emu, type, field, afterAStop);
    MessageRecorder boxes;
    StopDuringWait stop(emu, cut.command, cut.stopped, 200);
    std::unique_ptr<CSensor> sensor = makeSerialDriver(type);
    QVERIFY2(sensor->init(), qPrintable(emu.logText()));
    QCOMPARE(sensor->serialNumber, serial);
    QCOMPARE(boxes.count(), 0);

    if (afterAStop) {
        sensor->setStopCheck(stop.check());
        sensor->startMeasure();
        QVERIFY(sensor->GetColor() == nullColor);
        QVERIFY(stop.stopped());
        sensor->close();
        sensor = makeSerialDriver(type);
        // The instrument ends the stopped reading once the connect has asked its first question:
        // that answer comes right before the reply, which it gives in turn, however long a busy
        // machine took over the stop and the close.
        const int commandsBefore = emu.commands().size();
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            QElapsedTimer watching;
            watching.start();
            while (emu.commands().size() == commandsBefore && watching.elapsed() < 30000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            emu.release();
            released = emu.commands().size() > commandsBefore;
        });
        const bool connected = sensor->init();
        releaser.join();
        QVERIFY2(connected, qPrintable(emu.logText()));
        // The case is the one named: the stopped answer came while the connect held the port.
        QVERIFY2(released, qPrintable(emu.logText()));
        const QList<SerialEmulator::LogEntry> log = emu.log();
        QVERIFY2(std::none_of(log.cbegin(), log.cend(), [](const SerialEmulator::LogEntry& e) { return e.lost; }),
                 qPrintable(emu.logText()));
        QVERIFY2(sensor->serialNumber == serial,
                 qPrintable(QStringLiteral("serial number \"%1\"\n").arg(sensor->serialNumber) + emu.logText()));
        QCOMPARE(boxes.count(), 0);
    }
    QVERIFY2(readsItsOwn(sensor.get(), emu, cut.command), qPrintable(emu.logText()));
    QCOMPARE(boxes.count(), 0);
    sensor->close();
}

void TestSerialDriverRuns::aConnectStoppedInBetweenLeavesTheStoppedReadingOwed_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command"); // the measuring command, whose answers are numbered
    QTest::addColumn<int>("stopped");        // which of them (from 1, connecting included) is cut
    QTest::addColumn<int>("perReading");     // how many a reading takes; the last gives its value
    QTest::addColumn<QString>("serial");     // the instrument's serial number
    // When the stopped answer comes, from the start of the last connect: just before the reply
    // to the connect's first question. The K-10 and CR-250 ask it at once, the CA-210 once the
    // second it needs after leaving remote mode is over, the PR-6xx once its remote command
    // has gone unanswered (the instrument answers in turn) for its five seconds and the second
    // such an answer is owed.
    QTest::addColumn<int>("intoConnectMs");

    QTest::newRow("K-10") << int(SensorModel::K10) << QByteArray("\rN5\r") << 1 << 1 << "K10A123" << 500;
    QTest::newRow("PR-6xx, which measures once while connecting")
        << int(SensorModel::PR6xx) << QByteArray("M2\r") << 2 << 1 << "PR123456" << 6300;
    QTest::newRow("CR-250") << int(SensorModel::CR100) << QByteArray("M\r") << 1 << 1 << "CR12345" << 500;
    QTest::newRow("CA-210 on the serial port")
        << int(SensorModel::CA210) << QByteArray("XYZ\r\n") << 1 << 2 << "123456789" << 1300;
}

void TestSerialDriverRuns::aConnectStoppedInBetweenLeavesTheStoppedReadingOwed()
{
    // On a real port: the operator stops a reading half a second into it and detaches the
    // instrument, connects it again and stops that connect with Esc a second into its wait (the
    // instrument is still measuring), then connects once more, so late that the stopped reading's
    // answer comes just before the instrument's reply to the connect's first question. The
    // connect in between learnt nothing of the instrument: the last one still tells the stopped
    // answer from the instrument's own reply. Its serial number is the instrument's, no box
    // tells of a failure, and the readings that follow are the answers to their own commands.
    QFETCH(int, type);
    QFETCH(QByteArray, command);
    QFETCH(int, stopped);
    QFETCH(int, perReading);
    QFETCH(QString, serial);
    QFETCH(int, intoConnectMs);
    constexpr int kStopAfterMs = 500;
    constexpr int kEscAfterMs = 1000;
    // The last connect, this long after the stop.
    constexpr int kConnectAfterTheStopMs = 8000;
    const int stoppedMs = kStopAfterMs + kConnectAfterTheStopMs + intoConnectMs;
    // What the connect may take beyond the instrument's being busy (as a connect after a stop).
    constexpr int kConnectMs = 6000;
    // A stopped wait ends within about a second; room for a busy machine.
    constexpr int kStoppedWithinMs = 2500;
    SerialEmulator emu;
    emu.bindTo(3);
    emu.losingWhatComesWhileClosed();
    const auto last = std::make_shared<std::atomic<int>>(0);
    installNumberedInstrument(emu, type, last, stopped, stoppedMs, stoppedMs / 1000);
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    QCOMPARE(m->sensor()->serialNumber, serial);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString profile = dir.filePath(QStringLiteral("instrument.alg"));
    QVERIFY(m->saveProfile(profile));
    holdSlowReadings(m);
    // The window the operator presses Esc in.
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    stopAGrayRunDuringAReading(emu, command, stopped, kStopAfterMs, [&](StopDuringWait& stop) {
        QVERIFY(m->detachSensor());

        // The connect in between, stopped with Esc while the instrument is still measuring.
        QElapsedTimer sinceEsc;
        QTimer::singleShot(kEscAfterMs, &window, [&] {
            sinceEsc.start();
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        });
        QVERIFY2(!m->openSensor(type), qPrintable(emu.logText()));
        QVERIFY(sinceEsc.isValid());
        QVERIFY2(sinceEsc.elapsed() < kStoppedWithinMs, qPrintable(QString::number(sinceEsc.elapsed())));
        QVERIFY2(stop.msSinceStop() < kConnectAfterTheStopMs - 1000, qPrintable(QString::number(stop.msSinceStop())));
        QTest::qWait(int(qMax<qint64>(0, kConnectAfterTheStopMs - stop.msSinceStop())));
    });
    if (QTest::currentTestFailed())
        return;
    const int boxesBefore = boxes.count();

    QSignalSpy serials(m, &Measure::sensorSNChanged);
    QElapsedTimer connecting;
    connecting.start();
    QVERIFY2(m->openSensor(type), qPrintable(boxes.count() > boxesBefore ? boxes.last().text + "\n" + emu.logText() : emu.logText()));
    const qint64 connectMs = connecting.elapsed();
    QVERIFY2(m->sensor()->serialNumber == serial,
             qPrintable(QStringLiteral("serial number \"%1\"\n").arg(m->sensor()->serialNumber) + emu.logText()));
    QCOMPARE(serials.count(), 1);
    QCOMPARE(serials.at(0).at(0).toString(), serial);
    QCOMPARE(boxes.count(), boxesBefore);
    QVERIFY2(connectMs < intoConnectMs + kConnectMs,
             qPrintable(QStringLiteral("the connect took %1 ms\n").arg(connectMs) + emu.logText()));
    QVERIFY(m->loadProfile(profile));

    holdSlowReadings(m);
    checkTheNextReadingsAreTheirOwn(*m_rec, m, emu, last->load(), perReading);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(boxes.count(), boxesBefore);
    m->detachSensor();
}

void TestSerialDriverRuns::aConnectsWaitLineTellsTheWaitAndHowLongItCanLast_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("command"); // the measuring command, whose answers are numbered
    QTest::addColumn<int>("stopped");        // which of them (from 1, connecting included) is cut
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("realPort");      // what the instrument sends while the port is closed is lost
    // How long the driver owes the stopped reading's answer from its command (its wait for it),
    // and how long the instrument in fact takes.
    QTest::addColumn<int>("owedMs");
    QTest::addColumn<int>("stoppedMs");
    QTest::addColumn<int>("measurementMs"); // every other measurement, the one while connecting too
    // How long after the stop the connect begins (it detaches at once), and a command the
    // instrument answers otherwise from the stop on (empty: none), with what.
    QTest::addColumn<int>("connectAfterMs");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("firstWait"); // what the line names first
    QTest::addColumn<QString>("failure");   // the connect's failure box; empty: it connects

    const QString stoppedReading = QStringLiteral("the instrument to end a stopped reading");
    const QString reply = QStringLiteral("the instrument's reply");
    constexpr int kDuringTheConnectMs = 7000;
    for (const bool realPort : {false, true}) {
        const QString port = realPort ? QStringLiteral(", on a real port") : QString();
        // The K-10's driver owes a reading's answer as long as its read waits (and a second
        // late): this one comes later still, while the connect, past that time, asks for the
        // instrument's reply.
        QTest::newRow(qPrintable("K-10, answering later than it owns to" + port))
            << int(SensorModel::K10) << QByteArray("\rN5\r") << 1 << "K10A123" << realPort
            << qMax(kSlowK10ReadMs, k10::kLongestAnswerMs) << kDuringTheConnectMs << kMeasurementMs << 0
            << QByteArray() << QByteArray() << stoppedReading << QString();
        QTest::newRow(qPrintable("PR-6xx" + port))
            << int(SensorModel::PR6xx) << QByteArray("M2\r") << 2 << "PR123456" << realPort
            << pr6xx::kMeasureDeadlineMs << kDuringTheConnectMs << kMeasurementMs << 0 << QByteArray()
            << QByteArray() << stoppedReading << QString();
        QTest::newRow(qPrintable("CR-250" + port))
            << int(SensorModel::CR100) << QByteArray("M\r") << 1 << "CR12345" << realPort << cr::kReplyDeadlineMs
            << kDuringTheConnectMs << kMeasurementMs << 0 << QByteArray() << QByteArray() << stoppedReading
            << QString();
    }
    // The reading the PR-6xx takes while connecting lasts seconds of its own after the end of
    // the stopped one.
    QTest::newRow("PR-6xx, measuring 4 s while connecting")
        << int(SensorModel::PR6xx) << QByteArray("M2\r") << 2 << "PR123456" << true << pr6xx::kMeasureDeadlineMs
        << 5000 << 4000 << 0 << QByteArray() << QByteArray() << stoppedReading << QString();
    // Connected once the stopped reading's time is over, the K-10 gives no identification: it
    // answers the stopped reading beyond what its driver allows, and what it is asked after it.
    // The connect waits for its reply, made of the tries of its question and the waits for the
    // answers each try still owes, and fails.
    const int k10OwedMs = qMax(kSlowK10ReadMs, k10::kLongestAnswerMs);
    QTest::newRow("K-10, silent after the Stop: its identification never comes")
        << int(SensorModel::K10) << QByteArray("\rN5\r") << 1 << "K10A123" << false << k10OwedMs << 30000
        << kMeasurementMs << k10OwedMs + platform::SerialLine::kLateAnswerMs << QByteArray() << QByteArray()
        << reply << "Get Hardware information Error!";
    // The PR-6xx ends the stopped reading during the connect, then refuses to tell its serial
    // number: the connect fails. (Its driver gave the stopped reading 6 s.)
    QTest::newRow("PR-6xx, refusing its serial number after the Stop: the connect fails")
        << int(SensorModel::PR6xx) << QByteArray("M2\r") << 2 << "PR123456" << false << 6000 << 4000
        << kMeasurementMs << 0 << QByteArray(pr6xx::kSerial) << QByteArray("-0001\r\n") << stoppedReading
        << "Get SN failed.";
}

void TestSerialDriverRuns::aConnectsWaitLineTellsTheWaitAndHowLongItCanLast()
{
    // The operator stops a reading half a second into it, detaches the instrument and connects
    // it again at once; the instrument, still measuring, answers the stopped reading seconds into
    // the connect. The line that tells what the connect waits for is followed from its first
    // showing to the connect's end: it names the wait going on, without going back and forth
    // between waits; its "at most" counts down to when the stopped reading's answer is due, and
    // is never less than the wait it names then lasts; it stays until the connect ends. A connect
    // that fails takes its line with it before it tells its failure.
    QFETCH(int, type);
    QFETCH(QByteArray, command);
    QFETCH(int, stopped);
    QFETCH(QString, serial);
    QFETCH(bool, realPort);
    QFETCH(int, owedMs);
    QFETCH(int, stoppedMs);
    QFETCH(int, measurementMs);
    QFETCH(int, connectAfterMs);
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, answer);
    QFETCH(QString, firstWait);
    QFETCH(QString, failure);
    constexpr int kStopAfterMs = 500;
    // The line is sampled this often; a change is seen within a few samples, or later on a busy
    // machine, whose GUI thread may be held up a moment.
    constexpr int kSampleMs = 20;
    constexpr int kSeenWithinMs = 500;
    const QString stoppedReading = QStringLiteral("the instrument to end a stopped reading");

    // The main window's place for the line.
    QWidget window;
    window.resize(640, 400);
    auto* layout = new QVBoxLayout(&window);
    auto* pages = new QWidget(&window);
    pages->setMinimumHeight(300);
    layout->addWidget(pages);
    platform::setWaitNoticePlace(pages);
    const auto noPlace = qScopeGuard([] { platform::setWaitNoticePlace(nullptr); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    SerialEmulator emu;
    emu.bindTo(3);
    if (realPort)
        emu.losingWhatComesWhileClosed();
    const auto last = std::make_shared<std::atomic<int>>(0);
    installNumberedInstrument(emu, type, last, stopped, stoppedMs, 0, false, measurementMs);
    MessageRecorder boxes;
    Measure* m = m_thread->measure();
    QVERIFY(m->openSensor(type));
    holdSlowReadings(m);
    if (auto* pr = qobject_cast<PR6xxSensor*>(m->sensor()))
        pr->timing.measureDeadlineMs = owedMs;
    stopAGrayRunDuringAReading(emu, command, stopped, kStopAfterMs, [&](StopDuringWait& stop) {
        QVERIFY(m->detachSensor());
        if (!asked.isEmpty())
            emu.on(asked, answer.isEmpty() ? SerialEmulator::Reply::silence() : SerialEmulator::Reply(answer));
        QTest::qWait(int(qMax<qint64>(0, connectAfterMs - stop.msSinceStop())));
    });
    if (QTest::currentTestFailed())
        return;

    struct Sample
    {
        qint64 ms;
        QString what; // empty: no line
        int seconds = 0;
    };
    QList<Sample> samples;
    QElapsedTimer clock;
    QTimer sampler;
    const QRegularExpression told(QStringLiteral("^Waiting for (.+), at most (\\d+) s\\. Esc stops the wait\\.$"));
    QString unreadable;
    const auto lineShown = [] {
        QString text;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String(platform::kWaitNoticeName) && w->isVisible())
                text = static_cast<QLabel*>(w)->text();
        return text;
    };
    // What the line shows when the connect tells its failure.
    QStringList linesAtTheBoxes;
    const platform::MessagePresenter recorder = platform::setMessagePresenter([&](QMessageBox& box) {
        linesAtTheBoxes << lineShown();
        return recorder ? recorder(box) : int(QMessageBox::NoButton);
    });
    const auto recorderBack = qScopeGuard([&] { platform::setMessagePresenter(recorder); });
    connect(&sampler, &QTimer::timeout, this, [&] {
        const QString text = lineShown();
        Sample sample{clock.elapsed(), QString()};
        if (!text.isEmpty()) {
            const QRegularExpressionMatch match = told.match(text);
            if (!match.hasMatch())
                unreadable = text;
            sample.what = match.captured(1);
            sample.seconds = match.captured(2).toInt();
        }
        samples.append(sample);
    });
    // When the stopped reading's answer is due, on the connect's clock: the driver owes it from
    // its command on, and a second late.
    const qint64 sentMs = emu.msWhenSent(command, stopped);
    QVERIFY(sentMs >= 0);
    const qint64 emuAtStart = emu.msNow();
    clock.start();
    sampler.start(kSampleMs);
    const bool connected = m->openSensor(type);
    const qint64 endedMs = clock.elapsed();
    sampler.stop();
    // The connect has ended: nothing is waited for any more.
    const QString leftOver = lineShown();
    const qint64 dueMs = sentMs + owedMs + platform::SerialLine::kLateAnswerMs - emuAtStart;

    QString timeline;
    QString previous = "-";
    for (const Sample& s : samples) {
        const QString line = s.what.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("%1, at most %2 s").arg(s.what).arg(s.seconds);
        if (line != previous)
            timeline += QStringLiteral("%1 ms: %2\n").arg(s.ms).arg(line);
        previous = line;
    }
    timeline += QStringLiteral("%1 ms: the connect ended; the answer was due at %2 ms\n").arg(endedMs).arg(dueMs);
    QVERIFY2(connected == failure.isEmpty(), qPrintable(timeline + emu.logText()));
    if (failure.isEmpty()) {
        QCOMPARE(m->sensor()->serialNumber, serial);
        QCOMPARE(boxes.count(), 0);
    } else {
        QStringList told;
        for (const RecordedMessage& box : boxes.messages())
            told << box.title + ": " + box.text;
        QVERIFY2(!told.isEmpty() && told.first() == sensorModelName(type) + ": " + failure,
                 qPrintable(told.join('\n')));
        for (const QString& line : linesAtTheBoxes)
            QVERIFY2(line.isEmpty(), qPrintable(QStringLiteral("\"%1\" over the failure box\n").arg(line) + timeline));
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    QVERIFY2(leftOver.isEmpty(), qPrintable(QStringLiteral("still \"%1\" once the connect ended\n").arg(leftOver) + timeline));

    // It shows once the connect has waited two seconds, and stays until the connect ends.
    int first = -1;
    for (int i = 0; i < samples.size() && first < 0; ++i)
        if (!samples[i].what.isEmpty())
            first = i;
    QVERIFY2(first >= 0, qPrintable(timeline));
    QVERIFY2(samples[first].ms >= platform::kWaitNoticeAfterMs - kSampleMs, qPrintable(timeline));
    for (int i = first; i < samples.size(); ++i)
        QVERIFY2(!samples[i].what.isEmpty() || samples[i].ms >= endedMs - kSeenWithinMs,
                 qPrintable(QStringLiteral("gone at %1 ms\n").arg(samples[i].ms) + timeline));
    // Busy with the stopped reading, the instrument is what the connect waits for first; once its
    // time is over, the instrument's reply.
    QVERIFY2(samples[first].what == firstWait, qPrintable(timeline));

    // Each wait it names is named once: the line does not go back and forth between them.
    QStringList named;
    for (int i = first; i < samples.size(); ++i) {
        const QString& what = samples[i].what;
        if (what.isEmpty() || (!named.isEmpty() && named.last() == what))
            continue;
        QVERIFY2(!named.contains(what), qPrintable(QStringLiteral("back to \"%1\"\n").arg(what) + timeline));
        named << what;
    }

    // Every "at most" holds: the wait named goes on no longer than that. While it is the stopped
    // reading's end, it counts down to when that reading's answer is due, not from the connect's
    // start.
    for (int i = first; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (s.what.isEmpty())
            continue;
        qint64 namedUntil = endedMs;
        for (int j = i + 1; j < samples.size(); ++j) {
            if (samples[j].what != s.what) {
                namedUntil = samples[j].ms;
                break;
            }
        }
        QVERIFY2(namedUntil - s.ms <= qint64(s.seconds) * 1000 + kSeenWithinMs,
                 qPrintable(QStringLiteral("at %1 ms \"%2, at most %3 s\" lasted %4 ms\n")
                                .arg(s.ms).arg(s.what).arg(s.seconds).arg(namedUntil - s.ms) + timeline));
        if (s.what == stoppedReading) {
            QVERIFY2(qint64(s.seconds) * 1000 <= dueMs - s.ms + 3000,
                     qPrintable(QStringLiteral("at %1 ms: at most %2 s, the answer due in %3 ms\n")
                                    .arg(s.ms).arg(s.seconds).arg(dueMs - s.ms) + timeline));
        }
    }
    m->detachSensor();
}

QV_TEST_MAIN_WIDGETS(TestSerialDriverRuns)
#include "tst_serialdriverruns.moc"
