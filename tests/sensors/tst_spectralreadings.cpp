// The spectroradiometers on a pseudo-terminal: a reading whose spectrum does not come carries
// none (the zero spectrum), never the spectrum of the reading before it, whatever kept it away;
// the next reading that brings a spectrum carries its own.
#include "sensors/crsensor.h"
#include "sensors/cs2000sensor.h"
#include "sensors/pr6xxsensor.h"

#include "cremulator.h"
#include "cs2000emulator.h"
#include "messagerecorder.h"
#include "pr6xxemulator.h"
#include "serialemulator.h"
#include "stopduringwait.h"
#include "testenv.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

// Checks, for each of three emulated spectroradiometer drivers, that a reading whose spectrum
// fails to arrive leaves the driver's spectrum at zeroSpectrum() rather than keeping the spectrum
// of the reading before it. Each data row gives four things: the command of the dark patch's
// reading, the replies the emulator gives to that command once, whether the stop check fires while
// the driver waits, and which colour the reading must still yield. The test connects the driver to
// a serial emulator scripted with three patches and reads the bright one, checking its spectrum.
// It then arms the fault for the dark reading and checks the colour and the empty spectrum.
// Finally it checks that the third reading carries its own spectrum again and that the
// MessageRecorder caught nothing.
Q_DECLARE_METATYPE(SerialEmulator::Reply)

namespace {

using Reply = SerialEmulator::Reply;

// Chooses the emulator script, the driver class and its timings in connectedInstrument, and how
// spectrumEnds reckons the expected spectrum.
enum class Instrument { PR6xx, CR250, CS2000 };

// The colour of the reading that meets the fault.
enum class Outcome {
    Own,     // its own colour, without a spectrum
    Zero,    // too dark: black
    Null,    // no reading
    // The stop can land before or after the colour is complete, so the test accepts both and
    // checks separately that the stop took effect.
    Stopped, // no reading, or its own colour
};

// A bright patch, a darker one and a third: each reading's spectrum tells its patch.
struct Patch
{
    // The patch's tristimulus values; readings are compared with a patch only through Y, index 1
    // of a CColor.
    double x, y, z;
};
// The Y values 100, 20 and 50 differ, so the ends of a spectrum reckoned from Y tell which patch
// it belongs to.
const Patch kBright{95.05, 100.0, 108.9};
const Patch kDark{19.01, 20.0, 21.78};
const Patch kThird{47.5, 50.0, 54.45};

// The list length passed to the PR-6xx emulator's list builders, both for the expected spectrum
// and for the light list that a data row cuts short.
constexpr int kPr6xxLines = 256; // a PR-670's lists

// The patches in turn, as an emulator takes them.
template <typename Xyz>
QList<Xyz> scene(const QList<Patch>& patches)
{
    // Keeps the order given; each emulator gets its own Xyz type built from the same three
    // numbers.
    QList<Xyz> out;
    for (const Patch& p : patches)
        out.append(Xyz{p.x, p.y, p.z});
    return out;
}

bool near(double a, double b)
{
    // Relative tolerance of 0.2 %, with an absolute floor for small values: b = 100 allows 0.2,
    // and b = 0.5 allows 0.002.
    return std::abs(a - b) <= 2e-3 * std::max(1.0, std::abs(b));
}

// The emulated instrument's spectrum of a patch of luminance y at 380 and at 780 nm.
std::pair<float, float> spectrumEnds(Instrument instrument, double y)
{
    // Each reference is reckoned from Y alone, with X and Z zero, so a spectrum is matched to its
    // patch by luminance.
    switch (instrument) {
    case Instrument::PR6xx: {
        // The PR-6xx spectrum is the light list minus the dark list, so its ends are the
        // differences of their first and last entries.
        const QVector<float> light = pr6xxemulator::lightList({0, y, 0}, kPr6xxLines);
        const QVector<float> dark = pr6xxemulator::darkList(kPr6xxLines);
        return {light.first() - dark.first(), light.last() - dark.last()};
    }
    case Instrument::CR250:
        return {cremulator::spectrumValue({0, y, 0}, 380), cremulator::spectrumValue({0, y, 0}, 780)};
    case Instrument::CS2000: {
        const QVector<float> s = cs2000emulator::spectrumOf({0, y, 0});
        return {s.first(), s.last()};
    }
    }
    // Reached only for a value outside the enumeration; it yields {0, 0}.
    return {};
}

QString describe(const SpectrumData& s)
{
    // The peak starts at 0, so an empty or all-negative spectrum reports a peak of 0.
    float peak = 0;
    for (float v : s.values)
        peak = std::max(peak, v);
    return QString("spectrum %1..%2 nm, %3 values, peak %4")
        .arg(s.minWaveLength)
        .arg(s.maxWaveLength)
        .arg(s.values.size())
        .arg(peak);
}

// What differs between a spectrum and the instrument's own of a patch of luminance y (empty:
// nothing).
QString differenceFromOwn(Instrument instrument, const SpectrumData& s, double y)
{
    const auto ends = spectrumEnds(instrument, y);
    // A spectrum passes only if it spans 380..780 nm with 401 values, one per nanometre, and both
    // of its end values are near the instrument's own.
    if (s.minWaveLength != 380 || s.maxWaveLength != 780 || s.values.size() != 401
        || !near(s.values.first(), ends.first) || !near(s.values.last(), ends.second))
        return describe(s) + QString(", expected its own of Y %1: %2 .. %3").arg(y).arg(ends.first).arg(ends.second);
    return QString();
}

} // namespace

