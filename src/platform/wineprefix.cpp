#include "wineprefix.h"

#include "fileoperations/vexaconfigfile.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cctype>
#include <initializer_list>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <yaml-cpp/yaml.h>

namespace Platform {
namespace Wine {

// The password database does not change under a running program, while the environment is read
// again for every file operation (see runPrefix): each entry is looked up once, not on every call.
static const QString &passwordDatabaseHome()
{
    static const QString home = [] {
        const passwd *entry = getpwuid(getuid());
        return entry ? QFile::decodeName(entry->pw_dir) : QString();
    }();
    return home;
}

static const QString &passwordDatabaseLogin()
{
    static const QString login = [] {
        const passwd *entry = getpwuid(geteuid());
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
    }();
    return login;
}

// As Wine finds the home folder: $HOME, else the user's entry in the password database.
static QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = passwordDatabaseHome();
    return home.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(home);
}

// A relative XDG folder is invalid and to be ignored, as the XDG base directory rules say.
static QString xdgFolder(const char *variable, const QString &home, const char *fallback)
{
    const QString folder = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(folder) ? folder : QDir(home).filePath(QLatin1String(fallback));
}

static QString loginName()
{
    const QString fromEnvironment = qEnvironmentVariable("USER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString &fromDatabase = passwordDatabaseLogin();
    return fromDatabase.isEmpty() ? QStringLiteral("user") : fromDatabase;
}

Environment Environment::current()
{
    Environment environment;
    environment.winePrefix = qEnvironmentVariable("WINEPREFIX");
    environment.home = homeFolder();
    environment.dataHome = xdgFolder("XDG_DATA_HOME", environment.home, ".local/share");
    environment.configHome = xdgFolder("XDG_CONFIG_HOME", environment.home, ".config");
    environment.login = loginName();
    return environment;
}

bool Environment::operator==(const Environment &other) const
{
    return winePrefix == other.winePrefix && home == other.home && dataHome == other.dataHome
        && configHome == other.configHome && login == other.login;
}

bool isPrefix(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/drive_c")).isDir()
        && QFileInfo(folder + QStringLiteral("/system.reg")).isFile();
}

bool isOwnedByUser(const QString &folder)
{
    return QFileInfo(folder).ownerId() == getuid();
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

// Wine writes registry strings with "\" escapes: "\\" and "\"" stand for themselves, "\x" and up
// to four hexadecimal digits for a character outside ASCII.
static QString registryString(const QString &escaped)
{
    QString text;
    for (int i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) != QLatin1Char('\\') || i + 1 == escaped.size()) {
            text += escaped.at(i);
            continue;
        }
        ++i;
        if (escaped.at(i) != QLatin1Char('x')) {
            text += escaped.at(i);
            continue;
        }
        int digits = 0;
        while (digits < 4 && i + 1 + digits < escaped.size()
               && isxdigit(escaped.at(i + 1 + digits).toLatin1()))
            ++digits;
        text += QChar(escaped.mid(i + 1, digits).toUShort(nullptr, 16));
        i += digits;
    }
    return text;
}

// The "AppData" value of the user's shell folders in a prefix's user.reg, empty without one.
static QString registeredAppData(const QString &userRegistry)
{
    static const QString key = QStringLiteral(
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]");
    static const QString value = QStringLiteral("\"AppData\"=\"");

    // Not a device or pipe that would keep the search waiting.
    if (!QFileInfo(userRegistry).isFile())
        return QString();
    QFile file(userRegistry);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inKey = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (inKey)
                break;
            inKey = line.startsWith(key, Qt::CaseInsensitive);
        } else if (inKey && line.startsWith(value, Qt::CaseInsensitive)
                   && line.endsWith(QLatin1Char('"')) && line.size() > value.size()) {
            return registryString(line.mid(value.size(), line.size() - value.size() - 1));
        }
    }
    return QString();
}

QString roamingFolder(const QString &prefix, const QString &login)
{
    const QString registered = registeredAppData(prefix + QStringLiteral("/user.reg"));
    if (!registered.isEmpty())
        return QString(registered).replace(QLatin1Char('\\'), QLatin1Char('/'));

    const QString users = prefix + QStringLiteral("/drive_c/users");
    QString profile = login;
    if (!QFileInfo(users + QLatin1Char('/') + login).isDir()) {
        QStringList others = QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        others.removeAll(QStringLiteral("Public"));
        if (others.size() == 1)
            profile = others.constFirst();
    }
    return QStringLiteral("C:/users/") + profile + QStringLiteral("/AppData/Roaming");
}

// The text at a path of keys in a front end's YAML file; empty when the file cannot be read or
// parsed, or holds no text there. The front ends' files are small: a large one is none of theirs.
static QString yamlText(const QString &path, std::initializer_list<const char *> keys)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > 1024 * 1024)
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    try {
        YAML::Node node = YAML::Load(file.readAll().toStdString());
        for (const char *key : keys) {
            if (!node.IsMap())
                return QString();
            // Read through a const node: the other operator[] would add a missing key.
            const YAML::Node child = std::as_const(node)[key];
            if (!child.IsDefined())
                return QString();
            node.reset(child);
        }
        return node.IsScalar() ? QString::fromStdString(node.Scalar()) : QString();
    } catch (const YAML::Exception &) {
        return QString();
    }
}

static QString absoluteFolder(QString path, const QString &home)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, home);
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// The folder in which Bottles keeps its bottles instead of <data>/bottles when the user chose one
// in its preferences; Bottles records it in its data.yml.
static QString bottlesLibrary(const QString &bottlesData, const QString &home)
{
    return absoluteFolder(
        yamlText(bottlesData + QStringLiteral("/data.yml"), { "custom_bottles_path" }), home);
}

