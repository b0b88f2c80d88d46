/*
 * Builds the log messages from the run's current prefix, keeping no state: the caller has to
 * remember which prefix was logged last.
 */
#include "wineprefixlog.h"

#include "platform/runcontext.h"

QStringList winePrefixLog(const Platform::RunContext &run, const QString &loggedPrefix)
{
    const QString prefix = run.winePrefix();
    if (prefix.isEmpty() || prefix == loggedPrefix)
        return {};
    QStringList messages = { QStringLiteral("Wine prefix: ") + prefix };
    if (!run.refusal().isEmpty())
        messages.append(run.refusal());
    const QStringList holding = run.winePrefixesHoldingInstallation();
    // Other prefixes are named only if this one holds an installation too; with one holder, there
    // is no other to name.
    if (holding.size() < 2 || !holding.contains(prefix))
        return messages;
    for (const QString &other : holding) {
        if (other != prefix)
            messages.append(QStringLiteral("Other Wine prefix holding an installation: ") + other);
    }
    return messages;
}
