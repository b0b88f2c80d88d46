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
    if (rest.startsWith(QLatin1String("//")))
        return QString();

    if (hasDriveLetter(windowsPath)) {
        QString prefix = winePrefix;
        while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        const QString drive = windowsPath.left(1).toLower() + QLatin1Char(':');
        // Wine resolves "." and ".." itself, and no further up than the drive's root.
        const QString tail = rest.mid(2);
        QStringList names;
        const QStringList parts = tail.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            if (part == QLatin1String("..")) {
                if (!names.isEmpty())
                    names.removeLast();
            } else if (part != QLatin1String(".")) {
                names.append(part);
            }
        }
        if (names.isEmpty())
            rest = tail.isEmpty() ? QString() : QStringLiteral("/");
        else
            rest = QLatin1Char('/') + names.join(QLatin1Char('/'))
                + (tail.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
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

QString winePrefixRefusal()
{
    return QString();
}

void setDefaultInstallationFolder(const QString &, ConfigFileLocator) { }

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

QString winePrefixRefusal()
{
    return Wine::runRefusal();
}

void setDefaultInstallationFolder(const QString &windowsPath, ConfigFileLocator configFile)
{
    Wine::startRun(windowsPath, configFile, Wine::Environment::current());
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
    return Wine::filePath(windowsPath, winePrefix());
#endif
}

QString nativeLinkTarget(const QString &windowsPath)
{
#ifdef Q_OS_WIN
    // Qt takes a shortcut (.lnk) for a link on Windows; the file itself is meant.
    return windowsPath;
#else
    const QString native = nativePath(windowsPath);
    const QFileInfo link(native);
    const QString real = link.isSymLink() ? link.canonicalFilePath() : QString();
    return real.isEmpty() ? native : real;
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
#ifdef Q_OS_WIN
    return QFileInfo(wineNativePath(plateFolder(windowsFolder), winePrefix)).isDir();
#else
    return QFileInfo(Wine::filePath(plateFolder(windowsFolder), winePrefix)).isDir();
#endif
}

QString roamingAppDataLocation()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    QString location = Wine::roamingFolder(winePrefix(), Wine::runLogin());
    if (location.isEmpty())
        return location;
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
    return makeReplaceable(nativePath(windowsPath));
}

bool makeReplaceable(const QString &nativePath)
{
#ifdef Q_OS_WIN
    return QFile::setPermissions(nativePath, replacementPermissions);
#else
    const QFileInfo file(nativePath);
    if (!file.exists())
        return false;
    // The "user" flags tell what this process may do; setPermissions() would apply them to the
    // owner.
    const QFileDevice::Permissions permissions = file.permissions()
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (permissions & QFileDevice::WriteOwner)
        return true;
    // A file of another user's that this process may write all the same needs no change.
    return QFile::setPermissions(nativePath, permissions | QFileDevice::WriteOwner)
        || file.isWritable();
#endif
}

bool removeFileForReplacement(const QString &windowsPath)
{
    const QString path = nativePath(windowsPath);
    if (!QFileInfo::exists(path))
        return true;
    makeReplaceable(path);
    return QFile::remove(path);
}

} // namespace Platform
