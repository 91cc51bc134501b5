// Chunked reads, writes and erases of the spectrometer ROM and the module ROM.
#include "commandtable.h"
#include "devicerecord.h"

#include <tavrin/platform.h>
#include <tavrin/romrecords.h>

#include <cstdlib>
#include <cstring>

using namespace tavrin;

namespace {

// Pauses that let the ROM keep up: after a read request before fetching the data, after a write
// request before sending the data, and after a spectrometer ROM chunk is written.
constexpr uint32_t kReadRequestPauseMs = 10;
// A write request is followed by this pause before its data; the module path uses
// kModuleWriteRequestPauseMs instead.
constexpr uint32_t kWriteRequestPauseMs = 5;
constexpr uint32_t kSpectrometerWriteSettleMs = 20;
constexpr uint32_t kModuleWriteRequestPauseMs = 10;
// Retries of the data read after a spectrometer ROM request (polls of 1 ms on the bridge; on
// scan files only requests that failed at once are repeated, a time-out ends the read).
constexpr uint32_t kSpectrometerRomReadRetries = 99;
// The only address that TVI_SpectrometerEraseRom accepts, and the offset at which
// TVI_SpectromoduleEraseRom erases the whole module ROM instead of sectors.
constexpr uint32_t kEraseWholeRom = 0xFFFFFFFFu;

// True when every address of [address, address + length) fits the command's address field (kind 0
// sends 16-bit addresses: a larger one would wrap round to another place in the ROM).
bool addressesFit(const CommandRecord* r, uint32_t address, uint32_t length)
{
    // The address field's width is the byte length of encoder field 1; a command with no second
    // field is taken to have 4 bytes.
    const uint32_t bytes = r->encoderFieldCount > 1 ? r->encoderFields[1].length : 4;
    // A 4-byte field holds any uint32 address, and a zero length touches nothing, so both are
    // checked only against 2^32, which avoids a shift of 64 bits or more. For example, with 2
    // bytes, address 0xFFF0 and length 0x20 reach 0x10010, which is above 0x10000, so the call is
    // refused.
    if (bytes >= 4 || length == 0)
        return uint64_t(address) + length <= (uint64_t(1) << 32);
    return uint64_t(address) + length <= (uint64_t(1) << (8 * bytes));
}

// Writes into the device's own copy of the command: field 0 takes the byte count and field 1 the
// address, so each chunk overwrites the fields left by the chunk before.
ERRORCODE request(SpectrometerDevice* d, CommandRecord* r, uint32_t length, uint32_t address)
{
    r->encoderFields[0].value = length;
    r->encoderFields[1].value = address;
    return executeCommand(r, d->transportHandle, d->transport);
}

// A read request whose data is read after the pause: the data is the request's answer, which
// comes after the request's delay and the pause.
ERRORCODE readRequest(SpectrometerDevice* d, CommandRecord* r, uint32_t length, uint32_t address)
{
    // The hook tells the transport how many bytes will come and how long to wait for them. Any
    // answer left over from an earlier exchange is then awaited and thrown away before this
    // request is sent, so the data read next belongs to this request.
    if (d->transport->beginExchange) {
        if (ERRORCODE rc = d->transport->beginExchange(d->transportHandle, length,
                                                       r->delayMs + kReadRequestPauseMs))
            return rc;
    }
    return request(d, r, length, address);
}

} // namespace

extern "C" {

ERRORCODE TVI_SpectrometerReadRom(void* handle, uint32_t address, uint32_t length, void* buffer)
{
    SpectrometerDevice* d = deviceOf(handle);
    if (!d)
        return EC_NoDevice;
    if (!buffer)
        return EC_NullArgument;
    CommandRecord* r = command(d, CmdReadSpectrometerRom);
    if (!r)
        return EC_NotSupported;
    if (!addressesFit(r, address, length))
        return EC_InvalidArgument;
    auto* at = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        // Chunks are at most the transport's ROM read size; for example, with a size of 512, a
        // read of 1000 bytes takes two requests, of 512 and 488 bytes.
        const uint32_t chunk = length < d->transport->romReadChunk ? length : d->transport->romReadChunk;
        if (ERRORCODE rc = readRequest(d, r, chunk, address))
            return rc;
        platform()->sleepMs(kReadRequestPauseMs);
        // The spectrometer ROM read is allowed 99 retries, while the module ROM read below allows
        // none.
        if (ERRORCODE rc = d->transport->read(d->transportHandle, at, chunk, kSpectrometerRomReadRetries))
            return rc;
        address += chunk;
        at += chunk;
        length -= chunk;
    }
    return EC_Success;
}

