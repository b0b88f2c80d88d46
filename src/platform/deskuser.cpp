#include "deskuser.h"

#ifdef Q_OS_WIN
#include "windowsaccountlookup.h"
#endif

#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <iterator>

namespace Platform {

QString Account::qualifiedName() const
{
    if (name.isEmpty())
        return sid;
    return domain.isEmpty() ? name : domain + QLatin1Char('\\') + name;
}

QString expandVariables(const QString &text,
                        const std::function<QString(const QString &)> &variable,
                        QStringList *unknown)
{
    QString expanded;
    int from = 0;
    while (from < text.size()) {
        const int open = text.indexOf(QLatin1Char('%'), from);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1);
        const QString value = variable(name);
        if (close == open + 1 || value.isEmpty()) {
            if (unknown && !name.isEmpty())
                unknown->append(name);
            // Not a variable: the second "%" may open the next one.
            expanded += text.midRef(from, close - from);
            from = close;
            continue;
        }
        expanded += text.midRef(from, open - from) + value;
        from = close + 1;
    }
    return expanded + text.midRef(from);
}

static bool sameText(const QString &one, const QString &other)
{
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

// Names as Remote Desktop Services and the logon sessions give them: the same user has the same
// name and domain in both, in any letter case.
static bool sameName(const Account &one, const Account &other)
{
    return !one.name.isEmpty() && sameText(one.name, other.name)
        && (one.domain.isEmpty() || other.domain.isEmpty() || sameText(one.domain, other.domain));
}

// Accounts of people: local, domain and Microsoft accounts (S-1-5-21-...) and Entra ID accounts
// (S-1-12-1-...). The session's other interactive logons are Windows' own: the desktop window
// manager (S-1-5-90-...) and the font driver host (S-1-5-96-...).
static bool isPersonSid(const QString &sid)
{
    return sid.startsWith(QLatin1String("S-1-5-21-"), Qt::CaseInsensitive)
        || sid.startsWith(QLatin1String("S-1-12-1-"), Qt::CaseInsensitive);
}

// The account of the session's user when it is not the process's own: *desk then has a SID. A
// true result with none means the process's account is the session's, or nobody is logged on to
// the session. False when it cannot be told, with the reason in *failure.
// Without the logon sessions only the name of the session's user is left to go by, and it must
// resolve.
static bool deskAccountByName(const AccountLookup &lookup, const Account &process, Account named,
                              Account *desk, QString *failure)
{
    if (named.name.isEmpty())
        return true;
    if (!lookup.accountSid(named.qualifiedName(), &named.sid, failure))
        return false;
    if (!sameText(named.sid, process.sid))
        *desk = named;
    return true;
}

// Logged on to the session by SID: the users at the desk, not the elevation's own logon (its SID
// is the process's) nor those of Windows. A user with an administrator's split token has two
// logon sessions of the same SID.
static QVector<Account> otherPeople(const QVector<Logon> &logons, const Account &process)
{
    QVector<Account> others;
    for (const Logon &logon : logons) {
        const Account &account = logon.account;
        if (!logon.interactive || !isPersonSid(account.sid) || sameText(account.sid, process.sid))
            continue;
        if (std::none_of(others.cbegin(), others.cend(),
                         [&](const Account &other) { return sameText(other.sid, account.sid); }))
            others.append(account);
    }
    return others;
}

// Nobody named (a service's session) while a person is logged on to it, or several people with
// nothing to choose between them, is no answer.
static bool deskAccountUnnamed(const QVector<Account> &others, bool answered,
                               const QString &namedFailure, Account *desk, QString *failure)
{
    if (others.size() > (answered ? 0 : 1)) {
        QStringList names;
        for (const Account &other : others)
            names.append(other.qualifiedName());
        *failure = QStringLiteral("logged on to this session: %1 (LsaGetLogonSessionData); "
                                  "named by Remote Desktop Services: %2")
                       .arg(names.join(QStringLiteral(", ")),
                            answered ? QStringLiteral("nobody") : namedFailure);
        return false;
    }
    if (!others.isEmpty())
        *desk = others.first();
    return true;
}

// The process's logon among the session's, or false with the reason.
static bool ownLogon(const AccountLookup &lookup, QVector<Logon> *logons, Logon *own,
                     QString *failure)
{
    if (!lookup.sessionLogons(logons, failure))
        return false;
    const auto found = std::find_if(logons->cbegin(), logons->cend(),
                                    [](const Logon &logon) { return logon.own; });
    if (found == logons->cend()) {
        *failure = QStringLiteral("LsaEnumerateLogonSessions did not list the process's own "
                                  "logon");
        return false;
    }
    *own = *found;
    return true;
}

static bool deskAccount(const AccountLookup &lookup, const Account &process, Account *desk,
                        QString *failure)
{
    Account named;
    QString namedFailure;
    const bool answered = lookup.sessionUser(&named, &namedFailure);

    QVector<Logon> logons;
    Logon own;
    QString logonsFailure;
    if (!ownLogon(lookup, &logons, &own, &logonsFailure)) {
        if (answered && deskAccountByName(lookup, process, named, desk, &namedFailure))
            return true;
        *failure = logonsFailure + QStringLiteral("; ") + namedFailure;
        return false;
    }

    const QVector<Account> others = otherPeople(logons, process);
    if (!answered || named.name.isEmpty())
        return deskAccountUnnamed(others, answered, namedFailure, desk, failure);
    // Where several accounts are logged on to the session, the session's user is the one at the
    // desk; the others are programs started as someone else ("runas").
    if (sameName(named, process) || sameName(named, own.account))
        return true;
    QVector<Account> matching;
    std::copy_if(others.cbegin(), others.cend(), std::back_inserter(matching),
                 [&](const Account &other) { return sameName(named, other); });
    if (matching.size() != 1) {
        *failure = QStringLiteral("Remote Desktop Services names %1, whom %2 of this session's "
                                  "logons (LsaGetLogonSessionData) match")
                       .arg(named.qualifiedName(), QString::number(matching.size()));
        return false;
    }
    *desk = matching.first();
    return true;
}

// The desk user's roaming folder, expanded as Windows expands it for them at logon: what it set
// in their "Volatile Environment" first, then their own variables (made of the rest), their
// profile, name and domain, and the machine's variables.
static bool expandedRoamingFolder(const AccountLookup &lookup, const Account &user, QString *folder,
                                  QString *failure)
{
    QString storedProfile;
    QString stored;
    if (!lookup.profileImagePath(user.sid, &storedProfile, failure)
        || !lookup.userShellFolder(user.sid, QStringLiteral("AppData"), &stored, failure))
        return false;
    const auto machine = [&lookup](const QString &name) {
        return expandVariables(lookup.machineVariable(name), [&lookup](const QString &inner) {
            return lookup.machineVariable(inner);
        });
    };
    const QString profile = expandVariables(storedProfile, machine);
    const auto logon = [&](const QString &name) {
        const QString value = lookup.logonVariable(user.sid, name);
        if (!value.isEmpty())
            return value;
        if (sameText(name, QStringLiteral("USERPROFILE")))
            return profile;
        if (sameText(name, QStringLiteral("USERNAME")))
            return user.name;
        if (sameText(name, QStringLiteral("USERDOMAIN")))
            return user.domain;
        return machine(name);
    };
    const auto variable = [&](const QString &name) {
        const QString own = lookup.logonVariable(user.sid, name).isEmpty()
            ? lookup.userVariable(user.sid, name)
            : QString();
        return own.isEmpty() ? logon(name) : expandVariables(own, logon);
    };
    *folder = expandVariables(stored, variable);
    return true;
}

// Whether this process can reach the expanded folder as the user's own: in Windows form with "/"
// separators in *folder when it can.
static bool reachableFolder(const AccountLookup &lookup, const Account &user,
                            const QString &expanded, QString *folder, QString *failure)
{
    const QString named = QStringLiteral("AppData of %1, %2, ").arg(user.qualifiedName(), expanded);

    // Windows would leave such a name as it is, and the folder would be none of the user's.
    QStringList unset;
    expandVariables(
        expanded, [](const QString &) { return QString(); }, &unset);
    if (!unset.isEmpty()) {
        *failure = named + QStringLiteral("names variables not set for the user: ")
            + unset.join(QStringLiteral(", "));
        return false;
    }
    *folder = QString(expanded).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // This process reaches a network folder with the administrator's credentials, not the user's,
    // and a drive letter of the user's own logon not at all.
    if (folder->startsWith(QLatin1String("//"))) {
        *failure = named + QStringLiteral("is a network folder");
        return false;
    }
    if (folder->size() < 3 || !folder->at(0).isLetter() || folder->at(1) != QLatin1Char(':')
        || folder->at(2) != QLatin1Char('/')) {
        *failure = named + QStringLiteral("is no full path");
        return false;
    }
    QString disk;
    if (!lookup.isLocalDisk(folder->left(2), &disk)) {
        *failure = named + QStringLiteral("is on no disk of this process: ") + disk;
        return false;
    }
    return true;
}

static bool roamingFolder(const AccountLookup &lookup, const Account &user, QString *folder,
                          QString *failure)
{
    QString expanded;
    return expandedRoamingFolder(lookup, user, &expanded, failure)
        && reachableFolder(lookup, user, expanded, folder, failure);
}

ConfigurationOwner configurationOwner(const AccountLookup &lookup)
{
    ConfigurationOwner owner;
    Account process;
    if (!lookup.processAccount(&process, &owner.failure))
        return owner;
    Account desk;
    if (!deskAccount(lookup, process, &desk, &owner.failure)) {
        owner.runningAs = process;
        return owner;
    }
    if (desk.sid.isEmpty()) {
        owner.outcome = ConfigurationOwner::Outcome::ProcessAccount;
        owner.user = process;
        return owner;
    }
    owner.user = desk;
    owner.runningAs = process;
    if (roamingFolder(lookup, desk, &owner.roamingFolder, &owner.failure))
        owner.outcome = ConfigurationOwner::Outcome::DeskUser;
    else
        owner.roamingFolder.clear();
    return owner;
}

QString profileUser(const QString &roamingLocation)
{
    const QStringList parts = roamingLocation.split(QLatin1Char('/'));
    // "C:", "users", the profile, "AppData", "Roaming", ...
    if (parts.size() < 5 || parts.at(1).compare(QLatin1String("users"), Qt::CaseInsensitive) != 0)
        return QString();
    return parts.at(2);
}

ConfigurationLocation configurationLocation(const RunContext &run)
{
    ConfigurationLocation location;
#ifdef Q_OS_WIN
    static const WindowsAccountLookup windows;
    const AccountLookup *lookup = run.accountLookup() ? run.accountLookup() : &windows;
#else
    const AccountLookup *lookup = run.accountLookup();
    if (!lookup) {
        location.roamingLocation = run.roamingAppDataLocation();
        const QString user = profileUser(location.roamingLocation);
        if (!user.isEmpty()) {
            // As Wine names the machine to its programs: the host name's first label, in
            // capitals.
            const QString computer
                = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper();
            location.user = computer + QLatin1Char('\\') + user;
        }
        return location;
    }
#endif
    const ConfigurationOwner owner = configurationOwner(*lookup);
    if (!owner.user.name.isEmpty() || !owner.user.sid.isEmpty())
        location.user = owner.user.qualifiedName();
    if (!owner.runningAs.name.isEmpty() || !owner.runningAs.sid.isEmpty())
        location.runningAs = owner.runningAs.qualifiedName();
    switch (owner.outcome) {
    case ConfigurationOwner::Outcome::ProcessAccount:
        location.roamingLocation = run.roamingAppDataLocation();
        break;
    case ConfigurationOwner::Outcome::DeskUser:
        location.roamingLocation = owner.roamingFolder;
        break;
    case ConfigurationOwner::Outcome::Unknown:
        location.failure = owner.failure;
        break;
    }
    return location;
}

} // namespace Platform
