// SPDX-License-Identifier: Apache-2.0
// The main window built: its controls and their layout, what it does when shown and closed, its message boxes.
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
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

using vyrn::config::currentTypedSerialPorts;
using vyrn::config::configAsApplied;
using vyrn::config::currentExtraSerialPorts;
using vyrn::config::currentLastSerialPort;
using vyrn::config::LoadAppConfig;
using vyrn::config::SaveAppConfig;
using vyrn::config::parameterById;
using vyrn::config::kPresetCount;
using vyrn::device::protocol::PARAM_GATE_THRESHOLD;
using vyrn::device::protocol::PARAM_INACTIVE_FRAME_NUM;
using vyrn::device::protocol::PARAM_MAX_RANGE_IDX;
using vyrn::device::protocol::kGateCount;
using vyrn::files::AppConfigDocument;
using vyrn::files::isInstalledCopy;
using vyrn::support::pathFromUtf8;
using vyrn::support::pathText;
using vyrn::support::systemPortNames;
using vyrn::ui::chineseTextsInstalled;
using vyrn::ui::DV_UINT32;
using vyrn::ui::DigitalValue;
using vyrn::ui::installListAccessibility;
using vyrn::ui::parameterToolTip;
using vyrn::ui::PortList;
using vyrn::ui::PortWatcher;
using vyrn::ui::splitExtraPorts;
namespace LiveText = vyrn::ui::LiveText;
namespace StationText = vyrn::ui::StationText;
namespace WindowText = vyrn::ui::WindowText;
using vyrn::ui::mainwindow::programFileVersion;
using vyrn::ui::mainwindow::kBoundTolerance;
using vyrn::ui::mainwindow::kDelayMin;
using vyrn::ui::mainwindow::kDelayMax;
using vyrn::ui::mainwindow::kGateShownMin;
using vyrn::ui::mainwindow::kGateShownMax;
using vyrn::ui::mainwindow::setControlId;
using vyrn::ui::mainwindow::buddyLabel;

