// Every answer belongs to the command that asked for it, on both kinds of spectrometer, whatever
// happened to one answer before: a frame or a reply later than its read waits, short, with bytes
// too many, read in part, a read or queue look that answers a status once, a transfer that timed
// out part-way, an answer that never comes.
//
// Each row takes two readings (the first after the open exposes twice), puts one fault on the
// next answer (a reading's frame, the firmware version's reply, or a chunk of a ROM read), then
// asks the ADC offset and the firmware version, reads both ROMs elsewhere and takes three readings
// more, on the same handle or after closing and opening the device again. Judged on two things:
// no reading or get returns an earlier answer as success (the emulated scene brightens by one
// count per frame, so that every frame tells which exposure it is, the two gets answer different
// values, and every ROM place read holds bytes of its own), and everything after the fault
// succeeds with its own answer. An instrument that answers takes no longer for a reading after the
// fault than before it: the same pauses, the same time on the virtual clock.
#include "emulatedscene.h"
#include "opendevice.h"
#include "spectrometeremulator.h"
#include "testenv.h"

#include <tavrin/spectrometer.h>

#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tavrinemu;

Q_DECLARE_METATYPE(tavrinemu::FaultRule)

namespace {

constexpr uint32_t kIntegrationUs = 2000000;  // the program's default: 2 s
constexpr uint32_t kPixels = 101;             // the scene's frame
constexpr uint16_t kFirmware = 0x0512;
constexpr uint32_t kOffset = 0x0345;
// ROM places read: the one a fault meets and the one read after it, in both ROMs.
constexpr uint32_t kRomProbeLength = 16;
constexpr uint32_t kFaultedProbe = 0x0000;
constexpr uint32_t kLaterProbe = 0x0100;
constexpr uint32_t kModuleProbeBase = 0xE000;  // module ROM offset, past every image

enum Operation { Reading, FirmwareGet, RomGet, ModuleRomGet };

// Bytes no other place of the probed ROMs holds: every 16 bytes a new run.
void writeProbes(uint8_t* at, uint8_t seed)
{
    for (uint32_t i = 0; i < 2 * kLaterProbe; ++i)
        at[i] = uint8_t(seed + i * 7 + i / kRomProbeLength * 13);
}

// One call's result, the pauses it made and the virtual time it took.
struct Outcome {
    ERRORCODE result = 99;
    std::vector<uint32_t> sleeps;
    uint64_t tookUs = 0;
    QString wrong;  // what is wrong with an answer returned as success ("" nothing)
};

class Session
{
public:
    Session(int kind, SpectrometerEmulator& emulator, EmulatedDevice& device)
        : m_kind(kind), m_emulator(emulator), m_device(device)
    {
        open();
    }

    ERRORCODE open()
    {
        m_open = std::make_unique<OpenDevice>(m_kind);
        return m_open->result;
    }
    ERRORCODE close() { return m_open->close(); }

    Outcome reading()
    {
        std::vector<float> spectrum(kPixels, -1.0f);
        const size_t framesBefore = m_device.framesSent.size();
        Outcome c = measured([&] {
            return TVI_SpectrometerDataAcquire(m_open->handle, kIntegrationUs, kPixels,
                                               spectrum.data(), 1);
        });
        if (c.result != EC_Success)
            return c;
        const int frame = m_device.frameOf(spectrum);
        const int own = int(m_device.framesSent.size()) - 1;
        if (frame < 0)
            c.wrong = "a spectrum that is no frame the device sent";
        else if (frame != own || size_t(own) < framesBefore)
            c.wrong = QString("the frame of exposure %1, not of its own (%2)").arg(frame).arg(own);
        return c;
    }

    Outcome firmware()
    {
        uint16_t version = 0;
        Outcome c = measured([&] { return TVI_FirmwareGetVersion(m_open->handle, &version); });
        if (c.result == EC_Success && version != kFirmware)
            c.wrong = QString("firmware version 0x%1").arg(version, 0, 16);
        return c;
    }

