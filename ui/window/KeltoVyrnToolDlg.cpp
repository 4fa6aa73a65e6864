// SPDX-License-Identifier: Apache-2.0
#include "ui/window/KeltoVyrnToolDlg.h"

#include "config/AppConfigRecord.h"
#include "config/SensitivityLevels.h"
#include "device/Protocol.h"
#include "files/AppConfigFile.h"
#include "files/AppConfigPlace.h"
#include "operations/ApplyAndVerify.h"
#include "operations/ExportRecord.h"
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

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using vyrn::config::ApplyPreset;
using vyrn::config::AddTypedSerialPort;
using vyrn::config::ConfigFromModuleValues;
using vyrn::config::CurrentTypedSerialPorts;
using vyrn::config::DeviceSettings;
using vyrn::config::RadarConfig;
using vyrn::config::kFrameSeconds;
using vyrn::config::ComputeDeviceSettings;
using vyrn::config::ConfigAsApplied;
using vyrn::config::CurrentExtraSerialPorts;
using vyrn::config::DominantPreset;
using vyrn::config::FindRangeChoice;
using vyrn::config::GateBounds;
using vyrn::config::GateSpan;
using vyrn::config::LevelFromShown;
using vyrn::config::LoadAppConfig;
using vyrn::config::PRESET_MIDDLE;
using vyrn::config::RangeChoices;
using vyrn::config::RestoreDefaults;
using vyrn::config::RoundToInt32;
using vyrn::config::SaveAppConfig;
using vyrn::config::ShownFromLevel;
using vyrn::config::ThresholdLevelsAllEqual;
using vyrn::config::ThresholdTable;
using vyrn::config::ModuleParameter;
using vyrn::config::ParameterById;
using vyrn::config::ParameterUnit;
using vyrn::config::ValueFromWire;
using vyrn::config::WireIndex;
using vyrn::config::ParameterUse;
using vyrn::config::kDelayMaxSeconds;
using vyrn::config::kDelayMinSeconds;
using vyrn::config::kModuleParameters;
using vyrn::config::kPresetCount;
using vyrn::device::protocol::PARAM_GATE_THRESHOLD;
using vyrn::device::protocol::PARAM_INACTIVE_FRAME_NUM;
using vyrn::device::protocol::PARAM_MAX_RANGE_IDX;
using vyrn::device::protocol::kGateCount;
using vyrn::files::AppConfigDocument;
using vyrn::files::IsInstalledCopy;
using vyrn::ops::ApplyAndVerify;
using vyrn::ops::ApplyChecks;
using vyrn::ops::ApplyOutcome;
using vyrn::ops::ApplyState;
using vyrn::ops::ApplyStop;
using vyrn::ops::ParameterWrite;
using vyrn::ops::ReadBackResult;
using vyrn::ops::ReadModuleValues;
using vyrn::ops::VerifyOutcome;
using vyrn::ops::VerifyResult;
using vyrn::ops::ExportRecord;
using vyrn::ops::FoundPort;
using vyrn::ops::ModuleConnection;
using vyrn::ops::PortPath;
using vyrn::support::FileStatus;
using vyrn::support::PathFromUtf8;
using vyrn::support::PathText;
using vyrn::support::SystemPortNames;
using vyrn::ui::ChineseTextsInstalled;
using vyrn::ui::DV_UINT32;
using vyrn::ui::DeviceErrorText;
using vyrn::ui::DigitalValue;
using vyrn::ui::FileNoticeText;
using vyrn::ui::FolderPortWatcher;
using vyrn::ui::GateLabelText;
using vyrn::ui::InstallListAccessibility;
using vyrn::ui::LevelChoices;
using vyrn::ui::LiveWindow;
using vyrn::ui::ParameterToolTip;
using vyrn::ui::PortList;
using vyrn::ui::PortWatcher;
using vyrn::ui::ReadBoxNumber;
using vyrn::ui::ReadSignedDecimal;
using vyrn::ui::SplitExtraPorts;
using vyrn::ui::StationWindow;
namespace LiveText = vyrn::ui::LiveText;
namespace StationText = vyrn::ui::StationText;
namespace WindowText = vyrn::ui::WindowText;

namespace {

// The file version of the running program, for the title.
QString programFileVersion()
{
    std::wstring version;
    GetFileVersionW(std::filesystem::path(QCoreApplication::applicationFilePath().toStdWString()), version);
    return QString::fromStdWString(version);
}

constexpr double kBoundTolerance = 1e-16;
constexpr int kDelayMin = kDelayMinSeconds, kDelayMax = kDelayMaxSeconds;
constexpr int kGateShownMin = 1, kGateShownMax = 10;
// Port items carry the path to open.
constexpr int kPortPathRole = Qt::UserRole + 1;

namespace PortListText {
// Follows the name of a port added by hand that does not exist now.
QString absentMarker() { return QCoreApplication::translate("PortList", " (absent)"); }
QString absentTip()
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

void setControlId(QWidget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    widget->setProperty("controlId", id);
}

// Screen readers and accessibility-driven tools find a box by its label's caption.
void nameAfterLabel(QWidget* box, const QString& caption)
{
    box->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).remove(QChar(0xFF1A)).trimmed());
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    nameAfterLabel(buddy, text);
    return label;
}

} // namespace

