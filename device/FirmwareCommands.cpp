// SPDX-License-Identifier: Apache-2.0
#include "device/FirmwareCommands.h"

#include "device/Protocol.h"

#include <algorithm>

namespace vyrn::device::protocol {

// Gives status codes their wording and converts the firmware update's payloads to and from bytes.
// Each answer starts with a 16-bit status, followed by an offset or a digest; an encoder and its
// decoder must keep the same layout. The decoders also take a status alone as a refusal and give
// nothing for any other wrong length. The texts are string literals, so the caller has nothing to
// free.
const char* firmwareStatusText(std::uint16_t status)
{
    switch (status) {
    case STATUS_OK: return "done";
    case STATUS_NOT_IN_CONFIG: return "not in configuration mode";
    case STATUS_UNKNOWN_COMMAND: return "the module does not know the command (no firmware update before protocol version 4)";
    case STATUS_BAD_LENGTH: return "the request is malformed (bad payload length or not a firmware image)";
    case STATUS_BAD_SIGNATURE: return "the signature is not valid or the key is not trusted by the module";
    case STATUS_WRONG_HARDWARE: return "the image is for another board (hardware id)";
    case STATUS_DOWNGRADE: return "the image's security counter is below the module's (a downgrade)";
    case STATUS_TOO_LARGE: return "the image is larger than the module's slot";
    case STATUS_NO_UPDATE: return "no update in progress (or the module is not in a trial, or must be confirmed or restarted first)";
    case STATUS_BODY_MISMATCH: return "the body the module holds does not match its SHA-256";
    case STATUS_BODY_INCOMPLETE: return "the module does not hold the whole body";
    case STATUS_NOT_IN_CONFIG_MODE: return "not allowed in configuration mode";
    default: return "unknown status";
    }
}

bool isFirmwareCommand(std::uint16_t command)
{
    // Relies on the FW_ commands being consecutive, 0x0020 to 0x0025. A command added after
    // CMD_FW_ABORT would need a new upper bound.
    return command >= CMD_FW_BEGIN && command <= CMD_FW_ABORT;
}

std::vector<std::uint8_t> encodeOffsetAnswer(std::uint16_t status, std::uint32_t offset)
{
    std::vector<std::uint8_t> out;
    putU16(out, status);
    putU32(out, offset);
    return out;
}

std::optional<OffsetAnswer> decodeOffsetAnswer(const std::vector<std::uint8_t>& payload)
{
    // A refusal may come without an offset, and 0 then only fills the field, so callers must look
    // at the status first. A refusal of full length keeps the offset it carries.
    if (payload.size() == kStatusPayload && getU16(payload.data()) != STATUS_OK)
        return OffsetAnswer{getU16(payload.data()), 0};
    if (payload.size() != kFwOffsetAnswer)
        return std::nullopt;
    return OffsetAnswer{getU16(payload.data()), getU32(payload.data() + 2)};
}

std::vector<std::uint8_t> encodeVerifyAnswer(std::uint16_t status, const firmware::Digest& digest)
{
    std::vector<std::uint8_t> out;
    putU16(out, status);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

std::optional<VerifyAnswer> decodeVerifyAnswer(const std::vector<std::uint8_t>& payload)
{
    // The digest stays zeroed for a bare refusal and means nothing then.
    if (payload.size() == kStatusPayload && getU16(payload.data()) != STATUS_OK)
        return VerifyAnswer{getU16(payload.data()), {}};
    if (payload.size() != kFwVerifyAnswer)
        return std::nullopt;
    VerifyAnswer a{getU16(payload.data()), {}};
    // The digest starts right after the two status bytes; the length test above keeps the copy
    // within the payload.
    std::copy_n(payload.begin() + 2, a.digest.size(), a.digest.begin());
    return a;
}

std::vector<std::uint8_t> encodeDataRequest(std::uint32_t offset, const std::uint8_t* bytes, std::size_t size)
{
    std::vector<std::uint8_t> out;
    // The four offset bytes come first, so 256 data bytes make a payload of 260. `bytes` must
    // point to at least `size` readable bytes; a size of 0 gives the offset alone.
    out.reserve(kFwDataHead + size);
    putU32(out, offset);
    out.insert(out.end(), bytes, bytes + size);
    return out;
}

} // namespace vyrn::device::protocol