// Lutris records each game's prefix in the game's file ("game: prefix:"), wherever the user put
// the game; newer releases keep the files in the data folder instead of the configuration folder.
static QStringList lutrisGamePrefixes(const Environment &environment)
{
    const QString flatpak
        = QDir(environment.home).filePath(QStringLiteral(".var/app/net.lutris.Lutris"));
    const QStringList folders = {
        environment.configHome + QStringLiteral("/lutris/games"),
        environment.dataHome + QStringLiteral("/lutris/games"),
        flatpak + QStringLiteral("/config/lutris/games"),
        flatpak + QStringLiteral("/data/lutris/games"),
    };
    QStringList prefixes;
    for (const QString &folder : folders) {
        const QFileInfoList games
            = QDir(folder).entryInfoList({ QStringLiteral("*.yml") }, QDir::Files, QDir::Name);
        for (const QFileInfo &game : games) {
            const QString prefix = absoluteFolder(
                yamlText(game.absoluteFilePath(), { "game", "prefix" }), environment.home);
            if (!prefix.isEmpty())
                prefixes.append(prefix);
        }
    }
    return prefixes;
}

QStringList candidatePrefixes(const Environment &environment)
{
    const QDir home(environment.home);
    const QString bottles = environment.dataHome + QStringLiteral("/bottles");
    const QString flatpakBottles
        = home.filePath(QStringLiteral(".var/app/com.usebottles.bottles/data/bottles"));

    // Folders with one prefix per sub-folder. In Lutris' games folder a game's prefix is the
    // game's folder itself or, as Lutris' installers commonly make it, its "prefix" or "pfx".
    struct PrefixFolder
    {
        QString path;
        bool games = false;
    };
    const PrefixFolder folders[] = {
        { bottles + QStringLiteral("/bottles") },
        { bottlesLibrary(bottles, environment.home) },
        { flatpakBottles + QStringLiteral("/bottles") },
        { bottlesLibrary(flatpakBottles, environment.home) },
        { home.filePath(QStringLiteral(".PlayOnLinux/wineprefix")) },
        { home.filePath(QStringLiteral("Games")), true },
        { home.filePath(QStringLiteral(".cxoffice")) },
        { home.filePath(
            QStringLiteral(".var/app/com.codeweavers.CrossOver/data/crossover/bottles")) },
    };

    QStringList candidates = { home.filePath(QStringLiteral(".wine")) };
    for (const PrefixFolder &folder : folders) {
        if (folder.path.isEmpty())
            continue;
        const QFileInfoList entries
            = QDir(folder.path)
                  .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString path = entry.absoluteFilePath();
            candidates.append(path);
            if (folder.games)
                candidates << path + QStringLiteral("/prefix") << path + QStringLiteral("/pfx");
        }
    }
    return candidates + lutrisGamePrefixes(environment);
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
            if (candidate.lastUsed.isValid()
                && (!latest->lastUsed.isValid() || candidate.lastUsed > latest->lastUsed))
                latest = &candidate;
        }
        start.path = latest->prefix;
        start.source = holding.size() == 1 ? StartPrefix::OnlyPrefixHoldingIt
                                           : StartPrefix::MostRecentlyUsed;
    }
    return start;
}

QDateTime lastUsed(const QString &prefix, const QString &installationFolder, const QString &login)
{
    const QString config = VexaConfigFile::path(roamingFolder(prefix, login));
    const QFileInfo configFile(wineNativePath(config, prefix));
    if (configFile.isFile())
        return configFile.lastModified();
    return qMax(QFileInfo(wineNativePath(installationFolder, prefix)).lastModified(),
                QFileInfo(wineNativePath(plateFolder(installationFolder), prefix)).lastModified());
}

StartPrefix findStartPrefix(const QString &installationFolder, const Environment &environment)
{
    const QString homePrefix = QDir(environment.home).filePath(QStringLiteral(".wine"));
    // Without a drive letter the folder is the same in every prefix and tells none apart.
    if (!environment.winePrefix.isEmpty() || !hasDriveLetter(installationFolder))
        return chooseStartPrefix(environment.winePrefix, homePrefix, {});

    QVector<Candidate> holding;
    QSet<QString> seen; // by real location: a link in ~/Games to a bottle is still one prefix
    const QStringList candidates = candidatePrefixes(environment);
    for (const QString &candidate : candidates) {
        if (!isPrefix(candidate) || !isOwnedByUser(candidate)
            || !isInstallation(installationFolder, candidate))
            continue;
        const QString real = QFileInfo(candidate).canonicalFilePath();
        if (seen.contains(real))
            continue;
        seen.insert(real);
        holding.append({ candidate, QDateTime() });
    }
    if (holding.size() > 1) {
        for (Candidate &candidate : holding)
            candidate.lastUsed = lastUsed(candidate.prefix, installationFolder, environment.login);
    }
    return chooseStartPrefix(QString(), homePrefix, holding);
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
    QStringList holding;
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

    const StartPrefix start = findStartPrefix(state.defaultFolder, environment);
    const QString holding = state.installationFolder.isEmpty()
        ? QString()
        : prefixContaining(wineNativePath(state.installationFolder, start.path));
    state.prefix = holding.isEmpty() ? start.path : holding;
    state.holding = start.holding;
    state.environment = environment;
    state.known = true;
    return state.prefix;
}

QStringList runPrefixesHoldingInstallation()
{
    runPrefix();
    return runState().holding;
}

} // namespace Wine
} // namespace Platform
