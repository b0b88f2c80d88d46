#pragma once

#include "runcontext.h"

#include <QString>

#include <functional>

// Whose VEXA2.ini a run registers the plates in. The wizard always runs elevated; when an
// administrator types their own password into the elevation prompt for a standard user at the
// desk, the process runs as that administrator and the platform reports the administrator's
// roaming folder. The plates are meant for the user logged on to the wizard's own session.
namespace Platform {

struct Account
{
    QString domain;
    QString name;
    QString sid; // "S-1-5-21-...", as Windows writes it

    // "DOMAIN\name", as Windows names an account.
    QString qualifiedName() const;
};

// What the choice needs from Windows, behind an interface so that it can be tried anywhere.
class AccountLookup
{
public:
    virtual ~AccountLookup() = default;

    // The account of the process's token; false when it cannot be told.
    virtual bool processAccount(Account *account) const = 0;
    // The account logged on to the process's own session; false without one (a service, no
    // interactive session).
    virtual bool sessionAccount(Account *account) const = 0;
    // Values as the registry stores them, variables unexpanded; empty when missing.
    // ProfileList\<sid> "ProfileImagePath":
    virtual QString profileImagePath(const QString &sid) const = 0;
    // HKEY_USERS\<sid>, its "User Shell Folders" value of this name:
    virtual QString userShellFolder(const QString &sid, const QString &name) const = 0;
    // HKEY_USERS\<sid>\Environment, the user's own variable of this name:
    virtual QString userVariable(const QString &sid, const QString &name) const = 0;
    // A variable of the machine's, the same for every user (SystemDrive, ProgramData, ...):
    virtual QString machineVariable(const QString &name) const = 0;
};

// The account whose VEXA2.ini the run uses, and where it lies when that is not the process's own.
struct ConfigurationOwner
{
    // Whose file it is; no name when the process's account could not be told either.
    Account user;
    // Set only when the process runs as another account than user.
    Account runningAs;
    // When runningAs is set: user's roaming folder in Windows form with "/" separators, such as
    // "C:/Users/anna/AppData/Roaming"; empty when it could not be found. Otherwise empty, and the
    // platform's own roaming location is the one.
    QString roamingFolder;
};

// Without a session account (or without the process's) the run keeps to the process's own
// roaming folder, as before. Variables in the shell folder are expanded for the session's user:
// theirs where they have one, the machine's where the variable is the machine's, and never the
// process's own per-user ones (its USERPROFILE, APPDATA, TEMP, ... are the administrator's).
ConfigurationOwner configurationOwner(const AccountLookup &lookup);

// %NAME% replaced by variable(NAME), names compared without case. A name that variable does not
// know stays as it was, "%NAME%", as Windows leaves it.
QString expandVariables(const QString &text,
                        const std::function<QString(const QString &)> &variable);

// The configuration file's roaming location for this run and whose it is: on Windows from the
// session's account (see configurationOwner), asked of the run's account lookup, or of the system
// when it has none; under Wine the prefix's Windows user, named as Wine names it to Windows
// programs (the computer name as its domain), unless the run has an account lookup.
struct ConfigurationLocation
{
    QString roamingLocation; // for InstallationLayout::configFile
    QString user; // "DOMAIN\name", empty when unknown
    QString runningAs; // "DOMAIN\name" when the process runs as another account
};
ConfigurationLocation configurationLocation(const RunContext &run);

// The Windows user whose profile holds a roaming folder such as "C:/users/anna/AppData/Roaming":
// the folder below "users"; empty when the location is none of a profile's.
QString profileUser(const QString &roamingLocation);

} // namespace Platform
