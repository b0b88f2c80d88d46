#pragma once

#include "environment.h"

#include <QStringList>

namespace Platform {
namespace Wine {

// Every folder that may be one of the user's prefixes, in the order they are searched: ~/.wine,
// then the sub-folders of the folders in which Bottles (native, Flatpak, and its custom library
// folder), PlayOnLinux, Lutris and CrossOver (native and Flatpak) keep their prefixes, then the
// prefixes that Lutris records for its games.
QStringList candidatePrefixes(const Environment &environment);

} // namespace Wine
} // namespace Platform
