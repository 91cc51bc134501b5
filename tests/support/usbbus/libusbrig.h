#pragma once
// The device library's own USB provider (libusb) against spectrometers on an emulated USB bus:
// the scan-file calls go through libusb and umockdev to the emulator, the sleeps advance the
// emulator's virtual clock, and the bridge calls go to the emulator directly. Plug the devices in,
// then start() installs the provider; the rig puts the previous provider back when it goes.
//
//   LibusbRig rig;
//   auto& d = rig.addSpectrometer();
//   rig.start();
//   OpenDevice open(1);

#include "emulatedscene.h"
#include "emulatedusbbus.h"
#include "fakeplatform.h"
#include "routedplatform.h"

#include <tavrin/platform.h>

#include <memory>

namespace tavrinemu {

// The routing of the rig, telling the bus how long each read of the device library asked to wait,
// so that a URB no reply comes to stands for that wait on the virtual clock (a minute for a
// reply, a millisecond for a read of what was left over before a command), and which reads take
// what was left over.
class WaitTellingPlatform : public RoutedPlatform
{
public:
    WaitTellingPlatform(EmulatedUsbBus& bus, tavrin::Platform* bridge, tavrin::Platform* scan,
                        tavrin::Platform* clock)
        : RoutedPlatform(bridge, scan, clock), m_bus(bus)
    {
    }

    tavrin::ScanResult scanRead(void* file, void* buffer, uint32_t length, uint32_t* moved,
                                uint32_t timeoutMs) override
    {
        m_bus.setInReads(timeoutMs, false);
        const tavrin::ScanResult r = RoutedPlatform::scanRead(file, buffer, length, moved, timeoutMs);
        m_bus.setInReads(0, false);
        return r;
    }
    tavrin::ScanResult scanReadLeftover(void* file, void* buffer, uint32_t length, uint32_t* moved,
                                        uint32_t timeoutMs) override
    {
        m_bus.setInReads(timeoutMs, true);
        const tavrin::ScanResult r =
            RoutedPlatform::scanReadLeftover(file, buffer, length, moved, timeoutMs);
        m_bus.setInReads(0, false);
        return r;
    }

private:
    EmulatedUsbBus& m_bus;
};

class LibusbRig
{
public:
    // A time-out costs this much real time instead of the transport's minute.
    static constexpr uint32_t kShortWaitMs = 30;

    LibusbRig() : bus(emulator) {}
    LibusbRig(const LibusbRig&) = delete;
    LibusbRig& operator=(const LibusbRig&) = delete;

    EmulatedDevice& addSpectrometer(const Scene& scene = {}, const DeviceOptions& device = {},
                                    const UsbDeviceOptions& usb = {})
    {
        EmulatedDevice& d = emulator.addDevice(1, device);
        writeScene(d, scene);
        bus.plug(d, usb);
        return d;
    }

    void start()
    {
        tavrin::SystemPlatformOptions options;
        options.longestWaitMs = kShortWaitMs;
        m_usb = tavrin::makeSystemPlatform(options);
        m_routed = std::make_unique<WaitTellingPlatform>(bus, &emulator, m_usb.get(), &emulator);
        m_scoped = std::make_unique<ScopedPlatform>(m_routed.get());
    }

    SpectrometerEmulator emulator;
    EmulatedUsbBus bus;

private:
    // Destroyed in reverse: the previous provider is back before libusb lets go of the device
    // files, and that before the bus goes.
    std::unique_ptr<tavrin::Platform> m_usb;
    std::unique_ptr<WaitTellingPlatform> m_routed;
    std::unique_ptr<ScopedPlatform> m_scoped;
};

} // namespace tavrinemu
