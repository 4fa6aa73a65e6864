// SPDX-License-Identifier: Apache-2.0
// A gate's column as each frame paints it: its bar, the module's marker and the one Apply
// would write, its label when it is the nearest, and the focus ring with the rows a drag
// snaps to.
#include "ui/live/LiveView.h"

#include "ui/live/LiveViewPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::kLevelCount;
using config::ShownFromLevel;
using livepaint::fillMarker;
using livepaint::kBar;
using livepaint::kBarDetecting;
using livepaint::kDimText;
using livepaint::kPanel;
using livepaint::kPending;
using livepaint::kText;
using livepaint::kThreshold;

void LiveView::drawGate(QPainter& painter, const Layout& l, int g) const
{
    const double slot = l.plot.width() / double(kGateCount);
    const GateView view = m_model.gate(g);
    const double left = l.plot.left() + slot * g;
    const double barWidth = slot * 0.56;
    QColor colour = view.detecting ? kBarDetecting : kBar;
    if (!view.inRange)
        colour = colour.darker(220);
    const double top = std::round(yOf(l, view.energy));
    painter.fillRect(QRectF(std::round(left + (slot - barWidth) / 2), top, std::round(barWidth), l.plot.bottom() - top), colour);

    // The module's marker first: where both agree, the dashes show on the solid line.
    const double markLeft = std::round(left + slot * 0.08), markRight = std::round(left + slot * 0.92);
    if (view.actualThreshold)
        fillMarker(painter, markLeft, markRight, yOf(l, *view.actualThreshold), 3, view.inRange ? kThreshold : kDimText, false);
    if (view.pendingThreshold)
        fillMarker(painter, markLeft, markRight, yOf(l, *view.pendingThreshold), 2, kPending, true);
    if (view.nearest) {
        painter.fillRect(gateLabelRect(l, g), kPanel);
        drawGateLabel(painter, l, g, true);
    }
    drawGateFocus(painter, l, g);
}

// The focused gate's ring and, while its marker is dragged, the rows it can snap to and
// the one it would take.
void LiveView::drawGateFocus(QPainter& painter, const Layout& l, int gate) const
{
    const QRect column = gateColumn(gate);
    if (m_drag && m_drag->gate == gate) {
        const double slot = l.plot.width() / double(kGateCount);
        const double left = l.plot.left() + slot * gate;
        for (int level = 0; level < kLevelCount; ++level) {
            const double y = std::round(yOf(l, m_model.levelThreshold(gate, level)));
            painter.fillRect(QRectF(std::round(left + slot * 0.92) - 4, y, 4, 1), kPending);
        }
        const double y = yOf(l, m_model.levelThreshold(gate, m_drag->level));
        fillMarker(painter, std::round(left + slot * 0.08), std::round(left + slot * 0.92), y, 3, kPending, false);
        const QFontMetrics metrics(font());
        const QString text = QString::number(ShownFromLevel(m_drag->level));
        // Above the line where there is room, else below it.
        const double top = y - metrics.height() - 3 >= l.plot.top() ? y - metrics.height() - 3 : y + 3;
        painter.setPen(kPending);
        painter.drawText(QRectF(left + slot * 0.08, top, slot * 0.84, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (hasFocus() && gate == m_focusGate) {
        painter.setPen(QPen(kText, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(column.adjusted(1, 1, -2, -2));
    }
}

} // namespace vyrn::ui
