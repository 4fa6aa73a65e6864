// SPDX-License-Identifier: Apache-2.0
// The interface texts of the main window: its template captions and its string table,
// in the language of the installed translator (English is the source).
#pragma once

#include <QString>

#include <cstdint>

enum StringId {
    IDS_CONNECT = 3001,
    IDS_DISCONNECT = 3002,
    IDS_GATE_LABEL = 3003,
    IDS_ERROR_TITLE = 3004,
    IDS_NOTE_TITLE = 3005,
    IDS_CONNECT_FAILED = 3007,
    IDS_CONFIG_SUCCEED = 3008,
    IDS_CONFIG_FAILED = 3009,
    IDS_NOT_CONNECTED = 3010,
    IDS_EXPORT_FAILED = 3011,
    IDS_CONNECTION_LOST = 3012,
};

// Control identifiers of the main window.
enum ControlId {
    IDC_PORT_LIST = 1001,
    IDC_REFRESH = 1002,
    IDC_BAUD_RATE = 1003,
    IDC_CONNECT = 1004,
    IDC_RANGE_LIST = 1014,
    IDC_DELAY = 1016,
    IDC_RESTORE = 1017,
    IDC_APPLY = 1018,
    IDC_EXPORT = 1019,
    IDC_LIVE = 1020,
    IDC_STATION = 1030,
    IDC_PRESET_LOW = 1043,
    IDC_PRESET_MIDDLE = 1044,
    IDC_PRESET_HIGH = 1045,
    IDC_GATE_GROUP = 1047,
    IDC_LEVELS_NOTICE = 1048,
    IDC_FILE_NOTICE = 1049,
    IDC_GATE_LABEL_FIRST = 1101,
    IDC_GATE_BOX_FIRST = 2101,
};

QString LoadString(int id);

namespace vyrn::config {
struct ModuleParameter;
}

namespace vyrn::ui {

// A parameter's label and tool tip from its table row, in the installed language.
QString parameterLabel(const config::ModuleParameter& parameter);
QString parameterToolTip(const config::ModuleParameter& parameter);

// The gate label of string 3003 for one gate's bounds in metres.
QString gateLabelText(double lower, double upper);

namespace WindowText {
QString caption();
QString portLabel();
QString refresh();
QString baudRateLabel();
QString rangeLabel();
QString delayLabel();
QString presetLabel();
QString low();
QString middle();
QString high();
QString gateGroup();
QString restore();
QString exportButton();
QString apply();
// While the sensitivity levels are all the same: what that means and how to change it.
QString uncalibratedLevels();
// Details of a message whose main text a failure does not change.
QString configNotSaved(const QString& path, const QString& cause); // the module took the values
QString fileNotSaved(const QString& path, const QString& cause);
// What a failed apply left on the module.
QString nothingChanged(bool configModeLeft);
QString someWritesTookEffect(int tookEffect);
QString oneWriteUnknown(int tookEffect);
QString versionContradiction(int claimedVersion, const QString& refusedCommand);
QString oldOrNewConfiguration();
QString cannotWrite(const QString& path, const QString& cause);
// A successful Export where the user chose the file.
QString exportSucceeded();
// The line under "Configuration Succeed" once every write read back as written.
QString verified();
QString verifiedByModule(); // a version-4 module checked the values itself
// A write that reads back otherwise: names the gate (or the range or delay) and both values.
QString gateReadsBack(int gate, double lower, double upper, std::int32_t written, std::int32_t read);
QString rangeReadsBack(std::int32_t writtenIndex, std::int32_t readIndex);
QString delayReadsBack(std::int32_t writtenFrames, std::int32_t readFrames);
// A value of another row, in the unit a person reads it in.
QString valueReadsBack(const config::ModuleParameter& parameter, double written, double read);
QString readBackFailed(const QString& cause);
// Reading back the staged values failed, before the module took them.
QString stagedReadBackFailed(const QString& cause);
// At Connect, when the module holds other values than the boxes would apply.
QString moduleDiffers();
QString rangeDiffers(double module, double boxes);
QString delayDiffers(double module, double boxes);
QString gateDiffers(int gate, double lower, double upper, std::int32_t module, std::int32_t boxes);
// Any other value, by its label, in its shown unit.
QString valueDiffers(const config::ModuleParameter& parameter, double module, double boxes);
QString takeQuestion(bool exact);
QString takeModuleValues();
QString keepBoxes();
QString moduleNotRead(const QString& cause);
}

// True when the installed texts are the Simplified Chinese ones (the window then takes
// the Chinese arrangement).
bool chineseTextsInstalled();

} // namespace vyrn::ui
