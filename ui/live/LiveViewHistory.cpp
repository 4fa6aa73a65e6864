// SPDX-License-Identifier: Apache-2.0
// The last minute: presence as runs in its lane, the strongest gate against its threshold as
// a line, and the axes of both.
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"
#include "ui/live/LiveViewPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace vyrn::ui {


using livepaint::kBar;
using livepaint::kDimText;
using livepaint::kPending;
using livepaint::kPresent;
using livepaint::kThreshold;
using livepaint::ratioY;

void LiveView::drawHistory(QPainter& painter, const Layout& l) const
{
    const auto& history = m_model.history();
    if (history.empty())
        return;
    const double now = history.back().time;
    const QRect& lane = l.presenceLane;
    auto xOf = [&](double t) { return lane.left() + (1.0 - (now - t) / kLiveHistorySeconds) * lane.width(); };

    // Presence as runs, one rectangle each; a replay's presence under other values below it.
    const auto runs = [&](const QRect& in, const QColor& colour, auto present) {
        for (const auto& [start, end] : historyRuns(history, present)) {
            const double x = std::max<double>(xOf(start), in.left());
            painter.fillRect(QRectF(x, in.top(), std::min<double>(xOf(end), in.right() + 1) - x, in.height()), colour);
        }
    };
    runs(lane, kPresent, [](const HistoryPoint& p) { return p.present; });
    if (m_model.whatIfShown())
        runs(l.whatIfLane, kPending, [](const HistoryPoint& p) { return p.whatIf.value_or(false); });

    if (!m_model.engineeringAvailable())
        return;
    // Two pixels thick as two one-pixel lines: a wider pen would go through the stroker,
    // which costs more than the rest of the frame together.
    QPolygon line;
    line.reserve(static_cast<int>(history.size()));
    auto draw = [&] {
        painter.drawPolyline(line);
        line.translate(0, 1);
        painter.drawPolyline(line);
        line.clear();
    };
    painter.setPen(QPen(kBar, 1));
    const HistoryPoint* previous = nullptr;
    for (const HistoryPoint& point : history) {
        const bool gap = previous && historyBreaks(*previous, point);
        previous = &point;
        if (gap)
            draw();
        if (point.strongestGate < 0 || point.ratio <= 0) {
            draw();
            continue;
        }
        line << QPoint(static_cast<int>(std::lround(xOf(point.time))),
                       static_cast<int>(std::lround(ratioY(l.strengthLane, point.ratio))));
    }
    draw();
}

void LiveView::drawHistoryAxes(QPainter& painter, const Layout& l) const
{
    const QFontMetrics metrics(font());
    const QRect& lane = l.strengthLane;
    // Time: ten-second marks from a minute ago to now, under the lanes.
    painter.setPen(kDimText);
    const int axisTop = lane.bottom() + 2;
    for (int s = static_cast<int>(kLiveHistorySeconds); s >= 0; s -= 10) {
        const double x = lane.left() + (1.0 - s / kLiveHistorySeconds) * lane.width();
        const QString text = s == 0 ? LiveText::now() : LiveText::secondsAgo(s);
        const int width = metrics.horizontalAdvance(text) + 4;
        // The ends stay over the lane: the first starts at its start, the last ends at its end.
        const double left = std::clamp<double>(x - width / 2.0, lane.left(), lane.right() + 1 - width);
        painter.drawText(QRectF(left, axisTop, width, metrics.height()), Qt::AlignCenter, text);
    }
    if (!m_model.engineeringAvailable())
        return;
    // The ratio: decades from a hundredth to a hundred times the threshold, every other one
    // where the lane is too low for all five.
    const double decade = lane.height() / 4.0;
    const int step = decade >= metrics.height() ? 1 : 2;
    static const char* const kRatios[] = {"×0.01", "×0.1", "×1", "×10", "×100"};
    for (int power = -2; power <= 2; power += step) {
        const double y = ratioY(lane, std::pow(10.0, power));
        const QString text = QString::fromUtf8(kRatios[power + 2]);
        painter.drawText(QRectF(lane.left() - metrics.horizontalAdvance(QStringLiteral("×0.01")) - 8, y - metrics.height() / 2.0,
                                metrics.horizontalAdvance(QStringLiteral("×0.01")) + 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // The dashed line's own name, just above it.
    painter.setPen(kThreshold);
    const double threshold = ratioY(lane, 1);
    painter.drawText(QRectF(lane.left() + 4, threshold - metrics.height() - 1, lane.width() / 2.0, metrics.height()),
                     Qt::AlignLeft | Qt::AlignBottom, LiveText::thresholdLine());
}

} // namespace vyrn::ui
