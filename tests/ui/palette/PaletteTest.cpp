// SPDX-License-Identifier: Apache-2.0
// Light and dark: what the desktop's hints choose, and the live view's text and traces
// keeping their contrast on either, measured on real widgets.
#include "files/AppConfigFile.h"
#include "operations/ModuleConnection.h"
#include "tests/common/TempFolder.h"
#include "ui/live/LiveView.h"
#include "ui/live/LiveViewPaint.h"
#include "ui/live/LiveWindow.h"
#include "ui/palette/DesktopPalette.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using vyrn::ui::contrastRatio;
using vyrn::ui::DesktopHints;
using vyrn::ui::desktopWantsDark;

namespace {

// The colour of `widget`'s drawing that stands out most from `ground`: its text, where
// the rest is anti-aliasing.
double bestContrast(QWidget* widget, const QColor& ground)
{
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    double best = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            best = std::max(best, contrastRatio(QColor(picture.pixel(x, y)), ground));
    return best;
}

} // namespace

TEST(PaletteTest, TheDesktopsHintsChooseDark)
{
    struct Case
    {
        DesktopHints hints;
        bool dark;
    } cases[] = {
        {{}, false},
        {{1, {}, {}, {}}, true},
        {{2, true, QStringLiteral("Adwaita-dark"), {}}, false}, // the portal's word comes first
        {{0, {}, QStringLiteral("Adwaita-dark"), {}}, true},    // "no preference": the theme's name
        {{{}, true, QStringLiteral("Adwaita"), {}}, true},
        {{{}, {}, QStringLiteral("Adwaita:dark"), {}}, true}, // GTK_THEME's variant
        {{{}, {}, QStringLiteral("Darkly"), {}}, false},
        {{{}, {}, {}, false}, true}, // Windows: AppsUseLightTheme 0
        {{{}, {}, {}, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopWantsDark(c.hints), c.dark) << c.hints.gtkTheme.toStdString();
}

TEST(PaletteTest, ContrastIsTheWcagRatio)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
}

// The instrument's own face is dark in either palette; what stands on the window's ground
// (the recording's red, the status line) follows the palette. Text needs 4.5:1, the traces 3:1.
TEST(PaletteTest, TheLiveViewKeepsItsContrastInLightAndDark)
{
    using namespace vyrn::ui::livepaint;
    for (const QColor& ground : {kFace, kPanel}) {
        for (const QColor& text : {kText, kDimText, kThreshold})
            EXPECT_GE(contrastRatio(text, ground), 4.5) << text.name().toStdString() << " on " << ground.name().toStdString();
        for (const QColor& trace : {kBar, kBarDetecting, kPending, kPresent})
            EXPECT_GE(contrastRatio(trace, ground), 3.0) << trace.name().toStdString() << " on " << ground.name().toStdString();
    }

    const QPalette palettes[] = {QApplication::style()->standardPalette(), vyrn::ui::darkPalette()};
    for (const QPalette& palette : palettes) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        TempFolder folder;
        vyrn::files::AppConfigDocument settings(folder / "appConfig.xml");
        vyrn::ops::ModuleConnection none;
        vyrn::ui::LiveWindow window(none.handle(), settings, 0.75);
        window.setPalette(palette);
        window.setMessagePresenter([](QWidget*, QMessageBox::Icon, const QString&) {});
        window.setFileChooser([&](QWidget*) { return QString::fromStdString((folder / "x.csv").string()); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.drainReports(); // no module: the status line says so
        window.pendingChanged();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("record")), Qt::LeftButton);
        ASSERT_TRUE(window.recording());
        const QColor ground = palette.color(QPalette::Window);
        for (const char* name : {"recordingIndicator", "status", "moduleValues"}) {
            auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_TRUE(label && !label->text().isEmpty()) << name;
            EXPECT_GE(bestContrast(label, ground), 4.5) << name;
        }
    }
}
