#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// An instrument's dark face: bright values on a quiet ground.
const QColor kFace(0x1d, 0x22, 0x27);
const QColor kPanel(0x25, 0x2b, 0x31);
const QColor kGrid(0x3b, 0x44, 0x4d);
const QColor kText(0xd4, 0xda, 0xe0);
const QColor kDimText(0x8a, 0x95, 0xa0);
const QColor kBar(0x3f, 0xa7, 0xd6);
const QColor kBarDetecting(0xff, 0x8a, 0x3d);
const QColor kThreshold(0xf2, 0xf4, 0xf6);
const QColor kPending(0xff, 0xd5, 0x4f);
const QColor kPresent(0x4c, 0xd9, 0x64);
const QColor kAbsent(0x5a, 0x64, 0x6e);
const QColor kShade(0x16, 0x1a, 0x1e);

QString EnergyText(double value)
{
    if (value >= 10000)
        return QStringLiteral("%1k").arg(value / 1000, 0, 'f', 0);
    return QString::number(value, 'f', 0);
}

} // namespace

LiveView::LiveView(const LiveModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("liveView"));
}

QSize LiveView::sizeHint() const
{
    return {820, 560};
}

QSize LiveView::minimumSizeHint() const
{
    return {560, 400};
}

void LiveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kFace);

    const int margin = 10;
    const QFontMetrics metrics(font());
    const int readoutHeight = metrics.height() * 3;
    const int legendHeight = metrics.height() + 6;
    const int historyHeight = std::max(110, height() / 4);
    QRect area = rect().adjusted(margin, margin, -margin, -margin);
    const QRect readout(area.left(), area.top(), area.width(), readoutHeight);
    const QRect history(area.left(), area.bottom() - historyHeight, area.width(), historyHeight);
    const QRect legend(area.left(), history.top() - legendHeight - 6, area.width(), legendHeight);
    const QRect bars(area.left(), readout.bottom() + margin, area.width(), legend.top() - readout.bottom() - margin - 4);

    drawReadout(painter, readout);
    drawBars(painter, bars);
    if (m_model.engineeringAvailable())
        drawLegend(painter, legend);
    drawHistory(painter, history);
}

void LiveView::drawReadout(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, kPanel);
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 1.9);
    big.setBold(true);

    // The lamp: the presence a person reads from across the room.
    const int lamp = area.height() - 12;
    const QRect lampRect(area.left() + 8, area.top() + 6, lamp, lamp);
    const bool present = m_model.hasFrame() && m_model.present();
    painter.setPen(Qt::NoPen);
    painter.setBrush(present ? kPresent : kAbsent);
    painter.drawEllipse(lampRect);

    painter.setFont(big);
    painter.setPen(present ? kPresent : kText);
    const QRect stateRect(lampRect.right() + 12, area.top(), area.width() / 3, area.height());
    const QString state = !m_model.hasFrame() ? LiveText::waiting() : present ? LiveText::present() : LiveText::absent();
    if (!m_model.hasFrame()) {
        QFont normal = font();
        normal.setPointSizeF(font().pointSizeF() * 1.2);
        painter.setFont(normal);
        painter.setPen(kDimText);
    }
    painter.drawText(stateRect, Qt::AlignVCenter | Qt::AlignLeft, state);

    QFont medium = font();
    medium.setPointSizeF(font().pointSizeF() * 1.3);
    painter.setFont(medium);
    painter.setPen(kText);
    const QRect nearestRect(stateRect.right() + 8, area.top(), area.right() - stateRect.right() - 16, area.height());
    QString nearest;
    if (m_model.hasFrame()) {
        const int gate = m_model.nearestGate();
        if (gate >= 0) {
            const GateSpan span = m_model.nearestSpan();
            nearest = LiveText::nearest(gate, span.lower, span.upper);
        } else {
            nearest = LiveText::noGate();
        }
    }
    painter.drawText(nearestRect, Qt::AlignVCenter | Qt::AlignRight, nearest);
    painter.setFont(font());
}

