// SPDX-License-Identifier: Apache-2.0
// The live window's texts, translated in the "LiveWindow" context.
#pragma once

#include <QString>

#include <optional>

namespace vyrn::ui::LiveText {
QString caption();
QString liveButton(); // the main window's button that opens the view
QString present();
QString absent();
QString waiting();
QString nearest(int gate, double lower, double upper);
QString noGate();
QString gate();
QString energy();
QString threshold();
QString aboveThreshold();
QString pendingThreshold();
QString outOfRange();
QString noEngineering();
QString historyTitle();
QString presenceLane();
QString whatIfLane(); // a replay's presence under the values chosen there
QString whatIfThreshold();
QString strongestLane();
QString logScale();
QString record();
QString stopRecording();
// The recording indicator, and the summary when it stops; durations in milliseconds.
QString recordingNow(qint64 elapsedMs, int frames, const QString& file);
QString recorded(int frames, qint64 durationMs, const QString& file);
// The farthest range as the module holds it, and as Apply would write it.
QString moduleRange(int rangeIndex, double gateDistance);
QString moduleRangeUnknown();
QString rangeAfterApply(int rangeIndex, double gateDistance);
QString separator();
// Presence held while no gate detects: the module counts down its absence delay.
QString holding(double secondsLeft);
// When the hold began before the view's first frame: the most it can still take.
QString holdingAtMost(double secondsLeft);
QString holdingDelayUnknown();
QString recordFailed();
QString calibrate();
QString calibrateIntro();
QString measuringTime();
QString secondsSuffix();
QString measuring();
// Before measuring, counting down the seconds left to leave the room.
QString measuringStartsIn(int seconds);
QString cancel();
QString proposalTitle();
QString proposalIntro(int frames);
QString proposalRefused(int frames);
QString fieldPresence(int presence, int frames);
QString fieldGate(int gate, double lower, double upper, int energy, int factor, int background);
QString measureAgain();
QString gateRow(int gate, double lower, double upper);
QString measuredMaximum();
QString level(int shownLevel);
QString accept();
QString reject();
QString calibrationSaved();
QString calibrationFailed();
QString noFrames();
QString readFailed();
QString disconnected();
// The module went away: the view waits for it (`cause`, when known, says why).
QString moduleGoneWaiting(const QString& cause);
// Another module answered on the port; serial numbers where the modules give them.
QString anotherModule(std::optional<unsigned> found, std::optional<unsigned> watched);
QString csvFilter();
// The chart to a screen reader, and why the view could not start.
QString chartName();
QString gateAgainstThreshold(int gate, int energy, int threshold, bool above);
QString gateWithoutThreshold(int gate, int energy);
QString gateBeyondRange(int gate, int energy);
// A gate of a module without energies: its threshold alone.
QString gateThresholdOnly(int gate, int threshold, bool inRange);
QString notAnswering();
// A gate's tooltip, the last minute's axes, and the pause.
QString energyIs(int energy);
QString moduleThresholdIs(int threshold);
QString moduleThresholdUnread();
// `tried`: in a replay, the threshold its what-if runs with.
QString pendingThresholdAtLevel(int threshold, int shownLevel, bool tried = false);
QString pendingThresholdIs(int threshold, bool tried = false);
QString dropAtLevel(int shownLevel, int threshold);
// Why a marker does not move while the ten rows are the same.
QString levelsNotCalibrated();
QString thresholdLine();
QString secondsAgo(int seconds);
QString now();
QString pause();
QString resume();
// Exporting a plot, and the replay of a recording.
QString exportPlot();
QString plotFilter();
QString exportFailed();
QString openRecording();
QString openFailed();
QString replayCaption(const QString& file);
QString rewind();
QString play();
QString speed();
QString stepFrame();
QString delayLabel();
QString useTheseValues();
QString replayPosition(int shown, int frames, const QString& time, int gaps);
QString endOfRecording();
QString nobodyAtAll();
QString replayComparison(const QString& module, const QString& values, int differingFrames);
} // namespace vyrn::ui::LiveText
