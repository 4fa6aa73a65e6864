// SPDX-License-Identifier: Apache-2.0
// The station window's texts, translated in the "StationWindow" context.
#pragma once

#include "ui/station/StationBoard.h"

#include <QString>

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
QString browse();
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
QString state(TileState state);
QString tileName(const QString& port, const QString& state, const QString& detail);
QString working(int done, int total);
QString serial(std::optional<std::uint32_t> serial);
QString cause(const StationTile& tile, int speed);
QString repeated();
QString silentPort();
QString closeWhileRunning();
QString settingsFilter();
QString logFilter();
} // namespace vyrn::ui::StationText
