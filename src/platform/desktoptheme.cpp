/*
 * Decides, before Qt starts, whether to ask for the GTK platform theme. chooseForFolderChooser
 * gathers environment variables, command-line options and file checks into an Environment;
 * themeToChoose decides from that struct alone, so the same values give the same answer. A
 * non-empty answer goes into this process's environment for Qt to find.
 */
#include "desktoptheme.h"

#include <QByteArrayList>
#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QFile>
#include <QLibraryInfo>
#endif

namespace DesktopTheme {

// The theme to ask Qt for, or nothing when Qt's own choice stands.
QByteArray themeToChoose(const Environment &environment)
{
    if (!environment.platformTheme.isEmpty() || environment.sandboxed)
        return QByteArray();
    // GTK draws only on X11 and Wayland, and ends the program when it finds no display.
    const QByteArray platform = environment.platform.toLower();
    // An empty platform passes because Qt then picks one itself; "wayland-egl" passes by its
    // prefix, while "offscreen" ends here.
    if (!environment.display
        || !(platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland")))
        return QByteArray();

    const QByteArrayList desktops = environment.currentDesktop.toUpper().split(':');
    // The session flag counts only while the desktop variable is empty, so a named desktop
    // outranks it.
    const bool kde = environment.currentDesktop.toUpper() == "KDE"
        || (environment.currentDesktop.isEmpty() && environment.kdeSession);
    if (kde)
        return environment.plasmaIntegration ? QByteArray() : QByteArrayLiteral("gtk3");
    // The desktops on which Qt takes GTK's theme by itself.
    static const QByteArrayList gtkDesktops
        = { "GNOME", "X-CINNAMON", "UNITY", "MATE", "XFCE", "LXDE" };
    // The variable may list several names: "ubuntu:GNOME" becomes "UBUNTU" and "GNOME", and the
    // second one matches.
    for (const QByteArray &desktop : desktops) {
        if (gtkDesktops.contains(desktop))
            return QByteArray();
    }
    // An empty variable matches nothing in the list above, so the older session variables decide
    // instead.
    if (environment.currentDesktop.isEmpty()
        && (environment.gnomeSession || environment.desktopSession == "gnome"
            || environment.desktopSession == "xfce"))
        return QByteArray();
    return QByteArrayLiteral("gtk3");
}

// Before the application object is made, which reads the theme's name from the environment.
void chooseForFolderChooser(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    Environment environment;
    environment.platformTheme = qgetenv("QT_QPA_PLATFORMTHEME");
    environment.platform = qgetenv("QT_QPA_PLATFORM");
    // The bound leaves room for a value after the option, so an option that comes last is ignored.
    // Values found here replace those from the environment, and a repeated option's last value
    // wins.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platformtheme" || argument == "--platformtheme")
            environment.platformTheme = argv[i + 1];
        else if (argument == "-platform" || argument == "--platform")
            environment.platform = argv[i + 1];
    }
    environment.currentDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    environment.desktopSession = qgetenv("DESKTOP_SESSION");
    environment.kdeSession = !qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
    environment.gnomeSession = !qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID");
    environment.display = !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    environment.sandboxed
        = QFile::exists(QStringLiteral("/.flatpak-info")) || !qEnvironmentVariableIsEmpty("SNAP");
    environment.plasmaIntegration
        = QFile::exists(QLibraryInfo::location(QLibraryInfo::PluginsPath)
                        + QStringLiteral("/platformthemes/KDEPlasmaPlatformTheme.so"));
    // An empty answer leaves the variable as it was, so a theme the user set there survives.
    const QByteArray theme = themeToChoose(environment);
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme);
#else
    Q_UNUSED(argc)
    Q_UNUSED(argv)
#endif
}

} // namespace DesktopTheme
