// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/RegionScan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyrn::ui::balloon {

void RegionRects::reset()
{
    rects.clear();
    bounds = NoBounds;
}

namespace {

// A row is classified 16 pixels to a word: pixel i of the word is key when bit 3 * i is
// set, so a bit's position divided by 3 is the pixel. Runs are then found a word at a time.
constexpr int PixelsPerWord = 16;
constexpr std::uint64_t PixelBits = 0x249249249249ULL; // bits 0, 3, ..., 45
constexpr std::ptrdiff_t BytesPerPixel = 3;            // the rows scanned hold three bytes a pixel

bool isKeyAt(const unsigned char* row, int x)
{
    const unsigned char* p = row + BytesPerPixel * x;
    return isKeyPixel(p[0], p[1], p[2]);
}

std::uint64_t classifyScalar(const unsigned char* row, int x, int count)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= static_cast<std::uint64_t>(isKeyAt(row, x + i)) << (3 * i);
    return bits;
}

#if defined(__SSE2__)
// 32 pixels (96 bytes) of which none can be key: no byte is at or below 16.
bool noKeyIn32(const unsigned char* p)
{
    __m128i lowest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    for (int i = 16; i < 96; i += 16)
        lowest = _mm_min_epu8(lowest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    const __m128i tolerance = _mm_set1_epi8(16);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(lowest, tolerance), lowest)) == 0;
}

// The key colour exactly, as 16 pixels (48 bytes) lie in three 16-byte loads.
const __m128i kKey0 = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1);
const __m128i kKey1 = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
const __m128i kKey2 = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);

__m128i sameAsKey(const unsigned char* p)
{
    auto load = [p](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(0), kKey0), _mm_cmpeq_epi8(load(16), kKey1)),
                         _mm_cmpeq_epi8(load(32), kKey2));
}

// 32 pixels (96 bytes) all exactly the key colour.
bool allKeyIn32(const unsigned char* p)
{
    return _mm_movemask_epi8(_mm_and_si128(sameAsKey(p), sameAsKey(p + 48))) == 0xFFFF;
}

// 16 whole pixels (48 bytes) at once.
std::uint64_t classifyBlock(const unsigned char* p)
{
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i tolerance = _mm_set1_epi8(16);
    const __m128i lowest = _mm_min_epu8(_mm_min_epu8(v0, v1), v2);
    // No byte at or below 16: no pixel can be key (the usual inside of the balloon).
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(lowest, tolerance), lowest)) == 0)
        return 0;
    // All sixteen exactly the key colour: the usual outside of the balloon.
    if (_mm_movemask_epi8(sameAsKey(p)) == 0xFFFF)
        return PixelBits;
    auto mask = [](__m128i a, __m128i b, __m128i c, auto test) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test(a))))
               | static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test(b)))) << 16
               | static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test(c)))) << 32;
    };
    const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
    const std::uint64_t red = mask(v0, v1, v2, [&](__m128i v) { return _mm_cmpeq_epi8(v, full); });
    const std::uint64_t low = mask(v0, v1, v2, [&](__m128i v) {
        return _mm_cmpeq_epi8(_mm_min_epu8(v, tolerance), v);
    });
    return red & (low >> 1) & (low >> 2) & PixelBits;
}
#else
bool noKeyIn32(const unsigned char*)
{
    return false;
}

bool allKeyIn32(const unsigned char*)
{
    return false;
}

std::uint64_t classifyBlock(const unsigned char* p)
{
    return classifyScalar(p, 0, PixelsPerWord);
}
#endif

} // namespace

void scanRegionRects(const RgbImageView& image,
                     const std::function<void(const RegionRects&)>& takeBatch)
{
    RegionRects batch;
    const int fullWords = image.width / PixelsPerWord;
    const int tail = image.width % PixelsPerWord;
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.bits + static_cast<std::ptrdiff_t>(y) * image.bytesPerLine;
        int runStart = 0;
        std::uint64_t open = 0; // 1 while a run is open, as the "pixel before" of bit 0
        auto addRun = [&](int end) {
            batch.add({runStart, y, end, y + 1});
            if (batch.count() == RegionRects::BatchSize) {
                takeBatch(batch);
                batch.reset();
            }
        };
        // A run starts where an inside pixel follows a key one (or the row's start) and
        // ends at the key pixel after it: each change of state is one set bit.
        auto takeWord = [&](std::uint64_t key, int base, std::uint64_t pixels) {
            const std::uint64_t inside = ~key & pixels;
            for (std::uint64_t changes = (inside ^ ((inside << 3) | open)) & PixelBits; changes != 0;
                 changes &= changes - 1) {
                const int x = base + std::countr_zero(changes) / 3;
                if (open) {
                    addRun(x);
                    open = 0;
                } else {
                    runStart = x;
                    open = 1;
                }
            }
        };
        for (int w = 0; w < fullWords; ++w) {
            const unsigned char* block = row + BytesPerPixel * PixelsPerWord * w;
            // Long stretches that keep the state (inside an open run, key outside one)
            // change nothing.
            if (w + 1 < fullWords && (open ? noKeyIn32(block) : allKeyIn32(block))) {
                ++w;
                continue;
            }
            takeWord(classifyBlock(block), PixelsPerWord * w, PixelBits);
        }
        if (tail > 0) {
            const int base = PixelsPerWord * fullWords;
            // The last 16 pixels of the row hold the tail at their end.
            const std::uint64_t key = fullWords > 0
                                          ? classifyBlock(row + BytesPerPixel * (image.width - PixelsPerWord)) >> (3 * (PixelsPerWord - tail))
                                          : classifyScalar(row, base, tail);
            takeWord(key, base, PixelBits & ((1ULL << (3 * tail)) - 1));
        }
        if (open)
            addRun(image.width);
    }
    takeBatch(batch);
}

} // namespace vyrn::ui::balloon
