// SPDX-License-Identifier: Apache-2.0
// The boxes, the range list and the presets: the configuration as the window edits it.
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

using vyrn::config::ApplyPreset;
using vyrn::config::DominantPreset;
using vyrn::config::EvenGate;
using vyrn::config::kPresetCount;
using vyrn::config::presetVote;
using vyrn::config::PresetVote;
using vyrn::config::FindRangeChoice;
using vyrn::config::GateBounds;
using vyrn::config::GateSpan;
using vyrn::config::LevelFromShown;
using vyrn::config::PRESET_MIDDLE;
using vyrn::config::RangeChoices;
using vyrn::config::RestoreDefaults;
using vyrn::config::roundToInt32;
using vyrn::config::ShownFromLevel;
using vyrn::config::thresholdLevelsAllEqual;
using vyrn::device::protocol::kGateCount;
using vyrn::ui::gateLabelText;
using vyrn::ui::readBoxNumber;
using vyrn::ui::readSignedDecimal;
using vyrn::ui::mainwindow::nameAfterLabel;
namespace WindowText = vyrn::ui::WindowText;

// While the ten levels are one row, Low, Middle, High and every gate box write the same
// thresholds; the user is told beside the controls rather than left to find out.
void CKeltoVyrnToolDlg::updateLevelsNotice()
{
    const bool uncalibrated = thresholdLevelsAllEqual(m_config.ThresholdLevel);
    m_levelsNotice->setVisible(uncalibrated);
    const QString description = uncalibrated ? m_levelsNotice->text() : QString();
    for (QRadioButton* button : m_presetButtons)
        button->setAccessibleDescription(description);
    m_gateGroup->setAccessibleDescription(description);
}

// ---- window operations -----------------------------------------------------------------

void CKeltoVyrnToolDlg::FillRangeChoices()
{
    for (const std::string& choice : RangeChoices(m_config.DetectGateDistance))
        m_rangeList->addItem(QString::fromStdString(choice));
    for (int g = 0; g < kGateCount; ++g) {
        const GateSpan span = GateBounds(g, m_config.DetectGateDistance);
        m_gateLabels[g]->setText(gateLabelText(span.lower, span.upper));
        nameAfterLabel(m_gateBoxes[g], m_gateLabels[g]->text());
    }
}

void CKeltoVyrnToolDlg::ShowConfigInControls()
{
    std::vector<double> values;
    for (int i = 0; i < m_rangeList->count(); ++i)
        values.push_back(m_rangeList->itemText(i).toDouble());
    const int index = FindRangeChoice(values, m_config.DetectMaxRange);
    m_rangeList->setCurrentIndex(index);
    enableGateBoxes(index);
    m_delay->setText(QString::number(m_config.InactiveTime));
    for (int g = 0; g < kGateCount; ++g)
        m_gateBoxes[g]->setText(QString::number(ShownFromLevel(m_config.SensitivityLevel[g])));
    updatePresetNote();
}

int CKeltoVyrnToolDlg::selectedRangeIndex() const
{
    return m_rangeList->currentIndex();
}

double CKeltoVyrnToolDlg::ReadSelectedRange() const
{
    if (m_rangeList->count() == 0)
        return 0.0;
    const int index = std::clamp(selectedRangeIndex(), 0, m_rangeList->count() - 1);
    return m_rangeList->itemText(index).toDouble();
}

std::int32_t CKeltoVyrnToolDlg::readBox(const CDigitalEdit* box) const
{
    const QString text = box->text();
    return roundToInt32(readBoxNumber(box->m_nValueType, {reinterpret_cast<const char16_t*>(text.utf16()),
                                                          static_cast<std::size_t>(text.size())}));
}

void CKeltoVyrnToolDlg::ReadControlsIntoConfig()
{
    m_config.BaudRate = readSignedDecimal(m_baudRate->text().toStdString());
    m_config.InactiveTime = readBox(m_delay);
    m_config.DetectMaxRange = ReadSelectedRange();
    for (int g = 0; g < kGateCount; ++g)
        m_config.SensitivityLevel[g] = LevelFromShown(readBox(m_gateBoxes[g]));
}

