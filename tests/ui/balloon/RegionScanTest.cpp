// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/RegionScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace balloon = vyrn::ui::balloon;

using namespace balloon;

namespace {

constexpr Rgb kKey{255, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// A 24-bit image with rows padded to 4 bytes, like the balloon's stored image.
struct TestImage
{
    // The row length is rounded up to a multiple of four: 37 pixels need 111 bytes and get 112,
    // one pixel needs 3 and gets 4.
    TestImage(int w, int h, Rgb fill) : width(w), height(h), bytesPerLine((3 * w + 3) / 4 * 4)
    {
        // Read as a pixel, this filler counts as inside, so a scan running into the padding would
        // report a wrong run instead of passing unnoticed.
        bits.assign(static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(h), 0xCD); // padding must not matter
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, fill);
    }
    // One row from a pattern: 'K' key colour, anything else inside.
    TestImage(const std::vector<std::string>& rows)
        : TestImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), kWhite)
    {
        // The width comes from the first row, so there must be at least one row and none may be
        // shorter than the first.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (rows[y][x] == 'K')
                    set(x, y, kKey);
    }
    void set(int x, int y, Rgb c)
    {
        unsigned char* p = &bits[offset(x, y)];
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
    }
    // The view only points into `bits`, so the image has to outlive it.
    RgbImageView view() const { return {bits.data(), width, height, bytesPerLine}; }
    // With 37 pixels a row, pixel (2, 1) is at 112 + 6 = 118.
    std::size_t offset(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerLine) + 3 * static_cast<std::size_t>(x);
    }

    int width;
    int height;
    int bytesPerLine;
    std::vector<unsigned char> bits;
};

// Keeps the scan's output twice: divided as it was delivered, for checks of count, room and
// bounds, and as one list in order of delivery, for checks of the rectangles.
struct Scan
{
    std::vector<RegionRects> batches;
    std::vector<Rect> all;
};

Scan scan(const TestImage& image)
{
    Scan result;
    scanRegionRects(image.view(), [&](const RegionRects& batch) {
        // The batch is copied, so the result doesn't depend on what the scanner does with its own
        // batch after the callback.
        result.batches.push_back(batch);
        result.all.insert(result.all.end(), batch.rects.begin(), batch.rects.end());
    });
    return result;
}

} // namespace

TEST(RegionScan, KeyColourTolerance)
{
    struct Case
    {
        Rgb pixel;
        bool inside;
    };
    // Red has to be exactly 255 for a key pixel, while green and blue may each go up to 16. The
    // cases sit on both sides of these limits.
    const Case cases[] = {
        {{255, 0, 0}, false},
        {{255, 16, 16}, false},
        {{255, 16, 0}, false},
        {{254, 0, 0}, true},
        {{255, 17, 0}, true},
        {{255, 0, 17}, true},
        {{0, 0, 0}, true},
        {{255, 255, 255}, true},
    };
    for (const Case& c : cases) {
        const TestImage image(1, 1, c.pixel);
        const Scan s = scan(image);
        // A single pixel makes the answer plain: one rectangle if it is inside, none if it is key.
        EXPECT_EQ(s.all.size(), c.inside ? 1u : 0u)
            << int(c.pixel.red) << "," << int(c.pixel.green) << "," << int(c.pixel.blue);
    }
}

TEST(RegionScan, AllKeyImageGivesNoRectangle)
{
    const Scan s = scan(TestImage(37, 11, kKey));
    ASSERT_EQ(s.batches.size(), 1u); // the final, empty batch
    EXPECT_EQ(s.batches[0].count(), 0);
    // An empty batch carries this special value, so its bounds must not be used as a real
    // rectangle.
    EXPECT_EQ(s.batches[0].bounds, RegionRects::NoBounds);
}

TEST(RegionScan, ImageWithoutKeyGivesOneFullRowPerRow)
{
    const Scan s = scan(TestImage(37, 11, kWhite));
    ASSERT_EQ(s.all.size(), 11u);
    // Equal rows aren't merged by the scan: each gives its own rectangle, 1 px high.
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(s.all[y], (Rect{0, y, 37, y + 1}));
    EXPECT_EQ(s.batches[0].bounds, (Rect{0, 0, 37, 11}));
    // Room is taken 100 at a time, so 11 rectangles already have space for 100.
    EXPECT_EQ(s.batches[0].room, 100);
}

