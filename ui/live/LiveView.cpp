#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"

#include <QPainter>
#include <QEvent>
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

void LiveView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange)
        m_background = QImage();
    QWidget::changeEvent(event);
}

LiveView::Layout LiveView::layout() const
{
    Layout l;
    const int margin = 10;
    const QFontMetrics metrics(font());
    const int legendHeight = metrics.height() + 6;
    const int historyHeight = std::max(110, height() / 4);
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    l.readout = QRect(area.left(), area.top(), area.width(), metrics.height() * 3);
    l.history = QRect(area.left(), area.bottom() - historyHeight, area.width(), historyHeight);
    l.legend = QRect(area.left(), l.history.top() - legendHeight - 6, area.width(), legendHeight);
    l.bars = QRect(area.left(), l.readout.bottom() + margin, area.width(), l.legend.top() - l.readout.bottom() - margin - 4);
    l.axisWidth = metrics.horizontalAdvance(QStringLiteral("100k")) + 10;
    l.labelHeight = metrics.height() * 2 + 4;
    l.plot = QRect(l.bars.left() + l.axisWidth, l.bars.top() + metrics.height() / 2 + 4,
                   l.bars.width() - l.axisWidth - 8, l.bars.height() - l.labelHeight - metrics.height() / 2 - 6);

    const int labelWidth = std::max(metrics.horizontalAdvance(LiveText::presenceLane()),
                                    metrics.horizontalAdvance(LiveText::historyTitle())) + 16;
    const QRect lanes(l.history.left() + labelWidth, l.history.top() + 6, l.history.width() - labelWidth - 8, l.history.height() - 12);
    const int presenceHeight = std::max(14, lanes.height() / 5);
    l.presenceLane = QRect(lanes.left(), lanes.top(), lanes.width(), presenceHeight);
    l.strengthLane = QRect(lanes.left(), l.presenceLane.bottom() + 8, lanes.width(), lanes.bottom() - l.presenceLane.bottom() - 8);
    return l;
}

double LiveView::yOf(const Layout& l, double value) const
{
    return l.plot.bottom() - m_model.position(value) * l.plot.height();
}

QRectF LiveView::gateLabelRect(const Layout& l, int gate) const
{
    const double slot = l.plot.width() / double(kGateCount);
    return {l.plot.left() + slot * gate, double(l.plot.bottom() + 4), slot, double(l.labelHeight)};
}

// Strongest gate over its threshold, on a log scale of 1/100..100; 1 is the threshold.
static double RatioY(const QRect& lane, double ratio)
{
    const double fraction = std::clamp((std::log10(std::max(ratio, 1e-3)) + 2.0) / 4.0, 0.0, 1.0);
    return lane.bottom() - fraction * lane.height();
}

