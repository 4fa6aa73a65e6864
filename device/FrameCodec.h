// SPDX-License-Identifier: Apache-2.0
// Frames of the module's serial protocol: bytes in, frames out; frame in, bytes out.
// Knows nothing of the port, so it runs the same on a test's byte arrays.
#pragma once

#include "device/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vyrn::device::protocol {

struct Frame
{
    std::uint8_t flags = 0;
    std::uint8_t sequence = 0;
    std::uint16_t command = 0;
    std::vector<std::uint8_t> payload;

    bool fromModule() const;
    bool operator==(const Frame&) const = default;
};

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR.
std::uint16_t crc16CcittFalse(const std::uint8_t* data, std::size_t size);

// The frame on the wire; empty when its payload is longer than `maxPayload` (what the
// receiver takes: 64 unless a module announced more).
std::vector<std::uint8_t> encodeFrame(const Frame& frame, std::size_t maxPayload = kMaxPayload);

// What a frame whose CRC did not match claimed to be; its bytes may lie.
struct DamagedHeader
{
    std::uint8_t flags = 0;
    std::uint8_t sequence = 0;
    std::uint16_t command = 0;
};

// Finds frames in a byte stream that may hold noise, cut frames and damaged frames.
class FrameDecoder
{
public:
    // `maxPayload`: a longer length field marks noise. A host keeps 64; a module takes what
    // it announces.
    explicit FrameDecoder(std::size_t maxPayload = kMaxPayload) : m_maxPayload(maxPayload) {}
    void feed(const std::uint8_t* data, std::size_t size);
    // The next whole frame with a good CRC; nothing while more bytes are needed.
    std::optional<Frame> next();
    void clear();
    std::size_t pending() const { return m_buffer.size() - m_start; }
    // The headers of the whole-length frames that next() passed over for their CRC since
    // the last call, oldest first; only the latest few are kept.
    std::vector<DamagedHeader> takeDamaged();

private:
    enum class Candidate {
        Valid,
        Invalid,
        Damaged,
        Incomplete
    };
    Candidate examine(std::size_t at, Frame* frame, std::size_t* size) const;
    std::size_t findSync(std::size_t from) const;
    void compact();

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    std::vector<DamagedHeader> m_damaged;
    std::size_t m_maxPayload;
};

// All frames in `bytes`, in order.
std::vector<Frame> decodeFrames(const std::vector<std::uint8_t>& bytes);

} // namespace vyrn::device::protocol
