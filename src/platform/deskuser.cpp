/*
 * Decides whose configuration file a run may change, and runs the file steps as that user.
 * ConfigurationUser takes a session shell from the run or the system and lets configurationOwner
 * compare the process's token with the shells' tokens. The decision is made once, in the
 * constructor; run() then acts on its outcome and passes the stored shell index back to the same
 * SessionShell.
 */
#include "deskuser.h"

#include <QSysInfo>

#include <algorithm>

namespace Platform {

// Users are compared by SID, not by account, which is empty when the name lookup failed.
static bool sameSid(const TokenUser &one, const TokenUser &other)
{
    return one.sid.compare(other.sid, Qt::CaseInsensitive) == 0;
}

// Whose the shells are: all one user's, of this process's session; otherwise *failure says why.
static bool deskUser(const TokenUser &process, const QVector<TokenUser> &shells, QString *failure)
{
    const QString session = QString::number(process.session);
    if (shells.isEmpty()) {
        *failure = QStringLiteral("GetShellWindow gave no window and no explorer.exe runs in "
                                  "session %1")
                       .arg(session);
        return false;
    }
    for (const TokenUser &shell : shells) {
        // This test comes first because a token with a failure has no other field to rely on.
        if (!shell.failure.isEmpty()) {
            *failure = shell.failure;
            return false;
        }
        if (!sameSid(shell, shells.first())) {
            *failure = QStringLiteral("the shells of session %1 are of two users: %2 %3, %4 %5")
                           .arg(session, shells.first().name(), shells.first().process,
                                shell.name(), shell.process);
            return false;
        }
        if (shell.session != process.session) {
            *failure = QStringLiteral("the token of %1 is of session %2, this process's of "
                                      "session %3")
                           .arg(shell.process, QString::number(shell.session), session);
            return false;
        }
    }
    return true;
}

ConfigurationOwner configurationOwner(SessionShell &session)
{
    // The outcome starts as Unknown, so each early return below forbids any change to the file.
    ConfigurationOwner owner;
    const TokenUser process = session.processUser();
    if (!process.failure.isEmpty()) {
        owner.failure = process.failure;
        return owner;
    }
    owner.runningAs = process.name();
    QString failure;
    const QVector<TokenUser> shells = session.shells(&failure);
    // deskUser runs only when shells() reported no failure, so the first failure is the one kept.
    if (!failure.isEmpty() || !deskUser(process, shells, &failure)) {
        owner.failure = failure;
        return owner;
    }
    owner.user = shells.first().name();
    if (sameSid(shells.first(), process)) {
        owner.outcome = ConfigurationOwner::Outcome::ProcessUser;
        owner.runningAs.clear();
        return owner;
    }
    // Any index would name the same user, since deskUser accepted the shells only with equal SIDs;
    // the first is taken.
    owner.shell = 0;
    // On failure the outcome stays Unknown, and a folder that the call may have partly filled in
    // is dropped.
    if (session.roamingFolder(owner.shell, &owner.roamingFolder, &owner.failure))
        owner.outcome = ConfigurationOwner::Outcome::DeskUser;
    else
        owner.roamingFolder.clear();
    return owner;
}

#ifndef Q_OS_WIN
std::unique_ptr<SessionShell> systemSessionShell()
{
    return nullptr;
}
#endif

QString profileUser(const QString &roamingFolder)
{
    // "C:/users/anna/AppData/Roaming" splits into five parts with "anna" at index 2. A path with
    // backslashes stays in one part and gives an empty text.
    const QStringList parts = roamingFolder.split(QLatin1Char('/'));
    // "C:", "users", the profile, "AppData", "Roaming", ...
    if (parts.size() < 5 || parts.at(1).compare(QLatin1String("users"), Qt::CaseInsensitive) != 0)
        return QString();
    return parts.at(2);
}

// m_system is declared before m_session and so is initialised first, which lets m_session point
// into it. A shell that comes from the run is only borrowed and must outlive this object.
ConfigurationUser::ConfigurationUser(const RunContext &run)
    : m_system(run.sessionShell() ? nullptr : systemSessionShell()),
      m_session(run.sessionShell() ? run.sessionShell() : m_system.get())
{
    if (m_session) {
        m_owner = configurationOwner(*m_session);
        // configurationOwner sets no folder for the process's own user, so the run supplies it.
        if (m_owner.outcome == ConfigurationOwner::Outcome::ProcessUser)
            m_owner.roamingFolder = run.roamingFolder();
        return;
    }
    // Under Wine a prefix has one Windows user, the process's own.
    m_owner.outcome = ConfigurationOwner::Outcome::ProcessUser;
    m_owner.roamingFolder = run.roamingFolder();
    const QString user = profileUser(m_owner.roamingFolder);
    if (!user.isEmpty()) {
        // As Wine names the machine to its programs: the host name's first label, in capitals.
        const QString computer
            = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper();
        m_owner.user = computer + QLatin1Char('\\') + user;
    }
}

bool ConfigurationUser::run(const std::function<void()> &steps, QString *failure)
{
    // With an Unknown outcome the steps are not called at all, and the stored failure is handed
    // out.
    switch (m_owner.outcome) {
    case ConfigurationOwner::Outcome::ProcessUser:
        steps();
        return true;
    case ConfigurationOwner::Outcome::DeskUser:
        return m_session->asUser(m_owner.shell, steps, failure);
    case ConfigurationOwner::Outcome::Unknown:
        break;
    }
    *failure = m_owner.failure;
    return false;
}

} // namespace Platform
