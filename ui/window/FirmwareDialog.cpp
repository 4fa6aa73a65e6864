// SPDX-License-Identifier: Apache-2.0
#include "ui/window/FirmwareDialog.h"

#include "device/FirmwareCommands.h"
#include "device/Protocol.h"
#include "support/SafeFile.h"
#include "support/System.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using vyrn::device::firmware::hex;
using vyrn::device::firmware::ImageFile;
using vyrn::device::firmware::versionText;
using vyrn::ops::FirmwareOutcome;
using vyrn::ops::FirmwareProgress;
using vyrn::ops::FirmwareStep;
using vyrn::ops::FirmwareUpdateResult;
using namespace vyrn::device::protocol;

namespace vyrn::ui {

namespace {

// A little more than the largest slot a module may announce, and its header.
constexpr std::size_t kMaxImageBytes = std::size_t{64} * 1024 * 1024;

// The helpers here are free functions without tr(), so they and the dialog share this one
// translation context.
QString fwText(const char* text) { return QCoreApplication::translate("FirmwareDialog", text); }

// Pads to four digits and leaves the x in lower case: 26 becomes "1a", then "1A", then "0x001A".
QString hex16(std::uint16_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString version(std::uint32_t v) { return QString::fromStdString(versionText(v)); }

QString bytes(std::uint32_t count) { return fwText("%1 bytes").arg(count); }

// The module's refusal of the image, in the user's words where it is one of the update's.
QString statusText(std::uint16_t status)
{
    // These phrases are placed after "Refused by the module:" in finish(), so they start in lower
    // case and have no full stop. Any other status falls back to the protocol's own text.
    switch (status) {
    case STATUS_BAD_SIGNATURE: return fwText("its signature is not valid, or the module does not trust the key that signed it");
    case STATUS_WRONG_HARDWARE: return fwText("it is for another board");
    case STATUS_DOWNGRADE: return fwText("its security counter is below the module's (a downgrade)");
    case STATUS_TOO_LARGE: return fwText("it is larger than the module's slot");
    case STATUS_BAD_LENGTH: return fwText("the module did not take it for a firmware image");
    case STATUS_NO_UPDATE: return fwText("the module must be confirmed or restarted first");
    default: return QString::fromUtf8(firmwareStatusText(status));
    }
}

QString stepText(FirmwareStep step)
{
    switch (step) {
    case FirmwareStep::Checking: return fwText("Checking the module…");
    case FirmwareStep::Beginning: return fwText("Sending the image's header…");
    case FirmwareStep::Sending: return fwText("Sending the body…");
    case FirmwareStep::Verifying: return fwText("The module verifies the body…");
    case FirmwareStep::Activating: return fwText("Activating the new firmware…");
    case FirmwareStep::Restarting: return fwText("Waiting for the module to start the new firmware…");
    case FirmwareStep::ReadingBack: return fwText("Reading the configuration back…");
    case FirmwareStep::Confirming: return fwText("Confirming the new firmware…");
    case FirmwareStep::Done: return fwText("Done.");
    }
    // Reached only for a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new step has no text.
    return {};
}

// Replaces all rows of a form. It serves both the image's side and the module's side, which differ
// in their number of rows from call to call.
void fillRows(QFormLayout* rows, const std::vector<std::pair<QString, QString>>& values, QWidget* owner)
{
    // removeRow also deletes the label and the field of the row, so refilling does not pile up old
    // widgets.
    while (rows->rowCount() > 0)
        rows->removeRow(0);
    for (const auto& [label, value] : values) {
        auto* shown = new QLabel(value, owner);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The value's label is named after its row, without the colon, so a screen reader can tell
        // which value it reads.
        shown->setAccessibleName(label);
        rows->addRow(label + QLatin1Char(':'), shown);
    }
}

// Plain text is set because these labels show file names and messages from elsewhere, in which Qt
// could otherwise detect markup.
QLabel* wordsLabel(const char* name, QWidget* owner)
{
    auto* label = new QLabel(owner);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Where a transfer that stopped at `held` starts again at the earliest: the module keeps whole
// sectors only, and may have taken more than it answered before the stop.
std::uint32_t resumePoint(std::uint32_t held, std::uint32_t length, std::uint16_t sector)
{
    // A complete body is not rounded down, since its last sector may be a partial one: with 10000
    // of 10000 bytes held the answer is 10000, not 8192.
    if (held >= length)
        return length;
    // Integer division drops the partial sector: 10000 bytes held with sectors of 4096 give 2 *
    // 4096 = 8192. A sector size of 0, which finish() passes when there is no identity, gives 0
    // instead of a division by zero.
    return sector ? held / sector * sector : 0;
}

} // namespace

// Builds the widgets and connects them, then fills both sides from the current state. The
// connection is kept by reference and must outlive the dialog.
FirmwareDialog::FirmwareDialog(ops::ModuleConnection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setWindowTitle(fwText("Firmware update"));
    setObjectName(QStringLiteral("firmwareDialog"));
    // The file picker is held as a callable that chooseImage() calls, so another source of a path
    // can take its place. An empty result means that the user cancelled.
    m_chooseImage = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, fwText("Choose a firmware image"), QString(),
                                            fwText("Firmware images (*.vfw);;All files (*)"));
    };

    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetMinimumSize); // the end's words grow the dialog, not squeeze the rows
    auto* fileRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("firmwareImagePath"));
    // Read-only, so the path shown changes only through openImage() and does not drift from the
    // image that was parsed.
    m_path->setReadOnly(true);
    m_path->setAccessibleName(fwText("Image file"));
    m_choose = new QPushButton(fwText("&Choose image…"), this);
    m_choose->setObjectName(QStringLiteral("firmwareChooseImage"));
    auto* fileLabel = new QLabel(fwText("Image file:"), this);
    fileLabel->setBuddy(m_choose);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_choose);
    top->addLayout(fileRow);

    // The image beside the module, field against field.
    auto* sides = new QHBoxLayout;
    auto* imageBox = new QGroupBox(fwText("The image"), this);
    imageBox->setObjectName(QStringLiteral("firmwareImageBox"));
    m_imageRows = new QFormLayout(imageBox);
    auto* moduleBox = new QGroupBox(fwText("The module"), this);
    moduleBox->setObjectName(QStringLiteral("firmwareModuleBox"));
    m_moduleRows = new QFormLayout(moduleBox);
    sides->addWidget(imageBox, 1);
    sides->addWidget(moduleBox, 1);
    top->addLayout(sides);

    m_check = wordsLabel("firmwareCheck", this);
    top->addWidget(m_check);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("firmwareProgress"));
    m_bar->setAccessibleName(fwText("Update progress"));
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    top->addWidget(m_bar);
    m_progress = wordsLabel("firmwareProgressText", this);
    top->addWidget(m_progress);
    m_outcome = wordsLabel("firmwareOutcome", this);
    top->addWidget(m_outcome);

    auto* buttons = new QDialogButtonBox(this);
    m_update = buttons->addButton(fwText("&Update"), QDialogButtonBox::ActionRole);
    m_update->setObjectName(QStringLiteral("firmwareUpdate"));
    m_cancel = buttons->addButton(fwText("Cancel"), QDialogButtonBox::ActionRole);
    m_cancel->setObjectName(QStringLiteral("firmwareCancel"));
    m_close = buttons->addButton(QDialogButtonBox::Close);
    m_close->setText(fwText("Close"));
    m_close->setObjectName(QStringLiteral("firmwareClose"));
    // In a dialog, push buttons are auto-default, and Enter would press one of them. With this
    // off, Enter does not start or cancel an update by accident.
    for (QPushButton* button : {m_choose, m_update, m_cancel, m_close})
        button->setAutoDefault(false);
    top->addWidget(buttons);
    connect(m_choose, &QPushButton::clicked, this, &FirmwareDialog::chooseImage);
    connect(m_update, &QPushButton::clicked, this, &FirmwareDialog::startUpdate);
    connect(m_cancel, &QPushButton::clicked, this, &FirmwareDialog::cancelUpdate);
    connect(m_close, &QPushButton::clicked, this, &FirmwareDialog::close);

    setMinimumWidth(fontMetrics().averageCharWidth() * 90);
    m_choose->setFocus();
    showImage();
    // Must come after the widgets exist: it ends in showCheck() and setButtons(), which write to
    // the check line and the buttons.
    showModule();
}

