#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The target software's per-user configuration file, VEXA2.ini (where it lies:
// installationlayout.h): how its bytes become text and back. Only the "PlateNames=" line is ever
// edited (see platenamesrewrite.h).
//
// The text stays in bytes, read as Latin-1: each byte is one character and comes back as that
// byte, so whatever encoding the user's lines are in (UTF-8 with or without a byte-order mark,
// Windows-1252, bytes after a NUL) they come back unchanged.
namespace VexaConfigFile {

// A configuration file is a few kilobytes. A larger one than this is none the target software
// wrote, and its text would cost the log more memory than a rewrite is worth.
constexpr qint64 maximumSize = 64 * 1024 * 1024;

// Every byte up to the end of the device, or false when a read failed or stopped short, or there
// are more than maximumSize: a file that was only partly read must not be written back.
bool readAll(QIODevice &device, QByteArray *bytes);

// The file is a Windows text file, so CR LF is read as LF and every LF is written as CR LF.
QByteArray decode(QByteArray bytes);
QByteArray encode(QByteArray content);

} // namespace VexaConfigFile
