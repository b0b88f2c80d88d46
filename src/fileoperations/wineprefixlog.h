#pragma once

#include <QString>
#include <QStringList>

namespace Platform {
class RunContext;
}

// Under Wine the update log names the prefix that a run's files go to: when the run first knows
// it, and again when a folder picked in another prefix takes the run there; with it why nothing may
// be written there, and the other prefixes that hold an installation.
//
// The messages for run, given the prefix the log named last (empty: none yet); none when the run
// has no prefix (Windows) or it is the one named last.
QStringList winePrefixLog(const Platform::RunContext &run, const QString &loggedPrefix);
