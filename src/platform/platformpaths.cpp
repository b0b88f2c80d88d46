#include "platformpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include "wineprefix.h"
#endif

namespace Platform {

static bool hasDriveLetter(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).unicode() < 128
        && path.at(0).isLetter();
}

QString wineNativePath(const QString &windowsPath, const QString &winePrefix)
{
    if (windowsPath.isEmpty() || windowsPath.startsWith(QLatin1Char(':')))
        return windowsPath;

    QString rest = windowsPath;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));

    if (hasDriveLetter(windowsPath)) {
        QString prefix = winePrefix;
        while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        const QString drive = windowsPath.left(1).toLower() + QLatin1Char(':');
        rest = rest.mid(2);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        return prefix + QStringLiteral("/dosdevices/") + drive + rest;
    }

    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return rest;
}

#ifdef Q_OS_WIN
QString winePrefix()
{
    return QString();
}

QStringList winePrefixesHoldingInstallation()
{
    return QStringList();
}

void setDefaultInstallationFolder(const QString &) { }

void setInstallationFolder(const QString &) { }
#else
QString winePrefix()
{
    return Wine::runPrefix();
}

QStringList winePrefixesHoldingInstallation()
{
    return Wine::runPrefixesHoldingInstallation();
}

void setDefaultInstallationFolder(const QString &windowsPath)
{
    Wine::setDefaultInstallationFolder(windowsPath);
}

void setInstallationFolder(const QString &windowsPath)
{
    Wine::setInstallationFolder(windowsPath);
}
#endif

QString nativePath(const QString &windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath;
#else
    return wineNativePath(windowsPath, winePrefix());
#endif
}

QString resolveLink(const QString &windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath;
#else
    const QFileInfo link(nativePath(windowsPath));
    QString real = link.isSymLink() ? link.canonicalFilePath() : QString();
    return real.isEmpty() ? windowsPath : real.replace(QLatin1Char('/'), QLatin1Char('\\'));
#endif
}

QString plateFolder(const QString &installationFolder)
{
    return installationFolder + QStringLiteral("\\Plates");
}

bool isInstallation(const QString &windowsFolder)
{
    return QFileInfo(nativePath(plateFolder(windowsFolder))).isDir();
}

bool isInstallation(const QString &windowsFolder, const QString &winePrefix)
{
    return QFileInfo(wineNativePath(plateFolder(windowsFolder), winePrefix)).isDir();
}

QString roamingAppDataLocation()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    QString location = Wine::roamingFolder(winePrefix(), Wine::Environment::current().login);
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    if (!organization.isEmpty())
        location += QLatin1Char('/') + organization;
    if (!application.isEmpty())
        location += QLatin1Char('/') + application;
    return location;
#endif
}

bool exists(const QString &windowsPath)
{
    return QFileInfo::exists(nativePath(windowsPath));
}

bool setReplacementPermissions(const QString &windowsPath)
{
    return QFile::setPermissions(nativePath(windowsPath), replacementPermissions);
}

bool removeFileForReplacement(const QString &windowsPath)
{
    const QString path = nativePath(windowsPath);
    if (!QFileInfo::exists(path))
        return true;
    QFile::setPermissions(path, replacementPermissions);
    return QFile::remove(path);
}

} // namespace Platform
