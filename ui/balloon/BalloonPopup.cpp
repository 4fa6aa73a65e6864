// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonPopup.h"

#include "ui/balloon/BalloonStateMachine.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimerEvent>

namespace vyrn::ui {

// Turns Qt's window events into calls on the host, and keeps the two timers that the host starts
// and stops by the state machine's ids. The owner becomes the Qt parent and is watched through an
// event filter, so its hiding, minimising or blocking reaches the host as one call. The popup
// decides nothing itself and holds the host by plain pointer, so the host must outlive it.
BalloonPopup::BalloonPopup(QWidget* owner, BalloonPopupHost* host)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_host(host)
{
    setObjectName(QStringLiteral("BALLOONWND"));
    // Typing goes on in the field that showed the message.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends moves only while a button is down, and the host would not notice
    // a pointer that merely enters or hovers.
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Qt no longer erases the background before a paint event; filling the window is left to the
    // host.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    if (owner)
        owner->installEventFilter(this);
}

BalloonPopup::~BalloonPopup()
{
    // Also runs when Qt deletes the popup together with its owner, which is how the host learns
    // that its window is gone.
    m_host->popupDestroyed();
}

QBasicTimer* BalloonPopup::timer(int timerId)
{
    // Every id other than the countdown's selects the fade timer.
    return timerId == BalloonStateMachine::CountdownTimerId ? &m_countdownTimer : &m_fadeTimer;
}

const QBasicTimer* BalloonPopup::timer(int timerId) const
{
    return timerId == BalloonStateMachine::CountdownTimerId ? &m_countdownTimer : &m_fadeTimer;
}

void BalloonPopup::startBalloonTimer(int timerId, int periodMs)
{
    // Starting a QBasicTimer that already runs restarts it with the full period.
    timer(timerId)->start(periodMs, this);
}

void BalloonPopup::stopBalloonTimer(int timerId)
{
    timer(timerId)->stop();
}

bool BalloonPopup::isBalloonTimerActive(int timerId) const
{
    return timer(timerId)->isActive();
}

bool BalloonPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        // A minimised window stays "visible" to Qt, but its balloon must not float alone;
        // nor may it, always on top, cover a message box that now blocks its window.
        const bool hidden = event->type() == QEvent::Hide && !parentWidget()->isVisible();
        const bool minimised = event->type() == QEvent::WindowStateChange && parentWidget()->isMinimized();
        const bool blocked = event->type() == QEvent::WindowBlocked;
        if (hidden || minimised || blocked)
            m_host->popupOwnerHidden();
    }
    // The event is only watched; the owner still gets it.
    return QWidget::eventFilter(watched, event);
}

void BalloonPopup::timerEvent(QTimerEvent* event)
{
    // Qt hands out its own timer ids, so they are mapped back to the state machine's ids here.
    if (event->timerId() == m_countdownTimer.timerId())
        m_host->popupTimer(BalloonStateMachine::CountdownTimerId);
    else if (event->timerId() == m_fadeTimer.timerId())
        m_host->popupTimer(BalloonStateMachine::FadeTimerId);
    else
        QWidget::timerEvent(event);
}

void BalloonPopup::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    m_host->popupPointerMoved(event->position().toPoint());
}

void BalloonPopup::leaveEvent(QEvent* event)
{
    m_host->popupPointerLeft();
    QWidget::leaveEvent(event);
}

void BalloonPopup::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_host->popupButtonPressed();
}

void BalloonPopup::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_host->popupButtonReleased(event->position().toPoint());
}

void BalloonPopup::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_host->popupFocusLost();
}

void BalloonPopup::paintEvent(QPaintEvent*)
{
    m_host->popupPaint(this);
}

} // namespace vyrn::ui
