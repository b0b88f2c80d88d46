#pragma once

#include "runcontext.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

// Whose VEXA2.ini a run registers the plates in. The wizard always runs elevated; when an
// administrator types their own password into the elevation prompt for a standard user at the
// desk, the process runs as that administrator, while the plates are meant for the user at the
// desk: the user of the session's shell. Their file is then written with their own token, so that
// Windows itself checks every access, and the wizard can write nothing that they could not write
// themselves. When that user cannot be told for certain, no file is changed at all.
namespace Platform {

// What a process's token tells of its user.
struct TokenUser
{
    QString process; // which process, for the log: "explorer.exe (process 4242)"
    QString sid; // "S-1-5-21-...", "S-1-12-1-..." (Entra ID), as Windows writes it
    QString account; // "DOMAIN\name" (LookupAccountSidW); empty where that failed
    unsigned long session = 0; // the token's Windows session
    QString failure; // the call that failed and its error; then nothing else is known

    // How the log names the user: "DOMAIN\name", or the SID where the name could not be had.
    QString name() const { return account.isEmpty() ? sid : account; }
};

// What the decision needs from Windows, behind an interface so that it can be tried anywhere.
// Each shell is named by its place in what shells() gave.
class SessionShell
{
public:
    virtual ~SessionShell() = default;

    // The token of this process.
    virtual TokenUser processUser() = 0;
    // The session's shell: the process of the shell window, or where there is none the
    // explorer.exe processes of this process's session, each as its token tells. A call that
    // failed before any of them was found goes into *failure.
    virtual QVector<TokenUser> shells(QString *failure) = 0;
    // The roaming application-data folder of a shell's user, in Windows form with "/" separators.
    virtual bool roamingFolder(int shell, QString *folder, QString *failure) = 0;
    // Runs steps as a shell's user (impersonating its token on this thread), and this process's
    // own user again afterwards. False, with the call that failed, when steps could not be run so.
    virtual bool asUser(int shell, const std::function<void()> &steps, QString *failure) = 0;
};

// The system's own: on Windows its calls, elsewhere none (nullptr).
std::unique_ptr<SessionShell> systemSessionShell();

// Whose file it is, decided from what the session's shell gives.
struct ConfigurationOwner
{
    enum class Outcome {
        ProcessUser, // the shell's user is the process's own
        DeskUser, // another user: shell, whose file lies in roamingFolder
        Unknown, // no file may change
    };
    Outcome outcome = Outcome::Unknown;
    QString user; // whose file it is, "DOMAIN\name"; empty when unknown
    QString runningAs; // the process's user, when the file is another's or unknown
    int shell = -1; // with DeskUser
    QString roamingFolder; // with DeskUser
    QString failure; // with Unknown: what failed, in one line
};

// The user at the desk is the user of the session's shell; several shells must all be one user's,
// of this process's session.
ConfigurationOwner configurationOwner(SessionShell &session);

// For one final operation: whose VEXA2.ini it is, where the roaming folder above it lies, and how
// its file steps are run. From the run's session shell (tests), else the system's; under Wine
// the prefix's Windows user, named as Wine names it to Windows programs (the computer name as its
// domain).
class ConfigurationUser
{
public:
    explicit ConfigurationUser(const RunContext &run);

    QString user() const { return m_owner.user; }
    QString runningAs() const { return m_owner.runningAs; }
    // Empty with a failure.
    QString roamingFolder() const { return m_owner.roamingFolder; }
    // Why no configuration file may be changed; empty when one may.
    QString failure() const { return m_owner.failure; }

    // Runs steps as the user whose file it is: directly for the process's own, as the desk user
    // otherwise. False, with the call that failed, when they could not be run.
    bool run(const std::function<void()> &steps, QString *failure);

private:
    std::unique_ptr<SessionShell> m_system;
    SessionShell *m_session = nullptr;
    ConfigurationOwner m_owner;
};

// The Windows user whose profile holds a roaming folder such as "C:/users/anna/AppData/Roaming":
// the folder below "users"; empty when the location is none of a profile's.
QString profileUser(const QString &roamingFolder);

} // namespace Platform