CKeltoVyrnToolDlg::CKeltoVyrnToolDlg(AppConfigDocument& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_presentMessage(defaultMessagePresenter()),
      m_exportPath(CombinePathNameW(GetProgramPathW(), "Setting.xml"))
{
    m_ports.setSystemPorts(SystemPortNames);
    // Read from the file as it is at each round, so an edit made while the window is open
    // shows at the next Refresh.
    m_ports.setGivenPorts([this] {
        std::vector<std::string> given = SplitExtraPorts(CurrentExtraSerialPorts(m_settings).c_str());
        for (const std::string& typed : SplitExtraPorts(CurrentTypedSerialPorts(m_settings).c_str()))
            given.push_back(typed);
        given.insert(given.end(), m_typedPorts.begin(), m_typedPorts.end());
        return given;  // the source lists each path once
    });
    // An installed program's folder is not the user's to write in.
    if (IsInstalledCopy())
        setExportChooser(defaultSaveFileChooser(), PathFromUtf8(QDir::homePath().toStdString()));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("黑体"), 9);
    setFont(font);
    buildControls();
    arrangeControls();
    initialise();
    setPortWatcher(PortWatcher::forSystem());
    // The system's list can take a while (Qt asks udev about every tty): the window is shown
    // with the ports known without it, and the rest follows once it has come (showEvent).
    fillPortList(m_ports.knownPorts());
    m_portList->setCurrentIndex(m_portList->count() > 0 ? 0 : -1);
}

CKeltoVyrnToolDlg::~CKeltoVyrnToolDlg()
{
    // Its thread posts to this window: it must be done before the window goes.
    if (m_systemListing.valid())
        m_systemListing.wait();
    // The live view uses the handle: it goes first.
    delete m_liveWindow.data();
    m_connection.close();
    SaveAppConfig(m_settings, m_config);
}

CKeltoVyrnToolDlg::MessagePresenter CKeltoVyrnToolDlg::defaultMessagePresenter()
{
    return [](QWidget* owner, const Message& message) { makeMessageBox(owner, message)->exec(); };
}

CKeltoVyrnToolDlg::SaveFileChooser CKeltoVyrnToolDlg::defaultSaveFileChooser()
{
    return [](QWidget* owner, const std::filesystem::path& suggested) -> std::filesystem::path {
        const QString chosen = QFileDialog::getSaveFileName(owner, WindowText::exportButton().remove(QLatin1Char('&')),
                                                            QString::fromStdString(PathText(suggested)),
                                                            QStringLiteral("XML (*.xml)"));
        return PathFromUtf8(chosen.toStdString());
    };
}

void CKeltoVyrnToolDlg::setExportChooser(SaveFileChooser chooser, std::filesystem::path startFolder)
{
    m_chooseExportPath = std::move(chooser);
    m_lastExportFolder = std::move(startFolder);
}

void CKeltoVyrnToolDlg::setPortWatcher(PortWatcher* watcher)
{
    delete m_portWatcher;
    m_portWatcher = watcher;
    if (watcher) {
        watcher->setParent(this);
        connect(watcher, &PortWatcher::portsChanged, this, &CKeltoVyrnToolDlg::FollowPortChanges);
    }
}

std::unique_ptr<QMessageBox> CKeltoVyrnToolDlg::makeMessageBox(QWidget* owner, const Message& message)
{
    auto box = std::make_unique<QMessageBox>(message.icon, message.title, message.text, QMessageBox::Ok, owner);
    if (!message.detail.isEmpty()) {
        box->setInformativeText(message.detail);
        // A cause names a port path, which has few places to break: give it the width of
        // its line, up to about 120 characters and within the screen, rather than the
        // box's narrow default.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            const QFontMetrics metrics(label->font());
            const int wanted = metrics.horizontalAdvance(message.detail) + metrics.averageCharWidth();
            int widest = metrics.averageCharWidth() * 120;
            if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
                widest = std::min(widest, screen->availableGeometry().width() * 17 / 20);
            label->setMinimumWidth(std::min(wanted, widest));
        }
    }
    if (message.topmost)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

