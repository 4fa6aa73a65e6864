// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonLayout.h"

#include <gtest/gtest.h>

namespace balloon = vyrn::ui::balloon;

using namespace balloon;

namespace {

// Title size, then text size, each as width and height in pixels. The sizes are fixed here, so the
// expected numbers don't depend on the fonts of the machine.
const MessageSizes kWorkedExample{{80, 19}, {120, 12}};

} // namespace

TEST(BalloonLayout, WorkedExampleIsReproduced)
{
    // Each rectangle is 2 px wider and higher than its measured size: the title ends at 54 + 80 +
    // 2 = 136 and 32 + 19 + 2 = 53, the text starts 2 px lower at 55 and ends at 55 + 12 + 2 = 69.
    const Layout layout = layOutMessages({kWorkedExample});
    ASSERT_EQ(layout.messages.size(), 1u);
    EXPECT_EQ(layout.messages[0].icon, (Rect{14, 32, 44, 62}));
    EXPECT_EQ(layout.messages[0].title, (Rect{54, 32, 136, 53}));
    EXPECT_EQ(layout.messages[0].text, (Rect{54, 55, 176, 69}));
    EXPECT_EQ(layout.height, 83);
    // 120 + 56 = 176 is the right edge of the text, and 40 more give 216, already a multiple of
    // four.
    EXPECT_EQ(layout.width, 216);
    EXPECT_EQ(layout.closeRect, (Rect{186, 32, 206, 52}));
}

TEST(BalloonLayout, WidthIsRoundedUpToAMultipleOfFour)
{
    struct Case
    {
        int textWidth;
        int width;
    };
    // The unrounded width is the text width + 96: 120 gives 216 and 124 gives 220, both kept,
    // while 121 gives 217 and goes up to 220, and 125 gives 221 and goes up to 224.
    for (const Case c : {Case{120, 216}, Case{121, 220}, Case{124, 220}, Case{125, 224}}) {
        const Layout layout = layOutMessages({{{80, 19}, {c.textWidth, 12}}});
        EXPECT_EQ(layout.width, c.width) << "text width " << c.textWidth;
        // The button is placed from the rounded width, so its 10 px distance from the right edge
        // holds for every case.
        EXPECT_EQ(layout.closeRect, (Rect{c.width - 30, 32, c.width - 10, 52}));
    }
}

TEST(BalloonLayout, NextMessageStartsBelowTheTallerOfIconAndText)
{
    // Title and text 10 px high: the text ends at y + 26, the icon at y + 30.
    const Layout iconDecides = layOutMessages({{{50, 10}, {50, 10}}, {{50, 10}, {50, 10}}});
    // The icon is 30 px high and 8 px separate two messages, hence 38.
    EXPECT_EQ(iconDecides.messages[1].icon.top, 32 + 38);
    EXPECT_EQ(iconDecides.messages[1].title.top, 32 + 38);

    const Layout textDecides = layOutMessages({kWorkedExample, kWorkedExample});
    // Here the text ends at 69, below the icon's 62, and 69 + 8 = 77.
    EXPECT_EQ(textDecides.messages[1].icon, (Rect{14, 77, 44, 107}));
    EXPECT_EQ(textDecides.messages[1].title.top, 77);
    // The second message takes 45 px like the first (37 of title and text, 8 of gap), and 6 px
    // close the balloon below it.
    EXPECT_EQ(textDecides.height, 77 + 45 + 6);
    // The close button stays level with the first message.
    EXPECT_EQ(textDecides.closeRect, (Rect{186, 32, 206, 52}));
}

TEST(BalloonLayout, WidestOfAllTitlesAndTextsDecidesTheWidth)
{
    const Layout layout = layOutMessages({{{300, 19}, {10, 12}}, kWorkedExample});
    // 300 + 56 = 356, + 40 = 396.
    EXPECT_EQ(layout.width, 396);
    // The tightest case: the title ends at 54 + 300 + 2 = 356 and the button starts at 396 - 30 =
    // 366.
    EXPECT_GE(layout.closeRect.left - layout.messages[0].title.right, 10);
}

