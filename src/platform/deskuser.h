#pragma once

#include "runcontext.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Whose VEXA2.ini a run registers the plates in. The wizard always runs elevated; when an
// administrator types their own password into the elevation prompt for a standard user at the
// desk, the process runs as that administrator and the platform reports the administrator's
// roaming folder. The plates are meant for the user logged on to the wizard's own session, and
// when that user cannot be told for certain, no file is changed at all: the administrator's own
// file is never the answer for someone else.
namespace Platform {

struct Account
{
    QString domain;
    QString name;
    QString sid; // "S-1-5-21-...", "S-1-12-1-..." (Entra ID), as Windows writes it

    // "DOMAIN\name", as Windows names an account; the SID alone when it has no name.
    QString qualifiedName() const;
};

// One logon session of the process's own Windows session, as the Local Security Authority keeps
// it.
struct Logon
{
    Account account; // its SID, and the user and domain names it was logged on with
    bool interactive = false; // at the desk or over Remote Desktop, also with cached credentials
    bool own = false; // the logon of the process's own token
};

// What the choice needs from Windows, behind an interface so that it can be tried anywhere. Each
// call returns false when Windows could not answer, and then names in *failure what failed and
// its error code, such as "LookupAccountNameW(AzureAD\anna) failed with error 1332".
class AccountLookup
{
public:
    virtual ~AccountLookup() = default;

    // The account of the process's token.
    virtual bool processAccount(Account *account, QString *failure) const = 0;
    // Every logon session of the process's own Windows session, and the process's own logon
    // (LsaEnumerateLogonSessions).
    virtual bool sessionLogons(QVector<Logon> *logons, QString *failure) const = 0;
    // The user of the session's desktop as Remote Desktop Services names it, without a SID; no
    // name when nobody is logged on to the session (a service's).
    virtual bool sessionUser(Account *account, QString *failure) const = 0;
    // The SID of "DOMAIN\name" (LookupAccountNameW).
    virtual bool accountSid(const QString &qualifiedName, QString *sid, QString *failure) const = 0;
    // Values as the registry stores them, variables unexpanded; a missing value is a failure.
    // ProfileList\<sid> "ProfileImagePath":
    virtual bool profileImagePath(const QString &sid, QString *path, QString *failure) const = 0;
    // HKEY_USERS\<sid>, its "User Shell Folders" value of this name:
    virtual bool userShellFolder(const QString &sid, const QString &name, QString *folder,
                                 QString *failure) const = 0;
    // Variables, empty when not set. HKEY_USERS\<sid>\Environment, the user's own, unexpanded:
    virtual QString userVariable(const QString &sid, const QString &name) const = 0;
    // HKEY_USERS\<sid>\Volatile Environment, what Windows set at the user's logon (HOMEDRIVE,
    // HOMEPATH, HOMESHARE, LOGONSERVER, ...):
    virtual QString logonVariable(const QString &sid, const QString &name) const = 0;
    // A variable of the machine's, the same for every user, unexpanded:
    virtual QString machineVariable(const QString &name) const = 0;
    // Whether "X:" is a disk of this computer as this process sees it; a drive letter that the
    // user at the desk mapped in their own logon is none.
    virtual bool isLocalDisk(const QString &drive, QString *failure) const = 0;
};

// The account whose VEXA2.ini the run uses, and where it lies when that is not the process's own.
struct ConfigurationOwner
{
    enum class Outcome {
        ProcessAccount, // the process's account is the session's, or nobody is logged on to it
        DeskUser, // another account is logged on to the session: user, in roamingFolder
        Unknown, // whose file it is could not be told: no file may change
    };
    Outcome outcome = Outcome::Unknown;
    // Whose file it is; also with Unknown when the user was found but not their folder.
    Account user;
    // Set only when the process runs as another account than user, or with Unknown.
    Account runningAs;
    // With DeskUser: user's roaming folder in Windows form with "/" separators, such as
    // "C:/Users/anna/AppData/Roaming". Otherwise empty, and the platform's own roaming location is
    // the one.
    QString roamingFolder;
    // With Unknown: what failed, in one line.
    QString failure;
};

// The user at the desk is taken from the logon sessions of the process's session, by SID, so that
// no name has to be looked up (names of Entra ID accounts do not resolve). The session user that
// Remote Desktop Services names must agree with them where it answers, and picks one where
// several accounts are logged on to the session; without the logon sessions, it is looked up by
// name instead. Variables in the shell folder are expanded for the session's user: their logon
// variables, their own, and the machine's, never the process's own (its USERPROFILE, APPDATA,
// TEMP, ... are the administrator's).
ConfigurationOwner configurationOwner(const AccountLookup &lookup);

// %NAME% replaced by variable(NAME), names compared without case. A name that variable does not
// know stays as it was, "%NAME%", as Windows leaves it; unknown, if given, receives such names.
QString expandVariables(const QString &text,
                        const std::function<QString(const QString &)> &variable,
                        QStringList *unknown = nullptr);

// The configuration file's roaming location for this run and whose it is: on Windows from the
// session's account (see configurationOwner), asked of the run's account lookup, or of the system
// when it has none; under Wine the prefix's Windows user, named as Wine names it to Windows
// programs (the computer name as its domain), unless the run has an account lookup.
struct ConfigurationLocation
{
    QString roamingLocation; // for InstallationLayout::configFile; empty with a failure
    QString user; // "DOMAIN\name", empty when unknown
    QString runningAs; // "DOMAIN\name" when the process runs as another account
    QString failure; // why no configuration file may be changed; empty when one may
};
ConfigurationLocation configurationLocation(const RunContext &run);

// The Windows user whose profile holds a roaming folder such as "C:/users/anna/AppData/Roaming":
// the folder below "users"; empty when the location is none of a profile's.
QString profileUser(const QString &roamingLocation);

} // namespace Platform