void CKeltoVyrnToolDlg::buildControls()
{
    InstallListAccessibility();
    m_portList = new PortList(this);
    setControlId(m_portList, IDC_PORT_LIST);
    m_portList->setMinimumContentsLength(10);
    m_portList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A path the system does not list (a udev link, a pseudo-terminal) can be typed in;
    // Connect adds it to the list, not the typing.
    m_portList->setEditable(true);
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    // The end of a long path tells ports apart: the box shows it rather than the start.
    connect(m_portList, &QComboBox::currentIndexChanged, m_portList,
            [list = m_portList] { list->lineEdit()->setCursorPosition(static_cast<int>(list->lineEdit()->text().size())); });
    // Long paths (udev links, pseudo-terminals) show whole in the open list and the tip.
    connect(m_portList, &QComboBox::currentTextChanged, m_portList, &QWidget::setToolTip);
    m_refresh = new QPushButton(WindowText::refresh(), this);
    setControlId(m_refresh, IDC_REFRESH);
    m_baudRate = new QLineEdit(this);
    setControlId(m_baudRate, IDC_BAUD_RATE);
    m_connect = new QPushButton(LoadString(IDS_CONNECT), this);
    setControlId(m_connect, IDC_CONNECT);

    m_rangeList = new QComboBox(this);
    setControlId(m_rangeList, IDC_RANGE_LIST);
    m_rangeList->setMaxVisibleItems(12);
    m_delay = new CDigitalEdit(IDC_DELAY, this);

    m_presets = new QButtonGroup(this);
    const QString presetTexts[kPresetCount] = {WindowText::low(), WindowText::middle(), WindowText::high()};
    for (int p = 0; p < kPresetCount; ++p) {
        m_presetButtons[p] = new QRadioButton(presetTexts[p], this);
        setControlId(m_presetButtons[p], IDC_PRESET_LOW + p);
        m_presets->addButton(m_presetButtons[p], p);
    }

    m_levelsNotice = new QLabel(WindowText::uncalibratedLevels(), this);
    setControlId(m_levelsNotice, IDC_LEVELS_NOTICE);
    m_levelsNotice->setWordWrap(true);
    m_levelsNotice->setTextFormat(Qt::PlainText);

    m_fileNotice = new QLabel(this);
    setControlId(m_fileNotice, IDC_FILE_NOTICE);
    m_fileNotice->setWordWrap(true);
    m_fileNotice->setTextFormat(Qt::PlainText);
    m_fileNotice->setFrameShape(QFrame::StyledPanel);
    m_fileNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileNotice->hide();

    m_gateGroup = new QGroupBox(WindowText::gateGroup(), this);
    setControlId(m_gateGroup, IDC_GATE_GROUP);
    for (int g = 0; g < kGateCount; ++g) {
        m_gateBoxes[g] = new CDigitalEdit(IDC_GATE_BOX_FIRST + g, m_gateGroup);
        m_gateLabels[g] = new QLabel(m_gateGroup);
        setControlId(m_gateLabels[g], IDC_GATE_LABEL_FIRST + g);
        m_gateLabels[g]->setBuddy(m_gateBoxes[g]);
    }

    m_restore = new QPushButton(WindowText::restore(), this);
    setControlId(m_restore, IDC_RESTORE);
    m_export = new QPushButton(WindowText::exportButton(), this);
    setControlId(m_export, IDC_EXPORT);
    m_apply = new QPushButton(WindowText::apply(), this);
    setControlId(m_apply, IDC_APPLY);
    m_apply->setDefault(true);
    m_live = new QPushButton(LiveText::liveButton(), this);
    setControlId(m_live, IDC_LIVE);
    m_live->setEnabled(false);
    m_station = new QPushButton(StationText::stationButton(), this);
    setControlId(m_station, IDC_STATION);
    // Enter presses the focused button, as on every desktop; in a box or list it applies.
    for (QPushButton* button : {m_refresh, m_connect, m_restore, m_export, m_live, m_station})
        button->setAutoDefault(true);

    m_connectionWatch = new QTimer(this);
    m_connectionWatch->setObjectName(QStringLiteral("connectionWatch"));  // for tests to look at
    m_connectionWatch->setInterval(kConnectionWatchMs);
    connect(m_connectionWatch, &QTimer::timeout, this, [this] { noticeLostModule(); });

    m_portLabel = buddyLabel(WindowText::portLabel(), m_portList, this);
    m_baudLabel = buddyLabel(WindowText::baudRateLabel(), m_baudRate, this);
    m_rangeLabel = buddyLabel(WindowText::rangeLabel(), m_rangeList, this);
    m_delayLabel = buddyLabel(WindowText::delayLabel(), m_delay, this);
    m_rangeList->setToolTip(ParameterToolTip(*ParameterById(PARAM_MAX_RANGE_IDX)));
    m_delay->setToolTip(ParameterToolTip(*ParameterById(PARAM_INACTIVE_FRAME_NUM)));
    for (CDigitalEdit* box : m_gateBoxes)
        box->setToolTip(ParameterToolTip(*ParameterById(PARAM_GATE_THRESHOLD)));
    m_presetLabel = new QLabel(WindowText::presetLabel(), this);

    connect(m_refresh, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::RefreshPorts);
    connect(m_connect, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::ToggleConnection);
    connect(m_apply, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::ApplyToDevice);
    connect(m_export, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::ExportSettings);
    connect(m_live, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::OpenLiveWindow);
    connect(m_station, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::OpenStationWindow);
    connect(m_restore, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::onRestore);
    connect(m_presets, &QButtonGroup::idClicked, this, &CKeltoVyrnToolDlg::onPresetClicked);
    connect(m_presets, &QButtonGroup::idToggled, this, &CKeltoVyrnToolDlg::updatePresetTabStop);
    connect(m_rangeList, &QComboBox::activated, this, &CKeltoVyrnToolDlg::onRangeChosen);
    for (CDigitalEdit* box : m_gateBoxes)
        connect(box, &CDigitalEdit::changeNotification, this, &CKeltoVyrnToolDlg::onGateChanged);
}