// Lets the enumerations be data columns and be read back by QFETCH.
Q_DECLARE_METATYPE(Instrument)
Q_DECLARE_METATYPE(Outcome)

class TestSpectralReadings : public QObject
{
    Q_OBJECT

private slots:
    // Clears the stored settings before every data row, so no row sees settings that an earlier
    // one left behind.
    void init();

    void aReadingWithoutItsSpectrumCarriesNone_data();
    void aReadingWithoutItsSpectrumCarriesNone();

private:
    // The instrument connected on COM1 with short waits, measuring the bright patch, the dark one
    // and the third in turn.
    static std::unique_ptr<CSensor> connectedInstrument(Instrument instrument, SerialEmulator& emu);
};

void TestSpectralReadings::init()
{
    testenv::clearSettings();
}

std::unique_ptr<CSensor> TestSpectralReadings::connectedInstrument(Instrument instrument, SerialEmulator& emu)
{
    // The port is bound and the script installed before init(), which talks to the instrument
    // while connecting.
    emu.bindTo(1);
    std::unique_ptr<CSensor> sensor;
    switch (instrument) {
    case Instrument::PR6xx: {
        // It measures once while connecting: the bright patch twice.
        pr6xxemulator::install(emu, "PR123456", "PR-670",
                               scene<pr6xxemulator::Xyz>({kBright, kBright, kDark, kThird}));
        // The short deadlines bound how long a silent or refused reply keeps a row waiting, at
        // most 900 ms for a PR-6xx list.
        auto pr = std::make_unique<PR6xxSensor>();
        pr->timing.readTimeoutMs = 100;
        pr->timing.setupDeadlineMs = 500;
        pr->timing.measureDeadlineMs = 700;
        pr->timing.listDeadlineMs = 900;
        sensor = std::move(pr);
        break;
    }
    case Instrument::CR250: {
        cremulator::install(emu, cremulator::Options(), scene<cremulator::Xyz>({kBright, kDark, kThird}));
        auto cr = std::make_unique<CRXXXCensor>();
        cr->timing.readTimeoutMs = 100;
        cr->timing.replyDeadlineMs = 600;
        cr->timing.initDeadlineMs = 400;
        sensor = std::move(cr);
        break;
    }
    case Instrument::CS2000: {
        cs2000emulator::install(emu, "20A1234X", scene<cs2000emulator::Xyz>({kBright, kDark, kThird}), 0);
        auto cs = std::make_unique<CS2000Sensor>();
        cs->timing.readTimeoutMs = 250;
        cs->timing.shortDeadlineMs = 600;
        cs->timing.measureDeadlineMs = 1500;
        cs->timing.measureMarginMs = 800;
        sensor = std::move(cs);
        break;
    }
    }
    // A failed connection yields nullptr, which the test reports together with the emulator's log.
    if (!sensor->init())
        return nullptr;
    return sensor;
}

