#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QFile>
#include <QLibraryInfo>
#endif

// The folder chooser behind "Change" is the platform theme's. Without a theme that offers one, Qt
// Quick Dialogs falls back to a QML chooser of its own that a screen reader cannot use (no focus
// or selection reaches it, Return does not choose). On Linux, Qt picks a theme by the desktop it
// finds: KDE's, or GTK's on the GTK desktops; under a bare window manager, or a desktop that Qt
// does not know, it takes its generic theme, which has no native dialogs. There, and only there,
// the wizard asks for GTK's, whose chooser Orca reads; whatever the user, the desktop or the
// command line chose stands. Windows has its own chooser and nothing to choose.
namespace DesktopTheme {

// What decides it, as the environment and the command line give it.
struct Environment
{
    QByteArray platformTheme; // QT_QPA_PLATFORMTHEME, or -platformtheme
    QByteArray platform; // QT_QPA_PLATFORM, or -platform
    QByteArray currentDesktop; // XDG_CURRENT_DESKTOP
    QByteArray desktopSession; // DESKTOP_SESSION
    bool kdeSession = false; // KDE_FULL_SESSION
    bool gnomeSession = false; // GNOME_DESKTOP_SESSION_ID
    bool display = false; // DISPLAY or WAYLAND_DISPLAY
    bool sandboxed = false; // Flatpak or Snap, where Qt takes the desktop portal itself
    bool plasmaIntegration = false; // KDE's platform theme plugin is installed
};

// The theme to ask Qt for, or nothing when Qt's own choice stands.
inline QByteArray themeToChoose(const Environment &environment)
{
    if (!environment.platformTheme.isEmpty() || environment.sandboxed)
        return QByteArray();
    // GTK draws only on X11 and Wayland, and ends the program when it finds no display.
    const QByteArray platform = environment.platform.toLower();
    if (!environment.display
        || !(platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland")))
        return QByteArray();

    const QByteArrayList desktops = environment.currentDesktop.toUpper().split(':');
    const bool kde = environment.currentDesktop.toUpper() == "KDE"
        || (environment.currentDesktop.isEmpty() && environment.kdeSession);
    if (kde)
        return environment.plasmaIntegration ? QByteArray() : QByteArrayLiteral("gtk3");
    // The desktops on which Qt takes GTK's theme by itself.
    static const QByteArrayList gtkDesktops
        = { "GNOME", "X-CINNAMON", "UNITY", "MATE", "XFCE", "LXDE" };
    for (const QByteArray &desktop : desktops) {
        if (gtkDesktops.contains(desktop))
            return QByteArray();
    }
    if (environment.currentDesktop.isEmpty()
        && (environment.gnomeSession || environment.desktopSession == "gnome"
            || environment.desktopSession == "xfce"))
        return QByteArray();
    return QByteArrayLiteral("gtk3");
}

// Before the application object is made, which reads the theme's name from the environment.
inline void chooseForFolderChooser(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    Environment environment;
    environment.platformTheme = qgetenv("QT_QPA_PLATFORMTHEME");
    environment.platform = qgetenv("QT_QPA_PLATFORM");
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
    const QByteArray theme = themeToChoose(environment);
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme);
#else
    Q_UNUSED(argc)
    Q_UNUSED(argv)
#endif
}

} // namespace DesktopTheme
