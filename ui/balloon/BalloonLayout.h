// SPDX-License-Identifier: Apache-2.0
// The balloon's look as arithmetic: where the messages go, the size of the window, the
// close button, the outline of body and tail, the icon shapes and the colours.
#pragma once

#include "ui/balloon/BalloonGeometry.h"

#include <array>
#include <string_view>
#include <vector>

namespace vyrn::ui::balloon {

constexpr int FirstMessageTop = 32;
constexpr int IconLeft = 14;
constexpr int IconSize = 30;
constexpr int ColumnLeft = 54; // titles and texts, whether or not there is an icon
constexpr int MessageGap = 8;
constexpr int BottomMargin = 6;
constexpr int RightMargin = 40;
constexpr int WidthStep = 4;
constexpr int CornerDiameter = 14;

struct MessageSizes
{
    Size title;
    Size text;
};

struct MessagePlacement
{
    Rect icon;
    Rect title;
    Rect text;
};

struct Layout
{
    std::vector<MessagePlacement> messages;
    int width = 0;
    int height = 0;
    Rect closeRect;
};

// Stacks the messages (the ones not run out, top first) from their measured sizes.
Layout layOutMessages(const std::vector<MessageSizes>& messages);

// A title or text is a block of lines: every line break starts a line, nothing wraps.
std::vector<std::u16string_view> splitLines(std::u16string_view text);

// Body and tail share one outline: the seam (end excluded) is drawn in the fill colour
// over the body's top edge under the tail's base.
struct BodyOutline
{
    std::array<Point, 3> tail;
    Rect body;
    int cornerDiameter = CornerDiameter;
    Line seam;
};
BodyOutline bodyOutlineFor(int width, int height);

enum class IconKind {
    None,
    Information,
    Warning,
    Error
};
IconKind iconKindOf(int kind);

std::array<Point, 3> warningTriangle(const Rect& icon);
std::array<Line, 2> errorCross(const Rect& icon);
std::array<Line, 2> closeCross(const Rect& closeRect);
constexpr int ErrorCrossWidth = 2;
constexpr int CloseCrossWidth = 3;

struct IconColours
{
    Rgb outline;
    Rgb fill;
    Rgb glyph;
};
IconColours iconColoursOf(IconKind kind);

constexpr Rgb KeyColour{255, 0, 0};
constexpr Rgb BodyFill{255, 255, 255};
constexpr Rgb BodyLine{0, 0, 0};
constexpr Rgb TitleColour{0, 51, 153};
constexpr Rgb TextColour{0, 0, 0};
constexpr Rgb TextBackground{255, 255, 255};

} // namespace vyrn::ui::balloon
