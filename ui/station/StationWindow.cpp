// SPDX-License-Identifier: Apache-2.0
#include "ui/station/StationWindow.h"

#include "config/SettingsFile.h"
#include "device/FirmwareImage.h"
#include "device/Protocol.h"
#include "operations/PortSource.h"
#include "operations/Station.h"
#include "operations/StationRecords.h"
#include "operations/StationUpload.h"
#include "support/SafeFile.h"
#include "support/SerialPortNames.h"
#include "support/Sha256.h"
#include "support/System.h"
#include "ui/messages/DeviceErrorText.h"
#include "ui/station/StationTexts.h"
// The live window's rule for opening inside the screen's free area.
#include "ui/live/LiveWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <optional>

namespace vyrn::ui {

using config::parseSettingsText;
using config::SettingsReadResult;
using ops::LineJob;
using ops::ModuleResult;
using ops::PortCheck;
using ops::PortRound;
using ops::PortSource;
using ops::runStation;
using ops::StationEntry;
using ops::StationHooks;
using ops::stationHostName;
using ops::StationLock;
using ops::StationRecorder;
using ops::StationTrace;
using support::FileStatus;
using support::pathFromUtf8;
using support::pathText;
using support::readRegularFile;
using support::sha256Hex;
using support::systemPortNames;

namespace {

// Background and text of a tile: fixed pairs, so a tile reads the same in a light or dark
// palette; the state is also written in words.
struct TileColours
{
    QColor background;
    QColor text;
};

// Waiting takes its colours from the palette handed in, and so blends with the window around it;
// the other states ignore the palette. NotLogged shares the red of Fail, so a result without a
// record does not look like a pass.
TileColours coloursOf(TileState state, const QPalette& palette)
{
    switch (state) {
    case TileState::Waiting: return {palette.color(QPalette::Base), palette.color(QPalette::Text)};
    case TileState::Working: return {QColor(0x1f, 0x5f, 0xa8), Qt::white};
    case TileState::Pass: return {QColor(0x1b, 0x7a, 0x3a), Qt::white};
    case TileState::Fail:
    case TileState::NotLogged: return {QColor(0xb3, 0x26, 0x1e), Qt::white};
    case TileState::NoAnswer: return {QColor(0xf2, 0xb1, 0x34), Qt::black};
    }
    return {};
}

// Read where it is called: the hooks call it on the station's side before they post, so a row
// bears the time of the event and not the moment the window drew it.
QString localTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
}

// Repeated spaces give no empty entries: "  a   b " becomes a and b. An empty text gives an empty
// list, on which start() turns to the folder or the system's ports. The space is the separator, so
// a path in this list must not contain one.
QStringList splitPorts(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The least width of a tile in pixels; fitState() raises it where the state's letters need more.
// placeTiles() reckons with it while there is no tile to ask.
constexpr int kTileWidth = 240;

// A by-id name differs from the next one at its end: cut in the middle, to the tile's width.
class PortLabel : public QLabel
{
public:
    // With the horizontal policy Ignored a long name does not widen the tile: the layout sets the
    // width and the text is cut to it. Plain text shows the name as it is, whatever characters it
    // has.
    explicit PortLabel(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("stationTilePort"));
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // The whole name goes to the tip and to m_name; the label's own text is the cut form.
    void setName(const QString& name)
    {
        m_name = name;
        setToolTip(name);
        elide();
    }

protected:
    // The base class goes first; then the name is cut again for the new width, so a wider tile
    // shows more of it.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Starts from m_name and not from text(), which may already be cut: a name shortened once
    // could not grow back.
    void elide() { setText(fontMetrics().elidedText(m_name, Qt::ElideMiddle, contentsRect().width())); }

    QString m_name;
};

// One port: its name, its state in large letters, and the module's serial number and cause.
class StationTileWidget : public QFrame
{
public:
    // The layout and m_state must exist before fitState() runs, since it reads the layout's
    // margins and sets the label's font. The background is filled so that the colour show() puts
    // into the palette is painted.
    explicit StationTileWidget(QWidget* parent) : QFrame(parent)
    {
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        setMinimumWidth(kTileWidth);
        auto* layout = new QVBoxLayout(this);
        m_port = new PortLabel(this);
        m_state = new QLabel(this);
        m_state->setObjectName(QStringLiteral("stationTileState"));
        // The letters must not force the width of the tile: fitState() goes the other way, from
        // the width to the size of the letters.
        m_state->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        fitState();
        m_progress = new QProgressBar(this);
        m_progress->setTextVisible(false);
        m_serial = new QLabel(this);
        m_cause = new QLabel(this);
        m_cause->setWordWrap(true);
        for (QLabel* label : {m_state, m_serial, m_cause})
            label->setTextFormat(Qt::PlainText);
        layout->addWidget(m_port);
        layout->addWidget(m_state);
        layout->addWidget(m_progress);
        layout->addWidget(m_serial);
        layout->addWidget(m_cause);
        layout->addStretch(1);
        setFocusPolicy(Qt::TabFocus); // a screen reader reaches each tile
    }

    // Writes a board's tile into the widgets. It hides QWidget::show(), so a caller who wants the
    // widget visible must name that one in full, as showBoard() does. Each part is set anew or
    // hidden, so nothing of the port's previous module stays on view.
    void show(const StationTile& tile, int socket, int speed)
    {
        const QString port = QString::fromStdString(tile.port);
        const QString state = StationText::state(tile.state);
        // The fixture's name for the port reads at a glance; the whole path is in the tip.
        m_port->setName(QFileInfo(port).fileName().isEmpty() ? port : QFileInfo(port).fileName());
        m_state->setText(state);
        m_progress->setVisible(tile.state == TileState::Working);
        // The upper end is at least 1, because a bar from 0 to 0 shows Qt's busy animation and not
        // an empty bar.
        m_progress->setRange(0, std::max(tile.total, 1));
        m_progress->setValue(tile.done);
        QString serial, cause;
        // The serial number belongs to a module that was seen. A record of a silent port that
        // could not be written has none, and saying "no serial number" would suggest that a module
        // was there.
        if (tile.state == TileState::Pass || tile.state == TileState::Fail
            || (tile.state == TileState::NotLogged && !tile.silentPort))
            serial = StationText::serial(tile.serial);
        // The state decides first. The note of an earlier pass and a port's error come last, as
        // they are extras of a tile in Pass or Waiting, and a tile shows one of these texts.
        if (tile.state == TileState::Fail || tile.state == TileState::NotLogged)
            cause = StationText::cause(tile, speed);
        else if (tile.state == TileState::NoAnswer)
            cause = StationText::silentPort();
        else if (tile.state == TileState::Working)
            cause = StationText::working(tile.done, tile.total);
        else if (tile.passedBefore)
            cause = StationText::passedBeforeNote();
        else if (tile.state == TileState::Waiting && tile.error)
            cause = deviceErrorText(tile.error, port, speed);
        // Added behind whatever the cause says, as a serial number may come back on a pass as well
        // as on a failure.
        if (tile.repeated)
            cause = cause.isEmpty() ? StationText::repeated() : cause + QLatin1Char(' ') + StationText::repeated();
        m_serial->setText(serial);
        m_serial->setVisible(!serial.isEmpty());
        m_cause->setText(cause);
        m_cause->setVisible(!cause.isEmpty());
        // The exact cause, as the log holds it, for whoever looks closer.
        setToolTip(tile.detail.empty() ? port : port + QLatin1Char('\n') + QString::fromStdString(tile.detail));

        // The colours are worked out from the application's palette, and just the ground and its
        // text are replaced in this widget's own. The labels inside inherit them.
        const TileColours colours = coloursOf(tile.state, QApplication::palette());
        QPalette p = palette();
        p.setColor(QPalette::Window, colours.background);
        p.setColor(QPalette::WindowText, colours.text);
        setPalette(p);
        setProperty("tileState", static_cast<int>(tile.state));
        // Colour and layout say nothing to a screen reader, so the name carries the state, serial
        // number and cause in words; the full path is the description.
        setAccessibleName(StationText::tileName(socket, state, {serial, cause}));
        setAccessibleDescription(port);
    }

    QString stateText() const { return m_state->text(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        fitState();
    }

private:
    // The state is read from 2 m: a cap height of at least 9 mm on this screen, larger as
    // far as the widest state fits the tile's width (a maximised window enlarges it).
    void fitState()
    {
        // Measures the bold font at 100 px, then scales: widths and heights grow nearly in step
        // with the pixel size, so a size in pixels is 100 times the wanted length over the
        // measured one.
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(100);
        const QFontMetricsF at100(font);
        // The widest of the six state texts counts, not the one on show, so the letters keep their
        // size when the state changes. Starting at 1 keeps the division below from dividing by
        // zero.
        qreal widest = 1;
        for (TileState s : {TileState::Waiting, TileState::Working, TileState::Pass, TileState::Fail,
                            TileState::NoAnswer, TileState::NotLogged})
            widest = std::max(widest, at100.horizontalAdvance(StationText::state(s)));
        const QScreen* shown = screen();
        const qreal dpi = shown ? shown->physicalDotsPerInch() : 96;
        // On a screen of 96 dpi 9 mm are 9 / 25.4 * 96 = 34 px. If a capital is 70 px high at 100
        // px, the font needs 100 * 34 / 70, about 48.6, and is rounded up to 49.
        const qreal smallest = 100 * (9.0 / 25.4 * dpi) / std::max<qreal>(at100.capHeight(), 1);
        const QMargins margins = contentsMargins() + layout()->contentsMargins();
        // The tile may not be narrower than its widest state at the smallest size, plus both
        // margins. With 400 px at 100 px and a size of 48.6, that is 195 px for the letters, 2 px
        // spare and the margins.
        setMinimumWidth(std::max(kTileWidth, static_cast<int>(std::ceil(smallest * widest / 100))
                                                 + margins.left() + margins.right() + 2));
        // The size at which the widest state would just fill the room: 600 px left beside the
        // margins and 400 px at 100 px give 150, of which the line below keeps 142.
        const qreal fitting = 100 * (contentsRect().width() - layout()->contentsMargins().left() - layout()->contentsMargins().right() - 2) / widest;
        // A little short of the whole width: the metrics at 100 px round differently.
        const int pixels = std::max(static_cast<int>(std::ceil(smallest)), static_cast<int>(std::floor(fitting * 0.95)));
        // The font is set only when its size changes, as a new font makes the layout work again,
        // and this also runs on each resize.
        if (m_state->font().pixelSize() != pixels) {
            font.setPixelSize(pixels);
            m_state->setFont(font);
        }
    }

    PortLabel* m_port;
    QLabel* m_state;
    QProgressBar* m_progress;
    QLabel* m_serial;
    QLabel* m_cause;
};

// What one run holds while its thread works.
struct StationWindow::Run
{
    // The recorder takes the run's trace when it is built, so start() must have filled the trace
    // before it makes a Run.
    explicit Run(StationTrace trace) : recorder(std::move(trace)) {}
    LineJob job;
    PortSource ports;
    // Members are destroyed in reverse order: the upload, the hooks and the recorder go before the
    // claims, so the log is let go while it is still claimed.
    ops::StationClaims claims;
    StationRecorder recorder;
    StationHooks hooks;
    std::unique_ptr<ops::StationUpload> upload; // with a database
    // Written by the run's thread as it ends and read by finished() after the join, so it needs no
    // lock.
    std::int64_t leftToUpload = 0;
};

// The controls must stand before showBoard(), which fills the counters and puts the hint on the
// empty board.
StationWindow::StationWindow(QString toolVersion, QWidget* parent) : QDialog(parent), m_toolVersion(std::move(toolVersion))
{
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(StationText::caption());
    buildControls();
    showBoard();
}

// The fields are still there when their texts are stored, as Qt deletes child widgets later, in
// the base class. The join then waits for the station to end, since its hooks use this window.
// What they posted but was not yet run is dropped with the window.
StationWindow::~StationWindow()
{
    storeChoice(); // also when it goes with the main window, never closed itself
    m_stopAsked = true;
    if (m_thread.joinable())
        m_thread.join();
}

// Builds the page from top to bottom and connects the buttons at the end. The fields, Browse
// buttons and the check box are also gathered in m_choosers, the list setChoosing() locks during a
// run; a new control that must not change then has to be added to it. Tiles are not made here but
// in showBoard().
void StationWindow::buildControls()
{
    const auto lineEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        m_choosers.append(edit);
        return edit;
    };
    const auto browseButton = [this](const char* name) {
        auto* button = new QPushButton(StationText::browse(), this);
        button->setObjectName(QLatin1String(name));
        // In a dialog, push buttons take the Enter key by default. Browse must not, or Enter in a
        // field could open a file dialog in place of pressing Start.
        button->setAutoDefault(false);
        m_choosers.append(button);
        return button;
    };
    const auto row = [](QWidget* edit, QWidget* button) {
        auto* layout = new QHBoxLayout;
        layout->addWidget(edit, 1);
        if (button)
            layout->addWidget(button);
        return layout;
    };

    m_settings = lineEdit("stationSettings");
    QPushButton* settingsBrowse = browseButton("stationSettingsBrowse");
    m_settingsHash = new QLabel(this);
    m_settingsHash->setObjectName(QStringLiteral("stationSettingsHash"));
    // The hash can be marked and copied with the mouse, to compare it with another.
    m_settingsHash->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_portsDir = lineEdit("stationPortsDir");
    QPushButton* portsDirBrowse = browseButton("stationPortsDirBrowse");
    m_ports = lineEdit("stationPorts");
    m_ports->setPlaceholderText(StationText::portsHint());
    m_log = lineEdit("stationLog");
    QPushButton* logBrowse = browseButton("stationLogBrowse");
    m_verify = new QCheckBox(StationText::verify(), this);
    m_verify->setObjectName(QStringLiteral("stationVerify"));
    m_choosers.append(m_verify);
    m_operator = lineEdit("stationOperator");
    m_batch = lineEdit("stationBatch");
    m_firmware = lineEdit("stationFirmware");
    QPushButton* firmwareBrowse = browseButton("stationFirmwareBrowse");
    m_database = lineEdit("stationDatabase");
    m_database->setPlaceholderText(StationText::databaseHint());

    m_start = new QPushButton(StationText::start(), this);
    m_start->setObjectName(QStringLiteral("stationStart"));
    m_start->setDefault(true);
    m_stop = new QPushButton(StationText::stop(), this);
    m_stop->setObjectName(QStringLiteral("stationStop"));
    m_stop->setEnabled(false);
    m_stop->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("stationStatus"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);

    // A screen reader names each box by its label, and each Browse by what it looks for.
    const auto labelFor = [this](const QString& text, QWidget* buddy) {
        // The rows of fields with a Browse button are layouts, to which a form gives no buddy, so
        // it is set here by hand.
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    const auto browsesFor = [](QPushButton* button, const QString& what) { button->setAccessibleName(what); };
    browsesFor(settingsBrowse, StationText::browseForSettings());
    browsesFor(portsDirBrowse, StationText::browseForPortsDir());
    browsesFor(logBrowse, StationText::browseForLog());
    auto* form = new QFormLayout;
    form->addRow(labelFor(StationText::settingsLabel(), m_settings), row(m_settings, settingsBrowse));
    form->addRow(QString(), m_settingsHash);
    form->addRow(labelFor(StationText::portsDirLabel(), m_portsDir), row(m_portsDir, portsDirBrowse));
    // The field is a widget itself here, so the form makes the label its buddy without help.
    form->addRow(StationText::portsLabel(), m_ports);
    form->addRow(labelFor(StationText::logLabel(), m_log), row(m_log, logBrowse));
    form->addRow(QString(), m_verify);
    auto* people = new QHBoxLayout;
    people->addWidget(m_operator, 1);
    auto* batchLabel = new QLabel(StationText::batchLabel(), this);
    batchLabel->setBuddy(m_batch);
    people->addWidget(batchLabel);
    people->addWidget(m_batch, 1);
    form->addRow(labelFor(StationText::operatorLabel(), m_operator), people);
    form->addRow(labelFor(StationText::firmwareLabel(), m_firmware), row(m_firmware, firmwareBrowse));
    form->addRow(labelFor(StationText::databaseLabel(), m_database), m_database);

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_start);
    controls->addWidget(m_stop);
    controls->addWidget(m_status, 1);

    m_passed = new QLabel(this);
    m_failed = new QLabel(this);
    m_noAnswer = new QLabel(this);
    m_notLogged = new QLabel(this);
    m_passedBefore = new QLabel(this);
    m_upload = new QLabel(this);
    auto* counters = new QHBoxLayout;
    // The names go by position: their order must be that of the counters in the loop below, and a
    // new counter needs an entry in both.
    const char* counterNames[] = {"stationPassed", "stationFailed", "stationNoAnswer", "stationNotLogged",
                                  "stationPassedBefore", "stationUploadWaiting"};
    int i = 0;
    for (QLabel* counter : {m_passed, m_failed, m_noAnswer, m_notLogged, m_passedBefore, m_upload}) {
        counter->setObjectName(QLatin1String(counterNames[i++]));
        QFont big = counter->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.5);
        counter->setFont(big);
        counters->addWidget(counter);
        counters->addSpacing(32);
    }
    counters->addStretch(1);

    m_tileArea = new QWidget(this);
    m_tileArea->setAccessibleName(StationText::sockets()); // what a screen reader enters to reach the tiles
    m_tileGrid = new QGridLayout(m_tileArea);
    // The hint for an empty board lives in the same grid as the tiles, and showBoard() hides it as
    // soon as there is one.
    m_noPorts = new QLabel(m_tileArea);
    m_noPorts->setObjectName(QStringLiteral("stationNoPorts"));
    m_tileGrid->addWidget(m_noPorts, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("stationTiles"));
    m_scroll = scroll;
    // The tile area follows the width of the view, on which placeTiles() bases its columns; what
    // does not fit is reached by scrolling down.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_tileArea);
    scroll->setMinimumHeight(240);

    m_rows = new QListWidget(this);
    m_rows->setObjectName(QStringLiteral("stationRecords"));
    m_rows->setAccessibleName(StationText::lastRecords());
    m_rows->setMaximumHeight(140);

    // The page scrolls as a whole where the screen is too small for it (a large scale factor).
    auto* page = new QWidget(this);
    auto* top = new QVBoxLayout(page);
    top->addLayout(form);
    top->addLayout(controls);
    top->addLayout(counters);
    top->addWidget(scroll, 1);
    top->addWidget(new QLabel(StationText::lastRecords(), this));
    top->addWidget(m_rows);
    auto* pageScroll = new QScrollArea(this);
    pageScroll->setObjectName(QStringLiteral("stationPage"));
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setWidgetResizable(true);
    pageScroll->setWidget(page);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(pageScroll);
    // With a parent the size is worked out for the parent's screen, on which this window has not
    // been shown yet. Without any screen the usual size is taken as it is.
    const QWidget* owner = parentWidget() ? parentWidget() : this;
    const QScreen* shown = owner->screen();
    const QSize usual(820, 640);
    resize(shown ? liveWindowGeometry(shown->availableGeometry(), usual, minimumSizeHint()).size() : usual);

    connect(m_start, &QPushButton::clicked, this, &StationWindow::start);
    connect(m_stop, &QPushButton::clicked, this, &StationWindow::stop);
    // Typing is followed when the field is left or Enter is pressed, so the file is not read and
    // hashed at each key.
    connect(m_settings, &QLineEdit::editingFinished, this, &StationWindow::showSettingsFile);
    connect(settingsBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, StationText::settingsLabel(), m_settings->text(),
                                                          StationText::settingsFilter());
        if (!file.isEmpty()) {
            m_settings->setText(file);
            // Setting the text from code does not emit editingFinished, so the hash has to be
            // renewed by hand.
            showSettingsFile();
        }
    });
    connect(firmwareBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, StationText::firmwareLabel(), m_firmware->text(),
                                                          StationText::firmwareFilter());
        if (!file.isEmpty())
            m_firmware->setText(file);
    });
    connect(portsDirBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, StationText::portsDirLabel(), m_portsDir->text());
        if (!folder.isEmpty())
            m_portsDir->setText(folder);
    });
    connect(logBrowse, &QPushButton::clicked, this, [this] {
        // The log is appended to, never replaced: no question about overwriting it.
        const QString file = QFileDialog::getSaveFileName(this, StationText::logLabel(), m_log->text(),
                                                          StationText::logFilter(), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            m_log->setText(file);
    });
}

