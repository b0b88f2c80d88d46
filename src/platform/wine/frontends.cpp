#include "frontends.h"

#include "smallfile.h"

#include <QDir>
#include <QFileInfo>

#include <initializer_list>
#include <utility>
#include <yaml-cpp/yaml.h>

namespace Platform {
namespace Wine {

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

// The sub-folders of folder, each a prefix; in Lutris' games folder a game's prefix is the game's
// folder itself or, as Lutris' installers commonly make it, its "prefix" or "pfx".
static QStringList prefixesIn(const QString &folder, bool games)
{
    if (folder.isEmpty())
        return QStringList();
    QStringList prefixes;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        prefixes.append(path);
        if (games)
            prefixes << path + QStringLiteral("/prefix") << path + QStringLiteral("/pfx");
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

    // Folders with one prefix per sub-folder.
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
    for (const PrefixFolder &folder : folders)
        candidates += prefixesIn(folder.path, folder.games);
    return candidates + lutrisGamePrefixes(environment, &yamlBudget);
}

} // namespace Wine
} // namespace Platform
