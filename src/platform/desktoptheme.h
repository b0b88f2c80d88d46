#pragma once

#include <QByteArray>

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
QByteArray themeToChoose(const Environment &environment);

// Before the application object is made, which reads the theme's name from the environment.
void chooseForFolderChooser(int argc, char **argv);

} // namespace DesktopTheme
