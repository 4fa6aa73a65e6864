// SPDX-License-Identifier: Apache-2.0
#include "ui/balloon/BalloonStateMachine.h"

#include <gtest/gtest.h>

using vyrn::ui::BalloonActions;
using vyrn::ui::BalloonItem;
using vyrn::ui::BalloonStateMachine;
namespace balloon = vyrn::ui::balloon;

using State = BalloonStateMachine::State;
using balloon::Point;
using balloon::Rect;

namespace {

// Plays the part of the window and its timers: a test shows messages, hands out ticks and pointer
// events itself, and so decides exactly how much time passes. The answers come back as
// BalloonActions, which say what a window would have to do, while m keeps the state and the queue
// between calls.
class BalloonTiming : public ::testing::Test
{
protected:
    // There is no layout here to place the close button, so its rectangle is given by hand as
    // left, top, right, bottom. kOnClose (190, 40) falls inside it and kOnBody (60, 40) to the
    // left of it.
    BalloonTiming() { m.SetCloseRect(Rect{186, 32, 206, 52}); }

    BalloonActions show(std::u16string_view title, std::u16string_view text, int kind = 3)
    {
        return m.ShowRequest(title, text, kind);
    }
    // Runs `n` ticks and returns the actions of the last one.
    BalloonActions countdown(int n)
    {
        BalloonActions last;
        for (int i = 0; i < n; ++i)
            last = m.CountdownTick();
        // Actions of the earlier ticks are dropped, so a test that expects something on one exact
        // tick splits the run, as in countdown(5) followed by countdown(1).
        return last;
    }
    BalloonActions fade(int n)
    {
        BalloonActions last;
        for (int i = 0; i < n; ++i)
            last = m.FadeTick();
        return last;
    }
    // Index 0 is the top, newest message. The pointer from At is dereferenced directly, so i must
    // be below Count().
    const BalloonItem& item(int i) { return *m.queue().At(i); }

    BalloonStateMachine m;
};

const Point kOnClose{190, 40};
const Point kOnBody{60, 40};

} // namespace

TEST_F(BalloonTiming, ShowRequestShowsOpaqueAndStartsTheCountdown)
{
    const BalloonActions a = show(u"Input Error", u"Invalid character 'x'");
    // A show may arrive during a countdown or a fade, so both timers are told to stop before the
    // countdown starts afresh, even on the first show.
    EXPECT_TRUE(a.stopCountdown && a.stopFade);
    EXPECT_TRUE(a.relayout && a.show && a.startCountdown);
    EXPECT_FALSE(a.hide || a.startFade);
    EXPECT_EQ(a.windowAlpha, 255);
    EXPECT_EQ(m.state(), State::CountingDown);
    ASSERT_EQ(m.queue().Count(), 1);
    EXPECT_EQ(item(0).Remaining, 5000u);
    EXPECT_EQ(item(0).Kind, 3);
}

TEST_F(BalloonTiming, SameTitleAndTextKeepOneItem)
{
    show(u"Input Error", u"Invalid character 'x'", 3);
    // Three ticks of 500 bring the message down to 3500, so finding 5000 below proves that the
    // repeat refilled it.
    countdown(3);
    show(u"Input Error", u"Invalid character 'x'", 1);
    ASSERT_EQ(m.queue().Count(), 1);
    EXPECT_EQ(item(0).Kind, 1);
    EXPECT_EQ(item(0).Remaining, 5000u);

    // Another text (or a title differing only in case) is another message, newest on top.
    show(u"Input Error", u"Invalid character 'y'");
    show(u"input error", u"Invalid character 'y'");
    ASSERT_EQ(m.queue().Count(), 3);
    EXPECT_EQ(item(0).Title, u"input error");
    EXPECT_EQ(item(1).Text, u"Invalid character 'y'");
    EXPECT_EQ(item(2).Text, u"Invalid character 'x'");

    // Refreshing an older message brings it to the top.
    show(u"Input Error", u"Invalid character 'x'");
    EXPECT_EQ(item(0).Text, u"Invalid character 'x'");
    EXPECT_EQ(m.queue().Count(), 3);
}

