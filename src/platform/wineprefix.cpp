#include "wineprefix.h"

#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cctype>
#include <dirent.h>
#include <initializer_list>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <yaml-cpp/yaml.h>

namespace Platform {
namespace Wine {

// As Wine finds the home folder: $HOME, else the user's entry in the password database.
static QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        const passwd *entry = getpwuid(getuid());
        home = entry ? QFile::decodeName(entry->pw_dir) : QString();
    }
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
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("user");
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

bool isPrefix(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/drive_c")).isDir()
        && QFileInfo(folder + QStringLiteral("/system.reg")).isFile();
}

bool isOwnedByUser(const QString &folder)
{
    return QFileInfo(folder).ownerId() == getuid();
}

QString refusal(const QString &prefix)
{
    if (!QDir::isAbsolutePath(prefix))
        return QStringLiteral("WINEPREFIX is not an absolute path: ") + prefix;
    // A prefix that is not there yet is made by Wine for whoever starts it.
    if (QFileInfo::exists(prefix) && !isOwnedByUser(prefix))
        return QStringLiteral("The Wine prefix ") + prefix
            + QStringLiteral(" belongs to another user; start the wizard as that user");
    return QString();
}

bool readSmallFile(const QString &path, QByteArray *bytes)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QByteArray read(int(maximumReadSize) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 got = 0; total < read.size(); total += got) {
        got = file.read(read.data() + total, read.size() - total);
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    if (total > maximumReadSize)
        return false;
    read.truncate(int(total));
    *bytes = read;
    return true;
}

static QString matchCase(const QString &nativePath, int kept)
{
    if (nativePath.size() <= kept || QFileInfo::exists(nativePath))
        return nativePath;
    // The deepest folder that is there under its exact name; below it the names are looked up.
    int found = nativePath.size();
    do {
        found = nativePath.lastIndexOf(QLatin1Char('/'), found - 1);
    } while (found > kept && !QFileInfo::exists(nativePath.left(found)));
    if (found < kept)
        return nativePath;

    QString resolved = nativePath.left(found);
    const QStringList missing = nativePath.mid(found + 1).split(QLatin1Char('/'));
    for (int i = 0; i < missing.size(); ++i) {
        const QString &name = missing.at(i);
        QString match;
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")) {
            // Read the folder plainly: most lookups are of a file about to be made, which is in
            // no folder yet, and a QDirIterator costs more than the copy of a small file.
            DIR *folder = opendir(QFile::encodeName(resolved).constData());
            while (const dirent *entry = folder ? readdir(folder) : nullptr) {
                const QString entryName = QFile::decodeName(entry->d_name);
                if (entryName.compare(name, Qt::CaseInsensitive) == 0
                    && entryName != QLatin1String(".") && entryName != QLatin1String("..")) {
                    match = entryName;
                    break;
                }
            }
            if (folder)
                closedir(folder);
        }
        if (match.isEmpty())
            return resolved + QLatin1Char('/') + missing.mid(i).join(QLatin1Char('/'));
        resolved += QLatin1Char('/') + match;
    }
    return resolved;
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

QString filePath(const QString &windowsPath, const QString &prefix)
{
    const QString native = wineNativePath(windowsPath, prefix);
    if (!hasDriveLetter(windowsPath))
        return native;
    return matchCase(native, wineNativePath(windowsPath.left(2), prefix).size());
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

    // A registry too large to read is passed over like a missing one.
    QByteArray bytes;
    if (!readSmallFile(userRegistry, &bytes))
        return QString();
    bool inKey = false;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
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
    QString registered = registeredAppData(prefix + QStringLiteral("/user.reg"));
    registered.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (registered.startsWith(QLatin1String("//")))
        return QString();
    if (registered.startsWith(QLatin1Char('/')))
        registered.prepend(QLatin1String("C:"));
    if (hasDriveLetter(registered))
        return registered;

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

// The front ends write their YAML a few levels deep. Deeper nesting makes the parser's time and
// memory grow far faster than the file; such a file is none of theirs.
static bool shallowYaml(const QByteArray &bytes)
{
    constexpr int maximumDepth = 32;
    int flowDepth = 0;
    int indentation = 0;
    bool atLineStart = true;
    for (const char c : bytes) {
        if (c == '\n') {
            atLineStart = true;
            indentation = 0;
            continue;
        }
        if (atLineStart && (c == ' ' || c == '-')) {
            if (++indentation > 4 * maximumDepth)
                return false;
            continue;
        }
        atLineStart = false;
        if (c == '[' || c == '{') {
            if (++flowDepth > maximumDepth)
                return false;
        } else if ((c == ']' || c == '}') && flowDepth > 0) {
            --flowDepth;
        }
    }
    return true;
}

// The text at a path of keys in a front end's YAML file; empty when the file cannot be read or
// parsed, or holds no text there. The front ends' files are small: a large one is none of theirs.
// Parsing takes about a second for every 5 MiB, so a search parses no more than *budget bytes in
// all, and only files that hold the last key.
static QString yamlText(const QString &path, std::initializer_list<const char *> keys,
                        qint64 *budget)
{
    QByteArray bytes;
    if (!readSmallFile(path, &bytes) || bytes.size() > *budget || !bytes.contains(*(keys.end() - 1))
        || !shallowYaml(bytes))
        return QString();
    *budget -= bytes.size();
    try {
        YAML::Node node = YAML::Load(bytes.toStdString());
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
static QString bottlesLibrary(const QString &bottlesData, const QString &home, qint64 *budget)
{
    return absoluteFolder(
        yamlText(bottlesData + QStringLiteral("/data.yml"), { "custom_bottles_path" }, budget),
        home);
}

// Lutris records each game's prefix in the game's file ("game: prefix:"), wherever the user put
// the game; newer releases keep the files in the data folder instead of the configuration folder.
static QStringList lutrisGamePrefixes(const Environment &environment, qint64 *budget)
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
                yamlText(game.absoluteFilePath(), { "game", "prefix" }, budget), environment.home);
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
    // A thousand game files of Lutris' size.
    qint64 yamlBudget = maximumReadSize;

    // Folders with one prefix per sub-folder. In Lutris' games folder a game's prefix is the
    // game's folder itself or, as Lutris' installers commonly make it, its "prefix" or "pfx".
    struct PrefixFolder
    {
        QString path;
        bool games = false;
    };
    const PrefixFolder folders[] = {
        { bottles + QStringLiteral("/bottles") },
        { bottlesLibrary(bottles, environment.home, &yamlBudget) },
        { flatpakBottles + QStringLiteral("/bottles") },
        { bottlesLibrary(flatpakBottles, environment.home, &yamlBudget) },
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
    return candidates + lutrisGamePrefixes(environment, &yamlBudget);
}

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

static Candidate lastUsed(const QString &prefix, const QString &installationFolder,
                          ConfigFileLocator configFile, const QString &login)
{
    Candidate candidate { prefix, QDateTime(), QDateTime() };
    const QString config = configFile(roamingFolder(prefix, login));
    const QFileInfo configInfo(config.isEmpty() ? QString() : filePath(config, prefix));
    if (configInfo.isFile())
        candidate.configChanged = configInfo.lastModified();
    candidate.installationChanged
        = qMax(QFileInfo(filePath(installationFolder, prefix)).lastModified(),
               QFileInfo(filePath(plateFolder(installationFolder), prefix)).lastModified());
    return candidate;
}

StartPrefix findStartPrefix(const QString &installationFolder, ConfigFileLocator configFile,
                            const Environment &environment)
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
        holding.append({ candidate, QDateTime(), QDateTime() });
    }
    if (holding.size() > 1) {
        for (Candidate &candidate : holding)
            candidate
                = lastUsed(candidate.prefix, installationFolder, configFile, environment.login);
    }
    return chooseStartPrefix(QString(), homePrefix, holding);
}

// The one run of the process. Set by startRun and setInstallationFolder, read by everything else:
// every file operation asks for the prefix, so it is worked out only when its inputs change.
static struct Run
{
    Environment environment;
    StartPrefix start;
    QString prefix;
    QString refusal;
} run;

static void setRunPrefix(const QString &prefix)
{
    run.prefix = prefix;
    run.refusal = refusal(prefix);
}

void startRun(const QString &defaultFolder, ConfigFileLocator configFile,
              const Environment &environment)
{
    run.environment = environment;
    run.start = findStartPrefix(defaultFolder, configFile, environment);
    setRunPrefix(run.start.path);
}

void setInstallationFolder(const QString &windowsPath)
{
    const QString holding = windowsPath.isEmpty()
        ? QString()
        : prefixContaining(wineNativePath(windowsPath, run.start.path));
    setRunPrefix(holding.isEmpty() ? run.start.path : holding);
}

QString runPrefix()
{
    return run.prefix;
}

QStringList runPrefixesHoldingInstallation()
{
    return run.start.holding;
}

QString runLogin()
{
    return run.environment.login;
}

QString runRefusal()
{
    return run.refusal;
}

} // namespace Wine
} // namespace Platform
