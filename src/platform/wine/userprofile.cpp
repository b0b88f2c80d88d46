/*
 * Works out a prefix's roaming folder from its registry, falling back to a guess from the folders
 * under drive_c/users.
 */
#include "userprofile.h"

#include "nativepath.h"
#include "registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace Platform {
namespace Wine {

QString roamingFolder(const QString &prefix, const QString &login)
{
    QString registered = registeredAppData(prefix + QStringLiteral("/user.reg"));
    registered.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (registered.startsWith(QLatin1String("//")))
        return QString();
    if (registered.startsWith(QLatin1Char('/')))
        registered.prepend(QLatin1String("C:"));
    if (hasDriveLetter(registered))
        return registered;

    const QString users = prefix + QStringLiteral("/drive_c/users");
    QString profile = login;
    // With none or several others the choice is unclear, so login stays, even though it has no
    // folder there.
    if (!QFileInfo(users + QLatin1Char('/') + login).isDir()) {
        QStringList others = QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        others.removeAll(QStringLiteral("Public"));
        if (others.size() == 1)
            profile = others.constFirst();
    }
    return QStringLiteral("C:/users/") + profile + QStringLiteral("/AppData/Roaming");
}

} // namespace Wine
} // namespace Platform
