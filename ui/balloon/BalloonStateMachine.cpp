// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonStateMachine.h"

namespace vyrn::ui {

// Decides when the balloon shows, holds, fades and hides. Each event changes the queue and the
// flags at once and returns the actions the window has to carry out, so the caller must apply
// every result or the two drift apart. A request starts the countdown, the last message running
// out starts the fade, and the pointer over the balloon stops both until it leaves. The state is
// derived from three flags, and a visible balloon without a running timer is held.
BalloonStateMachine::State BalloonStateMachine::state() const
{
    if (!m_visible)
        return State::Hidden;
    if (m_fadeRunning)
        return State::Fading;
    if (m_countdownRunning)
        return State::CountingDown;
    return State::Held;
}

void BalloonStateMachine::SetDisplayTime(int milliseconds)
{
    m_displayTime = milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0;
}

void BalloonStateMachine::stopTimers(BalloonActions& a)
{
    a.stopCountdown = a.stopFade = true;
    // Also withdraws starts already noted in these actions, so a start has to be noted after this
    // call.
    a.startCountdown = a.startFade = false;
    m_countdownRunning = m_fadeRunning = false;
}

void BalloonStateMachine::startCountdown(BalloonActions& a)
{
    a.startCountdown = true;
    m_countdownRunning = true;
}

void BalloonStateMachine::startFade(BalloonActions& a)
{
    a.startFade = true;
    m_fadeRunning = true;
}

void BalloonStateMachine::hideAndEmpty(BalloonActions& a)
{
    // Leaves the timers alone; each caller stops them itself.
    a.hide = true;
    m_visible = false;
    m_queue.Clear();
}

BalloonActions BalloonStateMachine::ShowRequest(std::u16string_view title, std::u16string_view text,
                                                int kind)
{
    BalloonActions a;
    stopTimers(a);
    m_queue.Post(title, text, kind, m_displayTime);
    a.relayout = true;
    // The window keeps the keyboard focus where it was; the glue sees to that.
    a.show = true;
    m_visible = true;
    // The next pointer move then counts as entering and holds the new countdown, even if the
    // pointer was already there.
    m_pointerInside = false;
    m_closeHover = false;
    m_alpha = Opaque;
    a.windowAlpha = Opaque;
    startCountdown(a);
    return a;
}

BalloonActions BalloonStateMachine::CountdownTick()
{
    BalloonActions a;
    const BalloonQueue::TickResult tick = m_queue.CountDown(CountdownPeriodMs);
    // With the default 5000 ms a message lasts ten ticks of 500.
    if (tick.alive == 0) {
        a.stopCountdown = true;
        m_countdownRunning = false;
        // The window keeps its image, so the last messages fade out visibly.
        m_alpha = Opaque;
        startFade(a);
    } else if (tick.ranOut) {
        // Others are still alive, so the balloon is laid out again without the one that ran out.
        a.relayout = true;
    }
    return a;
}

BalloonActions BalloonStateMachine::FadeTick()
{
    BalloonActions a;
    m_alpha -= FadeStep;
    // Alpha goes 255, 238, 221 and so on to 17 after 14 ticks; the 15th reaches 0 and hides the
    // balloon.
    if (m_alpha > 0) {
        a.windowAlpha = m_alpha & 0xFF;
    } else {
        a.stopFade = true;
        m_fadeRunning = false;
        hideAndEmpty(a);
    }
    return a;
}

BalloonActions BalloonStateMachine::PointerMoved(balloon::Point pos)
{
    BalloonActions a;
    // After a complete fade alpha is 0, so a late move cannot bring the balloon back.
    if (!m_pointerInside && m_alpha > 0) {
        // Holds the countdown and cancels a fade in progress.
        stopTimers(a);
        m_alpha = Opaque;
        a.windowAlpha = Opaque;
        m_pointerInside = true;
    }
    const bool overClose = m_closeRect.contains(pos);
    if (overClose != m_closeHover) {
        m_closeHover = overClose;
        a.repaint = true;
    }
    return a;
}

BalloonActions BalloonStateMachine::PointerLeft()
{
    BalloonActions a;
    if (!m_pointerInside)
        return a;
    m_pointerInside = false;
    // A balloon closed under the pointer has nothing left to count down.
    if (!m_visible)
        return a;
    // A hold that cancelled a fade finds every item at 0; without new time the first tick would
    // start the fade again. 2000 ms give four ticks.
    m_queue.RaiseRemainingTo(LeaveFloorMs);
    startCountdown(a);
    return a;
}

BalloonActions BalloonStateMachine::ButtonPressed()
{
    BalloonActions a;
    a.raise = true;
    return a;
}

BalloonActions BalloonStateMachine::ButtonReleased(balloon::Point pos)
{
    BalloonActions a;
    // Only the place of the release counts, not where the button went down.
    if (!m_closeRect.contains(pos))
        return a;
    stopTimers(a);
    hideAndEmpty(a);
    return a;
}

BalloonActions BalloonStateMachine::FocusLost()
{
    BalloonActions a;
    if (!m_hideOnKillFocus)
        return a;
    a.stopCountdown = true;
    m_countdownRunning = false;
    m_alpha = Opaque;
    startFade(a);
    // The messages go now, while the window keeps its last image for the fade.
    m_queue.Clear();
    return a;
}

BalloonActions BalloonStateMachine::OwnerHidden()
{
    BalloonActions a;
    stopTimers(a);
    hideAndEmpty(a);
    return a;
}

BalloonActions BalloonStateMachine::Destroyed()
{
    BalloonActions a;
    stopTimers(a);
    m_visible = false;
    m_queue.Clear();
    return a;
}

} // namespace vyrn::ui
