// SPDX-License-Identifier: Apache-2.0
#include "device/Identity.h"

#include "device/Protocol.h"

#include <algorithm>

namespace vyrn::device::protocol {

// Converts a module's identity to and from the payload of its IDENTIFY answer, and derives from it
// how long a request may be. Encoder and decoder share one layout in which later forms only append
// fields, so an offset holds for each form that reaches it.
std::size_t requestPayloadLimit(const RadarModuleIdentity& identity)
{
    if (identity.protocolVersion < kFirstCommitVersion)
        return kMaxPayload;
    // An announced 0 becomes 64 and an announced 2000 becomes 1024; 256 stays as it is.
    return std::clamp<std::size_t>(identity.maxRequestPayload, kMaxPayload, kMaxRequestPayloadLimit);
}

std::vector<std::uint8_t> encodeIdentifyAnswer(const RadarModuleIdentity& identity, std::uint16_t status)
{
    std::vector<std::uint8_t> out;
    putU16(out, status);
    putU16(out, identity.protocolVersion);
    putU32(out, identity.firmwareVersion);
    // A missing serial number goes out as 0, and the decoder gives it back as 0, not as absent.
    if (identity.protocolVersion >= 2)
        putU32(out, identity.serialNumber.value_or(0));
    if (identity.protocolVersion >= kFirstCommitVersion) {
        putU16(out, identity.hardwareId);
        putU16(out, identity.maxRequestPayload);
        out.push_back(identity.window);
        out.push_back(identity.runningSlot);
        out.push_back(identity.slotState);
        // Fills offset 19, which the decoder skips, so that the counter starts at 20.
        out.push_back(0); // reserved
        putU32(out, identity.securityCounter);
        putU32(out, identity.slotCapacity);
        putU16(out, identity.sectorSize);
    }
    return out;
}

std::optional<RadarModuleIdentity> decodeIdentifyAnswer(const std::vector<std::uint8_t>& payload)
{
    const std::size_t size = payload.size();
    // The size alone chooses the form; the version field inside is not compared with it.
    if (size != kIdentifyPayloadV1 && size != kIdentifyPayload && size != kIdentifyPayloadV4)
        return std::nullopt;
    const std::uint8_t* p = payload.data();
    RadarModuleIdentity identity;
    identity.protocolVersion = getU16(p + 2);
    identity.firmwareVersion = getU32(p + 4);
    if (size >= kIdentifyPayload)
        identity.serialNumber = getU32(p + 8);
    if (size == kIdentifyPayloadV4) {
        identity.hardwareId = getU16(p + 12);
        identity.maxRequestPayload = getU16(p + 14);
        identity.window = p[16];
        identity.runningSlot = p[17];
        identity.slotState = p[18];
        identity.securityCounter = getU32(p + 20);
        identity.slotCapacity = getU32(p + 24);
        identity.sectorSize = getU16(p + 28);
    }
    return identity;
}

} // namespace vyrn::device::protocol
