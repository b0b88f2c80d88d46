#pragma once

#include "environment.h"
#include "platform/targetsoftware.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {
namespace Wine {

struct StartPrefix
{
    enum Source {
        FromEnvironment, // $WINEPREFIX, whatever it holds
        OnlyPrefixHoldingIt, // the one prefix that holds the installation
        MostRecentlyUsed, // of several that hold it, the one the target software was used in last
        NoInstallationFound, // ~/.wine
    };

    QString path;
    Source source = NoInstallationFound;
    // The prefixes that hold the installation, when they were looked for, in the order searched.
    QStringList holding;
};

// When the target software was last used in a prefix: the last change of its configuration file,
// and of the installation folder or its marker folder. Only like is compared with like.
struct Candidate
{
    QString prefix;
    QDateTime configChanged; // invalid without a configuration file
    QDateTime installationChanged;
};

// The prefix whose drive letters the run starts with, from the facts found on the disk. Of several
// prefixes, the one whose configuration file changed last; one without the file loses to one with
// it, and between two without, the installation's last change decides. Changes less than a second
// apart count as one, and then the first found wins.
StartPrefix chooseStartPrefix(const QString &environmentPrefix, const QString &homePrefix,
                              const QVector<Candidate> &holding);

// The same, looking for the target's installation folder (a Windows path with a drive letter) in
// the candidate prefixes that the user owns. The folders are only read when $WINEPREFIX is unset.
StartPrefix findStartPrefix(const TargetSoftware &target, const Environment &environment);

} // namespace Wine
} // namespace Platform
