// SPDX-License-Identifier: Apache-2.0
// What a module says of itself (IDENTIFY), both ways: the module simulator builds the answer
// in its version's form, the device library reads any of the three forms. Payloads only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct RadarModuleIdentity
{
    std::uint16_t protocolVersion = 0;
    std::uint32_t firmwareVersion = 0;
    std::optional<std::uint32_t> serialNumber; // from protocol version 2
    // From protocol version 4; zero before.
    std::uint16_t hardwareId = 0;
    std::uint16_t maxRequestPayload = 0; // the longest request payload the module takes
    std::uint8_t window = 0;             // firmware data requests that may be unanswered at once
    std::uint8_t runningSlot = 0;
    std::uint8_t slotState = 0; // 0 confirmed, 1 trial
    std::uint32_t securityCounter = 0;
    std::uint32_t slotCapacity = 0; // the largest image body, in bytes
    std::uint16_t sectorSize = 0;
    bool operator==(const RadarModuleIdentity&) const = default;
};

namespace vyrn::device::protocol {

// The longest request payload a host may send this module: 64 unless a version-4 module
// announced more (an older receiver drops a longer frame as noise).
std::size_t requestPayloadLimit(const RadarModuleIdentity& identity);

// The answer with `status` in the form of the identity's protocol version: 8 bytes in
// version 1, 12 in versions 2 and 3, 30 from version 4.
std::vector<std::uint8_t> encodeIdentifyAnswer(const RadarModuleIdentity& identity, std::uint16_t status);
// An answer of 8, 12 or 30 bytes, whatever its status; nothing for another size. The
// fields the answer does not carry stay as a default identity has them.
std::optional<RadarModuleIdentity> decodeIdentifyAnswer(const std::vector<std::uint8_t>& payload);

} // namespace vyrn::device::protocol
