#include "platformpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

bool removeForReplacement(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    makeReplaceable(path);
    return QFile::remove(path);
}

} // namespace Platform