FirmwareDialog::~FirmwareDialog()
{
    // The thread uses the window's connection and posts here: it ends first, keeping what
    // the module took for a resume.
    if (m_worker.joinable()) {
        // The stop flag is raised before join(), which would otherwise wait for the whole update.
        // The join itself is required, as destroying a joinable std::thread terminates the
        // program.
        m_stop = true;
        m_worker.join();
    }
}

// Takes effect at the next startUpdate(), which copies both values into the options; an update in
// progress keeps its own.
void FirmwareDialog::setUpdateOptions(std::chrono::milliseconds restartLimit, std::chrono::milliseconds pollInterval)
{
    m_restartLimit = restartLimit;
    m_pollInterval = pollInterval;
}

void FirmwareDialog::chooseImage()
{
    const QString chosen = m_chooseImage(this);
    if (!chosen.isEmpty())
        openImage(chosen);
}

// Loads and parses a file and shows the result. Returns true only when the image could be parsed,
// which does not yet mean that it fits the module; that is for refusal() to say.
bool FirmwareDialog::openImage(const QString& path)
{
    // Refused during an update, because finish() words its result from m_image, which must still
    // be the image that was sent.
    if (running())
        return false;
    // The old image is dropped before reading, so a file that fails leaves no image at all and
    // Update stays disabled.
    m_image.reset();
    m_imagePath = path;
    m_path->setText(path);
    m_offerAgain = false;
    m_outcome->clear();
    m_progress->clear();
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    std::string file;
    const QString name = QFileInfo(path).fileName();
    QString problem;
    // A file that is not a regular one, cannot be read or exceeds kMaxImageBytes ends here with
    // the cause in words, before anything is parsed.
    if (const support::FileStatus read =
            support::readRegularFile(support::pathFromUtf8(path.toStdString()), file, kMaxImageBytes);
        !read.ok()) {
        problem = QString::fromStdString(read.cause());
    } else {
        auto parsed = device::firmware::parseImage(std::vector<std::uint8_t>(file.begin(), file.end()));
        // Kept as a shared pointer to const: the worker thread takes its own reference in
        // startUpdate() and reads the image without a lock.
        if (parsed.image)
            m_image = std::make_shared<const ImageFile>(std::move(*parsed.image));
        else
            problem = fwText("the %1 %2").arg(QString::fromStdString(parsed.problem.field), QString::fromStdString(parsed.problem.reason));
    }
    showImage();
    showCheck();
    // Must follow showCheck(), which without an image writes the general request to choose one;
    // the specific problem then replaces it.
    if (!m_image)
        m_check->setText(fwText("%1 cannot be used: %2").arg(name, problem));
    return m_image != nullptr;
}

