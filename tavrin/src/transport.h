#pragma once
// The two transports, written once over the platform seam.
//
// Kind 0 (USB bridge): a read polls the receive queue until it holds the wanted number of bytes
// (1 ms between polls, retries + 1 polls), then reads them; a queue that holds more than that
// fails the read at once and is emptied. A write is one bridge write. A bridge status s is
// answered as s with bit 31 set.
//
// Kind 1 (scan device files): the device is found by walking the files 0..128 and matching the
// vendor and product id of their descriptors, and only the file kept is claimed; a transfer
// continues after a partial completion with what remains, and an attempt that fails at once is
// retried (retries + 1 attempts). A request whose time-out ran out, or a device gone, ends the
// transfer at once: on kind 1 the retries never multiply the time-out. A request that timed out
// part-way fails the read: the bytes it moved are not joined to any that come later.
//
// Every answer belongs to the command that asked for it. Before a command whose answer will be
// read (beginExchange), the transport throws away whatever is waiting from earlier: kind 0 flushes
// the bridge's receive queue where the bridge library can, and reads off what it still holds;
// kind 1 reads the bulk-in endpoint with short reads (kScanLeftoverWaitMs each) until nothing
// comes. Opening a device does the same. When the exchange before did not end with its answer
// read (a read that failed or timed out, a write that failed), its answer may still be on its
// way: the next exchange (or the close) first waits for it, up to lateAnswerWaitMs, and throws
// it away with the rest. Nothing is waited for when nothing failed.
//
// Whether a device is still attached: kind 1 asks the provider about the open file. The bridge
// API has no such question for one handle, so kind 0 counts the bridge devices: with none left,
// the device behind the handle is gone; while any is there it cannot tell which one went, and
// answers attached.

#include <tavrin/device.h>

#include <cstdint>

namespace tavrin {

// Bridge: poll pace of the receive queue.
constexpr uint32_t kBridgePollIntervalMs = 1;
// Scan files: numbers probed when looking for a device, and the wait per overlapped request.
constexpr uint32_t kScanFileLastNumber = 128;
constexpr uint32_t kScanTransferTimeoutMs = 60000;
// Scan files: a read of what is left over before a command takes at most this much and waits
// this long for it (the shortest wait a USB request has).
constexpr uint32_t kScanLeftoverChunk = 512;
constexpr uint32_t kScanLeftoverWaitMs = 1;
// The wait for an answer still on its way after a failed read, beyond the command's own wait:
// kind 0 looks for a reply for about 100 ms after its delay, so it gives a late one as long
// again; a kind-1 read has waited a minute already, and a second more costs little.
constexpr uint32_t kBridgeLateAnswerMarginMs = 100;
constexpr uint32_t kScanLateAnswerMarginMs = 1000;

// How long the exchange after a failed one waits for the failed one's answer: the command's own
// wait (its delay, or the integration time of an exposure) plus the kind's margin, and never
// longer than one scan transfer's time-out.
uint32_t lateAnswerWaitMs(uint32_t kind, uint32_t answerWaitMs);

// The transport of each kind (null for an unknown kind).
const Transport* transportForKind(uint32_t kind);

// Bridge status as a result: 0 stays 0, anything else gets bit 31.
ERRORCODE bridgeStatus(uint32_t status);

ERRORCODE siUsbOpen(uint32_t index, void** handle);
ERRORCODE siUsbClose(void* handle);
ERRORCODE siUsbRead(void* handle, void* buffer, uint32_t length, uint32_t retries);
ERRORCODE siUsbWrite(void* handle, const void* buffer, uint32_t length, uint32_t retries);
ERRORCODE siUsbCountDevices(uint32_t* count);
ERRORCODE siUsbAttached(void* handle, uint32_t* attached);
ERRORCODE siUsbBeginExchange(void* handle, uint32_t answerBytes, uint32_t answerWaitMs);

ERRORCODE usbScanOpen(uint32_t index, void** handle);
ERRORCODE usbScanClose(void* handle);
ERRORCODE usbScanRead(void* handle, void* buffer, uint32_t length, uint32_t retries);
ERRORCODE usbScanWrite(void* handle, const void* buffer, uint32_t length, uint32_t retries);
ERRORCODE usbScanCountDevices(uint32_t* count);
ERRORCODE usbScanAttached(void* handle, uint32_t* attached);
ERRORCODE usbScanBeginExchange(void* handle, uint32_t answerBytes, uint32_t answerWaitMs);
// True when the file's descriptor was read in time (a time-out counts as failure).
bool usbScanGetDescriptor(void* file, uint16_t* vendorId, uint16_t* productId);

} // namespace tavrin
