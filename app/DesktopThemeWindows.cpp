// SPDX-License-Identifier: Apache-2.0
#include "app/DesktopTheme.h"

#include <QSettings>

namespace vyrn::app {

// Takes the user's light or dark choice for applications from the registry: 0 gives false, another
// number true, and a missing value leaves the hint as constructed.
vyrn::ui::DesktopHints readDesktopHints()
{
    vyrn::ui::DesktopHints hints;
    const QSettings personalize(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
                                QSettings::NativeFormat);
    if (const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme")); light.isValid())
        hints.appsUseLightTheme = light.toInt() != 0;
    return hints;
}

} // namespace vyrn::app
