/*
 * Builds the target software's paths by joining fixed Windows-style parts to a given folder, and
 * tests a folder by mapping its plate folder through the run before asking the file system.
 */
#include "installationlayout.h"

#include <QFileInfo>

namespace InstallationLayout {

QString defaultFolder()
{
    return QStringLiteral("C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2");
}

QString plateFolder(const QString &installationFolder)
{
    return installationFolder + QStringLiteral("\\Plates");
}

QString platePackageFolder(const QString &installationFolder)
{
    return plateFolder(installationFolder) + QLatin1Char('\\');
}

QString userGuideFolder(const QString &installationFolder)
{
    return installationFolder + QStringLiteral("\\Help\\");
}

QString configFile(const QString &roamingFolder)
{
    if (roamingFolder.isEmpty())
        return QString();
    return roamingFolder + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
}

Platform::TargetSoftware targetSoftware()
{
    // configFile goes in as a function, not a result, because no roaming folder is known at this
    // point.
    return { defaultFolder(), plateFolder(defaultFolder()), configFile };
}

Platform::RunContext startRun()
{
    return Platform::RunContext::fromEnvironment(targetSoftware());
}

bool isInstallation(const Platform::RunContext &run, const QString &folder)
{
    // A missing "Plates", or a plain file of that name, gives false.
    return QFileInfo(run.nativePath(plateFolder(folder))).isDir();
}

} // namespace InstallationLayout
