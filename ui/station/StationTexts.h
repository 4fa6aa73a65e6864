// SPDX-License-Identifier: Apache-2.0
// The station window's texts, translated in the "StationWindow" context.
#pragma once

#include "operations/StationRecords.h"
#include "ui/station/StationBoard.h"

#include <QString>
#include <QStringList>

namespace vyrn::ui::StationText {
QString caption();
QString stationButton(); // the main window's button that opens it
QString settingsLabel();
QString portsDirLabel();
QString portsLabel();
QString portsHint();
QString logLabel();
QString verify();
QString operatorLabel();
QString batchLabel();
QString firmwareLabel();
QString firmwareFilter();
QString browse();
// What each Browse looks for, for a screen reader and the tip.
QString browseForSettings();
QString browseForPortsDir();
QString browseForLog();
QString start();
QString stop();
QString stopping();
QString settingsHash(const QString& sha256);
QString noSettings();
QString settingsUnreadable(const QString& file, const QString& cause);
QString needLog();
QString logUnopenable(const QString& file, const QString& cause);
QString tornTail(const QString& file);
QString tornTailStuck(const QString& file, const QString& side, const QString& cause);
QString running();
QString stopped();
QString stoppedLogFailed();
QString waitingForModules();
// The empty board before Start and after Stop: nothing is being watched then.
QString pressStart();
QString passed(int n);
QString failed(int n);
QString noAnswer(int n);
QString notLogged(int n);
QString passedBefore(int n);
QString passedBeforeNote();
QString databaseLabel();
QString databaseHint();
QString waitingToUpload(long long n);
QString leftToUpload(long long n);
QString lastRecords();
QString sockets(); // the board of tiles, one per socket
QString state(TileState state);
// A tile to a screen reader: its place on the board (from 1), its state and what it shows below.
QString tileName(int socket, const QString& state, const QStringList& shown);
QString working(int done, int total);
QString serial(std::optional<std::uint32_t> serial);
QString cause(const StationTile& tile, int speed);
QString repeated();
QString silentPort();
QString closeWhileRunning();
// Start refused: another station holds what this one would take (`held`), or its lock file
// cannot be made.
QString claimRefused(const ops::ClaimRefusal& refusal, bool held);
// Asked when the main window closes while the station runs.
QString closeQuestion();
QString closeQuestionDetail(int limitSeconds);
QString stopAndClose();
QString keepWorking();
QString settingsFilter();
QString logFilter();
} // namespace vyrn::ui::StationText