void TestSpectralReadings::aReadingWithoutItsSpectrumCarriesNone_data()
{
    QTest::addColumn<Instrument>("instrument");
    QTest::addColumn<QByteArray>("command"); // of the dark patch's reading, meeting the fault
    QTest::addColumn<QList<Reply>>("fault");
    QTest::addColumn<bool>("stop");          // the operator stops while the driver waits for it
    QTest::addColumn<Outcome>("outcome");

    // A fault is tied to one of these exact command texts, and emu.once makes it strike a single
    // sending of that command.
    const QByteArray m2 = "M2\r", d9 = "D9\r", d8 = "D8\r";
    const pr6xxemulator::Xyz prDark{kDark.x, kDark.y, kDark.z};
    // The dark patch's full light list, kept so that a row can send all of it but its last line.
    const QByteArray prLight = pr6xxemulator::list(pr6xxemulator::lightList(prDark, kPr6xxLines));
    QTest::newRow("PR-6xx: too dark (status -8)")
        << Instrument::PR6xx << m2 << QList<Reply>{Reply(pr6xxemulator::measurement(prDark, -8))} << false
        << Outcome::Zero;
    QTest::newRow("PR-6xx: measurement refused")
        << Instrument::PR6xx << m2 << QList<Reply>{Reply("-0003\r\n")} << false << Outcome::Null;
    QTest::newRow("PR-6xx: dark list refused")
        << Instrument::PR6xx << d9 << QList<Reply>{Reply("-0001\r\n")} << false << Outcome::Own;
    QTest::newRow("PR-6xx: light list refused")
        << Instrument::PR6xx << d8 << QList<Reply>{Reply("-0001\r\n")} << false << Outcome::Own;
    QTest::newRow("PR-6xx: light list cut a line short")
        << Instrument::PR6xx << d8 << QList<Reply>{Reply(prLight.left(prLight.size() - pr6xx::kLineLength))}
        << false << Outcome::Own;
    // Silence keeps the driver waiting on the light list until the stop check, armed for this row,
    // ends the wait.
    QTest::newRow("PR-6xx: stopped in the light list")
        << Instrument::PR6xx << d8 << QList<Reply>{Reply::silence()} << true << Outcome::Stopped;

    const QByteArray m = "M\r", xyz = "RM XYZ\r", spectrum = "RM Spectrum\r";
    const QByteArray crSpectrum = cremulator::spectrum({kDark.x, kDark.y, kDark.z}, 1);
    // The index just past the first CRLF, where the values after the header start; the
    // unreadable-header row keeps those values behind a header whose last field is not a number.
    const int headerEnd = crSpectrum.indexOf("\r\n") + 2;
    QTest::newRow("CR-250: too dark (ER:-304)")
        << Instrument::CR250 << m << QList<Reply>{Reply("ER:-304:Low\r\n")} << false << Outcome::Zero;
    QTest::newRow("CR-250: measurement refused")
        << Instrument::CR250 << m << QList<Reply>{Reply("ER:-306:Other\r\n")} << false << Outcome::Null;
    // Refusing RM XYZ loses the colour itself, so no reading comes back; refusing only RM Spectrum
    // keeps the colour (Own).
    QTest::newRow("CR-250: values refused")
        << Instrument::CR250 << xyz << QList<Reply>{Reply("ER:-1:No\r\n")} << false << Outcome::Null;
    QTest::newRow("CR-250: spectrum refused")
        << Instrument::CR250 << spectrum << QList<Reply>{Reply("ER:-1:No\r\n")} << false << Outcome::Own;
    QTest::newRow("CR-250: spectrum cut short")
        << Instrument::CR250 << spectrum << QList<Reply>{Reply(crSpectrum.left(crSpectrum.size() / 2))} << false
        << Outcome::Own;
    QTest::newRow("CR-250: spectrum header unreadable")
        << Instrument::CR250 << spectrum
        << QList<Reply>{Reply(cremulator::ok("Spectrum", "380,780,1,many") + crSpectrum.mid(headerEnd))} << false
        << Outcome::Own;
    QTest::newRow("CR-250: stopped in the spectrum")
        << Instrument::CR250 << spectrum << QList<Reply>{Reply::silence()} << true << Outcome::Stopped;

    const QByteArray meas = "MEAS,1\r\n", values = "MEDR,2,0,01\r\n", block2 = "MEDR,1,0,02\r\n";
    QTest::newRow("CS-2000: measurement refused")
        << Instrument::CS2000 << meas << QList<Reply>{Reply(cs2000emulator::status(5))} << false << Outcome::Null;
    QTest::newRow("CS-2000: end of the measurement an error")
        << Instrument::CS2000 << meas
        << QList<Reply>{Reply(cs2000emulator::measureReply(0)), Reply(cs2000emulator::status(5))} << false
        << Outcome::Null;
    QTest::newRow("CS-2000: values refused")
        << Instrument::CS2000 << values << QList<Reply>{Reply(cs2000emulator::status(30))} << false
        << Outcome::Null;
    QTest::newRow("CS-2000: values silent")
        << Instrument::CS2000 << values << QList<Reply>{Reply::silence()} << false << Outcome::Null;
    QTest::newRow("CS-2000: stopped in a spectral block")
        << Instrument::CS2000 << block2 << QList<Reply>{Reply::silence()} << true << Outcome::Stopped;
}