// Only fills the rows from the parsed header. Callers run showCheck() or showModule() afterwards,
// so that the verdict and the buttons follow the new image.
void FirmwareDialog::showImage()
{
    if (!m_image) {
        fillRows(m_imageRows, {{fwText("Board"), fwText("(no image chosen)")}}, this);
        return;
    }
    const auto& h = m_image->header;
    fillRows(m_imageRows,
             {{fwText("Board"), hex16(h.hardwareId)},
              {fwText("Firmware version"), version(h.firmwareVersion)},
              {fwText("Security counter"), QString::number(h.securityCounter)},
              {fwText("Body"), bytes(h.bodyLength)},
              {fwText("Key id"), QString::fromStdString(hex(h.keyId.data(), h.keyId.size()))}},
             this);
}

// Shows one of three forms: no module, a module too old for firmware updates, or all fields. It
// ends in showCheck(), since a changed module can change the verdict on the same image.
void FirmwareDialog::showModule()
{
    const auto& identity = m_connection.identity();
    if (!identity || !m_connection.isConnected()) {
        fillRows(m_moduleRows, {{fwText("Board"), fwText("(no module connected)")}}, this);
    } else if (identity->protocolVersion < kFirstFirmwareVersion) {
        // Below kFirstFirmwareVersion only the two versions are listed; the board, counter and
        // slot fields are shown from that protocol version on.
        fillRows(m_moduleRows,
                 {{fwText("Firmware version"), version(identity->firmwareVersion)},
                  {fwText("Protocol version"), QString::number(identity->protocolVersion)}},
                 this);
    } else {
        fillRows(m_moduleRows,
                 {{fwText("Board"), hex16(identity->hardwareId)},
                  {fwText("Firmware version"), version(identity->firmwareVersion)},
                  {fwText("Security counter"), QString::number(identity->securityCounter)},
                  {fwText("Slot capacity"), bytes(identity->slotCapacity)},
                  {fwText("Running slot"), QString::number(identity->runningSlot)},
                  {fwText("Slot state"), identity->slotState == kSlotTrial ? fwText("trial (not confirmed yet)")
                                                                           : fwText("confirmed")}},
                 this);
    }
    showCheck();
}