    // kRomProbeLength bytes of the spectrometer ROM's user area (`module`: of the module ROM) at
    // `offset` from the probes' base.
    Outcome rom(bool module, uint32_t offset)
    {
        const uint32_t address = (module ? kModuleProbeBase : romimage::layoutForKind(m_kind).userArea) + offset;
        std::vector<uint8_t> bytes(kRomProbeLength, 0);
        Outcome c = measured([&] {
            return module ? TVI_SpectromoduleReadRom(m_open->handle, address, kRomProbeLength, bytes.data())
                          : TVI_SpectrometerReadRom(m_open->handle, address, kRomProbeLength, bytes.data());
        });
        const uint8_t* own = module ? m_device.moduleImage(address) : m_device.spectrometerRom.data() + address;
        if (c.result == EC_Success && !std::equal(bytes.begin(), bytes.end(), own))
            c.wrong = QString("%1 ROM bytes at 0x%2 other than its own").arg(module ? "module" : "spectrometer")
                          .arg(address, 0, 16);
        return c;
    }

    Outcome offset()
    {
        uint32_t values[4] = {9, 9, 9, 9};
        Outcome c = measured([&] { return TVI_SpectrometerGetAdcOffsetVolt(m_open->handle, values); });
        if (c.result == EC_Success && values[0] != kOffset)
            c.wrong = QString("ADC offset 0x%1").arg(values[0], 0, 16);
        return c;
    }

private:
    template<typename F>
    Outcome measured(F call)
    {
        const size_t sleepsBefore = m_emulator.sleeps().size();
        const uint64_t fromUs = m_emulator.nowUs();
        Outcome c;
        c.result = call();
        c.sleeps.assign(m_emulator.sleeps().begin() + long(sleepsBefore), m_emulator.sleeps().end());
        c.tookUs = m_emulator.nowUs() - fromUs;
        return c;
    }

    int m_kind;
    SpectrometerEmulator& m_emulator;
    EmulatedDevice& m_device;
    std::unique_ptr<OpenDevice> m_open;
};

QString describe(const std::vector<uint32_t>& sleeps)
{
    QStringList out;
    for (uint32_t s : sleeps)
        out << QString::number(s);
    return out.join(',');
}

} // namespace