void StationWindow::setChoice(const StationChoice& c)
{
    m_settings->setText(c.settingsPath);
    m_portsDir->setText(c.portsDir);
    m_ports->setText(c.ports);
    m_log->setText(c.logPath);
    m_operator->setText(c.operatorName);
    m_batch->setText(c.batch);
    m_verify->setChecked(c.verify);
    m_firmware->setText(c.firmwarePath);
    m_database->setText(c.database);
    // The fields were filled from code, which does not trigger the line that shows the hash.
    showSettingsFile();
}

// Names the file in which the choices are kept and loads it when it is there. Until this is called
// m_choiceFile is empty and storeChoice() does nothing.
void StationWindow::keepChoicesIn(const std::filesystem::path& file)
{
    // Kept before the test: a file that does not exist yet is made by the first storeChoice().
    m_choiceFile = file;
    if (file.empty() || !std::filesystem::exists(file))
        return;
    const QSettings kept(QString::fromStdString(pathText(file)), QSettings::IniFormat);
    const auto text = [&kept](const char* key) { return kept.value(QLatin1String(key)).toString(); };
    // Filled by position, in the same order as in choice(). A missing key gives an empty text, and
    // Verify is off unless the file says otherwise.
    setChoice(StationChoice{text("settings"), text("portsDir"), text("ports"), text("log"), text("operator"),
                            text("batch"), kept.value(QStringLiteral("verify"), false).toBool(), text("firmware"),
                            text("database")});
}

