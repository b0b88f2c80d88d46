#pragma once

#include <QString>

#include <functional>

// What makes a folder a Wine prefix, whose it is, and which prefix a native path lies in.
namespace Platform {
namespace Wine {

// Wine's own marks of a prefix: the C: drive and the machine part of the registry. Folders that
// only share the name "drive_c" (a copied C: drive, a backup) have no registry beside it.
bool isPrefix(const QString &folder);

// Wine refuses to run in a prefix whose folder belongs to another user ("is not owned by you").
bool isOwnedByUser(const QString &folder);

// Why Wine would refuse prefix, in the wizard's words; empty when it would run there. A relative
// $WINEPREFIX is refused as Wine refuses it, and so is a prefix that another user owns: writing
// there would leave files that the user who runs the target software cannot change.
QString refusal(const QString &prefix);

// The innermost Wine prefix that nativePath lies in, reached the way Wine itself reaches files:
// through "<prefix>/drive_c" or a drive link "<prefix>/dosdevices/<x>:". The path is taken as
// written, so a prefix reached through a symbolic link is named by the link. Empty if none.
QString prefixContaining(const QString &nativePath,
                         const std::function<bool(const QString &folder)> &isPrefix);

// The same on the file system. A folder reached through a symbolic link from outside any prefix
// (a shortcut in the home folder) is looked up again by its real location.
QString prefixContaining(const QString &nativePath);

} // namespace Wine
} // namespace Platform
