// SPDX-License-Identifier: Apache-2.0
#include "ui/live/LiveTexts.h"

#include <QCoreApplication>

#include <algorithm>

namespace vyrn::ui {

namespace {
// The context must match the one the translations are filed under, or the English source text
// comes back. The lookup runs at each call, so a translator installed later takes effect the next
// time a text is asked for.
QString tr(const char* text)
{
    return QCoreApplication::translate("LiveWindow", text);
}
// m:ss, or h:mm:ss from an hour on.
QString durationText(qint64 ms)
{
    // Negative times count as 0, and part seconds are cut off: 59999 ms shows as 0:59.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as 1:02:05. Minutes are
    // padded only in this form; 75 seconds show as 1:15.
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
}

// Range index k reaches (k + 1) gate distances: the range list's choice k.
QString rangeText(int rangeIndex, double gateDistance)
{
    // Index 7 at 0.75 m gives "6.00 m (gate 7)". The index is not clamped, so a module holding 31
    // is shown as 24.00 m, and -1 as 0.00 m.
    return QCoreApplication::translate("LiveWindow", "%1 m (gate %2)")
        .arg((rangeIndex + 1) * gateDistance, 0, 'f', 2)
        .arg(rangeIndex);
}
} // namespace

namespace LiveText {
QString caption() { return tr("VyrnM1 Live View"); }
QString liveButton() { return tr("Live…"); }
QString present() { return tr("PRESENT"); }
QString absent() { return tr("NOBODY"); }
QString waiting() { return tr("Waiting for the module…"); }
QString nearest(int gate, double lower, double upper)
{
    // Bounds are in metres with two decimals: 2.25 and 3 read "2.25–3.00 m".
    return tr("Nearest: gate %1, %2–%3 m").arg(gate).arg(lower, 0, 'f', 2).arg(upper, 0, 'f', 2);
}
QString noGate() { return tr("Nearest: no gate detects"); }
QString gate() { return tr("Gate"); }
QString energy() { return tr("Energy"); }
QString aboveThreshold() { return tr("Above threshold"); }
QString threshold() { return tr("Module threshold"); }
QString pendingThreshold() { return tr("Threshold after Apply"); }
QString outOfRange() { return tr("Beyond range"); }
QString noEngineering()
{
    return tr("This module sends no engineering reports (protocol version 1): presence only.");
}
QString historyTitle() { return tr("Last minute"); }
QString presenceLane() { return tr("Presence"); }
QString whatIfLane() { return tr("With these values"); }
QString whatIfThreshold() { return tr("Threshold tried"); }
QString strongestLane() { return tr("Strongest gate / threshold"); }
QString logScale() { return tr("Logarithmic scale"); }
QString record() { return tr("Record…"); }
QString stopRecording() { return tr("Stop recording"); }
QString recordingNow(qint64 elapsedMs, int frames, const QString& file)
{
    // The file name goes in last: a chained arg() after it would also replace a marker such as %1
    // inside the name.
    return tr("● REC %1 · %2 frames · %3").arg(durationText(elapsedMs)).arg(frames).arg(file);
}
QString recorded(int frames, qint64 durationMs, const QString& file)
{
    // The two-argument arg() fills both markers in one pass, so the name cannot be mistaken for a
    // marker here either.
    return tr("Recorded %1 frames in %2 to %3").arg(frames).arg(durationText(durationMs), file);
}
QString moduleRange(int rangeIndex, double gateDistance)
{
    // rangeText() has already filled its own markers, so its result goes in as plain text.
    return tr("Module: range %1").arg(rangeText(rangeIndex, gateDistance));
}
QString moduleRangeUnknown() { return tr("Module: range not read"); }
QString rangeAfterApply(int rangeIndex, double gateDistance)
{
    return tr("after Apply: range %1").arg(rangeText(rangeIndex, gateDistance));
}
QString separator() { return QStringLiteral("  ·  "); }
// For a hold whose start was seen, where the frames counted give the exact wait.
QString holding(double secondsLeft) { return tr("holding: absence after %1 s").arg(secondsLeft, 0, 'f', 1); }
// For the case LiveModel::holdingLeftIsAtMost() reports: the hold began before the first frame, so
// the seconds are an upper bound and the wording says "within".
QString holdingAtMost(double secondsLeft) { return tr("holding: absence within %1 s").arg(secondsLeft, 0, 'f', 1); }
// For a hold where LiveModel::holdingSecondsLeft() gives nothing because the delay was not read.
QString holdingDelayUnknown() { return tr("holding: absence after the module's delay"); }
QString recordFailed() { return tr("The recording file could not be written."); }
QString calibrate() { return tr("Calibrate…"); }
QString calibrateIntro()
{
    return tr("Leave the field in front of the module empty: nobody in the room, nothing moving.\n"
              "The module's energies are then measured for the time set below.");
}
QString measuringTime() { return tr("Measuring time:"); }
// The leading space is part of the text: placed right after a number it gives "30 s".
QString secondsSuffix() { return tr(" s"); }
QString measuring() { return tr("Measuring the empty room…"); }
QString measuringStartsIn(int seconds) { return tr("Measuring starts in %1 s — leave the room.").arg(seconds); }
QString cancel() { return tr("Cancel"); }
QString proposalTitle() { return tr("Calibrated thresholds"); }
QString proposalIntro(int frames)
{
    return tr("Proposed threshold rows from %1 frames of the empty room. Accept stores them "
              "in appConfig.xml; the presets then use them at the next Apply.")
        .arg(frames);
}
QString proposalRefused(int frames)
{
    return tr("Threshold rows from %1 frames. They cannot be accepted: they would make the module "
              "overlook what was in the field.")
        .arg(frames);
}
QString fieldPresence(int presence, int frames)
{
    // The frames with presence come first, then the total; both are int, so swapped arguments
    // would compile unnoticed.
    return tr("The field was not empty: presence in %1 of %2 frames.").arg(presence).arg(frames);
}
QString fieldGate(int gate, double lower, double upper, int energy, int factor, int background)
{
    // Each arg() fills the lowest marker still left, so the calls must follow the numbering: gate,
    // bounds, energy, factor, background. A translation may move the markers within the sentence
    // without a change here.
    return tr("The field was not empty: gate %1 (%2–%3 m) reached %4, more than %5 times the other gates' "
              "background of %6.")
        .arg(gate)
        .arg(lower, 0, 'f', 2)
        .arg(upper, 0, 'f', 2)
        .arg(energy)
        .arg(factor)
        .arg(background);
}
QString measureAgain() { return tr("Clear the field and press Calibrate… again; Accept stays off until then."); }
QString gateRow(int gate, double lower, double upper)
{
    return tr("Gate %1: %2–%3 m").arg(gate).arg(lower, 0, 'f', 2).arg(upper, 0, 'f', 2);
}
QString measuredMaximum() { return tr("Measured maximum"); }
// Nothing is added here: levels are shown from 1 while the rows count from 0, so the caller passes
// 1 for rows[0].
QString level(int shownLevel) { return tr("Level %1").arg(shownLevel); }
QString accept() { return tr("Accept"); }
QString reject() { return tr("Reject"); }
QString calibrationSaved() { return tr("The calibrated thresholds were stored."); }
QString calibrationFailed() { return tr("The calibrated thresholds could not be stored in appConfig.xml."); }
QString noFrames() { return tr("No engineering reports arrived while measuring; nothing was proposed."); }
QString readFailed() { return tr("The module's thresholds could not be read."); }
QString disconnected() { return tr("The module is not connected."); }
QString moduleGoneWaiting(const QString& cause)
{
    const QString text = tr("Module gone, waiting for it to come back. The history and the recording go on.");
    // The cause is added as it comes, untranslated, and an empty one leaves no trailing space.
    return cause.isEmpty() ? text : text + QLatin1Char(' ') + cause;
}
QString anotherModule(std::optional<unsigned> found, std::optional<unsigned> watched)
{
    const auto serial = [](std::optional<unsigned> number) {
        // Only a missing number reads "none"; a serial number of 0 is shown as 0.
        return number ? QString::number(*number) : tr("none");
    };
    // Marker %2 stands twice in the text, and one argument fills both places.
    return tr("Another module is on the port (serial number %1, not %2): it is not shown nor recorded here. "
              "Waiting for module %2; to watch the other one, close this view and connect it.")
        .arg(serial(found), serial(watched));
}
QString exportPlot() { return tr("Export plot…"); }
// Qt splits the filters at ";;" and reads the patterns in the parentheses, so a translation may
// change the words but must keep both.
QString plotFilter() { return tr("PNG picture (*.png);;SVG drawing (*.svg)"); }
QString exportFailed() { return tr("The plot could not be saved."); }
QString openRecording() { return tr("Open recording"); }
QString openFailed() { return tr("The recording could not be read."); }
QString replayCaption(const QString& file) { return tr("Replay of %1").arg(file); }
QString rewind() { return tr("|◀ Start"); }
QString play() { return tr("▶ Play"); }
QString speed() { return tr("Speed"); }
QString stepFrame() { return tr("Next frame ▶|"); }
// The ampersand marks the letter after it as the keyboard shortcut. This text uses D and
// useTheseValues() uses U; a translation should keep the two different.
QString delayLabel() { return tr("Absence &delay:"); }
QString useTheseValues() { return tr("&Use these values"); }
QString replayPosition(int shown, int frames, const QString& time, int gaps)
{
    // The time arrives already formatted. The part about gaps is a text of its own, added only
    // when there are some, so a recording without gaps does not mention them.
    QString text = tr("Frame %1 of %2 · %3").arg(shown).arg(frames).arg(time);
    if (gaps > 0)
        text += tr(" · gaps where the module was away: %1").arg(gaps);
    return text;
}
QString endOfRecording() { return tr("end"); }
QString nobodyAtAll() { return tr("nobody"); }
QString replayComparison(const QString& module, const QString& values, int differingFrames)
{
    // Both presence texts are filled in one pass, so the count that follows can only land in %3.
    return tr("Presence, as the module said: %1.  With these values: %2.  Frames that differ: %3.")
        .arg(module, values)
        .arg(differingFrames);
}
QString csvFilter() { return tr("CSV files (*.csv);;All files (*)"); }
QString chartName() { return tr("Live view"); }
QString gateAgainstThreshold(int gate, int energy, int threshold, bool above)
{
    // The caller decides `above`; the numbers are not compared here. Under the model's rule an
    // energy equal to the threshold is not above it and reads as "below". Two whole sentences, not
    // one with a swapped word, leave each translation free in its word order.
    return above ? tr("Gate %1: energy %2, above its threshold %3").arg(gate).arg(energy).arg(threshold)
                 : tr("Gate %1: energy %2, below its threshold %3").arg(gate).arg(energy).arg(threshold);
}
QString gateWithoutThreshold(int gate, int energy)
{
    return tr("Gate %1: energy %2, threshold not read").arg(gate).arg(energy);
}
QString gateBeyondRange(int gate, int energy) { return tr("Gate %1: energy %2, beyond range").arg(gate).arg(energy); }
QString gateThresholdOnly(int gate, int threshold, bool inRange)
{
    // For a gate with a threshold but no energy to show, as with a module that sends presence
    // only.
    return inRange ? tr("Gate %1: threshold %2").arg(gate).arg(threshold)
                   : tr("Gate %1: threshold %2, beyond range").arg(gate).arg(threshold);
}
QString notAnswering() { return tr("The module does not answer."); }
QString energyIs(int energy) { return tr("Energy: %1").arg(energy); }
QString moduleThresholdIs(int threshold) { return tr("Module threshold: %1").arg(threshold); }
QString moduleThresholdUnread() { return tr("Module threshold: not read"); }
QString pendingThresholdAtLevel(int threshold, int shownLevel, bool tried)
{
    // Both wordings carry the same markers, so the choice is made first and the numbers are filled
    // in once. `tried` picks the wording for values tried out rather than waiting for Apply.
    return (tried ? tr("Threshold tried: %1 (level %2)") : tr("Threshold after Apply: %1 (level %2)")).arg(threshold).arg(shownLevel);
}
QString pendingThresholdIs(int threshold, bool tried)
{
    return (tried ? tr("Threshold tried: %1") : tr("Threshold after Apply: %1")).arg(threshold);
}
QString levelsNotCalibrated()
{
    return tr("The levels are not calibrated yet: every level gives the same threshold, so the marker cannot move. Use Calibrate… first.");
}
// Takes the level first and the threshold second, the reverse of pendingThresholdAtLevel(). Both
// are int, so the compiler does not catch a mix-up.
QString dropAtLevel(int shownLevel, int threshold) { return tr("Release for level %1: threshold %2").arg(shownLevel).arg(threshold); }
QString thresholdLine() { return tr("threshold"); }
// The minus sign is part of the text: pass 30 for "−30 s", as a negative number would show two
// signs.
QString secondsAgo(int seconds) { return tr("−%1 s").arg(seconds); }
QString now() { return tr("now"); }
QString pause() { return tr("Pause"); }
QString resume() { return tr("Resume"); }
}

} // namespace vyrn::ui