TEST_F(BalloonTiming, TwoMessagesTwoSecondsApart)
{
    show(u"Data Invalid", u"first");
    // After four ticks the first message has 3000 left, and the second then starts with 5000. Five
    // more ticks leave 500 and 2500, so the sixth ends only the first.
    EXPECT_FALSE(countdown(4).relayout);
    show(u"Data Invalid", u"second");

    // The first one's tenth tick: it runs out and the balloon shrinks to the second.
    EXPECT_FALSE(countdown(5).relayout);
    const BalloonActions sixth = countdown(1);
    EXPECT_TRUE(sixth.relayout);
    EXPECT_FALSE(sixth.startFade);
    // A message that has run out stays in the queue with 0 left. Count() still includes it,
    // AliveCount() does not.
    EXPECT_EQ(item(1).Remaining, 0u);
    EXPECT_EQ(m.queue().AliveCount(), 1);

    // The second runs out four ticks later; the balloon fades out still showing it.
    EXPECT_FALSE(countdown(3).startFade);
    const BalloonActions last = countdown(1);
    EXPECT_TRUE(last.stopCountdown && last.startFade);
    // A relayout here would take the last message off the balloon while it is still visible, so
    // both items stay queued during the fade.
    EXPECT_FALSE(last.relayout);
    EXPECT_EQ(m.state(), State::Fading);
    EXPECT_EQ(m.queue().Count(), 2);
}

TEST_F(BalloonTiming, DisplayTimeIsRoundedUpToWholeTicks)
{
    m.SetDisplayTime(1200);
    show(u"t", u"x");
    // 1200 is 2.4 ticks of 500: two ticks leave 200 and the third ends it.
    EXPECT_FALSE(countdown(2).startFade);
    EXPECT_TRUE(countdown(1).startFade);

    // A negative time becomes 0 instead of wrapping round to a huge unsigned value.
    m.SetDisplayTime(-5);
    EXPECT_EQ(m.DisplayTime(), 0u);
}

TEST_F(BalloonTiming, RunOutMessageShownAgainComesBackWithTheFullTime)
{
    m.SetDisplayTime(1000);
    show(u"t", u"a");
    show(u"t", u"b");
    countdown(1);
    // The new time applies only to messages shown from now on. That is why b keeps its 500 and
    // ends on the next tick, while a is refilled to 5000.
    m.SetDisplayTime(5000);
    show(u"t", u"a"); // a: 500 left, refreshed; b: 500 left
    countdown(1);     // b runs out
    EXPECT_EQ(m.queue().AliveCount(), 1);
    show(u"t", u"b");
    ASSERT_EQ(m.queue().Count(), 2);
    EXPECT_EQ(item(0).Text, u"b");
    EXPECT_EQ(item(0).Remaining, 5000u);
    EXPECT_EQ(m.queue().AliveCount(), 2);
}

TEST_F(BalloonTiming, FadeTakesFifteenTicksThenHidesAndEmpties)
{
    show(u"t", u"x");
    countdown(10);
    ASSERT_EQ(m.state(), State::Fading);
    for (int tick = 1; tick <= 14; ++tick) {
        const BalloonActions a = m.FadeTick();
        // 255 is 15 steps of 17, so the alpha goes 238, 221 and so on down to 17 at tick 14. The
        // fifteenth tick would reach 0 and hides instead, reporting -1, which means no alpha
        // change.
        EXPECT_EQ(a.windowAlpha, 255 - 17 * tick) << "tick " << tick;
        EXPECT_FALSE(a.hide);
    }
    const BalloonActions last = m.FadeTick();
    EXPECT_TRUE(last.hide && last.stopFade);
    EXPECT_EQ(last.windowAlpha, -1);
    EXPECT_EQ(m.state(), State::Hidden);
    EXPECT_EQ(m.queue().Count(), 0);
}

TEST_F(BalloonTiming, ShowDuringTheFadeMakesItOpaqueAndCountsDownAgain)
{
    show(u"t", u"x");
    countdown(10);
    fade(5);
    EXPECT_EQ(m.Alpha(), 255 - 5 * 17);
    const BalloonActions a = show(u"t", u"y");
    EXPECT_TRUE(a.stopFade && a.startCountdown);
    EXPECT_EQ(a.windowAlpha, 255);
    EXPECT_EQ(m.Alpha(), 255);
    EXPECT_EQ(m.state(), State::CountingDown);
}

