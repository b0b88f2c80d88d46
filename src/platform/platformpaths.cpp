#include "platformpaths.h"

#include <QFile>
#include <QFileInfo>

namespace Platform {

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
