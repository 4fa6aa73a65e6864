// SPDX-License-Identifier: Apache-2.0
#include "device/FrameCodec.h"

#include "device/Protocol.h"

#include <utility>

namespace vyrn::device::protocol {

bool Frame::fromModule() const
{
    return (flags & kModuleFlag) != 0;
}

std::uint16_t crc16CcittFalse(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint16_t kPolynomial = 0x1021;
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ kPolynomial)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<std::uint8_t> encodeFrame(const Frame& frame, std::size_t maxPayload)
{
    if (frame.payload.size() > maxPayload)
        return {};
    std::vector<std::uint8_t> out{kSync0, kSync1, frame.flags, frame.sequence};
    out.reserve(kHeaderSize + frame.payload.size() + kCrcSize);
    putU16(out, frame.command);
    putU16(out, static_cast<std::uint16_t>(frame.payload.size()));
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    // The CRC covers everything after the sync pair.
    putU16(out, crc16CcittFalse(out.data() + 2, out.size() - 2));
    return out;
}

void FrameDecoder::feed(const std::uint8_t* data, std::size_t size)
{
    m_buffer.insert(m_buffer.end(), data, data + size);
}

void FrameDecoder::clear()
{
    m_buffer.clear();
    m_start = 0;
    m_damaged.clear();
}

std::vector<DamagedHeader> FrameDecoder::takeDamaged()
{
    return std::exchange(m_damaged, {});
}

// First position at or after `from` that may start a frame: the sync pair, or a first
// sync byte at the very end whose partner has not arrived yet.
std::size_t FrameDecoder::findSync(std::size_t from) const
{
    for (std::size_t i = from; i < m_buffer.size(); ++i) {
        if (m_buffer[i] != kSync0)
            continue;
        if (i + 1 == m_buffer.size() || m_buffer[i + 1] == kSync1)
            return i;
    }
    return m_buffer.size();
}

FrameDecoder::Candidate FrameDecoder::examine(std::size_t at, Frame* frame, std::size_t* size) const
{
    const std::size_t available = m_buffer.size() - at;
    if (available < kHeaderSize)
        return Candidate::Incomplete;
    const std::uint8_t* p = m_buffer.data() + at;
    const std::size_t length = getU16(p + 6);
    if (length > m_maxPayload)
        return Candidate::Invalid;
    const std::size_t total = kHeaderSize + length + kCrcSize;
    if (available < total)
        return Candidate::Incomplete;
    if (crc16CcittFalse(p + 2, kHeaderSize - 2 + length) != getU16(p + kHeaderSize + length))
        return Candidate::Damaged;
    frame->flags = p[2];
    frame->sequence = p[3];
    frame->command = getU16(p + 4);
    frame->payload.assign(p + kHeaderSize, p + kHeaderSize + length);
    *size = total;
    return Candidate::Valid;
}

std::optional<Frame> FrameDecoder::next()
{
    Frame frame;
    std::size_t size = 0;
    for (;;) {
        m_start = findSync(m_start);
        if (m_start == m_buffer.size())
            break;
        const Candidate c = examine(m_start, &frame, &size);
        if (c == Candidate::Valid) {
            m_start += size;
            compact();
            return frame;
        }
        if (c == Candidate::Damaged) {
            // Kept so that a caller can tell a damaged answer from none; bounded, as a
            // caller that only drains never takes them.
            constexpr std::size_t kKeptDamaged = 8;
            const std::uint8_t* p = m_buffer.data() + m_start;
            if (m_damaged.size() == kKeptDamaged)
                m_damaged.erase(m_damaged.begin());
            m_damaged.push_back({p[2], p[3], getU16(p + 4)});
        }
        if (c != Candidate::Incomplete) {
            ++m_start; // drop the first sync byte, search on after it
            continue;
        }
        // A cut-off candidate may be noise that looks like a header with a plausible
        // length; a whole frame after it proves that, so the answer is not held back.
        for (std::size_t j = findSync(m_start + 1); j < m_buffer.size(); j = findSync(j + 1)) {
            if (examine(j, &frame, &size) == Candidate::Valid) {
                m_start = j + size;
                compact();
                return frame;
            }
        }
        break;
    }
    compact();
    return std::nullopt;
}

void FrameDecoder::compact()
{
    if (m_start == 0)
        return;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
    m_start = 0;
}

std::vector<Frame> decodeFrames(const std::vector<std::uint8_t>& bytes)
{
    FrameDecoder decoder;
    decoder.feed(bytes.data(), bytes.size());
    std::vector<Frame> frames;
    while (auto frame = decoder.next())
        frames.push_back(std::move(*frame));
    return frames;
}

} // namespace vyrn::device::protocol
