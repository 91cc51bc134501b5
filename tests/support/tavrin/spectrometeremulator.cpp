/*
 * Emulates spectrometers of two kinds behind the tavrin platform seam: kind-0 devices are reached
 * through the bridge calls, and kind-1 devices through numbered scan files. Bytes that a write
 * delivers go to receive(), which cuts them into commands, logs each in `received` and executes
 * it. Executing a command either changes device state or queues a reply stamped with an arrival
 * time on the virtual clock m_nowUs. Reads take only the replies that have arrived by then, and
 * the clock moves only through sleepMs, time-outs and reads that wait for a reply. Fault rules,
 * keyed by call name plus command and counted per key, bend single calls or replies, while frames
 * are computed from the calibration data held in the emulated ROMs.
 */
#include "spectrometeremulator.h"

#include "romimage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

namespace tavrinemu {

namespace {

// Erase granularity of eraseSector: an address is rounded down to a multiple of 4096, so address
// 5000 erases bytes 4096 to 8191.
constexpr uint32_t kSectorSize = 4096;
// A frame size read from the module image counts only if it lies in 1..2095; anything else, erased
// 0xFFFF included, falls back to the frameSizeWhenErased option.
constexpr uint32_t kMaxFrameSize = 2095;
// Filler appended to a reply by a SurplusReply fault, `amount` times.
constexpr uint8_t kSurplusByte = 0xEE;

// Kind 0 gets a 64 KiB spectrometer ROM and kind 1 a 512 KiB one; both ROMs start out filled with
// 0xFF.
size_t spectrometerRomSize(int kind) { return kind == 0 ? 0x10000 : 0x80000; }
constexpr size_t kModuleRomSize = 0x10000;

// Bytes of a kind-0 command (opcode included), by opcode.
int kind0Length(uint8_t opcode)
{
    // The length counts the opcode itself, so 'R' is the opcode plus two 16-bit arguments, 6
    // bytes; 0 marks a byte that parseOne drops.
    switch (opcode) {
    case 'S': case 'o': case 'A': case 'i': return 3;
    case 'O': case 'G': case 'g': case 'e': return 2;
    case 'R': case 'W': case 'r': case 'w': return 6;
    case 'E': case 'V': case 'B': case 'a': case 'I': return 1;
    default: return 0;
    }
}

// u32 fields of a kind-1 command, by its letters; -1 when unknown.
int kind1Fields(const std::string& letters)
{
    // A kind-1 command is a 4-byte header followed by this many 32-bit arguments, so "RR" takes 4
    // + 4*2 = 12 bytes and "SQ" takes 4.
    static const std::map<std::string, int> fields = {
        {"SQ", 0}, {"ao", 4}, {"AO", 0}, {"ag", 4}, {"AG", 0}, {"RR", 2}, {"wr", 2}, {"em", 0},
        {"ep", 1}, {"EP", 0}, {"FV", 0}, {"FB", 0}, {"RM", 2}, {"wm", 2}, {"ec", 0}, {"es", 2},
        {"ti", 2}, {"TI", 0}, {"it", 1}, {"IT", 0}, {"av", 1}, {"AV", 0}, {"rv", 1}, {"RV", 0},
        {"bc", 1}, {"BC", 0}, {"sg", 2}, {"SG", 0}, {"la", 1}, {"LA", 0}, {"ii", 1}, {"II", 0},
        {"bg", 1}, {"BG", 0}, {"sr", 1}, {"SR", 0},
    };
    auto it = fields.find(letters);
    return it == fields.end() ? -1 : it->second;
}

std::string callName(Call call)
{
    // Indexed by the numeric value of Call, so the order here follows that enum; the names build
    // the keys for fault counting.
    static const char* names[] = {"BridgeCount", "BridgeOpen", "BridgeClose", "BridgeWrite",
                                  "BridgeRead", "BridgeQueue", "ScanOpen", "ScanDescriptor",
                                  "ScanWrite", "ScanRead", "Command", "BridgeFlush", "ScanLeftover"};
    return names[int(call)];
}

// Low byte first, and bytes above `bytes` are dropped: 0x1234 with 2 bytes gives 0x34 0x12.
void appendLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Bytes past the end of the ROM read as 0xFF, like erased flash, so reading 4 bytes two before the
// end gives two ROM bytes and then FF FF.
Bytes romRead(const Bytes& rom, uint32_t address, uint32_t length)
{
    Bytes out(length, 0xFF);
    for (uint32_t i = 0; i < length; ++i) {
        if (size_t(address) + i < rom.size())
            out[i] = rom[address + i];
    }
    return out;
}

// Rounds the address down to its sector, and stops at the end of the ROM when the last sector is
// cut short.
void eraseSector(Bytes& rom, uint32_t address)
{
    const size_t start = address / kSectorSize * kSectorSize;
    for (size_t i = start; i < start + kSectorSize && i < rom.size(); ++i)
        rom[i] = 0xFF;
}

} // namespace

// Codes up to 1000 count milliseconds, and larger codes count whole seconds from 2 on: 1000 gives
// 1,000,000 µs and 1001 gives 2,000,000 µs.
uint32_t exposureMicroseconds(uint16_t code)
{
    return code <= 1000 ? uint32_t(code) * 1000u : (uint32_t(code) - 999u) * 1000000u;
}

// ---------------------------------------------------------------------------------------------
EmulatedDevice::EmulatedDevice(int kind, const DeviceOptions& options)
    : spectrometerRom(spectrometerRomSize(kind), 0xFF),
      moduleRom(kModuleRomSize, 0xFF),
      m_kind(kind),
      m_options(options),
      m_noise(options.seed)
{
}

// Reads the 32-bit word 4 bytes into the spectrometer-information block; `.at` throws when that
// address lies outside the ROM. Bit 0 of this code decides where moduleImage looks.
uint32_t EmulatedDevice::configurationCode() const
{
    const auto layout = romimage::layoutForKind(m_kind);
    return romimage::getU32(&spectrometerRom.at(layout.spectrometerInformation + 4));
}

// With bit 0 set, the module data sits inside the spectrometer ROM at moduleBase; otherwise it is
// the separate module ROM. Only the first byte is bounds-checked, and null comes back when even
// that is out of range.
uint8_t* EmulatedDevice::moduleImage(uint32_t offset)
{
    if (configurationCode() & 1u) {
        const size_t at = size_t(romimage::layoutForKind(m_kind).moduleBase) + offset;
        return at < spectrometerRom.size() ? &spectrometerRom[at] : nullptr;
    }
    return offset < moduleRom.size() ? &moduleRom[offset] : nullptr;
}

// The const_cast is needed only because moduleImage is non-const; nothing is written through it.
// The size is the 16-bit value at byte 256 of the module image.
uint32_t EmulatedDevice::frameSize() const
{
    auto* self = const_cast<EmulatedDevice*>(this);
    const uint8_t* info = self->moduleImage(0);
    const uint32_t size = info ? romimage::getU16(info + 256) : 0xFFFF;
    return size >= 1 && size <= kMaxFrameSize ? size : m_options.frameSizeWhenErased;
}

// If the decimal at byte 208 is not -1, six coefficients at 208 + 8k give a degree-5 polynomial in
// the pixel index, evaluated from the highest term down. Otherwise the wavelength is interpolated
// through a sample table of (pixel, wavelength) pairs at 8 + 8i and 12 + 8i, whose count is at
// byte 4.
double EmulatedDevice::pixelWavelength(uint32_t pixel) const
{
    auto* self = const_cast<EmulatedDevice*>(this);
    const auto layout = romimage::layoutForKind(m_kind);
    const uint8_t* cal = self->moduleImage(layout.wavelength);
    if (!cal)
        return 0.0;
    const double c0 = romimage::romDecimalValue(cal + 208);
    const double x = pixel;
    if (c0 != -1.0) {
        double value = 0.0;
        for (int k = 5; k >= 0; --k)
            value = value * x + romimage::romDecimalValue(cal + 208 + 8 * k);
        return value;
    }
    // Straight lines through the samples; the ends extend the outer segments.
    const int n = std::min<int>(cal[4], 25);
    if (n < 2)
        return 0.0;
    // The segment advances while x is at or past the next sample's pixel, but never beyond n-2.
    // With samples at pixels 0, 100 and 200, x = 150 and x = 250 both use segment 1, so the latter
    // extrapolates along it.
    int segment = 0;
    while (segment < n - 2 && x >= romimage::fixedPointValue(cal + 8 + 8 * (segment + 1)))
        ++segment;
    const double p0 = romimage::fixedPointValue(cal + 8 + 8 * segment);
    const double w0 = romimage::fixedPointValue(cal + 12 + 8 * segment);
    const double p1 = romimage::fixedPointValue(cal + 8 + 8 * (segment + 1));
    const double w1 = romimage::fixedPointValue(cal + 12 + 8 * (segment + 1));
    return w0 + (w1 - w0) / (p1 - p0) * (x - p0);
}

// The dark level is linear in integration time for each pixel, with the slope at 8 + 8p and the
// intercept at 12 + 8p. It falls back to the darkLevel option when the image is absent, when the
// count at byte 4 is 2096 or more (erased 0xFFFF included), or when the pixel is past the count.
double EmulatedDevice::darkCounts(uint32_t pixel, uint32_t integrationUs) const
{
    auto* self = const_cast<EmulatedDevice*>(this);
    const uint8_t* cal = self->moduleImage(romimage::layoutForKind(m_kind).background);
    if (!cal)
        return m_options.darkLevel;
    const uint32_t n = romimage::getU16(cal + 4);
    if (n >= 2096 || pixel >= n)
        return m_options.darkLevel;
    const double slope = romimage::fixedPointValue(cal + 8 + 8 * pixel);
    const double intercept = romimage::fixedPointValue(cal + 12 + 8 * pixel);
    return slope * integrationUs + intercept;
}

// Matches a stored frame by exact element-wise float equality and returns the index of the first
// match, or -1.
int EmulatedDevice::frameOf(const std::vector<float>& values) const
{
    for (size_t i = 0; i < framesSent.size(); ++i) {
        if (framesSent[i] == values)
            return int(i);
    }
    return -1;
}

// Each pixel is dark + step + light(wavelength) × integration in ms + noise, then passed through
// `response`, rounded, clamped to 0..65535 and stored as 16-bit little-endian. Example: dark 100,
// no step or noise, light 2 per ms at 10,000 µs gives 120 counts. Each frame and its exposure are
// recorded.
Bytes EmulatedDevice::generateFrame(uint32_t integrationUs)
{
    const uint32_t size = frameSize();
    // The distribution is rebuilt for each frame, but the engine m_noise persists and is seeded
    // from options.seed, so a given seed repeats the same noise sequence.
    std::uniform_real_distribution<double> noise(-m_options.noise, m_options.noise);
    // The step grows with the frames already sent, so successive frames drift by exposureStep
    // each.
    const double step = m_options.exposureStep * double(framesSent.size());
    Bytes frame;
    frame.reserve(size * 2);
    lastFrame.assign(size, 0.0f);
    for (uint32_t p = 0; p < size; ++p) {
        double value = darkCounts(p, integrationUs) + step;
        if (m_options.light)
            value += m_options.light(pixelWavelength(p)) * (integrationUs / 1000.0);
        if (m_options.noise > 0)
            value += noise(m_noise);
        if (m_options.response)
            value = m_options.response(value);
        const uint16_t counts = uint16_t(std::clamp(std::round(value), 0.0, 65535.0));
        lastFrame[p] = counts;
        appendLe(frame, counts, 2);
    }
    framesSent.push_back(lastFrame);
    frameExposuresUs.push_back(integrationUs);
    return frame;
}

// ---------------------------------------------------------------------------------------------
SpectrometerEmulator::SpectrometerEmulator() = default;
SpectrometerEmulator::~SpectrometerEmulator() = default;

// Devices are held through unique_ptr, so their addresses stay put as the list grows; handles and
// scan files keep raw pointers to them. Kind-0 devices are found by bridge index instead of by
// scan file.
EmulatedDevice& SpectrometerEmulator::addDevice(int kind, const DeviceOptions& options,
                                                int scanNumber)
{
    m_devices.push_back(std::make_unique<EmulatedDevice>(kind, options));
    EmulatedDevice* d = m_devices.back().get();
    if (kind == 1) {
        uint32_t number = 0;
        if (scanNumber >= 0) {
            number = uint32_t(scanNumber);
        } else {
            // With no number given, a new scan file takes one more than the highest number in use,
            // or 0 when there is none.
            for (const ScanFile& f : m_scanFiles)
                number = std::max(number, f.number + 1);
        }
        m_scanFiles.push_back({number, d, uint16_t(kVendorId[1]), uint16_t(kProductId[1])});
    }
    return *d;
}

// Kind-0 devices have no scan file and give UINT32_MAX.
uint32_t SpectrometerEmulator::scanNumber(const EmulatedDevice& device) const
{
    for (const ScanFile& f : m_scanFiles) {
        if (f.device == &device)
            return f.number;
    }
    return UINT32_MAX;
}

// A scan file with no device behind it: it opens and answers its descriptor, but reads and writes
// on it fail.
void SpectrometerEmulator::addForeignScanFile(uint32_t number, uint16_t vendorId,
                                              uint16_t productId)
{
    m_scanFiles.push_back({number, nullptr, vendorId, productId});
}

// `nth` is made relative to the calls already counted under the same key: after 3 ScanRead calls,
// a rule with nth 1 fires on the 4th.
void SpectrometerEmulator::addFault(const FaultRule& rule)
{
    const std::string key = callName(rule.call) + ":" + rule.command;
    FaultRule stored = rule;
    stored.nth += m_counts[key];  // counted from now on
    m_rules.push_back(stored);
}

// Starts an exposure without any command; no fault rule touches this reply, which arrives after
// the integration time plus readoutUs.
void SpectrometerEmulator::trigger(EmulatedDevice& d, uint32_t integrationUs)
{
    ++d.exposures;
    reply(d, nullptr, d.generateFrame(integrationUs), integrationUs + d.options().readoutUs);
}

// Every call bumps its own key, and a command also bumps the total under "Command:", which
// callCount reads. A rule fires when its nth equals the new count, so each rule can fire at most
// once.
const FaultRule* SpectrometerEmulator::fault(Call call, const std::string& command)
{
    const std::string key = callName(call) + ":" + command;
    const int count = ++m_counts[key];
    if (call == Call::Command)
        ++m_counts[callName(call) + ":"];
    for (const FaultRule& rule : m_rules) {
        if (rule.call == call && rule.command == command && rule.nth == count)
            return &rule;
    }
    return nullptr;
}

// The key with an empty command is the only key for plain calls and the running total for
// commands.
int SpectrometerEmulator::callCount(Call call) const
{
    auto it = m_counts.find(callName(call) + ":");
    return it == m_counts.end() ? 0 : it->second;
}

// Closed handles stay in m_handles with `open` false, so only the open ones are counted here.
int SpectrometerEmulator::openHandles() const
{
    return int(std::count_if(m_handles.begin(), m_handles.end(),
                             [](const Handle& h) { return h.open; }));
}

// A handle is the address of an entry in m_handles. It is refused when unknown, when closed, or
// when it belongs to the other family (bridge versus scan file).
SpectrometerEmulator::Handle* SpectrometerEmulator::liveHandle(void* handle, bool bridge)
{
    for (Handle& h : m_handles) {
        if (&h == handle)
            return h.open && h.bridge == bridge ? &h : nullptr;
    }
    return nullptr;
}

// No real waiting: the request is recorded and the virtual clock moves on by that many
// milliseconds.
void SpectrometerEmulator::sleepMs(uint32_t ms)
{
    m_sleeps.push_back(ms);
    m_nowUs += uint64_t(ms) * 1000u;
}

// ---- bridge ------------------------------------------------------------------------------------
uint32_t SpectrometerEmulator::bridgeCountDevices(uint32_t* count)
{
    // Only a Status fault acts here, returning its amount as the status; other fault kinds are
    // ignored.
    if (const FaultRule* f = fault(Call::BridgeCount)) {
        if (f->fault == Fault::Status)
            return f->amount;
    }
    *count = 0;
    // Only present kind-0 devices count, each bool adding 1.
    for (const auto& d : m_devices)
        *count += d->kind() == 0 && d->present;
    return tavrin::BridgeSuccess;
}

uint32_t SpectrometerEmulator::bridgeOpen(uint32_t index, void** handle)
{
    *handle = nullptr;
    if (const FaultRule* f = fault(Call::BridgeOpen)) {
        if (f->fault == Fault::Status)
            return f->amount;
    }
    uint32_t seen = 0;
    for (const auto& d : m_devices) {
        if (d->kind() != 0 || !d->present)
            continue;
        // Indexes run over present kind-0 devices in the order they were added, so one that
        // vanishes shifts the indexes of those after it.
        if (seen++ == index) {
            m_handles.push_back({d.get(), uint16_t(kVendorId[0]), uint16_t(kProductId[0]), true, true});
            *handle = &m_handles.back();
            return tavrin::BridgeSuccess;
        }
    }
    return tavrin::BridgeDeviceNotFound;
}

uint32_t SpectrometerEmulator::bridgeClose(void* handle)
{
    // The fault is counted before the handle check, so calls on bad handles still use up a count.
    const FaultRule* f = fault(Call::BridgeClose);
    Handle* h = liveHandle(handle, true);
    if (!h)
        return kBridgeInvalidHandle;
    if (f && f->fault == Fault::Status)
        return f->amount;
    h->open = false;
    return tavrin::BridgeSuccess;
}

// Shared prologue of the bridge transfers, checked in order: bad handle, then a Vanish fault
// marking the device absent, then absence (I/O failure), then a Status fault. std::nullopt means
// the caller goes on, with f and h filled in.
std::optional<uint32_t> SpectrometerEmulator::startTransfer(void* handle, Call call, const FaultRule*& f,
                                                            Handle*& h)
{
    f = fault(call);
    h = liveHandle(handle, true);
    if (!h)
        return kBridgeInvalidHandle;
    if (f && f->fault == Fault::Vanish)
        h->device->present = false;
    if (!h->device->present)
        return kBridgeIoFailed;
    if (f && f->fault == Fault::Status)
        return f->amount;
    return std::nullopt;
}

uint32_t SpectrometerEmulator::bridgeWrite(void* handle, const void* buffer, uint32_t length,
                                           uint32_t* written)
{
    *written = 0;
    const FaultRule* f = nullptr;
    Handle* h = nullptr;
    if (std::optional<uint32_t> status = startTransfer(handle, Call::BridgeWrite, f, h))
        return *status;
    // A Partial fault lets only `amount` bytes reach the device; the rest are never parsed.
    const uint32_t accepted = f && f->fault == Fault::Partial ? std::min(f->amount, length) : length;
    receive(*h->device, static_cast<const uint8_t*>(buffer), accepted);
    *written = accepted;
    return tavrin::BridgeSuccess;
}

uint32_t SpectrometerEmulator::bridgeCheckRxQueue(void* handle, uint32_t* bytesInQueue,
                                                  uint32_t* queueStatus)
{
    *bytesInQueue = 0;
    *queueStatus = 0;
    const FaultRule* f = nullptr;
    Handle* h = nullptr;
    if (std::optional<uint32_t> status = startTransfer(handle, Call::BridgeQueue, f, h))
        return *status;
    *bytesInQueue = arrivedBytes(*h->device);
    *queueStatus = *bytesInQueue ? 2u : 0u;  // 2: bytes waiting
    return tavrin::BridgeSuccess;
}

uint32_t SpectrometerEmulator::bridgeFlushBuffers(void* handle, uint8_t, uint8_t flushReceive)
{
    const FaultRule* f = nullptr;
    Handle* h = nullptr;
    if (std::optional<uint32_t> status = startTransfer(handle, Call::BridgeFlush, f, h))
        return *status;
    // What has arrived goes; what is still on its way comes later.
    if (flushReceive) {
        EmulatedDevice& d = *h->device;
        // Whole arrived chunks are dropped, including any front chunk that was already partly
        // read.
        while (!d.m_replies.empty() && d.m_replies.front().arrivalUs <= m_nowUs)
            d.m_replies.pop_front();
    }
    return tavrin::BridgeSuccess;
}

uint32_t SpectrometerEmulator::bridgeRead(void* handle, void* buffer, uint32_t length,
                                          uint32_t* returned)
{
    *returned = 0;
    const FaultRule* f = nullptr;
    Handle* h = nullptr;
    if (std::optional<uint32_t> status = startTransfer(handle, Call::BridgeRead, f, h))
        return *status;
    // Reading never waits: with nothing arrived it succeeds with 0 bytes returned.
    uint32_t wanted = length;
    if (f && f->fault == Fault::Partial)
        wanted = std::min(wanted, f->amount);
    *returned = takeArrived(*h->device, static_cast<uint8_t*>(buffer), wanted);
    return tavrin::BridgeSuccess;
}

// ---- scan files --------------------------------------------------------------------------------
bool SpectrometerEmulator::scanOpen(uint32_t number, void** file)
{
    *file = nullptr;
    // Counted even when the number is unknown, and a Fail fault refuses the open outright.
    const FaultRule* f = fault(Call::ScanOpen);
    if (f && f->fault == Fault::Fail)
        return false;
    for (const ScanFile& s : m_scanFiles) {
        // Files whose device is absent are skipped, while foreign files (no device) always open;
        // the handle takes its ids from the scan file.
        if (s.number != number || (s.device && !s.device->present))
            continue;
        m_handles.push_back({s.device, s.vendorId, s.productId, true, false});
        *file = &m_handles.back();
        return true;
    }
    return false;
}

bool SpectrometerEmulator::scanAttached(void* file)
{
    const Handle* h = liveHandle(file, false);
    // Attached means open and either foreign or backed by a present device.
    return h && (!h->device || h->device->present);
}

void SpectrometerEmulator::scanClose(void* file)
{
    // Unknown or already closed files are ignored.
    if (Handle* h = liveHandle(file, false))
        h->open = false;
}

tavrin::ScanResult SpectrometerEmulator::scanGetDescriptor(void* file,
                                                           tavrin::UsbDeviceDescriptor* descriptor,
                                                           uint32_t timeoutMs)
{
    // A Fail fault or a bad handle gives Failed; a TimeOut fault also spends the whole time-out on
    // the virtual clock.
    const FaultRule* f = fault(Call::ScanDescriptor);
    Handle* h = liveHandle(file, false);
    if (!h || (f && f->fault == Fault::Fail))
        return tavrin::ScanResult::Failed;
    if (f && f->fault == Fault::TimeOut) {
        m_nowUs += uint64_t(timeoutMs) * 1000u;
        return tavrin::ScanResult::TimedOut;
    }
    *descriptor = {h->vendorId, h->productId, 0x0100, 0x0409};
    return tavrin::ScanResult::Completed;
}

tavrin::ScanResult SpectrometerEmulator::scanWrite(void* file, const void* buffer,
                                                   uint32_t length, uint32_t* moved,
                                                   uint32_t timeoutMs)
{
    *moved = 0;
    const FaultRule* f = fault(Call::ScanWrite);
    Handle* h = liveHandle(file, false);
    if (!h || !h->device)
        return tavrin::ScanResult::Failed;
    // Same order as the bridge prologue: Vanish first, so that the same call already reports Gone,
    // then Fail, then TimeOut, which costs the full time-out.
    if (f && f->fault == Fault::Vanish)
        h->device->present = false;
    if (!h->device->present)
        return tavrin::ScanResult::Gone;
    if (f && f->fault == Fault::Fail)
        return tavrin::ScanResult::Failed;
    if (f && f->fault == Fault::TimeOut) {
        m_nowUs += uint64_t(timeoutMs) * 1000u;
        return tavrin::ScanResult::TimedOut;
    }
    const uint32_t accepted = f && f->fault == Fault::Partial ? std::min(f->amount, length) : length;
    receive(*h->device, static_cast<const uint8_t*>(buffer), accepted);
    *moved = accepted;
    return tavrin::ScanResult::Completed;
}

tavrin::ScanResult SpectrometerEmulator::scanRead(void* file, void* buffer, uint32_t length,
                                                  uint32_t* moved, uint32_t timeoutMs)
{
    return read(Call::ScanRead, file, buffer, length, moved, timeoutMs);
}

tavrin::ScanResult SpectrometerEmulator::scanReadLeftover(void* file, void* buffer, uint32_t length,
                                                          uint32_t* moved, uint32_t timeoutMs)
{
    return read(Call::ScanLeftover, file, buffer, length, moved, timeoutMs);
}

// Shared by scanRead and scanReadLeftover, which differ only in the call counted for faults.
tavrin::ScanResult SpectrometerEmulator::read(Call call, void* file, void* buffer, uint32_t length,
                                              uint32_t* moved, uint32_t timeoutMs)
{
    *moved = 0;
    const FaultRule* f = fault(call);
    Handle* h = liveHandle(file, false);
    if (!h || !h->device)
        return tavrin::ScanResult::Failed;
    EmulatedDevice& d = *h->device;
    if (f && f->fault == Fault::Vanish)
        d.present = false;
    if (!d.present)
        return tavrin::ScanResult::Gone;
    if (f && f->fault == Fault::Fail)
        return tavrin::ScanResult::Failed;
    const uint64_t timeoutUs = uint64_t(timeoutMs) * 1000u;
    if (f && f->fault == Fault::TimeOut) {
        m_nowUs += timeoutUs;
        return tavrin::ScanResult::TimedOut;
    }
    const uint64_t startUs = m_nowUs;
    // With nothing arrived, the clock jumps to the next reply if it comes within the time-out, and
    // to the full time-out otherwise. At now 0 with 100 ms, a reply due at 80,000 µs is read at
    // 80,000, while one due at 150,000 gives TimedOut at 100,000.
    if (arrivedBytes(d) == 0) {
        // Wait (virtually) for the next reply, up to the time-out.
        if (d.m_replies.empty() || d.m_replies.front().arrivalUs > m_nowUs + timeoutUs) {
            m_nowUs += timeoutUs;
            return tavrin::ScanResult::TimedOut;
        }
        m_nowUs = std::max(m_nowUs, d.m_replies.front().arrivalUs);
    }
    uint32_t wanted = length;
    // TimeOutAfter hands over up to `amount` bytes and then reports TimedOut, with the clock at
    // the start plus the time-out.
    if (f && (f->fault == Fault::Partial || f->fault == Fault::TimeOutAfter))
        wanted = std::min(wanted, f->amount);
    *moved = takeArrived(d, static_cast<uint8_t*>(buffer), wanted);
    if (f && f->fault == Fault::TimeOutAfter) {
        m_nowUs = startUs + timeoutUs;
        return tavrin::ScanResult::TimedOut;
    }
    return tavrin::ScanResult::Completed;
}

// ---- reply queue -------------------------------------------------------------------------------
uint32_t SpectrometerEmulator::arrivedBytes(const EmulatedDevice& d) const
{
    uint32_t total = 0;
    for (const auto& chunk : d.m_replies) {
        if (chunk.arrivalUs > m_nowUs)
            break;  // bytes arrive in order: a late reply holds back those behind it
        // Sums the whole chunks that are due; a due chunk counts all its remaining bytes.
        total += uint32_t(chunk.bytes.size());
    }
    return total;
}

// Copies across several chunks and leaves a partly taken front chunk with its remaining bytes for
// the next read.
uint32_t SpectrometerEmulator::takeArrived(EmulatedDevice& d, uint8_t* out, uint32_t length)
{
    uint32_t taken = 0;
    while (taken < length && !d.m_replies.empty() && d.m_replies.front().arrivalUs <= m_nowUs) {
        auto& chunk = d.m_replies.front();
        const uint32_t n = std::min<uint32_t>(length - taken, uint32_t(chunk.bytes.size()));
        std::memcpy(out + taken, chunk.bytes.data(), n);
        chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + n);
        taken += n;
        if (chunk.bytes.empty())
            d.m_replies.pop_front();
    }
    return taken;
}

