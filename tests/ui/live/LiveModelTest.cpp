// SPDX-License-Identifier: Apache-2.0
// What the live view shows, checked on its model: bars, markers, range, presence, history
// and the scales.
#include "ui/live/LiveModel.h"

#include <gtest/gtest.h>

#include <optional>

using vyrn::config::DeviceSettings;
using vyrn::config::GateRow;
using vyrn::config::kDefaultThresholdRow;
using vyrn::device::protocol::kNoGate;
using vyrn::ui::GateEnergies16;
using vyrn::ui::GateView;
using vyrn::ui::HistoryPoint;
using vyrn::ui::LiveFrame;
using vyrn::ui::LiveModel;

namespace {

LiveFrame Frame(std::uint8_t presence, std::uint8_t nearest, GateEnergies16 energy)
{
    LiveFrame frame;
    frame.engineering = true;
    frame.presence = presence;
    frame.nearestGate = nearest;
    frame.energy = energy;
    return frame;
}

DeviceSettings Pending(int range, GateRow thresholds)
{
    DeviceSettings settings;
    settings.MAX_RANGE_IDX = range;
    settings.INACTIVE_FRAME_NUM = 17;
    settings.threshold = thresholds;
    return settings;
}

constexpr GateRow kLowRow = {70000, 9000, 1500, 900, 800, 800, 800, 700,
                             600, 600, 600, 600, 600, 590, 590, 490};

TEST(LiveModelTest, BarsAndMarkersFollowTheFrameAndBothThresholdRows)
{
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 3);
    model.setPendingSettings(Pending(5, kLowRow));
    model.addFrame(Frame(1, 2, {20000, 7000, 1200, 500, 600, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65535}), 0.0);

    struct Expected
    {
        int gate;
        std::uint16_t energy, actual, pending;
        bool inRange, detecting, nearest;
    };
    const Expected table[] = {
        {0, 20000, 60000, 4464, true, false, false}, // 70000 reaches the module as 4464
        {1, 7000, 6000, 9000, true, true, false},
        {2, 1200, 1000, 1500, true, true, true},
        {3, 500, 600, 900, true, false, false},
        {4, 600, 550, 800, false, false, false}, // above its threshold, beyond the range
        {15, 65535, 290, 490, false, false, false},
    };
    for (const Expected& e : table) {
        const GateView view = model.gate(e.gate);
        EXPECT_EQ(view.energy, e.energy) << e.gate;
        EXPECT_EQ(view.actualThreshold, e.actual) << e.gate;
        EXPECT_EQ(view.pendingThreshold, e.pending) << e.gate;
        EXPECT_EQ(view.inRange, e.inRange) << e.gate;
        EXPECT_EQ(view.detecting, e.detecting) << e.gate;
        EXPECT_EQ(view.nearest, e.nearest) << e.gate;
    }
    EXPECT_TRUE(model.present());
    EXPECT_EQ(model.nearestGate(), 2);
    EXPECT_DOUBLE_EQ(model.nearestSpan().lower, 1.5);
    EXPECT_DOUBLE_EQ(model.nearestSpan().upper, 2.25);
}

TEST(LiveModelTest, RangeComesFromTheModuleOnceReadAndFromTheBoxesBefore)
{
    LiveModel model;
    EXPECT_EQ(model.rangeIndex(), 15);
    model.setPendingSettings(Pending(5, kDefaultThresholdRow));
    EXPECT_EQ(model.rangeIndex(), 5);
    EXPECT_FALSE(model.gate(6).inRange);
    model.setActualThresholds(kDefaultThresholdRow, 31); // past the last gate: all sixteen
    EXPECT_EQ(model.rangeIndex(), 15);
    EXPECT_TRUE(model.gate(15).inRange);
    model.clearActualThresholds();
    EXPECT_EQ(model.rangeIndex(), 5);
    // Without the module's values nothing is marked as detecting.
    model.addFrame(Frame(1, 0, {65535}), 0);
    EXPECT_FALSE(model.gate(0).detecting);
    EXPECT_EQ(model.gate(0).actualThreshold, std::nullopt);
}

TEST(LiveModelTest, NoDetectingGateAndNoFrameYet)
{
    LiveModel model;
    EXPECT_FALSE(model.hasFrame());
    EXPECT_EQ(model.nearestGate(), -1);
    model.addFrame(Frame(1, kNoGate, {}), 0); // still present while the delay runs
    EXPECT_TRUE(model.present());
    EXPECT_EQ(model.nearestGate(), -1);
    model.addFrame(Frame(0, 16, {}), 0.3); // a gate number the module cannot have
    EXPECT_EQ(model.nearestGate(), -1);
    EXPECT_EQ(model.frameCount(), 2u);
}

