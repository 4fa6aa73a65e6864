// SPDX-License-Identifier: Apache-2.0
#include "ui/window/FileNotice.h"

#include "config/AppConfigRecord.h"
#include "files/AppConfigFile.h"
#include "support/System.h"

#include <QCoreApplication>
#include <QStringList>

namespace vyrn::ui {

using config::AppConfigValueOutOfRange;
using config::appConfigValuesOutOfRange;
using files::AppConfigDamage;
using support::pathText;

namespace {

// Free functions have no tr(), so the translation context is named here once. Without a
// translation Qt returns the source text.
QString noticeText(const char* source)
{
    return QCoreApplication::translate("FileNotice", source);
}

QString shownPath(const std::filesystem::path& path)
{
    return QString::fromStdString(pathText(path));
}

// Words the two states of a damaged file: already set aside under keptAs, or still in place and to
// be set aside at the next save.
QString damageText(const QString& file, const AppConfigDamage& damage)
{
    if (damage.kept)
        return noticeText("%1 did not parse at line %2, so the defaults were used; the damaged file is kept as %3.")
            .arg(file)
            .arg(damage.line)
            .arg(shownPath(damage.keptAs));
    return noticeText("%1 does not parse at line %2 (%3), so none of it is used: the defaults are in use. The file "
                      "stays as it is until the settings are saved (Apply, or closing the window); it is then kept "
                      "as %4.")
        .arg(file)
        .arg(damage.line)
        .arg(QString::fromStdString(damage.description), shownPath(damage.keptAs));
}

// A negative entry marks a value that stands alone; otherwise it is the zero-based position in a
// list.
QString outOfRangeText(const QString& file, const AppConfigValueOutOfRange& value)
{
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    // All values go in with one arg() call, so text from the file that looks like a placeholder is
    // not substituted again.
    if (value.entry < 0)
        return noticeText("%1: %2 = %3 is outside %4 to %5; the default %6 is in use.")
            .arg(file, text(value.key), text(value.value), text(value.minimum), text(value.maximum),
                 text(value.inUse));
    // Entries are counted from 1 for the reader: entry 0 is shown as entry 1.
    return noticeText("%1: %2, entry %3: %4 is outside %5 to %6; the default %7 is in use.")
        .arg(file, text(value.key), QString::number(value.entry + 1), text(value.value), text(value.minimum),
             text(value.maximum), text(value.inUse));
}

} // namespace

// Damage comes first, then one line for each value out of range. With neither, the list is empty
// and so is the joined text, with no stray line break.
QString fileNoticeText(const files::AppConfigDocument& file)
{
    const QString path = shownPath(file.path());
    QStringList lines;
    if (file.damage().any())
        lines << damageText(path, file.damage());
    for (const AppConfigValueOutOfRange& value : appConfigValuesOutOfRange(file))
        lines << outOfRangeText(path, value);
    return lines.join(QLatin1Char('\n'));
}

} // namespace vyrn::ui
