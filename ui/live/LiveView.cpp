// SPDX-License-Identifier: Apache-2.0
// The view's frame: when it repaints, what the model's changes put out of date, and the
// paint that copies the background and draws the parts over it.
#include "ui/live/LiveView.h"

#include "ui/live/LiveViewAccessible.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

namespace {

qint64 steadyMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

LiveView::LiveView(const LiveModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_clock(steadyMilliseconds)
{
    static const bool accessible = (QAccessible::installFactory(liveViewAccessibleFactory), true);
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("liveView"));
    // Tab reaches the chart (and walks its gates), and a click on a gate focuses it.
    setFocusPolicy(Qt::StrongFocus);
    // The pointer changes over a marker that can be dragged.
    setMouseTracking(true);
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
    // The background image holds text, and the layout is measured from the font and the translated
    // lane names. Neither font nor language is part of BackgroundKey, so both are dropped here;
    // with a null image changedRegion asks for the whole widget.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        m_background = QImage();
        m_layout.reset();
    }
    QWidget::changeEvent(event);
}

void LiveView::resizeEvent(QResizeEvent* event)
{
    // The rectangles depend on the size. The background needs no reset, since the size is part of
    // its key.
    m_layout.reset();
    QWidget::resizeEvent(event);
}

int LiveView::repaintInterval() const
{
    // A value of zero or more overrides the screen's rate; a negative one means follow the screen.
    if (m_repaintIntervalMs >= 0)
        return m_repaintIntervalMs;
    const QScreen* shown = screen();
    const qreal hertz = shown ? shown->refreshRate() : 60;
    // Rounded up so that a wait is not shorter than one refresh: 60 Hz gives 16.67, so 17 ms. A
    // rate below 1 Hz is not usable and falls back to 16 ms.
    return hertz >= 1 ? static_cast<int>(std::ceil(1000 / hertz)) : 16;
}

// Repaints what changed once a screen refresh has passed since the last paint; until
// then the frames wait, however many come.
void LiveView::framesArrived()
{
    // A running timer means an announcement is already due, so nothing is added to it. A negative
    // m_lastAnnounce means there was none yet, and the first frame is announced at once.
    if (!m_announceTimer.isActive()) {
        const qint64 wait = m_lastAnnounce < 0 ? 0 : m_lastAnnounce + kAnnounceIntervalMs - m_clock();
        if (wait > 0)
            m_announceTimer.start(static_cast<int>(wait));
        else
            announce();
    }
    // With a 17 ms interval and a paint at 1000, a frame at 1005 starts the timer with 12 ms.
    // Another at 1010 finds it running and returns; both are shown by the one paint that follows.
    // Before the first paint there is nothing to wait for.
    if (m_lastPaint >= 0) {
        const qint64 remaining = m_lastPaint + repaintInterval() - m_clock();
        if (remaining > 0) {
            if (!m_repaintTimer.isActive())
                m_repaintTimer.start(static_cast<int>(remaining));
            return;
        }
    }
    // A frame may arrive after the interval has passed but before the timer fires; stopping it
    // avoids a second pass for the same frame.
    m_repaintTimer.stop();
    paintDirty();
}

// Asks for a repaint of what differs from the last painting. update() merely schedules it, so
// several calls before the paint are merged by Qt.
void LiveView::paintDirty()
{
    const QRegion dirty = changedRegion();
    if (!dirty.isEmpty())
        update(dirty);
}

QRegion LiveView::changedRegion() const
{
    // A missing or outdated background affects every pixel, so the comparison by parts below is
    // skipped.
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
    // The lanes are taken whole whenever there is history, because their time axis ends at the
    // newest point and all older points move left with it. The margin matches the clip rectangle
    // in paintEvent, with room below for the line's second pixel row.
    if (!m_model.history().empty())
        dirty += l.presenceLane.united(l.strengthLane).adjusted(-1, -1, 1, 2);
    return dirty;
}

// Where gate `g`'s column differs between what was painted and `now`: mostly the strip
// between the old and the new top of its bar, a few pixels at each frame's noise.
QRegion LiveView::gateChange(int g, const GateShown& now) const
{
    // What was last painted in this column, as paintEvent recorded it.
    const GateShown& was = m_gatesShown[static_cast<std::size_t>(g)];
    if (now == was)
        return {};
    const QRect column = gateColumn(g);
    // With a negative barTop there is no earlier bar to compare with, and the focus ring and the
    // drag marks reach over the column's height, so no smaller strip would do.
    if (was.barTop < 0 || now.focused != was.focused || now.dropLevel != was.dropLevel)
        return column;
    const Layout& l = layout();
    QRegion change;
    auto band = [&](int top, int bottom) {
        // Adds three rows on either side, which covers a marker's thickness and rounding. A bar
        // going from 200 to 190 gives rows 187 to 203.
        change += QRect(column.left(), std::min(top, bottom) - 3, column.width(), std::abs(bottom - top) + 7);
    };
    // A change of colour concerns the whole bar, from the higher of the two tops down to the
    // plot's bottom; a change of height alone concerns the strip between the tops.
    if (now.detecting != was.detecting || now.inRange != was.inRange)
        band(std::min(now.barTop, was.barTop), l.plot.bottom());
    else if (now.barTop != was.barTop)
        band(was.barTop, now.barTop);
    // A marker that moved, or that the bar's change uncovered or covered.
    for (const auto& [before, after] : {std::pair{was.actualY, now.actualY}, std::pair{was.pendingY, now.pendingY}}) {
        // A moved marker needs its old place cleaned and its new one painted. -1 stands for no
        // marker, so one that appears or vanishes adds a single band.
        if (before != after) {
            if (before >= 0)
                band(before, before);
            if (after >= 0)
                band(after, after);
        }
    }
    // The nearest gate's label is bold, so it changes with the mark. The rectangle is rounded
    // outwards to whole pixels.
    if (now.nearest != was.nearest)
        change += gateLabelRect(l, g).toAlignedRect();
    return change;
}

// Turns a gate's state into what is seen of it, in whole pixels. Noise that does not move the
// bar's top by a pixel compares equal and costs no repaint.
LiveView::GateShown LiveView::gateShown(int gate) const
{
    const Layout& l = layout();
    const GateView view = m_model.gate(gate);
    GateShown shown;
    shown.barTop = static_cast<int>(std::lround(yOf(l, view.energy)));
    shown.detecting = view.detecting;
    shown.inRange = view.inRange;
    // -1 for a threshold that is not known; gateChange skips it.
    shown.actualY = view.actualThreshold ? static_cast<int>(std::lround(yOf(l, *view.actualThreshold))) : -1;
    shown.pendingY = view.pendingThreshold ? static_cast<int>(std::lround(yOf(l, *view.pendingThreshold))) : -1;
    shown.nearest = view.nearest;
    shown.focused = hasFocus() && gate == m_focusGate;
    // The level being dragged on this gate, else -1, so each snap to another row counts as a
    // change of the column.
    shown.dropLevel = m_drag && m_drag->gate == gate ? m_drag->level : -1;
    return shown;
}

LiveView::ReadoutShown LiveView::readoutShown() const
{
    const auto left = m_model.holdingSecondsLeft();
    const int holding = !m_model.holding() ? -1 : left ? static_cast<int>(std::lround(*left * 10))
                                                       : 0;
    return {m_model.hasFrame(), m_model.hasFrame() && m_model.present(), m_model.nearestGate(), holding};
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
            update(); // the rest shows the old one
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

} // namespace vyrn::ui
