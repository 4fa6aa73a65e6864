// SPDX-License-Identifier: Apache-2.0
// The module's serial protocol: framing constants, commands, parameters, status codes, what
// a module says of itself, the time this program gives each call, and the little-endian
// field helpers. Plain values only, so every room (and the module simulator) can share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyrn::device::protocol {

inline constexpr std::uint8_t kSync0 = 0x5A;
inline constexpr std::uint8_t kSync1 = 0xA5;
inline constexpr std::uint8_t kModuleFlag = 0x80; // set in every frame the module sends
inline constexpr std::size_t kHeaderSize = 8;     // sync, flags, sequence, command, length
inline constexpr std::size_t kCrcSize = 2;
inline constexpr std::size_t kMaxPayload = 64;               // what a module sends, and takes unless it announces more
inline constexpr std::size_t kMaxRequestPayloadLimit = 1024; // the most a module may announce
inline constexpr std::size_t kMaxFrameSize = kHeaderSize + kMaxPayload + kCrcSize;
inline constexpr int kBitsPerByte = 10; // 8N1: start bit, 8 data bits, stop bit

enum Command : std::uint16_t {
    CMD_IDENTIFY = 0x0001,
    CMD_ENTER_CONFIG = 0x0002,
    CMD_EXIT_CONFIG = 0x0003,
    CMD_SET_REPORT_MODE = 0x0004,
    CMD_ABORT_CONFIG = 0x0005,
    CMD_COMMIT_CONFIG = 0x0006,
    CMD_RESTART = 0x0007,
    CMD_SET_PARAM = 0x0010,
    CMD_GET_PARAM = 0x0011,
    CMD_SET_PARAMS = 0x0012,
    CMD_GET_PARAMS = 0x0013,
    CMD_REPORT = 0x0080,
    CMD_ENGINEERING_REPORT = 0x0081,
};

enum Status : std::uint16_t {
    STATUS_OK = 0,
    STATUS_NOT_IN_CONFIG = 1,
    STATUS_UNKNOWN_COMMAND = 2,
    STATUS_UNKNOWN_PARAMETER = 3,
    STATUS_OUT_OF_RANGE = 4,
    STATUS_BAD_LENGTH = 5,
    STATUS_CONFIG_DIFFERS = 6,
};

// The parameters SET_PARAM writes and GET_PARAM reads; a gate's threshold travels packed
// with its gate index (threshold << 16 | gate).
enum Parameter : std::uint16_t {
    PARAM_MAX_RANGE_IDX = 1,
    PARAM_INACTIVE_FRAME_NUM = 3,
    PARAM_GATE_THRESHOLD = 4,
    PARAM_LINE_SPEED = 5,
};
// The device library's SetParameter kind and count for one value, the only pair it takes.
inline constexpr std::int32_t kWriteOneKind = 7;
inline constexpr std::int32_t kWriteOneCount = 1;

// The newest version this program speaks; from version 3 a module takes batches and stages
// what it is given in configuration mode until EXIT_CONFIG; from version 4 it says more of
// itself and checks a staged configuration against the host's CRC-32 (COMMIT_CONFIG).
inline constexpr std::uint16_t kProtocolVersion = 4;
inline constexpr std::uint16_t kFirstBatchVersion = 3;
inline constexpr std::uint16_t kFirstCommitVersion = 4;

enum ReportMode : std::uint8_t {
    REPORT_MODE_BASIC = 0,
    REPORT_MODE_ENGINEERING = 1
};

inline constexpr int kGateCount = 16;
inline constexpr std::uint8_t kNoGate = 0xFF; // nearest gate when no gate detects

// Response payload sizes: status alone, IDENTIFY's status + versions (version 1), the
// serial number after them (version 2), the board and its flash after that (version 4),
// GET_PARAM's status + value.
inline constexpr std::size_t kStatusPayload = 2;
inline constexpr std::size_t kIdentifyPayloadV1 = 8;
inline constexpr std::size_t kIdentifyPayload = 12;
inline constexpr std::size_t kIdentifyPayloadV4 = 30;
inline constexpr std::size_t kGetParamPayload = 6;
// Request payload sizes: SET_PARAM's id + value, GET_PARAM's id + index.
inline constexpr std::size_t kSetParamRequest = 6;
inline constexpr std::size_t kGetParamRequest = 4;
inline constexpr std::size_t kSetReportModeRequest = 1;
inline constexpr std::size_t kCommitConfigRequest = 4; // the CRC-32 of the expected configuration
// Batches: a count byte, then entries of SET_PARAM's or GET_PARAM's request. SET_PARAMS
// answers status + the index of the first refused entry (kNoEntry when none); GET_PARAMS
// answers status + count + the values.
inline constexpr std::size_t kMaxSetBatch = 10;
inline constexpr std::size_t kMaxGetBatch = 15;
inline constexpr std::uint8_t kNoEntry = 0xFF;
inline constexpr std::size_t kSetParamsAnswer = 3;
inline constexpr std::size_t kGetParamsAnswerHead = 3;
// Report payload sizes: presence + nearest gate, then sixteen u16 energies in engineering mode.
inline constexpr std::size_t kReportPayload = 2;
inline constexpr std::size_t kEngineeringReportPayload = 2 + 2 * kGateCount;

// The time this program gives the module. Every request is idempotent, so the device library
// sends one whose answer is lost or damaged again: at least kMinSends sends in all, and a
// call lasts at most max(attempts, kMinSends) x its timeout (an open 3 x 150 ms, a write
// 3 x 2000 ms).
inline constexpr int kMinSends = 3;
inline constexpr std::int32_t kDefaultSpeed = 256000; // bit/s
inline constexpr std::int32_t kOpenAttempts = kMinSends;
inline constexpr std::int32_t kOpenTimeoutMs = 150;
inline constexpr std::int32_t kConfigModeAttempts = kMinSends;
inline constexpr std::int32_t kConfigModeTimeoutMs = 150; // entering and leaving configuration mode
inline constexpr std::int32_t kReportModeTimeoutMs = 150;
inline constexpr std::int32_t kWriteTimeoutMs = 2000;
inline constexpr std::int32_t kReadTimeoutMs = 2000;

inline void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    putU16(out, static_cast<std::uint16_t>(v));
    putU16(out, static_cast<std::uint16_t>(v >> 16));
}

inline std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t getU32(const std::uint8_t* p)
{
    return getU16(p) | (static_cast<std::uint32_t>(getU16(p + 2)) << 16);
}

// Time a line at `bitsPerSecond` needs for `bytes` bytes, in seconds.
inline double wireSeconds(std::size_t bytes, int bitsPerSecond)
{
    return static_cast<double>(bytes) * kBitsPerByte / bitsPerSecond;
}

} // namespace vyrn::device::protocol
