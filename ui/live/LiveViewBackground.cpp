// SPDX-License-Identifier: Apache-2.0
// The picture drawn once for a size, a scale and a range: the panels, the energy axis and its
// grid, the shade beyond the range, the gate labels, the legend and the lanes of the last
// minute with their marks.
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"
#include "ui/live/LiveViewPaint.h"

#include <QFontMetrics>
#include <QPainter>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::GateBounds;
using config::GateSpan;
using livepaint::kBar;
using livepaint::kBarDetecting;
using livepaint::kDimText;
using livepaint::kFace;
using livepaint::kGrid;
using livepaint::kPanel;
using livepaint::kPending;
using livepaint::kShade;
using livepaint::kText;
using livepaint::kThreshold;
using livepaint::ratioY;

namespace {

// Values from 10000 up are cut to whole thousands with a k, so 20000 reads "20k" while 9999 stays
// "9999". That keeps tick labels short enough for the axis column, which the layout sizes for
// "100k".
QString energyText(double value)
{
    if (value >= 10000)
        return QStringLiteral("%1k").arg(value / 1000, 0, 'f', 0);
    return QString::number(value, 'f', 0);
}

} // namespace

// Gathers values that decide how the background looks. The pixel ratio belongs here because the
// same logical size needs a different number of pixels on another screen.
LiveView::BackgroundKey LiveView::backgroundKey() const
{
    return {size(), devicePixelRatioF(), m_model.scale(), m_model.linearTop(), m_model.rangeIndex(), m_model.engineeringAvailable(),
            m_model.showsGates(), m_model.whatIfShown()};
}

