// SPDX-License-Identifier: Apache-2.0
// What the main window's files share: control ids, the port items' role, the busy pointer.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "config/RadarConfig.h"
#include "support/FileVersion.h"

#include <filesystem>
#include <string>

namespace vyrn::ui::mainwindow {


// The file version of the running program, for the title.
inline QString programFileVersion()
{
    std::wstring version;
    GetFileVersionW(std::filesystem::path(QCoreApplication::applicationFilePath().toStdWString()), version);
    return QString::fromStdWString(version);
}

constexpr double kBoundTolerance = 1e-16;
constexpr int kDelayMin = config::kDelayMinSeconds, kDelayMax = config::kDelayMaxSeconds;
constexpr int kGateShownMin = 1, kGateShownMax = 10;
// Port items carry the path to open.
constexpr int kPortPathRole = Qt::UserRole + 1;

namespace PortListText {
// Follows the name of a port added by hand that does not exist now.
inline QString absentMarker() { return QCoreApplication::translate("PortList", " (absent)"); }
inline QString absentTip()
{
    return QCoreApplication::translate("PortList",
                                       "This port does not exist now. Plug in its adapter or start its program, then press Refresh.");
}
} // namespace PortListText

// The pointer shows that the window waits for the module.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

inline void setControlId(QWidget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    widget->setProperty("controlId", id);
}

// Screen readers and accessibility-driven tools find a box by its label's caption.
inline void nameAfterLabel(QWidget* box, const QString& caption)
{
    box->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).remove(QChar(0xFF1A)).trimmed());
}

inline QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    nameAfterLabel(buddy, text);
    return label;
}


} // namespace vyrn::ui::mainwindow