// The box being edited (or one filled by a drop) is checked as if it were left, so that
// only checked numbers are read. False when a check corrected a box: the user sees the
// corrected value and its balloon first, and the next Apply or Export sends it.
bool CKeltoVyrnToolDlg::finishEntries()
{
    bool kept = true;
    if (auto* focused = qobject_cast<CDigitalEdit*>(focusWidget()))
        kept = focused->FinishEntry();
    kept = m_delay->FinishEntry() && kept;
    for (CDigitalEdit* box : m_gateBoxes)
        kept = box->FinishEntry() && kept;
    return kept;
}

void CKeltoVyrnToolDlg::SyncPresetButtons()
{
    m_presetButtons[DominantPreset(m_config, selectedRangeIndex())]->setChecked(true);
    updatePresetNote();
}

// A preset that a tie chose is not what the levels say plainly: the tip of the preset row says why.
void CKeltoVyrnToolDlg::updatePresetNote()
{
    const PresetVote vote = presetVote(m_config, selectedRangeIndex());
    const QString names[kPresetCount] = {WindowText::low(), WindowText::middle(), WindowText::high()};
    QStringList lines;
    if (!vote.tiedWith.empty()) {
        QStringList others;
        for (int p : vote.tiedWith)
            others << names[p];
        lines << WindowText::presetCountTie(names[vote.preset], others, vote.votes[static_cast<std::size_t>(vote.preset)]);
    }
    for (const EvenGate& even : vote.evenGates) {
        const GateSpan span = GateBounds(even.gate, m_config.DetectGateDistance);
        lines << WindowText::presetEvenGate(span.lower, span.upper, ShownFromLevel(even.level), names[even.countedFor],
                                            ShownFromLevel(m_config.SensitivityLMHLevel[static_cast<std::size_t>(even.countedFor)]),
                                            names[even.alsoNear],
                                            ShownFromLevel(m_config.SensitivityLMHLevel[static_cast<std::size_t>(even.alsoNear)]));
    }
    const QString note = lines.join(QLatin1Char('\n'));
    m_presetLabel->setToolTip(note);
    for (QRadioButton* button : m_presetButtons)
        button->setToolTip(note);
}

// Tab enters the preset row on the chosen preset; the arrow keys still move along the row.
void CKeltoVyrnToolDlg::updatePresetTabStop()
{
    for (QRadioButton* button : m_presetButtons)
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

int CKeltoVyrnToolDlg::checkedPreset() const
{
    return m_presets->checkedId();
}

void CKeltoVyrnToolDlg::enableGateBoxes(int rangeIndex)
{
    for (int g = 0; g < kGateCount; ++g)
        m_gateBoxes[g]->setEnabled(g <= rangeIndex);
}

// ---- handlers --------------------------------------------------------------------------

void CKeltoVyrnToolDlg::onPresetClicked(int preset)
{
    ApplyPreset(m_config, preset);
    ShowConfigInControls();
}

void CKeltoVyrnToolDlg::onGateChanged(int controlId)
{
    const int gate = controlId - IDC_GATE_BOX_FIRST;
    if (gate < 0 || gate >= kGateCount)
        return;
    m_config.SensitivityLevel[gate] = LevelFromShown(readBox(m_gateBoxes[gate]));
    if (checkedPreset() != DominantPreset(m_config, selectedRangeIndex()))
        SyncPresetButtons();
    else
        updatePresetNote();
    if (m_liveWindow)
        m_liveWindow->pendingChanged();
}

void CKeltoVyrnToolDlg::onRangeChosen()
{
    m_config.DetectMaxRange = ReadSelectedRange();
    enableGateBoxes(selectedRangeIndex());
    SyncPresetButtons();
}

void CKeltoVyrnToolDlg::onRestore()
{
    RestoreDefaults(m_config);
    m_presetButtons[PRESET_MIDDLE]->setChecked(true);
    ShowConfigInControls();
}

// A marker moved in the live view: the gate's box takes the level as if typed, so its
// checks, the presets and the live view follow as they do for the keyboard.
void CKeltoVyrnToolDlg::takeLevelFromLiveView(int gate, int level)
{
    if (gate < 0 || gate >= kGateCount || !m_gateBoxes[gate]->isEnabled())
        return;
    m_gateBoxes[gate]->EnterText(QString::number(ShownFromLevel(level)));
}