void SpectrometerEmulator::reply(EmulatedDevice& d, const FaultRule* f, Bytes bytes,
                                 uint64_t delayUs)
{
    if (f) {
        switch (f->fault) {
        case Fault::ShortReply:
            // Cuts `amount` bytes off the end, or the whole reply when amount is larger.
            bytes.resize(bytes.size() - std::min<size_t>(f->amount, bytes.size()));
            break;
        case Fault::SurplusReply:
            bytes.insert(bytes.end(), f->amount, kSurplusByte);
            break;
        case Fault::LateReply:
            // LateReply delays the arrival by `amount` milliseconds.
            delayUs += uint64_t(f->amount) * 1000u;
            break;
        case Fault::NoReply:
            return;
        default:
            break;
        }
    }
    // A silent device never answers, and an empty reply is not queued at all.
    if (d.silent)
        return;
    if (!bytes.empty())
        d.m_replies.push_back({m_nowUs + delayUs, std::move(bytes)});
}

// ---- command parsing ---------------------------------------------------------------------------
void SpectrometerEmulator::receive(EmulatedDevice& d, const uint8_t* bytes, uint32_t length)
{
    // While a ROM write is in progress, bytes go to writeRom and not to the parser. Parsing runs
    // after every byte and stops as soon as a write command opens the data phase, so the bytes
    // that follow in the same write become data.
    for (uint32_t i = 0; i < length; ++i) {
        if (d.m_dataLeft > 0) {
            writeRom(d, bytes[i]);
            continue;
        }
        d.m_input.push_back(bytes[i]);
        while (!d.m_input.empty() && d.m_dataLeft == 0 && parseOne(d)) {
        }
    }
}