// Writes the fields as they stand, whether or not they would pass the checks of start(). The keys
// must be the ones keepChoicesIn() reads. QSettings puts them into the file at the latest when it
// is destroyed, at the end of this method.
void StationWindow::storeChoice() const
{
    if (m_choiceFile.empty())
        return;
    const StationChoice c = choice();
    QSettings kept(QString::fromStdString(pathText(m_choiceFile)), QSettings::IniFormat);
    kept.setValue(QStringLiteral("settings"), c.settingsPath);
    kept.setValue(QStringLiteral("portsDir"), c.portsDir);
    kept.setValue(QStringLiteral("ports"), c.ports);
    kept.setValue(QStringLiteral("log"), c.logPath);
    kept.setValue(QStringLiteral("operator"), c.operatorName);
    kept.setValue(QStringLiteral("batch"), c.batch);
    kept.setValue(QStringLiteral("verify"), c.verify);
    kept.setValue(QStringLiteral("firmware"), c.firmwarePath);
    kept.setValue(QStringLiteral("database"), c.database);
}

StationChoice StationWindow::choice() const
{
    return StationChoice{m_settings->text(), m_portsDir->text(), m_ports->text(), m_log->text(),
                         m_operator->text(), m_batch->text(), m_verify->isChecked(), m_firmware->text(), m_database->text()};
}

