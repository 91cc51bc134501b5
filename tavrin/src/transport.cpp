#include "transport.h"

#include "commandtable.h"

#include <tavrin/platform.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace tavrin {

namespace {

// Largest bridge transfer: the bridge API counts in u32 but its queue is far smaller; a request
// above this is refused instead of handed on.
constexpr uint32_t kBridgeMaxTransfer = 65536;
// Emptying the bridge's receive queue by reading: bytes per read, and reads at most (a queue that
// is not empty after them keeps filling, and the command is not sent).
constexpr uint32_t kBridgeDiscardChunk = 4096;
constexpr uint32_t kBridgeDiscardReads = 64;
// Emptying a scan file's bulk-in endpoint: leftover reads at most (128 KiB), and failed ones.
constexpr uint32_t kScanLeftoverReads = 256;
constexpr uint32_t kScanLeftoverFailures = 2;
// Waiting for a late kind-1 answer: the most its read asks for.
constexpr uint32_t kScanLateChunkLimit = 1u << 20;

const Transport kTransports[TVI_DeviceKindCount] = {
    {siUsbOpen, siUsbClose, siUsbRead, siUsbWrite, siUsbCountDevices, 64, 512, 512, 4096,
     siUsbAttached, siUsbBeginExchange},
    {usbScanOpen, usbScanClose, usbScanRead, usbScanWrite, usbScanCountDevices, 4096, 4096, 4096,
     4096, usbScanAttached, usbScanBeginExchange},
};

// What the transport keeps of one open handle between calls: the exchange under way.
struct Exchange {
    bool open = false;          // begun, and its answer not read whole yet
    uint32_t answerWaitMs = 0;  // the command's own wait before its answer
    uint32_t missingBytes = 0;  // bytes of the answer not taken from the device yet
};

// The exchanges of the open handles of one kind, for the whole process. Entries are nodes of a
// map: a pointer to one stays valid until its handle is forgotten, which only the handle's own
// caller does (one caller thread per device).
class ExchangeBook
{
public:
    // The handle's entry, made when missing.
    Exchange* of(void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return &m_entries[handle];
    }
    // The handle's entry; null when the handle was never opened here.
    Exchange* find(void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_entries.find(handle);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    // A handle just opened starts with no exchange.
    void reset(void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries[handle] = Exchange{};
    }
    void forget(void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.erase(handle);
    }

private:
    std::mutex m_mutex;
    std::map<void*, Exchange> m_entries;
};

ExchangeBook& book(uint32_t kind)
{
    static ExchangeBook books[TVI_DeviceKindCount];
    return books[kind];
}

// A read of the handle ended: a whole answer ends the exchange; a failed one leaves it open, with
// the bytes of the answer that did not come, for the next exchange to wait for.
void noteAnswer(uint32_t kind, void* handle, bool whole, uint32_t missingBytes)
{
    Exchange* x = book(kind).find(handle);
    if (!x || !x->open)
        return;
    if (whole)
        x->open = false;
    else
        x->missingBytes = missingBytes;
}

// Before a command whose answer will be read: an answer the exchange before did not get is
// waited for (awaitLate), then everything waiting is thrown away (empty).
template<typename AwaitLate, typename Empty>
ERRORCODE beginExchange(uint32_t kind, void* handle, uint32_t answerBytes, uint32_t answerWaitMs,
                        AwaitLate awaitLate, Empty empty)
{
    if (!handle)
        return EC_NoDevice;
    Exchange* x = book(kind).of(handle);
    if (x->open) {
        // (It empties the path after the wait.) Failing here, on a device gone or a status,
        // leaves it to the next exchange to try again.
        if (ERRORCODE rc = awaitLate(handle, x->missingBytes, lateAnswerWaitMs(kind, x->answerWaitMs)))
            return rc;
        x->open = false;
    } else if (ERRORCODE rc = empty(handle)) {
        return rc;
    }
    *x = Exchange{true, answerWaitMs, answerBytes};
    return EC_Success;
}

// Before a close: an answer still on its way is waited for and thrown away, so that it does not
// meet the next open of the device. The close goes on whatever this answers.
template<typename AwaitLate>
void settleBeforeClose(uint32_t kind, void* handle, AwaitLate awaitLate)
{
    Exchange* x = book(kind).find(handle);
    if (x && x->open) {
        awaitLate(handle, x->missingBytes, lateAnswerWaitMs(kind, x->answerWaitMs));
        x->open = false;
    }
}

// Empties the bridge's receive queue: the library's flush where it has one, then whatever is
// left (everything, without a flush) read off.
ERRORCODE bridgeEmptyQueue(void* handle)
{
    Platform* p = platform();
    // A bridge without the flush, or one that refuses it, leaves the bytes to the reads below.
    p->bridgeFlushBuffers(handle, 0, 1);
    std::vector<uint8_t> scratch;
    for (uint32_t reads = 0;; ++reads) {
        uint32_t inQueue = 0, queueStatus = 0;
        if (ERRORCODE rc = bridgeStatus(p->bridgeCheckRxQueue(handle, &inQueue, &queueStatus)))
            return rc;
        if (inQueue == 0)
            return EC_Success;
        if (reads == kBridgeDiscardReads)
            return EC_TransferFailed;
        scratch.resize(kBridgeDiscardChunk);
        uint32_t returned = 0;
        if (ERRORCODE rc = bridgeStatus(p->bridgeRead(handle, scratch.data(),
                                                      std::min(inQueue, kBridgeDiscardChunk), &returned)))
            return rc;
        if (returned == 0)
            return EC_TransferFailed;  // bytes that cannot be read off
    }
}

// Gives an answer still on its way up to `waitMs` to be whole in the receive queue, then empties
// the queue.
ERRORCODE bridgeAwaitLate(void* handle, uint32_t missingBytes, uint32_t waitMs)
{
    Platform* p = platform();
    for (uint32_t waited = 0;; waited += kBridgePollIntervalMs) {
        uint32_t inQueue = 0, queueStatus = 0;
        if (ERRORCODE rc = bridgeStatus(p->bridgeCheckRxQueue(handle, &inQueue, &queueStatus)))
            return rc;
        if (inQueue >= missingBytes || waited >= waitMs)
            break;
        p->sleepMs(kBridgePollIntervalMs);
    }
    return bridgeEmptyQueue(handle);
}

// Empties a scan file's bulk-in endpoint: short reads until one finds nothing.
ERRORCODE scanEmpty(void* file)
{
    uint8_t scratch[kScanLeftoverChunk];
    uint32_t failures = 0;
    for (uint32_t reads = 0; reads < kScanLeftoverReads; ++reads) {
        uint32_t moved = 0;
        const ScanResult r = platform()->scanReadLeftover(file, scratch, sizeof scratch, &moved,
                                                          kScanLeftoverWaitMs);
        if (r == ScanResult::Gone)
            return EC_TransferFailed;
        if (moved > 0)
            continue;
        if (r != ScanResult::Failed)
            return EC_Success;  // nothing came
        if (++failures == kScanLeftoverFailures)
            return EC_TransferFailed;
    }
    return EC_TransferFailed;  // the device keeps sending
}

// Gives an answer still on its way one read of up to `waitMs` to come, then empties the endpoint
// (which takes a rest that follows at once).
ERRORCODE scanAwaitLate(void* file, uint32_t missingBytes, uint32_t waitMs)
{
    std::vector<uint8_t> scratch(std::min(std::max(missingBytes, 1u), kScanLateChunkLimit));
    uint32_t moved = 0;
    if (platform()->scanReadLeftover(file, scratch.data(), uint32_t(scratch.size()), &moved, waitMs)
        == ScanResult::Gone)
        return EC_TransferFailed;
    return scanEmpty(file);
}

} // namespace

const Transport* transportForKind(uint32_t kind)
{
    return kind < TVI_DeviceKindCount ? &kTransports[kind] : nullptr;
}

uint32_t lateAnswerWaitMs(uint32_t kind, uint32_t answerWaitMs)
{
    const uint64_t wait = uint64_t(answerWaitMs)
                          + (kind == 0 ? kBridgeLateAnswerMarginMs : kScanLateAnswerMarginMs);
    return uint32_t(std::min<uint64_t>(wait, kScanTransferTimeoutMs));
}

ERRORCODE bridgeStatus(uint32_t status)
{
    // OR rather than add: a status that already has bit 31 must not wrap round to success.
    return status == BridgeSuccess ? ERRORCODE(EC_Success) : (status | EC_TransportStatusFlag);
}

ERRORCODE siUsbOpen(uint32_t index, void** handle)
{
    if (!handle)
        return EC_NullArgument;
    *handle = nullptr;
    const ERRORCODE rc = bridgeStatus(platform()->bridgeOpen(index, handle));
    if (rc == EC_Success && !*handle)
        return EC_NoDevice;
    if (rc == EC_Success) {
        // A device starts from an empty queue (the first exchange empties it again if this fails).
        book(0).reset(*handle);
        bridgeEmptyQueue(*handle);
    }
    return rc;
}

ERRORCODE siUsbClose(void* handle)
{
    if (!handle)
        return EC_NoDevice;
    settleBeforeClose(0, handle, bridgeAwaitLate);
    const ERRORCODE rc = bridgeStatus(platform()->bridgeClose(handle));
    if (rc == EC_Success)
        book(0).forget(handle);
    return rc;
}

ERRORCODE siUsbBeginExchange(void* handle, uint32_t answerBytes, uint32_t answerWaitMs)
{
    return beginExchange(0, handle, answerBytes, answerWaitMs, bridgeAwaitLate, bridgeEmptyQueue);
}

ERRORCODE siUsbWrite(void* handle, const void* buffer, uint32_t length, uint32_t)
{
    if (!handle)
        return EC_NoDevice;
    if (!buffer)
        return EC_NullArgument;
    if (length > kBridgeMaxTransfer)
        return EC_InvalidArgument;
    uint32_t written = 0;
    const ERRORCODE rc = bridgeStatus(platform()->bridgeWrite(handle, buffer, length, &written));
    if (rc != EC_Success)
        return rc;
    // A write the bridge accepted only in part has not sent the command.
    return written == length ? EC_Success : EC_TransferFailed;
}

ERRORCODE siUsbRead(void* handle, void* buffer, uint32_t length, uint32_t retries)
{
    if (!handle)
        return EC_NoDevice;
    if (!buffer)
        return EC_NullArgument;
    if (length > kBridgeMaxTransfer)
        return EC_InvalidArgument;
    Platform* p = platform();
    ERRORCODE result = EC_TransferFailed;
    uint32_t missing = length;
    for (uint64_t poll = 0; poll <= uint64_t(retries); ++poll) {
        uint32_t inQueue = 0, queueStatus = 0;
        result = bridgeStatus(p->bridgeCheckRxQueue(handle, &inQueue, &queueStatus));
        if (result != EC_Success)
            break;
        if (inQueue > length) {
            // More than the answer: which bytes are the answer cannot be told. This read fails,
            // and the queue is emptied so that the next one finds only its own answer.
            result = EC_TransferFailed;
            if (bridgeEmptyQueue(handle) == EC_Success)
                missing = 0;
            break;
        }
        if (inQueue == length) {
            uint32_t returned = 0;
            result = bridgeStatus(p->bridgeRead(handle, buffer, length, &returned));
            missing = length - std::min(returned, length);
            if (result == EC_Success && returned != length)
                result = EC_TransferFailed;
            break;
        }
        p->sleepMs(kBridgePollIntervalMs);
        result = EC_TransferFailed;
    }
    noteAnswer(0, handle, result == EC_Success, missing);
    return result;
}

ERRORCODE siUsbCountDevices(uint32_t* count)
{
    if (!count)
        return EC_NullArgument;
    return bridgeStatus(platform()->bridgeCountDevices(count));
}

ERRORCODE siUsbAttached(void* handle, uint32_t* attached)
{
    if (!handle)
        return EC_NoDevice;
    if (!attached)
        return EC_NullArgument;
    // The count includes the devices that are open: none at all means this one is gone too.
    uint32_t count = 0;
    if (ERRORCODE rc = bridgeStatus(platform()->bridgeCountDevices(&count)))
        return rc;
    *attached = count > 0 ? 1 : 0;
    return EC_Success;
}

bool usbScanGetDescriptor(void* file, uint16_t* vendorId, uint16_t* productId)
{
    UsbDeviceDescriptor descriptor{};
    if (platform()->scanGetDescriptor(file, &descriptor, kScanTransferTimeoutMs)
        != ScanResult::Completed)
        return false;
    *vendorId = descriptor.vendorId;
    *productId = descriptor.productId;
    return true;
}

namespace {

bool isScanMatch(void* file)
{
    const DeviceType& kind1 = kDeviceTypes[1];
    uint16_t vendor = 0, product = 0;
    return usbScanGetDescriptor(file, &vendor, &product) && vendor == kind1.vendorId
           && product == kind1.productId;
}

// One direction of a scan transfer, continued after partial completions. An attempt that fails
// at once is retried (retries + 1 attempts); a wait that ran out, or a device that is gone, ends
// the transfer: asking again would only wait as long again. A request that timed out part-way
// has not finished its bytes: they are not joined to what a later request brings. `unmoved`
// receives the bytes that did not come.
template<typename Buffer, typename Issue>
ERRORCODE scanTransfer(void* handle, Buffer buffer, uint32_t length, uint32_t retries, Issue issue,
                       uint32_t* unmoved)
{
    *unmoved = length;
    if (!handle)
        return EC_NoDevice;
    if (!buffer && length)
        return EC_NullArgument;
    uint32_t remaining = length;
    for (uint64_t attempt = 0; attempt <= uint64_t(retries); ++attempt) {
        while (remaining > 0) {
            uint32_t moved = 0;
            const ScanResult result = issue(handle, buffer, remaining, &moved);
            if (result == ScanResult::TimedOut || result == ScanResult::Gone) {
                *unmoved = remaining - std::min(moved, remaining);
                return EC_TransferFailed;
            }
            // A completion that moved nothing (or claims more than asked) would never finish:
            // it ends the attempt like a failure.
            if (result != ScanResult::Completed || moved == 0 || moved > remaining)
                break;
            buffer += moved;
            remaining -= moved;
        }
        *unmoved = remaining;
        if (remaining == 0)
            return EC_Success;
    }
    return EC_TransferFailed;
}

} // namespace

// Walks the scan files that hold a device of this kind, in number order. `keep` answers true to
// keep the file open and end the walk; otherwise the file is closed and the walk goes on.
template<typename Keep>
void walkScanMatches(Keep keep)
{
    Platform* p = platform();
    for (uint32_t n = 0; n <= kScanFileLastNumber; ++n) {
        void* file = nullptr;
        if (!p->scanOpen(n, &file))
            continue;
        if (isScanMatch(file) && keep(file))
            return;
        p->scanClose(file);
    }
}

ERRORCODE usbScanOpen(uint32_t index, void** handle)
{
    if (!handle)
        return EC_NullArgument;
    *handle = nullptr;
    uint32_t matches = 0;
    bool found = false;
    walkScanMatches([&](void* file) {
        if (matches++ != index)
            return false;
        // Only the device kept is claimed; the walk looks at the others without taking them.
        // The index-th match stays the index-th however this one ends.
        found = platform()->scanClaim(file);
        if (found)
            *handle = file;
        else
            platform()->scanClose(file);
        return true;
    });
    if (found) {
        // A device starts from an empty endpoint (the first exchange empties it again if this
        // fails).
        book(1).reset(*handle);
        scanEmpty(*handle);
    }
    return found ? ERRORCODE(EC_Success) : ERRORCODE(EC_NoDevice);
}

ERRORCODE usbScanCountDevices(uint32_t* count)
{
    if (!count)
        return EC_NullArgument;
    uint32_t matches = 0;
    walkScanMatches([&](void*) {
        ++matches;
        return false;
    });
    *count = matches;
    return EC_Success;
}

ERRORCODE usbScanClose(void* handle)
{
    if (!handle)
        return EC_NoDevice;
    settleBeforeClose(1, handle, scanAwaitLate);
    book(1).forget(handle);
    platform()->scanClose(handle);
    return EC_Success;
}

ERRORCODE usbScanBeginExchange(void* handle, uint32_t answerBytes, uint32_t answerWaitMs)
{
    return beginExchange(1, handle, answerBytes, answerWaitMs, scanAwaitLate, scanEmpty);
}

ERRORCODE usbScanAttached(void* handle, uint32_t* attached)
{
    if (!handle)
        return EC_NoDevice;
    if (!attached)
        return EC_NullArgument;
    *attached = platform()->scanAttached(handle) ? 1 : 0;
    return EC_Success;
}

ERRORCODE usbScanRead(void* handle, void* buffer, uint32_t length, uint32_t retries)
{
    uint32_t unmoved = 0;
    const ERRORCODE rc = scanTransfer(
        handle, static_cast<uint8_t*>(buffer), length, retries,
        [](void* file, uint8_t* at, uint32_t remaining, uint32_t* moved) {
            return platform()->scanRead(file, at, remaining, moved, kScanTransferTimeoutMs);
        },
        &unmoved);
    if (handle)
        noteAnswer(1, handle, rc == EC_Success, unmoved);
    return rc;
}

ERRORCODE usbScanWrite(void* handle, const void* buffer, uint32_t length, uint32_t retries)
{
    uint32_t unmoved = 0;
    return scanTransfer(
        handle, static_cast<const uint8_t*>(buffer), length, retries,
        [](void* file, const uint8_t* at, uint32_t remaining, uint32_t* moved) {
            return platform()->scanWrite(file, at, remaining, moved, kScanTransferTimeoutMs);
        },
        &unmoved);
}

} // namespace tavrin
