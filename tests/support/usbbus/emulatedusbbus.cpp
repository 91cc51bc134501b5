/*
 * Emulates a USB bus for libusb tests on a umockdev testbed: a root hub, then devices whose
 * usbdevfs ioctls are answered here rather than by a kernel. `add` writes each device into the
 * testbed as a umockdev record and, except for the hub, attaches an ioctl handler whose signals
 * arrive at `onConnected` and `onIoctl`. Bulk URBs go to the SpectrometerEmulator through a scan
 * file opened per device file, and control URBs answer only the string language table. Tests arm
 * faults by URB count, unplug devices and read back a UsbDeviceRecord of what the host did. Device
 * state is touched only under the bus's `m_mutex`, and port n is `m_devices[n + 1]`, because the
 * hub sits at index 0.
 */
#include "emulatedusbbus.h"

#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

namespace tavrinemu {

namespace {

// The root hub every device hangs from (bus 1, address 1).
constexpr uint16_t kHubVendor = 0x1D6B, kHubProduct = 0x0002;
// The emulator's wait for a reply, in its virtual time: a reply that is not on its way by then
// leaves the URB pending until libusb discards it.
constexpr uint32_t kReplyWaitMs = 60000;
// A URB longer than this is refused: the kernel's own limit is far lower.
constexpr int kLargestUrb = 1 << 20;
constexpr uint16_t kLanguageEnglishUs = 0x0409;

// Appends v little-endian, as USB descriptors store it: 0x0200 becomes 00 02.
void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Device descriptor, then the one configuration with its interfaces and endpoints, as the
// kernel's "descriptors" attribute holds them.
Bytes descriptors(uint16_t vendorId, uint16_t productId, const UsbDeviceOptions& o, bool hub)
{
    // Length 18, type 1 (device), then bcdUSB 2.0; byte 4 is the class (9, hub, or 0) and the last
    // byte of the next group is endpoint 0's packet size, 64.
    Bytes d = {18, 1};
    put16(d, 0x0200);
    d.insert(d.end(), {uint8_t(hub ? 9 : 0), 0, 0, 64});
    put16(d, vendorId);
    put16(d, productId);
    put16(d, hub ? 0x0100 : o.deviceRelease);
    // Manufacturer and product strings (or none), no serial number, one configuration.
    const uint8_t strings = hub || o.strings ? 1 : 0;
    // String indices 1 and 2 for manufacturer and product when there are strings, 0 and 0
    // otherwise.
    d.insert(d.end(), {strings, uint8_t(2 * strings), 0, 1});
    Bytes interfaces;
    uint8_t number = 0;
    // A 7-byte endpoint descriptor: bulk (type 2) gets 512-byte packets and interval 0, interrupt
    // (type 3) 8 bytes and interval 12.
    auto endpoint = [&](uint8_t address, uint8_t type) {
        interfaces.insert(interfaces.end(), {7, 5, address, type});
        put16(interfaces, type == 2 ? 512 : 8);
        interfaces.push_back(type == 2 ? 0 : 12);
    };
    // The interrupt interface takes number 0 when present, which pushes the bulk interface to
    // number 1; `add` sets `bulkInterface` to match.
    if (hub || o.interruptInterfaceFirst) {
        interfaces.insert(interfaces.end(), {9, 4, number++, 0, 1, uint8_t(hub ? 9 : 0xFF), 0, 0, 0});
        endpoint(0x83, 3);
    }
    if (!hub) {
        interfaces.insert(interfaces.end(),
                          {9, 4, number++, 0, uint8_t(o.bulkOutEndpoint ? 2 : 1), 0xFF, 0, 0, 0});
        endpoint(o.bulkIn, 2);
        if (o.bulkOutEndpoint)
            endpoint(o.bulkOut, 2);
    }
    // wTotalLength counts this 9-byte header plus all interface and endpoint descriptors: the
    // hub's one interface and one endpoint give 9 + 9 + 7 = 25.
    Bytes config = {9, 2};
    put16(config, uint16_t(9 + interfaces.size()));
    config.insert(config.end(), {number, 1, 0, 0x80, 50});
    d.insert(d.end(), config.begin(), config.end());
    d.insert(d.end(), interfaces.begin(), interfaces.end());
    return d;
}

// Two uppercase hex digits per byte, the form of the record's "H:" line.
std::string hex(const Bytes& bytes)
{
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

} // namespace

// One device on the bus; every member is read and written only with `bus->m_mutex` held.
struct EmulatedUsbBus::Device {
    EmulatedUsbBus* bus = nullptr;
    EmulatedDevice* emulated = nullptr;  // null: another maker's device
    UsbDeviceOptions options;
    // Interface number of the bulk interface (0, or 1 after an interrupt interface); claim, driver
    // and ioctl requests compare against it.
    int bulkInterface = 0;
    std::string sysPath, node;
    UMockdevIoctlBase* handler = nullptr;
    // Cleared by disconnect(); after that every request except reap and discard answers -ENODEV.
    bool plugged = true;
    bool configured = true;
    // Kernel driver bound to the bulk interface; empty means none, which claiming that interface
    // requires.
    std::string driver;
    // Per bulk endpoint (0 OUT, 1 IN): stalled until cleared, URBs submitted.
    bool halted[2] = {false, false};
    // Both arrays are indexed by a bool "is IN", so [1] is the bulk IN endpoint.
    int urbs[2] = {0, 0};
    struct ArmedFault {
        UsbFault fault;
        int urb;  // the URB count of its endpoint at which it strikes
    };
    std::vector<ArmedFault> faults;

