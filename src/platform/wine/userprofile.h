#pragma once

#include <QString>

namespace Platform {
namespace Wine {

// The roaming application-data folder that Wine hands the Windows programs of prefix, in Windows
// form with "/" separators, e.g. "C:/users/crossover/AppData/Roaming": the "AppData" shell folder
// in the prefix's user registry; without one, the folder of the profile named after login; else
// that of the only profile besides "Public" (a CrossOver bottle's is "crossover"). A registered
// folder from the root without a drive letter is on drive C:, where Wine's programs run; a network
// path ("\\host\share") is no folder of the prefix, and then the result is empty.
QString roamingFolder(const QString &prefix, const QString &login);

} // namespace Wine
} // namespace Platform
