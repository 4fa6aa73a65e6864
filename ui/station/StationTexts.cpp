// SPDX-License-Identifier: Apache-2.0
#include "ui/station/StationTexts.h"

#include "ui/messages/DeviceErrorText.h"

#include <QCoreApplication>

namespace vyrn::ui {

namespace {
// Holds the wording of the station window, looked up in the "StationWindow" translation context
// through this helper. Labels and messages are functions, not constants, so a text is translated
// when it is asked for. The larger ones choose among wordings: cause() joins why a module failed
// with what was left on it, and tileName() strings together what a screen reader says of a tile.
// They work from the values they are handed and keep nothing between calls.
QString tr(const char* text)
{
    return QCoreApplication::translate("StationWindow", text);
}
} // namespace

namespace StationText {
QString caption() { return tr("VyrnM1 Production Station"); }
QString stationButton() { return tr("Station…"); }
QString settingsLabel() { return tr("Settings file:"); }
QString portsDirLabel() { return tr("Fixture folder:"); }
QString portsLabel() { return tr("Or ports:"); }
// States the order start() follows: ports given here first, then the folder, and with both empty
// the system's own.
QString portsHint() { return tr("paths separated by spaces; both empty: the system's ports"); }
QString logLabel() { return tr("Log file:"); }
QString verify() { return tr("Verify (read back what was written)"); }
QString operatorLabel() { return tr("Operator:"); }
QString batchLabel() { return tr("Batch:"); }
QString firmwareLabel() { return tr("Firmware (optional):"); }
QString firmwareFilter() { return tr("Firmware images (*.vfw);;All files (*)"); }
QString browse() { return tr("Browse…"); }
// When `held` is false the lock file itself could not be made, so the refusal's file and cause are
// told and its subject and holder are not used. Otherwise the subject picks the words for what is
// taken: for a port the sentence begins with "the port" and its name, and ends with the holder.
QString claimRefused(const ops::ClaimRefusal& refusal, bool held)
{
    if (!held)
        return tr("cannot make the lock file %1: %2")
            .arg(QString::fromStdString(refusal.lockFile), QString::fromStdString(refusal.cause));
    const QString name = QString::fromStdString(refusal.name);
    QString subject;
    switch (refusal.subject) {
    case ops::ClaimRefusal::Subject::Log: subject = tr("the log %1").arg(name); break;
    case ops::ClaimRefusal::Subject::PortsFolder: subject = tr("the folder of ports %1").arg(name); break;
    case ops::ClaimRefusal::Subject::Port: subject = tr("the port %1").arg(name); break;
    }
    // Both values go in with one call, so a percent sign in the subject's name is not taken for
    // the place of the holder.
    return tr("%1 is in use by another station (%2); stop it first").arg(subject, QString::fromStdString(refusal.holder));
}
QString browseForSettings() { return tr("Browse for the settings file"); }
QString browseForPortsDir() { return tr("Browse for the folder of ports"); }
QString browseForLog() { return tr("Browse for the station log"); }
QString start() { return tr("Start"); }
QString stop() { return tr("Stop"); }
QString stopping() { return tr("Stopping: the modules in progress finish first…"); }
QString settingsHash(const QString& sha256) { return tr("SHA-256 %1").arg(sha256); }
QString noSettings() { return tr("Choose the Setting.xml to apply."); }
QString settingsUnreadable(const QString& file, const QString& cause)
{
    return tr("%1 cannot be used: %2. Nothing was written to any module.").arg(file, cause);
}
QString needLog() { return tr("Choose the log file: every module's result is written there."); }
QString logUnopenable(const QString& file, const QString& cause)
{
    return tr("The log %1 cannot be opened: %2").arg(file, cause);
}
// For a log that did open: the cut line was set aside in this file, and the run goes on.
QString tornTail(const QString& file) { return tr("The log's last line was cut short; it was moved to %1.").arg(file); }
// For a log that did not open, because the cut line could not be moved to `side`.
QString tornTailStuck(const QString& file, const QString& side, const QString& cause)
{
    return tr("The log %1 cannot be opened: its last line was cut short and cannot be moved to %2: %3. "
              "The log was left as it was.")
        .arg(file, side, cause);
}
QString running() { return tr("Running: plug in the modules."); }
QString stopped() { return tr("Stopped."); }
QString stoppedLogFailed() { return tr("Stopped: a result could not be written to the log."); }
// Shown on an empty board while a run exists; without one showBoard() takes pressStart() instead.
QString waitingForModules() { return tr("No port yet: waiting for the fixture."); }
QString pressStart() { return tr("Nothing is configured until you press Start."); }
QString passed(int n) { return tr("Passed: %1").arg(n); }
QString failed(int n) { return tr("Failed: %1").arg(n); }
QString noAnswer(int n) { return tr("No answer: %1").arg(n); }
QString notLogged(int n) { return tr("Not logged: %1").arg(n); }
QString passedBefore(int n) { return tr("Passed before: %1").arg(n); }
QString passedBeforeNote() { return tr("Passed before with these settings; not configured again."); }
QString databaseLabel() { return tr("Database:"); }
QString databaseHint() { return tr("postgresql://USER@HOST[:PORT]/DB, the password in PGPASSFILE; empty: the log only"); }
QString waitingToUpload(long long n) { return tr("Waiting to upload: %1").arg(n); }
QString leftToUpload(long long n) { return tr("%1 records left to upload; sent at the next start.").arg(n); }
QString lastRecords() { return tr("Last records"); }
QString sockets() { return tr("Sockets"); }
QString state(TileState state)
{
    switch (state) {
    case TileState::Waiting: return tr("Waiting");
    case TileState::Working: return tr("Working");
    case TileState::Pass: return tr("PASS");
    case TileState::Fail: return tr("FAIL");
    case TileState::NoAnswer: return tr("NO ANSWER");
    case TileState::NotLogged: return tr("NOT LOGGED");
    }
    return {};
}
// Empty parts are skipped, so no stray comma is read out. Socket 2, waiting, with neither serial
// number nor cause gives "socket 2, Waiting"; a pass with serial number 7 gives "socket 2, PASS,
// Serial number 7".
QString tileName(int socket, const QString& state, const QStringList& shown)
{
    QString name = tr("socket %1, %2").arg(socket).arg(state);
    for (const QString& part : shown)
        if (!part.isEmpty())
            name += tr(", %1").arg(part);
    return name;
}
QString working(int done, int total) { return tr("Step %1 of %2").arg(done).arg(total); }
// An absent number gets a sentence of its own, since 0 would read as a real one. Callers must
// leave the line out where no module was seen, as the tile does for a silent port.
QString serial(std::optional<std::uint32_t> serial)
{
    return serial ? tr("Serial number %1").arg(*serial) : tr("No serial number (protocol version 1)");
}
namespace {

// What a module that stages its writes was left with; the older ones keep today's words.
QString effect(ops::ApplyState state)
{
    switch (state) {
    case ops::ApplyState::NothingChanged: return tr("Nothing was changed on the module.");
    case ops::ApplyState::OldOrNew: return tr("It holds its old or its new configuration, whole.");
    case ops::ApplyState::Unknown: return tr("Whether its last write took effect is not known.");
    // These states add no sentence of their own, and cause() then shows the reason alone.
    case ops::ApplyState::Verified:
    case ops::ApplyState::Applied:
    case ops::ApplyState::NotConnected:
    case ops::ApplyState::Partial: break;
    }
    return {};
}

// Why it failed, without what was left on the module. The port and speed matter for NotOpened,
// whose words come from the device error; the other causes have a fixed sentence.
QString causeAlone(const StationTile& tile, int speed)
{
    switch (tile.cause) {
    case FailCause::None: return {};
    case FailCause::NotOpened: return deviceErrorText(tile.error, QString::fromStdString(tile.port), speed);
    case FailCause::Refused: return tr("The module refused a value.");
    case FailCause::WentAway:
        // The same cause in two wordings: the board sets the unplugged mark once the port is seen
        // to have gone, so the text may change while the tile stays a FAIL.
        return tile.unplugged ? tr("Unplugged during its write.") : tr("The module stopped answering while it was written.");
    case FailCause::StillInConfig: return tr("The module did not leave configuration mode: unplug it and try again.");
    case FailCause::ReadsBackWrong: return tr("The module holds another value than the one written.");
    case FailCause::VerifyIncomplete: return tr("Reading the values back did not complete.");
    case FailCause::FirmwareNotUpdated:
        return tr("The firmware was not updated; the module runs its old firmware and was not configured.");
    }
    return {};
}

} // namespace

// The sentence for a tile or a row that failed or was not logged. A refused write that changed
// nothing reads "The module refused a value. Nothing was changed on the module."
QString cause(const StationTile& tile, int speed)
{
    QString words = causeAlone(tile, speed);
    const QString left = effect(tile.failure);
    // The space goes in between two sentences, not before a lone one.
    if (!left.isEmpty())
        words = words.isEmpty() ? left : words + QLatin1Char(' ') + left;
    if (tile.state != TileState::NotLogged)
        return words;
    // What the module holds still matters to whoever takes it out of the fixture.
    const QString what = tile.silentPort   ? silentPort()
                         : words.isEmpty() ? tr("The module took the configuration.")
                                           : words;
    return tr("The result could not be written to the log.") + QLatin1Char(' ') + what;
}
QString repeated() { return tr("This serial number was configured before in this run."); }
QString silentPort() { return tr("The port is there but no module answers on it."); }
QString closeWhileRunning() { return tr("The station stops once the modules in progress are done."); }
QString closeQuestion() { return tr("The production station is running."); }
// The limit is shown in seconds and is the caller's to keep; this text does not set it.
QString closeQuestionDetail(int limitSeconds)
{
    return tr("Stop the station and close? The modules in progress are finished and recorded first (at most %1 s), "
              "then the window closes.")
        .arg(limitSeconds);
}
QString stopAndClose() { return tr("&Stop the station and close"); }
QString keepWorking() { return tr("&Keep working"); }
QString settingsFilter() { return tr("Settings (*.xml);;All files (*)"); }
QString logFilter() { return tr("Station log (*.jsonl);;All files (*)"); }
}

} // namespace vyrn::ui