void CKeltoVyrnToolDlg::arrangeControls()
{
    const bool chinese = ChineseTextsInstalled();
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto* connection = new QHBoxLayout;
    connection->addWidget(m_portLabel);
    connection->addWidget(m_portList, 1);
    connection->addWidget(m_refresh);
    connection->addSpacing(8);
    connection->addWidget(m_baudLabel);
    m_baudRate->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    connection->addWidget(m_baudRate);
    connection->addWidget(m_connect);
    top->addLayout(connection);

    auto* rangeDelay = new QGridLayout;
    m_delay->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    if (chinese) { // one row
        rangeDelay->addWidget(m_rangeLabel, 0, 0);
        rangeDelay->addWidget(m_rangeList, 0, 1);
        rangeDelay->addWidget(m_delayLabel, 0, 2);
        rangeDelay->addWidget(m_delay, 0, 3);
        rangeDelay->setColumnStretch(4, 1);
    } else {       // two rows
        rangeDelay->addWidget(m_rangeLabel, 0, 0);
        rangeDelay->addWidget(m_rangeList, 0, 1);
        rangeDelay->addWidget(m_delayLabel, 1, 0);
        rangeDelay->addWidget(m_delay, 1, 1, Qt::AlignLeft);
        rangeDelay->setColumnStretch(2, 1);
    }
    top->addLayout(rangeDelay);

    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(m_presetLabel);
    for (QRadioButton* button : m_presetButtons)
        presetRow->addWidget(button);
    presetRow->addStretch(1);
    top->addLayout(presetRow);
    top->addWidget(m_levelsNotice);

    auto* gates = new QGridLayout(m_gateGroup);
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000"));
    for (int g = 0; g < kGateCount; ++g) {
        const int column = g < 8 ? 0 : 3;
        gates->addWidget(m_gateLabels[g], g % 8, column);
        m_gateBoxes[g]->setFixedWidth(boxWidth);
        gates->addWidget(m_gateBoxes[g], g % 8, column + 1);
    }
    gates->setColumnMinimumWidth(2, 12);
    top->addWidget(m_gateGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addWidget(m_export);
    buttons->addWidget(m_live);
    buttons->addWidget(m_station);
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    top->addLayout(buttons);
    top->addWidget(m_fileNotice);

    // Tab order follows the arrangement, top to bottom.
    QWidget* order[] = {m_portList, m_refresh, m_baudRate, m_connect, m_rangeList, m_delay,
                        m_presetButtons[0], m_presetButtons[1], m_presetButtons[2]};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(m_presetButtons[2], m_gateBoxes[0]);
    for (int g = 1; g < kGateCount; ++g)
        setTabOrder(m_gateBoxes[g - 1], m_gateBoxes[g]);
    setTabOrder(m_gateBoxes[kGateCount - 1], m_restore);
    setTabOrder(m_restore, m_export);
    setTabOrder(m_export, m_live);
    setTabOrder(m_live, m_station);
    setTabOrder(m_station, m_apply);
}

void CKeltoVyrnToolDlg::initialise()
{
    const QString version = programFileVersion();
    m_baseTitle = QStringLiteral("%1 v%2").arg(WindowText::caption(), version);
    setWindowTitle(m_baseTitle);

    std::array<CDigitalEdit*, kGateCount + 1> boxes;
    boxes[0] = m_delay;
    std::copy(m_gateBoxes.begin(), m_gateBoxes.end(), boxes.begin() + 1);
    for (CDigitalEdit* box : boxes)
        box->m_nValueType = DV_UINT32;

    LoadAppConfig(m_settings, m_config);
    // The controls show what Apply and Export will use.
    m_config = ConfigAsApplied(m_config);
    FillRangeChoices();
    ShowConfigInControls();

    m_delay->SetMinValue(DigitalValue::fromUInt32(kDelayMin), kBoundTolerance);
    m_delay->SetMaxValue(DigitalValue::fromUInt32(kDelayMax), kBoundTolerance);
    for (CDigitalEdit* box : m_gateBoxes) {
        box->SetMinValue(DigitalValue::fromUInt32(kGateShownMin), kBoundTolerance);
        box->SetMaxValue(DigitalValue::fromUInt32(kGateShownMax), kBoundTolerance);
    }
    SyncPresetButtons();
    m_baudRate->setText(QString::number(m_config.BaudRate));
    updateLevelsNotice();
    updateFileNotice();
}

// What of appConfig.xml is not used is said under the buttons, without stopping the user,
// until a save puts what is in use into the file.
void CKeltoVyrnToolDlg::updateFileNotice()
{
    const QString text = FileNoticeText(m_settings);
    m_fileNotice->setText(text);
    m_fileNotice->setAccessibleDescription(text);
    m_fileNotice->setVisible(!text.isEmpty());
}

// While the ten levels are one row, Low, Middle, High and every gate box write the same
// thresholds; the user is told beside the controls rather than left to find out.
void CKeltoVyrnToolDlg::updateLevelsNotice()
{
    const bool uncalibrated = ThresholdLevelsAllEqual(m_config.ThresholdLevel);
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
        m_gateLabels[g]->setText(GateLabelText(span.lower, span.upper));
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
    return RoundToInt32(ReadBoxNumber(box->m_nValueType, {reinterpret_cast<const char16_t*>(text.utf16()),
                                                          static_cast<std::size_t>(text.size())}));
}

void CKeltoVyrnToolDlg::ReadControlsIntoConfig()
{
    m_config.BaudRate = ReadSignedDecimal(m_baudRate->text().toStdString());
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

void CKeltoVyrnToolDlg::closeEvent(QCloseEvent* event)
{
    done(QDialog::Rejected);
    event->accept();
}

void CKeltoVyrnToolDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_portListComplete && !m_systemListing.valid())
        listSystemPortsInBackground();
}

