// SPDX-License-Identifier: Apache-2.0
// The balloon's timed rules as a state machine: each event updates the queue and the
// balloon's state and answers what the window must do. Time comes in as tick events.
#pragma once

#include "ui/balloon/BalloonGeometry.h"
#include "ui/balloon/BalloonQueue.h"

#include <cstdint>
#include <string_view>

namespace vyrn::ui {

// What the window must do after an event, carried out in the order of the fields.
struct BalloonActions
{
    bool stopCountdown = false;
    bool stopFade = false;
    bool hide = false;
    bool relayout = false;
    bool show = false;
    int windowAlpha = -1; // uniform window alpha to set, 0..255; -1 leaves it
    bool repaint = false;
    bool raise = false;
    bool startCountdown = false;
    bool startFade = false;
};

class BalloonStateMachine
{
public:
    enum class State {
        Hidden,
        CountingDown,
        Held,
        Fading
    };

    static constexpr int CountdownTimerId = 1;
    static constexpr int FadeTimerId = 2;
    static constexpr std::uint32_t CountdownPeriodMs = 500;
    static constexpr std::uint32_t FadePeriodMs = 100;
    static constexpr int FadeStep = 17;                 // 255 / 17: fully faded after 15 ticks
    static constexpr std::uint32_t LeaveFloorMs = 2000; // time every message keeps after a hold
    static constexpr int Opaque = 255;

    BalloonActions ShowRequest(std::u16string_view title, std::u16string_view text, int kind);
    BalloonActions CountdownTick();
    BalloonActions FadeTick();
    BalloonActions PointerMoved(balloon::Point pos);
    BalloonActions PointerLeft();
    BalloonActions ButtonPressed();
    BalloonActions ButtonReleased(balloon::Point pos);
    BalloonActions FocusLost();
    BalloonActions OwnerHidden();
    BalloonActions Destroyed();

    // Set by every layout pass.
    void SetCloseRect(const balloon::Rect& rect) { m_closeRect = rect; }
    const balloon::Rect& CloseRect() const { return m_closeRect; }

    // Applies from the next show request; a negative time counts as 0.
    void SetDisplayTime(int milliseconds);
    std::uint32_t DisplayTime() const { return m_displayTime; }
    // Applies from the next focus loss.
    void SetHideOnKillFocus(bool on) { m_hideOnKillFocus = on; }
    bool HideOnKillFocus() const { return m_hideOnKillFocus; }

    int Alpha() const { return m_alpha; }
    bool PointerInside() const { return m_pointerInside; }
    bool CloseHover() const { return m_closeHover; }
    State state() const;

    BalloonQueue& queue() { return m_queue; }
    const BalloonQueue& queue() const { return m_queue; }

private:
    void stopTimers(BalloonActions& a);
    void startCountdown(BalloonActions& a);
    void startFade(BalloonActions& a);
    void hideAndEmpty(BalloonActions& a);

    BalloonQueue m_queue;
    std::uint32_t m_displayTime = 5000;
    bool m_hideOnKillFocus = true;
    int m_alpha = Opaque;
    bool m_pointerInside = false;
    bool m_closeHover = false;
    balloon::Rect m_closeRect;
    bool m_visible = false;
    bool m_countdownRunning = false;
    bool m_fadeRunning = false;
};

} // namespace vyrn::ui