// The command is looked up before the buffer is checked, so a kind without this command reports
// EC_NotSupported even when the buffer is null.
ERRORCODE TVI_SpectrometerWriteRom(void* handle, uint32_t address, uint32_t length, const void* buffer)
{
    SpectrometerDevice* d = deviceOf(handle);
    if (!d)
        return EC_NoDevice;
    CommandRecord* r = command(d, CmdWriteSpectrometerRom);
    if (!r)
        return EC_NotSupported;
    if (!buffer)
        return EC_NullArgument;
    if (!addressesFit(r, address, length))
        return EC_InvalidArgument;
    auto* at = static_cast<const uint8_t*>(buffer);
    while (length > 0) {
        const uint32_t chunk = length < d->transport->romWriteChunk ? length : d->transport->romWriteChunk;
        if (ERRORCODE rc = request(d, r, chunk, address))
            return rc;
        platform()->sleepMs(kWriteRequestPauseMs);
        if (ERRORCODE rc = d->transport->write(d->transportHandle, at, chunk, 0))
            return rc;
        // Each chunk is followed by a settle pause, so that the next request does not reach the
        // ROM while it is still writing.
        platform()->sleepMs(kSpectrometerWriteSettleMs);
        address += chunk;
        at += chunk;
        length -= chunk;
    }
    return EC_Success;
}

ERRORCODE TVI_SpectrometerEraseRom(void* handle, uint32_t address)
{
    SpectrometerDevice* d = deviceOf(handle);
    if (!d)
        return EC_NoDevice;
    // Any address other than the whole-ROM value is refused before the command is looked up, so
    // partial erases are never sent.
    if (address != kEraseWholeRom)
        return EC_NotSupported;
    CommandRecord* r = command(d, CmdEraseSpectrometerRom);
    if (!r)
        return EC_NotSupported;
    return executeCommand(r, d->transportHandle, d->transport);
}

ERRORCODE TVI_SpectromoduleReadRom(void* handle, uint32_t offset, uint32_t length, void* buffer)
{
    SpectrometerDevice* d = deviceOf(handle);
    if (!d)
        return EC_NoDevice;
    // When the module ROM lies inside the spectrometer ROM, the offset is moved by the layout's
    // module base and every check is done by the spectrometer path, which also uses its retries.
    if (moduleInSpectrometerRom(d))
        return TVI_SpectrometerReadRom(handle, offset + d->romLayout->moduleBase, length, buffer);
    if (!buffer)
        return EC_NullArgument;
    CommandRecord* r = command(d, CmdReadModuleRom);
    if (!r)
        return EC_NotSupported;
    if (!addressesFit(r, offset, length))
        return EC_InvalidArgument;
    auto* at = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const uint32_t chunk = length < d->transport->romReadChunk ? length : d->transport->romReadChunk;
        if (ERRORCODE rc = readRequest(d, r, chunk, offset))
            return rc;
        platform()->sleepMs(kReadRequestPauseMs);
        // The module data read is given no retries: one failed read ends the call.
        if (ERRORCODE rc = d->transport->read(d->transportHandle, at, chunk, 0))
            return rc;
        offset += chunk;
        at += chunk;
        length -= chunk;
    }
    return EC_Success;
}

ERRORCODE TVI_SpectromoduleWriteRom(void* handle, uint32_t offset, uint32_t length, const void* buffer)
{
    SpectrometerDevice* d = deviceOf(handle);
    if (!d)
        return EC_NoDevice;
    // The moved offset is passed on, so the module's offset 0 is written at moduleBase in the
    // spectrometer ROM.
    if (moduleInSpectrometerRom(d))
        return TVI_SpectrometerWriteRom(handle, offset + d->romLayout->moduleBase, length, buffer);
    if (!buffer)
        return EC_NullArgument;
    CommandRecord* r = command(d, CmdWriteModuleRom);
    if (!r)
        return EC_NotSupported;
    if (!addressesFit(r, offset, length))
        return EC_InvalidArgument;
    auto* at = static_cast<const uint8_t*>(buffer);
    while (length > 0) {
        const uint32_t chunk = length < d->transport->romWriteChunk ? length : d->transport->romWriteChunk;
        if (ERRORCODE rc = request(d, r, chunk, offset))
            return rc;
        platform()->sleepMs(kModuleWriteRequestPauseMs);
        if (ERRORCODE rc = d->transport->write(d->transportHandle, at, chunk, 0))
            return rc;
        offset += chunk;
        at += chunk;
        length -= chunk;
    }
    return EC_Success;
}

