// SPDX-License-Identifier: Apache-2.0
#include "support/Bitmap.h"
#include "ui/balloon/BalloonPainter.h"
#include "ui/balloon/RegionFromImage.h"

#include <QBitmap>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using vyrn::ui::BuildBody;
using vyrn::ui::imageOf;
using vyrn::ui::RegionFromImage;
using vyrn::ui::regionFromRects;
namespace balloon = vyrn::ui::balloon;

namespace {

// Lets unique_ptr release the bitmap through DeleteHBitmap, also when an assertion leaves the test
// early.
struct BitmapDeleter
{
    void operator()(KBitmap* b) const { DeleteHBitmap(b); }
};
using Bitmap = std::unique_ptr<KBitmap, BitmapDeleter>;

// An image whose pixel (x, y) is the key colour where `isKey` says so, white elsewhere.
Bitmap makeImage(int w, int h, const std::function<bool(int, int)>& isKey)
{
    // The creation call hands out the pixel address here, but the pixels are set through the
    // QImage instead, which writes into the bitmap's own memory. That is why returning the bitmap
    // is enough.
    void* bits = nullptr;
    Bitmap image(CreateHBitmap(&bits, w, h, 24, nullptr, 0));
    QImage view = imageOf(image.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            view.setPixelColor(x, y, isKey(x, y) ? QColor(255, 0, 0) : QColor(255, 255, 255));
    return image;
}

// The same key mask through Qt's own bitmap-to-region path (the set bits of this mask
// are the pixels that are not the key colour).
QRegion regionThroughQBitmap(KBitmap* image)
{
    // This comparison is exact and knows no tolerance. It fits makeImage, which paints nothing but
    // the pure key colour and white.
    const QImage mask = imageOf(image).createMaskFromColor(qRgb(255, 0, 0), Qt::MaskInColor);
    return QRegion(QBitmap::fromImage(mask));
}

// Two regions are the same when no point belongs to just one of them, however each is divided into
// rectangles.
bool sameArea(const QRegion& a, const QRegion& b)
{
    return a.xored(b).isEmpty();
}

} // namespace

TEST(RegionFromImage, ToleranceDecidesWhatIsInside)
{
    void* bits = nullptr;
    Bitmap image(CreateHBitmap(&bits, 4, 1, 24, nullptr, 0));
    QImage view = imageOf(image.get());
    view.setPixelColor(0, 0, QColor(255, 16, 16));
    view.setPixelColor(1, 0, QColor(254, 0, 0));
    view.setPixelColor(2, 0, QColor(255, 17, 0));
    view.setPixelColor(3, 0, QColor(255, 0, 0));
    const auto region = RegionFromImage(image.get());
    ASSERT_TRUE(region.has_value());
    // Pixels 0 and 3 are key and pixels 1 and 2 are inside. Red must be exactly 255, so 254 is
    // inside, while green and blue may reach 16, so 17 is inside. The result starts at x = 1 and
    // is 2 px wide.
    EXPECT_EQ(*region, QRegion(1, 0, 2, 1));
}

TEST(RegionFromImage, EmptyAndFullImages)
{
    // No image gives no value at all, whereas an image that is entirely key gives a value holding
    // an empty region. Callers can tell the two apart.
    EXPECT_FALSE(RegionFromImage(nullptr).has_value());

    const Bitmap allKey = makeImage(40, 30, [](int, int) { return true; });
    const auto empty = RegionFromImage(allKey.get());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    const Bitmap noKey = makeImage(40, 30, [](int, int) { return false; });
    EXPECT_EQ(*RegionFromImage(noKey.get()), QRegion(0, 0, 40, 30));
}

TEST(RegionFromImage, ManyBatchesGiveTheShapeBuiltInOnePiece)
{
    // Diagonal stripes: about 50 runs a row, none two rows alike, 15000 rectangles.
    const Bitmap image = makeImage(300, 300, [](int x, int y) { return (x + y) / 3 % 2 == 0; });
    // A batch holds at most 2000 rectangles, so this region has to be put together from several.
    const auto region = RegionFromImage(image.get());
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(sameArea(*region, regionThroughQBitmap(image.get())));
    // (3 + 0) / 3 = 1 is odd and so inside; (0 + 0) / 3 = 0 is even and so key.
    EXPECT_TRUE(region->contains(QPoint(3, 0)));
    EXPECT_FALSE(region->contains(QPoint(0, 0)));

    // Columns: 2500 rectangles, rows alike.
    const Bitmap columns = makeImage(9, 500, [](int x, int) { return x % 2 == 1; });
    QRegion expected;
    // The even columns 0, 2, 4, 6 and 8 are inside, five runs a row. The first batch is full after
    // 400 rows, so each column must come out whole across that boundary.
    for (int x = 0; x < 9; x += 2)
        expected += QRect(x, 0, 1, 500);
    EXPECT_TRUE(sameArea(*RegionFromImage(columns.get()), expected));
}

TEST(RegionFromImage, OneBatchIsJoinedIntoBands)
{
    // These rectangles are given by their edges, right and bottom exclusive, while QRect and
    // QRegion below take a position and a size.
    balloon::RegionRects batch;
    batch.add({0, 0, 4, 1});
    batch.add({0, 1, 4, 2});
    batch.add({1, 2, 2, 3});
    batch.add({3, 2, 4, 3});
    const QRegion region = regionFromRects(batch);
    // The two equal rows on top merge into one 4 by 2 rectangle; the two single pixels in the
    // third row stay apart, which makes three.
    EXPECT_EQ(region.rectCount(), 3);
    QRegion expected(0, 0, 4, 2);
    expected += QRect(1, 2, 1, 1);
    expected += QRect(3, 2, 1, 1);
    EXPECT_EQ(region, expected);
    EXPECT_TRUE(regionFromRects(balloon::RegionRects{}).isEmpty());
}

TEST(BalloonBody, ShapeIsBodyAndTail)
{
    void* bits = nullptr;
    // The size of the balloon in the worked layout example, so the tail runs from (20, 0) to the
    // base between x = 20 and 40 at y = 20.
    Bitmap image(CreateHBitmap(&bits, 216, 83, 24, nullptr, 0));
    // BuildBody both draws into the image and returns the shape; the colours are checked further
    // down in the same image.
    const auto shape = BuildBody(image.get());
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->boundingRect(), QRect(0, 0, 216, 83));
    // The tip of the tail, the middle of three outer edges and a point on the seam are included,
    // where an error of one pixel would show.
    for (const QPoint inside : {QPoint(20, 0), QPoint(21, 15), QPoint(108, 50), QPoint(0, 50),
                                QPoint(215, 50), QPoint(108, 82), QPoint(30, 20)})
        EXPECT_TRUE(shape->contains(inside)) << inside.x() << "," << inside.y();
    // At y = 5 the tail is only about 5 px wide, so 19 and 30 are on either side of it. The last
    // four points are the corners of the body, cut off by the rounding.
    for (const QPoint outside : {QPoint(5, 5), QPoint(19, 5), QPoint(30, 5), QPoint(0, 20),
                                 QPoint(215, 20), QPoint(0, 82), QPoint(215, 82)})
        EXPECT_FALSE(shape->contains(outside)) << outside.x() << "," << outside.y();

    // Tail and body share one outline: the seam under the tail's base is white.
    const QImage view = imageOf(image.get());
    // x = 30 is between the ends of the seam, 20 and 40. At x = 60 the same row is the body's
    // black top line, and (20, 10) is on the upright edge of the tail.
    EXPECT_EQ(view.pixelColor(30, 20), QColor(255, 255, 255));
    EXPECT_EQ(view.pixelColor(60, 20), QColor(0, 0, 0));
    EXPECT_EQ(view.pixelColor(20, 10), QColor(0, 0, 0));
}