void TestSpectralReadings::aReadingWithoutItsSpectrumCarriesNone()
{
    QFETCH(Instrument, instrument);
    QFETCH(QByteArray, command);
    QFETCH(QList<Reply>, fault);
    QFETCH(bool, stop);
    QFETCH(Outcome, outcome);
    SerialEmulator emu;
    MessageRecorder boxes;
    std::unique_ptr<CSensor> sensor = connectedInstrument(instrument, emu);
    // On failure, the emulator's log shows what the driver sent and what it got back.
    QVERIFY2(sensor, qPrintable(emu.logText()));
    // Each call starts a measurement and then takes its colour; successive calls take the
    // emulator's patches in turn.
    const auto read = [&sensor] {
        sensor->startMeasure();
        return sensor->GetColor();
    };

    // The bright patch, with its spectrum.
    const CColor bright = read();
    QVERIFY2(bright != nullColor && near(bright[1], kBright.y), qPrintable(emu.logText()));
    QString wrong = differenceFromOwn(instrument, sensor->spectrum, kBright.y);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + "\n" + emu.logText()));

    // The dark patch, whose spectrum does not come.
    emu.once(command, fault);
    std::optional<StopDuringWait> stopping;
    if (stop) {
        // The count includes the sendings made so far, so the stop fires on the next one, which
        // belongs to the dark reading.
        stopping.emplace(emu, command, emu.count(command) + 1);
        sensor->setStopCheck(stopping->check());
    }
    const CColor dark = read();
    // Y of the dark reading, or -1 for the null colour, followed by the log, for the failure
    // messages below.
    const QString seen = QString("Y %1\n%2").arg(dark == nullColor ? -1.0 : dark[1]).arg(emu.logText());
    switch (outcome) {
    case Outcome::Own:
        QVERIFY2(dark != nullColor && near(dark[1], kDark.y), qPrintable(seen));
        break;
    case Outcome::Zero:
        // Too dark: the colour is black but is still a reading, not nullColor.
        QVERIFY2(dark[0] == 0.0 && dark[1] == 0.0 && dark[2] == 0.0, qPrintable(seen));
        break;
    case Outcome::Null:
        QVERIFY2(dark == nullColor, qPrintable(seen));
        break;
    case Outcome::Stopped:
        QVERIFY(stopping->stopped());
        QVERIFY2(dark == nullColor || near(dark[1], kDark.y), qPrintable(seen));
        break;
    }
    // No spectrum: the one the driver holds before its first reading, never the bright patch's.
    QVERIFY2(sensor->spectrum == zeroSpectrum(), qPrintable(describe(sensor->spectrum) + "\n" + emu.logText()));

    // The next reading brings its own spectrum again.
    if (stopping)
        stopping->clear();
    const CColor next = read();
    QVERIFY2(next != nullColor, qPrintable(emu.logText()));
    // Compared against the spectrum of the Y that the reading itself returned, so the check holds
    // whichever patch the emulator serves next.
    wrong = differenceFromOwn(instrument, sensor->spectrum, next[1]);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + "\n" + emu.logText()));
    // No fault along the way may end up in a message box.
    QCOMPARE(boxes.count(), 0);
}

QV_TEST_MAIN_WIDGETS(TestSpectralReadings)
#include "tst_spectralreadings.moc"