// ---- connection, apply, export ---------------------------------------------------------

void CKeltoVyrnToolDlg::RefreshPorts()
{
    noticeLostModule();
    fillPortList(m_ports.gather().ports);
    // While connected the list names the port in use, whatever else the system lists.
    const int connected = m_connected ? m_portList->findData(m_openedPort, kPortPathRole) : -1;
    m_portList->setCurrentIndex(connected >= 0 ? connected : (m_portList->count() > 0 ? 0 : -1));
    notePortListComplete();
}

// The lister runs on the thread; the round, which reads the application file and the
// window's own lists, runs on the window's thread when the answer comes.
void CKeltoVyrnToolDlg::listSystemPortsInBackground()
{
    m_systemListing = std::async(std::launch::async, [this, lister = m_ports.systemPorts()] {
        std::vector<std::string> names = lister ? lister() : std::vector<std::string>{};
        QMetaObject::invokeMethod(
            this, [this, names = std::move(names)] { takeSystemPorts(names); }, Qt::QueuedConnection);
    });
}

void CKeltoVyrnToolDlg::takeSystemPorts(const std::vector<std::string>& names)
{
    if (m_portListComplete)
        return;  // a Refresh or a watcher's round has asked the system since, and is newer
    if (m_connected) {
        m_portsChangedWhileConnected = true;  // as a watcher's round: at the disconnect
        return;
    }
    followPortRound(m_ports.gather(names).ports);
}

void CKeltoVyrnToolDlg::notePortListComplete()
{
    if (m_portListComplete)
        return;
    m_portListComplete = true;
    emit portListCompleted();
}

void CKeltoVyrnToolDlg::fillPortList(const std::vector<FoundPort>& ports)
{
    m_shownPorts = ports;
    m_portList->clear();
    const QString marker = PortListText::absentMarker();
    for (const FoundPort& port : ports) {
        const QString name = QString::fromStdString(port.name);
        m_portList->addItem(port.absent ? name + marker : name);
        const int index = m_portList->count() - 1;
        m_portList->setItemData(index, QString::fromStdString(PortPath(port.name)), kPortPathRole);
        // Still selectable: Connect then says plainly that the port is not there.
        if (port.absent) {
            m_portList->setItemData(index, marker, PortList::kMarkerRole);
            m_portList->setItemData(index, m_portList->palette().color(QPalette::Disabled, QPalette::Text),
                                    Qt::ForegroundRole);
            m_portList->setItemData(index, PortListText::absentTip(), Qt::ToolTipRole);
        }
    }
    int widest = 0;
    for (int i = 0; i < m_portList->count(); ++i)
        widest = std::max(widest, m_portList->fontMetrics().horizontalAdvance(m_portList->itemText(i)));
    m_portList->view()->setMinimumWidth(widest + 24);
}

void CKeltoVyrnToolDlg::FollowPortChanges()
{
    if (m_connected) {
        m_portsChangedWhileConnected = true;
        return;
    }
    m_portsChangedWhileConnected = false;
    followPortRound(m_ports.gather().ports);
}

void CKeltoVyrnToolDlg::followPortRound(const std::vector<FoundPort>& ports)
{
    if (ports != m_shownPorts) { // most changes in /dev are not serial ports: leave the list (and an open popup) alone
        const QVariant selected = m_portList->currentData(kPortPathRole);
        // A path being typed is the user's: the new list does not take it away.
        QLineEdit* edit = m_portList->lineEdit();
        const int index = m_portList->currentIndex();
        const bool typing = index < 0 ? !edit->text().isEmpty() : edit->text() != m_portList->itemText(index);
        const QString typed = edit->text();
        const int cursor = edit->cursorPosition();
        fillPortList(ports);
        const int keep = selected.isValid() ? m_portList->findData(selected, kPortPathRole) : -1;
        m_portList->setCurrentIndex(keep >= 0 ? keep : (m_portList->count() > 0 ? 0 : -1));
        if (typing) {
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        }
    }
    notePortListComplete();
}

void CKeltoVyrnToolDlg::setConnectedLook(bool connected)
{
    m_connected = connected;
    setWindowTitle(connected && !m_openedPort.isEmpty() ? m_baseTitle + QStringLiteral(" - ") + m_openedPort
                                                        : m_baseTitle);
    m_portList->setEnabled(!connected);
    m_baudRate->setEnabled(!connected);
    m_connect->setText(LoadString(connected ? IDS_DISCONNECT : IDS_CONNECT));
    m_live->setEnabled(connected);
    if (!connected)
        closeLiveWindow();
    if (connected) {
        m_connectionWatch->start();
    } else {
        m_connectionWatch->stop();
        if (m_portsChangedWhileConnected)
            FollowPortChanges();
    }
}

