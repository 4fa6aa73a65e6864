// SPDX-License-Identifier: Apache-2.0
// Where the view's parts lie for its size and font, where a value and a level stand on the
// energy axis, and which gate is under a point.
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

// Computes the rectangles once and keeps them in m_layout. Only the what-if flag is compared here,
// so a new size or font takes effect only once m_layout has been reset. The reference points into
// m_layout and shows the new values after a recomputation.
const LiveView::Layout& LiveView::layout() const
{
    if (m_layout && m_layout->whatIf == m_model.whatIfShown())
        return *m_layout;
    Layout l;
    l.whatIf = m_model.whatIfShown();
    const int margin = 10;
    const QFontMetrics metrics(font());
    const int legendHeight = metrics.height() + 6;
    // A quarter of the view but at least 110 pixels: a height of 400 gives 110, one of 600 gives
    // 150.
    const int historyHeight = std::max(110, height() / 4);
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    l.readout = QRect(area.left(), area.top(), area.width(), metrics.height() * 3);
    l.history = QRect(area.left(), area.bottom() - historyHeight, area.width(), historyHeight);
    l.legend = QRect(area.left(), l.history.top() - legendHeight - 6, area.width(), legendHeight);
    // The readout is placed from the top, the history and the legend from the bottom, and the bars
    // take what remains. They are therefore the part that shrinks in a low window.
    l.bars = QRect(area.left(), l.readout.bottom() + margin, area.width(), l.legend.top() - l.readout.bottom() - margin - 4);
    l.axisWidth = metrics.horizontalAdvance(QStringLiteral("100k")) + 10;
    // Two lines, for the gate number and the metres below it.
    l.labelHeight = metrics.height() * 2 + 4;
    // The axis title has a line of its own above the plot's frame.
    l.titleHeight = metrics.height() + 4;
    const int plotTop = l.bars.top() + l.titleHeight + 4;
    l.plot = QRect(l.bars.left() + l.axisWidth, plotTop, l.bars.width() - l.axisWidth - 8,
                   l.bars.bottom() - l.labelHeight - 2 - plotTop);

    // The widest lane name sets the width for them all, so the lanes start at the same x and a
    // moment lines up between them.
    const int labelWidth = std::max({metrics.horizontalAdvance(LiveText::presenceLane()),
                                     metrics.horizontalAdvance(LiveText::historyTitle()),
                                     m_model.whatIfShown() ? metrics.horizontalAdvance(LiveText::whatIfLane()) : 0})
                           + 16;
    // Room on the left for the ratio scale, below for the time axis.
    const int scaleWidth = metrics.horizontalAdvance(QStringLiteral("×0.01")) + 8;
    // Taken off the lanes' height below, which leaves room under the strength lane for the seconds
    // that drawHistoryAxes writes.
    const int axisHeight = metrics.height() + 2;
    const QRect lanes(l.history.left() + labelWidth + scaleWidth, l.history.top() + 6,
                      l.history.width() - labelWidth - scaleWidth - 8, l.history.height() - 12 - axisHeight);
    // A fifth of the height, but at least 14 pixels: lanes 100 high give a presence lane of 20.
    const int presenceHeight = std::max(14, lanes.height() / 5);
    l.presenceLane = QRect(lanes.left(), lanes.top(), lanes.width(), presenceHeight);
    // A replay's presence under other values lies just below the module's, to compare.
    l.whatIfLane = m_model.whatIfShown() ? QRect(lanes.left(), l.presenceLane.bottom() + 4, lanes.width(), presenceHeight)
                                         : QRect(lanes.left(), l.presenceLane.bottom(), lanes.width(), 0);
    // A hidden what-if lane has no height, so the strength lane moves up to follow the presence
    // lane.
    const int above = l.whatIfLane.height() > 0 ? l.whatIfLane.bottom() : l.presenceLane.bottom();
    l.strengthLane = QRect(lanes.left(), above + 8, lanes.width(), lanes.bottom() - above - 8);
    m_layout = l;
    return *m_layout;
}

// Position 0 is the plot's bottom and larger values lie higher: 0.25 in a plot 200 pixels high is
// 50 pixels above the bottom.
double LiveView::yOf(const Layout& l, double value) const
{
    return l.plot.bottom() - m_model.position(value) * l.plot.height();
}

// Uses the same slot width as the bars, so a label stays centred under its own bar, 4 pixels below
// the plot.
QRectF LiveView::gateLabelRect(const Layout& l, int gate) const
{
    const double slot = l.plot.width() / double(kGateCount);
    return {l.plot.left() + slot * gate, double(l.plot.bottom() + 4), slot, double(l.labelHeight)};
}

// A gate's bar, its markers and its label.
QRect LiveView::gateColumn(int gate) const
{
    const Layout& l = layout();
    const double slot = l.plot.width() / double(kGateCount);
    // Rounded outwards so that no pixel column falls between two gates. With the plot at 0 and
    // slots of 40.5, gate 0 covers 0 to 41 and gate 1 starts at 40; where they overlap, gateAt
    // returns the lower gate. The 3 pixels added above the plot take in a marker at the very top.
    const int left = static_cast<int>(std::floor(l.plot.left() + slot * gate));
    const int right = static_cast<int>(std::ceil(l.plot.left() + slot * (gate + 1)));
    const QRectF label = gateLabelRect(l, gate);
    return QRect(QPoint(left, l.plot.top() - 3), QPoint(right, static_cast<int>(std::ceil(label.bottom()))));
}

QPoint LiveView::levelPosition(int gate, int level) const
{
    const QRect column = gateColumn(std::clamp(gate, 0, kGateCount - 1));
    return {column.center().x(), static_cast<int>(std::lround(yOf(layout(), m_model.levelThreshold(gate, level))))};
}

// A y of -1 says the gate has no pending marker. onPendingMarker and tipPlace both test for it
// before using the height.
QPoint LiveView::pendingMarkerPosition(int gate) const
{
    const QRect column = gateColumn(std::clamp(gate, 0, kGateCount - 1));
    const auto pending = m_model.gate(gate).pendingThreshold;
    return {column.center().x(), pending ? static_cast<int>(std::lround(yOf(layout(), *pending))) : -1};
}

// Gives -1 outside the columns, and everywhere when there is no engineering data, so presses and
// hovering then act on no gate.
int LiveView::gateAt(QPoint position) const
{
    if (!m_model.engineeringAvailable())
        return -1;
    for (int g = 0; g < kGateCount; ++g) {
        if (gateColumn(g).contains(position))
            return g;
    }
    return -1;
}

} // namespace vyrn::ui