void LiveView::drawBars(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, kPanel);
    if (!m_model.engineeringAvailable()) {
        painter.setPen(kText);
        painter.drawText(area.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, LiveText::noEngineering());
        return;
    }

    const QFontMetrics metrics(font());
    const int axisWidth = metrics.horizontalAdvance(QStringLiteral("100k")) + 10;
    const int labelHeight = metrics.height() * 2 + 4;
    const QRect plot(area.left() + axisWidth, area.top() + metrics.height() / 2 + 4,
                     area.width() - axisWidth - 8, area.height() - labelHeight - metrics.height() / 2 - 6);
    const double slot = plot.width() / double(kGateCount);
    auto yOf = [&](double value) { return plot.bottom() - m_model.position(value) * plot.height(); };

    // Gates beyond the farthest range cannot detect: shaded out.
    const int range = m_model.rangeIndex();
    if (range < kGateCount - 1) {
        const QRectF shade(plot.left() + slot * (range + 1), plot.top(), slot * (kGateCount - 1 - range), plot.height());
        painter.fillRect(shade, kShade);
        painter.fillRect(shade, QBrush(kGrid, Qt::BDiagPattern));
        painter.setPen(kDimText);
        painter.drawText(shade.adjusted(0, 4, 0, 0), Qt::AlignTop | Qt::AlignHCenter, LiveText::outOfRange());
    }

    // Grid and scale.
    painter.setPen(QPen(kGrid, 1));
    for (const double tick : m_model.ticks()) {
        const double y = yOf(tick);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.save();
        painter.setPen(kDimText);
        painter.drawText(QRectF(area.left(), y - metrics.height() / 2.0, axisWidth - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, EnergyText(tick));
        painter.restore();
    }

    for (int g = 0; g < kGateCount; ++g) {
        const GateView view = m_model.gate(g);
        const double left = plot.left() + slot * g;
        const double barWidth = slot * 0.56;
        const double barLeft = left + (slot - barWidth) / 2;
        QColor colour = view.detecting ? kBarDetecting : kBar;
        if (!view.inRange)
            colour = colour.darker(220);
        const double top = yOf(view.energy);
        painter.fillRect(QRectF(barLeft, top, barWidth, plot.bottom() - top), colour);

        const double markLeft = left + slot * 0.08, markRight = left + slot * 0.92;
        // The module's marker first: where both agree, the dashes show on the solid line.
        if (view.actualThreshold) {
            const double y = yOf(*view.actualThreshold);
            painter.setPen(QPen(view.inRange ? kThreshold : kDimText, 3));
            painter.drawLine(QPointF(markLeft, y), QPointF(markRight, y));
        }
        if (view.pendingThreshold) {
            const double y = yOf(*view.pendingThreshold);
            painter.setPen(QPen(kPending, 2, Qt::DashLine));
            painter.drawLine(QPointF(markLeft, y), QPointF(markRight, y));
        }

        // Gate number and where it starts, in metres.
        const QRectF label(left, plot.bottom() + 4, slot, labelHeight);
        QFont labelFont = font();
        labelFont.setBold(view.nearest);
        painter.setFont(labelFont);
        painter.setPen(view.nearest ? kBarDetecting : view.inRange ? kText : kDimText);
        // The gate's start in metres, where the slot has room for it.
        const GateSpan span = GateBounds(g, m_model.gateDistance());
        const QString metres = QString::number(span.lower, 'f', 2);
        const bool roomy = QFontMetrics(labelFont).horizontalAdvance(metres) + 4 < slot;
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         roomy ? QStringLiteral("%1\n%2").arg(g).arg(metres) : QString::number(g));
        painter.setFont(font());
    }
    painter.setPen(QPen(kGrid, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.setPen(kDimText);
    painter.drawText(QRect(area.left() + axisWidth, area.top(), plot.width(), metrics.height() + 2),
                     Qt::AlignRight | Qt::AlignTop, LiveText::energy());
}

void LiveView::drawLegend(QPainter& painter, const QRect& area) const
{
    const QFontMetrics metrics(font());
    int x = area.left() + 8;
    const int y = area.center().y();
    auto item = [&](const QPen& pen, const QColor& fill, const QString& text) {
        if (fill.isValid())
            painter.fillRect(QRect(x, y - 5, 18, 10), fill);
        else {
            painter.setPen(pen);
            painter.drawLine(x, y, x + 18, y);
        }
        painter.setPen(kText);
        painter.drawText(QRect(x + 24, area.top(), metrics.horizontalAdvance(text) + 4, area.height()),
                         Qt::AlignVCenter, text);
        x += 24 + metrics.horizontalAdvance(text) + 22;
    };
    item({}, kBar, LiveText::energy());
    item({}, kBarDetecting, LiveText::aboveThreshold());
    item(QPen(kThreshold, 3), {}, LiveText::threshold());
    item(QPen(kPending, 2, Qt::DashLine), {}, LiveText::pendingThreshold());
}

void LiveView::drawHistory(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, kPanel);
    const QFontMetrics metrics(font());
    const int labelWidth = std::max(metrics.horizontalAdvance(LiveText::presenceLane()),
                                    metrics.horizontalAdvance(LiveText::historyTitle())) + 16;
    const QRect lanes(area.left() + labelWidth, area.top() + 6, area.width() - labelWidth - 8, area.height() - 12);
    const int presenceHeight = std::max(14, lanes.height() / 5);
    const QRect presence(lanes.left(), lanes.top(), lanes.width(), presenceHeight);
    const QRect strength(lanes.left(), presence.bottom() + 8, lanes.width(), lanes.bottom() - presence.bottom() - 8);

    painter.setPen(kDimText);
    painter.drawText(QRect(area.left() + 6, presence.top(), labelWidth - 10, presence.height()), Qt::AlignVCenter, LiveText::presenceLane());
    painter.drawText(QRect(area.left() + 6, strength.top(), labelWidth - 10, metrics.height()), Qt::AlignTop, LiveText::historyTitle());
    painter.fillRect(presence, kFace);
    painter.fillRect(strength, kFace);

    const auto& history = m_model.history();
    if (history.empty())
        return;
    const double now = history.back().time;
    auto xOf = [&](double t) { return lanes.left() + (1.0 - (now - t) / kLiveHistorySeconds) * lanes.width(); };

    // Ten-second marks.
    painter.setPen(QPen(kGrid, 1));
    for (int s = 10; s < kLiveHistorySeconds; s += 10) {
        const double x = xOf(now - s);
        painter.drawLine(QPointF(x, presence.top()), QPointF(x, strength.bottom()));
    }

    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!history[i].present)
            continue;
        const double end = i + 1 < history.size() ? history[i + 1].time : now + kFrameSeconds;
        painter.fillRect(QRectF(xOf(history[i].time), presence.top(), xOf(end) - xOf(history[i].time) + 0.5, presence.height()), kPresent);
    }

    if (!m_model.engineeringAvailable())
        return;
    // Strongest gate over its threshold, on a log scale of 1/100..100; 1 is the threshold.
    auto yOf = [&](double ratio) {
        const double fraction = std::clamp((std::log10(std::max(ratio, 1e-3)) + 2.0) / 4.0, 0.0, 1.0);
        return strength.bottom() - fraction * strength.height();
    };
    painter.setPen(QPen(kThreshold, 1, Qt::DashLine));
    painter.drawLine(QPointF(strength.left(), yOf(1)), QPointF(strength.right(), yOf(1)));
    painter.setPen(kDimText);
    painter.drawText(QRect(strength.left() + 4, strength.top() + 2, strength.width() - 8, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, LiveText::strongestLane());
    QPainterPath line;
    bool started = false;
    for (const HistoryPoint& point : history) {
        if (point.strongestGate < 0 || point.ratio <= 0) {
            started = false;
            continue;
        }
        const QPointF p(xOf(point.time), yOf(point.ratio));
        if (started)
            line.lineTo(p);
        else
            line.moveTo(p);
        started = true;
    }
    painter.setPen(QPen(kBar, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
}