// While the window shows a connection, asks the library (a poll that does not wait)
// whether the port still works. A lost module takes the window back to its disconnected
// look with one message that names the cause. True when a loss was noticed.
bool CKeltoVyrnToolDlg::noticeLostModule(const QString& alsoFailed)
{
    if (!m_connected || m_connection.isConnected())
        return false;
    const RadarDeviceError error = m_connection.error();
    m_connection.close();
    setConnectedLook(false);
    QString detail = DeviceErrorText(error, m_openedPort, m_openedSpeed);
    if (!alsoFailed.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + alsoFailed;
    showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONNECTION_LOST, detail);
    return true;
}

void CKeltoVyrnToolDlg::ToggleConnection()
{
    // "Disconn." always disconnects, whether or not the module is still there.
    if (m_connected || m_connection.isConnected()) {
        closeLiveWindow();  // while the port is open, so it can put the module back to basic reports
        m_connection.close();
        setConnectedLook(false);
        return;
    }

    const std::int32_t speed = ReadSignedDecimal(m_baudRate->text().toStdString());
    const QString path = chosenPortPath();  // given to the device library as UTF-8, on every platform
    const bool typed = !path.isEmpty() && m_portList->findData(path, kPortPathRole) < 0;
    bool opened = false;
    {
        BusyCursor busy;
        opened = path.isEmpty() ? m_connection.openNumber(ModuleConnection::kNoPortNumber, speed)
                                  : m_connection.open(path.toStdString(), speed);
    }
    m_openedPort = path;
    m_openedSpeed = speed;
    if (typed) {
        const std::string typedPath = path.toStdString();
        m_typedPorts.push_back(typedPath);
        // Kept for the next start only once a module answered there: a typo is not remembered.
        if (opened && typedPath.find_first_of(";,") == std::string::npos)
            AddTypedSerialPort(m_settings, typedPath);
        // Before the system's list has come, Connect does not wait for it: it follows.
        std::vector<FoundPort> ports = m_portListComplete ? m_ports.gather().ports : m_ports.knownPorts();
        // A port a module answered on is there, whatever the system's list says (a Windows
        // port its driver does not register).
        for (FoundPort& port : ports)
            port.absent = port.absent && !(opened && PortPath(port.name) == PortPath(typedPath));
        fillPortList(ports);
        m_portList->setCurrentIndex(m_portList->findData(QString::fromStdString(PortPath(typedPath)), kPortPathRole));
    }
    if (opened) {
        setConnectedLook(true);
        offerModuleValues();
        return;
    }
    setConnectedLook(false);
    const RadarDeviceError error = m_connection.error();
    showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONNECT_FAILED, DeviceErrorText(error, path, speed));
}

namespace {

// What a failed apply left on the module, in the user's words.
QString failureText(const ApplyOutcome& result)
{
    switch (result.state) {
    case ApplyState::Verified:
    case ApplyState::Applied:
    case ApplyState::NotConnected: break;
    case ApplyState::NothingChanged: return WindowText::nothingChanged(result.configModeLeft);
    case ApplyState::OldOrNew: return WindowText::oldOrNewConfiguration();
    case ApplyState::Partial:
        // Without a refused write only leaving command mode failed, and the values are in
        // place; a first write that failed changed nothing the error does not say.
        return result.refused && !result.written.empty()
                   ? WindowText::someWritesTookEffect(static_cast<int>(result.written.size()))
                   : QString();
    case ApplyState::Unknown: return WindowText::oneWriteUnknown(static_cast<int>(result.written.size()));
    }
    return {};
}

// A module whose answers contradict the version it announced, whatever the apply gave.
QString contradictionText(const ApplyOutcome& result)
{
    if (!result.contradiction)
        return {};
    const QString command = result.contradiction->refusedCommand == vyrn::device::protocol::CMD_SET_PARAMS
                                ? QStringLiteral("SET_PARAMS")
                                : QStringLiteral("GET_PARAMS");
    return WindowText::versionContradiction(result.contradiction->claimedVersion, command);
}

} // namespace