    // `data` holds a GObject reference while the URB sits in `pending` or `done`; reap() or drop()
    // releases it.
    struct Urb {
        UMockdevIoctlData* data;
        int actual = 0;  // bytes moved while it waits
        usbdevfs_urb* urb() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
    };
    // One open device file: the emulator's scan file behind it and its URBs.
    struct Client {
        UMockdevIoctlClient* client;
        // Null for a foreign device, for one unplugged before the open, or when scanOpen failed;
        // such a file gets -ENODEV for all but reap and discard.
        void* scanFile;
        std::vector<Urb> pending;  // submitted, not complete
        std::deque<Urb> done;      // complete, not reaped
    };
    std::vector<Client> clients;
    // Only one file may hold a claim at a time, and the record keeps a single claimed interface.
    UMockdevIoctlClient* claimedBy = nullptr;
    UsbDeviceRecord record;

    Client* clientOf(UMockdevIoctlClient* c)
    {
        for (Client& k : clients) {
            if (k.client == c)
                return &k;
        }
        return nullptr;
    }
    // Writes status and length into the URB as the client sees it and queues it for reaping; the
    // caller hands over its reference.
    static void finish(Client& k, Urb u, int status, int actual)
    {
        u.urb()->status = status;
        u.urb()->actual_length = actual;
        k.done.push_back(u);
    }
    void connected(UMockdevIoctlClient* c);
    // umockdev tells of a closed device file only through the client's "connected" property:
    // the files closed since the last look are closed here.
    void sweep();
    void drop(Client& k);
    // Answers the client's ioctl: the result, or -errno.
    int handle(UMockdevIoctlClient* client);
    int ioctl(Client& k, unsigned long request, UMockdevIoctlData* arg);
    int submit(Client& k, UMockdevIoctlData* arg);
    // The fault that strikes the URB just counted on the endpoint, if any.
    bool takeFault(bool in, UsbFault* fault);
    int control(Client& k, Urb u, UMockdevIoctlData* buffer);
    // The device stops answering as a pulled-out one: URBs in flight end as the kernel ends them.
    void disconnect();
    int reap(Client& k, UMockdevIoctlData* arg);
};

namespace {

// Maps `length` bytes of the client's memory behind the pointer in `arg`; null when that fails,
// which callers answer with -EFAULT.
template<typename T>
T* resolved(UMockdevIoctlData* arg, size_t length = sizeof(T))
{
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, length, nullptr);
    return data ? reinterpret_cast<T*>(data->data) : nullptr;
}

// -ENOTTY answers FALSE, telling umockdev the request was not handled here; any other result
// completes the call, a negative one as -1 with its errno.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    const int rc = static_cast<EmulatedUsbBus::Device*>(user)->handle(client);
    if (rc == -ENOTTY)
        return FALSE;
    umockdev_ioctl_client_complete(client, rc < 0 ? -1 : rc, rc < 0 ? -rc : 0);
    return TRUE;
}

} // namespace

