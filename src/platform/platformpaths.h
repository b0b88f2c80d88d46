#pragma once

#include <QFileDevice>
#include <QString>

// Every path the importer handles stays in Windows form ("C:\...", "\Plates\...") because that is
// what the target software and its configuration speak. A run's RunContext (runcontext.h) is where
// such a text meets the local file system (under Wine through wine/nativepath.h); what is here
// works on the native paths it gives.
namespace Platform {

// Owner read, write and execute; group and others read and execute. Setting it before a file is
// replaced or removed clears the read-only attribute that every file copied out of the resources
// carries on Windows.
constexpr QFileDevice::Permissions replacementPermissions = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// When a file that is rewritten in place is made writable. On Windows before it is read: the
// read-only attribute goes first, and the file is read through a handle that may write too, so that
// a file that another program holds is found out before anything else. Elsewhere only once its new
// content is known: nothing changes before the file is known to hold what is to be rewritten.
#ifdef Q_OS_WIN
constexpr bool writableBeforeReading = true;
#else
constexpr bool writableBeforeReading = false;
#endif

// Makes a file replaceable: on Windows the replacement permissions, which clear the read-only
// attribute; elsewhere, where no such attribute exists, write permission for the owner, and
// nothing else changes.
bool makeReplaceable(const QString &nativePath);

// Removes a file, first granting the replacement permissions so that a read-only file installed by
// an earlier run goes too. Returns true when no file is left at the path.
bool removeForReplacement(const QString &nativePath);

} // namespace Platform
