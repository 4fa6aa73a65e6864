// SPDX-License-Identifier: Apache-2.0
// Plain geometry shared by the balloon's layout, shape and hit tests.
#pragma once

namespace vyrn::ui::balloon {

// Plain values for coordinates, with y growing downwards, and for colours, which the layout
// computes and the painter converts to Qt's types. Members start at zero and equality compares
// every member.
struct Point
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size
{
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // An inverted rectangle is empty too, though its width() or height() is then negative.
    bool isEmpty() const { return right <= left || bottom <= top; }
    // With left 0 and right 10, x from 0 to 9 is inside; an empty rectangle contains no point.
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Line
{
    Point from;
    Point to;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Rgb
{
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

} // namespace vyrn::ui::balloon
