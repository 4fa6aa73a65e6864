// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonPainter.h"

#include "support/Bitmap.h"
#include "ui/balloon/RegionFromImage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cmath>

namespace vyrn::ui {

using namespace balloon;

namespace {

// Renders the balloon with QPainter, using the coordinates from the layout functions. measureBlock
// supplies the sizes to lay out, BuildBody paints the background and yields the window's shape,
// and the other drawing functions fill rectangles they are given. Pens, brushes and fonts are left
// changed on the painter, so each function sets what it needs. A block must be measured and drawn
// with the same font, or it will not match its rectangle.
const QString kFontFace = QStringLiteral("黑体");
constexpr int PointsPerInch = 72;

QFont balloonFont(int points, qreal dotsPerInchY)
{
    QFont font(kFontFace);
    // A size in pixels makes the glyphs follow the given dots per inch, not the resolution of the
    // device painted on.
    font.setPixelSize(fontPixelSize(points, dotsPerInchY));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// Rectangles here exclude right and bottom; QRect's outlines include them.
QRect outlineRect(const Rect& r)
{
    // {14, 32, 44, 62} becomes a 29x29 QRect, whose 1 px outline ends at x 43 and y 61, the last
    // pixels inside.
    return QRect(r.left, r.top, r.width() - 1, r.height() - 1);
}

QPoint toQPoint(Point p)
{
    return QPoint(p.x, p.y);
}

void drawCircle(QPainter& painter, const Rect& r, const QColor& outline, const QColor& fill)
{
    // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling.
    painter.setPen(QPen(outline, 0));
    painter.setBrush(fill);
    painter.drawEllipse(outlineRect(r));
}

void drawCross(QPainter& painter, const std::array<Line, 2>& lines, const QColor& colour, int width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    for (const Line& l : lines)
        painter.drawLine(toQPoint(l.from), toQPoint(l.to));
}

void drawGlyph(QPainter& painter, const QFont& font, const QColor& colour, const QRect& box,
               int alignment, const QString& glyph)
{
    painter.setFont(font);
    painter.setPen(colour);
    // Keeps the icon's fill visible around the glyph, whatever background mode was set before.
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(box, alignment | Qt::TextSingleLine, glyph);
}

} // namespace

int fontPixelSize(int points, qreal dotsPerInchY)
{
    // At 96 dots per inch, 10 points give 13.33, so 13 px, and 14 points give 18.67, so 19 px.
    return static_cast<int>(std::lround(points * dotsPerInchY / PointsPerInch));
}

BalloonFonts BalloonFonts::ForScreen(qreal dotsPerInchY)
{
    // The values follow the order of the fields: warning glyph, information glyph, title, text.
    // All are QFont, so reordering the fields would swap fonts without a compile error.
    return {balloonFont(10, dotsPerInchY), balloonFont(14, dotsPerInchY),
            balloonFont(14, dotsPerInchY), balloonFont(9, dotsPerInchY)};
}

Size measureBlock(const QFont& font, std::u16string_view text)
{
    const QFontMetrics metrics(font);
    const std::vector<std::u16string_view> lines = splitLines(text);
    int width = 0;
    for (std::u16string_view line : lines) {
        // The length must be passed because a view into the middle of a text has no terminator of
        // its own.
        const QString s = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
        width = std::max(width, metrics.horizontalAdvance(s));
    }
    // Lines are counted by splitLines and spaced by metrics.height(), just as drawTextBlock does.
    // Empty text has width 0 but the height of one line.
    return {width, metrics.height() * static_cast<int>(lines.size())};
}

QImage imageOf(KBitmap* bitmap)
{
    if (!bitmap || bitmap->pixels.empty())
        return {};
    // QImage wraps this buffer without copying it, so the bitmap must outlive the image and its
    // pixels must not be reallocated meanwhile. A null or empty bitmap gives a null QImage, which
    // callers test with isNull().
    return QImage(bitmap->pixels.data(), bitmap->width, bitmap->height, bitmap->bytesPerLine,
                  QImage::Format_RGB888);
}

// The order matters: the key colour fills everything, the body's top edge then crosses the tail's
// base, and the seam paints over that edge last. Antialiasing stays off, as is QPainter's default,
// so pixels hold exactly the key, line or fill colour; blended edges would leave shades that are
// none of these.
std::optional<QRegion> BuildBody(KBitmap* image)
{
    QImage view = imageOf(image);
    if (view.isNull())
        return std::nullopt;
    const BodyOutline outline = bodyOutlineFor(view.width(), view.height());
    {
        // The inner scope ends the painter before the bitmap goes to RegionFromImage.
        QPainter painter(&view);
        painter.fillRect(view.rect(), toQColor(KeyColour));
        painter.setPen(QPen(toQColor(BodyLine), 0));
        painter.setBrush(toQColor(BodyFill));
        const QPoint tail[3] = {toQPoint(outline.tail[0]), toQPoint(outline.tail[1]),
                                toQPoint(outline.tail[2])};
        painter.drawPolygon(tail, 3);
        const qreal radius = outline.cornerDiameter / 2.0;
        painter.drawRoundedRect(outlineRect(outline.body), radius, radius);
        // The seam's end point is not drawn.
        painter.setPen(QPen(toQColor(BodyFill), 0));
        // QPainter includes the end point of a line, hence the step back: x 20 to 39 turn to the
        // fill colour and the outline pixel at x 40 stays.
        painter.drawLine(toQPoint(outline.seam.from), toQPoint(outline.seam.to) - QPoint(1, 0));
    }
    return RegionFromImage(image);
}

// Kinds that map to IconKind::None draw nothing, though the layout still reserves their icon
// column. Shapes come before glyphs, which would otherwise be covered by the fill.
void DrawKindIcon(QPainter& painter, const BalloonFonts& fonts, int kind, const Rect& r)
{
    const IconKind icon = iconKindOf(kind);
    const IconColours c = iconColoursOf(icon);
    const QRect box(r.left, r.top, r.width(), r.height());
    switch (icon) {
    case IconKind::Information:
        drawCircle(painter, r, toQColor(c.outline), toQColor(c.fill));
        drawGlyph(painter, fonts.InfoGlyphFont, toQColor(c.glyph), box, Qt::AlignCenter,
                  QStringLiteral("i"));
        break;
    case IconKind::Warning: {
        const auto t = warningTriangle(r);
        const QPoint points[3] = {toQPoint(t[0]), toQPoint(t[1]), toQPoint(t[2])};
        painter.setPen(QPen(toQColor(c.outline), 0));
        painter.setBrush(toQColor(c.fill));
        painter.drawPolygon(points, 3);
        // Raising the bottom of the box by 1 px lifts the bottom-aligned mark off the triangle's
        // base.
        drawGlyph(painter, fonts.WarningGlyphFont, toQColor(c.glyph), box.adjusted(0, 0, 0, -1),
                  Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("!"));
        break;
    }
    case IconKind::Error:
        drawCircle(painter, r, toQColor(c.outline), toQColor(c.fill));
        drawCross(painter, errorCross(r), toQColor(c.glyph), ErrorCrossWidth);
        break;
    case IconKind::None:
        break;
    }
}

// Only the rectangle's left and top are used; nothing is clipped or wrapped to it.
void drawTextBlock(QPainter& painter, const QFont& font, const QColor& colour, const Rect& rect,
                   std::u16string_view text)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBackground(toQColor(TextBackground));
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics metrics(font);
    int y = rect.top;
    for (std::u16string_view line : splitLines(text)) {
        const QString s = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
        // drawText at a point takes the baseline, so the ascent is added to the line's top. With
        // top 56, ascent 13 and height 16, the baselines are 69 and 85.
        painter.drawText(QPoint(rect.left, y + metrics.ascent()), s);
        y += metrics.height();
    }
    // Leaves the mode at QPainter's default, so later text on this painter gets no filled
    // background.
    painter.setBackgroundMode(Qt::TransparentMode);
}

CloseButtonColours closeButtonColoursOf(const QPalette& palette, bool hover)
{
    // The desktop's palette stands in for the system colours of window borders and buttons.
    if (hover)
        return {palette.color(QPalette::Active, QPalette::Mid),
                palette.color(QPalette::Active, QPalette::Highlight), Qt::white};
    // Only the outline uses the Inactive group; the fill stays with Active in both states.
    return {palette.color(QPalette::Inactive, QPalette::Midlight),
            palette.color(QPalette::Active, QPalette::Button), Qt::black};
}

void DrawCloseButton(QPainter& painter, const Rect& closeRect, const CloseButtonColours& colours)
{
    // The circle goes first because its fill would cover the cross.
    drawCircle(painter, closeRect, colours.outline, colours.fill);
    drawCross(painter, closeCross(closeRect), colours.cross, CloseCrossWidth);
}

} // namespace vyrn::ui