void CKeltoVyrnToolDlg::ApplyToDevice()
{
    if (!finishEntries())
        return;
    ReadControlsIntoConfig();
    ApplyOutcome result;
    {
        BusyCursor busy;
        result = ApplyAndVerify(m_config, m_settings, m_connection.handle(), ApplyChecks{true});
    }
    updateFileNotice();
    // The file keeps what the window shows after a restart: a failed save is told with
    // whatever else happened.
    const QString unsaved = result.configSaved || m_settings.path().empty()
                                ? QString()
                                : WindowText::fileNotSaved(QString::fromStdString(PathText(m_settings.path())),
                                                           QString::fromStdString(m_settings.writeStatus().cause()));
    const auto withUnsaved = [&unsaved](const QString& detail) {
        return unsaved.isEmpty() ? detail : detail.isEmpty() ? unsaved : detail + QLatin1Char('\n') + unsaved;
    };
    const auto withLine = [](const QString& text, const QString& line) {
        return line.isEmpty() ? text : text.isEmpty() ? line : text + QLatin1Char('\n') + line;
    };
    const auto withEffect = [&result, &withLine](const QString& detail) {
        return withLine(withLine(detail, failureText(result)), contradictionText(result));
    };
    // A module lost before or during the writes: one message, with the cause.
    const bool lost = m_connected && !m_connection.isConnected();
    if (lost && result.state == ApplyState::NotConnected) {
        noticeLostModule(unsaved);
        return;
    }
    if (lost) {
        m_connection.close();
        setConnectedLook(false);
    }
    if (m_liveWindow && m_connection.isConnected())
        m_liveWindow->refreshThresholds();
    if (result.state == ApplyState::NotConnected) {
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_NOT_CONNECTED, unsaved);
        return;
    }
    switch (result.stop) {
    case ApplyStop::None:
        if (unsaved.isEmpty())
            showMessage(QMessageBox::Information, IDS_NOTE_TITLE, IDS_CONFIG_SUCCEED,
                        withLine(WindowText::verified(), contradictionText(result)));
        else
            showMessage(QMessageBox::Warning, IDS_NOTE_TITLE, IDS_CONFIG_SUCCEED,
                        withLine(WindowText::verified(), contradictionText(result)) + QLatin1Char('\n') + WindowText::configNotSaved(QString::fromStdString(PathText(m_settings.path())),
                                                   QString::fromStdString(m_settings.writeStatus().cause())));
        break;
    case ApplyStop::ReadBackDiffers:
    case ApplyStop::ReadBackFailed:
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONFIG_FAILED,
                    withUnsaved(withEffect(verifyApplied(*result.verify, result.state))));
        break;
    case ApplyStop::WriteFailed:
    case ApplyStop::StagingFailed:
    case ApplyStop::LeavingFailed:
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_CONFIG_FAILED,
                    withUnsaved(withEffect(DeviceErrorText(result.error, m_openedPort, m_openedSpeed))));
        break;
    }
}

// The path to open: the chosen entry's, or the text typed into the box as it is.
QString CKeltoVyrnToolDlg::chosenPortPath() const
{
    const QString text = m_portList->currentText().trimmed();
    const int index = m_portList->currentIndex();
    if (index >= 0 && m_portList->itemText(index) == m_portList->currentText())
        return m_portList->itemData(index, kPortPathRole).toString();
    const int listed = m_portList->findText(text);
    return listed >= 0 ? m_portList->itemData(listed, kPortPathRole).toString() : text;
}

namespace {

// One value the module holds otherwise than the boxes, in what the boxes show.
QString differsLine(const ModuleParameter& p, int index, std::int32_t module, std::int32_t ours, const RadarConfig& boxes)
{
    switch (p.unit) {
    case ParameterUnit::RangeIndex:
        return WindowText::rangeDiffers((module + 1) * boxes.DetectGateDistance, boxes.DetectMaxRange);
    case ParameterUnit::Frames:
        return WindowText::delayDiffers(module * p.shownScale, boxes.InactiveTime);
    case ParameterUnit::Threshold: {
        const GateSpan span = GateBounds(index, boxes.DetectGateDistance);
        return WindowText::gateDiffers(index, span.lower, span.upper, module, ours);
    }
    case ParameterUnit::BitsPerSecond: break;
    }
    return WindowText::valueDiffers(p, module * p.shownScale, ours * p.shownScale);
}

} // namespace

// Reads what the module holds; when it is not what the boxes would apply, says so and
// offers to take it into the boxes. The file changes only at the next Apply or close.
void CKeltoVyrnToolDlg::offerModuleValues()
{
    ReadBackResult read;
    {
        BusyCursor busy;
        read = ReadModuleValues(m_connection.handle());
    }
    if (!read.ok) {
        if (!noticeLostModule())
            m_presentMessage(this, Message{QMessageBox::Warning, LoadString(IDS_NOTE_TITLE),
                                           WindowText::moduleNotRead(DeviceErrorText(read.error, m_openedPort, m_openedSpeed)),
                                           {}, false});
        return;
    }
    ReadControlsIntoConfig();
    const RadarConfig boxes = ConfigAsApplied(m_config);
    const DeviceSettings ours = ComputeDeviceSettings(boxes);
    const DeviceSettings& module = read.values;
    // Only what a read-back reads is compared: a value set on its own is not among them.
    QStringList lines;
    for (const ModuleParameter& p : kModuleParameters) {
        if (p.use != ParameterUse::Apply)
            continue;
        for (int i = 0; i < p.indexCount; ++i)
            if (module.value(p, i) != ours.value(p, i))
                lines << differsLine(p, i, module.value(p, i), ours.value(p, i), boxes);
    }
    if (lines.isEmpty())
        return;
    bool exact = true;
    const RadarConfig taken = ConfigFromModuleValues(boxes, module, &exact);
    const auto box = makeMessageBox(this, Message{QMessageBox::Question, LoadString(IDS_NOTE_TITLE),
                                                  WindowText::moduleDiffers(),
                                                  lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                                                      + WindowText::takeQuestion(exact),
                                                  false});
    box->setStandardButtons(QMessageBox::NoButton);
    QPushButton* take = box->addButton(WindowText::takeModuleValues(), QMessageBox::AcceptRole);
    box->setDefaultButton(box->addButton(WindowText::keepBoxes(), QMessageBox::RejectRole));
    box->exec();
    if (box->clickedButton() != take)
        return;
    m_config = taken;
    ShowConfigInControls();
    SyncPresetButtons();
}