// A file this device does not know (not yet connected, or already swept) gets -ENODEV.
int EmulatedUsbBus::Device::handle(UMockdevIoctlClient* client)
{
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    Client* k = clientOf(client);
    return k ? ioctl(*k, umockdev_ioctl_client_get_request(client), umockdev_ioctl_client_get_arg(client))
             : -ENODEV;
}

int EmulatedUsbBus::Device::ioctl(Client& k, unsigned long request, UMockdevIoctlData* arg)
{
    // Reap and discard come before the plugged check, so after an unplug the host can still
    // collect the URBs that disconnect() ended.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY)
        return reap(k, arg);
    if (request == USBDEVFS_DISCARDURB) {
        // The argument is the URB's address in the client, matched against the address each
        // pending URB was resolved from.
        const unsigned long address = *reinterpret_cast<unsigned long*>(arg->data);
        for (size_t i = 0; i < k.pending.size(); ++i) {
            if (k.pending[i].data->client_addr == address) {
                ++record.discards;
                // A discarded URB ends with -ENOENT, keeping the bytes it moved, and is reaped
                // like any other; one that is no longer pending gives -EINVAL.
                finish(k, k.pending[i], -ENOENT, k.pending[i].actual);
                k.pending.erase(k.pending.begin() + long(i));
                return 0;
            }
        }
        return -EINVAL;
    }
    if (!plugged || !k.scanFile)
        return -ENODEV;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        if (auto* caps = resolved<uint32_t>(arg))
            *caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        return 0;
    case USBDEVFS_CLAIMINTERFACE: {
        const unsigned* n = resolved<unsigned>(arg);
        if (!n)
            return -EFAULT;
        // Without a configuration the device has no interfaces.
        if (!configured)
            return -ENOENT;
        // Claiming the bulk interface while a kernel driver holds it, or any interface while
        // another file holds a claim, is -EBUSY; the same file claiming again succeeds and counts
        // again.
        if ((int(*n) == bulkInterface && !driver.empty()) || (claimedBy && claimedBy != k.client))
            return -EBUSY;
        ++record.claims;
        record.claimedInterface = int(*n);
        claimedBy = k.client;
        return 0;
    }
    case USBDEVFS_RELEASEINTERFACE: {
        const unsigned* n = resolved<unsigned>(arg);
        if (!n || int(*n) != record.claimedInterface || claimedBy != k.client)
            return -EINVAL;
        ++record.releases;
        record.claimedInterface = -1;
        claimedBy = nullptr;
        return 0;
    }
    case USBDEVFS_GETDRIVER: {
        auto* get = resolved<usbdevfs_getdriver>(arg);
        if (!get)
            return -EFAULT;
        // Only the bulk interface can report a driver.
        if (int(get->interface) != bulkInterface || driver.empty())
            return -ENODATA;
        std::snprintf(get->driver, sizeof get->driver, "%s", driver.c_str());
        return 0;
    }
    case USBDEVFS_IOCTL: {
        auto* call = resolved<usbdevfs_ioctl>(arg);
        if (!call || call->ifno != bulkInterface)
            return -EINVAL;
        // Detaching succeeds only when a driver is bound and the options do not keep it in place.
        if (call->ioctl_code == int(USBDEVFS_DISCONNECT)) {
            if (driver.empty())
                return -ENODATA;
            if (options.kernelDriverStays)
                return -EPERM;
            driver.clear();
            ++record.detaches;
            return 0;
        }
        // Reattaching binds the configured driver again, counted even when one was already bound.
        if (call->ioctl_code == int(USBDEVFS_CONNECT)) {
            driver = options.kernelDriver;
            ++record.attaches;
            return 0;
        }
        return -ENOTTY;
    }
    case USBDEVFS_SETCONFIGURATION: {
        const int* value = resolved<int>(arg);
        if (!value)
            return -EFAULT;
        // A refusal takes precedence over the value check; the only configuration the descriptors
        // offer is 1.
        if (options.configurationRefused)
            return -EBUSY;
        if (*value != 1)
            return -EINVAL;
        ++record.configurationsSet;
        configured = true;
        // Keeps the sysfs attribute in step, so a read after the call sees the device configured.
        umockdev_testbed_set_attribute(bus->m_testbed, sysPath.c_str(), "bConfigurationValue", "1\n");
        return 0;
    }
    case USBDEVFS_SUBMITURB:
        return submit(k, arg);
    case USBDEVFS_CLEAR_HALT: {
        const unsigned* endpoint = resolved<unsigned>(arg);
        if (!endpoint)
            return -EFAULT;
        // Only the two bulk endpoints can be halted; clearing any other endpoint succeeds without
        // effect.
        if (*endpoint == options.bulkIn || *endpoint == options.bulkOut) {
            ++record.clearHalts;
            halted[*endpoint == options.bulkIn] = false;
        }
        return 0;
    }
    case USBDEVFS_RESETEP:
        return 0;
    default:
        return -ENOTTY;
    }
}

