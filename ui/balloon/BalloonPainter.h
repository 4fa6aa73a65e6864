// SPDX-License-Identifier: Apache-2.0
// Drawing the balloon with QPainter into its stored 24-bit image: fonts, measuring,
// body and tail, icons, texts and the close button.
#pragma once

#include "ui/balloon/BalloonLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <optional>
#include <string_view>

class QPainter;
class QPalette;
struct KBitmap;

namespace vyrn::ui {

struct BalloonFonts
{
    QFont WarningGlyphFont;
    QFont InfoGlyphFont;
    QFont TitleFont;
    QFont TextFont;

    // Sizes 10, 14, 14 and 9 points at the screen's vertical dots per inch.
    static BalloonFonts ForScreen(qreal dotsPerInchY);
};

// Pixel height of a font of `points` on a screen of `dotsPerInchY`, rounded to nearest.
int fontPixelSize(int points, qreal dotsPerInchY);

// Width of the widest line and height of all lines.
balloon::Size measureBlock(const QFont& font, std::u16string_view text);

// A QImage that draws straight into the bitmap's pixels.
QImage imageOf(KBitmap* bitmap);

// Paints the key colour, body and tail into the image and returns the shape (null when
// there is no image).
std::optional<QRegion> BuildBody(KBitmap* image);

void DrawKindIcon(QPainter& painter, const BalloonFonts& fonts, int kind, const balloon::Rect& rect);
void drawTextBlock(QPainter& painter, const QFont& font, const QColor& colour,
                   const balloon::Rect& rect, std::u16string_view text);

struct CloseButtonColours
{
    QColor outline;
    QColor fill;
    QColor cross;
};
// The system colours of a close button, normal or under the pointer.
CloseButtonColours closeButtonColoursOf(const QPalette& palette, bool hover);
void DrawCloseButton(QPainter& painter, const balloon::Rect& closeRect,
                     const CloseButtonColours& colours);

inline QColor toQColor(balloon::Rgb c)
{
    return QColor(c.red, c.green, c.blue);
}

} // namespace vyrn::ui
