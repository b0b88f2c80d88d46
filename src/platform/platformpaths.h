#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

// Every path the importer handles stays in Windows form ("C:\...", "\Plates\...") because that is
// what the target software and its configuration speak. These functions are the single place where
// such a text meets the local file system. On Windows they are the identity; elsewhere the target
// software runs under Wine, so drive letters resolve through the Wine prefix.
namespace Platform {

// Owner read, write and execute; group and others read and execute. Setting it before a file is
// replaced or removed clears the read-only attribute that every file copied out of the resources
// carries on Windows.
constexpr QFileDevice::Permissions replacementPermissions = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Pure mapping of a Windows-form path onto a Unix file system whose Wine prefix is winePrefix:
// "C:\A\B" becomes "<winePrefix>/dosdevices/c:/A/B", a path without a drive letter is taken from
// the file-system root, and resource paths (":/...") are left alone. As in Wine, ".." stops at the
// drive's root, and a network path ("\\host\share") is no local file: it maps to an empty text.
QString wineNativePath(const QString &windowsPath, const QString &winePrefix);

// Where the target software keeps its configuration file, in Windows form, given a roaming
// application-data location; an empty text where it has none.
using ConfigFileLocator = QString (*)(const QString &roamingLocation);

// The Wine prefix whose drive letters and user profile the run uses. When the installation folder
// lies inside a Wine prefix (in its "drive_c", or behind one of its drive links), that prefix.
// Otherwise $WINEPREFIX; else the prefix of the user's own that holds the default installation
// folder (~/.wine, or one of a Wine front end: Bottles, PlayOnLinux, Lutris, CrossOver), and of
// several the one whose VEXA2.ini changed last; else ~/.wine. Empty on Windows, where drive
// letters are the system's own.
QString winePrefix();

// The prefixes found holding the default installation folder when the run's prefix was looked
// for, in the order searched; empty on Windows and when $WINEPREFIX decided.
QStringList winePrefixesHoldingInstallation();

// Why nothing may be written into the run's Wine prefix, as a sentence for the user: a relative
// $WINEPREFIX, or a prefix that another user owns. Empty when it may, and always on Windows.
QString winePrefixRefusal();

// Starts the run: reads the environment and looks for the installation folder the run starts
// with, in Windows form, in the Wine prefixes; of several, the one whose configuration file
// (located by configFile) changed last. It is also the run's installation folder until
// setInstallationFolder names another. Nothing else reads the environment again. Does nothing on
// Windows.
void setDefaultInstallationFolder(const QString &windowsPath, ConfigFileLocator configFile);

// The installation folder of the run, in Windows form; its Wine prefix decides from then on where
// drive letters and the configuration file are. Does nothing on Windows.
void setInstallationFolder(const QString &windowsPath);

// The path to hand to QFile, QDir or QFileInfo for a Windows-form path. Under Wine a name that is
// missing is looked up without regard to letter case, as Wine does.
QString nativePath(const QString &windowsPath);

// The same for a file that may be a symbolic link, named by where the link really leads. Qt's
// atomic save follows a link from the path as written; under Wine that path passes through the
// drive link "dosdevices/c:", so a relative link such as "../../real/VEXA2.ini" would lead it into
// another folder. The result stays native: a "\" in a Linux name is no separator.
QString nativeLinkTarget(const QString &windowsPath);

// The folder that makes a folder an installation of the target software: its plate packages. A
// leftover of a half-removed installation may still have the rest.
QString plateFolder(const QString &installationFolder);

// Whether a folder (Windows form) holds an installation, in the run's prefix or in winePrefix.
bool isInstallation(const QString &windowsFolder);
bool isInstallation(const QString &windowsFolder, const QString &winePrefix);

// The roaming application-data location as Windows reports it for this application, with "/"
// separators: "C:/Users/<user>/AppData/Roaming/<application>". Under Wine this is the folder that
// Wine hands the prefix's Windows programs, in the same Windows form, so a lookup that searches it
// for "Roaming" works unchanged.
QString roamingAppDataLocation();

bool exists(const QString &windowsPath);

// Makes a file replaceable: on Windows the replacement permissions, which clear the read-only
// attribute; elsewhere, where no such attribute exists, write permission for the owner, and
// nothing else changes. The second form takes a native path.
bool setReplacementPermissions(const QString &windowsPath);
bool makeReplaceable(const QString &nativePath);

// Removes a file, first granting the replacement permissions so that a read-only file installed by
// an earlier run goes too. Returns true when no file is left at the path.
bool removeFileForReplacement(const QString &windowsPath);

} // namespace Platform
