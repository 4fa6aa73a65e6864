// SPDX-License-Identifier: Apache-2.0
// The files: export to Setting.xml, and what the window says of appConfig.xml.
#include "ui/window/KeltoVyrnToolDlg.h"
#include "ui/window/MainWindowParts.h"

#include "config/AppConfigRecord.h"
#include "config/SensitivityLevels.h"
#include "device/Protocol.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ExportSettings.h"
#include "operations/ReadBack.h"
#include "support/FileVersion.h"
#include "support/Paths.h"
#include "support/SafeFile.h"
#include "support/SerialPortNames.h"
#include "support/System.h"
#include "ui/digitaledit/DigitalEdit.h"
#include "ui/live/LiveTexts.h"
#include "ui/live/LiveWindow.h"
#include "ui/messages/DeviceErrorText.h"
#include "ui/station/StationTexts.h"
#include "ui/window/LabelledLists.h"
#include "ui/window/PortWatcher.h"
#include "ui/window/WindowLogic.h"
#include "ui/window/FileNotice.h"
#include "ui/window/WindowTexts.h"
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <optional>

using vyrn::ops::exportSettings;
using vyrn::support::FileStatus;
using vyrn::support::pathText;
using vyrn::ui::fileNoticeText;
namespace WindowText = vyrn::ui::WindowText;

// What of appConfig.xml is not used is said under the buttons, without stopping the user,
// until a save puts what is in use into the file.
void CKeltoVyrnToolDlg::updateFileNotice()
{
    const QString text = fileNoticeText(m_settings);
    m_fileNotice->setText(text);
    m_fileNotice->setAccessibleDescription(text);
    m_fileNotice->setVisible(!text.isEmpty());
}

void CKeltoVyrnToolDlg::ExportSettings()
{
    if (!finishEntries())
        return;
    ReadControlsIntoConfig();
    std::filesystem::path path = m_exportPath;
    if (m_chooseExportPath) {
        path = m_chooseExportPath(this, m_lastExportFolder / "Setting.xml");
        if (path.empty())
            return; // cancelled: nothing written
        m_lastExportFolder = path.parent_path();
    }
    FileStatus status;
    const QString shownPath = QString::fromStdString(pathText(path));
    if (!exportSettings(m_config, path, &status)) {
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_EXPORT_FAILED,
                    WindowText::cannotWrite(shownPath, QString::fromStdString(status.cause())));
        return;
    }
    // Named whether chosen or beside a portable copy, so the user knows where it went.
    m_presentMessage(this, Message{QMessageBox::Information, LoadString(IDS_NOTE_TITLE), WindowText::exportSucceeded(),
                                   shownPath, false});
}
