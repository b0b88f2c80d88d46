#pragma once

#include <QString>

namespace Platform {
namespace Wine {

// nativePath (nativepath.h) on the file system: below a drive's own folder, a name that is missing
// as written is looked up regardless of letter case, as Wine looks names up; a name found in
// neither way stays as written.
QString filePath(const QString &windowsPath, const QString &prefix);

} // namespace Wine
} // namespace Platform
