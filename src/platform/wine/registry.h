#pragma once

#include <QString>

namespace Platform {
namespace Wine {

// The "AppData" value of the user's shell folders in a prefix's user registry (user.reg), as the
// Windows path Wine stores; empty without one, and for a registry too large to read.
QString registeredAppData(const QString &userRegistry);

} // namespace Wine
} // namespace Platform
