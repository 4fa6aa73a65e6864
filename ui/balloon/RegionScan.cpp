#include "ui/balloon/RegionScan.h"

#include <algorithm>

namespace balloon {

void RegionRects::add(const Rect& rect)
{
    if (count() == room) {
        room += RoomStep;
        rects.reserve(static_cast<std::size_t>(room));
    }
    rects.push_back(rect);
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
}

void RegionRects::reset()
{
    rects.clear();
    bounds = NoBounds;
}

namespace {

bool isKeyAt(const unsigned char* row, int x)
{
    const unsigned char* p = row + 3 * x;
    return IsKeyPixel(p[0], p[1], p[2]);
}

} // namespace

void ScanRegionRects(const RgbImageView& image,
                     const std::function<void(const RegionRects&)>& takeBatch)
{
    RegionRects batch;
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.bits + static_cast<std::ptrdiff_t>(y) * image.bytesPerLine;
        int x = 0;
        while (x < image.width) {
            const int start = x;
            while (x < image.width && !isKeyAt(row, x))
                ++x;
            if (x > start) {
                batch.add({start, y, x, y + 1});
                if (batch.count() == RegionRects::BatchSize) {
                    takeBatch(batch);
                    batch.reset();
                }
            }
            ++x; // the key pixel that ended the run
        }
    }
    takeBatch(batch);
}

} // namespace balloon
