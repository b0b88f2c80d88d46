/*
 * Keeps the installation folder in use and tests candidate folders. checkNewPath turns a folder
 * URL into a Windows path and has InstallationLayout look there through the run context copied in
 * last; it leaves the current path alone, which changes only through setCurrentInstallationPath.
 */
#include "currentinstallationchecker.h"

#include "installationlayout.h"

const QString CurrentInstallationChecker::defaultInstallationFolder
    = InstallationLayout::defaultFolder();

CurrentInstallationChecker::CurrentInstallationChecker(QObject *parent)
    : QObject(parent), m_currentInstallationPath(defaultInstallationFolder)
{
}

void CurrentInstallationChecker::setRunContext(Platform::QmlRunContext *context)
{
    if (context == m_runContextObject)
        return;
    m_runContextObject = context;
    // A null context puts a default-constructed run context back.
    setRunContext(context ? context->context() : Platform::RunContext());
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
    return InstallationLayout::isInstallation(m_run, windowsPahtify(path));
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
