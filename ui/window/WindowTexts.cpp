// SPDX-License-Identifier: Apache-2.0
#include "ui/window/WindowTexts.h"

#include "config/ModuleParameters.h"
#include "config/SensitivityLevels.h"

#include <QCoreApplication>

using vyrn::config::ModuleParameter;
using vyrn::config::parameterById;
using vyrn::config::kParameterTextContext;
using vyrn::config::kUncalibratedLevelsNotice;
using namespace vyrn::device::protocol;

namespace {

// Supplies the window's wording: English source texts are looked up in the installed Qt
// translations and filled with the caller's values. Sentences of the window go through dialogText,
// short strings are picked by id in LoadString, and parameter names and tips come from the
// parameter table with a context of their own. Where no translation is found, Qt returns the
// source text, and chineseTextsInstalled relies on that. The lookup happens at each call, so a
// text already placed in a widget does not change when a translator is installed later.
QString dialogText(const char* source)
{
    return QCoreApplication::translate("CKeltoVyrnToolDlg", source);
}

} // namespace

QString LoadString(int id)
{
    switch (id) {
    case IDS_CONNECT: return QCoreApplication::translate("StringTable", "Connect");
    case IDS_DISCONNECT: return QCoreApplication::translate("StringTable", "Disconn.");
    // A translation must keep two floating-point conversions, lower bound first, because
    // gateLabelText passes this text to asprintf as its format.
    case IDS_GATE_LABEL: return QCoreApplication::translate("StringTable", "%.2f-%.2f (m) Sensib.:");
    case IDS_ERROR_TITLE: return QCoreApplication::translate("StringTable", "Error");
    case IDS_NOTE_TITLE: return QCoreApplication::translate("StringTable", "Note");
    case IDS_CONNECT_FAILED: return QCoreApplication::translate("StringTable", "Connect to Device Failed");
    case IDS_CONFIG_SUCCEED: return QCoreApplication::translate("StringTable", "Configuration Succeed");
    case IDS_CONFIG_FAILED: return QCoreApplication::translate("StringTable", "Configuration Failed");
    case IDS_NOT_CONNECTED: return QCoreApplication::translate("StringTable", "Device Not Connected");
    case IDS_EXPORT_FAILED: return QCoreApplication::translate("StringTable", "Export Failed");
    case IDS_CONNECTION_LOST: return QCoreApplication::translate("StringTable", "Device Connection Lost");
    // An id without a case gives a null string, which shows as empty text.
    default: return {};
    }
}

