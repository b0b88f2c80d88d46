/*
 * Turns Windows-form paths into Unix ones by string work alone. nativePath sorts out empty,
 * resource and network paths first, then uses hasDriveLetter to choose between a drive link under
 * the prefix and the file-system root.
 */
#include "nativepath.h"

#include <QStringList>

namespace Platform {
namespace Wine {

bool isDriveLink(const QString &name)
{
    return name.size() == 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 128
        && name.at(0).isLetter();
}

bool hasDriveLetter(const QString &windowsPath)
{
    return isDriveLink(windowsPath.left(2));
}

QString nativePath(const QString &windowsPath, const QString &prefix)
{
    if (windowsPath.isEmpty() || windowsPath.startsWith(QLatin1Char(':')))
        return windowsPath;

    QString rest = windowsPath;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rest.startsWith(QLatin1String("//")))
        return QString();

    if (hasDriveLetter(windowsPath)) {
        QString root = prefix;
        // Stripping stops at one character, so that a prefix of "/" does not become empty.
        while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        const QString drive = windowsPath.left(1).toLower() + QLatin1Char(':');
        // Wine resolves "." and ".." itself, and no further up than the drive's root.
        const QString tail = rest.mid(2);
        // Each ".." removes the last kept name, or nothing at the root: "C:\A\..\..\B\" leaves
        // just B and ends in "c:/B/", the trailing slash being kept.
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
        // A bare "C:" adds nothing after the drive link, whereas "C:\" or "C:\.." adds "/".
        if (names.isEmpty())
            rest = tail.isEmpty() ? QString() : QStringLiteral("/");
        else
            rest = QLatin1Char('/') + names.join(QLatin1Char('/'))
                + (tail.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
        return root + QStringLiteral("/dosdevices/") + drive + rest;
    }

    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return rest;
}

} // namespace Wine
} // namespace Platform