QString StationWindow::statusText() const
{
    return m_status->text();
}

// A problem is set apart by bold type as well as by colour, so it does not rest on colour alone.
// Both are set on each call, so a plain message after a problem looks plain again.
void StationWindow::setStatus(const QString& text, bool problem)
{
    m_status->setText(text);
    m_status->setForegroundRole(problem ? QPalette::Highlight : QPalette::WindowText);
    QFont font = m_status->font();
    font.setBold(problem);
    m_status->setFont(font);
}

// The file's name and the hash of its bytes as they are now; what Start reads is hashed again.
void StationWindow::showSettingsFile()
{
    const QString path = m_settings->text();
    if (path.isEmpty()) {
        m_settingsHash->setText(StationText::noSettings());
        return;
    }
    std::string bytes;
    const FileStatus status = readRegularFile(pathFromUtf8(path.toStdString()), bytes);
    m_settingsHash->setText(status.ok() ? StationText::settingsHash(QString::fromStdString(sha256Hex(bytes)))
                                        : StationText::settingsUnreadable(QFileInfo(path).fileName(),
                                                                          QString::fromStdString(status.cause())));
}

// One switch for the two conditions of the window: with the choices open Start can be pressed,
// with a run on Stop can. The choices are locked then, because the run took its copy at the start
// and a later change would not reach it.
void StationWindow::setChoosing(bool choosing)
{
    for (QWidget* widget : m_choosers)
        widget->setEnabled(choosing);
    m_start->setEnabled(choosing);
    m_stop->setEnabled(!choosing);
}