void LiveView::paintEvent(QPaintEvent*)
{
    const Layout l = layout();
    const BackgroundKey key{size(), devicePixelRatioF(), m_model.scale(), m_model.linearTop(), m_model.rangeIndex(),
                            m_model.engineeringAvailable()};
    if (m_background.isNull() || !(key == m_backgroundKey)) {
        // Opaque, so a frame starts with a plain copy rather than a blend.
        m_background = QImage(size() * devicePixelRatioF(), QImage::Format_RGB32);
        m_background.setDevicePixelRatio(devicePixelRatioF());
        QPainter background(&m_background);
        background.setRenderHint(QPainter::Antialiasing);
        background.setFont(font());
        drawBackground(background, l);
        m_backgroundKey = key;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    drawReadout(painter, l);
    drawBars(painter, l);
    drawHistory(painter, l);
}

void LiveView::drawBackground(QPainter& painter, const Layout& l) const
{
    const QFontMetrics metrics(font());
    painter.fillRect(rect(), kFace);
    painter.fillRect(l.readout, kPanel);
    painter.fillRect(l.bars, kPanel);
    painter.fillRect(l.history, kPanel);

    if (!m_model.engineeringAvailable()) {
        painter.setPen(kText);
        painter.drawText(l.bars.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, LiveText::noEngineering());
    } else {
        // Gates beyond the farthest range cannot detect: shaded out.
        const double slot = l.plot.width() / double(kGateCount);
        const int range = m_model.rangeIndex();
        if (range < kGateCount - 1) {
            const QRectF shade(l.plot.left() + slot * (range + 1), l.plot.top(), slot * (kGateCount - 1 - range), l.plot.height());
            painter.fillRect(shade, kShade);
            painter.fillRect(shade, QBrush(kGrid, Qt::BDiagPattern));
            painter.setPen(kDimText);
            painter.drawText(shade.adjusted(0, 4, 0, 0), Qt::AlignTop | Qt::AlignHCenter, LiveText::outOfRange());
        }
        for (const double tick : m_model.ticks()) {
            const double y = yOf(l, tick);
            painter.setPen(QPen(kGrid, 1));
            painter.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
            painter.setPen(kDimText);
            painter.drawText(QRectF(l.bars.left(), y - metrics.height() / 2.0, l.axisWidth - 6, metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, EnergyText(tick));
        }
        for (int g = 0; g < kGateCount; ++g)
            drawGateLabel(painter, l, g, false);
        painter.setPen(QPen(kGrid, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(l.plot);
        painter.setPen(kDimText);
        painter.drawText(QRect(l.plot.left(), l.bars.top(), l.plot.width(), metrics.height() + 2),
                         Qt::AlignRight | Qt::AlignTop, LiveText::energy());

        // Legend.
        int x = l.legend.left() + 8;
        const int y = l.legend.center().y();
        auto item = [&](const QPen& pen, const QColor& fill, const QString& text) {
            if (fill.isValid()) {
                painter.fillRect(QRect(x, y - 5, 18, 10), fill);
            } else {
                painter.setPen(pen);
                painter.drawLine(x, y, x + 18, y);
            }
            painter.setPen(kText);
            painter.drawText(QRect(x + 24, l.legend.top(), metrics.horizontalAdvance(text) + 4, l.legend.height()),
                             Qt::AlignVCenter, text);
            x += 24 + metrics.horizontalAdvance(text) + 22;
        };
        item({}, kBar, LiveText::energy());
        item({}, kBarDetecting, LiveText::aboveThreshold());
        item(QPen(kThreshold, 3), {}, LiveText::threshold());
        item(QPen(kPending, 2, Qt::DashLine), {}, LiveText::pendingThreshold());
    }

    // The last minute: lane names, the lanes, ten-second marks.
    painter.setPen(kDimText);
    painter.drawText(QRect(l.history.left() + 6, l.presenceLane.top(), l.presenceLane.left() - l.history.left() - 10, l.presenceLane.height()),
                     Qt::AlignVCenter, LiveText::presenceLane());
    painter.drawText(QRect(l.history.left() + 6, l.strengthLane.top(), l.strengthLane.left() - l.history.left() - 10, metrics.height()),
                     Qt::AlignTop, LiveText::historyTitle());
    painter.fillRect(l.presenceLane, kFace);
    painter.fillRect(l.strengthLane, kFace);
    painter.setPen(QPen(kGrid, 1));
    for (int s = 10; s < kLiveHistorySeconds; s += 10) {
        const double x = l.presenceLane.left() + (1.0 - s / kLiveHistorySeconds) * l.presenceLane.width();
        painter.drawLine(QPointF(x, l.presenceLane.top()), QPointF(x, l.strengthLane.bottom()));
    }
    if (m_model.engineeringAvailable()) {
        painter.setPen(QPen(kThreshold, 1, Qt::DashLine));
        painter.drawLine(QPointF(l.strengthLane.left(), RatioY(l.strengthLane, 1)), QPointF(l.strengthLane.right(), RatioY(l.strengthLane, 1)));
        painter.setPen(kDimText);
        painter.drawText(QRect(l.strengthLane.left() + 4, l.strengthLane.top() + 2, l.strengthLane.width() - 8, metrics.height()),
                         Qt::AlignRight | Qt::AlignTop, LiveText::strongestLane());
    }
}

// Gate number and where it starts, in metres where the slot has room for it.
void LiveView::drawGateLabel(QPainter& painter, const Layout& l, int gate, bool nearest) const
{
    const QRectF label = gateLabelRect(l, gate);
    QFont labelFont = font();
    labelFont.setBold(nearest);
    painter.setFont(labelFont);
    painter.setPen(nearest ? kBarDetecting : gate <= m_model.rangeIndex() ? kText : kDimText);
    const GateSpan span = GateBounds(gate, m_model.gateDistance());
    const QString metres = QString::number(span.lower, 'f', 2);
    const bool roomy = QFontMetrics(labelFont).horizontalAdvance(metres) + 4 < label.width();
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     roomy ? QStringLiteral("%1\n%2").arg(gate).arg(metres) : QString::number(gate));
    painter.setFont(font());
}

void LiveView::drawReadout(QPainter& painter, const Layout& l) const
{
    const QRect& area = l.readout;
    // The lamp: the presence a person reads from across the room.
    const int lamp = area.height() - 12;
    const QRect lampRect(area.left() + 8, area.top() + 6, lamp, lamp);
    const bool present = m_model.hasFrame() && m_model.present();
    painter.setPen(Qt::NoPen);
    painter.setBrush(present ? kPresent : kAbsent);
    painter.drawEllipse(lampRect);
    painter.setBrush(Qt::NoBrush);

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
    const QRect stateRect(lampRect.right() + 12, area.top(), area.width() / 3, area.height());
    painter.drawText(stateRect, Qt::AlignVCenter | Qt::AlignLeft,
                     !m_model.hasFrame() ? LiveText::waiting() : present ? LiveText::present() : LiveText::absent());

    if (m_model.hasFrame()) {
        QFont medium = font();
        medium.setPointSizeF(font().pointSizeF() * 1.3);
        painter.setFont(medium);
        painter.setPen(kText);
        const QRect nearestRect(stateRect.right() + 8, area.top(), area.right() - stateRect.right() - 16, area.height());
        const int gate = m_model.nearestGate();
        const GateSpan span = m_model.nearestSpan();
        painter.drawText(nearestRect, Qt::AlignVCenter | Qt::AlignRight,
                         gate >= 0 ? LiveText::nearest(gate, span.lower, span.upper) : LiveText::noGate());
    }
    painter.setFont(font());
}

void LiveView::drawBars(QPainter& painter, const Layout& l) const
{
    if (!m_model.engineeringAvailable())
        return;
    const double slot = l.plot.width() / double(kGateCount);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int g = 0; g < kGateCount; ++g) {
        const GateView view = m_model.gate(g);
        const double left = l.plot.left() + slot * g;
        const double barWidth = slot * 0.56;
        QColor colour = view.detecting ? kBarDetecting : kBar;
        if (!view.inRange)
            colour = colour.darker(220);
        const double top = yOf(l, view.energy);
        painter.fillRect(QRectF(left + (slot - barWidth) / 2, top, barWidth, l.plot.bottom() - top), colour);

        // The module's marker first: where both agree, the dashes show on the solid line.
        const double markLeft = left + slot * 0.08, markRight = left + slot * 0.92;
        if (view.actualThreshold) {
            const double y = yOf(l, *view.actualThreshold);
            painter.setPen(QPen(view.inRange ? kThreshold : kDimText, 3));
            painter.drawLine(QPointF(markLeft, y), QPointF(markRight, y));
        }
        if (view.pendingThreshold) {
            const double y = yOf(l, *view.pendingThreshold);
            painter.setPen(QPen(kPending, 2, Qt::DashLine));
            painter.drawLine(QPointF(markLeft, y), QPointF(markRight, y));
        }
        if (view.nearest) {
            painter.fillRect(gateLabelRect(l, g), kPanel);
            drawGateLabel(painter, l, g, true);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
}

void LiveView::drawHistory(QPainter& painter, const Layout& l) const
{
    const auto& history = m_model.history();
    if (history.empty())
        return;
    const double now = history.back().time;
    const QRect& lane = l.presenceLane;
    auto xOf = [&](double t) { return lane.left() + (1.0 - (now - t) / kLiveHistorySeconds) * lane.width(); };

    // Presence as runs, one rectangle each.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t i = 0; i < history.size();) {
        if (!history[i].present) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < history.size() && history[j + 1].present)
            ++j;
        const double end = j + 1 < history.size() ? history[j + 1].time : now + kFrameSeconds;
        const double x = std::max<double>(xOf(history[i].time), lane.left());
        painter.fillRect(QRectF(x, lane.top(), std::min<double>(xOf(end), lane.right() + 1) - x, lane.height()), kPresent);
        i = j + 1;
    }
    painter.setRenderHint(QPainter::Antialiasing);

    if (!m_model.engineeringAvailable())
        return;
    // Drawn without smoothing: at this density it is what costs a frame most.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPolygonF line;
    painter.setPen(QPen(kBar, 2));
    for (const HistoryPoint& point : history) {
        if (point.strongestGate < 0 || point.ratio <= 0) {
            painter.drawPolyline(line);
            line.clear();
            continue;
        }
        line << QPointF(xOf(point.time), RatioY(l.strengthLane, point.ratio));
    }
    painter.drawPolyline(line);
}
