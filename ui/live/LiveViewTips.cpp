// SPDX-License-Identifier: Apache-2.0
// What a gate's tooltip says, and when it shows.
#include "ui/live/LiveView.h"

#include "ui/live/LiveTexts.h"

#include <QHelpEvent>
#include <QToolTip>

using vyrn::device::protocol::kGateCount;

namespace vyrn::ui {

using config::GateBounds;
using config::GateSpan;
using config::ShownFromLevel;

// Turns the model's state for one gate into tooltip text and shows it over the view. A tooltip
// event is mapped from the cursor position to a gate; showGateTip then collects the lines from
// gateFacts, passing the current drag level, and hands them to Qt as one text.
QStringList LiveView::gateFacts(int gate, std::optional<int> dropLevel) const
{
    QStringList facts;
    // Checked before any lookup, so a gate of -1 or kGateCount yields an empty list and the array
    // index below stays in range.
    if (!m_model.engineeringAvailable() || gate < 0 || gate >= kGateCount)
        return facts;
    const GateView view = m_model.gate(gate);
    const GateSpan span = GateBounds(gate, m_model.gateDistance());
    facts << LiveText::gateRow(gate, span.lower, span.upper);
    // Until a frame has come there is no energy line, but the threshold lines still show.
    if (m_model.hasFrame())
        facts << LiveText::energyIs(view.energy);
    if (!view.inRange)
        facts << LiveText::outOfRange();
    facts << (view.actualThreshold ? LiveText::moduleThresholdIs(*view.actualThreshold) : LiveText::moduleThresholdUnread());
    if (view.pendingThreshold) {
        const auto& levels = m_model.levelChoices();
        const bool tried = m_model.whatIfShown();
        facts << (levels ? LiveText::pendingThresholdAtLevel(*view.pendingThreshold,
                                                             ShownFromLevel(levels->levels[static_cast<std::size_t>(gate)]), tried)
                         : LiveText::pendingThresholdIs(*view.pendingThreshold, tried));
    }
    if (dropLevel)
        facts << LiveText::dropAtLevel(ShownFromLevel(*dropLevel), m_model.levelThreshold(gate, *dropLevel));
    return facts;
}

void LiveView::showGateTip(int gate, QPoint global, bool why)
{
    if (gate < 0) {
        QToolTip::hideText();
        return;
    }
    QStringList facts = gateFacts(gate, dragLevel());
    if (why)
        facts << LiveText::levelsNotCalibrated();
    // An empty list joins to empty text, which makes Qt hide the tip; otherwise it stays until the
    // cursor leaves this gate's column.
    QToolTip::showText(global, facts.join(QLatin1Char('\n')), this, gateColumn(gate));
}

bool LiveView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int gate = gateAt(help->pos());
        if (gate < 0) {
            QToolTip::hideText();
            // Left unaccepted, the event can still go on to the parent widget although true is
            // returned.
            event->ignore();
        } else {
            showGateTip(gate, help->globalPos());
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vyrn::ui
