#pragma once

// Which Wine prefix the target software lives in, and where Wine keeps its user's files there.
// Only built where the target software runs under Wine; the rest of the program reaches it through
// platformpaths.h.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Platform {
namespace Wine {

// What the choice of a prefix depends on besides the files: $WINEPREFIX, the home folder, the XDG
// data and configuration folders (where Bottles and Lutris keep what they know) and the login name
// (after which Wine names the user's profile folder).
struct Environment
{
    QString winePrefix;
    QString home;
    QString dataHome;
    QString configHome;
    QString login;

    static Environment current();
    bool operator==(const Environment &other) const;
};

// Wine's own marks of a prefix: the C: drive and the machine part of the registry. Folders that
// only share the name "drive_c" (a copied C: drive, a backup) have no registry beside it.
bool isPrefix(const QString &folder);

// Wine refuses to run in a prefix whose folder belongs to another user ("is not owned by you").
bool isOwnedByUser(const QString &folder);

// The innermost Wine prefix that nativePath lies in, reached the way Wine itself reaches files:
// through "<prefix>/drive_c" or a drive link "<prefix>/dosdevices/<x>:". The path is taken as
// written, so a prefix reached through a symbolic link is named by the link. Empty if none.
QString prefixContaining(const QString &nativePath,
                         const std::function<bool(const QString &folder)> &isPrefix);

// The same on the file system. A folder reached through a symbolic link from outside any prefix
// (a shortcut in the home folder) is looked up again by its real location.
QString prefixContaining(const QString &nativePath);

// The roaming application-data folder that Wine hands the Windows programs of prefix, in Windows
// form with "/" separators, e.g. "C:/users/crossover/AppData/Roaming": the "AppData" shell folder
// in the prefix's user registry; without one, the folder of the profile named after login; else
// that of the only profile besides "Public" (a CrossOver bottle's is "crossover").
QString roamingFolder(const QString &prefix, const QString &login);

// Every folder that may be one of the user's prefixes, in the order they are searched: ~/.wine,
// then the sub-folders of the folders in which Bottles (native, Flatpak, and its custom library
// folder), PlayOnLinux, Lutris and CrossOver (native and Flatpak) keep their prefixes, then the
// prefixes that Lutris records for its games.
QStringList candidatePrefixes(const Environment &environment);

struct StartPrefix
{
    enum Source {
        FromEnvironment, // $WINEPREFIX, whatever it holds
        OnlyPrefixHoldingIt, // the one prefix that holds the installation
        MostRecentlyUsed, // of several that hold it, the one the target software was used in last
        NoInstallationFound, // ~/.wine
    };

    QString path;
    Source source = NoInstallationFound;
    // The prefixes that hold the installation, when they were looked for, in the order searched.
    QStringList holding;
};

struct Candidate
{
    QString prefix;
    QDateTime lastUsed;
};

// The prefix whose drive letters the run starts with, from the facts found on the disk.
StartPrefix chooseStartPrefix(const QString &environmentPrefix, const QString &homePrefix,
                              const QVector<Candidate> &holding);

// When the target software was last used in prefix: its VEXA2.ini's last change, or without one
// the last change of the installation folder or its plate folder.
QDateTime lastUsed(const QString &prefix, const QString &installationFolder, const QString &login);

// The same, looking for installationFolder (a Windows path with a drive letter) in the candidate
// prefixes that the user owns. The folders are only read when $WINEPREFIX is unset.
StartPrefix findStartPrefix(const QString &installationFolder, const Environment &environment);

// The run's state behind Platform::setDefaultInstallationFolder, setInstallationFolder, winePrefix
// and winePrefixesHoldingInstallation.
void setDefaultInstallationFolder(const QString &windowsPath);
void setInstallationFolder(const QString &windowsPath);
QString runPrefix();
QStringList runPrefixesHoldingInstallation();

} // namespace Wine
} // namespace Platform