// The way from the station's threads to the window. The change is queued and runs on the window's
// thread, followed by a redraw, so m_board and the widgets are touched by that thread alone. It
// must own copies of what it needs, as the caller has moved on by then. Changes posted by one
// thread keep their order.
void StationWindow::post(std::function<void()> change)
{
    QMetaObject::invokeMethod(
        this,
        [this, change = std::move(change)] {
            change();
            showBoard();
        },
        Qt::QueuedConnection);
}

// Checks the choices, takes the ports and the log, ties the hooks to the board and starts the
// thread. A refused start sets the status and returns before the board, m_run or the locked
// controls change; the run built so far goes with the local pointer and gives back what it had
// claimed. The thread comes last, because it uses everything set up before it.
void StationWindow::start()
{
    if (running())
        return;
    // Stored before the checks, so the choices of a refused start are kept too.
    storeChoice();
    const StationChoice c = choice();
    if (c.settingsPath.isEmpty()) {
        setStatus(StationText::noSettings(), true);
        return;
    }
    std::string bytes;
    const QString settingsName = QFileInfo(c.settingsPath).fileName();
    if (const FileStatus status = readRegularFile(pathFromUtf8(c.settingsPath.toStdString()), bytes); !status.ok()) {
        setStatus(StationText::settingsUnreadable(settingsName, QString::fromStdString(status.cause())), true);
        return;
    }
    // The bytes read above are parsed here and hashed below. The file is not read a second time,
    // so the hash in the trace belongs to the very settings the modules get.
    const SettingsReadResult read = parseSettingsText(bytes);
    if (!read.settings) {
        setStatus(StationText::settingsUnreadable(settingsName, QString::fromStdString(read.error)), true);
        return;
    }
    if (c.logPath.isEmpty()) {
        setStatus(StationText::needLog(), true);
        return;
    }
    // Stays empty without a firmware path, which is optional. A path that is given must lead to an
    // image that parses: the start is refused rather than made without the firmware.
    std::shared_ptr<const device::firmware::ImageFile> firmware;
    if (!c.firmwarePath.trimmed().isEmpty()) {
        const QString imageName = QFileInfo(c.firmwarePath).fileName();
        std::string image;
        if (const FileStatus status = readRegularFile(pathFromUtf8(c.firmwarePath.trimmed().toStdString()), image);
            !status.ok()) {
            setStatus(StationText::settingsUnreadable(imageName, QString::fromStdString(status.cause())), true);
            return;
        }
        auto parsed = device::firmware::parseImage(std::vector<std::uint8_t>(image.begin(), image.end()));
        if (!parsed.image) {
            setStatus(StationText::settingsUnreadable(imageName, QString::fromStdString("the " + parsed.problem.field + " "
                                                                                        + parsed.problem.reason)),
                      true);
            return;
        }
        firmware = std::make_shared<const device::firmware::ImageFile>(std::move(*parsed.image));
    }
    std::optional<ops::DatabaseAddress> database;
    // An empty address means a run with the log only. One that does not parse refuses the start,
    // before a port or the log is touched.
    if (!c.database.trimmed().isEmpty()) {
        std::string error;
        database = ops::parseDatabaseUrl(c.database.trimmed().toStdString(), &error);
        if (!database) {
            setStatus(QString::fromStdString(error), true);
            return;
        }
    }
    StationTrace trace;
    trace.toolVersion = m_toolVersion.toStdString();
    // The trace gets the name of the file without its folders.
    trace.settingsFile = pathText(pathFromUtf8(c.settingsPath.toStdString()).filename());
    trace.settingsSha256 = sha256Hex(bytes);
    trace.host = stationHostName();
    trace.operatorName = c.operatorName.trimmed().toStdString();
    trace.batch = c.batch.trimmed().toStdString();
    trace.stationId = trace.host;
    // The line under the field may date from an earlier state of the file; now it shows the hash
    // of what this run uses.
    m_settingsHash->setText(StationText::settingsHash(QString::fromStdString(trace.settingsSha256)));

    auto run = std::make_unique<Run>(trace);
    run->job.settings = *read.settings;
    run->job.baud = device::protocol::kDefaultSpeed;
    run->job.verify = c.verify;
    // The job is given the address of the window's flag, so stopWithin() can set it while the
    // thread works. The window outlives the thread, which its destructor joins.
    run->job.stop = &m_stopNow;
    run->job.firmware = firmware;
    std::vector<std::string> ports;
    for (const QString& port : splitPorts(c.ports))
        ports.push_back(port.toStdString());
    const std::filesystem::path logPath = pathFromUtf8(c.logPath.toStdString());
    // Ports given by name win over the folder, whose path is then left empty. With "/dev/ttyUSB0
    // /dev/ttyUSB1" and a folder filled in, the run has those two ports and neither claims nor
    // watches the folder.
    const std::filesystem::path portsDir = pathFromUtf8(ports.empty() ? c.portsDir.toStdString() : std::string());
    std::string claimed;
    ops::ClaimRefusal refusal;
    // Claimed before the log is opened, so a log that another station holds is not touched. Held
    // and a lock file that cannot be made are told in different words.
    if (const StationLock::Result result = run->claims.claim(logPath, portsDir, ports, &claimed, &refusal);
        result != StationLock::Result::Taken) {
        setStatus(StationText::claimRefused(refusal, result == StationLock::Result::Held), true);
        return;
    }
    std::filesystem::path torn;
    // `torn` has two meanings. After a failure a path in it is where the log's cut last line could
    // not be moved; after a success it is where that line now is, and the status says so once the
    // run begins.
    if (FileStatus opened; !run->recorder.open(logPath, &opened, &torn)) {
        const QString cause = QString::fromStdString(opened.cause());
        setStatus(torn.empty() ? StationText::logUnopenable(c.logPath, cause)
                               : StationText::tornTailStuck(c.logPath, QString::fromStdString(pathText(torn)), cause),
                  true);
        return;
    }
    // The upload counter and its notice may be left from the run before; they are cleared before
    // the new upload can post its own.
    m_waiting = 0;
    m_uploadNotice.clear();
    if (database) {
        // Behind the line, from the log: the counter follows what waits.
        ops::UploadHooks upload;
        upload.waiting = [this](std::int64_t waiting) { post([this, waiting] { m_waiting = waiting; }); };
        // The notice stays in the counter's tip. It reaches the status line only during a run, so
        // one that arrives late does not write "Running" over the message of a stopped station.
        upload.notice = [this](const std::string& notice) {
            post([this, notice = QString::fromStdString(notice)] {
                m_uploadNotice = notice;
                if (running())
                    setStatus(StationText::running() + QLatin1Char(' ') + notice, false);
            });
        };
        // Made after the recorder has opened the log, as the upload works from that file and a cut
        // last line has been moved out of it by now.
        run->upload = std::make_unique<ops::StationUpload>(logPath, *database, std::move(upload));
        run->upload->start();
    }
    // The same order as for the claims: the given ports, then the folder, then the system's. The
    // list of given ports is copied into the function, since the local one ends with this method.
    if (!ports.empty())
        run->ports.setGivenPorts([ports] { return ports; });
    else if (!portsDir.empty())
        run->ports.setFolder(portsDir);
    else
        run->ports.setSystemPorts(systemPortNames);

    // The hooks run on the station's threads, one at a time: the record is on the disk
    // before the window hears of it, as vyrnctl prints only after it.
    Run& r = *run;
    // The names are taken from the round while it is there, and the copy travels to the window.
    r.ports.addRoundHook([this](const PortRound& round) {
        post([this, names = round.names()] { m_board.listed(names); });
    });
    r.hooks.configured = [this, &r](const ModuleResult& result) {
        const StationEntry entry = r.recorder.module(result);
        // The upload is told only of a line that was written; a record that failed is not in the
        // log for it to find.
        if (entry.logged && r.upload)
            r.upload->lineAppended();
        // The result, its entry and the time are copied into the change. The beep calls the
        // operator for a failure and for a record that was not written, and a pass stays silent.
        post([this, result, entry, time = localTime()] {
            m_board.configured(result, entry, time.toStdString());
            if (!entry.pass || !entry.logged)
                QApplication::beep();
        });
    };
    r.hooks.portProblem = [this](const std::string& port, const RadarDeviceError& error) {
        post([this, port, error] { m_board.portProblem(port, error); });
    };
    // This one answers the station at once and so does not go through post(): the claim is made on
    // the calling thread and touches nothing of the window.
    r.hooks.claim = [&r](const std::string& port, std::string* message) {
        return r.claims.claimDevice(port, message);
    };
    r.hooks.passedBefore = [&r](std::uint32_t serial) { return r.recorder.passedBefore(serial); };
    // Noted by the recorder under the module's serial number, then shown. No line is announced to
    // the upload here, as a module that passed before gets no record in this run.
    r.hooks.stillPassed = [this, &r](const ModuleResult& result) {
        r.recorder.stillPassed(*ops::serialNumberOf(result));
        post([this, result, time = localTime()] { m_board.stillPassed(result, time.toStdString()); });
    };
    r.hooks.silent = [this, &r](const std::string& port) {
        const StationEntry entry = r.recorder.silent(port);
        if (entry.logged && r.upload)
            r.upload->lineAppended();
        // A silent port has its own row and counter, and beeps only when even that record could
        // not be written.
        post([this, port, entry, time = localTime()] {
            m_board.silent(port, entry, time.toStdString());
            if (!entry.logged)
                QApplication::beep();
        });
    };
    r.hooks.checked = [this](const std::string& port, PortCheck check) {
        // StationBoard::checked() does nothing for other answers, so they are not posted and spare
        // the window a redraw.
        if (check == PortCheck::Gone)
            post([this, port, check] { m_board.checked(port, check); });
    };
    r.hooks.progress = [this](const std::string& port, int done, int total) {
        post([this, port, done, total] { m_board.progress(port, done, total); });
    };
    // The run ends on Stop or when the recorder reports that the log failed, so the station does
    // not go on configuring modules whose results are not kept.
    r.hooks.stopRequested = [this, &r] { return m_stopAsked.load() || r.recorder.logFailed(); };

    // The new run starts from an empty board with counters at 0. This happens before the thread
    // exists, so none of its events can be lost with the old board.
    m_board = StationBoard{};
    m_rows->clear();
    // Both flags must be down before the thread starts: one still up from the last run would stop
    // this one at once.
    m_stopAsked = false;
    m_stopNow = false;
    // The pointer moves, the Run does not, so the references the hooks hold to it stay good.
    m_run = std::move(run);
    setChoosing(false);
    setStatus(torn.empty() ? StationText::running()
                           : StationText::running() + QLatin1Char(' ')
                                 + StationText::tornTail(QString::fromStdString(pathText(torn))),
              false);
    showBoard();
    // The thread's whole life: the station's loop, then the rest of the upload, then word to the
    // window. finished() is queued because it joins this thread, which the thread cannot do for
    // itself.
    m_thread = std::thread([this] {
        runStation(m_run->job, m_run->ports, m_run->hooks);
        // Off the window's thread: what waits goes on being sent for a few seconds.
        if (m_run->upload)
            m_run->leftToUpload = m_run->upload->finish(ops::kStationStopUpload);
        QMetaObject::invokeMethod(
            this, [this] { finished(); }, Qt::QueuedConnection);
    });
}