// Says why the chosen image cannot go to this module. Empty means either that nothing speaks
// against it or that there is nothing to compare yet, so callers check for the image and the
// connection themselves.
QString FirmwareDialog::refusal() const
{
    const auto& identity = m_connection.identity();
    if (!m_image || !identity || !m_connection.isConnected())
        return {};
    const auto& h = m_image->header;
    // Comes before the comparison of the fields, so a module that is too old is told apart from
    // one that the image does not match.
    if (identity->protocolVersion < kFirstFirmwareVersion)
        return fwText("The module speaks protocol version %1: a firmware update needs version 4.")
            .arg(identity->protocolVersion);
    // The operation's own check decides; its words are given after the window's.
    const auto mismatch = ops::imageMismatch(*m_image, *identity);
    if (!mismatch)
        return {};
    QString words;
    // Only the wording is chosen here, by the first difference found. With an image counter of 3
    // and a module counter of 5 on the same board, the downgrade text is used. Equal counters do
    // not count as a downgrade. A mismatch that none of these tests explains keeps the operation's
    // own words.
    if (h.hardwareId != identity->hardwareId)
        words = fwText("The image is for board %1; the module is board %2.").arg(hex16(h.hardwareId), hex16(identity->hardwareId));
    else if (h.securityCounter < identity->securityCounter)
        words = fwText("The image's security counter %1 is below the module's %2: a downgrade, which the module refuses.")
                    .arg(h.securityCounter)
                    .arg(identity->securityCounter);
    else if (h.bodyLength > identity->slotCapacity)
        words = fwText("The image's body of %1 bytes does not fit the module's slot of %2 bytes.")
                    .arg(h.bodyLength)
                    .arg(identity->slotCapacity);
    else
        words = QString::fromStdString(*mismatch) + QLatin1Char('.');
    return words + QLatin1Char(' ') + fwText("Nothing will be sent.");
}

