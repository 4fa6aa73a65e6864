// SPDX-License-Identifier: Apache-2.0
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <cmath>
#include <map>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::GateBounds;
using config::GateSpan;
using config::kFrameSeconds;
using config::kLevelCount;
using config::ShownFromLevel;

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

// Writes an energy for the axis, in thousands from 10000 on: 5000 stays "5000", 100000 becomes
// "100k". The layout reserves the axis width for "100k", so longer forms would be cut.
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
    // `y` is the middle of the strip. Rounding its top edge keeps the strip on whole pixels:
    // thickness 3 at y = 100 gives 98.5, rounded to 99, so rows 99 to 101 are filled.
    const double top = std::round(y - thickness / 2.0);
    if (!dashed) {
        painter.fillRect(QRectF(left, top, right - left, thickness), colour);
        return;
    }
    // The dash pattern of a Qt::DashLine pen: four widths on, two off.
    const double on = 4.0 * thickness, off = 2.0 * thickness;
    // At thickness 2 a dash is 8 pixels long and a gap 4. The last dash is cut at `right`, so it
    // does not run past the marker's end.
    for (double x = left; x < right; x += on + off)
        painter.fillRect(QRectF(x, top, std::min(on, right - x), thickness), colour);
}

// One gate to a screen reader: what its tooltip says; the arrow keys move its level.
class GateAccessible : public QAccessibleInterface
{
public:
    GateAccessible(LiveView* view, int gate) : m_view(view), m_gate(gate) {}
    // The pointer turns null when the view is destroyed, while a screen reader may still hold this
    // interface; the methods that use the view test it for that reason.
    bool isValid() const override { return !m_view.isNull(); }
    // A gate is painted and has no QObject of its own. Its interface is therefore registered by id
    // in LiveViewAccessible::child, which also has to delete it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // The name is the one text given. It comes from gateFacts, as the tooltip does, and is
        // empty when the module sends no energies.
        if (!m_view || t != QAccessible::Name)
            return {};
        return m_view->gateFacts(m_gate).join(QStringLiteral(". "));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        // Just the x of this position is used, the middle of the gate's column, so the level asked
        // for makes no difference.
        const QPoint marker = m_view->levelPosition(m_gate, 0);
        const int slot = m_view->width() / 16;
        return QRect(m_view->mapToGlobal(QPoint(marker.x() - slot / 2, 0)), QSize(slot, m_view->height()));
    }
    // A slider, because the Up and Down keys raise and lower the gate's level.
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        // Both tests are needed: the view keeps its focused gate when it loses the keyboard focus,
        // and that gate must not be reported as focused then.
        state.focused = m_view && m_view->hasFocus() && m_view->focusedGate() == m_gate;
        return state;
    }

private:
    QPointer<LiveView> m_view;
    int m_gate;
};

// The chart to a screen reader: what the view shows, read from the model when asked.
class LiveViewAccessible : public QAccessibleWidget
{
public:
    explicit LiveViewAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}
    ~LiveViewAccessible() override
    {
        // The gates' interfaces have no QObject whose end would remove them, so they are deleted
        // here by the ids kept in m_gates.
        for (const auto& [gate, id] : m_gates)
            QAccessible::deleteAccessibleInterface(id);
    }
    // The children are the gates and the child index is the gate number. child(), indexOfChild()
    // and the focus events sent by the view all rely on that.
    int childCount() const override { return kGateCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= kGateCount)
            return nullptr;
        // An interface is made when a gate is first asked for and then kept, so the same gate
        // answers with the same pointer; indexOfChild compares pointers. The map is mutable
        // because this happens in a const method.
        auto found = m_gates.find(index);
        if (found == m_gates.end())
            found = m_gates.emplace(index, QAccessible::registerAccessibleInterface(
                                               new GateAccessible(static_cast<LiveView*>(widget()), index))).first;
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [gate, id] : m_gates) {
            if (QAccessible::accessibleInterface(id) == child)
                return gate;
        }
        // A gate that child() was not yet asked for has no interface, so it cannot be the one
        // looked for.
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        const auto* view = static_cast<const LiveView*>(widget());
        // Null while the view lacks the keyboard focus or no gate is chosen (-1).
        return view->hasFocus() && view->focusedGate() >= 0 ? child(view->focusedGate()) : nullptr;
    }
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

private:
    mutable std::map<int, QAccessible::Id> m_gates;
};

