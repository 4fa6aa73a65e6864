// SPDX-License-Identifier: Apache-2.0
// The scan that turns the balloon's image into its shape: every pixel that is not the
// key colour is inside. It yields the shape as batches of row rectangles, which the
// window side turns into regions and unites.
#pragma once

#include "ui/balloon/BalloonGeometry.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace vyrn::ui::balloon {

// The key colour (255, 0, 0) with a tolerance of 16 in green and blue.
constexpr bool isKeyPixel(unsigned char red, unsigned char green, unsigned char blue)
{
    return red == 255 && green <= 16 && blue <= 16;
}

// 24-bit pixels, bytes red, green, blue; rows top-down, `bytesPerLine` apart.
struct RgbImageView
{
    const unsigned char* bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

// Rectangles laid out as region data: a count, a bounding box and a room that grows in
// steps of 100. Region creation never receives more than one batch.
struct RegionRects
{
    static constexpr int RoomStep = 100;
    static constexpr int BatchSize = 2000;
    static constexpr Rect NoBounds{INT_MAX, INT_MAX, 0, 0};

    int room = 0;
    Rect bounds = NoBounds;
    std::vector<Rect> rects; // the count is rects.size()

    int count() const { return static_cast<int>(rects.size()); }
    void add(const Rect& rect)
    {
        if (count() == room) [[unlikely]] {
            room += RoomStep;
            rects.reserve(static_cast<std::size_t>(room));
        }
        rects.push_back(rect);
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    void reset();
};

// Scans rows top to bottom, one rectangle per run of inside pixels, and hands over every
// full batch of 2000 rectangles, then the rest (possibly none) once at the end.
void scanRegionRects(const RgbImageView& image,
                     const std::function<void(const RegionRects&)>& takeBatch);

} // namespace vyrn::ui::balloon
