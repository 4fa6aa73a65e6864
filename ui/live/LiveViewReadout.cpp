// SPDX-License-Identifier: Apache-2.0
// The readout above the bars: the presence lamp and word, and the nearest gate or the
// absence delay running.
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"
#include "ui/live/LiveViewPaint.h"

#include <QPainter>

namespace vyrn::ui {

using config::GateSpan;
using livepaint::kAbsent;
using livepaint::kDimText;
using livepaint::kPresent;
using livepaint::kText;

// Draws the lamp at the left, the state word beside it and the nearest-gate line at the right, for
// the current frame. The painter gets its font back at the end.
void LiveView::drawReadout(QPainter& painter, const Layout& l) const
{
    const QRect& area = l.readout;
    // The lamp: the presence a person reads from across the room.
    const int lamp = area.height() - 12;
    const QRect lampRect(area.left() + 8, area.top() + 6, lamp, lamp);
    // Before the first frame the lamp stays in the absent colour, whatever the model says of
    // presence.
    const bool present = m_model.hasFrame() && m_model.present();
    painter.setPen(Qt::NoPen);
    painter.setBrush(present ? kPresent : kAbsent);
    painter.drawEllipse(lampRect);
    painter.setBrush(Qt::NoBrush);

    // Sizes are multiples of the widget's font: at 10 points the state is 19 and bold, the waiting
    // text 12 and dim.
    QFont stateFont = font();
    if (m_model.hasFrame()) {
        stateFont.setPointSizeF(font().pointSizeF() * 1.9);
        stateFont.setBold(true);
        painter.setPen(present ? kPresent : kText);
    } else {
        stateFont.setPointSizeF(font().pointSizeF() * 1.2);
        painter.setPen(kDimText);
    }
    painter.setFont(stateFont);
    // The word gets a third of the width; the nearest-gate line takes the rest, with 8 pixels free
    // at either end.
    const QRect stateRect(lampRect.right() + 12, area.top(), area.width() / 3, area.height());
    painter.drawText(stateRect, Qt::AlignVCenter | Qt::AlignLeft,
                     !m_model.hasFrame() ? LiveText::waiting() : present ? LiveText::present()
                                                                         : LiveText::absent());

    if (m_model.hasFrame()) {
        QFont medium = font();
        medium.setPointSizeF(font().pointSizeF() * 1.3);
        painter.setFont(medium);
        painter.setPen(kText);
        const QRect nearestRect(stateRect.right() + 8, area.top(), area.right() - stateRect.right() - 16, area.height());
        painter.drawText(nearestRect, Qt::AlignVCenter | Qt::AlignRight, nearestLine());
    }
    painter.setFont(font());
}

QString LiveView::nearestLine() const
{
    // A running absence delay takes the place of the nearest gate. Its text depends on whether the
    // seconds left are unknown, an upper limit or exact.
    if (m_model.holding()) {
        const auto left = m_model.holdingSecondsLeft();
        if (!left)
            return LiveText::holdingDelayUnknown();
        return m_model.holdingLeftIsAtMost() ? LiveText::holdingAtMost(*left) : LiveText::holding(*left);
    }
    const int gate = m_model.nearestGate();
    const GateSpan span = m_model.nearestSpan();
    // The span is used only when there is a gate; a negative number gives the text for none.
    return gate >= 0 ? LiveText::nearest(gate, span.lower, span.upper) : LiveText::noGate();
}

} // namespace vyrn::ui