TEST_F(BalloonTiming, PointerHoldsAFadingBalloonAndLeavingGivesTwoSeconds)
{
    m.SetDisplayTime(1000);
    show(u"t", u"a");
    countdown(1);
    show(u"t", u"b");
    // a enters with 500 and b with 1000. The first tick ends a, the second ends b and starts the
    // fade.
    countdown(2); // a ran out first, then b: fading
    fade(3);
    ASSERT_EQ(m.state(), State::Fading);

    const BalloonActions over = m.PointerMoved(kOnBody);
    EXPECT_TRUE(over.stopCountdown && over.stopFade);
    EXPECT_EQ(over.windowAlpha, 255);
    EXPECT_EQ(m.state(), State::Held);
    EXPECT_TRUE(m.PointerInside());
    // Moving on inside changes nothing.
    const BalloonActions again = m.PointerMoved({61, 41});
    EXPECT_FALSE(again.stopFade || again.repaint || again.windowAlpha >= 0);

    const BalloonActions left = m.PointerLeft();
    EXPECT_TRUE(left.startCountdown);
    EXPECT_EQ(m.state(), State::CountingDown);
    // Leaving raises each message to at least 2000, which is four ticks, even one that had already
    // reached 0.
    EXPECT_EQ(item(0).Remaining, 2000u);
    EXPECT_EQ(item(1).Remaining, 2000u); // run out before, counted again
    EXPECT_FALSE(countdown(3).startFade);
    EXPECT_TRUE(countdown(1).startFade);
}

TEST_F(BalloonTiming, LeavingKeepsLongerTimesAsTheyAre)
{
    show(u"t", u"a");
    m.PointerMoved(kOnBody);
    m.PointerLeft();
    // 5000 is above the 2000 minimum, so leaving does not shorten it.
    EXPECT_EQ(item(0).Remaining, 5000u);
    // A leave without a hold does nothing.
    EXPECT_FALSE(m.PointerLeft().startCountdown);
}

TEST_F(BalloonTiming, CloseButtonHoverRepaintsOnlyOnCrossing)
{
    show(u"t", u"a");
    EXPECT_FALSE(m.PointerMoved(kOnBody).repaint);
    EXPECT_TRUE(m.PointerMoved(kOnClose).repaint);
    EXPECT_TRUE(m.CloseHover());
    EXPECT_FALSE(m.PointerMoved({191, 41}).repaint);
    // The rectangle covers x from 186 up to 205, so 206 already counts as leaving the button.
    EXPECT_TRUE(m.PointerMoved({206, 40}).repaint); // right edge is outside
    EXPECT_FALSE(m.CloseHover());
}

TEST_F(BalloonTiming, ReleaseOnCloseButtonHidesAtOnce)
{
    show(u"t", u"a");
    m.PointerMoved(kOnClose);
    EXPECT_TRUE(m.ButtonPressed().raise);
    // The point of release decides, not the last hover: the pointer was last reported over the
    // button, yet a release on the body closes nothing.
    const BalloonActions elsewhere = m.ButtonReleased(kOnBody);
    EXPECT_FALSE(elsewhere.hide);
    EXPECT_EQ(m.queue().Count(), 1);

    const BalloonActions a = m.ButtonReleased(kOnClose);
    EXPECT_TRUE(a.hide && a.stopCountdown && a.stopFade);
    EXPECT_FALSE(a.startFade);
    EXPECT_EQ(m.state(), State::Hidden);
    EXPECT_EQ(m.queue().Count(), 0);
    // The pointer then leaving the hidden balloon starts nothing.
    EXPECT_FALSE(m.PointerLeft().startCountdown);
    EXPECT_FALSE(m.PointerInside());
}

TEST_F(BalloonTiming, FocusLossFadesOnlyWhenAsked)
{
    show(u"t", u"a");
    m.SetHideOnKillFocus(false);
    const BalloonActions off = m.FocusLost();
    EXPECT_FALSE(off.startFade || off.stopCountdown);
    EXPECT_EQ(m.state(), State::CountingDown);

    m.SetHideOnKillFocus(true);
    const BalloonActions on = m.FocusLost();
    EXPECT_TRUE(on.stopCountdown && on.startFade);
    EXPECT_EQ(m.state(), State::Fading);
    // Unlike a fade after running out, this one empties the queue at its start, not at its end.
    EXPECT_EQ(m.queue().Count(), 0);
}

TEST_F(BalloonTiming, OwnerHiddenAndDestroyedEmptyTheQueue)
{
    show(u"t", u"a");
    const BalloonActions hidden = m.OwnerHidden();
    EXPECT_TRUE(hidden.hide && hidden.stopCountdown && hidden.stopFade);
    EXPECT_EQ(m.queue().Count(), 0);

    // Hiding the owner is not final: a later show fills the queue again, which gives Destroyed
    // something to clear.
    show(u"t", u"b");
    m.Destroyed();
    EXPECT_EQ(m.queue().Count(), 0);
    EXPECT_EQ(m.state(), State::Hidden);
}
