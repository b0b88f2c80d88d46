#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {
namespace Wine {

// The files of Wine and its front ends are a few kilobytes; the search reads at most this much of
// any of them, measured by what it reads, since a link into /proc reports no size.
constexpr qint64 maximumReadSize = 1024 * 1024;

// Up to maximumReadSize bytes of a regular file, or false for anything else, for a longer file
// and for a read error. A pipe or device is never opened, so the search cannot be kept waiting.
bool readSmallFile(const QString &path, QByteArray *bytes);

} // namespace Wine
} // namespace Platform