void SpectrometerEmulator::writeRom(EmulatedDevice& d, uint8_t byte)
{
    // Bytes past the end of the ROM are dropped, but the address and the remaining count still
    // advance.
    Bytes& rom = d.m_dataToModule ? d.moduleRom : d.spectrometerRom;
    if (d.m_dataAddress < rom.size()) {
        uint8_t& cell = rom[d.m_dataAddress];
        // On kind 1 a byte can only clear bits: a cell holding 0xF0 written with 0x3C becomes
        // 0x30.
        cell = d.kind() == 0 ? byte : uint8_t(cell & byte);  // NOR flash only clears bits
    }
    ++d.m_dataAddress;
    --d.m_dataLeft;
}

// Parses one whole command from the front of the input; false when more bytes are needed.
bool SpectrometerEmulator::parseOne(EmulatedDevice& d)
{
    Bytes& in = d.m_input;
    std::string name;
    std::vector<uint32_t> args;
    size_t length = 0;
    if (d.kind() == 0) {
        // Unknown opcodes are dropped one byte at a time until a known one starts a command.
        const int n = kind0Length(in[0]);
        if (n == 0) {  // not an opcode: the device drops the byte
            in.erase(in.begin());
            return true;
        }
        if (in.size() < size_t(n))
            return false;
        length = size_t(n);
        name = std::string(1, char(in[0]));
        switch (in[0]) {
        case 'S': case 'o': case 'A':
            args = {romimage::getU16(&in[1])};
            break;
        case 'g': case 'e':
            args = {in[1]};
            break;
        case 'i':
            args = {in[1], in[2]};
            break;
        case 'R': case 'W': case 'r': case 'w':
            // For these four the first argument is the length and the second the address, as
            // execute reads them.
            args = {romimage::getU16(&in[1]), romimage::getU16(&in[3])};
            break;
        default:
            break;
        }
    } else {
        // A kind-1 command starts with 0x09 0x4F and two known letters; otherwise one byte is
        // dropped and parsing retries from the next.
        if (in.size() < 4)
            return false;
        const std::string letters{char(in[2]), char(in[3])};
        const int fields = kind1Fields(letters);
        if (in[0] != 0x09 || in[1] != 0x4F || fields < 0) {
            in.erase(in.begin());  // out of step: resynchronise on the next header
            return true;
        }
        length = 4 + 4 * size_t(fields);
        if (in.size() < length)
            return false;
        name = letters;
        for (int k = 0; k < fields; ++k)
            args.push_back(romimage::getU32(&in[4 + 4 * k]));
    }
    // The command is logged with the virtual time before any fault applies. The fault is looked up
    // under the command's name, so rules can aim at one command, and Vanish leaves it unexecuted.
    Bytes command(in.begin(), in.begin() + long(length));
    in.erase(in.begin(), in.begin() + long(length));
    d.received.push_back({name, command, m_nowUs});
    const FaultRule* f = fault(Call::Command, name);
    if (f && f->fault == Fault::Vanish) {
        d.present = false;
        return true;
    }
    execute(d, name, args, f);
    return true;
}