// The order of the tests matters: first whether there is an image and a module to compare, then a
// refusal, and only then the versions. An image with the module's own version but for another
// board is thus reported as refused, not as already running.
void FirmwareDialog::showCheck()
{
    const auto& identity = m_connection.identity();
    const bool connected = identity && m_connection.isConnected();
    if (!m_image)
        m_check->setText(fwText("Choose the image file of the new firmware."));
    else if (!connected)
        m_check->setText(fwText("Connect the module in the main window to update it."));
    else if (const QString refused = refusal(); !refused.isEmpty())
        m_check->setText(refused);
    else if (identity->firmwareVersion == m_image->header.firmwareVersion && identity->slotState != kSlotTrial)
        m_check->setText(fwText("The module runs firmware %1 already.").arg(version(identity->firmwareVersion)));
    else if (identity->firmwareVersion == m_image->header.firmwareVersion)
        m_check->setText(fwText("The module runs firmware %1 on trial: Update reads its configuration back and confirms it.")
                             .arg(version(identity->firmwareVersion)));
    else
        m_check->setText(fwText("The module can take this image: firmware %1 in place of %2.")
                             .arg(version(m_image->header.firmwareVersion), version(identity->firmwareVersion)));
    // The buttons depend on the same state as the text, so they are brought up to date with every
    // check.
    setButtons();
}

void FirmwareDialog::setButtons()
{
    const bool busy = running();
    const auto& identity = m_connection.identity();
    // refusal() is also empty when the image or the module is absent, so both are tested first.
    // The same version blocks Update only on a confirmed slot; on trial it stays possible, as the
    // update then reads the configuration back and confirms.
    const bool fits = m_image && identity && m_connection.isConnected() && refusal().isEmpty()
                      && !(identity->firmwareVersion == m_image->header.firmwareVersion && identity->slotState != kSlotTrial);
    m_update->setText(m_offerAgain ? fwText("Update &again") : fwText("&Update"));
    m_update->setEnabled(!busy && !m_lineBusy && fits);
    // Cancel works once for each run: after the stop flag is set, it stays disabled until the run
    // has ended.
    m_cancel->setEnabled(busy && !m_stop);
    m_choose->setEnabled(!busy);
}

// Called when something else uses the line. It blocks Update but not the choice of an image, which
// needs no module.
void FirmwareDialog::setLineBusy(bool busy)
{
    m_lineBusy = busy;
    setButtons();
}

// Starts the update on a worker thread. Progress returns through takeProgress() and the end
// through finish(), both queued to the window's thread, so the worker does not touch a widget.
void FirmwareDialog::startUpdate()
{
    // Repeats the conditions of the button, since this can be called without it and the connection
    // may have changed since the button was enabled.
    if (running() || m_lineBusy || !m_image || !m_connection.identity() || !m_connection.isConnected() || !refusal().isEmpty())
        return;
    // Both flags are reset before the worker exists: a stop left set would end the new run at
    // once, and a sending flag left set would measure the rate from the previous run.
    m_stop = false;
    m_sending = false;
    m_outcome->clear();
    m_progress->setText(stepText(FirmwareStep::Checking));
    // At least 1, because Qt shows a bar with the range 0 to 0 as a busy indicator without a
    // value.
    m_bar->setRange(0, static_cast<int>(std::max<std::uint32_t>(m_image->header.bodyLength, 1)));
    m_bar->setValue(0);
    // Sent before the worker starts, so listeners know that the line is taken before the first
    // byte is sent. finish() sends the matching release.
    emit lineHeld(true);

    ops::FirmwareUpdateOptions options;
    options.lineSpeed = m_lineSpeed;
    options.restartLimit = m_restartLimit;
    options.pollInterval = m_pollInterval;
    options.stop = &m_stop;
    // Runs on the worker thread. It stores the latest values and posts takeProgress() only if none
    // is waiting: with five reports before the window gets its turn, one call is queued and it
    // shows the fifth.
    options.progress = [this](const FirmwareProgress& p) {
        m_step = static_cast<int>(p.step);
        m_offset = p.offset;
        m_length = p.length;
        // One queued look at a time: the line is never held back by the window.
        if (!m_progressPosted.exchange(true))
            QMetaObject::invokeMethod(this, &FirmwareDialog::takeProgress, Qt::QueuedConnection);
    };
    // The identity, handle and options are copied and the image is shared, so the worker does not
    // read m_connection, which belongs to the window's thread.
    m_worker = std::thread([this, options, image = m_image, identity = *m_connection.identity(),
                            handle = m_connection.handle()] {
        // The result is written before finish() is posted, and finish() joins the thread before
        // reading it, so the result needs no lock.
        m_result = ops::updateFirmware(handle, identity, *image, options);
        QMetaObject::invokeMethod(this, &FirmwareDialog::finish, Qt::QueuedConnection);
    });
    // Comes after the thread is started, so that the buttons are set for a running update: Update
    // and the file choice off, Cancel on.
    setButtons();
}

