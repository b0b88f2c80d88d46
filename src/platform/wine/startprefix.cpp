#include "startprefix.h"

#include "frontends.h"
#include "nativepath.h"
#include "pathlookup.h"
#include "prefix.h"
#include "userprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Platform {
namespace Wine {

// Whether candidate was used later than other, comparing a configuration file's change only with
// another's, and the installation's only between two prefixes without one.
static bool usedLater(const Candidate &candidate, const Candidate &other)
{
    const bool withConfig = candidate.configChanged.isValid();
    if (withConfig != other.configChanged.isValid())
        return withConfig;
    const QDateTime &time = withConfig ? candidate.configChanged : candidate.installationChanged;
    const QDateTime &otherTime = withConfig ? other.configChanged : other.installationChanged;
    if (!time.isValid() || !otherTime.isValid())
        return time.isValid();
    // File systems keep times to a second or coarser; a smaller difference says nothing.
    return otherTime.msecsTo(time) >= 1000;
}

StartPrefix chooseStartPrefix(const QString &environmentPrefix, const QString &homePrefix,
                              const QVector<Candidate> &holding)
{
    StartPrefix start;
    for (const Candidate &candidate : holding)
        start.holding.append(candidate.prefix);
    if (!environmentPrefix.isEmpty()) {
        start.path = environmentPrefix;
        start.source = StartPrefix::FromEnvironment;
    } else if (holding.isEmpty()) {
        start.path = homePrefix;
        start.source = StartPrefix::NoInstallationFound;
    } else {
        // Each prefix keeps a VEXA2.ini of its own; the plates belong in the one the user works
        // with. On a tie the first found wins, so that the choice does not change between runs.
        const Candidate *latest = &holding.constFirst();
        for (const Candidate &candidate : holding) {
            if (usedLater(candidate, *latest))
                latest = &candidate;
        }
        start.path = latest->prefix;
        start.source = holding.size() == 1 ? StartPrefix::OnlyPrefixHoldingIt
                                           : StartPrefix::MostRecentlyUsed;
    }
    return start;
}

static Candidate lastUsed(const QString &prefix, const TargetSoftware &target, const QString &login)
{
    Candidate candidate { prefix, QDateTime(), QDateTime() };
    const QString config = target.configFile(roamingFolder(prefix, login));
    const QFileInfo configInfo(config.isEmpty() ? QString() : filePath(config, prefix));
    if (configInfo.isFile())
        candidate.configChanged = configInfo.lastModified();
    candidate.installationChanged
        = qMax(QFileInfo(filePath(target.installationFolder, prefix)).lastModified(),
               QFileInfo(filePath(target.markerFolder, prefix)).lastModified());
    return candidate;
}

// The candidates that are prefixes of the user's own holding the installation, each once.
static QVector<Candidate> prefixesHolding(const TargetSoftware &target,
                                          const Environment &environment)
{
    QVector<Candidate> holding;
    QSet<QString> seen; // by real location: a link in ~/Games to a bottle is still one prefix
    const QStringList candidates = candidatePrefixes(environment);
    for (const QString &candidate : candidates) {
        if (!isPrefix(candidate) || !isOwnedByUser(candidate)
            || !QFileInfo(filePath(target.markerFolder, candidate)).isDir())
            continue;
        const QString real = QFileInfo(candidate).canonicalFilePath();
        if (seen.contains(real))
            continue;
        seen.insert(real);
        holding.append({ candidate, QDateTime(), QDateTime() });
    }
    return holding;
}

StartPrefix findStartPrefix(const TargetSoftware &target, const Environment &environment)
{
    const QString homePrefix = QDir(environment.home).filePath(QStringLiteral(".wine"));
    // Without a drive letter the folder is the same in every prefix and tells none apart.
    if (!environment.winePrefix.isEmpty() || !hasDriveLetter(target.installationFolder))
        return chooseStartPrefix(environment.winePrefix, homePrefix, {});

    QVector<Candidate> holding = prefixesHolding(target, environment);
    if (holding.size() > 1) {
        for (Candidate &candidate : holding)
            candidate = lastUsed(candidate.prefix, target, environment.login);
    }
    return chooseStartPrefix(QString(), homePrefix, holding);
}

} // namespace Wine
} // namespace Platform
