#pragma once

#include <QString>

#ifndef Q_OS_WIN
#include <QFileInfo>
#endif

namespace Platform {

// Whether a file (or folder) exists at nativePath. False with *failure empty when there is none;
// false with the call that failed and its error when Windows would not tell, as for a user who
// may not look into another's folder.
#ifdef Q_OS_WIN
bool fileExists(const QString &nativePath, QString *failure);
#else
inline bool fileExists(const QString &nativePath, QString *)
{
    return QFileInfo::exists(nativePath);
}
#endif

} // namespace Platform
