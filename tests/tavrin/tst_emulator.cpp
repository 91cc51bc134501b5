// The device emulator through the library's own transports and command tables: both kinds answer
// a scripted exchange byte for byte, keep their ROMs the way their memories do, deliver frames
// built from the ROM images, and follow their fault script.
#include "commandtable.h"
#include "romimage.h"
#include "spectrometeremulator.h"
#include "testenv.h"
#include "transport.h"

#include <QtTest>

#include <cstring>

using namespace tavrin;
using namespace tavrinemu;

namespace {

// Renders bytes as lowercase hex text so that a mismatch in a QCOMPARE shows readable bytes; the
// overload below does the same for a raw pointer and length, such as a receive buffer.
QByteArray hex(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())).toHex(); }
QByteArray hex(const uint8_t* p, uint32_t n) { return QByteArray(reinterpret_cast<const char*>(p), int(n)).toHex(); }

// Overwrites ROM bytes starting at offset `at` with the whole image; the caller must pick an
// offset where `at` plus the image size stays inside the ROM.
void place(Bytes& rom, uint32_t at, const Bytes& image)
{
    std::copy(image.begin(), image.end(), rom.begin() + at);
}

// One open device: its transport handle and its own copy of the command table.
struct Session {
    // Device kind, 0 or 1 in these tests; it picks the transport and the command table.
    uint32_t kind;
    const Transport* transport;
    void* handle = nullptr;
    CommandRecord* table = nullptr;
    // Kept instead of checked so that each test can assert the open result itself.
    ERRORCODE openResult;

    // The transport is opened before the command table is copied. A failed open still leaves a
    // table, and the destructor frees it.
    Session(uint32_t k, uint32_t index = 0) : kind(k), transport(transportForKind(k))
    {
        openResult = transport->open(index, &handle);
        copyCommandTable(&table, kind);
    }
    // The handle is closed only if the open produced one, so a failed open is not closed a second
    // time.
    ~Session()
    {
        freeCommandTable(table, kind);
        if (handle)
            transport->close(handle);
    }
    // Fills the record's encoder fields in the order given and leaves any later fields as they
    // were. Because the table is this session's own copy, values from an earlier run of the same
    // record persist. executeCommand then sends the record and decodes the reply into
    // decoderFields.
    ERRORCODE run(uint32_t index, std::initializer_list<uintptr_t> args = {})
    {
        CommandRecord& r = table[index];
        uint32_t i = 0;
        for (uintptr_t a : args)
            r.encoderFields[i++].value = a;
        return executeCommand(&r, handle, transport);
    }
    // Reads a value decoded by the last run of that record; it is only meaningful after run
    // returned 0.
    uintptr_t field(uint32_t index, uint32_t f = 0) const { return table[index].decoderFields[f].value; }
    // A ROM read the way the library reads ROM: request, pause, then read with retries.
    ERRORCODE readRom(uint32_t index, uint32_t address, uint32_t length, uint8_t* out)
    {
        // The arguments go in as length first, then address. This order shows in the exchange
        // below: a 224-byte read at 0 goes out as "52e000000000".
        const ERRORCODE rc = run(index, {length, address});
        if (rc)
            return rc;
        // The pause goes through the platform's sleep, which the emulator counts as virtual time,
        // not real time.
        platform()->sleepMs(10);
        return transport->read(handle, out, length, 99);
    }
    ERRORCODE writeRom(uint32_t index, uint32_t address, const Bytes& data)
    {
        // The write is announced with the data's size and address first; only then are the data
        // bytes sent as a separate transport write.
        const ERRORCODE rc = run(index, {data.size(), address});
        if (rc)
            return rc;
        platform()->sleepMs(5);
        return transport->write(handle, data.data(), uint32_t(data.size()), 0);
    }
};

// One hex string per command the device received, in arrival order, so a whole exchange can be
// compared byte for byte.
QStringList received(const EmulatedDevice& d)
{
    QStringList out;
    for (const auto& c : d.received)
        out << QString::fromLatin1(hex(c.bytes));
    return out;
}

