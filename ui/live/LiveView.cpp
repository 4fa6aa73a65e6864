// SPDX-License-Identifier: Apache-2.0
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::GateBounds;
using config::GateSpan;
using config::kFrameSeconds;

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

// A marker as a filled strip rather than a stroked line: the same pixels, without the
// stroker, which is most of what a frame would cost.
void FillMarker(QPainter& painter, double left, double right, double y, int thickness, const QColor& colour, bool dashed)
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

// The chart to a screen reader: what the view shows, read from the model when asked.
class LiveViewAccessible : public QAccessibleWidget
{
public:
    explicit LiveViewAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}
    QString text(QAccessible::Text t) const override
    {
        const auto* view = static_cast<const LiveView*>(widget());
        switch (t) {
        case QAccessible::Name:
            return view->accessibleHeadline();
        case QAccessible::Description:
            return view->accessibleDetails();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* LiveViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(LiveView::staticMetaObject.className()) && object && object->isWidgetType())
        return new LiveViewAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

qint64 SteadyMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

LiveView::LiveView(const LiveModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_clock(SteadyMilliseconds)
{
    static const bool accessible = (QAccessible::installFactory(LiveViewAccessibleFactory), true);
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("liveView"));
    setFocusPolicy(Qt::TabFocus);  // a screen reader's user reaches the chart with Tab
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, &LiveView::framesArrived);
    m_announceTimer.setSingleShot(true);
    connect(&m_announceTimer, &QTimer::timeout, this, &LiveView::announce);
}

QSize LiveView::sizeHint() const
{
    return {820, 560};
}

QSize LiveView::minimumSizeHint() const
{
    return {400, 300};
}

void LiveView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        m_background = QImage();
        m_layout.reset();
    }
    QWidget::changeEvent(event);
}

void LiveView::resizeEvent(QResizeEvent* event)
{
    m_layout.reset();
    QWidget::resizeEvent(event);
}

int LiveView::repaintInterval() const
{
    if (m_repaintIntervalMs >= 0)
        return m_repaintIntervalMs;
    const QScreen* shown = screen();
    const qreal hertz = shown ? shown->refreshRate() : 60;
    return hertz >= 1 ? static_cast<int>(std::ceil(1000 / hertz)) : 16;
}

// Repaints what changed once a screen refresh has passed since the last paint; until
// then the frames wait, however many come.
void LiveView::framesArrived()
{
    if (!m_announceTimer.isActive()) {
        const qint64 wait = m_lastAnnounce < 0 ? 0 : m_lastAnnounce + kAnnounceIntervalMs - m_clock();
        if (wait > 0)
            m_announceTimer.start(static_cast<int>(wait));
        else
            announce();
    }
    if (m_lastPaint >= 0) {
        const qint64 remaining = m_lastPaint + repaintInterval() - m_clock();
        if (remaining > 0) {
            if (!m_repaintTimer.isActive())
                m_repaintTimer.start(static_cast<int>(remaining));
            return;
        }
    }
    m_repaintTimer.stop();
    paintDirty();
}

void LiveView::paintDirty()
{
    const QRegion dirty = changedRegion();
    if (!dirty.isEmpty())
        update(dirty);
}

QRegion LiveView::changedRegion() const
{
    if (m_background.isNull() || !(backgroundKey() == m_backgroundKey))
        return rect();
    const Layout& l = layout();
    QRegion dirty;
    if (!(readoutShown() == m_readoutShown))
        dirty += l.readout;
    if (m_model.showsGates()) {
        for (int g = 0; g < kGateCount; ++g)
            dirty += gateChange(g, gateShown(g));
    }
    if (!m_model.history().empty())
        dirty += l.presenceLane.united(l.strengthLane).adjusted(-1, -1, 1, 2);
    return dirty;
}

// Where gate `g`'s column differs between what was painted and `now`: mostly the strip
// between the old and the new top of its bar, a few pixels at each frame's noise.
QRegion LiveView::gateChange(int g, const GateShown& now) const
{
    const GateShown& was = m_gatesShown[static_cast<std::size_t>(g)];
    if (now == was)
        return {};
    const QRect column = gateColumn(g);
    if (was.barTop < 0)
        return column;
    const Layout& l = layout();
    QRegion change;
    auto band = [&](int top, int bottom) {
        change += QRect(column.left(), std::min(top, bottom) - 3, column.width(), std::abs(bottom - top) + 7);
    };
    if (now.detecting != was.detecting || now.inRange != was.inRange)
        band(std::min(now.barTop, was.barTop), l.plot.bottom());
    else if (now.barTop != was.barTop)
        band(was.barTop, now.barTop);
    // A marker that moved, or that the bar's change uncovered or covered.
    for (const auto& [before, after] : {std::pair{was.actualY, now.actualY}, std::pair{was.pendingY, now.pendingY}}) {
        if (before != after) {
            if (before >= 0)
                band(before, before);
            if (after >= 0)
                band(after, after);
        }
    }
    if (now.nearest != was.nearest)
        change += gateLabelRect(l, g).toAlignedRect();
    return change;
}

