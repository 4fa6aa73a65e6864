// SPDX-License-Identifier: Apache-2.0
// vyrnctl's commands; each returns the process exit status.
#pragma once

#include "config/RadarConfig.h"
#include "device/FirmwareImage.h"
#include "files/AppConfigFile.h"
#include "operations/ModuleConnection.h"
#include "operations/PlantDatabase.h"
#include "operations/PortSource.h"
#include "tools/vyrnctl/Options.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyrn::ctl {

int runPorts();
int runApply(const Options& options);
int runRead(const Options& options);
int runExport(const Options& options);
int runRestart(const Options& options);
int runLineSpeed(const Options& options);
// In MonitorCommands.cpp.
int runMonitor(const Options& options);
int runCalibrate(const Options& options);

// apply with several ports, --all, --settings or --json: the production line.
int runLineApply(const Options& options);
int runStation(const Options& options);
// In FirmwareCommands.cpp: firmware keygen, pack, info and update.
int runFirmware(const Options& options);
// The image file at `path`, or the exit status of why it cannot be used (said on standard error).
int loadFirmwareImage(const std::string& path, std::shared_ptr<const device::firmware::ImageFile>& image);
// In DatabaseCommands.cpp.
int runDatabaseInit(const Options& options);
int runReport(const Options& options);
// The --database address with the --password-file's password; none without --database.
// Else the exit status of a refused address (2) or an unreadable password file.
int databaseFromOptions(const Options& options, std::optional<ops::DatabaseAddress>& address);
// In BridgeCommand.cpp.
int runBridge(const Options& options);

// Tells on standard error (never in --json output) that the levels of `config` all write
// the same thresholds, while its ThresholdLevel rows are all the same.
void noteUncalibratedLevels(const config::RadarConfig& config);

// Opens --port on `connection` at `speed`, traced on standard error with --trace; the
// cause of a failure stays in connection.error().
bool openModule(ops::ModuleConnection& connection, const Options& options, std::int32_t speed);

// Opens appConfig.xml into `file` (--config, else the program's own; its folder is made
// when missing) for every command that reads or stores it. One that is there but cannot be
// read is left alone and ends the command with its status: going on with the defaults would
// apply or export values nobody chose.
int openConfigFile(const Options& options, std::optional<files::AppConfigDocument>& file);

// Says on standard error what of appConfig.xml is not used: the whole file when it does not
// parse (with its line, and the name a save keeps it under), and each value outside what its
// key allows; the command goes on with the defaults for them, as the window does.
void warnAboutUnusedValues(const files::AppConfigDocument& file);

// Says on standard error when appConfig.xml's folder cannot hold it (a file where the
// folder should be); the command goes on with the defaults, as the window does.
void warnAboutSettingsFolder(const files::AppConfigDocument& file);

// The system's port list for the port source; empty in a build without it.
ops::PortSource::NameList systemPortLister();

} // namespace vyrn::ctl
