// SPDX-License-Identifier: Apache-2.0
// The view to a screen reader: the window it is in, the chart with its headline and
// details, one slider per gate, and the announcement of a changed headline.
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"
#include "ui/live/LiveViewAccessible.h"
#include "ui/live/LiveWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <map>
#include <optional>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

namespace {

// One gate to a screen reader: what its tooltip says (at least which gate it is), and as its
// value the level Apply would write; the arrow keys move it.
class GateAccessible : public QAccessibleInterface, public QAccessibleValueInterface
{
public:
    GateAccessible(LiveView* view, int gate) : m_view(view), m_gate(gate) {}
    // Qt asks here for a value side before it treats the slider as having one; `valueInterface()`
    // in `announceLevel` goes through this cast and gets null for any other type.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    }
    // An empty QVariant while the model has no level choices, so a missing level isn't read out as
    // the lowest one.
    QVariant currentValue() const override
    {
        const std::optional<int> level = shownLevel();
        return level ? QVariant(*level) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {} // moved by the keys, through the main window's box
    // Both ends go through the same conversion as the current value, so the three share one scale.
    QVariant maximumValue() const override { return config::ShownFromLevel(config::kLevelCount - 1); }
    QVariant minimumValue() const override { return config::ShownFromLevel(0); }
    QVariant minimumStepSize() const override { return 1; }
    // The view can be destroyed while a screen reader still holds this interface; the pointer is
    // then null, and each method that uses the view checks it first.
    bool isValid() const override { return !m_view.isNull(); }
    // A gate is painted, not a QObject, so Qt can't tie this interface to an object's lifetime;
    // the chart's destructor removes it instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_view)
            return {};
        if (t == QAccessible::Value) {
            const std::optional<int> level = shownLevel();
            return level ? LiveText::level(*level) : QString();
        }
        if (t != QAccessible::Name)
            return {};
        const QStringList facts = m_view->gateFacts(m_gate);
        if (!facts.isEmpty())
            return facts.join(QStringLiteral(". "));
        // Without gate energies the facts are empty; the gate still says which it is.
        const config::GateSpan span = config::GateBounds(m_gate, m_view->model().gateDistance());
        return LiveText::gateRow(m_gate, span.lower, span.upper);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        // Only the marker's x is used, so any level would do; the rectangle spans the view's full
        // height.
        const QPoint marker = m_view->levelPosition(m_gate, 0);
        // A sixteenth of the whole view, rounded down: at 820 pixels wide a slot is 51 and starts
        // 25 left of the marker.
        const int slot = m_view->width() / 16;
        return QRect(m_view->mapToGlobal(QPoint(marker.x() - slot / 2, 0)), QSize(slot, m_view->height()));
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = m_view && m_view->hasFocus() && m_view->focusedGate() == m_gate;
        return state;
    }

private:
    // The level on the scale shown to the user, or nothing when the view is gone or the model has
    // no choices; the value and its text both come from here, so they agree.
    std::optional<int> shownLevel() const
    {
        if (!m_view || !m_view->model().levelChoices())
            return std::nullopt;
        return config::ShownFromLevel(m_view->model().levelChoices()->levels[static_cast<std::size_t>(m_gate)]);
    }

    QPointer<LiveView> m_view;
    int m_gate;
};

// The chart to a screen reader: what the view shows, read from the model when asked.
class LiveViewAccessible : public QAccessibleWidget
{
public:
    explicit LiveViewAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}
    // The gates' interfaces belong to Qt's registry and have no object whose end would remove
    // them, so they are deleted here by id.
    ~LiveViewAccessible() override
    {
        for (const auto& [gate, id] : m_gates)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return kGateCount; }
    // Creates a gate's interface the first time it is asked for and returns the same one
    // afterwards, so a screen reader can recognise it again. An index outside the gates gives
    // null.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= kGateCount)
            return nullptr;
        auto found = m_gates.find(index);
        if (found == m_gates.end())
            found = m_gates.emplace(index, QAccessible::registerAccessibleInterface(
                                               new GateAccessible(static_cast<LiveView*>(widget()), index)))
                        .first;
        return QAccessible::accessibleInterface(found->second);
    }
    // Searches only the gates already handed out by `child()`, which is enough: no other gate has
    // an interface to ask about.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [gate, id] : m_gates) {
            if (QAccessible::accessibleInterface(id) == child)
                return gate;
        }
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        const auto* view = static_cast<const LiveView*>(widget());
        // The same condition as a slider's focused state, so the chart and its gate name the same
        // focus.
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
    // Filled on demand from the const `child()`, hence mutable.
    mutable std::map<int, QAccessible::Id> m_gates;
};

} // namespace