int EmulatedUsbBus::Device::submit(Client& k, UMockdevIoctlData* arg)
{
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    if (!data)
        return -EFAULT;
    auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
    // Lengths outside 0..kLargestUrb are refused before any of the buffer is mapped.
    if (urb->buffer_length < 0 || urb->buffer_length > kLargestUrb)
        return -EINVAL;
    UMockdevIoctlData* buffer = nullptr;
    if (urb->buffer_length > 0) {
        // The data buffer is resolved through the pointer inside the URB, for exactly
        // `buffer_length` bytes.
        buffer = umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer),
                                             size_t(urb->buffer_length), nullptr);
        if (!buffer)
            return -EFAULT;
    }
    uint8_t* bytes = buffer ? buffer->data : nullptr;
    const uint32_t length = uint32_t(urb->buffer_length);
    Urb u{data};
    // Control URBs are not counted in `urbs`, so armed faults never strike them.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL)
        return control(k, u, buffer);
    const bool in = urb->endpoint == options.bulkIn;
    // Only bulk URBs to bulkIn, or to bulkOut when the device has that endpoint, are accepted.
    if (urb->type != USBDEVFS_URB_TYPE_BULK || (!in && urb->endpoint != options.bulkOut)
        || (!in && !options.bulkOutEndpoint))
        return -EINVAL;
    // Counting before takeFault makes `urbs` include this URB: a fault armed with nth 1 while the
    // count is 3 is stored at 4 and strikes the next submission.
    ++urbs[in];
    UsbFault fault{};
    const bool struck = takeFault(in, &fault);
    // A stall halts the endpoint until CLEAR_HALT, so this URB and every later one on it ends
    // -EPIPE.
    if (struck && fault.kind == UsbFault::Stall)
        halted[in] = true;
    // The reference that the queued URB holds; every path below queues it.
    g_object_ref(data);
    // A stalled endpoint moves nothing, nor does a device pulled out meanwhile.
    const bool unplugging = struck && fault.kind == UsbFault::Unplug;
    // URBs that move nothing are still recorded, with zero bytes moved.
    if (halted[in] || unplugging) {
        if (in)
            record.bulkIn.push_back({int(length), 0});
        else
            record.bulkOut.push_back(int(length));
    }
    if (halted[in]) {
        finish(k, u, -EPIPE, 0);
        return 0;
    }
    // Queued as pending first, so disconnect() ends it with -ESHUTDOWN together with the rest.
    if (unplugging) {
        k.pending.push_back(u);
        disconnect();
        return 0;
    }
    // StopAfter caps the transfer: a 512-byte URB with fault.bytes 100 asks the emulator for 100.
    const uint32_t asked = struck && fault.kind == UsbFault::StopAfter ? std::min(length, fault.bytes) : length;
    uint32_t moved = 0;
    SpectrometerEmulator& emulator = bus->m_emulator;
    // OUT waits kReplyWaitMs; IN waits the time set by setInReads and uses the leftover read when
    // that was asked for.
    const tavrin::ScanResult result =
        !in                ? emulator.scanWrite(k.scanFile, bytes, asked, &moved, kReplyWaitMs)
        : bus->m_leftover  ? emulator.scanReadLeftover(k.scanFile, bytes, asked, &moved, bus->m_inWaitMs)
                           : emulator.scanRead(k.scanFile, bytes, asked, &moved, bus->m_inWaitMs);
    if (in)
        record.bulkIn.push_back({int(length), int(moved)});
    else
        record.bulkOut.push_back(int(length));
    // A capped transfer that completed stays pending with its bytes, never finishing until it is
    // discarded or the device is unplugged.
    if (struck && fault.kind == UsbFault::StopAfter && result == tavrin::ScanResult::Completed) {
        u.actual = int(moved);
        k.pending.push_back(u);
        return 0;
    }
    switch (result) {
    case tavrin::ScanResult::Completed:
        finish(k, u, 0, int(moved));
        break;
    case tavrin::ScanResult::Failed:
        finish(k, u, -EPROTO, 0);
        break;
    // A timed-out URB stays pending, as a real one does until libusb discards it.
    case tavrin::ScanResult::TimedOut:
        u.actual = int(moved);  // bytes moved before it stopped (a fault's)
        k.pending.push_back(u);
        break;
    case tavrin::ScanResult::Gone:
        finish(k, u, -ESHUTDOWN, 0);
        break;
    }
    return 0;
}