class TestAnswers : public QObject
{
    Q_OBJECT

private slots:
    void everyAnswerIsItsCommands_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<FaultRule>("fault");
        QTest::addColumn<int>("operation");   // Operation the fault meets
        QTest::addColumn<quint32>("result");  // what that operation answers
        QTest::addColumn<bool>("reopen");     // closed and opened again after it
        const quint32 failed = EC_TransferFailed;
        const quint32 ioStatus = EC_TransportStatusFlag | SpectrometerEmulator::kBridgeIoFailed;
        const quint32 readStatus = EC_TransportStatusFlag | 0x02u;
        auto row = [](const char* name, int kind, FaultRule fault, Operation op, quint32 result,
                      bool reopen = false) {
            QTest::newRow(name) << kind << fault << int(op) << result << reopen;
        };
        // Kind 0, the USB bridge: a frame is looked for about 100 ms after the integration time,
        // a reply once after the command's delay (100 ms).
        row("kind 0: frame 150 ms late", 0, {Call::Command, 1, Fault::LateReply, 150, "S"}, Reading, failed);
        row("kind 0: frame 1 s late", 0, {Call::Command, 1, Fault::LateReply, 1000, "S"}, Reading, failed);
        row("kind 0: frame 2.19 s late (the wait: 2 s + 100 ms after the last look)", 0,
            {Call::Command, 1, Fault::LateReply, 2190, "S"}, Reading, failed);
        row("kind 0: frame short by 2 bytes", 0, {Call::Command, 1, Fault::ShortReply, 2, "S"}, Reading, failed);
        row("kind 0: frame with 4 bytes too many", 0, {Call::Command, 1, Fault::SurplusReply, 4, "S"}, Reading,
            failed);
        row("kind 0: SI_Read returns part of the frame", 0, {Call::BridgeRead, 1, Fault::Partial, 100, ""},
            Reading, failed);
        row("kind 0: SI_Read answers a status once", 0,
            {Call::BridgeRead, 1, Fault::Status, SpectrometerEmulator::kBridgeIoFailed, ""}, Reading, ioStatus);
        // The second look: the first empties the queue before the command.
        row("kind 0: SI_CheckRXQueue answers a status once, looking for the frame", 0,
            {Call::BridgeQueue, 2, Fault::Status, 0x02, ""}, Reading, readStatus);
        row("kind 0: SI_CheckRXQueue answers a status once, before the command", 0,
            {Call::BridgeQueue, 1, Fault::Status, 0x02, ""}, Reading, readStatus);
        row("kind 0: SI_FlushBuffers answers a status: the queue is read off", 0,
            {Call::BridgeFlush, 1, Fault::Status, 0x02, ""}, Reading, EC_Success);
        row("kind 0: the frame never comes", 0, {Call::Command, 1, Fault::NoReply, 0, "S"}, Reading, failed);
        // Its reply 150 ms after the command (1 ms of latency + 149), its one look at 100 ms.
        row("kind 0: firmware version 50 ms after its look, then the ADC offset", 0,
            {Call::Command, 1, Fault::LateReply, 149, "V"}, FirmwareGet, failed);
        row("kind 0: firmware version short", 0, {Call::Command, 1, Fault::ShortReply, 1, "V"}, FirmwareGet,
            failed);
        row("kind 0: firmware version with bytes too many", 0, {Call::Command, 1, Fault::SurplusReply, 2, "V"},
            FirmwareGet, failed);
        row("kind 0: frame short, then opened again", 0, {Call::Command, 1, Fault::ShortReply, 2, "S"}, Reading,
            failed, true);
        row("kind 0: frame with bytes too many, then opened again", 0,
            {Call::Command, 1, Fault::SurplusReply, 4, "S"}, Reading, failed, true);
        row("kind 0: frame 1 s late, then opened again", 0, {Call::Command, 1, Fault::LateReply, 1000, "S"},
            Reading, failed, true);
        row("kind 0: SI_Read returns part of the frame, then opened again", 0,
            {Call::BridgeRead, 1, Fault::Partial, 100, ""}, Reading, failed, true);
        row("kind 0: firmware version late, then opened again", 0, {Call::Command, 1, Fault::LateReply, 149, "V"},
            FirmwareGet, failed, true);
        // A ROM chunk is looked for about 100 ms after the request's pause of 10 ms; a module ROM
        // chunk once, 10 ms after its request's delay of 10 ms.
        row("kind 0: spectrometer ROM chunk 150 ms late", 0, {Call::Command, 1, Fault::LateReply, 150, "R"},
            RomGet, failed);
        row("kind 0: spectrometer ROM chunk short", 0, {Call::Command, 1, Fault::ShortReply, 2, "R"}, RomGet,
            failed);
        row("kind 0: spectrometer ROM chunk with bytes too many", 0, {Call::Command, 1, Fault::SurplusReply, 3, "R"},
            RomGet, failed);
        row("kind 0: module ROM chunk 50 ms late", 0, {Call::Command, 1, Fault::LateReply, 50, "r"}, ModuleRomGet,
            failed);
        row("kind 0: module ROM chunk late, then opened again", 0, {Call::Command, 1, Fault::LateReply, 50, "r"},
            ModuleRomGet, failed, true);

