/*
 * Loads the USB bridge library on first need, resolves its functions by name into an Entries
 * table, and forwards each device call through that table, turning the bridge's int status into a
 * uint32_t. countDevices and open try to bind the library whenever it is not yet bound. close,
 * read, write, checkRxQueue and flushBuffers use only a table that is already bound, and answer
 * BridgeDeviceNotFound otherwise. One mutex guards binding, the set of open handles and the
 * once-only warning flags. Each open first sets the library's time-outs, and the destructor closes
 * every handle still recorded before unloading the library.
 */
#include "bridgelibrary.h"

#include "runtimelibrary.h"
#include "transport.h"
#include "warning.h"

#include <tavrin/platform.h>

#include <string>

namespace tavrin {

// A zero wait, or one at or above kScanTransferTimeoutMs, falls back to kScanTransferTimeoutMs, so
// the default argument of 0 gives kScanTransferTimeoutMs.
BridgeLibrary::BridgeLibrary(uint32_t longestWaitMs)
    : m_timeoutMs(longestWaitMs > 0 && longestWaitMs < kScanTransferTimeoutMs ? longestWaitMs
                                                                             : kScanTransferTimeoutMs)
{
}

BridgeLibrary::~BridgeLibrary()
{
    // Handles exist only while the library is bound, so the entries are there for them.
    for (void* handle : m_open)
        m_entries.close(handle);
    m_open.clear();
    closeRuntimeLibrary(m_library);
}

bool BridgeLibrary::bind()
{
    std::string why;
    void* library = openRuntimeLibrary(kBridgeLibraryFile, &why);
    Entries e;
    const char* missing = nullptr;
    if (library) {
        // Lookups stop at the first required name that fails, so `missing` names the first absent
        // function of the six and the rest are not tried.
        auto need = [&](const char* name, auto& entry) {
            if (!missing && !resolveRuntimeEntry(library, name, entry))
                missing = name;
        };
        need("SI_GetNumDevices", e.getNumDevices);
        need("SI_Open", e.open);
        need("SI_Close", e.close);
        need("SI_Read", e.read);
        need("SI_Write", e.write);
        need("SI_CheckRXQueue", e.checkRxQueue);
        // The two optional functions are looked up and the library is kept only once all six
        // required ones resolved; m_entries is assigned in one step, so a partly filled table is
        // never published.
        if (!missing) {
            // Older builds lack it; the open tells that once.
            resolveRuntimeEntry(library, "SI_SetTimeouts", e.setTimeouts);
            // Without it the receive queue is emptied by reading: nothing to tell.
            resolveRuntimeEntry(library, "SI_FlushBuffers", e.flushBuffers);
            m_library = library;
            m_entries = e;
            return true;
        }
        // A library lacking a required function is released, and the next count or open loads it
        // afresh.
        closeRuntimeLibrary(library);
    }
    // bind is retried on every count and open while unbound, and this flag keeps the warning to
    // one per object.
    if (!m_warned) {
        m_warned = true;
        // The reason is either the first missing function or the loader's own message returned
        // through `why`.
        const std::string reason = missing ? std::string("it has no function ") + missing
                                           : std::string("it was not found (") + why + ")";
        warn(std::string("USB bridge library ") + kBridgeLibraryFile + ": " + reason
             + "; spectrometers on the USB bridge are not looked for");
    }
    return false;
}

const BridgeLibrary::Entries* BridgeLibrary::entries(bool bindNow)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once bound, the library stays bound until destruction; the calls on a handle pass false, so
    // they never trigger a load.
    if (m_library || (bindNow && bind()))
        return &m_entries;
    return nullptr;
}

uint32_t BridgeLibrary::countDevices(uint32_t* count)
{
    *count = 0;
    const Entries* e = entries(true);
    // Without the library the answer is success with a count of 0, so callers see no devices
    // rather than an error.
    return e ? uint32_t(e->getNumDevices(count)) : uint32_t(BridgeSuccess);
}

void BridgeLibrary::warnTimeoutsOnce(const std::string& reason)
{
    {
        // The flag is tested and set under the lock, so concurrent opens log once, and warn runs
        // after the lock is released.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_timeoutsWarned)
            return;
        m_timeoutsWarned = true;
    }
    warn(std::string("USB bridge library ") + kBridgeLibraryFile + ": " + reason
         + "; a read or write of a spectrometer on the USB bridge may wait without end");
}

void BridgeLibrary::setTimeouts(const Entries& e)
{
    if (!e.setTimeouts) {
        warnTimeoutsOnce("it has no function SI_SetTimeouts");
        return;
    }
    // The same bound applies to reads and writes, and it is set again before every open.
    const int status = e.setTimeouts(m_timeoutMs, m_timeoutMs);
    if (status != int(BridgeSuccess))
        warnTimeoutsOnce("it refused its time-outs (status " + std::to_string(status) + ")");
}

uint32_t BridgeLibrary::open(uint32_t index, void** handle)
{
    *handle = nullptr;
    const Entries* e = entries(true);
    if (!e)
        return BridgeDeviceNotFound;
    // A failure here only logs; the open goes ahead either way.
    setTimeouts(*e);
    const uint32_t status = uint32_t(e->open(index, handle));
    // Only handles that the library reports as opened, and that are non-null, are recorded, so the
    // destructor closes nothing it did not get.
    if (status == BridgeSuccess && *handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.insert(*handle);
    }
    return status;
}

// A handle exists only while the library is bound: the calls on a handle never bind it.
uint32_t BridgeLibrary::close(void* handle)
{
    const Entries* e = entries(false);
    if (!e)
        return BridgeDeviceNotFound;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The handle leaves the set before the library's close, whatever that returns, so the
        // destructor never closes it a second time.
        m_open.erase(handle);
    }
    return uint32_t(e->close(handle));
}

uint32_t BridgeLibrary::read(void* handle, void* buffer, uint32_t length, uint32_t* returned)
{
    *returned = 0;
    // *returned is zeroed first, so an unbound library reports 0 bytes read.
    const Entries* e = entries(false);
    return e ? uint32_t(e->read(handle, buffer, length, returned, nullptr))
             : uint32_t(BridgeDeviceNotFound);
}

uint32_t BridgeLibrary::write(void* handle, const void* buffer, uint32_t length, uint32_t* written)
{
    *written = 0;
    const Entries* e = entries(false);
    // The maker's prototype takes a plain pointer; the buffer is only read.
    return e ? uint32_t(e->write(handle, const_cast<void*>(buffer), length, written, nullptr))
             : uint32_t(BridgeDeviceNotFound);
}

uint32_t BridgeLibrary::checkRxQueue(void* handle, uint32_t* bytesInQueue, uint32_t* queueStatus)
{
    *bytesInQueue = 0;
    *queueStatus = 0;
    const Entries* e = entries(false);
    return e ? uint32_t(e->checkRxQueue(handle, bytesInQueue, queueStatus))
             : uint32_t(BridgeDeviceNotFound);
}

uint32_t BridgeLibrary::flushBuffers(void* handle, uint8_t flushTransmit, uint8_t flushReceive)
{
    const Entries* e = entries(false);
    if (!e)
        return BridgeDeviceNotFound;
    // SI_FlushBuffers is optional, so its absence is answered here instead of through a null call.
    return e->flushBuffers ? uint32_t(e->flushBuffers(handle, flushTransmit, flushReceive))
                           : uint32_t(BridgeFunctionNotSupported);
}

} // namespace tavrin