TEST(RegionScan, OneRectanglePerRunOfInsidePixels)
{
    const Scan s = scan(TestImage({"KiiKKiK",
                                   "iKKKKKi",
                                   "KKKKKKK"}));
    // Right and bottom edges are exclusive: the inside pixels 1 and 2 of the first row give 1 to
    // 3, and pixel 5 gives 5 to 6.
    const std::vector<Rect> expected{{1, 0, 3, 1}, {5, 0, 6, 1}, {0, 1, 1, 2}, {6, 1, 7, 2}};
    EXPECT_EQ(s.all, expected);
    // The third row is all key and adds nothing, so the bounds end at 2, not 3.
    EXPECT_EQ(s.batches[0].bounds, (Rect{0, 0, 7, 2}));
}

TEST(RegionScan, RoomGrowsByOneHundred)
{
    // 150 rows of one run each.
    const Scan s = scan(TestImage(3, 150, kWhite));
    ASSERT_EQ(s.batches.size(), 1u);
    EXPECT_EQ(s.batches[0].count(), 150);
    // The 101st rectangle needs a second step of 100, which is enough for all 150.
    EXPECT_EQ(s.batches[0].room, 200);
}

TEST(RegionScan, BatchesHoldAtMostTwoThousandRectangles)
{
    // Five runs per row ("iKiKiKiKi"), 500 rows: 2500 rectangles.
    const Scan s = scan(TestImage(std::vector<std::string>(500, "iKiKiKiKi")));
    ASSERT_EQ(s.batches.size(), 2u);
    EXPECT_EQ(s.batches[0].count(), 2000);
    EXPECT_EQ(s.batches[0].room, 2000);
    // Five runs a row fill the batch with row 399, as 400 * 5 = 2000. The bounds belong to each
    // batch alone, so the second one starts at row 400.
    EXPECT_EQ(s.batches[0].bounds, (Rect{0, 0, 9, 400}));
    EXPECT_EQ(s.batches[1].count(), 500);
    EXPECT_EQ(s.batches[1].bounds, (Rect{0, 400, 9, 500}));
    EXPECT_EQ(s.all.size(), 2500u);
    EXPECT_EQ(s.all.back(), (Rect{8, 499, 9, 500}));
}

TEST(RegionScan, ExactlyTwoThousandLeavesAnEmptyLastBatch)
{
    const Scan s = scan(TestImage(std::vector<std::string>(400, "iKiKiKiKi")));
    ASSERT_EQ(s.batches.size(), 2u);
    EXPECT_EQ(s.batches[0].count(), 2000);
    // The last batch is delivered even when nothing is left for it, so a receiver must accept an
    // empty one.
    EXPECT_EQ(s.batches[1].count(), 0);
}

TEST(RegionScan, MatchesAPixelByPixelScanOnMixedImages)
{
    // Colours at the edges of the tolerance, in runs of random length, on widths that
    // leave partial words of the row classification.
    const Rgb palette[] = {{255, 0, 0}, {255, 16, 16}, {255, 17, 0}, {254, 0, 0}, {255, 0, 17}, {0, 0, 0}, {255, 255, 255}, {255, 16, 0}};
    // The fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int width : {1, 15, 16, 17, 33, 48, 70, 131}) {
        TestImage image(width, 23, kWhite);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < width;) {
                // The 8 is the number of palette entries and has to change with them.
                const Rgb colour = palette[random() % 8];
                // Runs are 1 to 20 pixels long and cut at the end of the row. Neighbouring runs
                // may both be inside, and then the scan must report them as one.
                for (int n = 1 + static_cast<int>(random() % 20); n > 0 && x < width; --n)
                    image.set(x++, y, colour);
            }
        }
        std::vector<Rect> expected;
        for (int y = 0; y < image.height; ++y) {
            const auto keyAt = [&](int x) {
                const unsigned char* p = &image.bits[image.offset(x, y)];
                // The expected result uses the library's own key test, so this test checks how
                // runs are found; the tolerance itself is pinned by KeyColourTolerance.
                return isKeyPixel(p[0], p[1], p[2]);
            };
            // On a key pixel the inner loop stops at once, x equals start and nothing is added.
            // After a run, x is on the key pixel that ended it or at the width, and the loop's own
            // step moves past it: "iiK" gives 0 to 2.
            for (int x = 0; x < width; ++x) {
                const int start = x;
                while (x < width && !keyAt(x))
                    ++x;
                if (x > start)
                    expected.push_back({start, y, x, y + 1});
            }
        }
        // The comparison includes the order: rows from top to bottom, runs from left to right.
        EXPECT_EQ(scan(image).all, expected) << "width " << width;
    }
}