// Paints from back to front: face, panels, shade, then grid, labels, frame, legend and lanes. A
// fill moved further down would cover what was drawn before it. The bars, markers and history runs
// are left to drawGate and drawHistory, which take the same Layout and so land on this grid.
void LiveView::drawBackground(QPainter& painter, const Layout& l) const
{
    const QFontMetrics metrics(font());
    painter.fillRect(rect(), kFace);
    painter.fillRect(l.readout, kPanel);
    painter.fillRect(l.bars, kPanel);
    painter.fillRect(l.history, kPanel);

    // Without gates the bars panel holds only the centred message, with no axis, labels or legend.
    // The lanes further down are drawn in either case.
    if (!m_model.showsGates()) {
        painter.setPen(kText);
        painter.drawText(l.bars.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, LiveText::noEngineering());
    } else {
        if (!m_model.engineeringAvailable()) {
            // The module's markers without bars: say why there are none.
            painter.setPen(kText);
            // The message gets the left three quarters of the title row and is elided to fit, 300
            // pixels for a plot 400 wide. The axis title is set flush right in the same row
            // further down.
            const QRect title(l.plot.left(), l.bars.top() + 2, l.plot.width() * 3 / 4, l.titleHeight);
            painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(LiveText::noEngineering(), Qt::ElideRight, title.width()));
        }
        // Gates beyond the farthest range cannot detect: shaded out.
        const double slot = l.plot.width() / double(kGateCount);
        const int range = m_model.rangeIndex();
        // rangeIndex is the last gate that still detects, so at the last gate nothing remains to
        // shade. With an index of kGateCount - 3 the shade starts one slot further on and is two
        // slots wide.
        if (range < kGateCount - 1) {
            const QRectF shade(l.plot.left() + slot * (range + 1), l.plot.top(), slot * (kGateCount - 1 - range), l.plot.height());
            painter.fillRect(shade, kShade);
            painter.fillRect(shade, QBrush(kGrid, Qt::BDiagPattern));
            painter.setPen(kDimText);
            painter.drawText(shade.adjusted(0, 4, 0, 0), Qt::AlignTop | Qt::AlignHCenter, LiveText::outOfRange());
        }
        // The grid comes after the shade so that its lines run on across the gates out of range.
        // Each label is centred on its line and ends 6 pixels short of the plot.
        for (const double tick : m_model.ticks()) {
            const double y = yOf(l, tick);
            painter.setPen(QPen(kGrid, 1));
            painter.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
            painter.setPen(kDimText);
            painter.drawText(QRectF(l.bars.left(), y - metrics.height() / 2.0, l.axisWidth - 6, metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, energyText(tick));
        }
        // The labels are drawn here as if no gate were the nearest. drawGate later clears the
        // nearest gate's label and draws it again in bold, so this picture stays the same when the
        // nearest gate changes.
        for (int g = 0; g < kGateCount; ++g)
            drawGateLabel(painter, l, g, false);
        painter.setPen(QPen(kGrid, 1));
        // A brush left set would make drawRect fill the plot and hide the grid and the shade.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(l.plot);
        painter.setPen(kDimText);
        painter.drawText(QRect(l.plot.left(), l.bars.top() + 2, l.plot.width(), l.titleHeight),
                         Qt::AlignRight | Qt::AlignVCenter, LiveText::energy());

        // Legend.
        int x = l.legend.left() + 8;
        const int y = l.legend.center().y();
        // Draws one legend entry at x and moves x past it, so the order of the calls is the order
        // on screen. A valid fill gives a swatch; an empty QColor is invalid and gives a line
        // sample in the pen instead.
        auto item = [&](const QPen& pen, const QColor& fill, const QString& text) {
            if (fill.isValid()) {
                painter.fillRect(QRect(x, y - 5, 18, 10), fill);
            } else {
                painter.setPen(pen);
                painter.drawLine(x, y, x + 18, y);
            }
            // The sample may have left its own line pen set, so the text colour is chosen again
            // for each entry.
            painter.setPen(kText);
            painter.drawText(QRect(x + 24, l.legend.top(), metrics.horizontalAdvance(text) + 4, l.legend.height()),
                             Qt::AlignVCenter, text);
            // Sample and gap take 24 pixels and the space to the next entry 22: a text 50 pixels
            // wide moves x on by 96.
            x += 24 + metrics.horizontalAdvance(text) + 22;
        };
        // Without energies there are no bars to explain.
        if (m_model.engineeringAvailable()) {
            item({}, kBar, LiveText::energy());
            item({}, kBarDetecting, LiveText::aboveThreshold());
        }
        item(QPen(kThreshold, 3), {}, LiveText::threshold());
        // In a replay the dashed marker is the threshold the what-if runs with.
        item(QPen(kPending, 2, Qt::DashLine), {}, m_model.whatIfShown() ? LiveText::whatIfThreshold() : LiveText::pendingThreshold());
    }

    // The last minute: lane names, the lanes, ten-second marks.
    painter.setPen(kDimText);
    // The name starts 6 pixels inside the panel and the width ends it 4 pixels before the lane.
    // The other lane names use the same sum.
    painter.drawText(QRect(l.history.left() + 6, l.presenceLane.top(), l.presenceLane.left() - l.history.left() - 10, l.presenceLane.height()),
                     Qt::AlignVCenter, LiveText::presenceLane());
    painter.drawText(QRect(l.history.left() + 6, l.strengthLane.top(), l.strengthLane.left() - l.history.left() - 10, metrics.height()),
                     Qt::AlignTop, LiveText::historyTitle());
    painter.fillRect(l.presenceLane, kFace);
    // Outside a what-if this lane has no height, so neither its name nor its ground is painted.
    if (m_model.whatIfShown()) {
        painter.drawText(QRect(l.history.left() + 6, l.whatIfLane.top(), l.whatIfLane.left() - l.history.left() - 10, l.whatIfLane.height()),
                         Qt::AlignVCenter, LiveText::whatIfLane());
        painter.fillRect(l.whatIfLane, kFace);
    }
    painter.fillRect(l.strengthLane, kFace);
    painter.setPen(QPen(kGrid, 1));
    // Time runs to the right, with now at the right edge, as in drawHistory. In a 60-second lane
    // the mark for s = 30 stands at half the width. The loop leaves out both ends, where the
    // lane's own edges are. One line crosses the lanes from top to bottom, so their events can be
    // compared by eye.
    for (int s = 10; s < kLiveHistorySeconds; s += 10) {
        const double x = l.presenceLane.left() + (1.0 - s / kLiveHistorySeconds) * l.presenceLane.width();
        painter.drawLine(QPointF(x, l.presenceLane.top()), QPointF(x, l.strengthLane.bottom()));
    }
    if (m_model.engineeringAvailable()) {
        painter.setPen(QPen(kThreshold, 1, Qt::DashLine));
        // A ratio of 1 has the logarithm 0 and lands halfway up the lane, at (0 + 2) / 4.
        painter.drawLine(QPointF(l.strengthLane.left(), ratioY(l.strengthLane, 1)), QPointF(l.strengthLane.right(), ratioY(l.strengthLane, 1)));
        painter.setPen(kDimText);
        painter.drawText(QRect(l.strengthLane.left() + 4, l.strengthLane.top() + 2, l.strengthLane.width() - 8, metrics.height()),
                         Qt::AlignRight | Qt::AlignTop, LiveText::strongestLane());
    }
    // Comes last because it writes the threshold line's name inside the strength lane, whose fill
    // would otherwise cover it.
    drawHistoryAxes(painter, l);
}

// Gate number and where it starts, in metres where the slot has room for it.
void LiveView::drawGateLabel(QPainter& painter, const Layout& l, int gate, bool nearest) const
{
    // The background calls this for the plain labels and drawGate for the bold one. Both take the
    // same rectangle, so the bold label falls exactly on the place that was cleared for it.
    const QRectF label = gateLabelRect(l, gate);
    QFont labelFont = font();
    labelFont.setBold(nearest);
    painter.setFont(labelFont);
    // Being the nearest decides the colour before the range does; gates beyond the range are
    // dimmed otherwise.
    painter.setPen(nearest ? kBarDetecting : gate <= m_model.rangeIndex() ? kText
                                                                          : kDimText);
    const GateSpan span = GateBounds(gate, m_model.gateDistance());
    const QString metres = QString::number(span.lower, 'f', 2);
    // Measured in the font actually used, since bold digits may be wider: a slot can have room for
    // the metres in plain type and drop them in bold. A text 26 pixels wide needs a slot wider
    // than 30.
    const bool roomy = QFontMetrics(labelFont).horizontalAdvance(metres) + 4 < label.width();
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     roomy ? QStringLiteral("%1\n%2").arg(gate).arg(metres) : QString::number(gate));
    // Callers go on drawing with the widget's font, so a bold one must not stay behind in the
    // painter.
    painter.setFont(font());
}

} // namespace vyrn::ui
