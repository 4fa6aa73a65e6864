// SPDX-License-Identifier: Apache-2.0
#include "ui/window/AboutDialog.h"

#include "ui/window/WindowTexts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vyrn::ui {

namespace {

// The largest of the texts is the GPL's, some 35 kB.
constexpr qint64 kMaxLicenceBytes = 256 * 1024;

} // namespace

// Each entry carries an ordered list of candidate paths: the copy beside the programs first, then
// the places where Linux packages install the text. Whether a path exists is not checked here but
// in choose(), when the entry is selected. An entry shows one file only, so Qt 6 has three entries
// for its three texts.
std::vector<AboutDialog::Licence> AboutDialog::programLicences(const QString& programFolder)
{
    const QDir beside(programFolder);
    // QDir::filePath only joins the folder and the name, so a path to an absent file is a valid
    // candidate.
    const auto here = [&](const char* name) { return beside.filePath(QString::fromLatin1(name)); };
    return {
        {QStringLiteral("VyrnM1 Configuration Tool"), QStringLiteral("Apache-2.0"), {here("LICENSE.txt"), here("LICENSE"), QStringLiteral("/usr/share/common-licenses/Apache-2.0")}},
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0"), {here("licenses/Qt-LGPL-3.0.txt"), QStringLiteral("/usr/share/common-licenses/LGPL-3")}},
        {QStringLiteral("Qt 6"), QStringLiteral("GPL-3.0"), {here("licenses/Qt-GPL-3.0.txt"), QStringLiteral("/usr/share/common-licenses/GPL-3")}},
        {QStringLiteral("Qt 6"), QStringLiteral("copyright"), {here("licenses/Qt-copyright.txt"), QStringLiteral("/usr/share/doc/libqt6core6/copyright")}},
        {QStringLiteral("pugixml"), QStringLiteral("MIT"), {here("licenses/pugixml-MIT.txt"), QStringLiteral("/usr/share/doc/libpugixml1v5/copyright"), QStringLiteral("/usr/share/doc/libpugixml-dev/copyright")}},
        {QStringLiteral("libsodium"), QStringLiteral("ISC"), {here("licenses/libsodium-ISC.txt"), QStringLiteral("/usr/share/doc/libsodium23/copyright")}},
        {QStringLiteral("zlib"), QStringLiteral("Zlib"), {here("licenses/zlib.txt"), QStringLiteral("/usr/share/doc/zlib1g/copyright")}},
        {QStringLiteral("libmosquitto"), QStringLiteral("EPL-2.0 or EDL-1.0"), {here("licenses/mosquitto-EPL-2.0-EDL-1.0.txt"), QStringLiteral("/usr/share/doc/libmosquitto1/copyright")}},
        {QStringLiteral("libpq"), QStringLiteral("PostgreSQL"), {here("licenses/libpq-PostgreSQL.txt"), QStringLiteral("/usr/share/doc/libpq5/copyright")}},
        {QStringLiteral("Chart.js"), QStringLiteral("MIT"), {here("licenses/Chart.js-MIT.txt"), QStringLiteral("/usr/share/doc/vyrntool/copyright")}},
    };
}

// The parameter is moved into m_licences before the body runs, so the body must read the member;
// the parameter is no longer usable there.
AboutDialog::AboutDialog(const QString& version, std::vector<Licence> licences, QWidget* parent)
    : QDialog(parent), m_licences(std::move(licences)), m_list(new QListWidget(this)), m_text(new QPlainTextEdit(this))
{
    setWindowTitle(tr("About %1").arg(WindowText::caption()));
    // Both values go in with one arg() call, so a percent sign and digit inside the caption would
    // not be taken for a placeholder.
    auto* heading = new QLabel(tr("%1\nVersion %2").arg(WindowText::caption(), version), this);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* listed = new QLabel(tr("Built with these, under their licences:"), this);
    // Rows are added in the order of m_licences, and choose() uses the row number as the index
    // into that vector. Sorting or filtering the list alone would show the wrong text.
    for (const Licence& licence : m_licences)
        m_list->addItem(tr("%1 — %2").arg(licence.component, licence.licence));
    // Room for every entry and one row more: ten entries of 18 pixels give at most 198, and the
    // text below gets the remaining height.
    m_list->setMaximumHeight(m_list->sizeHintForRow(0) * (static_cast<int>(m_licences.size()) + 1));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setMinimumSize(560, 280);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so pressing it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &AboutDialog::choose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(listed);
    layout->addWidget(m_list);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    // Selected only now, after the signal is connected: the change from no row to row 0 calls
    // choose(), which loads the first text.
    if (!m_licences.empty())
        m_list->setCurrentRow(0);
}

// Shows the first candidate file that can be opened, or a line saying that there is none.
void AboutDialog::choose(int row)
{
    // The list reports row -1 when nothing is current; the text then stays as it was.
    if (row < 0 || row >= static_cast<int>(m_licences.size()))
        return;
    if (m_list->currentRow() != row)
        m_list->setCurrentRow(row); // comes back here through the signal
    const Licence& licence = m_licences[static_cast<std::size_t>(row)];
    for (const QString& path : licence.files) {
        QFile file(path);
        // A path that is missing, is a directory or cannot be opened is passed over, and the next
        // candidate is tried.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        // Reads at most kMaxLicenceBytes, so a longer file is cut there. Removing the carriage
        // returns leaves plain line feeds from files with Windows line ends.
        m_text->setPlainText(QString::fromUtf8(file.read(kMaxLicenceBytes)).remove(QLatin1Char('\r')));
        m_text->setToolTip(QDir::toNativeSeparators(path));
        return;
    }
    m_text->setPlainText(tr("The text of %1 (%2) is not installed here; it is at https://spdx.org/licenses/%2.html")
                             .arg(licence.component, licence.licence));
    // Clears the path of the entry shown before, which would otherwise stay as the tooltip of this
    // message.
    m_text->setToolTip({});
}

QString AboutDialog::shownText() const
{
    return m_text->toPlainText();
}

} // namespace vyrn::ui
