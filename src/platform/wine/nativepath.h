#pragma once

#include <QString>

// How Wine maps a Windows-form path onto the Unix file system, as text alone: nothing here looks at
// the disk (pathlookup.h does).
namespace Platform {
namespace Wine {

// A DOS drive's name as Wine links it in "dosdevices": an ASCII letter and a colon.
bool isDriveLink(const QString &name);
bool hasDriveLetter(const QString &windowsPath);

// A Windows-form path on a Unix file system whose Wine prefix is prefix: "C:\A\B" becomes
// "<prefix>/dosdevices/c:/A/B", a path without a drive letter is taken from the file-system root,
// and resource paths (":/...") are left alone. As in Wine, ".." stops at the drive's root, and a
// network path ("\\host\share") is no local file: it maps to an empty text.
QString nativePath(const QString &windowsPath, const QString &prefix);

} // namespace Wine
} // namespace Platform
