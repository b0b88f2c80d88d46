#include "environment.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace Platform {
namespace Wine {

// As Wine finds the home folder: $HOME, else the user's entry in the password database.
static QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        const passwd *entry = getpwuid(getuid());
        home = entry ? QFile::decodeName(entry->pw_dir) : QString();
    }
    return home.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(home);
}

// A relative XDG folder is invalid and to be ignored, as the XDG base directory rules say.
static QString xdgFolder(const char *variable, const QString &home, const char *fallback)
{
    const QString folder = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(folder) ? folder : QDir(home).filePath(QLatin1String(fallback));
}

static QString loginName()
{
    const QString fromEnvironment = qEnvironmentVariable("USER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("user");
}

Environment Environment::current()
{
    Environment environment;
    environment.winePrefix = qEnvironmentVariable("WINEPREFIX");
    environment.home = homeFolder();
    environment.dataHome = xdgFolder("XDG_DATA_HOME", environment.home, ".local/share");
    environment.configHome = xdgFolder("XDG_CONFIG_HOME", environment.home, ".config");
    environment.login = loginName();
    return environment;
}

} // namespace Wine
} // namespace Platform
