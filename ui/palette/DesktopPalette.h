// SPDX-License-Identifier: Apache-2.0
// Light or dark: what the desktop asks for, the dark palette the windows then take, and the
// contrast of a colour against its ground, so text stays readable in either.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <optional>

namespace vyrn::ui {

// What the desktop says of its theme, each where the system has it.
struct DesktopHints
{
    std::optional<int> portalColorScheme;  // freedesktop portal: 0 none, 1 prefers dark, 2 prefers light
    std::optional<bool> gtkPreferDark;     // gtk-application-prefer-dark-theme
    QString gtkTheme;                      // GTK_THEME or gtk-theme-name, e.g. "Adwaita-dark"
    std::optional<bool> appsUseLightTheme; // Windows: AppsUseLightTheme
};

// Dark when the desktop asks for it: the portal first, then Windows' setting, then GTK's.
// A platform that already gives a dark palette needs nothing more.
bool desktopWantsDark(const DesktopHints& hints);
bool paletteIsDark(const QPalette& palette);
// The windows' palette on a dark desktop whose platform gives none (with the Fusion style,
// which draws every control from the palette).
QPalette darkPalette();

// The WCAG 2 contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// Red for a warning or a recording in progress, readable on the palette's window.
QColor alertTextColour(const QPalette& palette);

} // namespace vyrn::ui
