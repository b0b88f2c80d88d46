#include "pathlookup.h"

#include "nativepath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>

namespace Platform {
namespace Wine {

// The entry of folder whose name is name regardless of letter case; empty if there is none.
static QString entryIgnoringCase(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // Read the folder plainly: most lookups are of a file about to be made, which is in no folder
    // yet, and a QDirIterator costs more than the copy of a small file.
    QString match;
    DIR *entries = opendir(QFile::encodeName(folder).constData());
    while (const dirent *entry = entries ? readdir(entries) : nullptr) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName.compare(name, Qt::CaseInsensitive) == 0 && entryName != QLatin1String(".")
            && entryName != QLatin1String("..")) {
            match = entryName;
            break;
        }
    }
    if (entries)
        closedir(entries);
    return match;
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
        const QString match = entryIgnoringCase(resolved, missing.at(i));
        if (match.isEmpty())
            return resolved + QLatin1Char('/') + missing.mid(i).join(QLatin1Char('/'));
        resolved += QLatin1Char('/') + match;
    }
    return resolved;
}

QString filePath(const QString &windowsPath, const QString &prefix)
{
    const QString native = nativePath(windowsPath, prefix);
    if (!hasDriveLetter(windowsPath))
        return native;
    return matchCase(native, nativePath(windowsPath.left(2), prefix).size());
}

} // namespace Wine
} // namespace Platform
