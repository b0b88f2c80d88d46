#include "currentinstallationchecker.h"

#include "fileoperations/vexaconfigfile.h"
#include "platform/platformpaths.h"

const QString CurrentInstallationChecker::defaultInstallationFolder
    = QStringLiteral("C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2");

CurrentInstallationChecker::CurrentInstallationChecker(QObject *parent)
    : QObject(parent), m_currentInstallationPath(defaultInstallationFolder)
{
    // Under Wine the default folder is only found in the prefix that holds it; of several, the
    // one whose configuration file changed last.
    Platform::setDefaultInstallationFolder(defaultInstallationFolder, VexaConfigFile::path);
}

QString CurrentInstallationChecker::defaultPath() const
{
    return defaultInstallationFolder;
}

void CurrentInstallationChecker::setCurrentInstallationPath(QString path)
{
    if (path == m_currentInstallationPath)
        return;
    m_currentInstallationPath = path;
    emit currentInstallationPathChanged(m_currentInstallationPath);
}

bool CurrentInstallationChecker::checkNewPath(QString path)
{
    return Platform::isInstallation(windowsPahtify(path));
}

QString CurrentInstallationChecker::windowsPahtify(QString path)
{
    QString message = QStringLiteral("Windows pathify original: ") + path;
    // The scheme must go before the separators are turned, or it would no longer match.
    path.remove(QStringLiteral("file:///"), Qt::CaseSensitive);
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    message += QStringLiteral("\n pathified: ") + path;
    emit logText(message);
    return path;
}