TEST(BalloonLayout, NoMessageGivesTheBareFrame)
{
    const Layout layout = layOutMessages({});
    // Only the fixed parts remain: 40 px of width, and 32 px above plus 6 px below the messages.
    EXPECT_EQ(layout.width, 40);
    EXPECT_EQ(layout.height, 38);
}

TEST(BalloonLayout, LinesBreakOnlyAtLineBreaks)
{
    using V = std::vector<std::u16string_view>;
    EXPECT_EQ(splitLines(u"Input Error"), V{u"Input Error"});
    EXPECT_EQ(splitLines(u"one\ntwo"), (V{u"one", u"two"}));
    // A CR LF pair counts as one break; counted as two it would put an empty line between "one"
    // and "two".
    EXPECT_EQ(splitLines(u"one\r\ntwo\rthree"), (V{u"one", u"two", u"three"}));
    // Empty text is still one line, not an empty list.
    EXPECT_EQ(splitLines(u""), V{u""});
}

TEST(BalloonShapes, BodyAndTailOutline)
{
    const BodyOutline outline = bodyOutlineFor(216, 83);
    // Tip first, then the two ends of the base, which lies on the top edge of the body at y = 20.
    // The seam runs along that same base.
    EXPECT_EQ(outline.tail[0], (Point{20, 0}));
    EXPECT_EQ(outline.tail[1], (Point{20, 20}));
    EXPECT_EQ(outline.tail[2], (Point{40, 20}));
    EXPECT_EQ(outline.body, (Rect{0, 20, 216, 83}));
    EXPECT_EQ(outline.cornerDiameter, 14);
    EXPECT_EQ(outline.seam, (Line{{20, 20}, {40, 20}}));
}

TEST(BalloonShapes, IconAndCloseButtonFigures)
{
    const Rect icon{14, 32, 44, 62};
    const auto triangle = warningTriangle(icon);
    // The apex is halfway along the top edge, (14 + 44) / 2 = 29, and the base fills the bottom
    // edge.
    EXPECT_EQ(triangle[0], (Point{29, 32}));
    EXPECT_EQ(triangle[1], (Point{14, 62}));
    EXPECT_EQ(triangle[2], (Point{44, 62}));
    EXPECT_EQ(warningTriangle(Rect{14, 32, 45, 62})[0], (Point{29, 32})); // halving rounds down

    const auto cross = errorCross(icon);
    // The strokes stay 8 px inside the icon: 14 + 8 = 22, 44 - 8 = 36, 32 + 8 = 40, 62 - 8 = 54.
    EXPECT_EQ(cross[0], (Line{{22, 40}, {36, 54}}));
    EXPECT_EQ(cross[1], (Line{{22, 54}, {36, 40}}));

    const auto close = closeCross(Rect{186, 32, 206, 52});
    // Inset by 6 px here: 186 + 6 = 192 and 206 - 6 = 200.
    EXPECT_EQ(close[0], (Line{{192, 38}, {200, 46}}));
    EXPECT_EQ(close[1], (Line{{192, 46}, {200, 38}}));
}

TEST(BalloonShapes, KindsMapToIcons)
{
    // Kinds 4 to 6 repeat the icons of 1 to 3. Zero and values outside 1 to 6, negative ones
    // included, give no icon.
    const IconKind expected[] = {IconKind::None, IconKind::Information, IconKind::Warning,
                                 IconKind::Error, IconKind::Information, IconKind::Warning,
                                 IconKind::Error, IconKind::None};
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(iconKindOf(kind), expected[kind]) << "kind " << kind;
    EXPECT_EQ(iconKindOf(-1), IconKind::None);
    EXPECT_EQ(iconColoursOf(IconKind::Error).fill, (Rgb{240, 58, 23}));
    EXPECT_EQ(iconColoursOf(IconKind::Information).outline, (Rgb{0, 78, 140}));
    EXPECT_EQ(iconColoursOf(IconKind::Warning).glyph, (Rgb{0, 0, 0}));
}
