#pragma once

#include "targetsoftware.h"

#include <QString>
#include <QStringList>

namespace Platform {

class SessionShell;

namespace Wine {
struct Environment;
struct StartPrefix;
} // namespace Wine

// What a run's Windows-form paths mean on this system: made once when the run starts (main.cpp,
// through InstallationLayout::startRun) and handed to whoever maps paths. Under Wine it holds the
// prefix of the run and whose profile in it is the user's; on Windows, where paths are the
// system's own, only whom the run asks for the session's shell (see deskuser.h).
//
// A value that does not change once made: the run's context for another installation folder is a
// value of its own (forInstallationFolder).
class RunContext
{
public:
    // Knows nothing: on Windows the system's own paths and accounts; under Wine no prefix, which
    // refusal() refuses, so that a run without a context writes nothing.
    RunContext();

    // The run's context as the wizard starts it: reads the process's environment and, under Wine,
    // looks for the prefix that holds the target software (see winePrefix()).
    static RunContext fromEnvironment(const TargetSoftware &target);
#ifndef Q_OS_WIN
    // The same from a given environment; the folders are only read when it names no $WINEPREFIX.
    static RunContext fromEnvironment(const TargetSoftware &target,
                                      const Wine::Environment &environment);
#endif

    // Whom ConfigurationUser asks for the session's shell; nullptr, the default, asks the system.
    // For tests, which cannot log on a second user. The shell must outlive every copy.
    void setSessionShell(SessionShell *shell)
    {
        m_sessionShell = shell;
    }
    SessionShell *sessionShell() const
    {
        return m_sessionShell;
    }

    // The context of this run when its files go to the installation folder windowsPath, in
    // Windows form: a folder inside another Wine prefix (in its "drive_c", or behind one of its
    // drive links) takes the run to that prefix, with its drive letters, its user profile and its
    // own answer to whether the run may write there (refusal()); any other keeps the prefix the
    // run started with. Looks at the folder on the disk to tell; on Windows the same context.
    RunContext forInstallationFolder(const QString &windowsPath) const;

    // The Wine prefix whose drive letters and user profile the run uses: that of the installation
    // folder, else $WINEPREFIX; else the prefix of the user's own that holds the default
    // installation folder (~/.wine, or one of a Wine front end: Bottles, PlayOnLinux, Lutris,
    // CrossOver), and of several the one whose VEXA2.ini changed last; else ~/.wine. Empty on
    // Windows.
    QString winePrefix() const
    {
        return m_prefix;
    }
    // The prefixes found holding the default installation folder when the run started, in the
    // order searched; empty on Windows and when $WINEPREFIX decided.
    QStringList winePrefixesHoldingInstallation() const
    {
        return m_holding;
    }
    // Why nothing may be written into the run's Wine prefix, as a sentence for the user: a
    // relative $WINEPREFIX, or a prefix that another user owns. Empty when it may, and always on
    // Windows.
    QString refusal() const
    {
        return m_refusal;
    }

    // The path to hand to QFile, QDir or QFileInfo for a Windows-form path. Under Wine a name that
    // is missing is looked up without regard to letter case, as Wine does.
    QString nativePath(const QString &windowsPath) const;

    // The same for a file that may be a symbolic link, named by where the link really leads. Qt's
    // atomic save follows a link from the path as written; under Wine that path passes through the
    // drive link "dosdevices/c:", so a relative link such as "../../real/VEXA2.ini" would lead it
    // into another folder. The result stays native: a "\" in a Linux name is no separator.
    QString nativeLinkTarget(const QString &windowsPath) const;

    // The roaming application-data location as Windows reports it for this application, with "/"
    // separators: "C:/Users/<user>/AppData/Roaming/<application>". Under Wine this is the folder
    // that Wine hands the prefix's Windows programs, in the same Windows form.
    QString roamingAppDataLocation() const;
    // The roaming folder itself, without the application's folders:
    // "C:/Users/<user>/AppData/Roaming".
    QString roamingFolder() const;

private:
    void setPrefix(const QString &prefix);

    QString m_login;
    QString m_startPrefix;
    QStringList m_holding;
    QString m_prefix;
    QString m_refusal;
    SessionShell *m_sessionShell = nullptr;
};

} // namespace Platform