namespace vyrn::ui {

// The table holds the source text; it is translated here, when shown, and its translation must be
// filed under kParameterTextContext.
QString parameterLabel(const ModuleParameter& parameter)
{
    return QCoreApplication::translate(kParameterTextContext, parameter.label);
}

QString parameterToolTip(const ModuleParameter& parameter)
{
    return QCoreApplication::translate(kParameterTextContext, parameter.toolTip);
}

// Bounds of 0.75 and 1.5 give "0.75-1.50 (m) Sensib.:" with the untranslated format.
QString gateLabelText(double lower, double upper)
{
    // The string table holds a printf format; asprintf formats with "." as the decimal point.
    return QString::asprintf(LoadString(IDS_GATE_LABEL).toUtf8().constData(), lower, upper);
}

namespace WindowText {
QString caption() { return dialogText("VyrnM1 Configuration Tool"); }
QString portLabel() { return dialogText("Port No."); }
QString refresh() { return dialogText("Refresh"); }
QString baudRateLabel() { return dialogText("Baud Rate"); }
// The result is dereferenced at once, so the parameter table must hold this id; the same goes for
// the delay and the gate thresholds below.
QString rangeLabel() { return parameterLabel(*parameterById(PARAM_MAX_RANGE_IDX)); }
QString delayLabel() { return parameterLabel(*parameterById(PARAM_INACTIVE_FRAME_NUM)); }
QString presetLabel() { return dialogText("Sensibility Level"); }
QString low() { return dialogText("Low"); }
QString middle() { return dialogText("Middle"); }
QString high() { return dialogText("High"); }
QString gateGroup() { return parameterLabel(*parameterById(PARAM_GATE_THRESHOLD)); }
QString restore() { return dialogText("Restore"); }
QString exportButton() { return dialogText("Export"); }
QString apply() { return dialogText("Apply"); }
// The notice is defined with the sensitivity levels but looked up in the dialog's context, so its
// translation belongs there.
QString uncalibratedLevels() { return dialogText(kUncalibratedLevelsNotice); }
QString configNotSaved(const QString& path, const QString& cause)
{
    // The two-string form of arg fills both markers in one pass, so a "%2" inside the path stays
    // as it is.
    return dialogText("The module took the values, but %1 could not be saved (%2): after a restart the window "
                      "will not show what the module holds.")
        .arg(path, cause);
}
QString fileNotSaved(const QString& path, const QString& cause)
{
    return dialogText("%1 could not be saved either (%2).").arg(path, cause);
}
QString nothingChanged(bool configModeLeft)
{
    // The longer text is for a module that may not have left configuration mode.
    return configModeLeft ? dialogText("Nothing was changed on the module: it keeps its configuration from before.")
                          : dialogText("Nothing was changed on the module: it keeps its configuration from before, "
                                       "but it may stay in configuration mode until it is powered again.");
}
QString someWritesTookEffect(int tookEffect)
{
    return dialogText("The module took the first %1 values at once; the others are as they were before.")
        .arg(tookEffect);
}
QString oneWriteUnknown(int tookEffect)
{
    // With `tookEffect` at 2, the first two values are in the module, the third is uncertain, and
    // those from the fourth on are unchanged.
    return dialogText("The module took the first %1 values at once; whether it took the next one is not known "
                      "(its answer never came); the others are as they were before.")
        .arg(tookEffect);
}
QString versionContradiction(int claimedVersion, const QString& refusedCommand)
{
    // Each arg call fills the lowest-numbered marker left, so the order of the calls must follow
    // the numbers: version first, then command.
    return dialogText("The module claims protocol version %1 but refused %2: it was written one value at a time.")
        .arg(claimedVersion)
        .arg(refusedCommand);
}
QString oldOrNewConfiguration()
{
    return dialogText("The module holds either its configuration from before or the new one, complete; "
                      "connect again to read which.");
}
QString cannotWrite(const QString& path, const QString& cause)
{
    return dialogText("Cannot write %1: %2").arg(path, cause);
}
QString exportSucceeded() { return dialogText("Export Succeeded"); }
QString verified() { return dialogText("Verified: the module reads back every value written."); }
QString verifiedByModule()
{
    return dialogText("Verified: the module checked the CRC-32 of every value written before taking them.");
}
QString gateReadsBack(int gate, double lower, double upper, std::int32_t written, std::int32_t read)
{
    // The read value goes in before the written one, the reverse of the parameters. Gate 3 from
    // 1.5 to 2.25 m, written 40 and read 38, gives "Gate 3 (1.50–2.25 m) reads back threshold 38,
    // not 40 as written."
    return dialogText("Gate %1 (%2–%3 m) reads back threshold %4, not %5 as written.")
        .arg(gate)
        .arg(lower, 0, 'f', 2)
        .arg(upper, 0, 'f', 2)
        .arg(read)
        .arg(written);
}
QString rangeReadsBack(std::int32_t writtenIndex, std::int32_t readIndex)
{
    // Told as raw indexes, not metres; rangeDiffers is the one that speaks in metres.
    return dialogText("The range reads back as gate index %1, not %2 as written.").arg(readIndex).arg(writtenIndex);
}
QString delayReadsBack(std::int32_t writtenFrames, std::int32_t readFrames)
{
    // Told in frames, as the module counts, while delayDiffers uses seconds.
    return dialogText("The delay reads back as %1 frames, not %2 as written.").arg(readFrames).arg(writtenFrames);
}
QString valueReadsBack(const ModuleParameter& parameter, double written, double read)
{
    // "%4" stands twice and one arg call fills both, so the unit follows each value: read 4 and
    // written 5 with unit "s" give "4 s, not 5 s".
    return dialogText("%1 reads back as %2 %4, not %3 %4 as written.")
        .arg(parameterLabel(parameter))
        .arg(read)
        .arg(written)
        .arg(QString::fromUtf8(parameter.shownUnit));
}
QString readBackFailed(const QString& cause)
{
    // Says that the values were taken; stagedReadBackFailed makes no such claim and reports the
    // failed reading alone.
    return dialogText("The module took the values, but reading them back failed: %1").arg(cause);
}
QString stagedReadBackFailed(const QString& cause)
{
    return dialogText("Reading the values back failed: %1").arg(cause);
}
QString moduleDiffers() { return dialogText("The module holds other values than the boxes."); }
QString rangeDiffers(double module, double boxes)
{
    return dialogText("Range: %1 m on the module, %2 m in the boxes").arg(module, 0, 'f', 2).arg(boxes, 0, 'f', 2);
}
QString delayDiffers(double module, double boxes)
{
    // Without a fixed precision, 5.0 shows as "5" and 2.5 as "2.5"; the range above has two
    // decimals throughout.
    return dialogText("Delay: %1 s on the module, %2 s in the boxes").arg(module).arg(boxes);
}
QString gateDiffers(int gate, double lower, double upper, std::int32_t module, std::int32_t boxes)
{
    return dialogText("Gate %1 (%2–%3 m): threshold %4 on the module, %5 in the boxes")
        .arg(gate)
        .arg(lower, 0, 'f', 2)
        .arg(upper, 0, 'f', 2)
        .arg(module)
        .arg(boxes);
}
QString valueDiffers(const ModuleParameter& parameter, double module, double boxes)
{
    // The unit is the third argument because "%3" follows both values; the value in the boxes
    // comes last.
    return dialogText("%1: %2 %3 on the module, %4 %3 in the boxes")
        .arg(parameterLabel(parameter))
        .arg(module)
        .arg(QString::fromUtf8(parameter.shownUnit))
        .arg(boxes);
}
QString takeQuestion(bool exact)
{
    // Pass false when the boxes cannot hold some value exactly, so that the user learns of the
    // rounding before agreeing.
    return exact ? dialogText("Take the module's values into the boxes? The file changes only when you then apply "
                              "or close the window.")
                 : dialogText("Take the module's values into the boxes? Some fall between what the boxes can hold: "
                              "the nearest are taken. The file changes only when you then apply or close the window.");
}
// The ampersand marks the letter that works with Alt on a button; a translation needs its own.
QString takeModuleValues() { return dialogText("&Take the module's values"); }
QString keepBoxes() { return dialogText("&Keep the boxes"); }
QString moduleNotRead(const QString& cause)
{
    return dialogText("Connected, but the module's values could not be read: %1").arg(cause);
}
}

bool chineseTextsInstalled()
{
    // No language is checked: a translation that changes the caption makes this true. The literal
    // must stay equal to the source text in caption(), or the answer is true even without a
    // translation.
    return WindowText::caption() != QLatin1String("VyrnM1 Configuration Tool");
}

} // namespace vyrn::ui
