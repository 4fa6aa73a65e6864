// SPDX-License-Identifier: Apache-2.0
// What the desktop says of its theme, read once at start-up, and the window's palette
// following it: dark where the desktop is dark and the platform gives no dark palette.
#pragma once

#include "ui/palette/DesktopPalette.h"

namespace vyrn::app {

vyrn::ui::DesktopHints readDesktopHints();
// Sets the application's style and palette when the desktop asks for dark.
void followDesktopTheme();

} // namespace vyrn::app