// An erased configuration code has bit 0 set (module ROM inside the spectrometer ROM): give the
// device a spectrometer record whose configuration keeps the module ROM apart.
void separateModuleRom(EmulatedDevice& d)
{
    romimage::SpectrometerInformation info;
    // Clearing bit 0 makes the device read module records from moduleRom rather than from the
    // spectrometer ROM.
    info.configuration = 0;
    // The record goes to the offset that the layout of this device's kind gives for spectrometer
    // information.
    place(d.spectrometerRom, romimage::layoutForKind(d.kind()).spectrometerInformation,
          romimage::spectrometerInformation(info));
}

// Light grows linearly with wavelength: at 400 nm a pixel gains 400 counts per millisecond.
double light(double nm) { return nm; }  // counts per millisecond

} // namespace

class TestEmulator : public QObject
{
    Q_OBJECT

private slots:
    void kind0Exchange()
    {
        ScopedEmulator scoped;
        DeviceOptions options;
        // On kind 0 the version is sent as two bytes, low byte first: 0x0301 arrives as "0103", as
        // the raw receive buffer check below shows.
        options.firmwareVersion = 0x0301;
        options.firmwareBuild = 0x01020304;
        EmulatedDevice& d = scoped.emulator.addDevice(0, options);
        romimage::SpectrometerInformation info;
        info.serialNumber = "K0-42";
        const Bytes image = romimage::spectrometerInformation(info);
        // The image sits at address 0, so the 224-byte read at address 0 must return it unchanged.
        place(d.spectrometerRom, 0, image);

        uint32_t count = 0;
        QCOMPARE(siUsbCountDevices(&count), ERRORCODE(0));
        QCOMPARE(count, 1u);
        Session s(0);
        QCOMPARE(s.openResult, ERRORCODE(0));

        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(0));
        QCOMPARE(hex(s.table[CmdGetFirmwareVersion].rxBuffer, 2), QByteArray("0103"));
        QCOMPARE(s.field(CmdGetFirmwareVersion), uintptr_t(0x0301));
        QCOMPARE(s.run(CmdGetFirmwareBuildNumber), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetFirmwareBuildNumber), uintptr_t(0x01020304));
        QCOMPARE(s.run(CmdSetAdcOffset, {0x0123}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetAdcOffset), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetAdcOffset), uintptr_t(0x0123));
        QCOMPARE(s.run(CmdSetAdcGain, {5}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetAdcGain), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetAdcGain), uintptr_t(5));
        QCOMPARE(s.run(CmdSetExternalPort, {1}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetExternalPort), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetExternalPort), uintptr_t(1));
        QCOMPARE(s.run(CmdSetTriggerIo, {1, 2}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetTriggerIo), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetTriggerIo, 0), uintptr_t(1));
        QCOMPARE(s.field(CmdGetTriggerIo, 1), uintptr_t(2));

        uint8_t rom[224];
        QCOMPARE(s.readRom(CmdReadSpectrometerRom, 0, 224, rom), ERRORCODE(0));
        QCOMPARE(hex(rom, 224), hex(image));
        // Two bytes written at 0x10 and read back show that a write lands where it was addressed:
        // 'A' and 'B' read back as "4142".
        QCOMPARE(s.writeRom(CmdWriteSpectrometerRom, 0x10, {'A', 'B'}), ERRORCODE(0));
        QCOMPARE(s.readRom(CmdReadSpectrometerRom, 0x10, 2, rom), ERRORCODE(0));
        QCOMPARE(hex(rom, 2), QByteArray("4142"));

        // Each kind 0 command is a single opcode byte followed by its arguments, low byte first.
        // For example, setting the ADC offset to 0x0123 sends "6f2301", and a trigger setting of
        // 1, 2 sends "690102".
        QCOMPARE(received(d), (QStringList{"56", "42", "6f2301", "4f00", "6705", "4700", "6501",
                                           "45", "690102", "49", "52e000000000", "570200100000",
                                           "520200100000"}));
    }

    void kind1Exchange()
    {
        ScopedEmulator scoped;
        DeviceOptions options;
        options.firmwareVersion = 0x0204;
        EmulatedDevice& d = scoped.emulator.addDevice(1, options);
        Session s(1);
        QCOMPARE(s.openResult, ERRORCODE(0));

        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(0));
        // Kind 1 answers with 32-bit little-endian words: 0x0204 arrives as "04020000".
        QCOMPARE(hex(s.table[CmdGetFirmwareVersion].rxBuffer, 4), QByteArray("04020000"));
        QCOMPARE(s.field(CmdGetFirmwareVersion), uintptr_t(0x0204));
        const uint32_t channels[4] = {10, 20, 30, 40};
        // On kind 1 the ADC offset argument is a pointer to four channel values, and each goes out
        // as its own 32-bit word.
        QCOMPARE(s.run(CmdSetAdcOffset, {reinterpret_cast<uintptr_t>(channels)}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetAdcOffset), ERRORCODE(0));
        for (uint32_t i = 0; i < 4; ++i)
            QCOMPARE(s.field(CmdGetAdcOffset, i), uintptr_t(channels[i]));
        QCOMPARE(s.run(CmdSetTriggerIo, {3, 4}), ERRORCODE(0));
        // Field 1 is given a marker value first, so the zero checked below shows that the decoder
        // cleared it and did not just leave it untouched.
        s.table[CmdGetTriggerIo].decoderFields[1].value = 0xDEAD;
        QCOMPARE(s.run(CmdGetTriggerIo), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetTriggerIo, 0), uintptr_t(3));
        QCOMPARE(s.field(CmdGetTriggerIo, 1), uintptr_t(0));  // one word arrived for two fields
        // 250000 goes out as "90d00300", the little-endian form of 0x0003D090.
        QCOMPARE(s.run(CmdSetIntegrationTime, {250000}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetIntegrationTime), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetIntegrationTime), uintptr_t(250000));
        QCOMPARE(s.run(CmdSetRunningAverage, {8}), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetRunningAverage), ERRORCODE(0));
        QCOMPARE(s.field(CmdGetRunningAverage), uintptr_t(8));
        QCOMPARE(s.run(27), ERRORCODE(0));  // "SG" before any "sg": two zero words
        QCOMPARE(hex(s.table[27].rxBuffer, 8), QByteArray("0000000000000000"));

        // Every kind 1 command begins with the same two bytes, then a two-letter name, then its
        // arguments as 32-bit little-endian words.
        QCOMPARE(received(d),
                 (QStringList{"094f4656", "094f616f0a000000140000001e00000028000000", "094f414f",
                              "094f74690300000004000000", "094f5449", "094f697490d00300",
                              "094f4954", "094f727608000000", "094f5256", "094f5347"}));
    }

    void romMemories_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("afterTwoWrites");  // 0xF0 then 0x0F at one address
        // The EEPROM keeps the last value written, so 0xF0 then 0x0F reads back 0x0F. The NOR
        // memory can only clear bits, so 0xF0 AND 0x0F gives 0x00.
        QTest::newRow("kind 0 EEPROM: the last write wins") << 0 << QByteArray("0f");
        QTest::newRow("kind 1 NOR: a write only clears bits") << 1 << QByteArray("00");
    }
    void romMemories()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, afterTwoWrites);
        ScopedEmulator scoped;
        EmulatedDevice& d = scoped.emulator.addDevice(kind);
        Session s{uint32_t(kind)};
        QCOMPARE(s.writeRom(CmdWriteModuleRom, 0x1010, {0xF0}), ERRORCODE(0));
        QCOMPARE(s.writeRom(CmdWriteModuleRom, 0x1010, {0x0F}), ERRORCODE(0));
        // The device's memory is read directly, not over the transport, so this checks what was
        // stored rather than what a read returns.
        QCOMPARE(hex(&d.moduleRom[0x1010], 1), afterTwoWrites);
        // Sector erase: the 4096-byte sector holding the address, nothing else.
        d.moduleRom[0x0FFF] = 0x11;
        d.moduleRom[0x2000] = 0x22;
        // Address 0x1800 lies in the sector 0x1000..0x1FFF. That sector holds 0x1010, which is
        // erased, but not 0x0FFF or 0x2000, which keep their values.
        QCOMPARE(s.run(CmdEraseModuleRomSector, {0x1800, 0}), ERRORCODE(0));
        QCOMPARE(int(d.moduleRom[0x1010]), 0xFF);
        QCOMPARE(int(d.moduleRom[0x0FFF]), 0x11);
        QCOMPARE(int(d.moduleRom[0x2000]), 0x22);
        QCOMPARE(s.run(CmdEraseModuleRom), ERRORCODE(0));
        QCOMPARE(int(d.moduleRom[0x0FFF]), 0xFF);
        QCOMPARE(int(d.moduleRom[0x2000]), 0xFF);
        // Only kind 1 is given a spectrometer ROM erase here. Offset 0x60000 is where its
        // spectrometer record is placed in the other tests.
        if (kind == 1) {
            d.spectrometerRom[0x60000] = 0;
            QCOMPARE(s.run(CmdEraseSpectrometerRom), ERRORCODE(0));
            QCOMPARE(int(d.spectrometerRom[0x60000]), 0xFF);
        }
    }

    void moduleInsideSpectrometerRom()
    {
        ScopedEmulator scoped;
        EmulatedDevice& d = scoped.emulator.addDevice(1);
        romimage::SpectrometerInformation info;
        // With bit 0 set, the module record is taken from the spectrometer ROM at 0x70000, so the
        // frame size of 100 comes from there.
        info.configuration = 1;
        place(d.spectrometerRom, 0x60000, romimage::spectrometerInformation(info));
        romimage::SpectromoduleInformation module;
        module.frameSize = 100;
        place(d.spectrometerRom, 0x70000, romimage::spectromoduleInformation(module));
        QCOMPARE(d.frameSize(), 100u);
        info.configuration = 0;
        place(d.spectrometerRom, 0x60000, romimage::spectrometerInformation(info));
        // Once bit 0 is cleared, the separate module ROM is used. It is still erased, so the
        // erased default frame size applies.
        QCOMPARE(d.frameSize(), d.options().frameSizeWhenErased);  // module ROM itself is erased
    }

    void frames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("integrationUs");
        QTest::addColumn<double>("slope");
        QTest::addColumn<int>("pixel0");  // expected counts of pixel 0; each pixel adds 2 x time in ms
        // dark = slope x t(us) + 500; light = wavelength (400 + 2 p nm) x t(ms)
        QTest::newRow("kind 0, 1 ms") << 0 << 1000u << 0.0 << 900;
        QTest::newRow("kind 1, 100 us, dark grows with time") << 1 << 100u << 1.0 << 640;
    }
    void frames()
    {
        QFETCH(int, kind);
        QFETCH(quint32, integrationUs);
        QFETCH(double, slope);
        QFETCH(int, pixel0);
        ScopedEmulator scoped;
        DeviceOptions options;
        options.light = light;
        EmulatedDevice& d = scoped.emulator.addDevice(kind, options);
        // The module ROM must be kept apart; otherwise the records placed below in moduleRom would
        // not be the ones read.
        separateModuleRom(d);
        const auto layout = romimage::layoutForKind(kind);
        romimage::SpectromoduleInformation module;
        module.frameSize = 16;
        place(d.moduleRom, 0, romimage::spectromoduleInformation(module));
        romimage::WavelengthCalibration wl;
        // Wavelength 400 + 2p nm, so pixel p gains an extra 2p counts per millisecond on top of
        // pixel 0.
        wl.coefficients = {400, 2, 0, 0, 0, 0};
        place(d.moduleRom, layout.wavelength, romimage::wavelengthCalibration(wl));
        romimage::BackgroundCalibration bg;
        bg.pixels.assign(16, {slope, 500.0});
        place(d.moduleRom, layout.background, romimage::backgroundCalibration(bg));

        Session s{uint32_t(kind)};
        const uint64_t start = scoped.emulator.nowUs();
        if (kind == 0) {
            QCOMPARE(s.run(CmdStartAcquisition, {integrationUs}), ERRORCODE(0));
        } else {
            QCOMPARE(s.run(CmdSetIntegrationTime, {integrationUs}), ERRORCODE(0));
            // Kind 1 sets the time first, then writes the first four bytes of record 0's transmit
            // buffer straight to the transport, bypassing executeCommand.
            QCOMPARE(s.transport->write(s.handle, s.table[0].txBuffer, 4, 0), ERRORCODE(0));
        }
        // Sixteen pixels, each two bytes, low byte first, as the decoding below shows.
        uint8_t frame[32];
        QCOMPARE(s.transport->read(s.handle, frame, 32, 99), ERRORCODE(0));
        QCOMPARE(d.exposures, 1);
        QCOMPARE(d.frameExposuresUs, std::vector<uint32_t>{integrationUs});
        // The frame came no earlier than the exposure's end.
        QVERIFY(scoped.emulator.nowUs() - start >= integrationUs);
        for (int p = 0; p < 16; ++p) {
            const int counts = frame[2 * p] | frame[2 * p + 1] << 8;
            // Example for kind 1 at pixel 3: 640 + 2 x 3 x 100 / 1000 = 640.6, which qRound makes
            // 641.
            QCOMPARE(counts, qRound(pixel0 + 2.0 * p * integrationUs / 1000.0));
        }
    }

    void noiseFromTheSeed()
    {
        ScopedEmulator scoped;
        DeviceOptions options;
        options.noise = 20;
        options.seed = 7;
        // Both ROMs are erased, so the frame size comes from this option: 64 pixels.
        options.frameSizeWhenErased = 64;
        EmulatedDevice& a = scoped.emulator.addDevice(0, options);
        EmulatedDevice& b = scoped.emulator.addDevice(0, options);
        options.seed = 8;
        EmulatedDevice& c = scoped.emulator.addDevice(0, options);
        a.generateFrame(1000);
        b.generateFrame(1000);
        c.generateFrame(1000);
        // The same seed with the same options must give identical noise, and a different seed must
        // give different noise.
        QCOMPARE(a.lastFrame, b.lastFrame);
        QVERIFY(a.lastFrame != c.lastFrame);
        for (float v : a.lastFrame)
            QVERIFY(v >= 980 && v <= 1020);  // erased ROM: the default dark level 1000
    }

    void piecewiseWavelengths()
    {
        ScopedEmulator scoped;
        EmulatedDevice& d = scoped.emulator.addDevice(0);
        separateModuleRom(d);
        romimage::WavelengthCalibration wl;
        wl.samples = {{100, 400.0}, {200, 500.0}, {300, 650.0}};
        // A first coefficient of -1 makes the samples, not the polynomial, decide the wavelengths.
        wl.coefficients = {-1, 0, 0, 0, 0, 0};
        place(d.moduleRom, 0x200, romimage::wavelengthCalibration(wl));
        // Pixel 0 extends the first segment backwards at 1 nm per pixel, giving 300. Pixel 250
        // lies on the 1.5 nm per pixel segment, giving 500 + 75 = 575. Pixel 400 extends the last
        // segment, giving 650 + 150 = 800.
        QCOMPARE(d.pixelWavelength(0), 300.0);
        QCOMPARE(d.pixelWavelength(250), 575.0);
        QCOMPARE(d.pixelWavelength(400), 800.0);
    }

    void faultScript_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        QTest::addColumn<quint32>("amount");
        QTest::addColumn<quint32>("result");
        auto row = [](const char* name, int kind, Call call, const char* command, Fault fault,
                      quint32 amount, quint32 result) {
            QTest::newRow(name) << kind << int(call) << QString(command) << int(fault) << amount << result;
        };
        row("kind 0 short reply", 0, Call::Command, "V", Fault::ShortReply, 1, EC_TransferFailed);
        row("kind 0 surplus reply", 0, Call::Command, "V", Fault::SurplusReply, 2, EC_TransferFailed);
        row("kind 0 reply later than the delay", 0, Call::Command, "V", Fault::LateReply, 150, EC_TransferFailed);
        // A 50 ms delay is still accepted and 150 ms is not, so kind 0's wait for a reply lies
        // between the two.
        row("kind 0 late reply within the delay", 0, Call::Command, "V", Fault::LateReply, 50, 0);
        row("kind 0 no reply", 0, Call::Command, "V", Fault::NoReply, 0, EC_TransferFailed);
        // The bridge status 0x10 comes back with the top bit set, as 0x80000010.
        row("kind 0 bridge status on write", 0, Call::BridgeWrite, "", Fault::Status, 0x10, 0x80000010u);
        row("kind 0 bridge write accepted in part", 0, Call::BridgeWrite, "", Fault::Partial, 0, EC_TransferFailed);
        row("kind 0 device vanishes", 0, Call::BridgeQueue, "", Fault::Vanish, 0, 0x80000004u);
        row("kind 1 short reply times out", 1, Call::Command, "FV", Fault::ShortReply, 2, EC_TransferFailed);
        // On kind 1 a read that returns only part of the data is continued until it is complete,
        // so the command still succeeds.
        row("kind 1 partial read is continued", 1, Call::ScanRead, "", Fault::Partial, 1, 0);
        row("kind 1 write times out", 1, Call::ScanWrite, "", Fault::TimeOut, 0, EC_TransferFailed);
        row("kind 1 read fails", 1, Call::ScanRead, "", Fault::Fail, 0, EC_TransferFailed);
        row("kind 1 device vanishes on the command", 1, Call::Command, "FV", Fault::Vanish, 0, EC_TransferFailed);
    }
    void faultScript()
    {
        QFETCH(int, kind);
        QFETCH(int, call);
        QFETCH(QString, command);
        QFETCH(int, fault);
        QFETCH(quint32, amount);
        QFETCH(quint32, result);
        ScopedEmulator scoped;
        EmulatedDevice& d = scoped.emulator.addDevice(kind);
        Session s{uint32_t(kind)};
        // The second field is which matching call the fault hits. Counting starts when the rule is
        // added and only counts calls of this kind and command name.
        scoped.emulator.addFault({Call(call), 1, Fault(fault), amount, command.toStdString()});
        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(result));
        if (result == 0)
            QCOMPARE(s.field(CmdGetFirmwareVersion), uintptr_t(d.options().firmwareVersion));
        // After a vanish the device is marked absent, and a fresh count through the transport no
        // longer finds it.
        if (Fault(fault) == Fault::Vanish) {
            QVERIFY(!d.present);
            uint32_t count = 99;
            QCOMPARE(s.transport->countDevices(&count), ERRORCODE(0));
            QCOMPARE(count, 0u);
        }
    }

    void faultOnTheNthCallOnly()
    {
        ScopedEmulator scoped;
        scoped.emulator.addDevice(0);
        Session s(0);
        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(0));  // before the rule: not counted
        // Trace of this rule: the next "V" is the first counted and passes. The build number
        // request does not match. The second "V" gets no reply and fails. The third passes again,
        // so the rule fires once.
        scoped.emulator.addFault({Call::Command, 2, Fault::NoReply, 0, "V"});
        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(0));
        QCOMPARE(s.run(CmdGetFirmwareBuildNumber), ERRORCODE(0));  // another command: not counted
        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(EC_TransferFailed));
        QCOMPARE(s.run(CmdGetFirmwareVersion), ERRORCODE(0));
    }

    void timeOutsCostVirtualTime()
    {
        ScopedEmulator scoped;
        scoped.emulator.addDevice(1);
        Session s(1);
        scoped.emulator.addFault({Call::ScanRead, 1, Fault::TimeOut, 0, ""});
        QElapsedTimer real;
        real.start();
        const uint64_t before = scoped.emulator.nowUs();
        uint8_t rom[16];
        // The read times out once, and that ends it: its retries are not waited through.
        QCOMPARE(s.readRom(CmdReadSpectrometerRom, 0x60000, 16, rom), ERRORCODE(EC_TransferFailed));
        const uint64_t waited = scoped.emulator.nowUs() - before;
        // The timeout advances the emulator's clock by about a minute, plus the 10 ms pause in
        // readRom. The real elapsed time must stay under five seconds.
        QVERIFY2(waited >= 60000000u && waited < 61000000u, qPrintable(QString::number(waited)));
        QVERIFY(real.elapsed() < 5000);
    }

    void handlesAreClosed()
    {
        ScopedEmulator scoped;
        // The foreign file is not counted, so only the two kind 1 devices make up the count of 2.
        scoped.emulator.addForeignScanFile(0, 0x1234, 1);
        scoped.emulator.addDevice(1, {}, 4);
        scoped.emulator.addDevice(1, {}, 9);
        uint32_t count = 0;
        QCOMPARE(usbScanCountDevices(&count), ERRORCODE(0));
        QCOMPARE(count, 2u);
        QCOMPARE(scoped.emulator.openHandles(), 0);
        void* handle = nullptr;
        // With two devices the valid indices are 0 and 1. Index 2 fails and must leave no handle
        // open.
        QCOMPARE(usbScanOpen(2, &handle), ERRORCODE(EC_NoDevice));
        QCOMPARE(scoped.emulator.openHandles(), 0);
        QCOMPARE(usbScanOpen(1, &handle), ERRORCODE(0));
        QCOMPARE(scoped.emulator.openHandles(), 1);
        QCOMPARE(usbScanClose(handle), ERRORCODE(0));
        QCOMPARE(scoped.emulator.openHandles(), 0);
    }
};

QV_TEST_MAIN_CORE(TestEmulator)
#include "tst_emulator.moc"