// Presence with no detecting gate: the module is counting its absence delay down. With a
// delay of 4 frames it reports three such frames and falls in the fourth; the view counts
// down 0.9, 0.6 and 0.3 s. A detecting gate starts the count again.
TEST(LiveModelTest, HoldingCountsTheModulesAbsenceDelayDown)
{
    LiveModel model;
    DeviceSettings held = Pending(2, kDefaultThresholdRow);
    held.INACTIVE_FRAME_NUM = 4;
    model.setActualSettings(held);
    model.setPendingSettings(Pending(2, kDefaultThresholdRow)); // 17 in the boxes: not in force

    struct Step
    {
        std::uint8_t presence, nearest;
        bool holding;
        std::optional<double> left;
    };
    const Step steps[] = {
        {0, kNoGate, false, std::nullopt},
        {1, 1, false, std::nullopt}, // somebody at gate 1
        {1, kNoGate, true, 0.9},
        {1, kNoGate, true, 0.6},
        {1, 2, false, std::nullopt}, // back again: the count starts anew
        {1, kNoGate, true, 0.9},
        {1, kNoGate, true, 0.6},
        {1, kNoGate, true, 0.3},
        {0, kNoGate, false, std::nullopt}, // the fourth quiet frame: absence
    };
    double time = 0;
    for (const Step& step : steps) {
        model.addFrame(Frame(step.presence, step.nearest, {}), time += 0.3);
        EXPECT_EQ(model.holding(), step.holding) << time;
        ASSERT_EQ(model.holdingSecondsLeft().has_value(), step.left.has_value()) << time;
        if (step.left) {
            EXPECT_NEAR(*model.holdingSecondsLeft(), *step.left, 1e-9) << time;
        }
    }

    EXPECT_FALSE(model.holdingLeftIsAtMost());

    // Before the module's values are read holding is told without a number: the boxes'
    // delay is not in force until Apply.
    LiveModel unread;
    unread.setPendingSettings(Pending(2, kDefaultThresholdRow));
    unread.addFrame(Frame(1, kNoGate, {}), 0);
    EXPECT_TRUE(unread.holding());
    EXPECT_EQ(unread.holdingSecondsLeft(), std::nullopt);

    // A hold already running at the first frame has run longer than counted: what is left
    // is the most there can be, until a detecting frame starts a count from its beginning.
    LiveModel late;
    late.setActualSettings(held);
    late.addFrame(Frame(1, kNoGate, {}), 0.3);
    EXPECT_NEAR(late.holdingSecondsLeft().value_or(-1), 0.9, 1e-9);
    EXPECT_TRUE(late.holdingLeftIsAtMost());
    late.addFrame(Frame(1, 1, {}), 0.6);
    late.addFrame(Frame(1, kNoGate, {}), 0.9);
    EXPECT_NEAR(late.holdingSecondsLeft().value_or(-1), 0.9, 1e-9);
    EXPECT_FALSE(late.holdingLeftIsAtMost());
}

TEST(LiveModelTest, ModuleRangeAndTheBoxesRange)
{
    LiveModel model;
    EXPECT_EQ(model.actualRangeIndex(), std::nullopt);
    EXPECT_EQ(model.pendingRangeIndex(), std::nullopt);
    model.setPendingSettings(Pending(5, kDefaultThresholdRow));
    EXPECT_EQ(model.pendingRangeIndex(), 5);
    DeviceSettings held = Pending(20, kDefaultThresholdRow);
    model.setActualSettings(held);
    EXPECT_EQ(model.actualRangeIndex(), 20); // as the module holds it
    EXPECT_EQ(model.rangeIndex(), 15);       // and as far as gates go
    EXPECT_TRUE(model.showsGates());
}

TEST(LiveModelTest, HistoryKeepsTheLastMinuteAndTheGateNearestToDetecting)
{
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 2);
    // 150 s of frames (every 0.5 s: exact times); gate 0 has the most energy but gate 2 is nearer its threshold, and
    // gate 5 (beyond the range) is ignored.
    for (int i = 0; i < 300; ++i)
        model.addFrame(Frame(i >= 250, 2, {30000, 3000, 1500, 0, 0, 60000}), i * 0.5);
    const auto& history = model.history();
    ASSERT_FALSE(history.empty());
    EXPECT_DOUBLE_EQ(history.back().time, 149.5);
    EXPECT_DOUBLE_EQ(history.front().time, 89.5); // a minute back, both ends included
    EXPECT_EQ(history.back().strongestGate, 2);
    EXPECT_EQ(history.back().energy, 1500);
    EXPECT_DOUBLE_EQ(history.back().ratio, 1.5);
    EXPECT_TRUE(history.back().present);
    EXPECT_FALSE(history.front().present);
}

