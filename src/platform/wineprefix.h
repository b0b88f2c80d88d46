#pragma once

// Which Wine prefix the target software lives in. Only built where the target software runs under
// Wine; the rest of the program reaches it through platformpaths.h.

#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {
namespace Wine {

// What the choice of a prefix depends on besides the files: $WINEPREFIX, the home folder and the
// XDG data folder (where the native Bottles keeps its bottles).
struct Environment
{
    QString winePrefix;
    QString home;
    QString dataHome;

    static Environment current();
    bool operator==(const Environment &other) const;
};

// Wine's own marks of a prefix: the C: drive and the machine part of the registry. Folders that
// only share the name "drive_c" (a copied C: drive, a backup) have no registry beside it.
bool isPrefix(const QString &folder);

// The innermost Wine prefix that nativePath lies in, reached the way Wine itself reaches files:
// through "<prefix>/drive_c" or a drive link "<prefix>/dosdevices/<x>:". The path is taken as
// written, so a prefix reached through a symbolic link is named by the link. Empty if none.
QString prefixContaining(const QString &nativePath,
                         const std::function<bool(const QString &folder)> &isPrefix);

// The same on the file system. A folder reached through a symbolic link from outside any prefix
// (a shortcut in the home folder) is looked up again by its real location.
QString prefixContaining(const QString &nativePath);

// The folders in which the common Wine front ends keep one prefix per sub-folder: Bottles
// (native and Flatpak), PlayOnLinux, Lutris' default games folder and CrossOver.
QStringList frontEndPrefixFolders(const Environment &environment);

struct StartPrefix
{
    enum Source {
        FromEnvironment, // $WINEPREFIX, whatever it holds
        HomeHoldsInstallation, // ~/.wine
        OnlyFrontEndPrefix, // the one front-end prefix that holds the installation
        SeveralFrontEndPrefixes, // ~/.wine; the user has to choose
        NoInstallationFound, // ~/.wine
    };

    QString path;
    Source source = NoInstallationFound;
    // The front-end prefixes that hold the installation, when they were looked at.
    QStringList holding;
};

// The prefix whose drive letters the run starts with, from the facts found on the disk.
StartPrefix chooseStartPrefix(const QString &environmentPrefix, const QString &homePrefix,
                              bool homeHoldsInstallation,
                              const QStringList &frontEndPrefixesHolding);

// The same, looking for installationFolder (a Windows path with a drive letter) in ~/.wine and
// then in the front ends' prefixes. The folders are only read when $WINEPREFIX is unset.
StartPrefix findStartPrefix(const QString &installationFolder, const Environment &environment);

// The run's state behind Platform::setDefaultInstallationFolder, setInstallationFolder and
// winePrefix.
void setDefaultInstallationFolder(const QString &windowsPath);
void setInstallationFolder(const QString &windowsPath);
QString runPrefix();

} // namespace Wine
} // namespace Platform
