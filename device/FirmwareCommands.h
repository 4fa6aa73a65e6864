// SPDX-License-Identifier: Apache-2.0
// The firmware update's commands of protocol version 4, their statuses and their answers,
// both ways: the simulator builds the answers, the device library reads them. Payloads only.
#pragma once

#include "device/FirmwareImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vyrn::device::protocol {

enum FirmwareCommand : std::uint16_t {
    CMD_FW_BEGIN = 0x0020,
    CMD_FW_DATA = 0x0021,
    CMD_FW_VERIFY = 0x0022,
    CMD_FW_ACTIVATE = 0x0023,
    CMD_FW_CONFIRM = 0x0024,
    CMD_FW_ABORT = 0x0025,
};

enum FirmwareStatus : std::uint16_t {
    STATUS_BAD_SIGNATURE = 7,      // signature not valid, or key not trusted
    STATUS_WRONG_HARDWARE = 8,     // image for another hardware id
    STATUS_DOWNGRADE = 9,          // security counter below the module's
    STATUS_TOO_LARGE = 10,         // image larger than the slot
    STATUS_NO_UPDATE = 11,         // nothing in progress (or FW_CONFIRM outside a trial)
    STATUS_BODY_MISMATCH = 12,     // the body does not match its SHA-256
    STATUS_BODY_INCOMPLETE = 13,   // bytes are missing
    STATUS_NOT_IN_CONFIG_MODE = 14 // no FW_ command between ENTER_CONFIG and EXIT_CONFIG
};

inline constexpr std::uint16_t kFirstFirmwareVersion = 4;
inline constexpr std::uint8_t kSlotConfirmed = 0;
inline constexpr std::uint8_t kSlotTrial = 1;
inline constexpr std::size_t kFwDataHead = 4;                             // the offset before the bytes
inline constexpr std::size_t kFwOffsetAnswer = 6;                         // status, offset
inline constexpr std::size_t kFwVerifyAnswer = 2 + firmware::kDigestSize; // status, digest
// A module's restart after FW_ACTIVATE or RESTART lasts at most this long.
inline constexpr int kRestartLimitMs = 2000;

// The module's reason for a status, in words ("the image is for another board").
const char* firmwareStatusText(std::uint16_t status);
bool isFirmwareCommand(std::uint16_t command);

// FW_BEGIN's and FW_DATA's answer: status and an offset.
std::vector<std::uint8_t> encodeOffsetAnswer(std::uint16_t status, std::uint32_t offset);
struct OffsetAnswer
{
    std::uint16_t status = 0;
    std::uint32_t offset = 0;
};
std::optional<OffsetAnswer> decodeOffsetAnswer(const std::vector<std::uint8_t>& payload);

std::vector<std::uint8_t> encodeVerifyAnswer(std::uint16_t status, const firmware::Digest& digest);
struct VerifyAnswer
{
    std::uint16_t status = 0;
    firmware::Digest digest{};
};
std::optional<VerifyAnswer> decodeVerifyAnswer(const std::vector<std::uint8_t>& payload);

std::vector<std::uint8_t> encodeDataRequest(std::uint32_t offset, const std::uint8_t* bytes, std::size_t size);

} // namespace vyrn::device::protocol