// Asks and returns; the end is reported by finished(). A second press has no effect. The station
// sees the flag through its stopRequested hook, and Stop is greyed so that the operator sees it
// was taken.
void StationWindow::stop()
{
    if (!running() || m_stopAsked)
        return;
    m_stopAsked = true;
    m_stop->setEnabled(false);
    setStatus(StationText::stopping(), false);
}

// Asks politely first. If the run is still on after the limit, the second flag is raised, the one
// the job itself looks at. The wait is a timer, so the window goes on drawing meanwhile.
void StationWindow::stopWithin(std::chrono::milliseconds limit)
{
    stop();
    QTimer::singleShot(limit, this, [this] {
        if (running())
            m_stopNow = true;
    });
}

// Runs on the window's thread as the last step of a run. The join comes first: after it nobody
// else uses m_run, which can then be read and given up. What the status needs has to be taken out
// before the reset.
void StationWindow::finished()
{
    if (m_thread.joinable())
        m_thread.join();
    const bool logFailed = m_run && m_run->recorder.logFailed();
    const std::int64_t left = m_run ? m_run->leftToUpload : 0;
    m_run.reset(); // gives the log and the ports back
    setChoosing(true);
    QString status = logFailed ? StationText::stoppedLogFailed() : StationText::stopped();
    if (left > 0)
        status += QLatin1Char(' ') + StationText::leftToUpload(left);
    // Records still to be uploaded count as a problem as well, so the operator notices them,
    // though the next start sends them.
    setStatus(status, logFailed || left > 0);
    // Drawn again because m_run is gone: an empty board now asks for Start, and the upload counter
    // may vanish.
    showBoard();
    emit stationStopped();
    // Makes good the close that closeEvent() put off, now that it will no longer be refused. It
    // comes last, after those who listen for the stop have heard of it.
    if (m_closeWhenStopped)
        close();
}