// What the read-back of an apply found: empty when all match, else what differs or why it
// could not be read. `left` tells whether the module took the values before they were read.
QString CKeltoVyrnToolDlg::verifyApplied(const VerifyResult& verified, ApplyState left) const
{
    if (verified.outcome == VerifyOutcome::Failed) {
        const QString cause = DeviceErrorText(verified.error, m_openedPort, m_openedSpeed);
        return left == ApplyState::NothingChanged ? WindowText::stagedReadBackFailed(cause)
                                                  : WindowText::readBackFailed(cause);
    }
    if (verified.outcome == VerifyOutcome::Matched)
        return {};
    const ParameterWrite& w = *verified.stoppedAt;
    // Every write of an apply comes from a row of the table.
    const ModuleParameter* p = ParameterById(w.id);
    const std::int32_t written = ValueFromWire(*p, w.value);
    const std::int32_t read = ValueFromWire(*p, verified.readBack);
    switch (p->unit) {
    case ParameterUnit::RangeIndex: return WindowText::rangeReadsBack(written, read);
    case ParameterUnit::Frames: return WindowText::delayReadsBack(written, read);
    case ParameterUnit::Threshold: {
        const int gate = WireIndex(*p, w.value);
        const GateSpan span = GateBounds(gate, m_config.DetectGateDistance);
        return WindowText::gateReadsBack(gate, span.lower, span.upper, written, read);
    }
    case ParameterUnit::BitsPerSecond: break;
    }
    return WindowText::valueReadsBack(*p, written * p->shownScale, read * p->shownScale);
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
    const QString shownPath = QString::fromStdString(PathText(path));
    if (!ExportRecord(m_config, path, &status)) {
        showMessage(QMessageBox::Critical, IDS_ERROR_TITLE, IDS_EXPORT_FAILED,
                    WindowText::cannotWrite(shownPath, QString::fromStdString(status.cause())));
        return;
    }
    // A portable copy always writes beside itself; a chosen file is named, so the user
    // knows where it went.
    if (m_chooseExportPath)
        m_presentMessage(this, Message{QMessageBox::Information, LoadString(IDS_NOTE_TITLE),
                                       WindowText::exportSucceeded(), shownPath, false});
}

void CKeltoVyrnToolDlg::OpenLiveWindow()
{
    if (m_liveWindow) {
        m_liveWindow->raise();
        m_liveWindow->activateWindow();
        return;
    }
    if (!m_connected || !m_connection.isConnected()) {
        noticeLostModule();
        return;
    }
    // A child window, so the modal main window does not block it.
    m_liveWindow = new LiveWindow(m_connection.handle(), m_settings, m_config.DetectGateDistance, this);
    m_liveWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_liveWindow->setFont(font());
    m_liveWindow->setPendingSettings([this] { return ComputeDeviceSettings(ConfigAsApplied(m_config)); });
    m_liveWindow->setPendingLevels([this] {
        const RadarConfig applied = ConfigAsApplied(m_config);
        return LevelChoices{applied.ThresholdLevel, applied.SensitivityLevel};
    });
    connect(m_liveWindow, &LiveWindow::levelRequested, this, &CKeltoVyrnToolDlg::takeLevelFromLiveView);
    // A calibrated table is what the presets select from now on.
    connect(m_liveWindow, &LiveWindow::thresholdTableStored, this,
            [this](const ThresholdTable& rows) {
                m_config.ThresholdLevel = rows;
                updateLevelsNotice();
                updateFileNotice();
            });
    {
        BusyCursor busy;
        m_liveWindow->start();
    }
    m_liveWindow->show();
}

void CKeltoVyrnToolDlg::OpenStationWindow()
{
    if (m_stationWindow) {
        m_stationWindow->raise();
        m_stationWindow->activateWindow();
        return;
    }
    // A window of its own: it reads its Setting.xml, never this window's boxes or appConfig.xml.
    m_stationWindow = new StationWindow(programFileVersion(), this);
    m_stationWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_stationWindow->show();
}

// A marker moved in the live view: the gate's box takes the level as if typed, so its
// checks, the presets and the live view follow as they do for the keyboard.
void CKeltoVyrnToolDlg::takeLevelFromLiveView(int gate, int level)
{
    if (gate < 0 || gate >= kGateCount || !m_gateBoxes[gate]->isEnabled())
        return;
    m_gateBoxes[gate]->EnterText(QString::number(ShownFromLevel(level)));
}

void CKeltoVyrnToolDlg::closeLiveWindow()
{
    if (m_liveWindow)
        m_liveWindow->close();
}

void CKeltoVyrnToolDlg::showMessage(QMessageBox::Icon icon, int titleId, int textId, const QString& detail)
{
    // Errors stay above other windows; the success note is an ordinary box.
    m_presentMessage(this, Message{icon, LoadString(titleId), LoadString(textId), detail,
                                   icon == QMessageBox::Critical && textId != IDS_CONFIG_FAILED && textId != IDS_EXPORT_FAILED});
}