// A flood of reports (here 20000 a second for two minutes, on a fake clock) keeps no more
// than the module's own rate does: the history is bounded by time, and each slot keeps the
// presence and the strongest frame that fell into it.
TEST(LiveModelTest, FloodOfFramesKeepsTheHistoryBoundedByTime)
{
    LiveModel model;
    model.setActualThresholds(kDefaultThresholdRow, 2);
    std::size_t largest = 0;
    const int perSecond = 20000;
    for (int i = 0; i < 120 * perSecond; ++i) {
        // One frame in 1000 has presence and gate 1 far above its threshold.
        const bool burst = i % 1000 == 500;
        model.addFrame(Frame(burst, 1, {100, std::uint16_t(burst ? 30000 : 100), 100}), double(i) / perSecond);
        largest = std::max(largest, model.history().size());
    }
    EXPECT_LE(largest, 602u);
    const auto& history = model.history();
    EXPECT_GE(history.size(), 599u);
    EXPECT_NEAR(history.back().time - history.front().time, 60.0, 0.2);
    // A burst every 50 ms: every 0.1 s slot holds one, with its presence and its gate.
    for (const HistoryPoint& point : history) {
        EXPECT_TRUE(point.present) << point.time;
        EXPECT_EQ(point.strongestGate, 1) << point.time;
        EXPECT_EQ(point.energy, 30000) << point.time;
    }

    // A clock that steps back does not make it grow either.
    for (int i = 0; i < 5000; ++i)
        model.addFrame(Frame(0, 0, {}), 100.0 - i * 0.2);
    EXPECT_LE(model.history().size(), 602u);
}

TEST(LiveModelTest, PresenceOnlyModuleHasNoEnergies)
{
    LiveModel model;
    model.setEngineeringAvailable(false);
    LiveFrame basic;
    basic.presence = 1;
    basic.nearestGate = 1;
    model.addFrame(basic, 0);
    EXPECT_TRUE(model.present());
    EXPECT_EQ(model.nearestGate(), 1);
    EXPECT_EQ(model.gate(1).energy, 0);
    EXPECT_EQ(model.history().back().strongestGate, -1);
    EXPECT_TRUE(model.history().back().present);
}

TEST(LiveModelTest, LogarithmicScaleByDefaultLinearOnRequest)
{
    LiveModel model;
    EXPECT_EQ(model.scale(), LiveModel::Scale::Logarithmic);
    const std::pair<double, double> logPositions[] = {
        {0, 0}, {10, 0}, {100, 0.25}, {1000, 0.5}, {10000, 0.75}, {100000, 1}};
    for (const auto& [value, position] : logPositions)
        EXPECT_NEAR(model.position(value), position, 1e-12) << value;
    EXPECT_EQ(model.ticks(), (std::vector<double>{10, 100, 1000, 10000, 100000}));

    model.setScale(LiveModel::Scale::Linear);
    GateRow flat{};
    flat.fill(400);
    model.setActualThresholds(flat, 15);
    model.addFrame(Frame(1, 0, {1200}), 0);
    EXPECT_DOUBLE_EQ(model.linearTop(), 2000);
    EXPECT_EQ(model.ticks(), (std::vector<double>{0, 500, 1000, 1500, 2000}));
    EXPECT_DOUBLE_EQ(model.position(1000), 0.5);
    // Noise below the top keeps the scale; a quiet field lowers it.
    model.addFrame(Frame(1, 0, {900}), 0.3);
    EXPECT_DOUBLE_EQ(model.linearTop(), 2000);
    model.addFrame(Frame(0, kNoGate, {100}), 0.6);
    EXPECT_DOUBLE_EQ(model.linearTop(), 500);
    EXPECT_EQ(model.ticks(), (std::vector<double>{0, 100, 200, 300, 400, 500}));
    model.addFrame(Frame(1, 0, {60000}), 0.9);
    EXPECT_DOUBLE_EQ(model.linearTop(), 100000);
}

} // namespace
