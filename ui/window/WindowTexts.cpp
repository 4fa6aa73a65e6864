// SPDX-License-Identifier: Apache-2.0
#include "ui/window/WindowTexts.h"

#include "config/SensitivityLevels.h"

#include <QCoreApplication>

using vyrn::config::kUncalibratedLevelsNotice;

namespace {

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
    case IDS_GATE_LABEL: return QCoreApplication::translate("StringTable", "%.2f-%.2f (m) Sensib.:");
    case IDS_ERROR_TITLE: return QCoreApplication::translate("StringTable", "Error");
    case IDS_NOTE_TITLE: return QCoreApplication::translate("StringTable", "Note");
    case IDS_CONNECT_FAILED: return QCoreApplication::translate("StringTable", "Connect to Device Failed");
    case IDS_CONFIG_SUCCEED: return QCoreApplication::translate("StringTable", "Configuration Succeed");
    case IDS_CONFIG_FAILED: return QCoreApplication::translate("StringTable", "Configuration Failed");
    case IDS_NOT_CONNECTED: return QCoreApplication::translate("StringTable", "Device Not Connected");
    case IDS_EXPORT_FAILED: return QCoreApplication::translate("StringTable", "Export Failed");
    case IDS_CONNECTION_LOST: return QCoreApplication::translate("StringTable", "Device Connection Lost");
    default: return {};
    }
}

namespace vyrn::ui {

QString GateLabelText(double lower, double upper)
{
    // The string table holds a printf format; asprintf formats with "." as the decimal point.
    return QString::asprintf(LoadString(IDS_GATE_LABEL).toUtf8().constData(), lower, upper);
}

namespace WindowText {
QString caption() { return dialogText("VyrnM1 Configuration Tool"); }
QString portLabel() { return dialogText("Port No."); }
QString refresh() { return dialogText("Refresh"); }
QString baudRateLabel() { return dialogText("Baud Rate"); }
QString rangeLabel() { return dialogText("Max. Detect Range(m)"); }
QString delayLabel() { return dialogText("Abs. Report Delay(s)"); }
QString presetLabel() { return dialogText("Sensibility Level"); }
QString low() { return dialogText("Low"); }
QString middle() { return dialogText("Middle"); }
QString high() { return dialogText("High"); }
QString gateGroup() { return dialogText("Customized Sensibility for Each Range"); }
QString restore() { return dialogText("Restore"); }
QString exportButton() { return dialogText("Export"); }
QString apply() { return dialogText("Apply"); }
QString uncalibratedLevels() { return dialogText(kUncalibratedLevelsNotice); }
QString configNotSaved(const QString& path, const QString& cause)
{
    return dialogText("The module took the values, but %1 could not be saved (%2): after a restart the window "
                      "will not show what the module holds.")
        .arg(path, cause);
}
QString fileNotSaved(const QString& path, const QString& cause)
{
    return dialogText("%1 could not be saved either (%2).").arg(path, cause);
}
QString cannotWrite(const QString& path, const QString& cause)
{
    return dialogText("Cannot write %1: %2").arg(path, cause);
}
QString exportSucceeded() { return dialogText("Export Succeeded"); }
}

bool ChineseTextsInstalled()
{
    return WindowText::caption() != QLatin1String("VyrnM1 Configuration Tool");
}

} // namespace vyrn::ui
