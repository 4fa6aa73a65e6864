// SPDX-License-Identifier: Apache-2.0
#include "ui/window/ModuleInfoDialog.h"

#include "operations/FrameLog.h"
#include "support/SafeFile.h"
#include "support/System.h"
#include "ui/messages/DeviceErrorText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using vyrn::ops::frameLogLine;
using vyrn::ops::FrameLog;
using vyrn::ops::LoggedFrame;
using vyrn::support::pathFromUtf8;
using vyrn::support::pathText;

namespace vyrn::ui {

namespace {

// Shows what a connection's module says of itself, together with the connection's frame log. The
// constructor builds the widgets, then gives the log a callback that queues showNewFrames onto the
// dialog's thread; the destructor takes it out again. The rows are rebuilt from the connection by
// showIdentity, which setPort, setLineBusy and readAgain also go through, so the state of the Read
// again button is decided in one place. New frames are appended from m_framesShown on, while
// saveLog writes what the log holds rather than the text on screen. Outcomes are told in the
// status line.
QString infoText(const char* text) { return moduleinfo::text(text); }

} // namespace

std::vector<ModuleInfoRow> moduleInfoRows(const RadarModuleIdentity& identity)
{
    return moduleInfoRowsOf(identity);
}

ModuleInfoDialog::ModuleInfoDialog(ops::ModuleConnection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setWindowTitle(infoText("Module information"));
    setObjectName(QStringLiteral("moduleInformation"));
    // The default chooser, which setSaveChooser can replace. A cancelled file dialog returns an
    // empty string, and chooseAndSave writes nothing for an empty path.
    m_chooseSavePath = [](QWidget* owner, const std::filesystem::path& suggested) {
        const QString chosen = QFileDialog::getSaveFileName(owner, infoText("Save the frame log"),
                                                            QString::fromStdString(pathText(suggested)),
                                                            infoText("Text (*.txt)"));
        return pathFromUtf8(chosen.toStdString());
    };

    auto* top = new QVBoxLayout(this);
    m_rows = new QFormLayout;
    top->addLayout(m_rows);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("moduleInformationStatus"));
    m_status->setWordWrap(true);
    // The status carries file paths and error causes; as plain text, a "<" in them is shown and
    // not read as markup.
    m_status->setTextFormat(Qt::PlainText);
    top->addWidget(m_status);

