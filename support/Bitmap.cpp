// SPDX-License-Identifier: Apache-2.0
#include "support/Bitmap.h"

#include <cstddef>

// Creates and deletes zero-filled 24-bit bitmaps in ordinary memory; the caller owns the result,
// and the pointer in bits lasts only until DeleteHBitmap.
HKBITMAP CreateHBitmap(void** bits, int width, int height, int bitsPerPixel, void*, std::uint32_t)
{
    if (bits)
        *bits = nullptr;
    if (bitsPerPixel != 24 || width < 1 || height < 1 || width > 32767 || height > 32767)
        return nullptr;
    auto* bitmap = new KBitmap;
    bitmap->width = width;
    bitmap->height = height;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
    bitmap->bytesPerLine = (width * 3 + 3) & ~3;
    bitmap->pixels.assign(static_cast<std::size_t>(bitmap->bytesPerLine) * height, 0);
    if (bits)
        *bits = bitmap->pixels.data();
    return bitmap;
}

void DeleteHBitmap(HKBITMAP bitmap)
{
    delete bitmap;
}
