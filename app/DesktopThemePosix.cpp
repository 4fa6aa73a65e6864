// SPDX-License-Identifier: Apache-2.0
#include "app/DesktopTheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vyrn::app {

namespace {

// Long enough for a portal that runs, short enough that start-up never waits on one that does not.
constexpr int kPortalTimeoutMs = 250;

std::optional<int> portalColorScheme()
{
    // Without a session bus there is no portal; asking would start Qt's bus thread for nothing.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                      QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    ask << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage answer = bus.call(ask, QDBus::Block, kPortalTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    // A variant in a variant, as the portal sends it.
    QVariant value = answer.arguments().first();
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const int scheme = value.toInt(&ok);
    return ok ? std::optional<int>(scheme) : std::nullopt;
}

} // namespace

vyrn::ui::DesktopHints readDesktopHints()
{
    vyrn::ui::DesktopHints hints;
    hints.portalColorScheme = portalColorScheme();
    hints.gtkTheme = qEnvironmentVariable("GTK_THEME");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings gtk(QDir(config).filePath(QStringLiteral("gtk-3.0/settings.ini")), QSettings::IniFormat);
    if (const QVariant dark = gtk.value(QStringLiteral("Settings/gtk-application-prefer-dark-theme")); dark.isValid())
        hints.gtkPreferDark = dark.toString() == QLatin1String("1") || dark.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (hints.gtkTheme.isEmpty())
        hints.gtkTheme = gtk.value(QStringLiteral("Settings/gtk-theme-name")).toString();
    return hints;
}

} // namespace vyrn::app
