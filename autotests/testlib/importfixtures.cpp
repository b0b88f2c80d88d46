#include "importfixtures.h"

#include "installation/installationlayout.h"
#include "platform/deskuser.h"
#include "temporarywineprefix.h"

#include <QFile>
#include <QFileInfo>

namespace ImportFixtures {

const QString installation = TemporaryWinePrefix::installationFolder();
const QString finalizing = QStringLiteral("Finalizing installation...");

const QString r27kName = QStringLiteral("\\Plates\\R27K-04-0201.PlateDefinition");
const QString r27kResource
    = QStringLiteral(":/assets/PlateDefinitions/R27K-04-0201.PlateDefinition");
const QString r27kText = QStringLiteral(
    "R27K-04 - VEXA Narrow Trap Plate 4um/Manifold KR/R27K-04-0201.PlateDefinition");
const QString h27kName = QStringLiteral("\\Plates\\H27K-01-0201.PlateDefinition");
const QString h27kResource
    = QStringLiteral(":/assets/PlateDefinitions/H27K-01-0201.PlateDefinition");
const QString h27kText
    = QStringLiteral("H27K-01 - VEXA Wide Plate/Manifold KR/H27K-01-0201.PlateDefinition");
const QString r27nText
    = QStringLiteral("R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition");
const QString r27vText
    = QStringLiteral("R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition");
const QString g27sText
    = QStringLiteral("G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition");

const QStringList guides = {
    QStringLiteral("D27S-03 User Guide.pdf"), QStringLiteral("D27W-01 User Guide.pdf"),
    QStringLiteral("H27B-03 User Guide.pdf"), QStringLiteral("H27J-02 User Guide.pdf"),
    QStringLiteral("H27K-01 User Guide.pdf"), QStringLiteral("H27P-03 User Guide.pdf"),
    QStringLiteral("R27G-02 User Guide.pdf"), QStringLiteral("R27K-04 User Guide.pdf"),
    QStringLiteral("R27N-01 User Guide.pdf"),
};
const QString replacementPackage = QStringLiteral("R27N-01-0201.PlateDefinition");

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
    const auto asRead = [](const QString &plateNames) {
        return QString::fromLatin1(configWithPlates(plateNames))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    return configLookupEvents()
        + QStringList { QStringLiteral("log: Current vexa2 fc: ") + asRead(platesBefore),
                        QStringLiteral("log: New replacement: PlateNames=") + platesAfter,
                        QStringLiteral("log: Final file: ") + asRead(platesAfter),
                        QStringLiteral("workComplete") };
}

QStringList configLookupEvents()
{
    QStringList events = { QStringLiteral("log: looking for config file") };
    const QString user = Platform::configurationLocation(InstallationLayout::startRun()).user;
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
