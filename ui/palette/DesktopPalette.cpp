// SPDX-License-Identifier: Apache-2.0
#include "ui/palette/DesktopPalette.h"

#include <cmath>

namespace vyrn::ui {

// Decides whether the windows go dark and supplies the colours for it. The desktop's hints are
// asked in a fixed order and the first firm answer wins; a palette can also be judged by itself,
// from how light its window colour is. The alert colour is chosen by that judgement, and the
// contrast function measures how well two colours read on each other. The functions keep no state.
bool desktopWantsDark(const DesktopHints& hints)
{
    // 0 is no answer and passes the question on; 2 settles it as light, even when gtkPreferDark is
    // true.
    if (hints.portalColorScheme && *hints.portalColorScheme != 0)
        return *hints.portalColorScheme == 1;
    if (hints.appsUseLightTheme)
        return !*hints.appsUseLightTheme;
    // A false here does not mean light: the theme's name is still asked, so "Adwaita-dark" gives
    // dark.
    if (hints.gtkPreferDark && *hints.gtkPreferDark)
        return true;
    return hints.gtkTheme.endsWith(QStringLiteral("-dark"), Qt::CaseInsensitive)
           || hints.gtkTheme.endsWith(QStringLiteral(":dark"), Qt::CaseInsensitive);
}

bool paletteIsDark(const QPalette& palette)
{
    // Grey 53 of 255 has a lightness of about 0.21, so darkPalette() counts as dark.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), dimmed(150, 150, 150);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 138, 128));
    p.setColor(QPalette::Link, QColor(110, 170, 240));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, dimmed);
    // A colour set without a group goes to all groups, so the Disabled ones must come after.
    p.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

namespace {

double luminance(const QColor& colour)
{
    // Undoes the sRGB curve, as the weights below hold for linear light.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter one goes on top, so the order of a and b does not matter: black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor alertTextColour(const QPalette& palette)
{
    return paletteIsDark(palette) ? QColor(0xff, 0x8a, 0x80) : QColor(0xb3, 0x26, 0x1e);
}

} // namespace vyrn::ui
