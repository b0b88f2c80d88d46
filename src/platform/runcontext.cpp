#include "runcontext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include "wine/environment.h"
#include "wine/nativepath.h"
#include "wine/pathlookup.h"
#include "wine/prefix.h"
#include "wine/startprefix.h"
#include "wine/userprofile.h"
#endif

namespace Platform {

RunContext::RunContext()
{
#ifndef Q_OS_WIN
    setPrefix(QString());
#endif
}

#ifdef Q_OS_WIN
RunContext RunContext::fromEnvironment(const TargetSoftware &)
{
    return RunContext();
}

RunContext RunContext::forInstallationFolder(const QString &) const
{
    return *this;
}

QString RunContext::nativePath(const QString &windowsPath) const
{
    return windowsPath;
}

QString RunContext::nativeLinkTarget(const QString &windowsPath) const
{
    // Qt takes a shortcut (.lnk) for a link on Windows; the file itself is meant.
    return windowsPath;
}

QString RunContext::roamingAppDataLocation() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Qt names the application's folders below the roaming folder: the organisation's, then the
// application's, each where it has a name.
QString RunContext::roamingFolder() const
{
    QString location = roamingAppDataLocation();
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty() && location.endsWith(QLatin1Char('/') + application))
        location.chop(application.size() + 1);
    if (!organization.isEmpty() && location.endsWith(QLatin1Char('/') + organization))
        location.chop(organization.size() + 1);
    return location;
}
#else
RunContext RunContext::fromEnvironment(const TargetSoftware &target)
{
    return fromEnvironment(target, Wine::Environment::current());
}

RunContext RunContext::fromEnvironment(const TargetSoftware &target,
                                       const Wine::Environment &environment)
{
    const Wine::StartPrefix start = Wine::findStartPrefix(target, environment);
    RunContext context;
    context.m_login = environment.login;
    context.m_startPrefix = start.path;
    context.m_holding = start.holding;
    context.setPrefix(start.path);
    return context;
}

void RunContext::setPrefix(const QString &prefix)
{
    m_prefix = prefix;
    // Only a context that was never started has no prefix at all.
    m_refusal = prefix.isEmpty() ? QStringLiteral("No Wine prefix was chosen for this run")
                                 : Wine::refusal(prefix);
}

RunContext RunContext::forInstallationFolder(const QString &windowsPath) const
{
    const QString holding = windowsPath.isEmpty()
        ? QString()
        : Wine::prefixContaining(Wine::nativePath(windowsPath, m_startPrefix));
    RunContext context = *this;
    context.setPrefix(holding.isEmpty() ? m_startPrefix : holding);
    return context;
}

QString RunContext::nativePath(const QString &windowsPath) const
{
    return Wine::filePath(windowsPath, m_prefix);
}

QString RunContext::nativeLinkTarget(const QString &windowsPath) const
{
    const QString native = nativePath(windowsPath);
    const QFileInfo link(native);
    const QString real = link.isSymLink() ? link.canonicalFilePath() : QString();
    return real.isEmpty() ? native : real;
}

QString RunContext::roamingFolder() const
{
    return Wine::roamingFolder(m_prefix, m_login);
}

QString RunContext::roamingAppDataLocation() const
{
    QString location = roamingFolder();
    if (location.isEmpty())
        return location;
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    if (!organization.isEmpty())
        location += QLatin1Char('/') + organization;
    if (!application.isEmpty())
        location += QLatin1Char('/') + application;
    return location;
}
#endif

} // namespace Platform
