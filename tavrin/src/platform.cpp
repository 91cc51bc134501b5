/*
 * Gives the library one replaceable source of every bridge, scan-file and sleep call.
 * SystemPlatform hands each bridge call to a BridgeLibrary and each scan call to a UsbScanFiles,
 * and both are built with the same longest wait. platform() returns the provider installed by
 * setPlatform, or a default SystemPlatform built on first use. setPlatform swaps in a new provider
 * and returns the one in force before it, so a caller can put it back later.
 */
#include <tavrin/platform.h>

#include "bridgelibrary.h"
#include "usbscanfiles.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tavrin {

namespace {

// Adds nothing of its own: every override forwards its arguments unchanged and returns the
// member's answer as it stands.
class SystemPlatform final : public Platform
{
public:
    explicit SystemPlatform(const SystemPlatformOptions& options)
        : m_bridge(options.longestWaitMs), m_scan(options.longestWaitMs)
    {
    }

    uint32_t bridgeCountDevices(uint32_t* count) override { return m_bridge.countDevices(count); }
    uint32_t bridgeOpen(uint32_t index, void** handle) override { return m_bridge.open(index, handle); }
    uint32_t bridgeClose(void* handle) override { return m_bridge.close(handle); }
    uint32_t bridgeRead(void* handle, void* buffer, uint32_t length, uint32_t* returned) override
    {
        return m_bridge.read(handle, buffer, length, returned);
    }
    uint32_t bridgeWrite(void* handle, const void* buffer, uint32_t length, uint32_t* written) override
    {
        return m_bridge.write(handle, buffer, length, written);
    }
    uint32_t bridgeCheckRxQueue(void* handle, uint32_t* bytes, uint32_t* status) override
    {
        return m_bridge.checkRxQueue(handle, bytes, status);
    }
    uint32_t bridgeFlushBuffers(void* handle, uint8_t flushTransmit, uint8_t flushReceive) override
    {
        return m_bridge.flushBuffers(handle, flushTransmit, flushReceive);
    }

    bool scanOpen(uint32_t number, void** file) override { return m_scan.open(number, file); }
    bool scanClaim(void* file) override { return m_scan.claim(file); }
    bool scanAttached(void* file) override { return m_scan.attached(file); }
    void scanClose(void* file) override { m_scan.close(file); }
    ScanResult scanGetDescriptor(void* file, UsbDeviceDescriptor* descriptor, uint32_t timeoutMs) override
    {
        return m_scan.descriptor(file, descriptor, timeoutMs);
    }
    ScanResult scanRead(void* file, void* buffer, uint32_t length, uint32_t* moved,
                        uint32_t timeoutMs) override
    {
        return m_scan.read(file, buffer, length, moved, timeoutMs);
    }
    ScanResult scanWrite(void* file, const void* buffer, uint32_t length, uint32_t* moved,
                         uint32_t timeoutMs) override
    {
        return m_scan.write(file, buffer, length, moved, timeoutMs);
    }
    ScanResult scanReadLeftover(void* file, void* buffer, uint32_t length, uint32_t* moved,
                                uint32_t timeoutMs) override
    {
        return m_scan.readLeftover(file, buffer, length, moved, timeoutMs);
    }

    // Blocks only the calling thread; ROM and transport pauses are timed through this call, so a
    // replaced provider can shorten or record them.
    void sleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    BridgeLibrary m_bridge;
    UsbScanFiles m_scan;
};

// A function-local static is built once, on the first call, and its initialisation is thread-safe,
// so concurrent first calls to platform() share one instance.
Platform& defaultPlatform()
{
    static SystemPlatform instance{SystemPlatformOptions{}};
    return instance;
}

// Null means that no provider is installed and the default is in force; the pointer is not owned
// here.
std::atomic<Platform*> current{nullptr};

} // namespace

std::unique_ptr<Platform> makeSystemPlatform(const SystemPlatformOptions& options)
{
    return std::make_unique<SystemPlatform>(options);
}

// The acquire load pairs with the exchange in setPlatform, so a thread that sees a new provider
// also sees that provider fully built.
Platform* platform()
{
    Platform* p = current.load(std::memory_order_acquire);
    return p ? p : &defaultPlatform();
}

// Passing null goes back to the default. Because a null previous value is reported as the
// default's address, handing the returned pointer back to setPlatform always installs a real
// provider.
Platform* setPlatform(Platform* provider)
{
    Platform* previous = current.exchange(provider, std::memory_order_acq_rel);
    return previous ? previous : &defaultPlatform();
}

} // namespace tavrin
