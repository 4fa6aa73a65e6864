// SPDX-License-Identifier: Apache-2.0
// The configuration record in appConfig.xml: which attributes hold which fields, and how a
// save merges the program's attributes into the file.
#pragma once

#include "config/RadarConfig.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vyrn::files {
class AppConfigDocument;
class XMLNode;
}

namespace vyrn::config {

// Reads the record from the AppConfig element of the open document; an attribute that is
// missing, not a number or outside what its key allows (appConfigValuesOutOfRange) leaves
// its field as it was.
void LoadAppConfig(const files::AppConfigDocument& file, RadarConfig& config);

// A value of the file outside what its key allows: it is not used, the default is.
struct AppConfigValueOutOfRange
{
    std::string key;     // as the program names it: "DetectMaxRange", "ThresholdLevel_3"
    int entry = -1;      // the list entry, from 0; -1 for a key of one value
    std::string value;   // as the file has it (a list entry as read)
    std::string minimum; // what the key allows, as the window shows such values
    std::string maximum;
    std::string inUse; // the default, used instead
};
// Every value that LoadAppConfig leaves out for its range, in the order it reads them.
std::vector<AppConfigValueOutOfRange> appConfigValuesOutOfRange(const files::AppConfigDocument& file);
// "InactiveTime=\"100\" is outside 1 to 76; the default 5 is in use" (list entries: "SensitivityLevel
// entry 3: 12 is ...").
std::string describeValueOutOfRange(const AppConfigValueOutOfRange& value);
// Stores BaudRate, DetectMaxRange, InactiveTime and SensitivityLevel into the file as it is
// on disk now; everything else in it stays as it is.
bool SaveAppConfig(files::AppConfigDocument& file, const RadarConfig& config);
// Stores the ten ThresholdLevel rows ("v, v, ..., " as SensitivityLevel) the same way.
// Only the calibration writes them, on the user's request.
bool saveThresholdLevels(files::AppConfigDocument& file, const std::array<GateRow, kLevelCount>& rows);

// Every save: `setOwned` sets the program's attributes on the AppConfig element of the file
// as it is on disk at that moment (the element is added when there is none); every other
// attribute, element and comment is written back as it was, and a file that was not read is
// not written over.
bool saveAppConfigAttributes(files::AppConfigDocument& file, const std::function<void(files::XMLNode& appConfig)>& setOwned);

// The interface language as the file held it at the open (the program never writes it);
// null when there is none. The text lives until the next save.
const char* appConfigLanguage(const files::AppConfigDocument& file);
// The interface language of the appConfig.xml at `path`, read without opening the document:
// nothing is made or written, not even the folder. Empty when the file, the element or the
// attribute is missing or unreadable.
std::string readAppConfigLanguage(const std::filesystem::path& path);
// The ports the user added by hand, as the file holds them now, so an edit made while the
// program runs counts; empty when there are none.
std::string currentExtraSerialPorts(const files::AppConfigDocument& file);
// The ports typed into the window's port box that opened, in their own attribute
// (TypedSerialPorts, ";" between them) so ExtraSerialPorts stays as the user wrote it.
std::string currentTypedSerialPorts(const files::AppConfigDocument& file);
// Adds `path` at the end of TypedSerialPorts as the file holds it now, unless it is there.
bool addTypedSerialPort(files::AppConfigDocument& file, const std::string& path);
// The port a module last answered on (LastSerialPort), as the file holds it now; empty when
// none. Stored only once a port opens, so a file of a run without one is written as before.
std::string currentLastSerialPort(const files::AppConfigDocument& file);
// Sets LastSerialPort to `path`; writes nothing when the file holds it already.
bool storeLastSerialPort(files::AppConfigDocument& file, const std::string& path);

} // namespace vyrn::config