// While a run is on the close is refused and remembered, and finished() closes the window later.
// Otherwise the choices are stored and the dialog closes as usual.
void StationWindow::closeEvent(QCloseEvent* event)
{
    if (running()) {
        // A module is never left in configuration mode: close once the station has stopped.
        m_closeWhenStopped = true;
        stop();
        // Set after stop(), whose own message it replaces, so the operator reads that the window
        // is waiting and why.
        setStatus(StationText::closeWhileRunning(), false);
        event->ignore();
        return;
    }
    storeChoice();
    QDialog::closeEvent(event);
}

// The Escape key arrives here and would hide the dialog without a close event, so a run sends it
// through close() to closeEvent(). That one returns before QDialog's own handling, which calls
// reject() again, so the two do not go round in circles.
void StationWindow::reject()
{
    if (running()) {
        close();
        return;
    }
    storeChoice();
    QDialog::reject();
}

// As many columns as the board's width holds, so that no tile is beyond it: the rows scroll.
void StationWindow::placeTiles()
{
    const QMargins margins = m_tileGrid->contentsMargins();
    // The layout gives a negative spacing when there is none to tell; it counts as 0.
    const int spacing = std::max(m_tileGrid->horizontalSpacing(), 0);
    const int width = m_scroll->viewport()->width() - margins.left() - margins.right();
    // Tiles work out their least width from the same state texts, so the first one speaks for the
    // others.
    const int tileWidth = m_tiles.empty() ? kTileWidth : m_tiles.begin()->second->minimumWidth();
    // One spacing is added to the width because the last column needs none after it. With 800 px,
    // tiles of 240 and a spacing of 6 this is 806 / 246, so 3 columns. A window too narrow for one
    // tile still gets one.
    const int columns = std::max(1, (width + spacing) / (tileWidth + spacing));
    int index = 0;
    for (const StationTile& tile : m_board.tiles()) {
        const auto it = m_tiles.find(tile.port);
        // A board tile without a widget is passed over and uses up no cell; showBoard() makes the
        // widgets before it calls this.
        if (it == m_tiles.end())
            continue;
        // Taken out of its old cell first, then placed by its turn: with 3 columns, index 4 goes
        // to row 1, column 1.
        m_tileGrid->removeWidget(it->second);
        m_tileGrid->addWidget(it->second, index / columns, index % columns);
        ++index;
    }
}