// Tells a screen reader that the headline changed, at most once a second.
void LiveView::announce()
{
    const qint64 now = m_clock();
    if (m_lastAnnounce >= 0 && now - m_lastAnnounce < kAnnounceIntervalMs) {
        m_announceTimer.start(static_cast<int>(m_lastAnnounce + kAnnounceIntervalMs - now));
        return;
    }
    m_lastAnnounce = now;
    const QString headline = accessibleHeadline();
    if (headline == m_announced)
        return;
    m_announced = headline;
    ++m_announcements;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString LiveView::accessibleHeadline() const
{
    QString state = !m_model.hasFrame() ? LiveText::waiting() : m_model.present() ? LiveText::present() : LiveText::absent();
    QString text = LiveText::chartName() + QStringLiteral(": ") + state;
    if (m_model.hasFrame()) {
        text += QStringLiteral(". ") + nearestLine();
    }
    return text;
}

QString LiveView::nearestLine() const
{
    if (m_model.holding()) {
        const auto left = m_model.holdingSecondsLeft();
        return left ? LiveText::holding(*left) : LiveText::holdingDelayUnknown();
    }
    const int gate = m_model.nearestGate();
    const GateSpan span = m_model.nearestSpan();
    return gate >= 0 ? LiveText::nearest(gate, span.lower, span.upper) : LiveText::noGate();
}

QString LiveView::accessibleDetails() const
{
    if (!m_model.engineeringAvailable()) {
        QStringList lines{LiveText::noEngineering()};
        for (int g = 0; g < kGateCount && m_model.hasActualThresholds(); ++g) {
            const GateView view = m_model.gate(g);
            lines << LiveText::gateThresholdOnly(g, *view.actualThreshold, view.inRange);
        }
        return lines.join(QStringLiteral("\n"));
    }
    QStringList gates;
    for (int g = 0; g < kGateCount; ++g) {
        const GateView view = m_model.gate(g);
        if (!view.inRange)
            gates << LiveText::gateBeyondRange(g, view.energy);
        else if (!view.actualThreshold)
            gates << LiveText::gateWithoutThreshold(g, view.energy);
        else
            gates << LiveText::gateAgainstThreshold(g, view.energy, *view.actualThreshold, view.detecting);
    }
    return gates.join(QStringLiteral("\n"));
}

const LiveView::Layout& LiveView::layout() const
{
    if (m_layout)
        return *m_layout;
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
    // The axis title has a line of its own above the plot's frame.
    l.titleHeight = metrics.height() + 4;
    const int plotTop = l.bars.top() + l.titleHeight + 4;
    l.plot = QRect(l.bars.left() + l.axisWidth, plotTop, l.bars.width() - l.axisWidth - 8,
                   l.bars.bottom() - l.labelHeight - 2 - plotTop);

    const int labelWidth = std::max(metrics.horizontalAdvance(LiveText::presenceLane()),
                                    metrics.horizontalAdvance(LiveText::historyTitle())) + 16;
    const QRect lanes(l.history.left() + labelWidth, l.history.top() + 6, l.history.width() - labelWidth - 8, l.history.height() - 12);
    const int presenceHeight = std::max(14, lanes.height() / 5);
    l.presenceLane = QRect(lanes.left(), lanes.top(), lanes.width(), presenceHeight);
    l.strengthLane = QRect(lanes.left(), l.presenceLane.bottom() + 8, lanes.width(), lanes.bottom() - l.presenceLane.bottom() - 8);
    m_layout = l;
    return *m_layout;
}

LiveView::BackgroundKey LiveView::backgroundKey() const
{
    return {size(), devicePixelRatioF(), m_model.scale(), m_model.linearTop(), m_model.rangeIndex(), m_model.engineeringAvailable(),
            m_model.showsGates()};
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

// A gate's bar, its markers and its label.
QRect LiveView::gateColumn(int gate) const
{
    const Layout& l = layout();
    const double slot = l.plot.width() / double(kGateCount);
    const int left = static_cast<int>(std::floor(l.plot.left() + slot * gate));
    const int right = static_cast<int>(std::ceil(l.plot.left() + slot * (gate + 1)));
    const QRectF label = gateLabelRect(l, gate);
    return QRect(QPoint(left, l.plot.top() - 3), QPoint(right, static_cast<int>(std::ceil(label.bottom()))));
}

LiveView::GateShown LiveView::gateShown(int gate) const
{
    const Layout& l = layout();
    const GateView view = m_model.gate(gate);
    GateShown shown;
    shown.barTop = static_cast<int>(std::lround(yOf(l, view.energy)));
    shown.detecting = view.detecting;
    shown.inRange = view.inRange;
    shown.actualY = view.actualThreshold ? static_cast<int>(std::lround(yOf(l, *view.actualThreshold))) : -1;
    shown.pendingY = view.pendingThreshold ? static_cast<int>(std::lround(yOf(l, *view.pendingThreshold))) : -1;
    shown.nearest = view.nearest;
    return shown;
}

LiveView::ReadoutShown LiveView::readoutShown() const
{
    const auto left = m_model.holdingSecondsLeft();
    const int holding = !m_model.holding() ? -1 : left ? static_cast<int>(std::lround(*left * 10)) : 0;
    return {m_model.hasFrame(), m_model.hasFrame() && m_model.present(), m_model.nearestGate(), holding};
}

// Strongest gate over its threshold, on a log scale of 1/100..100; 1 is the threshold.
static double RatioY(const QRect& lane, double ratio)
{
    const double fraction = std::clamp((std::log10(std::max(ratio, 1e-3)) + 2.0) / 4.0, 0.0, 1.0);
    return lane.bottom() - fraction * lane.height();
}

void LiveView::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    m_lastPaint = m_clock();
    const Layout& l = layout();
    const BackgroundKey key = backgroundKey();
    if (m_background.isNull() || !(key == m_backgroundKey)) {
        // Opaque, so a frame starts with a plain copy rather than a blend.
        m_background = QImage(size() * devicePixelRatioF(), QImage::Format_RGB32);
        m_background.setDevicePixelRatio(devicePixelRatioF());
        QPainter background(&m_background);
        background.setRenderHint(QPainter::Antialiasing);
        background.setFont(font());
        drawBackground(background, l);
        m_backgroundKey = key;
        m_gatesShown.fill({});
        m_readoutShown = {};
        if (event->region() != QRegion(rect()))
            update();  // the rest shows the old one
    }
    const QRegion& region = event->region();
    const qreal ratio = m_background.devicePixelRatio();
    QPainter painter(this);
    // In bands of a few dozen rows: a taller copy is handed to Qt's thread pool, whose
    // hand-over costs more than the copy.
    constexpr int kBandRows = 48;
    for (const QRect& part : region) {
        for (int top = part.top(); top <= part.bottom(); top += kBandRows) {
            const QRect band(part.left(), top, part.width(), std::min(kBandRows, part.bottom() + 1 - top));
            painter.drawImage(band, m_background, QRectF(band.topLeft() * ratio, band.size() * ratio));
        }
    }
    // A part counts as shown only when all that it changed was painted.
    auto covered = [&](const QRegion& part) { return part.subtracted(region).isEmpty(); };

    if (region.intersects(l.readout)) {
        painter.setRenderHint(QPainter::Antialiasing);
        drawReadout(painter, l);
        if (covered(l.readout))
            m_readoutShown = readoutShown();
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_model.showsGates()) {
        for (int g = 0; g < kGateCount; ++g) {
            if (!region.intersects(gateColumn(g)))
                continue;
            drawGate(painter, l, g);
            const GateShown now = gateShown(g);
            if (covered(gateChange(g, now)))
                m_gatesShown[static_cast<std::size_t>(g)] = now;
        }
    }
    const QRect lanes = l.presenceLane.united(l.strengthLane);
    if (region.intersects(lanes)) {
        // One rectangle to clip its lines to, rather than the many of the whole update.
        painter.setClipRect(lanes.adjusted(-1, -1, 1, 2));
        drawHistory(painter, l);
    }
}

void LiveView::drawBackground(QPainter& painter, const Layout& l) const
{
    const QFontMetrics metrics(font());
    painter.fillRect(rect(), kFace);
    painter.fillRect(l.readout, kPanel);
    painter.fillRect(l.bars, kPanel);
    painter.fillRect(l.history, kPanel);

    if (!m_model.showsGates()) {
        painter.setPen(kText);
        painter.drawText(l.bars.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, LiveText::noEngineering());
    } else {
        if (!m_model.engineeringAvailable()) {
            // The module's markers without bars: say why there are none.
            painter.setPen(kText);
            const QRect title(l.plot.left(), l.bars.top() + 2, l.plot.width() * 3 / 4, l.titleHeight);
            painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(LiveText::noEngineering(), Qt::ElideRight, title.width()));
        }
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
        painter.drawText(QRect(l.plot.left(), l.bars.top() + 2, l.plot.width(), l.titleHeight),
                         Qt::AlignRight | Qt::AlignVCenter, LiveText::energy());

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
        painter.drawText(nearestRect, Qt::AlignVCenter | Qt::AlignRight, nearestLine());
    }
    painter.setFont(font());
}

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
        FillMarker(painter, markLeft, markRight, yOf(l, *view.actualThreshold), 3, view.inRange ? kThreshold : kDimText, false);
    if (view.pendingThreshold)
        FillMarker(painter, markLeft, markRight, yOf(l, *view.pendingThreshold), 2, kPending, true);
    if (view.nearest) {
        painter.fillRect(gateLabelRect(l, g), kPanel);
        drawGateLabel(painter, l, g, true);
    }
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
    for (const HistoryPoint& point : history) {
        if (point.strongestGate < 0 || point.ratio <= 0) {
            draw();
            continue;
        }
        line << QPoint(static_cast<int>(std::lround(xOf(point.time))),
                       static_cast<int>(std::lround(RatioY(l.strengthLane, point.ratio))));
    }
    draw();
}

} // namespace vyrn::ui