// Qt offers objects of other classes here too. Returning null for them leaves them to the other
// factories, and the tests on the object come before the cast to QWidget.
QAccessibleInterface* LiveViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(LiveView::staticMetaObject.className()) && object && object->isWidgetType())
        return new LiveViewAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// Milliseconds since the first call, from one clock shared by all views. It measures elapsed time,
// so setting the system clock does not stretch or cut the waits for painting and announcing.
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
    // The static initialiser runs once per process, so a second view does not install the factory
    // again; the comma expression just gives it a value to store.
    static const bool accessible = (QAccessible::installFactory(LiveViewAccessibleFactory), true);
    Q_UNUSED(accessible);
    // Qt then does not clear the widget before a paint, so paintEvent has to fill each pixel of
    // its region itself. It does so by copying the opaque background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("liveView"));
    // Tab reaches the chart (and walks its gates), and a click on a gate focuses it.
    setFocusPolicy(Qt::StrongFocus);
    // The pointer changes over a marker that can be dragged.
    setMouseTracking(true);
    // The timer leads back into framesArrived, which checks the time again and paints or waits
    // once more.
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

// Tells a screen reader that the headline changed, at most once a second.
void LiveView::announce()
{
    // Reached from framesArrived and from the timer. When called too early it starts the timer for
    // the rest of the interval instead of speaking.
    const qint64 now = m_clock();
    if (m_lastAnnounce >= 0 && now - m_lastAnnounce < kAnnounceIntervalMs) {
        m_announceTimer.start(static_cast<int>(m_lastAnnounce + kAnnounceIntervalMs - now));
        return;
    }
    // Set before the comparison, so the interval runs from the last check, even one that found the
    // same headline.
    m_lastAnnounce = now;
    const QString headline = accessibleHeadline();
    if (headline == m_announced)
        return;
    m_announced = headline;
    ++m_announcements;
    // The headline is the chart's accessible name, so a change of name makes a screen reader ask
    // for it through LiveViewAccessible::text.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString LiveView::accessibleHeadline() const
{
    // Untranslated, a full headline reads "Live view: PRESENT. Nearest: gate 2, 1.50–2.25 m".
    // Before the first frame it ends after the waiting text, as there is no gate to report.
    QString state = !m_model.hasFrame() ? LiveText::waiting() : m_model.present() ? LiveText::present() : LiveText::absent();
    QString text = LiveText::chartName() + QStringLiteral(": ") + state;
    if (m_model.hasFrame()) {
        text += QStringLiteral(". ") + nearestLine();
    }
    return text;
}

QString LiveView::nearestLine() const
{
    // Holding comes first, because no gate detects during a hold and the lines below would merely
    // say so. The readout and the accessible headline both use this text.
    if (m_model.holding()) {
        const auto left = m_model.holdingSecondsLeft();
        if (!left)
            return LiveText::holdingDelayUnknown();
        return m_model.holdingLeftIsAtMost() ? LiveText::holdingAtMost(*left) : LiveText::holding(*left);
    }
    const int gate = m_model.nearestGate();
    const GateSpan span = m_model.nearestSpan();
    return gate >= 0 ? LiveText::nearest(gate, span.lower, span.upper) : LiveText::noGate();
}

QString LiveView::accessibleDetails() const
{
    if (!m_model.engineeringAvailable()) {
        QStringList lines{LiveText::noEngineering()};
        // Without thresholds read back the loop does not start, and the notice stands alone.
        for (int g = 0; g < kGateCount && m_model.hasActualThresholds(); ++g) {
            const GateView view = m_model.gate(g);
            lines << LiveText::gateThresholdOnly(g, *view.actualThreshold, view.inRange);
        }
        return lines.join(QStringLiteral("\n"));
    }
    QStringList gates;
    for (int g = 0; g < kGateCount; ++g) {
        const GateView view = m_model.gate(g);
        // Range is tested before the threshold, so a gate beyond the range is described as such
        // even when its threshold is known.
        if (!view.inRange)
            gates << LiveText::gateBeyondRange(g, view.energy);
        else if (!view.actualThreshold)
            gates << LiveText::gateWithoutThreshold(g, view.energy);
        else
            gates << LiveText::gateAgainstThreshold(g, view.energy, *view.actualThreshold, view.detecting);
    }
    return gates.join(QStringLiteral("\n"));
}

// Works out the rectangles once and keeps them until a resize or a change of font or language
// resets m_layout. The readout sits at the top, the history at the bottom with the legend above
// it, and the bars get what is left between; hence the order of the assignments. A reference from
// an earlier call must not be used past such a reset.
const LiveView::Layout& LiveView::layout() const
{
    if (m_layout)
        return *m_layout;
    Layout l;
    const int margin = 10;
    const QFontMetrics metrics(font());
    const int legendHeight = metrics.height() + 6;
    // A quarter of the height, but enough to stay readable: 140 at a height of 560, and 110
    // instead of 75 at 300.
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

    // The wider of the two names drawn left of the lanes sets the column; the font and the
    // language both change it.
    const int labelWidth = std::max(metrics.horizontalAdvance(LiveText::presenceLane()),
                                    metrics.horizontalAdvance(LiveText::historyTitle())) + 16;
    // Room on the left for the ratio scale, below for the time axis.
    const int scaleWidth = metrics.horizontalAdvance(QStringLiteral("×0.01")) + 8;
    const int axisHeight = metrics.height() + 2;
    const QRect lanes(l.history.left() + labelWidth + scaleWidth, l.history.top() + 6,
                      l.history.width() - labelWidth - scaleWidth - 8, l.history.height() - 12 - axisHeight);
    // A fifth of the lanes goes to presence, 14 pixels at least. QRect::bottom() is the last row
    // inside, so the + 8 below leaves seven empty rows between the lanes.
    const int presenceHeight = std::max(14, lanes.height() / 5);
    l.presenceLane = QRect(lanes.left(), lanes.top(), lanes.width(), presenceHeight);
    l.strengthLane = QRect(lanes.left(), l.presenceLane.bottom() + 8, lanes.width(), lanes.bottom() - l.presenceLane.bottom() - 8);
    m_layout = l;
    return *m_layout;
}

// The values the background image is compared by: a difference in one of them makes changedRegion
// return the whole widget and paintEvent draw the image anew. The pixel ratio is among them
// because the image is made in device pixels.
LiveView::BackgroundKey LiveView::backgroundKey() const
{
    return {size(), devicePixelRatioF(), m_model.scale(), m_model.linearTop(), m_model.rangeIndex(), m_model.engineeringAvailable(),
            m_model.showsGates()};
}

double LiveView::yOf(const Layout& l, double value) const
{
    // Rows grow downwards, so a higher value gives a smaller y. For a plot at row 100 with a
    // height of 300, bottom() is 399: position 0 lands on 399, 0.5 on 249 and 1 on 99, one row
    // above the plot.
    return l.plot.bottom() - m_model.position(value) * l.plot.height();
}

QRectF LiveView::gateLabelRect(const Layout& l, int gate) const
{
    // Slots are fractions of a pixel wide, so the gates fill the plot evenly; the same formula has
    // to be used for bars, shade and columns, or labels and bars would drift apart.
    const double slot = l.plot.width() / double(kGateCount);
    return {l.plot.left() + slot * gate, double(l.plot.bottom() + 4), slot, double(l.labelHeight)};
}

// A gate's bar, its markers and its label.
QRect LiveView::gateColumn(int gate) const
{
    const Layout& l = layout();
    const double slot = l.plot.width() / double(kGateCount);
    // Rounded outwards, so a column holds all of its gate's pixels and neighbours overlap a
    // little. With the plot at 60 and slots of 50.5, gate 0 covers 60 to 111 and gate 1 starts at
    // 110. The three rows added at the top hold a marker at full scale.
    const int left = static_cast<int>(std::floor(l.plot.left() + slot * gate));
    const int right = static_cast<int>(std::ceil(l.plot.left() + slot * (gate + 1)));
    const QRectF label = gateLabelRect(l, gate);
    return QRect(QPoint(left, l.plot.top() - 3), QPoint(right, static_cast<int>(std::ceil(label.bottom()))));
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
    // Tenths of a second, as the text shows one decimal: 2.34 s gives 23, and the readout is
    // repainted when the figure moves on. -1 is no hold, and 0 is used when the delay is not
    // known.
    const int holding = !m_model.holding() ? -1 : left ? static_cast<int>(std::lround(*left * 10)) : 0;
    return {m_model.hasFrame(), m_model.hasFrame() && m_model.present(), m_model.nearestGate(), holding};
}

// Strongest gate over its threshold, on a log scale of 1/100..100; 1 is the threshold.
static double RatioY(const QRect& lane, double ratio)
{
    // The ratio's two decades either side of 1 are mapped to 0..1: ratio 1 gives (0 + 2) / 4 =
    // 0.5, the middle of the lane, and 10 gives 0.75. The lower limit of 0.001 keeps zero out of
    // the logarithm, and the clamp holds ratios outside the scale on its edges.
    const double fraction = std::clamp((std::log10(std::max(ratio, 1e-3)) + 2.0) / 4.0, 0.0, 1.0);
    return lane.bottom() - fraction * lane.height();
}

// Copies the prepared background into the region and paints the moving parts over it: readout,
// gates, history. It then records what was painted, which is what changedRegion compares with next
// time.
void LiveView::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    // Taken for any paint, including those the window system asks for, so framesArrived counts its
    // interval from the latest of them.
    m_lastPaint = m_clock();
    const Layout& l = layout();
    const BackgroundKey key = backgroundKey();
    if (m_background.isNull() || !(key == m_backgroundKey)) {
        // Opaque, so a frame starts with a plain copy rather than a blend.
        m_background = QImage(size() * devicePixelRatioF(), QImage::Format_RGB32);
        // The drawing code can then use the widget's own coordinates: at a ratio of 1.5, a view of
        // 820 by 560 gets an image of 1230 by 840 pixels.
        m_background.setDevicePixelRatio(devicePixelRatioF());
        QPainter background(&m_background);
        background.setRenderHint(QPainter::Antialiasing);
        background.setFont(font());
        drawBackground(background, l);
        m_backgroundKey = key;
        // What was painted over the old image no longer counts, so the records are cleared
        // together with it.
        m_gatesShown.fill({});
        m_readoutShown = {};
        // The event may cover a part of the widget, while a new background concerns all of it.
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
            // The last band takes the rows left over: 100 rows are copied as 48, 48 and 4. The
            // source rectangle is scaled by the ratio because it is given in image pixels, the
            // target in widget coordinates.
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
    // Bars, markers and history lines sit on whole pixels and need no smoothing; the readout's
    // round lamp and large text do.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_model.showsGates()) {
        for (int g = 0; g < kGateCount; ++g) {
            if (!region.intersects(gateColumn(g)))
                continue;
            drawGate(painter, l, g);
            const GateShown now = gateShown(g);
            // gateChange compares with the old record, so it must run before the record is
            // replaced. If the region missed a part of the change, the old record stays and the
            // next changedRegion asks for the column again.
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

// Draws what stays the same from frame to frame, into the image that paintEvent copies. Order
// matters: panels first, then shade, grid and labels, so that later items lie on top.
void LiveView::drawBackground(QPainter& painter, const Layout& l) const
{
    const QFontMetrics metrics(font());
    painter.fillRect(rect(), kFace);
    painter.fillRect(l.readout, kPanel);
    painter.fillRect(l.bars, kPanel);
    painter.fillRect(l.history, kPanel);

    // Neither energies nor thresholds: the notice takes the place of the plot, its axis and its
    // legend.
    if (!m_model.showsGates()) {
        painter.setPen(kText);
        painter.drawText(l.bars.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, LiveText::noEngineering());
    } else {
        if (!m_model.engineeringAvailable()) {
            // The module's markers without bars: say why there are none.
            painter.setPen(kText);
            // Three quarters of the width, since the energy title stands at the right end of the
            // same line; a longer notice is cut with an ellipsis.
            const QRect title(l.plot.left(), l.bars.top() + 2, l.plot.width() * 3 / 4, l.titleHeight);
            painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(LiveText::noEngineering(), Qt::ElideRight, title.width()));
        }
        // Gates beyond the farthest range cannot detect: shaded out.
        const double slot = l.plot.width() / double(kGateCount);
        const int range = m_model.rangeIndex();
        // With a farthest gate of 5 the shade starts at the left edge of gate 6. When the last
        // gate is in range there is nothing to shade.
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
        // All labels are drawn plain here. drawGate replaces the nearest gate's one with a bold
        // copy, so a change of nearest gate does not need a new background.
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
        // Draws one legend entry and moves x past it, so the order of the calls is the order on
        // screen. A valid fill gives a colour patch; an empty one is an invalid colour and gives a
        // line in the pen's style instead.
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
        // Without energies there are no bars to explain.
        if (m_model.engineeringAvailable()) {
            item({}, kBar, LiveText::energy());
            item({}, kBarDetecting, LiveText::aboveThreshold());
        }
        // Widths and dashes match what drawGate hands to FillMarker: 3 solid for the module's
        // threshold, 2 dashed for the pending one.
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
    // Marks at 10 to 50 seconds; 0 and 60 are the lane's own edges. The divisor is a double, so 10
    // / 60 is not cut to zero, and that mark stands at five sixths of the width.
    for (int s = 10; s < kLiveHistorySeconds; s += 10) {
        const double x = l.presenceLane.left() + (1.0 - s / kLiveHistorySeconds) * l.presenceLane.width();
        painter.drawLine(QPointF(x, l.presenceLane.top()), QPointF(x, l.strengthLane.bottom()));
    }
    if (m_model.engineeringAvailable()) {
        // Ratio 1 is the threshold, whatever its value for the gate shown, so this line can be
        // part of the fixed background.
        painter.setPen(QPen(kThreshold, 1, Qt::DashLine));
        painter.drawLine(QPointF(l.strengthLane.left(), RatioY(l.strengthLane, 1)), QPointF(l.strengthLane.right(), RatioY(l.strengthLane, 1)));
        painter.setPen(kDimText);
        painter.drawText(QRect(l.strengthLane.left() + 4, l.strengthLane.top() + 2, l.strengthLane.width() - 8, metrics.height()),
                         Qt::AlignRight | Qt::AlignTop, LiveText::strongestLane());
    }
    drawHistoryAxes(painter, l);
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
    // Measured in the label's own font, since bold digits are wider. Where the distance does not
    // fit, the gate number stands alone.
    const bool roomy = QFontMetrics(labelFont).horizontalAdvance(metres) + 4 < label.width();
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     roomy ? QStringLiteral("%1\n%2").arg(gate).arg(metres) : QString::number(gate));
    // The callers go on drawing with the same painter, so the font is put back.
    painter.setFont(font());
}

void LiveView::drawReadout(QPainter& painter, const Layout& l) const
{
    const QRect& area = l.readout;
    // The lamp: the presence a person reads from across the room.
    const int lamp = area.height() - 12;
    const QRect lampRect(area.left() + 8, area.top() + 6, lamp, lamp);
    // Without a frame the model's presence has no meaning yet, so the lamp stays in the absent
    // colour.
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
    // The state gets a third of the width and the nearest line the rest up to the right edge, so
    // the two texts have separate room.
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
    // Narrower than the markers, which span 84 percent of the slot: in a slot of 50 pixels the bar
    // is 28 wide and a marker 42, so a marker shows on both sides of a bar that rises past it.
    const double barWidth = slot * 0.56;
    QColor colour = view.detecting ? kBarDetecting : kBar;
    if (!view.inRange)
        colour = colour.darker(220);
    // Rounded the same way as barTop in gateShown. If the two differed, gateChange would ask for
    // strips that miss the painted edge.
    const double top = std::round(yOf(l, view.energy));
    painter.fillRect(QRectF(std::round(left + (slot - barWidth) / 2), top, std::round(barWidth), l.plot.bottom() - top), colour);

    // The module's marker first: where both agree, the dashes show on the solid line.
    const double markLeft = std::round(left + slot * 0.08), markRight = std::round(left + slot * 0.92);
    if (view.actualThreshold)
        FillMarker(painter, markLeft, markRight, yOf(l, *view.actualThreshold), 3, view.inRange ? kThreshold : kDimText, false);
    if (view.pendingThreshold)
        FillMarker(painter, markLeft, markRight, yOf(l, *view.pendingThreshold), 2, kPending, true);
    if (view.nearest) {
        // The copied background already holds the plain label; without this fill the bold one
        // would be drawn over it and both would show.
        painter.fillRect(gateLabelRect(l, g), kPanel);
        drawGateLabel(painter, l, g, true);
    }
    // Last, so the ring and the drag marks lie over the bar and the markers.
    drawGateFocus(painter, l, g);
}

void LiveView::drawHistory(QPainter& painter, const Layout& l) const
{
    const auto& history = m_model.history();
    if (history.empty())
        return;
    // The time of the newest point and not the clock's, so the lanes stand still while no frames
    // come.
    const double now = history.back().time;
    const QRect& lane = l.presenceLane;
    // The newest point falls on the right edge and one from 15 seconds before at three quarters of
    // the width.
    auto xOf = [&](double t) { return lane.left() + (1.0 - (now - t) / kLiveHistorySeconds) * lane.width(); };

    // Presence as runs, one rectangle each.
    for (std::size_t i = 0; i < history.size();) {
        if (!history[i].present) {
            ++i;
            continue;
        }
        std::size_t j = i;
        // Moves j to the last point of the run. With presence at 10.0 and 10.3 and absence at
        // 10.6, one rectangle covers 10.0 to 10.6.
        while (j + 1 < history.size() && history[j + 1].present)
            ++j;
        // A run ends where the next point begins. One that is still going has no next point and is
        // given the length of a frame; the clamp below cuts it at the lane's edge.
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
    // Paints the stretch gathered so far, shifts it down one row for the second line, and empties
    // it for the next stretch.
    auto draw = [&] {
        painter.drawPolyline(line);
        line.translate(0, 1);
        painter.drawPolyline(line);
        line.clear();
    };
    painter.setPen(QPen(kBar, 1));
    for (const HistoryPoint& point : history) {
        // No energies, or no threshold to compare with: the line is broken here instead of joining
        // the points on either side of the gap.
        if (point.strongestGate < 0 || point.ratio <= 0) {
            draw();
            continue;
        }
        line << QPoint(static_cast<int>(std::lround(xOf(point.time))),
                       static_cast<int>(std::lround(RatioY(l.strengthLane, point.ratio))));
    }
    // The last stretch has no gap after it to trigger its drawing.
    draw();
}

// ---- the last minute's axes --------------------------------------------------------------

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
    // In steps of two the powers are -2, 0 and 2, so the threshold's own ×1 stays among the
    // labels. A lane 40 pixels high has decades of 10, too low for text 16 high.
    const int step = decade >= metrics.height() ? 1 : 2;
    static const char* const kRatios[] = {"×0.01", "×0.1", "×1", "×10", "×100"};
    for (int power = -2; power <= 2; power += step) {
        const double y = RatioY(lane, std::pow(10.0, power));
        // The table holds UTF-8, in which the multiplication sign is more than one byte. Powers -2
        // to 2 map to entries 0 to 4.
        const QString text = QString::fromUtf8(kRatios[power + 2]);
        painter.drawText(QRectF(lane.left() - metrics.horizontalAdvance(QStringLiteral("×0.01")) - 8, y - metrics.height() / 2.0,
                                metrics.horizontalAdvance(QStringLiteral("×0.01")) + 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // The dashed line's own name, just above it.
    painter.setPen(kThreshold);
    const double threshold = RatioY(lane, 1);
    painter.drawText(QRectF(lane.left() + 4, threshold - metrics.height() - 1, lane.width() / 2.0, metrics.height()),
                     Qt::AlignLeft | Qt::AlignBottom, LiveText::thresholdLine());
}

// ---- working on a gate: focus, tooltip, dragging its marker ---------------------------------

QPoint LiveView::levelPosition(int gate, int level) const
{
    const QRect column = gateColumn(std::clamp(gate, 0, kGateCount - 1));
    return {column.center().x(), static_cast<int>(std::lround(yOf(layout(), m_model.levelThreshold(gate, level))))};
}

QPoint LiveView::pendingMarkerPosition(int gate) const
{
    const QRect column = gateColumn(std::clamp(gate, 0, kGateCount - 1));
    // A y of -1 reports that there is no pending threshold; onPendingMarker and TipPlace test for
    // it.
    const auto pending = m_model.gate(gate).pendingThreshold;
    return {column.center().x(), pending ? static_cast<int>(std::lround(yOf(layout(), *pending))) : -1};
}

std::optional<int> LiveView::dragLevel() const
{
    return m_drag ? std::optional<int>(m_drag->level) : std::nullopt;
}

// Gathers a gate's facts as separate lines. The tooltip joins them with line breaks and the screen
// reader's name with full stops, so both say the same. The list is empty without energies or for a
// gate outside the table.
QStringList LiveView::gateFacts(int gate, std::optional<int> dropLevel) const
{
    QStringList facts;
    if (!m_model.engineeringAvailable() || gate < 0 || gate >= kGateCount)
        return facts;
    const GateView view = m_model.gate(gate);
    const GateSpan span = GateBounds(gate, m_model.gateDistance());
    facts << LiveText::gateRow(gate, span.lower, span.upper);
    if (m_model.hasFrame())
        facts << LiveText::energyIs(view.energy);
    if (!view.inRange)
        facts << LiveText::outOfRange();
    facts << (view.actualThreshold ? LiveText::moduleThresholdIs(*view.actualThreshold) : LiveText::moduleThresholdUnread());
    if (view.pendingThreshold) {
        const auto& levels = m_model.levelChoices();
        // The level can be named just when the boxes' rows are known; it is converted from the
        // index to the number people see.
        facts << (levels ? LiveText::pendingThresholdAtLevel(*view.pendingThreshold,
                                                             ShownFromLevel(levels->levels[static_cast<std::size_t>(gate)]))
                         : LiveText::pendingThresholdIs(*view.pendingThreshold));
    }
    if (dropLevel)
        facts << LiveText::dropAtLevel(ShownFromLevel(*dropLevel), m_model.levelThreshold(gate, *dropLevel));
    return facts;
}

// Columns overlap slightly, and the lower gate wins there. Without energies the answer is -1,
// which switches off tooltips, clicks and dragging together.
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

bool LiveView::onPendingMarker(int gate, QPoint position) const
{
    if (gate < 0 || !m_model.levelEditable(gate))
        return false;
    const QPoint marker = pendingMarkerPosition(gate);
    // The marker is thin, so the pointer may be off by a third of the font's height, 6 pixels at
    // least: a font 24 high allows 8. The horizontal place was settled by gateAt.
    const int reach = std::max(6, QFontMetrics(font()).height() / 3);
    return marker.y() >= 0 && std::abs(position.y() - marker.y()) <= reach;
}

// The row nearest to `y` on screen; where rows meet, the one nearest the box's level.
int LiveView::snapLevel(int gate, int y) const
{
    const auto& levels = m_model.levelChoices();
    const int current = levels ? levels->levels[static_cast<std::size_t>(gate)] : 0;
    int best = current;
    // The search starts from the box's own level, so a row at the same distance does not displace
    // it. Distances are taken on screen, so the result follows what is seen on either scale.
    double bestDistance = std::abs(yOf(layout(), m_model.levelThreshold(gate, current)) - y);
    for (int level = 0; level < kLevelCount; ++level) {
        const double distance = std::abs(yOf(layout(), m_model.levelThreshold(gate, level)) - y);
        // Suppose the box holds 5 and rows 3 and 6 share a threshold nearer to `y`: 3 is taken
        // first, then 6 replaces it, being one level from 5 instead of two.
        if (distance < bestDistance || (distance == bestDistance && std::abs(level - current) < std::abs(best - current))) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

void LiveView::setFocusedGate(int gate)
{
    gate = std::clamp(gate, -1, kGateCount - 1);
    // Leaves before the repaint and the event below, so choosing the same gate again is not
    // reported to a screen reader a second time.
    if (gate == m_focusGate)
        return;
    m_focusGate = gate;
    gateStateChanged();
    if (hasFocus() && gate >= 0 && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The child number is the gate number, as LiveViewAccessible::child expects.
        event.setChild(gate);
        QAccessible::updateAccessibility(&event);
    }
}

void LiveView::gateStateChanged()
{
    // Goes past the wait in framesArrived, so focus and dragging follow the hand without the delay
    // that frames are given.
    paintDirty();
}

void LiveView::showGateTip(int gate, QPoint global)
{
    if (gate < 0) {
        QToolTip::hideText();
        return;
    }
    // The column is passed as the area the tooltip belongs to, so Qt hides it once the pointer
    // leaves the gate. During a drag the text also names the level a release would set.
    QToolTip::showText(global, gateFacts(gate, dragLevel()).join(QLatin1Char('\n')), this, gateColumn(gate));
}

// Where the keyboard's tooltip shows: beside the gate's marker.
static QPoint TipPlace(const LiveView& view, int gate)
{
    QPoint place = view.pendingMarkerPosition(gate);
    // Without a pending marker the tooltip goes to half the view's height.
    if (place.y() < 0)
        place.setY(view.height() / 2);
    return view.mapToGlobal(place);
}

void LiveView::moveLevel(int gate, int direction)
{
    if (!m_model.levelEditable(gate))
        return;
    // The view does not change a level itself: it sends a request, and the result comes back
    // through the model. At the end of the table there is no step and no signal.
    if (const std::optional<int> level = m_model.levelStep(gate, direction))
        emit levelRequested(gate, *level);
    // After the signal, so the text shows what the model holds by then.
    showGateTip(gate, TipPlace(*this, gate));
}

bool LiveView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int gate = gateAt(help->pos());
        if (gate < 0) {
            QToolTip::hideText();
            // Ignored, so that Qt offers the tooltip event to the parent widget.
            event->ignore();
        } else {
            showGateTip(gate, help->globalPos());
        }
        return true;
    }
    return QWidget::event(event);
}

void LiveView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const int gate = gateAt(position);
    if (event->button() != Qt::LeftButton || gate < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocusedGate(gate);
    if (onPendingMarker(gate, position)) {
        // The drag starts at the box's own level, so a press and release without movement requests
        // nothing. levelChoices() has a value here, because onPendingMarker accepts editable gates
        // alone and without rows there are none.
        m_drag = Drag{gate, m_model.levelChoices()->levels[static_cast<std::size_t>(gate)]};
        gateStateChanged();
        showGateTip(gate, event->globalPosition().toPoint());
    }
    event->accept();
}

void LiveView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (!m_drag) {
        // Moves without a pressed button arrive because mouse tracking is on; they do no more than
        // show where a marker can be taken hold of.
        if (onPendingMarker(gateAt(position), position))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The gate is the one the drag began on, so the marker stays with it when the pointer strays
    // over a neighbour.
    const int level = snapLevel(m_drag->gate, position.y());
    // Repaints when another row is reached, while the tooltip below follows the pointer at each
    // move.
    if (level != m_drag->level) {
        m_drag->level = level;
        gateStateChanged();
    }
    showGateTip(m_drag->gate, event->globalPosition().toPoint());
    event->accept();
}

void LiveView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Copied and cleared before the signal, so whatever runs in answer to it finds the drag
    // finished and the column is painted without its marks.
    const Drag drag = *m_drag;
    m_drag.reset();
    // The main window's box takes it, checks it and tells the view what it now holds.
    if (drag.level != m_model.levelChoices()->levels[static_cast<std::size_t>(drag.gate)])
        emit levelRequested(drag.gate, drag.level);
    gateStateChanged();
    showGateTip(drag.gate, event->globalPosition().toPoint());
    event->accept();
}

void LiveView::keyPressEvent(QKeyEvent* event)
{
    const int gate = m_focusGate;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape drops a drag without a request. With no drag the key goes on to the base class,
        // so it keeps its usual effect in the window.
        if (m_drag) {
            m_drag.reset();
            gateStateChanged();
            QToolTip::hideText();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Not during a drag: the key would change the level that the release is compared with.
        if (gate >= 0 && !m_drag) {
            moveLevel(gate, event->key() == Qt::Key_Up ? 1 : -1);
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_model.engineeringAvailable() && !m_drag) {
            // From no gate (-1) either key leads to gate 0, since -1 - 1 is clamped as well; at
            // the ends the focus stays where it is.
            setFocusedGate(std::clamp(gate + (event->key() == Qt::Key_Right ? 1 : -1), 0, kGateCount - 1));
            showGateTip(m_focusGate, TipPlace(*this, m_focusGate));
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// Tab walks the gates whose level can be set (all of them when none can), then leaves.
bool LiveView::focusNextPrevChild(bool next)
{
    if (hasFocus() && m_focusGate >= 0 && m_model.engineeringAvailable() && !m_drag) {
        // With 8 as the last editable gate, Tab on gate 8 would lead to 9 and so falls through to
        // the base class, which moves the focus to the next widget. Shift+Tab on gate 0 leaves the
        // same way.
        const int last = m_model.lastEditableGate() >= 0 ? m_model.lastEditableGate() : kGateCount - 1;
        const int gate = m_focusGate + (next ? 1 : -1);
        if (gate >= 0 && gate <= last) {
            setFocusedGate(gate);
            showGateTip(gate, TipPlace(*this, gate));
            // True tells Qt that the focus move was handled, so the keyboard focus stays in this
            // widget.
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void LiveView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!m_model.engineeringAvailable())
        return;
    const int last = m_model.lastEditableGate() >= 0 ? m_model.lastEditableGate() : kGateCount - 1;
    // Tab enters at the first gate and Shift+Tab at the last, so the walk goes on in its
    // direction. For other reasons the earlier gate is kept. m_focusGate is set directly, as
    // setFocusedGate would return early for an unchanged gate.
    if (event->reason() == Qt::TabFocusReason)
        m_focusGate = 0;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focusGate = last;
    gateStateChanged();
    if (m_focusGate >= 0 && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        showGateTip(m_focusGate, TipPlace(*this, m_focusGate));
        // Sent here because setFocusedGate was bypassed, and a screen reader should hear the gate
        // as well as the chart.
        if (QAccessible::isActive()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(m_focusGate);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void LiveView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // A drag ends without a request when the focus goes. The focused gate is remembered, but its
    // ring disappears, since gateShown also asks for the keyboard focus.
    m_drag.reset();
    gateStateChanged();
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
            // A short tick at the marker's right end for each row, so all the places it can snap
            // to are visible at once.
            painter.fillRect(QRectF(std::round(left + slot * 0.92) - 4, y, 4, 1), kPending);
        }
        const double y = yOf(l, m_model.levelThreshold(gate, m_drag->level));
        // Solid and thicker than the dashed pending marker, which stays at the box's current
        // threshold until the release.
        FillMarker(painter, std::round(left + slot * 0.08), std::round(left + slot * 0.92), y, 3, kPending, false);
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
        // Drawn inside the column, so repainting the column, as gateChange asks for when the focus
        // moves, removes the old ring completely.
        painter.drawRect(column.adjusted(1, 1, -2, -2));
    }
}

} // namespace vyrn::ui
