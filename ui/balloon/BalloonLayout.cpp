// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonLayout.h"

#include <algorithm>

namespace vyrn::ui::balloon {

namespace {

// Turns measured text sizes into window coordinates, and icon kinds into shapes and colours, by
// integer arithmetic alone. layOutMessages fixes the window's width and height, from which
// bodyOutlineFor then derives the outline. The functions keep no state, so equal input gives equal
// output.
constexpr int TextPad = 2; // a title or text rectangle is 2 px wider and taller than its glyphs
constexpr int CloseSize = 20;
constexpr int CloseInset = 10; // from the right edge
constexpr int TailLeft = 20;
constexpr int TailBase = 20; // the body starts where the tail ends
constexpr int TailRight = 40;
constexpr int ErrorCrossInset = 8;
constexpr int CloseCrossInset = 6;

int roundUpToStep(int value, int step)
{
    // Needs a value of zero or more and a positive step: 246 with step 4 gives 249 / 4 * 4 = 248,
    // and 248 stays 248.
    return (value + step - 1) / step * step;
}

std::array<Line, 2> crossIn(const Rect& r, int inset)
{
    return {Line{{r.left + inset, r.top + inset}, {r.right - inset, r.bottom - inset}},
            Line{{r.left + inset, r.bottom - inset}, {r.right - inset, r.top + inset}}};
}

} // namespace

// A title of 100x20 and a text of 150x30 give title {54, 32, 156, 54} and text {54, 56, 206, 88}.
// The height is 88 + 8 + 6 = 102, the width 206 + 40 = 246 rounded up to 248, and the close button
// {218, 32, 238, 52}. Without messages the window is 40x38.
Layout layOutMessages(const std::vector<MessageSizes>& messages)
{
    Layout layout;
    int y = FirstMessageTop;
    int right = 0;
    for (const MessageSizes& m : messages) {
        const int th = m.title.height;
        MessagePlacement p;
        p.icon = {IconLeft, y, IconLeft + IconSize, y + IconSize};
        p.title = {ColumnLeft, y, m.title.width + ColumnLeft + TextPad, y + th + TextPad};
        p.text = {ColumnLeft, y + th + 2 * TextPad, m.text.width + ColumnLeft + TextPad,
                  y + th + 3 * TextPad + m.text.height};
        right = std::max({right, p.title.right, p.text.right});
        // The icon's bottom counts as well, so a message with short texts still clears its 30 px
        // icon.
        y = std::max({p.icon.bottom, p.title.bottom, p.text.bottom}) + MessageGap;
        layout.messages.push_back(p);
    }
    layout.height = y + BottomMargin;
    layout.width = roundUpToStep(right + RightMargin, WidthStep);
    layout.closeRect = {layout.width - CloseInset - CloseSize, FirstMessageTop,
                        layout.width - CloseInset, FirstMessageTop + CloseSize};
    return layout;
}

// The views point into the caller's characters, which must outlive them. Empty text gives one
// empty line, and "a\n" gives "a" and an empty line.
std::vector<std::u16string_view> splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF is one break; without this skip it would add an empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

BodyOutline bodyOutlineFor(int width, int height)
{
    BodyOutline outline;
    // The tail fills the top 20 px, so height covers tail and body together.
    outline.tail = {Point{TailLeft, 0}, Point{TailLeft, TailBase}, Point{TailRight, TailBase}};
    outline.body = {0, TailBase, width, height};
    outline.seam = {{TailLeft, TailBase}, {TailRight, TailBase}};
    return outline;
}

IconKind iconKindOf(int kind)
{
    switch (kind) {
    case 1:
    case 4:
        return IconKind::Information;
    case 2:
    case 5:
        return IconKind::Warning;
    case 3:
    case 6:
        return IconKind::Error;
    default:
        return IconKind::None;
    }
}

std::array<Point, 3> warningTriangle(const Rect& r)
{
    // Icon {14, 32, 44, 62} has its apex at (29, 32) and its base from (14, 62) to (44, 62).
    return {Point{(r.left + r.right) / 2, r.top}, Point{r.left, r.bottom}, Point{r.right, r.bottom}};
}

std::array<Line, 2> errorCross(const Rect& icon)
{
    return crossIn(icon, ErrorCrossInset);
}

std::array<Line, 2> closeCross(const Rect& closeRect)
{
    return crossIn(closeRect, CloseCrossInset);
}

IconColours iconColoursOf(IconKind kind)
{
    switch (kind) {
    case IconKind::Information:
        return {{0, 78, 140}, {0, 120, 215}, {255, 255, 255}};
    case IconKind::Warning:
        return {{255, 185, 0}, {252, 225, 0}, {0, 0, 0}};
    case IconKind::Error:
        return {{165, 38, 19}, {240, 58, 23}, {255, 255, 255}};
    case IconKind::None:
        break;
    }
    return {};
}

} // namespace vyrn::ui::balloon
