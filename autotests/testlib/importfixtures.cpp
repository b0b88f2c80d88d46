/*
 * Gives the controller tests their expected values and the files to run on. The constants come
 * from the facts file, and configWithPlates() builds the configuration text. The event functions
 * build on each other: configLookupEvents() is the beginning of finalOperationEvents(), which puts
 * the same configuration text into the log lines it expects.
 */
#include "importfixtures.h"

#include "facts.h"
#include "platform/deskuser.h"
#include "temporarywineprefix.h"
#include "testtarget.h"

#include <QFile>
#include <QFileInfo>

namespace ImportFixtures {

// These constants are built before main(), so an unreadable facts file ends the program before a
// test runs.
const QString installation = TemporaryWinePrefix::installationFolder();
const QString finalizing = Facts::finalizing();

// The constants go by position: the first catalogue row must stay the r27k plate and the second
// the h27k plate.
const QString r27kPackage = Facts::catalogue().at(0).packageFile;
const QString r27kName = Facts::catalogue().at(0).queuedName();
const QString r27kResource = Facts::catalogue().at(0).packageResource();
const QString r27kText = Facts::catalogue().at(0).enableText;
const QString h27kPackage = Facts::catalogue().at(1).packageFile;
const QString h27kName = Facts::catalogue().at(1).queuedName();
const QString h27kResource = Facts::catalogue().at(1).packageResource();
const QString h27kText = Facts::catalogue().at(1).enableText;
const QString r27nText = Facts::replacementPlate().enableText;
// Also by position: the facts need at least two withdrawn texts, in this order.
const QString r27vText = Facts::withdrawnEnableTexts().at(0);
const QString g27sText = Facts::withdrawnEnableTexts().at(1);

static QStringList sorted(QStringList list)
{
    // The list came by value, so the one in Facts keeps its order.
    list.sort();
    return list;
}

const QStringList guides = sorted(Facts::guides());
const QString replacementPackage = Facts::replacementPlate().packageFile;

const QFileDevice::Permissions readOnly
    = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QFileDevice::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions()
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

bool writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // The permissions come last, so a read-only mode does not hinder this write. A second call on
    // such a file fails at open(), unless root runs it.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && file.setPermissions(permissions);
}

QByteArray configWithPlates(const QString &plateNames)
{
    return "[General]\r\nLanguage=en\r\nPlateNames=" + plateNames.toLatin1()
        + "\r\nLastFolder=C:\\Data\r\n";
}

QStringList finalOperationEvents(const QString &platesBefore, const QString &platesAfter)
{
    // The file has "\r\n" at its line ends, while the log is expected to show "\n".
    const auto asRead = [](const QString &plateNames) {
        return QString::fromLatin1(configWithPlates(plateNames))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    // With "A" before and "A,B" after, the first text holds "PlateNames=A", the replacement line
    // reads "PlateNames=A,B" and the final file holds that line between its unchanged neighbours.
    return configLookupEvents()
        + QStringList { QStringLiteral("log: Current vexa2 fc: ") + asRead(platesBefore),
                        QStringLiteral("log: New replacement: PlateNames=") + platesAfter,
                        QStringLiteral("log: Final file: ") + asRead(platesAfter),
                        QStringLiteral("workComplete") };
}

QStringList configLookupEvents()
{
    QStringList events = { QStringLiteral("log: looking for config file") };
    const QString user = Platform::ConfigurationUser(TestTarget::startRun()).user();
    // The line is expected only where a user is named.
    if (!user.isEmpty())
        events.append(QStringLiteral("log: Configuration file of user: ") + user);
    events.append(QStringLiteral("log: Vexa file: ") + TemporaryWinePrefix::configFile());
    return events;
}

QStringList workingPathEvents(const TemporaryWinePrefix &prefix)
{
    QStringList events
        = { QStringLiteral("log: FileOperationsController set working path: ") + installation };
#ifndef Q_OS_WIN
    events.append(QStringLiteral("log: Wine prefix: ") + prefix.path());
#else
    Q_UNUSED(prefix)
#endif
    return events;
}

} // namespace ImportFixtures