void SpectrometerEmulator::execute(EmulatedDevice& d, const std::string& name,
                                   const std::vector<uint32_t>& a, const FaultRule* f)
{
    // Latency of plain answers; exposure replies come after the integration time plus readoutUs
    // instead.
    const uint64_t latency = d.options().replyLatencyUs;
    auto words = [](std::initializer_list<uint32_t> values) {
        Bytes out;
        for (uint32_t v : values)
            appendLe(out, v, 4);
        return out;
    };
    // Unlike trigger(), this passes the command's fault on to the frame reply.
    auto startExposure = [&](uint32_t integrationUs) {
        ++d.exposures;
        reply(d, f, d.generateFrame(integrationUs), integrationUs + d.options().readoutUs);
    };
    if (d.kind() == 0) {
        Bytes out;
        switch (name[0]) {
        case 'S':
            // On kind 0 one command both sets the time from a code and starts the exposure; kind 1
            // splits this into "it" and "SQ".
            d.integrationTimeUs = exposureMicroseconds(uint16_t(a[0]));
            startExposure(d.integrationTimeUs);
            return;
        case 'o': d.adcOffset[0] = a[0]; return;
        case 'O': appendLe(out, d.adcOffset[0], 2); break;
        case 'g': d.adcGain[0] = a[0]; return;
        case 'G': appendLe(out, d.adcGain[0], 2); break;
        case 'R': out = romRead(d.spectrometerRom, a[1], a[0]); break;
        case 'r': out = romRead(d.moduleRom, a[1], a[0]); break;
        // Opens the data phase: the next a[0] bytes written go to the chosen ROM, starting at
        // address a[1].
        case 'W': case 'w':
            d.m_dataLeft = a[0];
            d.m_dataAddress = a[1];
            d.m_dataToModule = name[0] == 'w';
            return;
        case 'e': d.externalPort = a[0]; return;
        case 'E': appendLe(out, d.externalPort, 2); break;
        case 'V': appendLe(out, d.options().firmwareVersion, 2); break;
        case 'B': appendLe(out, d.options().firmwareBuild, 4); break;
        case 'a': std::fill(d.moduleRom.begin(), d.moduleRom.end(), 0xFF); return;
        case 'A': eraseSector(d.moduleRom, a[0]); return;
        case 'i': d.triggerIo[0] = a[0]; d.triggerIo[1] = a[1]; return;
        // Answers only the low byte of each trigger value.
        case 'I': out = {uint8_t(d.triggerIo[0]), uint8_t(d.triggerIo[1])}; break;
        default: return;
        }
        reply(d, f, out, latency);
        return;
    }
    // Kind 1.
    Bytes out;
    if (name == "SQ") {
        startExposure(d.integrationTimeUs);
        return;
    } else if (name == "it") {
        d.integrationTimeUs = a[0];
        return;
    } else if (name == "IT") {
        out = words({d.integrationTimeUs});
    } else if (name == "ao" || name == "ag") {
        // The four arguments fill the per-channel array that "AO" or "AG" later reads back as four
        // words.
        std::copy(a.begin(), a.end(), name == "ao" ? d.adcOffset : d.adcGain);
        return;
    } else if (name == "AO" || name == "AG") {
        const uint32_t* v = name == "AO" ? d.adcOffset : d.adcGain;
        out = words({v[0], v[1], v[2], v[3]});
    } else if (name == "RR" || name == "RM") {
        out = romRead(name == "RR" ? d.spectrometerRom : d.moduleRom, a[1], a[0]);
    } else if (name == "wr" || name == "wm") {
        d.m_dataLeft = a[0];
        d.m_dataAddress = a[1];
        d.m_dataToModule = name == "wm";
        return;
    } else if (name == "em" || name == "ec") {
        Bytes& rom = name == "em" ? d.spectrometerRom : d.moduleRom;
        std::fill(rom.begin(), rom.end(), 0xFF);
        return;
    } else if (name == "es") {
        eraseSector(d.moduleRom, a[0]);
        return;
    } else if (name == "ep") {
        d.externalPort = a[0];
        return;
    } else if (name == "EP") {
        out = words({d.externalPort});
    } else if (name == "FV") {
        out = words({d.options().firmwareVersion});
    } else if (name == "FB") {
        out = words({d.options().firmwareBuild});
    } else if (name == "ti") {
        d.triggerIo[0] = a[0];
        d.triggerIo[1] = a[1];
        return;
    } else if (name == "TI") {
        out = words({d.triggerIo[0]});  // one word only
    } else if (std::islower(static_cast<unsigned char>(name[0]))) {
        d.registers[name] = a;
        return;
    } else {
        // Any other uppercase name reads back its lowercase twin's register, zero-filled and cut
        // to 2 words for "SG" and to 1 word otherwise: after "av" 7, "AV" answers 07 00 00 00.
        std::string set = name;
        set[0] = char(std::tolower(static_cast<unsigned char>(set[0])));
        set[1] = char(std::tolower(static_cast<unsigned char>(set[1])));
        std::vector<uint32_t> values = d.registers[set];
        values.resize(name == "SG" ? 2 : 1, 0);
        for (uint32_t v : values)
            appendLe(out, v, 4);
    }
    reply(d, f, out, latency);
}

} // namespace tavrinemu