// The first armed fault for this direction at the current count; it is removed, so each fault
// strikes once.
bool EmulatedUsbBus::Device::takeFault(bool in, UsbFault* fault)
{
    for (size_t i = 0; i < faults.size(); ++i) {
        if (faults[i].fault.in == in && faults[i].urb == urbs[in]) {
            *fault = faults[i].fault;
            faults.erase(faults.begin() + long(i));
            return true;
        }
    }
    return false;
}

// The standard requests the host makes: the language table (string descriptor 0) of a device
// with strings. Everything else stalls, as a device does with a request it does not know.
int EmulatedUsbBus::Device::control(Client& k, Urb u, UMockdevIoctlData* buffer)
{
    usbdevfs_urb* urb = u.urb();
    // The reference is taken before any return, because every path below queues the URB.
    g_object_ref(u.data);
    if (!buffer || urb->buffer_length < 8) {
        finish(k, u, -EPIPE, 0);
        return 0;
    }
    const uint8_t* setup = buffer->data;
    // Setup packet fields are little-endian: wValue at bytes 2–3, wLength at bytes 6–7.
    const uint16_t value = uint16_t(setup[2] | setup[3] << 8);
    const uint16_t wanted = uint16_t(setup[6] | setup[7] << 8);
    // GET_DESCRIPTOR (request type 0x80, request 6) for string 0, answered only by devices with
    // strings; any other request stalls.
    if (setup[0] == 0x80 && setup[1] == 6 && value == 0x0300 && options.strings) {
        if (options.languageTableUnanswered) {
            k.pending.push_back(u);
            return 0;
        }
        const uint8_t table[] = {4, 3, uint8_t(kLanguageEnglishUs), uint8_t(kLanguageEnglishUs >> 8)};
        // Copies at most the table's 4 bytes, wLength, and the room after the 8-byte setup packet:
        // wLength 2 returns 2 bytes.
        const int n = std::min<int>({int(sizeof table), wanted, urb->buffer_length - 8});
        std::memcpy(buffer->data + 8, table, size_t(n));
        finish(k, u, 0, n);
        return 0;
    }
    finish(k, u, -EPIPE, 0);
    return 0;
}

