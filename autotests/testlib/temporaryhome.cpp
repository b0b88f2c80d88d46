/*
 * Points HOME and XDG_DATA_HOME at a temporary folder and restores the saved environment when the
 * object goes. The static functions keep no state and work on whatever prefix they are given.
 * Those that take only a prefix start from a Windows path and let nativePath() map it into that
 * prefix; the overloads with a profile spell the path out themselves.
 */
#include "temporaryhome.h"

#include "facts.h"
#include "platform/wine/nativepath.h"
#include "testtarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// m_dir is declared before m_saved, and the old values are read here before the body overwrites
// them. wasSet is stored separately because qgetenv() returns an empty array both for an unset
// variable and for an empty one.
TemporaryHome::TemporaryHome()
    : m_saved { { "HOME", qgetenv("HOME"), qEnvironmentVariableIsSet("HOME") },
                { "XDG_DATA_HOME", qgetenv("XDG_DATA_HOME"),
                  qEnvironmentVariableIsSet("XDG_DATA_HOME") },
                { "WINEPREFIX", qgetenv("WINEPREFIX"), qEnvironmentVariableIsSet("WINEPREFIX") } }
{
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(filePath(QStringLiteral(".local/share"))));
    qunsetenv("WINEPREFIX");
}

TemporaryHome::~TemporaryHome()
{
    for (const Saved &saved : m_saved) {
        if (saved.wasSet)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}

bool TemporaryHome::isValid() const
{
    // Asks Qt which home is in force, so the object is also invalid where Qt does not take the
    // home from HOME.
    return m_dir.isValid() && QDir::homePath() == m_dir.path();
}

QString TemporaryHome::path() const
{
    return m_dir.path();
}

QString TemporaryHome::filePath(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

bool TemporaryHome::makePrefix(const QString &folder, bool withRegistry)
{
    QDir root(folder);
    // mkpath() succeeds on a folder that already exists, so a prefix can be laid out a second
    // time.
    if (!root.mkpath(QStringLiteral("drive_c")) || !root.mkpath(QStringLiteral("dosdevices")))
        return false;
    const QString link = root.filePath(QStringLiteral("dosdevices/c:"));
    // QFile::link() fails if the name is taken, hence the check first. The target is relative to
    // dosdevices, so the link leads to the drive_c of its own prefix.
    if (!QFileInfo(link).isSymLink() && !QFile::link(QStringLiteral("../drive_c"), link))
        return false;
    if (!withRegistry)
        return true;
    QFile registry(root.filePath(QStringLiteral("system.reg")));
    return registry.open(QIODevice::WriteOnly) && registry.write("WINE REGISTRY Version 2\n") > 0;
}

QString TemporaryHome::windowsInstallation()
{
    return Facts::installationFolder();
}

QString TemporaryHome::windowsConfigFile()
{
    // Starts a new run on each call, so the answer follows the environment at that moment.
    return TestTarget::configFile(TestTarget::startRun().roamingFolder());
}

QString TemporaryHome::installation(const QString &prefix)
{
    return Platform::Wine::nativePath(windowsInstallation(), prefix);
}

bool TemporaryHome::makeInstallation(const QString &prefix)
{
    QDir dir;
    return dir.mkpath(installation(prefix) + QStringLiteral("/Plates"))
        && dir.mkpath(installation(prefix) + QStringLiteral("/Help"));
}

QString TemporaryHome::configFile(const QString &prefix)
{
    // Only the location changes: the Windows path, with its roaming folder, comes from the run's
    // environment and not from what prefix holds.
    return Platform::Wine::nativePath(windowsConfigFile(), prefix);
}

bool TemporaryHome::writeConfigFile(const QString &prefix, const QByteArray &content)
{
    const QString path = configFile(prefix);
    // The result can be ignored, since open() fails if the folder is missing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QByteArray TemporaryHome::readConfigFile(const QString &prefix)
{
    QFile file(configFile(prefix));
    // A missing or unreadable file gives the same empty array as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TemporaryHome::makeProfile(const QString &prefix, const QString &profile, bool withRegistry)
{
    const QString users = prefix + QStringLiteral("/drive_c/users/");
    if (!QDir().mkpath(users + profile + QStringLiteral("/AppData/Roaming"))
        || !QDir().mkpath(users + QStringLiteral("Public")))
        return false;
    if (!withRegistry)
        return true;
    // As wineboot writes it: the shell folders spelt out, then the same folders as the user's
    // own settings in terms of %USERPROFILE%.
    const QByteArray roaming = "C:\\\\users\\\\" + profile.toUtf8() + "\\\\AppData\\\\Roaming";
    QFile registry(prefix + QStringLiteral("/user.reg"));
    return registry.open(QIODevice::WriteOnly)
        && registry.write(
               "WINE REGISTRY Version 2\n"
               ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n"
               "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "
               "1797338993\n#time=1dd8c92c77f1e6a\n"
               "\"Administrative Tools\"=\""
               + roaming
               + "\\\\Microsoft\\\\Windows\\\\Start Menu\\\\Programs\\\\Administrative Tools\"\n"
                 "\"AppData\"=\""
               + roaming
               + "\"\n\n"
                 "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell "
                 "Folders] 1797338993\n#time=1dd8c92c77f1e6a\n"
                 "\"AppData\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Roaming\"\n")
        > 0;
}

QString TemporaryHome::configFile(const QString &prefix, const QString &profile)
{
    return prefix + QStringLiteral("/drive_c/users/") + profile
        + QStringLiteral("/AppData/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini");
}

bool TemporaryHome::writeConfigFile(const QString &prefix, const QString &profile,
                                    const QByteArray &content)
{
    const QString path = configFile(prefix, profile);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QString TemporaryHome::chooserForm(const QString &nativeFolder)
{
    // Needs an absolute path, as the first character is dropped: "/home/a/b" becomes "home\a\b".
    return nativeFolder.mid(1).replace(QLatin1Char('/'), QLatin1Char('\\'));
}
