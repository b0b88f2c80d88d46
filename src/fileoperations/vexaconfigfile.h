#pragma once

#include <QByteArray>
#include <QString>

// The target software's per-user configuration file, VEXA2.ini: where it lies and how its bytes
// become text and back. Only the "PlateNames=" line is ever edited (see platenamesrewrite.h).
namespace VexaConfigFile {

// The file's Windows-form path below the roaming part of an application-data location such as
// "C:/Users/<user>/AppData/Roaming/<application>", or an empty text when the location has no
// "Roaming" folder.
QString path(const QString &appDataLocation);

// The file is a Windows text file, so CR LF is read as LF and every LF is written as CR LF. Latin-1
// maps each byte to one character and back: whatever encoding the user's lines are in (UTF-8 with
// or without a byte-order mark, Windows-1252, bytes after a NUL) they come back unchanged.
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &content);

} // namespace VexaConfigFile