// Done at each showing, after the base class, as the window's place on the screen is known only
// then.
void StationWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pullInsideScreen(this);
}

// The number of columns depends on the width, so the tiles are dealt out again with each new size.
void StationWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeTiles();
}

// Brings the widgets into line with m_board, m_waiting and m_run, and may be called at any time on
// the window's thread. Tiles and rows that exist are reused, so the keyboard focus and the scroll
// position survive the steady stream of events during a run.
void StationWindow::showBoard()
{
    m_passed->setText(StationText::passed(m_board.passed()));
    m_failed->setText(StationText::failed(m_board.failed()));
    m_noAnswer->setText(StationText::noAnswer(m_board.noAnswer()));
    // Shown once there is one: it stops the station, and is read in the colour of a failure.
    m_notLogged->setText(StationText::notLogged(m_board.notLogged()));
    m_notLogged->setVisible(m_board.notLogged() > 0);
    m_passedBefore->setText(StationText::passedBefore(m_board.passedBefore()));
    m_passedBefore->setVisible(m_board.passedBefore() > 0);
    m_upload->setText(StationText::waitingToUpload(m_waiting));
    m_upload->setToolTip(m_uploadNotice);
    // During a run with a database it is shown even at 0, so the operator sees that the upload is
    // on. Afterwards it stays only while something waits or a notice stands.
    m_upload->setVisible(m_waiting > 0 || !m_uploadNotice.isEmpty() || (m_run && m_run->upload));
    QPalette alarm = m_notLogged->palette();
    alarm.setColor(QPalette::WindowText, coloursOf(TileState::NotLogged, QApplication::palette()).background);
    m_notLogged->setPalette(alarm);

    // Widgets still in use move from m_tiles to this map. What remains in m_tiles belongs to ports
    // the board no longer has and is deleted below. The board drops no port during a run, so that
    // happens after start() has put a new board in.
    std::map<std::string, StationTileWidget*> kept;
    int socket = 0; // the tiles' order on the board
    for (const StationTile& tile : m_board.tiles()) {
        ++socket;
        StationTileWidget* widget = nullptr;
        if (const auto it = m_tiles.find(tile.port); it != m_tiles.end()) {
            widget = it->second;
            m_tiles.erase(it);
        } else {
            widget = new StationTileWidget(m_tileArea);
            widget->setObjectName(QStringLiteral("stationTile:") + QString::fromStdString(tile.port));
        }
        widget->show(tile, socket, device::protocol::kDefaultSpeed);
        // The tile's own show() hides the one of QWidget. A child made after its parent is on the
        // screen stays invisible until it is shown.
        widget->QWidget::show();
        kept.emplace(tile.port, widget);
    }
    for (auto& [port, widget] : m_tiles)
        delete widget;
    m_tiles = std::move(kept);
    placeTiles();
    // An empty board means two things: during a run no port has turned up yet, and without one
    // nobody is looking.
    m_noPorts->setText(m_run ? StationText::waitingForModules() : StationText::pressStart());
    m_noPorts->setVisible(m_tiles.empty());
    if (m_tiles.empty())
        m_tileGrid->addWidget(m_noPorts, 0, 0);

    while (m_rows->count() > 0 && static_cast<std::size_t>(m_rows->count()) > m_board.rows().size())
        delete m_rows->takeItem(m_rows->count() - 1);
    for (std::size_t i = 0; i < m_board.rows().size(); ++i) {
        // The board keeps the newest row first, so a new record shifts the texts down by one item.
        const StationRow& row = m_board.rows()[i];
        QString text = QString::fromStdString(row.time) + QLatin1String("  ") + StationText::state(row.result)
                       + QLatin1String("  ") + QString::fromStdString(row.port);
        if (row.serial)
            text += QLatin1String("  ") + StationText::serial(row.serial);
        if (row.result == TileState::Fail || row.result == TileState::NotLogged) {
            // A row is put into a passing tile so that cause() words it just as it does on the
            // board. It needs the state too, which decides whether the line about the log is
            // added.
            StationTile failed;
            failed.port = row.port;
            failed.state = row.result;
            failed.cause = row.cause;
            failed.error = row.error;
            failed.failure = row.failure;
            failed.silentPort = row.silentPort;
            text += QLatin1String("  ") + StationText::cause(failed, device::protocol::kDefaultSpeed);
        } else if (row.result == TileState::NoAnswer) {
            text += QLatin1String("  ") + StationText::silentPort();
        } else if (row.passedBefore) {
            text += QLatin1String("  ") + StationText::passedBeforeNote();
        }
        // An item that is there gets a new text; items are added only while the list is shorter
        // than the board's rows.
        if (static_cast<int>(i) < m_rows->count())
            m_rows->item(static_cast<int>(i))->setText(text);
        else
            m_rows->addItem(text);
    }
    // Sent last, so whoever listens finds the widgets already up to date.
    emit boardChanged();
}

} // namespace vyrn::ui
