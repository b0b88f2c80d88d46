#include "wineprefix.h"

#include "platformpaths.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {
namespace Wine {

Environment Environment::current()
{
    Environment environment;
    environment.winePrefix = qEnvironmentVariable("WINEPREFIX");
    environment.home = QDir::homePath();
    // A relative XDG_DATA_HOME is invalid and to be ignored, as the XDG base directory rules say.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    environment.dataHome = QDir::isAbsolutePath(dataHome)
        ? dataHome
        : environment.home + QStringLiteral("/.local/share");
    return environment;
}

bool Environment::operator==(const Environment &other) const
{
    return winePrefix == other.winePrefix && home == other.home && dataHome == other.dataHome;
}

bool isPrefix(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/drive_c")).isDir()
        && QFileInfo(folder + QStringLiteral("/system.reg")).isFile();
}

static bool isDriveLink(const QString &name)
{
    return name.size() == 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 128
        && name.at(0).isLetter();
}

static bool hasDriveLetter(const QString &windowsPath)
{
    return isDriveLink(windowsPath.left(2));
}

QString prefixContaining(const QString &nativePath,
                         const std::function<bool(const QString &folder)> &isPrefix)
{
    if (!nativePath.startsWith(QLatin1Char('/')))
        return QString();
    const QStringList parts
        = QDir::cleanPath(nativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // parts[i] is the entry by which the path leaves the candidate folder made of parts[0, i).
    for (int i = parts.size() - 1; i >= 1; --i) {
        const QString &entry = parts.at(i);
        const bool throughDriveC = entry == QLatin1String("drive_c");
        const bool throughDriveLink = entry == QLatin1String("dosdevices") && i + 1 < parts.size()
            && isDriveLink(parts.at(i + 1));
        if (!throughDriveC && !throughDriveLink)
            continue;
        const QString folder = QLatin1Char('/') + parts.mid(0, i).join(QLatin1Char('/'));
        if (isPrefix(folder))
            return folder;
    }
    return QString();
}

QString prefixContaining(const QString &nativePath)
{
    const QString asWritten = prefixContaining(nativePath, isPrefix);
    if (!asWritten.isEmpty())
        return asWritten;
    const QString real = QFileInfo(nativePath).canonicalFilePath();
    return real.isEmpty() ? QString() : prefixContaining(real, isPrefix);
}

QStringList frontEndPrefixFolders(const Environment &environment)
{
    const QString &home = environment.home;
    return {
        environment.dataHome + QStringLiteral("/bottles/bottles"),
        home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles"),
        home + QStringLiteral("/.PlayOnLinux/wineprefix"),
        home + QStringLiteral("/Games"),
        home + QStringLiteral("/.cxoffice"),
    };
}

StartPrefix chooseStartPrefix(const QString &environmentPrefix, const QString &homePrefix,
                              bool homeHoldsInstallation,
                              const QStringList &frontEndPrefixesHolding)
{
    StartPrefix start;
    start.holding = frontEndPrefixesHolding;
    if (!environmentPrefix.isEmpty()) {
        start.path = environmentPrefix;
        start.source = StartPrefix::FromEnvironment;
    } else if (homeHoldsInstallation) {
        start.path = homePrefix;
        start.source = StartPrefix::HomeHoldsInstallation;
    } else if (frontEndPrefixesHolding.size() == 1) {
        start.path = frontEndPrefixesHolding.constFirst();
        start.source = StartPrefix::OnlyFrontEndPrefix;
    } else {
        // Picking one of several would import into a prefix the user may not run the target
        // software from; the introduction page's "Change" lets the user say which.
        start.path = homePrefix;
        start.source = frontEndPrefixesHolding.isEmpty() ? StartPrefix::NoInstallationFound
                                                         : StartPrefix::SeveralFrontEndPrefixes;
    }
    return start;
}

static bool holdsInstallation(const QString &prefix, const QString &installationFolder)
{
    return QFileInfo(wineNativePath(installationFolder, prefix)).isDir();
}

StartPrefix findStartPrefix(const QString &installationFolder, const Environment &environment)
{
    const QString homePrefix = environment.home + QStringLiteral("/.wine");
    // Without a drive letter the folder is the same in every prefix and tells none apart.
    if (!environment.winePrefix.isEmpty() || !hasDriveLetter(installationFolder))
        return chooseStartPrefix(environment.winePrefix, homePrefix, false, {});
    if (holdsInstallation(homePrefix, installationFolder))
        return chooseStartPrefix(QString(), homePrefix, true, {});

    QStringList holding;
    QStringList seen; // by real location: a link in ~/Games to a bottle is still one prefix
    for (const QString &parent : frontEndPrefixFolders(environment)) {
        const QFileInfoList entries = QDir(parent).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString candidate = entry.absoluteFilePath();
            if (!isPrefix(candidate) || !holdsInstallation(candidate, installationFolder))
                continue;
            const QString real = entry.canonicalFilePath();
            if (seen.contains(real))
                continue;
            seen.append(real);
            holding.append(candidate);
        }
    }
    return chooseStartPrefix(QString(), homePrefix, false, holding);
}

namespace {

struct RunState
{
    QString defaultFolder;
    QString installationFolder;

    // The prefix is worked out again only when an input changes: every file operation asks.
    bool known = false;
    Environment environment;
    QString prefix;
};

RunState &runState()
{
    static RunState state;
    return state;
}

} // namespace

void setDefaultInstallationFolder(const QString &windowsPath)
{
    RunState &state = runState();
    state.defaultFolder = windowsPath;
    state.installationFolder = windowsPath;
    state.known = false;
}

void setInstallationFolder(const QString &windowsPath)
{
    RunState &state = runState();
    state.installationFolder = windowsPath;
    state.known = false;
}

QString runPrefix()
{
    RunState &state = runState();
    const Environment environment = Environment::current();
    if (state.known && state.environment == environment)
        return state.prefix;

    const QString start = findStartPrefix(state.defaultFolder, environment).path;
    const QString holding = state.installationFolder.isEmpty()
        ? QString()
        : prefixContaining(wineNativePath(state.installationFolder, start));
    state.prefix = holding.isEmpty() ? start : holding;
    state.environment = environment;
    state.known = true;
    return state.prefix;
}

} // namespace Wine
} // namespace Platform