        // Kind 1, its own USB interface: a read waits a minute for its answer.
        row("kind 1: frame later than the minute's wait", 1, {Call::Command, 1, Fault::LateReply, 61000, "SQ"},
            Reading, failed);
        row("kind 1: frame 62.9 s late (the wait: 2 s + 1 s after the minute)", 1,
            {Call::Command, 1, Fault::LateReply, 62900, "SQ"}, Reading, failed);
        row("kind 1: frame short by 2 bytes", 1, {Call::Command, 1, Fault::ShortReply, 2, "SQ"}, Reading, failed);
        // The frame is read whole; the bytes behind it are thrown away before the next command.
        row("kind 1: frame with 4 bytes too many", 1, {Call::Command, 1, Fault::SurplusReply, 4, "SQ"}, Reading,
            EC_Success);
        row("kind 1: the read times out after 100 bytes of the frame", 1,
            {Call::ScanRead, 1, Fault::TimeOutAfter, 100, ""}, Reading, failed);
        row("kind 1: the read times out with the frame there", 1, {Call::ScanRead, 1, Fault::TimeOut, 0, ""},
            Reading, failed);
        row("kind 1: a read fails once (retried)", 1, {Call::ScanRead, 1, Fault::Fail, 0, ""}, Reading,
            EC_Success);
        row("kind 1: the frame never comes", 1, {Call::Command, 1, Fault::NoReply, 0, "SQ"}, Reading, failed);
        row("kind 1: firmware version after the minute's wait, then the ADC offset", 1,
            {Call::Command, 1, Fault::LateReply, 60500, "FV"}, FirmwareGet, failed);
        row("kind 1: firmware version short", 1, {Call::Command, 1, Fault::ShortReply, 2, "FV"}, FirmwareGet,
            failed);
        row("kind 1: firmware version with bytes too many", 1, {Call::Command, 1, Fault::SurplusReply, 4, "FV"},
            FirmwareGet, EC_Success);
        row("kind 1: frame short, then opened again", 1, {Call::Command, 1, Fault::ShortReply, 2, "SQ"}, Reading,
            failed, true);
        row("kind 1: frame with bytes too many, then opened again", 1,
            {Call::Command, 1, Fault::SurplusReply, 4, "SQ"}, Reading, EC_Success, true);
        row("kind 1: the read times out after 100 bytes, then opened again", 1,
            {Call::ScanRead, 1, Fault::TimeOutAfter, 100, ""}, Reading, failed, true);
        row("kind 1: frame later than the minute's wait, then opened again", 1,
            {Call::Command, 1, Fault::LateReply, 61000, "SQ"}, Reading, failed, true);
        row("kind 1: firmware version late, then opened again", 1,
            {Call::Command, 1, Fault::LateReply, 60500, "FV"}, FirmwareGet, failed, true);
        row("kind 1: spectrometer ROM chunk after the minute's wait", 1,
            {Call::Command, 1, Fault::LateReply, 60500, "RR"}, RomGet, failed);
        row("kind 1: spectrometer ROM chunk short", 1, {Call::Command, 1, Fault::ShortReply, 2, "RR"}, RomGet,
            failed);
        row("kind 1: module ROM chunk after the minute's wait", 1, {Call::Command, 1, Fault::LateReply, 60500, "RM"},
            ModuleRomGet, failed);
        row("kind 1: module ROM chunk after the minute's wait, then opened again", 1,
            {Call::Command, 1, Fault::LateReply, 60500, "RM"}, ModuleRomGet, failed, true);
    }
    void everyAnswerIsItsCommands()
    {
        QFETCH(int, kind);
        QFETCH(FaultRule, fault);
        QFETCH(int, operation);
        QFETCH(quint32, result);
        QFETCH(bool, reopen);
        ScopedEmulator scoped;
        DeviceOptions options;
        options.firmwareVersion = kFirmware;
        options.exposureStep = 1.0;
        options.light = sceneLight(illuminantA, 0.05);
        EmulatedDevice& device = scoped.emulator.addDevice(kind, options);
        writeScene(device, {});
        for (uint32_t& o : device.adcOffset)
            o = kOffset;
        writeProbes(device.spectrometerRom.data() + romimage::layoutForKind(kind).userArea, 0x11);
        writeProbes(device.moduleImage(kModuleProbeBase), 0x5A);
        Session s(kind, scoped.emulator, device);

        auto own = [](const Outcome& c, const char* what) {
            if (!c.wrong.isEmpty())
                QFAIL(qPrintable(QString("%1 answered success with %2").arg(what, c.wrong)));
        };
        Outcome c = s.reading();  // at a new integration time: two exposures
        QCOMPARE(c.result, ERRORCODE(EC_Success));
        own(c, "the first reading");
        const Outcome before = s.reading();
        QCOMPARE(before.result, ERRORCODE(EC_Success));
        own(before, "the second reading");

        scoped.emulator.addFault(fault);
        switch (operation) {
        case Reading: c = s.reading(); break;
        case FirmwareGet: c = s.firmware(); break;
        default: c = s.rom(operation == ModuleRomGet, kFaultedProbe); break;
        }
        QCOMPARE(c.result, ERRORCODE(result));
        own(c, "the operation that met the fault");
        if (reopen) {
            QCOMPARE(s.close(), ERRORCODE(EC_Success));
            QCOMPARE(s.open(), ERRORCODE(EC_Success));
        }

        c = s.offset();
        QCOMPARE(c.result, ERRORCODE(EC_Success));
        own(c, "the ADC offset after the fault");
        c = s.firmware();
        QCOMPARE(c.result, ERRORCODE(EC_Success));
        own(c, "the firmware version after the fault");
        for (bool module : {false, true}) {
            c = s.rom(module, kLaterProbe);
            QCOMPARE(c.result, ERRORCODE(EC_Success));
            own(c, "a ROM read after the fault");
        }
        for (int i = 0; i < 3; ++i) {
            c = s.reading();
            QCOMPARE(c.result, ERRORCODE(EC_Success));
            own(c, "a reading after the fault");
        }
        // The last of them waited as the one before the fault did, and took as long.
        QCOMPARE(describe(c.sleeps), describe(before.sleeps));
        QCOMPARE(c.tookUs, before.tookUs);
    }

    // An instrument that answers is paced as the device defines it: kind 0 waits the integration time
    // and looks at the queue every millisecond until the frame is there (2 ms of read-out on the
    // emulator), kind 1 waits the integration time and reads. Emptying the path before the
    // command adds no pause: kind 0's flush and look take no time, kind 1's short read takes the
    // one millisecond it waits for what is left over (found nothing).
    void anAnsweringInstrumentWaitsNoLonger_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sleeps");
        QTest::addColumn<quint64>("tookUs");
        QTest::newRow("kind 0") << 0 << "2000,1,1" << quint64(2002000);
        QTest::newRow("kind 1") << 1 << "2000" << quint64(2003000);
    }
    void anAnsweringInstrumentWaitsNoLonger()
    {
        QFETCH(int, kind);
        QFETCH(QString, sleeps);
        QFETCH(quint64, tookUs);
        ScopedEmulator scoped;
        DeviceOptions options;
        options.exposureStep = 1.0;
        EmulatedDevice& device = scoped.emulator.addDevice(kind, options);
        writeScene(device, {});
        Session s(kind, scoped.emulator, device);
        QCOMPARE(s.reading().result, ERRORCODE(EC_Success));
        for (int i = 0; i < 3; ++i) {
            const Outcome c = s.reading();
            QCOMPARE(c.result, ERRORCODE(EC_Success));
            QVERIFY(c.wrong.isEmpty());
            QCOMPARE(describe(c.sleeps), sleeps);
            QCOMPARE(c.tookUs, tookUs);
        }
    }
};

QV_TEST_MAIN_CORE(TestAnswers)
#include "tst_answers.moc"
