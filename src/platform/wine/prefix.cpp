/*
 * Recognises Wine prefixes on disk, checks their ownership and finds the one around a path. The
 * search walks up the path's text and leaves the decision on each candidate to a predicate; the
 * one-argument overload supplies the disk check and retries with symbolic links resolved.
 */
#include "prefix.h"

#include "nativepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace Platform {
namespace Wine {

bool isPrefix(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/drive_c")).isDir()
        && QFileInfo(folder + QStringLiteral("/system.reg")).isFile();
}

bool isOwnedByUser(const QString &folder)
{
    return QFileInfo(folder).ownerId() == getuid();
}

QString refusal(const QString &prefix)
{
    if (!QDir::isAbsolutePath(prefix))
        return QStringLiteral("WINEPREFIX is not an absolute path: ") + prefix;
    // A prefix that is not there yet is made by Wine for whoever starts it.
    if (QFileInfo::exists(prefix) && !isOwnedByUser(prefix))
        return QStringLiteral("The Wine prefix ") + prefix
            + QStringLiteral(" belongs to another user; start the wizard as that user");
    return QString();
}

// Walks from the end, so the innermost prefix wins. For "/p/drive_c/x" the entry "drive_c" at
// index 1 makes "/p" the candidate. Index 0 is left out, so "/" itself is never offered.
QString prefixContaining(const QString &nativePath,
                         const std::function<bool(const QString &folder)> &isPrefix)
{
    if (!nativePath.startsWith(QLatin1Char('/')))
        return QString();
    const QStringList parts
        = QDir::cleanPath(nativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // parts[i] is the entry by which the path leaves the candidate folder made of parts[0, i).
    for (int i = parts.size() - 1; i >= 1; --i) {
        const QString &entry = parts.at(i);
        const bool throughDriveC = entry == QLatin1String("drive_c");
        // "dosdevices" counts only when a drive link such as "c:" follows it.
        const bool throughDriveLink = entry == QLatin1String("dosdevices") && i + 1 < parts.size()
            && isDriveLink(parts.at(i + 1));
        if (!throughDriveC && !throughDriveLink)
            continue;
        const QString folder = QLatin1Char('/') + parts.mid(0, i).join(QLatin1Char('/'));
        if (isPrefix(folder))
            return folder;
    }
    return QString();
}

QString prefixContaining(const QString &nativePath)
{
    const QString asWritten = prefixContaining(nativePath, isPrefix);
    if (!asWritten.isEmpty())
        return asWritten;
    // canonicalFilePath is empty for a path that does not exist, so such a path is judged only as
    // written.
    const QString real = QFileInfo(nativePath).canonicalFilePath();
    return real.isEmpty() ? QString() : prefixContaining(real, isPrefix);
}

} // namespace Wine
} // namespace Platform
