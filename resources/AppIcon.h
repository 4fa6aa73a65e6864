// SPDX-License-Identifier: Apache-2.0
// The program's icon, as the title bar and the task switcher show it.
#pragma once

#include <QIcon>

// Every size rendered from the drawing that the menu's icon is installed from.
QIcon VyrnAppIcon();
