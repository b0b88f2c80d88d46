#pragma once

// Which Wine prefix the target software lives in, and where Wine keeps its user's files there.
// Only built where the target software runs under Wine; the rest of the program reaches it through
// platformpaths.h.

#include "platformpaths.h"

#include <QByteArray>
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
};

// Wine's own marks of a prefix: the C: drive and the machine part of the registry. Folders that
// only share the name "drive_c" (a copied C: drive, a backup) have no registry beside it.
bool isPrefix(const QString &folder);

// Wine refuses to run in a prefix whose folder belongs to another user ("is not owned by you").
bool isOwnedByUser(const QString &folder);

// Why Wine would refuse prefix, in the wizard's words; empty when it would run there. A relative
// $WINEPREFIX is refused as Wine refuses it, and so is a prefix that another user owns: writing
// there would leave files that the user who runs the target software cannot change.
QString refusal(const QString &prefix);

// The files of Wine and its front ends are a few kilobytes; the search reads at most this much of
// any of them, measured by what it reads, since a link into /proc reports no size.
constexpr qint64 maximumReadSize = 1024 * 1024;

// Up to maximumReadSize bytes of a regular file, or false for anything else, for a longer file
// and for a read error. A pipe or device is never opened, so the search cannot be kept waiting.
bool readSmallFile(const QString &path, QByteArray *bytes);

// wineNativePath on the file system: below a drive's own folder, a name that is missing as
// written is looked up regardless of letter case, as Wine looks names up; a name found in neither
// way stays as written.
QString filePath(const QString &windowsPath, const QString &prefix);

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
// that of the only profile besides "Public" (a CrossOver bottle's is "crossover"). A registered
// folder from the root without a drive letter is on drive C:, where Wine's programs run; a network
// path ("\\host\share") is no folder of the prefix, and then the result is empty.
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

// When the target software was last used in a prefix: the last change of its configuration file,
// and of the installation folder or its plate folder. Only like is compared with like.
struct Candidate
{
    QString prefix;
    QDateTime configChanged; // invalid without a configuration file
    QDateTime installationChanged;
};

// The prefix whose drive letters the run starts with, from the facts found on the disk. Of several
// prefixes, the one whose configuration file changed last; one without the file loses to one with
// it, and between two without, the installation's last change decides. Changes less than a second
// apart count as one, and then the first found wins.
StartPrefix chooseStartPrefix(const QString &environmentPrefix, const QString &homePrefix,
                              const QVector<Candidate> &holding);

// The same, looking for installationFolder (a Windows path with a drive letter) in the candidate
// prefixes that the user owns. The folders are only read when $WINEPREFIX is unset.
StartPrefix findStartPrefix(const QString &installationFolder, ConfigFileLocator configFile,
                            const Environment &environment);

// The run's state behind Platform::setDefaultInstallationFolder, setInstallationFolder, winePrefix,
// winePrefixesHoldingInstallation and winePrefixRefusal: set when the run starts and when another
// installation folder is chosen, and only read in between.
void startRun(const QString &defaultFolder, ConfigFileLocator configFile,
              const Environment &environment);
void setInstallationFolder(const QString &windowsPath);
QString runPrefix();
QStringList runPrefixesHoldingInstallation();
QString runLogin();
QString runRefusal();

} // namespace Wine
} // namespace Platform
