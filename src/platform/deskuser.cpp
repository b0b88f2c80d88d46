#include "deskuser.h"

#ifdef Q_OS_WIN
#include "windowsaccountlookup.h"
#endif

#include <QStringList>
#include <QSysInfo>

namespace Platform {

QString Account::qualifiedName() const
{
    return domain + QLatin1Char('\\') + name;
}

QString expandVariables(const QString &text,
                        const std::function<QString(const QString &)> &variable)
{
    QString expanded;
    int from = 0;
    while (from < text.size()) {
        const int open = text.indexOf(QLatin1Char('%'), from);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        const QString value = variable(text.mid(open + 1, close - open - 1));
        if (close == open + 1 || value.isEmpty()) {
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

// Variables that every account has the same value of, and that the process's environment may
// therefore give for another user.
static bool isMachineVariable(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("SystemDrive"),
        QStringLiteral("SystemRoot"),
        QStringLiteral("windir"),
        QStringLiteral("ProgramData"),
        QStringLiteral("ALLUSERSPROFILE"),
        QStringLiteral("PUBLIC"),
        QStringLiteral("ProgramFiles"),
        QStringLiteral("ProgramFiles(x86)"),
        QStringLiteral("ProgramW6432"),
        QStringLiteral("CommonProgramFiles"),
        QStringLiteral("CommonProgramFiles(x86)"),
        QStringLiteral("CommonProgramW6432"),
        QStringLiteral("COMPUTERNAME"),
    };
    return names.contains(name, Qt::CaseInsensitive);
}

ConfigurationOwner configurationOwner(const AccountLookup &lookup)
{
    ConfigurationOwner owner;
    Account process;
    if (!lookup.processAccount(&process))
        return owner;
    owner.user = process;
    Account session;
    if (!lookup.sessionAccount(&session)
        || session.sid.compare(process.sid, Qt::CaseInsensitive) == 0)
        return owner;

    owner.user = session;
    owner.runningAs = process;
    const auto machine = [&lookup](const QString &name) {
        return isMachineVariable(name) ? lookup.machineVariable(name) : QString();
    };
    const QString profile = expandVariables(lookup.profileImagePath(session.sid), machine);
    const QString folder = lookup.userShellFolder(session.sid, QStringLiteral("AppData"));
    if (profile.isEmpty() || folder.isEmpty())
        return owner;
    // What Windows sets for each user at logon, and the machine's.
    const auto logon = [&](const QString &name) {
        if (name.compare(QLatin1String("USERPROFILE"), Qt::CaseInsensitive) == 0)
            return profile;
        if (name.compare(QLatin1String("USERNAME"), Qt::CaseInsensitive) == 0)
            return session.name;
        if (name.compare(QLatin1String("USERDOMAIN"), Qt::CaseInsensitive) == 0)
            return session.domain;
        return machine(name);
    };
    // The user's own variables may be made of those, as Windows expands them at logon.
    const auto variable = [&](const QString &name) {
        const QString value = logon(name);
        const QString own = value.isEmpty() ? lookup.userVariable(session.sid, name) : QString();
        return own.isEmpty() ? value : expandVariables(own, logon);
    };
    owner.roamingFolder
        = expandVariables(folder, variable).replace(QLatin1Char('\\'), QLatin1Char('/'));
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
    if (!owner.user.name.isEmpty())
        location.user = owner.user.qualifiedName();
    if (owner.runningAs.name.isEmpty()) {
        location.roamingLocation = run.roamingAppDataLocation();
        return location;
    }
    location.runningAs = owner.runningAs.qualifiedName();
    location.roamingLocation = owner.roamingFolder;
    return location;
}

} // namespace Platform