int EmulatedUsbBus::Device::reap(Client& k, UMockdevIoctlData* arg)
{
    // Both reap requests answer at once: -EAGAIN while plugged, -ENODEV once the device is gone.
    if (k.done.empty())
        return plugged ? -EAGAIN : -ENODEV;
    Urb u = k.done.front();
    k.done.pop_front();
    // Hands the URB's client address back through the pointer slot the caller passed.
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    if (!slot || !umockdev_ioctl_data_set_ptr(slot, 0, u.data)) {
        g_object_unref(u.data);
        return -EFAULT;
    }
    g_object_unref(u.data);
    return 0;
}

namespace {

void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    static_cast<EmulatedUsbBus::Device*>(user)->connected(client);
}

} // namespace

// RTLD_NOLOAD only checks that the preload library is already in the process; it does not load it.
EmulatedUsbBus::EmulatedUsbBus(SpectrometerEmulator& emulator) : m_emulator(emulator)
{
    // Without the preload libusb would see this machine's real devices.
    if (!dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        std::fprintf(stderr, "EmulatedUsbBus: run this test under umockdev-wrapper\n");
        std::abort();
    }
    m_testbed = umockdev_testbed_new();
    // The hub is added first, so it takes index 0 and address 1.
    auto hub = std::make_unique<Device>();
    hub->bus = this;
    add(hub.get(), kHubVendor, kHubProduct);
    m_devices.push_back(std::move(hub));
}

// Each open file's URBs, scan file and client reference are released before the handlers and the
// testbed.
EmulatedUsbBus::~EmulatedUsbBus()
{
    for (auto& d : m_devices) {
        for (Device::Client& k : d->clients)
            d->drop(k);
        if (d->handler)
            g_object_unref(d->handler);
    }
    g_object_unref(m_testbed);
}

void EmulatedUsbBus::Device::connected(UMockdevIoctlClient* c)
{
    std::lock_guard<std::mutex> lock(bus->m_mutex);
    // Sweeping first drops files closed since the last look before this one is counted.
    sweep();
    ++record.opens;
    record.open = true;
    void* scanFile = nullptr;
    // A scan file is opened only for an emulated device still plugged; a failed open leaves it
    // null.
    if (emulated && plugged && !bus->m_emulator.scanOpen(bus->m_emulator.scanNumber(*emulated), &scanFile))
        scanFile = nullptr;
    // Held until drop() releases it.
    g_object_ref(c);
    clients.push_back({c, scanFile, {}, {}});
}

void EmulatedUsbBus::Device::drop(Client& k)
{
    // A claim still held when the file closes is recorded and released.
    if (claimedBy == k.client) {
        record.claimedAtClose = true;
        record.claimedInterface = -1;
        claimedBy = nullptr;
    }
    for (Urb& u : k.pending)
        g_object_unref(u.data);
    for (Urb& u : k.done)
        g_object_unref(u.data);
    if (k.scanFile)
        bus->m_emulator.scanClose(k.scanFile);
    g_object_unref(k.client);
}

void EmulatedUsbBus::Device::sweep()
{
    for (size_t i = 0; i < clients.size();) {
        if (umockdev_ioctl_client_get_connected(clients[i].client)) {
            ++i;
            continue;
        }
        drop(clients[i]);
        clients.erase(clients.begin() + long(i));
    }
    // `open` is true while any file of the device stays connected.
    record.open = !clients.empty();
}