ERRORCODE TVI_SpectromoduleEraseRom(void* handle, uint32_t offset, uint32_t length)
{
    SpectrometerDevice* d = deviceOf(handle);
    if (!d)
        return EC_NoDevice;
    if (moduleInSpectrometerRom(d))
        return EC_Success;  // the spectrometer ROM is erased only as a whole
    // The whole-ROM value takes precedence over length, which is then ignored.
    if (offset == kEraseWholeRom) {
        CommandRecord* r = command(d, CmdEraseModuleRom);
        return r ? executeCommand(r, d->transportHandle, d->transport) : ERRORCODE(EC_NotSupported);
    }
    CommandRecord* r = command(d, CmdEraseModuleRomSector);
    if (!r)
        return EC_NotSupported;
    const uint32_t step = d->transport->moduleEraseStep;
    // The sum is 64-bit so that it cannot wrap. For example, with a step of 4096, offset 0x1000
    // and length 5000, sectors 0x1000 and 0x2000 are erased (sum 0, then 4096; 8192 ends the
    // loop). A length of 0 sends nothing and returns success.
    for (uint64_t sum = 0; sum < length; sum += step) {
        r->encoderFields[0].value = offset;
        // Field 1 is zeroed on commands that have one, so no value left by an earlier use goes out
        // with the sector erase.
        if (r->encoderFieldCount > 1)
            r->encoderFields[1].value = 0;
        if (ERRORCODE rc = executeCommand(r, d->transportHandle, d->transport))
            return rc;
        offset += step;
    }
    return EC_Success;
}

ERRORCODE TVI_SpectrometerBasicAllocationInformationBuffer(void** buffer)
{
    if (!buffer)
        return EC_NullArgument;
    *buffer = allocateErased(TVI_SpectrometerBasicInformationSize);
    return *buffer ? EC_Success : EC_AllocationFailed;
}

ERRORCODE TVI_SpectrometerBasicGetInformation(void* handle, void* buffer)
{
    // The buffer is checked before the handle, so a null buffer gives EC_NullArgument even when
    // the handle is also null; the record is the first bytes of the spectrometer ROM.
    if (!buffer)
        return EC_NullArgument;
    return TVI_SpectrometerReadRom(handle, 0, TVI_SpectrometerBasicInformationSize, buffer);
}

ERRORCODE TVI_SpectrometerBasicSetInformation(void* handle, const void*)
{
    // Nothing is written; the only distinction made is a null handle.
    return handle ? EC_NotSupported : EC_NoDevice;
}

ERRORCODE TVI_SpectrometerBasicFreeInformationBuffer(void* buffer)
{
    // std::free accepts null, so freeing a buffer that was never allocated still returns success.
    std::free(buffer);
    return EC_Success;
}

// Every record handed out is one allocation: one free serves them all.
ERRORCODE TVI_SpectromoduleFreeInformationBuffer(void* record) { return TVI_SpectrometerBasicFreeInformationBuffer(record); }
ERRORCODE TVI_SpectromoduleFreeWavelengthCalibrationBuffer(void* record) { return TVI_SpectrometerBasicFreeInformationBuffer(record); }
ERRORCODE TVI_SpectromoduleFreeLinearityCalibrationBuffer(void* record) { return TVI_SpectrometerBasicFreeInformationBuffer(record); }
ERRORCODE TVI_SpectromoduleFreeBackgroundCalibrationBuffer(void* record) { return TVI_SpectrometerBasicFreeInformationBuffer(record); }
ERRORCODE TVI_SpectromoduleFreeIntensityCalibrationBuffer(void* record) { return TVI_SpectrometerBasicFreeInformationBuffer(record); }

} // extern "C"
