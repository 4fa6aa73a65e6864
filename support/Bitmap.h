// SPDX-License-Identifier: Apache-2.0
// Kelto_Common's bitmap.
#pragma once

#include <cstdint>
#include <vector>

// A 24-bit image: rows top-down, bytes red, green, blue, each row padded to 4 bytes.
struct KBitmap
{
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::vector<unsigned char> pixels;
};
using HKBITMAP = KBitmap*;

// Creates a zero-filled bitmap and points *bits at its pixels. Only 24 bits per pixel
// are supported; null for any other depth or a size below 1.
HKBITMAP CreateHBitmap(void** bits, int width, int height, int bitsPerPixel = 24,
                       void* section = nullptr, std::uint32_t offset = 0);
void DeleteHBitmap(HKBITMAP bitmap);
