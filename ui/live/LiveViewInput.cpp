// SPDX-License-Identifier: Apache-2.0
// Working on a gate: which one has the focus, the keys that move it and its level, and
// dragging its pending marker to another level.
#include "ui/live/LiveView.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::kLevelCount;

// Empty when no drag runs. During one it is the row the marker would take if released now; that
// level lives only in m_drag until the release asks for it.
std::optional<int> LiveView::dragLevel() const
{
    return m_drag ? std::optional<int>(m_drag->level) : std::nullopt;
}

// Only the height is compared, because the caller has already found the gate from the point. A
// gate of -1, as gateAt returns it, gives false.
bool LiveView::onPendingMarker(int gate, QPoint position) const
{
    if (gate < 0 || !m_model.levelEditable(gate))
        return false;
    const QPoint marker = pendingMarkerPosition(gate);
    // The reach grows with the font but stays at 6 pixels or more: a font 24 pixels high gives 8
    // on either side of the marker.
    const int reach = std::max(6, QFontMetrics(font()).height() / 3);
    // A gate without a pending marker reports y as -1. Without the test for it, a pointer at y = 3
    // would count as close to a marker that is not there.
    return marker.y() >= 0 && std::abs(position.y() - marker.y()) <= reach;
}

// The row nearest to `y` on screen; where rows meet, the one nearest the box's level.
int LiveView::snapLevel(int gate, int y) const
{
    const auto& levels = m_model.levelChoices();
    const int current = levels ? levels->levels[static_cast<std::size_t>(gate)] : 0;
    // Starting from the current level means another row has to be strictly nearer to the pointer
    // to replace it.
    int best = current;
    double bestDistance = std::abs(yOf(layout(), m_model.levelThreshold(gate, current)) - y);
    for (int level = 0; level < kLevelCount; ++level) {
        const double distance = std::abs(yOf(layout(), m_model.levelThreshold(gate, level)) - y);
        // Rows can share a height. With the current level 3 and levels 0 and 1 equally near the
        // pointer, 0 is taken first, then 1 replaces it because it is 2 steps from 3 instead of 3.
        if (distance < bestDistance || (distance == bestDistance && std::abs(level - current) < std::abs(best - current))) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

// A gate of -1 means none has the focus. Setting the gate that already has it does nothing, so
// neither a repaint nor an event follows.
void LiveView::setFocusedGate(int gate)
{
    gate = std::clamp(gate, -1, kGateCount - 1);
    if (gate == m_focusGate)
        return;
    m_focusGate = gate;
    gateStateChanged();
    // Sent after the field has changed, so a reader asking back finds the new gate. The gate
    // number serves as the child index. Without the widget's own focus no event is sent, as the
    // reader's focus is elsewhere.
    if (hasFocus() && gate >= 0 && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(gate);
        QAccessible::updateAccessibility(&event);
    }
}

// Call it after m_drag or m_focusGate has been written, not before: the repaint depends on what
// they hold.
void LiveView::gateStateChanged()
{
    paintDirty();
}

// Where the keyboard's tooltip shows: beside the gate's marker.
static QPoint tipPlace(const LiveView& view, int gate)
{
    QPoint place = view.pendingMarkerPosition(gate);
    // No marker gives y = -1, which would put the tip at the top edge; half the height is used
    // instead.
    if (place.y() < 0)
        place.setY(view.height() / 2);
    return view.mapToGlobal(place);
}

// A direction of 1 is one step up, -1 one step down. The view does not store the new level itself,
// it only asks for it through levelRequested. If there is no step to take, the tip is still shown.
void LiveView::moveLevel(int gate, int direction)
{
    if (!m_model.levelEditable(gate))
        return;
    if (const std::optional<int> level = m_model.levelStep(gate, direction)) {
        emit levelRequested(gate, *level);
        announceLevel(gate);
    }
    showGateTip(gate, tipPlace(*this, gate), !m_model.levelsCalibrated());
}

void LiveView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const int gate = gateAt(position);
    if (event->button() != Qt::LeftButton || gate < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The focus moves on any left press on a gate, whether or not it hits the marker.
    setFocusedGate(gate);
    if (onPendingMarker(gate, position) && !m_model.levelsCalibrated()) {
        // Every row is the same: there is nowhere to drag to, and the user is told why.
        showGateTip(gate, event->globalPosition().toPoint(), true);
    } else if (onPendingMarker(gate, position)) {
        // The drag starts at the level already chosen, so a press and release without movement
        // asks for nothing.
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
        // Over no gate, gateAt gives -1 and onPendingMarker false, so the cursor returns to
        // normal.
        if (onPendingMarker(gateAt(position), position))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int level = snapLevel(m_drag->gate, position.y());
    // Movement within the same row needs no repaint; only the tip follows the pointer.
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
    const Drag drag = *m_drag;
    // The drag ends before the request goes out, so a receiver that looks at the view in answer
    // finds none running.
    m_drag.reset();
    // The main window's box takes it, checks it and tells the view what it now holds.
    if (drag.level != m_model.levelChoices()->levels[static_cast<std::size_t>(drag.gate)]) {
        emit levelRequested(drag.gate, drag.level);
        announceLevel(drag.gate);
    }
    gateStateChanged();
    showGateTip(drag.gate, event->globalPosition().toPoint());
    event->accept();
}

void LiveView::keyPressEvent(QKeyEvent* event)
{
    const int gate = m_focusGate;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape drops the drag without a request, leaving the level as it was. With no drag the
        // key goes on to the base class.
        if (m_drag) {
            m_drag.reset();
            gateStateChanged();
            QToolTip::hideText();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // While the mouse drags a marker the arrow keys do not change levels or gates.
        if (gate >= 0 && !m_drag) {
            moveLevel(gate, event->key() == Qt::Key_Up ? 1 : -1);
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_model.engineeringAvailable() && !m_drag) {
            // With no gate focused yet, gate is -1 and either key leads to gate 0: right gives 0,
            // left gives -2, which is clamped. At the ends the focus stays put.
            setFocusedGate(std::clamp(gate + (event->key() == Qt::Key_Right ? 1 : -1), 0, kGateCount - 1));
            showGateTip(m_focusGate, tipPlace(*this, m_focusGate));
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
        // Gates up to the last editable one are stops. If that is gate 5, Tab from 5 and Shift+Tab
        // from 0 fall outside and the focus leaves the view.
        const int last = m_model.lastEditableGate() >= 0 ? m_model.lastEditableGate() : kGateCount - 1;
        const int gate = m_focusGate + (next ? 1 : -1);
        if (gate >= 0 && gate <= last) {
            setFocusedGate(gate);
            showGateTip(gate, tipPlace(*this, gate));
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
    // Tab enters at the first gate and Shift+Tab at the last stop; with other reasons, such as a
    // click, the gate stays as it was. The field is set directly because setFocusedGate would
    // return early, without an event, if the gate were the same as last time.
    if (event->reason() == Qt::TabFocusReason)
        m_focusGate = 0;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focusGate = last;
    gateStateChanged();
    if (m_focusGate >= 0 && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        showGateTip(m_focusGate, tipPlace(*this, m_focusGate));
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
    // Losing the focus drops a drag without a request. The focused gate is remembered, and its
    // ring goes with the repaint because drawGateFocus asks for hasFocus.
    m_drag.reset();
    gateStateChanged();
}

} // namespace vyrn::ui
