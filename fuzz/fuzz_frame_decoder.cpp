// SPDX-License-Identifier: Apache-2.0
// Bytes from the serial line into the frame decoder.
// Any stream: fed whole and fed in random chunks it gives the same frames, and every
// frame it gives is one that stands whole, with a good CRC, in the stream.
// A stream built from frames the input describes: both ways give back exactly those.
#include "device/FrameCodec.h"
#include "device/Protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vyrn::device::protocol;

namespace {

using Bytes = std::vector<std::uint8_t>;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_frame_decoder: %s\n", what);
        std::abort();
    }
}

struct Span
{
    std::size_t begin, end;
};

// Where a whole frame with a good CRC starts and ends, found without the decoder.
std::vector<Span> validFrames(const Bytes& bytes)
{
    std::vector<Span> spans;
    for (std::size_t i = 0; i + kHeaderSize <= bytes.size(); ++i) {
        if (bytes[i] != kSync0 || bytes[i + 1] != kSync1)
            continue;
        const std::size_t length = getU16(&bytes[i + 6]);
        const std::size_t total = kHeaderSize + length + kCrcSize;
        if (length > kMaxPayload || i + total > bytes.size())
            continue;
        if (crc16CcittFalse(&bytes[i + 2], kHeaderSize - 2 + length) == getU16(&bytes[i + kHeaderSize + length]))
            spans.push_back({i, i + total});
    }
    return spans;
}

// A whole frame lying inside another one's bytes (in its payload): then which of the two
// the decoder gives depends on where the line cut the bytes, by design.
bool hasNestedFrames(const std::vector<Span>& spans)
{
    for (const Span& outer : spans)
        for (const Span& inner : spans)
            if (inner.begin > outer.begin && inner.begin < outer.end)
                return true;
    return false;
}

std::vector<Frame> decodeWhole(const Bytes& bytes)
{
    return decodeFrames(bytes);
}

std::vector<Frame> decodeInChunks(const Bytes& bytes, std::uint32_t seed)
{
    FrameDecoder decoder;
    std::vector<Frame> frames;
    std::uint32_t state = seed | 1u;
    std::size_t at = 0;
    while (at < bytes.size()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Mostly short reads, as a serial line gives, now and then a long one.
        const std::size_t size = std::min<std::size_t>(bytes.size() - at, (state & 7) == 0 ? state % 97 + 1 : state % 9 + 1);
        decoder.feed(bytes.data() + at, size);
        at += size;
        check(decoder.pending() <= at, "holds more bytes than it was fed");
        while (auto frame = decoder.next())
            frames.push_back(std::move(*frame));
    }
    return frames;
}

bool contains(const Bytes& haystack, const Bytes& needle)
{
    return !needle.empty() && std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

void checkStream(const Bytes& stream, std::uint32_t seed)
{
    const std::vector<Frame> whole = decodeWhole(stream);
    for (const Frame& frame : whole) {
        const Bytes encoded = encodeFrame(frame);
        check(contains(stream, encoded), "gave a frame that is not in the stream");
        check(decodeWhole(encoded) == std::vector<Frame>{frame}, "a frame does not decode back to itself");
    }
    const std::vector<Span> spans = validFrames(stream);
    check(whole.size() <= spans.size(), "gave more frames than the stream holds");
    if (!hasNestedFrames(spans))
        check(decodeInChunks(stream, seed) == whole, "chunks and the whole stream give different frames");
}

// Frames described by the input, one after another with noise that holds no sync byte.
void checkRoundTrip(const std::uint8_t* data, std::size_t size, std::uint32_t seed)
{
    std::vector<Frame> frames;
    Bytes stream;
    std::size_t at = 0;
    while (at + 6 <= size) {
        Frame frame;
        frame.flags = data[at];
        frame.sequence = data[at + 1];
        frame.command = static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
        const std::size_t length = std::min<std::size_t>(data[at + 4] % (kMaxPayload + 1), size - at - 6);
        const std::size_t noise = data[at + 5] % 4;
        at += 6;
        frame.payload.assign(data + at, data + at + length);
        at += length;
        for (std::size_t i = 0; i < noise; ++i)
            stream.push_back(static_cast<std::uint8_t>(0x11 * (i + 1)));
        const Bytes encoded = encodeFrame(frame);
        check(encoded.size() == kHeaderSize + length + kCrcSize, "encoded frame has the wrong size");
        stream.insert(stream.end(), encoded.begin(), encoded.end());
        frames.push_back(std::move(frame));
    }
    check(decodeWhole(stream) == frames, "frames do not come back from their encoding");
    if (!hasNestedFrames(validFrames(stream)))
        check(decodeInChunks(stream, seed) == frames, "frames do not come back when fed in chunks");

    Frame tooLong;
    tooLong.payload.resize(kMaxPayload + 1 + (size & 3));
    check(encodeFrame(tooLong).empty(), "encoded a payload the protocol does not allow");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint32_t seed = static_cast<std::uint32_t>(data[0] | data[1] << 8) * 2654435761u;
    const Bytes stream(data + 2, data + size);
    checkStream(stream, seed);
    checkRoundTrip(data + 2, size - 2, seed);
    return 0;
}
