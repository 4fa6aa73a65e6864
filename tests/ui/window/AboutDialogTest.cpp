// SPDX-License-Identifier: Apache-2.0
// Help > About: the version and each licence's text, from where the package put it.
#include "tests/common/TempFolder.h"
#include "ui/window/AboutDialog.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using vyrn::ui::AboutDialog;

namespace {

TEST(AboutDialog, ListsTheLicencesAndShowsTheChosenText)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "licenses");
    // Written with CRLF ends so that the comparison below can tell whether the dialog turns them
    // into plain line feeds.
    writeAll(folder / "licenses" / "Qt-LGPL-3.0.txt", "GNU LESSER GENERAL PUBLIC LICENSE\r\nVersion 3\r\n");
    const auto at = [&](const char* name) { return QString::fromStdString((folder / name).string()); };
    // Neither missing.txt nor pugixml-MIT.txt is ever written: the first makes the Qt entry fall
    // through to its second path, the other leaves pugixml with no file to show.
    AboutDialog about(QStringLiteral("1.2.3.4"),
                      {{QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0"), {at("missing.txt"), at("licenses/Qt-LGPL-3.0.txt")}},
                       {QStringLiteral("pugixml"), QStringLiteral("MIT"), {at("licenses/pugixml-MIT.txt")}}});
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    bool versionShown = false;
    // Any label may carry the version, so the test does not depend on the label's name or place.
    for (const QLabel* label : about.findChildren<QLabel*>())
        versionShown = versionShown || label->text().contains(QStringLiteral("Version 1.2.3.4"));
    EXPECT_TRUE(versionShown);
    // The first file that exists, with Windows' line ends taken out.
    EXPECT_EQ(about.shownText(), QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE\nVersion 3\n"));

    QListWidget* list = about.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // Fatal on a mismatch, because item(1) would be null in a shorter list and is dereferenced
    // next.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("pugixml — MIT"));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(about.shownText().contains(QStringLiteral("not installed here")));
    EXPECT_TRUE(about.shownText().contains(QStringLiteral("https://spdx.org/licenses/MIT.html")));
}

// What the package puts beside the programs on Windows comes first.
TEST(AboutDialog, TheProgramsLicencesLookBesideTheProgramFirst)
{
    const QString folder = QStringLiteral("/opt/vyrn");
    std::vector<QString> licences, first;
    for (const AboutDialog::Licence& licence : AboutDialog::programLicences(folder)) {
        licences.push_back(licence.component + QLatin1Char(' ') + licence.licence);
        // front() needs at least one path in each entry.
        first.push_back(licence.files.front());
    }
    // Searched by value, so order and further entries do not matter; "Qt 6" and "LGPL-3.0" are
    // joined above as "Qt 6 LGPL-3.0".
    for (const char* expected : {"Qt 6 LGPL-3.0", "Qt 6 GPL-3.0", "pugixml MIT", "VyrnM1 Configuration Tool Apache-2.0"})
        EXPECT_NE(std::find(licences.begin(), licences.end(), QString::fromLatin1(expected)), licences.end()) << expected;
    // The added slash keeps a sibling such as /opt/vyrn-old from passing as the folder.
    for (const QString& path : first)
        EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << path.toStdString();
}

} // namespace
