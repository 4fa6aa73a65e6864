// SPDX-License-Identifier: Apache-2.0
// Inside ui/live only: what the live view's drawing files share, the instrument's colours,
// the marker strip and the scale of the strongest gate's lane.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace vyrn::ui::livepaint {

// An instrument's dark face: bright values on a quiet ground.
inline const QColor kFace(0x1d, 0x22, 0x27);
inline const QColor kPanel(0x25, 0x2b, 0x31);
inline const QColor kGrid(0x3b, 0x44, 0x4d);
inline const QColor kText(0xd4, 0xda, 0xe0);
inline const QColor kDimText(0x8a, 0x95, 0xa0);
inline const QColor kBar(0x3f, 0xa7, 0xd6);
inline const QColor kBarDetecting(0xff, 0x8a, 0x3d);
inline const QColor kThreshold(0xf2, 0xf4, 0xf6);
inline const QColor kPending(0xff, 0xd5, 0x4f);
inline const QColor kPresent(0x4c, 0xd9, 0x64);
inline const QColor kAbsent(0x5a, 0x64, 0x6e);
inline const QColor kShade(0x16, 0x1a, 0x1e);

// A marker as a filled strip rather than a stroked line: the same pixels, without the
// stroker, which is most of what a frame would cost.
inline void fillMarker(QPainter& painter, double left, double right, double y, int thickness, const QColor& colour, bool dashed)
{
    const double top = std::round(y - thickness / 2.0);
    if (!dashed) {
        painter.fillRect(QRectF(left, top, right - left, thickness), colour);
        return;
    }
    // The dash pattern of a Qt::DashLine pen: four widths on, two off.
    const double on = 4.0 * thickness, off = 2.0 * thickness;
    for (double x = left; x < right; x += on + off)
        painter.fillRect(QRectF(x, top, std::min(on, right - x), thickness), colour);
}

// Strongest gate over its threshold, on a log scale of 1/100..100; 1 is the threshold.
inline double ratioY(const QRect& lane, double ratio)
{
    const double fraction = std::clamp((std::log10(std::max(ratio, 1e-3)) + 2.0) / 4.0, 0.0, 1.0);
    return lane.bottom() - fraction * lane.height();
}

} // namespace vyrn::ui::livepaint