// Only asks for the stop and returns at once. The update ends at a point of its own choosing, and
// finish() then gives the result.
void FirmwareDialog::cancelUpdate()
{
    if (!running())
        return;
    m_stop = true;
    m_progress->setText(fwText("Stopping…"));
    setButtons();
}

void FirmwareDialog::takeProgress()
{
    // Cleared before the values are read: a report that arrives during the reading then queues
    // another look. Cleared afterwards, such a report could be lost.
    m_progressPosted = false;
    // A queued look may be delivered when the update is over; it must not write over the cleared
    // progress line.
    if (!running())
        return;
    const auto step = static_cast<FirmwareStep>(m_step.load());
    const std::uint32_t offset = m_offset, length = m_length;
    m_bar->setValue(static_cast<int>(std::min(offset, length)));
    // Keeps the "Stopping…" text of cancelUpdate() in place while the bar and the signal still
    // follow the last bytes.
    if (m_stop) {
        emit progressShown(offset, length);
        return;
    }
    if (step != FirmwareStep::Sending) {
        m_progress->setText(stepText(step));
    } else {
        const auto now = std::chrono::steady_clock::now();
        // The first look at the sending step fixes the time and offset from which the rate is
        // measured, so the time of the earlier steps and the bytes before that offset do not
        // count.
        if (!m_sending) {
            m_sending = true;
            m_sendingSince = now;
            m_sendingFrom = offset;
        }
        const double seconds = std::chrono::duration<double>(now - m_sendingSince).count();
        // Zero at the first look, where no time has passed, which avoids a division by zero and
        // leaves the rate out of the text.
        const double rate = seconds > 0 ? (offset - m_sendingFrom) / seconds : 0;
        QString text = fwText("Sending: %1 of %2 bytes").arg(offset).arg(length);
        if (m_sendingFrom > 0)
            text += QLatin1Char(' ') + fwText("(resumed from byte %1)").arg(m_sendingFrom);
        // Adding 0.5 before the cast rounds to whole seconds: 100000 bytes left at 40960 bytes per
        // second are 2.44 s, shown as "40.0 KiB/s, 2 s left".
        if (rate > 0)
            text += QStringLiteral(", ") + fwText("%1 KiB/s, %2 s left").arg(rate / 1024, 0, 'f', 1).arg(static_cast<long long>((length - offset) / rate + 0.5));
        m_progress->setText(text);
    }
    emit progressShown(offset, length);
}

