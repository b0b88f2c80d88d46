#pragma once

#include <QString>

namespace Platform {
namespace Wine {

// A DOS drive's name as Wine links it in "dosdevices": an ASCII letter and a colon.
bool isDriveLink(const QString &name);
bool hasDriveLetter(const QString &windowsPath);

// wineNativePath on the file system: below a drive's own folder, a name that is missing as
// written is looked up regardless of letter case, as Wine looks names up; a name found in neither
// way stays as written.
QString filePath(const QString &windowsPath, const QString &prefix);

} // namespace Wine
} // namespace Platform