// The index is taken before the caller pushes `d`, so it is d's future position: the first device
// after the hub gets index 1, address 2, sysPath ".../usb1/1-1", node "/dev/bus/usb/001/002", and
// returns port 0.
int EmulatedUsbBus::add(Device* d, uint16_t vendorId, uint16_t productId)
{
    const int index = int(m_devices.size());  // 0 is the root hub
    const bool hub = index == 0;
    const int address = index + 1;
    char node[32], ids[64];
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
    // The escaped "\\n" puts a literal newline into each attribute value; the plain "\n" ends the
    // record line.
    std::snprintf(ids, sizeof ids, "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", vendorId, productId);
    d->sysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
    if (!hub)
        d->sysPath += "/1-" + std::to_string(index);
    d->node = std::string("/dev/") + node;
    d->bulkInterface = d->options.interruptInterfaceFirst ? 1 : 0;
    d->driver = d->options.kernelDriver;
    d->configured = !d->options.unconfigured;
    // A umockdev record: "P:" takes the sysfs path without "/sys", and `node + 12` skips
    // "bus/usb/001/" to leave "002" for DEVNUM.
    const std::string text = "P: " + d->sysPath.substr(4) + "\nN: " + node + "\nE: DEVNAME=" + d->node
                             + "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nE: BUSNUM=001\nE: DEVNUM="
                             + std::string(node + 12) + "\nA: busnum=1\\n\nA: devnum=" + std::to_string(address)
                             + "\\n\nA: speed=480\\n\n"
                             // The kernel leaves the attribute empty on a device without one.
                             + "A: bConfigurationValue=" + (d->configured ? "1\\n" : "") + "\n" + ids
                             + "H: descriptors=" + hex(descriptors(vendorId, productId, d->options, hub)) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, text.c_str(), &error)) {
        std::fprintf(stderr, "EmulatedUsbBus: %s\n", error->message);
        std::abort();
    }
    // The hub gets no ioctl handler; only devices answer requests.
    if (!hub) {
        d->handler = umockdev_ioctl_base_new();
        g_signal_connect(d->handler, "handle-ioctl", G_CALLBACK(onIoctl), d);
        g_signal_connect(d->handler, "client-connected", G_CALLBACK(onConnected), d);
        if (!umockdev_testbed_attach_ioctl(m_testbed, d->node.c_str(), d->handler, &error)) {
            std::fprintf(stderr, "EmulatedUsbBus: %s\n", error->message);
            std::abort();
        }
    }
    return index - 1;
}

// Plugged with the ids at index 1 of kVendorId and kProductId and the given options.
int EmulatedUsbBus::plug(EmulatedDevice& device, const UsbDeviceOptions& options)
{
    auto d = std::make_unique<Device>();
    d->bus = this;
    d->emulated = &device;
    d->options = options;
    const int port = add(d.get(), uint16_t(kVendorId[1]), uint16_t(kProductId[1]));
    m_devices.push_back(std::move(d));
    return port;
}

// A device with default options and no emulator behind it: its files get no scan file, so
// everything but reap and discard gives -ENODEV.
int EmulatedUsbBus::plugForeign(uint16_t vendorId, uint16_t productId)
{
    auto d = std::make_unique<Device>();
    d->bus = this;
    const int port = add(d.get(), vendorId, productId);
    m_devices.push_back(std::move(d));
    return port;
}

// Pending URBs end with -ESHUTDOWN, keeping the bytes they moved, and wait in `done` for reaping.
void EmulatedUsbBus::Device::disconnect()
{
    plugged = false;
    if (emulated)
        emulated->present = false;
    for (Client& k : clients) {
        for (Urb& u : k.pending)
            finish(k, u, -ESHUTDOWN, u.actual);
        k.pending.clear();
    }
}

// The Device stays in m_devices, so the port numbers of the devices after it do not change; the
// testbed is told of the removal after the lock is released.
void EmulatedUsbBus::unplug(int port)
{
    Device& d = *m_devices.at(size_t(port) + 1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        d.disconnect();
    }
    umockdev_testbed_uevent(m_testbed, d.sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, d.sysPath.c_str());
}

// A zero wait means kReplyWaitMs.
void EmulatedUsbBus::setInReads(uint32_t waitMs, bool leftover)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inWaitMs = waitMs ? waitMs : kReplyWaitMs;
    m_leftover = leftover;
}

// Stored as an absolute URB count: `nth` URBs after those already submitted on that endpoint.
void EmulatedUsbBus::addFault(int port, const UsbFault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(port) + 1);
    d.faults.push_back({fault, d.urbs[fault.in] + fault.nth});
}

// Sweeps first, so `open` and `claimedAtClose` reflect files closed since the last ioctl.
UsbDeviceRecord EmulatedUsbBus::record(int port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(port) + 1);
    d.sweep();
    return d.record;
}

std::string EmulatedUsbBus::kernelDriver(int port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(size_t(port) + 1)->driver;
}

} // namespace tavrinemu
