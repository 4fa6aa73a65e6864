// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/RegionFromImage.h"

#include "support/Bitmap.h"

#include <QRect>
#include <QVarLengthArray>

namespace vyrn::ui {

namespace {

using balloon::Rect;

// The runs of one row: [begin, end) in the batch, all with the same top.
struct Row
{
    int begin;
    int end;
};

// Only left and right are compared, since the rows differ in top by nature. Unequal run counts are
// ruled out first, which keeps the indexing below within both rows.
bool sameRuns(const std::vector<Rect>& rects, Row a, Row b)
{
    if (a.end - a.begin != b.end - b.begin)
        return false;
    for (int i = 0; i < a.end - a.begin; ++i) {
        if (rects[a.begin + i].left != rects[b.begin + i].left
            || rects[a.begin + i].right != rects[b.begin + i].right)
            return false;
    }
    return true;
}

} // namespace

// Relies on the scan's order, top to bottom and left to right. Runs 3 to 9 at y = 0 and y = 1
// become one QRect(3, 0, 6, 2).
QRegion regionFromRects(const balloon::RegionRects& batch)
{
    const std::vector<Rect>& rects = batch.rects;
    QVarLengthArray<QRect, 256> bands;
    Row band{0, 0};
    int bandBottom = 0;
    // Each run keeps the top of the band's first row and reaches down to bandBottom. The initial
    // empty band adds nothing.
    auto flushBand = [&] {
        for (int i = band.begin; i < band.end; ++i) {
            const Rect& r = rects[i];
            bands.append(QRect(r.left, r.top, r.right - r.left, bandBottom - r.top));
        }
    };
    int i = 0;
    const int n = batch.count();
    while (i < n) {
        Row row{i, i};
        const int top = rects[i].top;
        while (row.end < n && rects[row.end].top == top)
            ++row.end;
        // A row joins only if it touches the band: after a row without runs, top is greater than
        // bandBottom and a new band starts.
        if (row.begin > 0 && top == bandBottom && sameRuns(rects, band, row)) {
            bandBottom = rects[row.begin].bottom; // the row joins the band above it
        } else {
            flushBand();
            band = row;
            bandBottom = rects[row.begin].bottom;
        }
        i = row.end;
    }
    flushBand();
    QRegion region;
    // setRects() expects sorted rectangles that do not overlap, with equal top and height within a
    // band, which the loop above provides.
    if (!bands.isEmpty())
        region.setRects(bands.constData(), static_cast<int>(bands.size()));
    return region;
}

std::optional<QRegion> RegionFromImage(const KBitmap* image)
{
    if (!image || image->pixels.empty())
        return std::nullopt;
    const balloon::RgbImageView view{image->pixels.data(), image->width, image->height,
                                     image->bytesPerLine};
    QRegion accumulated;
    balloon::scanRegionRects(view, [&](const balloon::RegionRects& batch) {
        // A full batch can end in the middle of a row; uniting the regions puts such a row
        // together again.
        accumulated += regionFromRects(batch);
    });
    return accumulated;
}

} // namespace vyrn::ui