    auto* logLabel = new QLabel(infoText("&Frames on the line (newest last):"), this);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("frameLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_log->setAccessibleName(infoText("Frames on the line"));
    logLabel->setBuddy(m_log);
    // The view drops its oldest blocks beyond the log's capacity, so it does not grow without end
    // while the dialog stays open.
    if (const FrameLog* log = m_connection.frameLog())
        m_log->setMaximumBlockCount(static_cast<int>(log->capacity()));
    // A request of the usual size fits whole; the longer reports scroll.
    m_log->setMinimumSize(QFontMetrics(m_log->font()).averageCharWidth() * 100, fontMetrics().height() * 14);
    top->addWidget(logLabel);
    top->addWidget(m_log, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_readAgain = buttons->addButton(infoText("&Read again"), QDialogButtonBox::ActionRole);
    m_readAgain->setObjectName(QStringLiteral("readAgain"));
    m_save = buttons->addButton(infoText("&Save log…"), QDialogButtonBox::ActionRole);
    m_save->setObjectName(QStringLiteral("saveFrameLog"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(infoText("Close"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then start
    // a read or a save unasked.
    for (QPushButton* button : {m_readAgain, m_save, close})
        button->setAutoDefault(false);
    top->addWidget(buttons);
    connect(m_readAgain, &QPushButton::clicked, this, &ModuleInfoDialog::readAgain);
    connect(m_save, &QPushButton::clicked, this, &ModuleInfoDialog::chooseAndSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The line's thread tells; the view follows on this one, once per batch of frames.
    if (FrameLog* log = m_connection.frameLog()) {
        QPointer<ModuleInfoDialog> self(this);
        log->setChanged([self] {
            QMetaObject::invokeMethod(
                self.data(), [self] {
                    if (self)
                        self->showNewFrames();
                },
                Qt::QueuedConnection);
        });
    }
    showIdentity();
    // Called once the callback is in place, so a frame logged in between is not missed. It also
    // brings in the frames logged before the dialog opened.
    showNewFrames();
}

ModuleInfoDialog::~ModuleInfoDialog()
{
    // The connection outlives the dialog, so its log must not keep a callback made for this one.
    if (FrameLog* log = m_connection.frameLog())
        log->setChanged({});
}

void ModuleInfoDialog::setPort(const QString& port, int speed)
{
    // Both are kept for the failure text in readAgain; the rows show the port alone, and only
    // while connected.
    m_port = port;
    m_speed = speed;
    showIdentity();
}

void ModuleInfoDialog::showIdentity()
{
    // removeRow also deletes the row's label and value widgets, so keep no pointer to them beyond
    // a rebuild.
    while (m_rows->rowCount() > 0)
        m_rows->removeRow(0);
    const std::optional<RadarModuleIdentity>& identity = m_connection.identity();
    // An identity alone is not enough: without an open connection its rows are not shown.
    const bool connected = identity && m_connection.isConnected();
    if (!m_port.isEmpty() && connected)
        m_rows->addRow(infoText("Port:"), new QLabel(m_port, this));
    if (connected) {
        setStatus({}, false);
        for (const ModuleInfoRow& row : moduleInfoRows(*identity)) {
            auto* value = new QLabel(row.value, this);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            value->setAccessibleName(row.label);
            m_rows->addRow(row.label + QLatin1Char(':'), value);
        }
    } else {
        setStatus(infoText("No module is connected. The frames below are those of the last connection."), false);
    }
    m_readAgain->setEnabled(connected && !m_lineBusy);
}

void ModuleInfoDialog::setLineBusy(bool busy)
{
    m_lineBusy = busy;
    showIdentity();
}

void ModuleInfoDialog::readAgain()
{
    // The button is disabled while the line is busy, but this method is public and can be called
    // without it.
    if (m_lineBusy)
        return;
    const bool answered = m_connection.identifyAgain();
    // This clears or replaces the status line, so the outcome of the read has to be written after
    // it.
    showIdentity();
    if (answered)
        setStatus(infoText("Read at %1.").arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))), false);
    else
        setStatus(infoText("The module did not answer: %1").arg(deviceErrorText(m_connection.error(), m_port, m_speed)), true);
    // Sent last, so a listener finds the rows and the status up to date. A call turned away by a
    // busy line sends nothing.
    emit identityRead(answered);
}

void ModuleInfoDialog::showNewFrames()
{
    const FrameLog* log = m_connection.frameLog();
    if (!log)
        return;
    std::uint64_t seen = 0;
    // With m_framesShown at 40 and `seen` coming back as 43, the fresh lines are appended and 43
    // is stored. Had `seen` come back as 2, the old lines would be removed first.
    const std::vector<LoggedFrame> fresh = log->framesAfter(m_framesShown, &seen);
    if (seen < m_framesShown) // cleared since
        m_log->clear();
    const bool first = m_framesShown == 0;
    for (const LoggedFrame& frame : fresh)
        m_log->appendPlainText(QString::fromStdString(frameLogLine(frame)));
    // Later batches leave the cursor alone, so a reader's place and selection are not taken away.
    if (first) { // the newest in sight when the dialog opens, from the line's start
        m_log->moveCursor(QTextCursor::End);
        m_log->moveCursor(QTextCursor::StartOfLine);
    }
    m_framesShown = seen;
    m_save->setEnabled(seen > 0);
    emit logShown();
}

bool ModuleInfoDialog::saveLog(const std::filesystem::path& path)
{
    const FrameLog* log = m_connection.frameLog();
    // Taken from the log, so frames not yet on screen are included. Without a log an empty list is
    // written and the count shown is 0.
    const std::vector<LoggedFrame> frames = log ? log->frames() : std::vector<LoggedFrame>{};
    const support::FileStatus written = support::replaceFileSafely(path, ops::frameLogText(frames));
    const QString where = QString::fromStdString(pathText(path));
    if (!written.ok()) {
        setStatus(infoText("The frame log could not be saved to %1: %2").arg(where, QString::fromStdString(written.cause())), true);
        return false;
    }
    setStatus(infoText("The frame log was saved to %1 (frames: %2).").arg(where).arg(frames.size()), false);
    return true;
}

void ModuleInfoDialog::chooseAndSave()
{
    // The stamp has no colons, which Windows does not allow in file names, and sorts by time: a
    // save at 14:07:09 ends the name in "-140709.txt".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const std::filesystem::path suggested =
        pathFromUtf8(QDir::homePath().toStdString()) / ("vyrn-frames-" + stamp.toStdString() + ".txt");
    const std::filesystem::path chosen = m_chooseSavePath(this, suggested);
    if (!chosen.empty())
        saveLog(chosen);
}

// An empty text hides the label, so it takes no room in the layout.
void ModuleInfoDialog::setStatus(const QString& text, bool failure)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    QPalette p = m_status->palette();
    // The normal colour comes from the dialog's palette, because the label's own may still hold
    // the red of an earlier failure.
    p.setColor(QPalette::WindowText, failure ? QColor(Qt::red).darker(130) : palette().color(QPalette::WindowText));
    m_status->setPalette(p);
}

QString ModuleInfoDialog::statusText() const { return m_status->text(); }

QString ModuleInfoDialog::logText() const { return m_log->toPlainText(); }

} // namespace vyrn::ui