// Runs on the window's thread once the worker has posted its end. It turns the result into words,
// refreshes the module's side, releases the line and carries out a close that was put off.
void FirmwareDialog::finish()
{
    // Nothing to do when no worker is left to join; joining twice would throw.
    if (!m_worker.joinable())
        return;
    m_worker.join();
    const FirmwareUpdateResult& r = m_result;
    const QString image = m_image ? version(m_image->header.firmwareVersion) : QString();
    const std::uint32_t length = m_image ? m_image->header.bodyLength : 0;
    QString words;
    m_offerAgain = false;
    switch (r.outcome) {
    case FirmwareOutcome::Updated:
        if (r.alreadyRunning) {
            words = fwText("The module runs firmware %1 already; nothing was sent.").arg(version(r.versionAfter));
        } else {
            words = fwText("Updated: the module runs firmware %1, confirmed.").arg(image);
            if (r.resumedFrom > 0)
                words += QLatin1Char(' ') + fwText("The transfer resumed from byte %1, which the module held already.").arg(r.resumedFrom);
        }
        // The bar is filled even when nothing was sent, because the goal is reached in either
        // case.
        m_bar->setValue(m_bar->maximum());
        break;
    case FirmwareOutcome::Refused:
        // A status of 0 means that the refusal did not come from the module, so no status text is
        // given; the operation's message is added further down.
        words = r.moduleStatus ? fwText("Refused by the module: %1. Nothing was changed; the module runs its old firmware.")
                                     .arg(statusText(r.moduleStatus))
                               : fwText("Refused: nothing was sent; the module runs its old firmware.");
        break;
    case FirmwareOutcome::Interrupted: {
        m_offerAgain = true;
        if (r.stoppedAt != FirmwareStep::Sending && r.stoppedAt != FirmwareStep::Verifying) {
            // The whole body was taken and verified; what runs depends on whether the trial started.
            words = fwText("Interrupted while the module activated the new firmware: it starts it for one trial and "
                           "goes back to its old firmware unless the update is confirmed. Update again to finish it.");
            break;
        }
        const std::uint16_t sector = m_connection.identity() ? m_connection.identity()->sectorSize : 0;
        // m_stop tells the user's cancel from a broken transfer, so it must still hold its value
        // here; it is reset only after the words are complete.
        words = (m_stop ? fwText("Cancelled.") : fwText("Interrupted.")) + QLatin1Char(' ')
                + fwText("The module runs its old firmware %1; it had taken %2 of %3 bytes. Update again resumes from the whole sectors it holds: from byte %4 at least.")
                      .arg(version(r.versionBefore))
                      .arg(r.heldOffset)
                      .arg(length)
                      .arg(resumePoint(r.heldOffset, length, sector));
        break;
    }
    case FirmwareOutcome::Reverted:
        words = fwText("Reverted: the new firmware was not confirmed; the module runs its old firmware %1.").arg(version(r.versionAfter));
        break;
    case FirmwareOutcome::Failed:
        words = fwText("Not updated.");
        break;
    }
    // The operation's own account where it names a cause the words above do not.
    const bool causeUntold = r.outcome == FirmwareOutcome::Failed || r.outcome == FirmwareOutcome::Reverted
                             || (r.outcome == FirmwareOutcome::Refused && !r.moduleStatus)
                             || (r.outcome == FirmwareOutcome::Interrupted && !m_stop);
    if (causeUntold && !r.message.empty())
        words += QLatin1Char('\n') + QString::fromStdString(r.message);
    m_outcome->setText(words);
    m_progress->clear();
    m_stop = false;
    // What the module says now, for this dialog and the module's information.
    if (m_connection.isConnected())
        m_connection.identifyAgain();
    emit lineHeld(false);
    showModule();
    emit updateEnded(r.outcome);
    // Comes last, after the signals are out. The flag is cleared first, and as the worker has been
    // joined, the close is no longer put off.
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        close();
    }
}

void FirmwareDialog::closeEvent(QCloseEvent* event)
{
    // The module is not left in the middle of the transfer: it stops first, resumable.
    if (running()) {
        // Only notes the wish and asks for the stop; the window stays open until finish() closes
        // it.
        m_closeWhenDone = true;
        cancelUpdate();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches a dialog here without a close event, so the same delay is needed; without it the
// dialog would disappear during the transfer.
void FirmwareDialog::reject()
{
    if (running()) {
        m_closeWhenDone = true;
        cancelUpdate();
        return;
    }
    QDialog::reject();
}

// These read the labels themselves, so they return the translated text as the user sees it now.
QString FirmwareDialog::checkText() const { return m_check->text(); }
QString FirmwareDialog::resultText() const { return m_outcome->text(); }
QString FirmwareDialog::progressText() const { return m_progress->text(); }

} // namespace vyrn::ui