// The steps run in a fixed order. The port sources are set first, because filling the list asks
// m_ports. The font comes before the controls, whose widths are measured from it. buildControls
// makes the widgets, arrangeControls places them, and initialise then loads the configuration into
// them. The port list is filled last, once m_lastPort is known, so that the port used last can be
// preferred. The slow system listing is left to showEvent.
CKeltoVyrnToolDlg::CKeltoVyrnToolDlg(AppConfigDocument& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_presentMessage(defaultMessagePresenter()),
      m_exportPath(CombinePathNameW(GetProgramPathW(), "Setting.xml"))
{
    m_ports.setSystemPorts(systemPortNames);
    // Read from the file as it is at each round, so an edit made while the window is open
    // shows at the next Refresh.
    m_ports.setGivenPorts([this] {
        // Three sources in order: the extra ports of the settings file, the typed ports stored
        // there, then those typed in this session. The first two are read again at each call;
        // m_typedPorts exists in memory only.
        std::vector<std::string> given = splitExtraPorts(currentExtraSerialPorts(m_settings).c_str());
        for (const std::string& typed : splitExtraPorts(currentTypedSerialPorts(m_settings).c_str()))
            given.push_back(typed);
        given.insert(given.end(), m_typedPorts.begin(), m_typedPorts.end());
        return given; // the source lists each path once
    });
    // An installed program's folder is not the user's to write in.
    if (isInstalledCopy())
        setExportChooser(defaultSaveFileChooser(), pathFromUtf8(QDir::homePath().toStdString()));
    // CustomizeWindowHint turns off the system's default title bar buttons, so only what is listed
    // here appears: title, system menu and close, without minimise or maximise. The fixed size
    // hint matches the layout's SetFixedSize in arrangeControls.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Child widgets inherit this font, and arrangeControls sizes the number boxes from
    // fontMetrics(). Set later, it would leave those boxes with widths measured for another font.
    QFont font(QStringLiteral("黑体"), 9);
    setFont(font);
    buildControls();
    arrangeControls();
    buildMenus();
    initialise();
    setPortWatcher(PortWatcher::forSystem());
    m_connection.keepFrameLog();
    // The system's list can take a while (Qt asks udev about every tty): the window is shown
    // with the ports known without it, and the rest follows once it has come (showEvent).
    m_lastPort = QString::fromStdString(currentLastSerialPort(m_settings));
    fillPortList(m_ports.knownPorts());
    // Selecting by index from code does not emit activated, so m_portChosenByUser stays false and
    // a later round may still move the selection to the preferred port.
    m_portList->setCurrentIndex(defaultPortIndex());
}

// Members are destroyed before QObject deletes the child widgets, so a dialog that refers to
// m_connection would outlive it if left to its parent. That is why these are deleted by hand
// before the connection closes. The future is waited for only when valid: it is not if the window
// was never shown, and waiting on an invalid one is undefined.
CKeltoVyrnToolDlg::~CKeltoVyrnToolDlg()
{
    // Its thread posts to this window: it must be done before the window goes.
    if (m_systemListing.valid())
        m_systemListing.wait();
    // The live view and the module's information use the connection: they go first.
    delete m_firmware.data(); // ends its update, resumable, first
    // The QPointer is null when the window was never opened or is already gone, and deleting null
    // does nothing.
    delete m_liveWindow.data();
    delete m_moduleInfo.data();
    m_connection.close();
    // Stores m_config as it stands. The controls are not read here, so an edit that has not been
    // taken into m_config is not part of what is saved.
    SaveAppConfig(m_settings, m_config);
}

CKeltoVyrnToolDlg::MessagePresenter CKeltoVyrnToolDlg::defaultMessagePresenter()
{
    // exec() blocks until the box is closed. The temporary unique_ptr lives to the end of the
    // statement, so the box is destroyed only after that.
    return [](QWidget* owner, const Message& message) { makeMessageBox(owner, message)->exec(); };
}

CKeltoVyrnToolDlg::SaveFileChooser CKeltoVyrnToolDlg::defaultSaveFileChooser()
{
    return [](QWidget* owner, const std::filesystem::path& suggested) -> std::filesystem::path {
        // The title is the button's text without its "&", which marks the shortcut letter and
        // would show as a plain character in a title bar. A cancelled dialog returns an empty
        // string and so an empty path, which callers read as "do not export".
        const QString chosen = QFileDialog::getSaveFileName(owner, WindowText::exportButton().remove(QLatin1Char('&')),
                                                            QString::fromStdString(pathText(suggested)),
                                                            QStringLiteral("XML (*.xml)"));
        return pathFromUtf8(chosen.toStdString());
    };
}

// Exporting asks the user as long as a chooser is set. setExportPath clears it again, so whichever
// of the two setters was called last decides between asking and writing to the fixed path.
void CKeltoVyrnToolDlg::setExportChooser(SaveFileChooser chooser, std::filesystem::path startFolder)
{
    m_chooseExportPath = std::move(chooser);
    m_lastExportFolder = std::move(startFolder);
}

void CKeltoVyrnToolDlg::setPortWatcher(PortWatcher* watcher)
{
    // The old watcher goes first and takes its connection with it, so the one passed must not be
    // the one already held. The new one becomes a child of the window and is destroyed with it.
    // Null is allowed and leaves the window without a watcher.
    delete m_portWatcher;
    m_portWatcher = watcher;
    if (watcher) {
        watcher->setParent(this);
        connect(watcher, &PortWatcher::portsChanged, this, &CKeltoVyrnToolDlg::FollowPortChanges);
    }
}

// The caller owns the box, yet `owner` is also its Qt parent and would delete it too. The returned
// pointer must therefore be dropped before the owner is destroyed.
std::unique_ptr<QMessageBox> CKeltoVyrnToolDlg::makeMessageBox(QWidget* owner, const Message& message)
{
    auto box = std::make_unique<QMessageBox>(message.icon, message.title, message.text, QMessageBox::Ok, owner);
    if (!message.detail.isEmpty()) {
        // Must come before the search below: Qt creates the informative label only when there is
        // such a text. The label is found by Qt's internal object name; if that is not found, the
        // box simply keeps its default width.
        box->setInformativeText(message.detail);
        // A cause names a port path, which has few places to break: give it the width of
        // its line, up to about 120 characters and within the screen, rather than the
        // box's narrow default.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            const QFontMetrics metrics(label->font());
            const int wanted = metrics.horizontalAdvance(message.detail) + metrics.averageCharWidth();
            // Example with an average character of 7 pixels on a screen 1920 wide: the limit is
            // 840, below the screen's 1920 * 17 / 20 = 1632. A cause 400 pixels long gets 407, one
            // of 1000 pixels gets 840 and wraps.
            int widest = metrics.averageCharWidth() * 120;
            if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
                widest = std::min(widest, screen->availableGeometry().width() * 17 / 20);
            label->setMinimumWidth(std::min(wanted, widest));
        }
    }
    // Changing a window flag hides a widget that is already visible, so this is done before the
    // box is shown.
    if (message.topmost)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

// Creates the widgets, gives them their ids and connects their signals. It neither places them nor
// fills in the configuration: arrangeControls and initialise do that and need every pointer set
// here.
void CKeltoVyrnToolDlg::buildControls()
{
    installListAccessibility();
    m_portList = new PortList(this);
    setControlId(m_portList, IDC_PORT_LIST);
    // The box's width comes from ten characters and not from its longest entry, so a long port
    // path does not widen the window.
    m_portList->setMinimumContentsLength(10);
    m_portList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A path the system does not list (a udev link, a pseudo-terminal) can be typed in;
    // Connect adds it to the list, not the typing.
    m_portList->setEditable(true);
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    // The end of a long path tells ports apart: the box shows it rather than the start.
    connect(m_portList, &QComboBox::currentIndexChanged, m_portList,
            [list = m_portList] { list->lineEdit()->setCursorPosition(static_cast<int>(list->lineEdit()->text().size())); });
    // activated comes only from a choice by the user, unlike currentIndexChanged, which also
    // follows changes made in code. Refilling the list therefore never counts as the user's
    // choice.
    connect(m_portList, &QComboBox::activated, this, [this] { m_portChosenByUser = true; });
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
    // The button's id in the group is the preset's index, which is what idClicked hands to
    // onPresetClicked. The control ids are counted up from IDC_PRESET_LOW, so those of the presets
    // must stay consecutive.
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
    // The text can wrap, is taken literally so that nothing in it is read as markup, and can be
    // selected for copying. The label starts hidden and takes no room in the layout until it is
    // shown.
    m_fileNotice->setWordWrap(true);
    m_fileNotice->setTextFormat(Qt::PlainText);
    m_fileNotice->setFrameShape(QFrame::StyledPanel);
    m_fileNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileNotice->hide();

    m_gateGroup = new QGroupBox(WindowText::gateGroup(), this);
    setControlId(m_gateGroup, IDC_GATE_GROUP);
    // Gate g has the box id IDC_GATE_BOX_FIRST + g and the label id IDC_GATE_LABEL_FIRST + g, so
    // both ranges need kGateCount free ids. onGateChanged receives a control id, and this fixed
    // offset ties it to a gate. The labels get no text here.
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

    // The bar and its Cancel button sit in a widget of their own, so that one show or hide handles
    // both.
    m_applyRow = new QWidget(this);
    m_applyBar = new QProgressBar(m_applyRow);
    m_applyBar->setObjectName(QStringLiteral("applyProgress"));
    m_applyBar->setFormat(WindowText::applyProgressFormat());
    m_cancelApply = new QPushButton(WindowText::cancelApply(), m_applyRow);
    m_cancelApply->setObjectName(QStringLiteral("cancelApply"));
    // Without this, Cancel would become the default button when focused, and Enter would stop the
    // apply.
    m_cancelApply->setAutoDefault(false);
    auto* applyRow = new QHBoxLayout(m_applyRow);
    applyRow->setContentsMargins(0, 0, 0, 0);
    applyRow->addWidget(m_applyBar, 1);
    applyRow->addWidget(m_cancelApply);
    m_applyRow->hide();
    connect(m_cancelApply, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::cancelApply);
    // An apply that ends at once shows no progress; a slow one shows it soon.
    m_applyRowDelay = new QTimer(this);
    // The row appears once, 300 ms after the start. An apply that ends after 200 ms shows nothing
    // only if this timer is stopped at its end; left running, it would bring the row up
    // afterwards.
    m_applyRowDelay->setSingleShot(true);
    m_applyRowDelay->setInterval(300);
    connect(m_applyRowDelay, &QTimer::timeout, m_applyRow, &QWidget::show);

    // Only set up here, not started: it matters while a module is connected. The lambda is needed
    // because noticeLostModule takes an optional text, which a direct connection could not supply.
    m_connectionWatch = new QTimer(this);
    m_connectionWatch->setObjectName(QStringLiteral("connectionWatch")); // for tests to look at
    m_connectionWatch->setInterval(kConnectionWatchMs);
    connect(m_connectionWatch, &QTimer::timeout, this, [this] { noticeLostModule(); });

    m_portLabel = buddyLabel(WindowText::portLabel(), m_portList, this);
    m_baudLabel = buddyLabel(WindowText::baudRateLabel(), m_baudRate, this);
    m_rangeLabel = buddyLabel(WindowText::rangeLabel(), m_rangeList, this);
    m_delayLabel = buddyLabel(WindowText::delayLabel(), m_delay, this);
    // The result of parameterById is dereferenced unchecked, so the three parameters used for
    // these tips must stay in the parameter table.
    m_rangeList->setToolTip(parameterToolTip(*parameterById(PARAM_MAX_RANGE_IDX)));
    m_delay->setToolTip(parameterToolTip(*parameterById(PARAM_INACTIVE_FRAME_NUM)));
    for (CDigitalEdit* box : m_gateBoxes)
        box->setToolTip(parameterToolTip(*parameterById(PARAM_GATE_THRESHOLD)));
    m_presetLabel = new QLabel(WindowText::presetLabel(), this);

    connect(m_refresh, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::RefreshPorts);
    connect(m_connect, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::ToggleConnection);
    connect(m_apply, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::ApplyToDevice);
    connect(m_export, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::ExportSettings);
    connect(m_live, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::OpenLiveWindow);
    connect(m_station, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::OpenStationWindow);
    connect(m_restore, &QPushButton::clicked, this, &CKeltoVyrnToolDlg::onRestore);
    // idClicked, like activated of the range list, reports only the user's actions, so showing a
    // configuration in the controls does not run these handlers. idToggled also follows changes
    // made in code, which keeps the tab stop on the right button after SyncPresetButtons.
    connect(m_presets, &QButtonGroup::idClicked, this, &CKeltoVyrnToolDlg::onPresetClicked);
    connect(m_presets, &QButtonGroup::idToggled, this, &CKeltoVyrnToolDlg::updatePresetTabStop);
    connect(m_rangeList, &QComboBox::activated, this, &CKeltoVyrnToolDlg::onRangeChosen);
    for (CDigitalEdit* box : m_gateBoxes)
        connect(box, &CDigitalEdit::changeNotification, this, &CKeltoVyrnToolDlg::onGateChanged);
}

void CKeltoVyrnToolDlg::arrangeControls()
{
    const bool chinese = chineseTextsInstalled();
    auto* top = new QVBoxLayout(this);
    // The window takes the layout's size hint and cannot be resized by hand. It grows when the
    // progress row or the file notice is shown and shrinks again when they hide.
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
    // In both arrangements the stretch goes to the first unused column, 4 after columns 0 to 3 and
    // 2 after columns 0 and 1. It takes up the spare width, so the controls stay together on the
    // left.
    if (chinese) { // one row
        rangeDelay->addWidget(m_rangeLabel, 0, 0);
        rangeDelay->addWidget(m_rangeList, 0, 1);
        rangeDelay->addWidget(m_delayLabel, 0, 2);
        rangeDelay->addWidget(m_delay, 0, 3);
        rangeDelay->setColumnStretch(4, 1);
    } else { // two rows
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
    // Gates fill two blocks of eight rows. Gate 7 gets row 7 with its label in column 0 and box in
    // column 1; gate 8 starts again at row 0 in columns 3 and 4. Column 2 stays empty as the gap.
    // A gate 16 would land on gate 8's cells, so the layout holds at most sixteen.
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
    top->addWidget(m_applyRow);
    top->addWidget(m_fileNotice);

    // Tab order follows the arrangement, top to bottom.
    QWidget* order[] = {m_portList, m_refresh, m_baudRate, m_connect, m_rangeList, m_delay,
                        m_presetButtons[0], m_presetButtons[1], m_presetButtons[2]};
    // setTabOrder places the second widget directly after the first, so the chain has to be built
    // pair by pair from its start. A control added to the window needs its place here as well.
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

// The order matters: the boxes get their value type before values and bounds, the configuration is
// loaded and adjusted before it is shown, and the range list has its entries before one is
// selected. The presets and notices follow from the configuration and come last.
void CKeltoVyrnToolDlg::initialise()
{
    const QString version = programFileVersion();
    m_baseTitle = QStringLiteral("%1 v%2").arg(WindowText::caption(), version);
    setWindowTitle(m_baseTitle);

    // Puts the delay box in front of the gate boxes, so that one loop sets the value type of them
    // all.
    std::array<CDigitalEdit*, kGateCount + 1> boxes;
    boxes[0] = m_delay;
    std::copy(m_gateBoxes.begin(), m_gateBoxes.end(), boxes.begin() + 1);
    for (CDigitalEdit* box : boxes)
        box->m_nValueType = DV_UINT32;

    LoadAppConfig(m_settings, m_config);
    // The controls show what Apply and Export will use.
    m_config = configAsApplied(m_config);
    FillRangeChoices();
    ShowConfigInControls();

    // The bounds are given as unsigned 32-bit values, the same type the boxes were set to above.
    // Changing one means changing the other.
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

void CKeltoVyrnToolDlg::closeEvent(QCloseEvent* event)
{
    // The module is not left in the middle of a write: the apply ends first (within a second).
    if (m_applying) {
        // The wish to close is noted before the cancel, so that it is already there when the apply
        // ends. The event is refused for now; a later close comes through here again and passes
        // the remaining checks in turn.
        m_closeAfterApply = true;
        cancelApply();
        event->ignore();
        return;
    }
    // Nor in the middle of a firmware transfer: it stops where a resume can start.
    if (m_updatingFirmware) {
        m_closeAfterFirmware = true;
        // The dialog is held by a QPointer and may be gone although the flag is still set.
        if (m_firmware)
            m_firmware->cancelUpdate();
        event->ignore();
        return;
    }
    // Asked only once neither an apply nor a firmware update is running. A false answer keeps the
    // window open while the station's modules in progress finish.
    if (!stationLetsClose()) {
        event->ignore();
        return;
    }
    // QDialog's own closeEvent would close through reject(), which this class overrides so that it
    // does not close. done() is called directly instead, and the base handler is left out.
    done(QDialog::Rejected);
    event->accept();
}

// QDialog sends Escape here. The base version, which would hide the window, is not called on
// purpose.
void CKeltoVyrnToolDlg::reject()
{
    if (m_applying)
        cancelApply();
}

void CKeltoVyrnToolDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event can come more than once, for instance after the window was hidden. The first
    // condition skips the listing once the list is complete, the second while one has already been
    // started.
    if (!m_portListComplete && !m_systemListing.valid())
        listSystemPortsInBackground();
}

// Every message of this kind goes through m_presentMessage, so a replaced presenter sees it too.
// The icon alone does not decide topmost: a critical box with IDS_CONFIG_FAILED or
// IDS_EXPORT_FAILED stays an ordinary one, other critical texts go on top. The values are given by
// position and must follow the field order of Message.
void CKeltoVyrnToolDlg::showMessage(QMessageBox::Icon icon, int titleId, int textId, const QString& detail)
{
    // Errors stay above other windows; the success note is an ordinary box.
    m_presentMessage(this, Message{icon, LoadString(titleId), LoadString(textId), detail,
                                   icon == QMessageBox::Critical && textId != IDS_CONFIG_FAILED && textId != IDS_EXPORT_FAILED});
}