QAccessibleInterface* liveViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(LiveView::staticMetaObject.className()) && object && object->isWidgetType())
        return new LiveViewAccessible(static_cast<QWidget*>(object));
    // A plain widget is a client area (a filler to a screen reader); the live window is a
    // window, named by its title.
    if (className == QLatin1String(LiveWindow::staticMetaObject.className()) && object && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // Null leaves the object to Qt's other factories and its default handling.
    return nullptr;
}

// Tells a screen reader the level a gate's slider now holds.
void LiveView::announceLevel(int gate)
{
    // Asking through the chart creates the gate's slider if no screen reader has reached it yet.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* slider = chart ? chart->child(gate) : nullptr;
    QAccessibleValueInterface* value = slider ? slider->valueInterface() : nullptr;
    if (!value)
        return;
    // The value is read from the model now, so the model must already hold the new level when this
    // is called.
    QAccessibleValueChangeEvent event(slider, value->currentValue());
    QAccessible::updateAccessibility(&event);
}

// Tells a screen reader that the headline changed, at most once a second.
void LiveView::announce()
{
    const qint64 now = m_clock();
    // Too early, so the timer calls again when the interval ends: last at 5000 ms and now 5300
    // gives a wait of 700.
    if (m_lastAnnounce >= 0 && now - m_lastAnnounce < kAnnounceIntervalMs) {
        m_announceTimer.start(static_cast<int>(m_lastAnnounce + kAnnounceIntervalMs - now));
        return;
    }
    // Set even if the headline turns out unchanged, so a stream of frames builds and compares it
    // at most once per interval.
    m_lastAnnounce = now;
    const QString headline = accessibleHeadline();
    // Compared with the last headline announced, so a change that reverted during the wait stays
    // silent. The first call does announce: a headline is never empty, while `m_announced` starts
    // so.
    if (headline == m_announced)
        return;
    m_announced = headline;
    ++m_announcements;
    // The headline is the chart's accessible name, hence this event type.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString LiveView::accessibleHeadline() const
{
    QString state = !m_model.hasFrame() ? LiveText::waiting() : m_model.present() ? LiveText::present()
                                                                                  : LiveText::absent();
    QString text = LiveText::chartName() + QStringLiteral(": ") + state;
    if (m_model.hasFrame()) {
        text += QStringLiteral(". ") + nearestLine();
    }
    return text;
}

QString LiveView::accessibleDetails() const
{
    if (!m_model.engineeringAvailable()) {
        QStringList lines{LiveText::noEngineering()};
        // Without thresholds the loop doesn't run and the explanation stands alone; the same check
        // is what allows the dereference below.
        for (int g = 0; g < kGateCount && m_model.hasActualThresholds(); ++g) {
            const GateView view = m_model.gate(g);
            lines << LiveText::gateThresholdOnly(g, *view.actualThreshold, view.inRange);
        }
        return lines.join(QStringLiteral("\n"));
    }
    QStringList gates;
    for (int g = 0; g < kGateCount; ++g) {
        const GateView view = m_model.gate(g);
        // Range is tested first, so a gate beyond it is described that way even if it has a
        // threshold; only the last branch, where one is known to exist, reads it.
        if (!view.inRange)
            gates << LiveText::gateBeyondRange(g, view.energy);
        else if (!view.actualThreshold)
            gates << LiveText::gateWithoutThreshold(g, view.energy);
        else
            gates << LiveText::gateAgainstThreshold(g, view.energy, *view.actualThreshold, view.detecting);
    }
    return gates.join(QStringLiteral("\n"));
}

} // namespace vyrn::ui
