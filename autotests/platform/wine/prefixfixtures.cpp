/*
 * Builds Wine prefixes for the tests and reads folder trees back for comparison. The builders
 * chain their steps with &&, so the first failure ends the chain and returns false for the caller
 * to check. Ages are set as the last step, because writing a file renews its time. The readers
 * turn a tree into a map keyed by path, so that two states of it can be compared as a whole.
 */
#include "prefixfixtures.h"

#include "installation/installationlayout.h"
#include "platform/wine/environment.h"
#include "temporaryhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace PrefixFixtures {

const QString bottles = QStringLiteral(".local/share/bottles/bottles");
const QByteArray configBefore = "[General]\r\nPlateNames=\r\n";

Platform::RunContext startRun()
{
    return InstallationLayout::startRun();
}

// Sets the access and the modification time to the present less the given hours, so 48 means two
// days ago. The clock is read at each call: two files given the same age still differ by the time
// between the calls.
bool setAge(const QString &path, int hours)
{
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= hours * 3600;
    times[1] = times[0];
    return utimes(QFile::encodeName(path).constData(), times) == 0;
}

QString login()
{
    return Platform::Wine::Environment::current().login;
}

bool makeFrontEndPrefix(const QString &prefix, const QString &profile, int hoursAgo,
                        bool withRegistry)
{
    return TemporaryHome::makePrefix(prefix) && TemporaryHome::makeInstallation(prefix)
        && TemporaryHome::makeProfile(prefix, profile, withRegistry)
        && TemporaryHome::writeConfigFile(prefix, profile, configBefore)
        && setAge(TemporaryHome::configFile(prefix, profile), hoursAgo);
}

// Makes the installation folder with nothing but Help in it instead of calling makeInstallation,
// while the profile and the VEXA2.ini are laid out as in a prefix in use.
bool makeLeftover(const QString &prefix, int hoursAgo)
{
    return TemporaryHome::makePrefix(prefix)
        && QDir().mkpath(TemporaryHome::installation(prefix) + QStringLiteral("/Help"))
        && TemporaryHome::makeProfile(prefix, login())
        && TemporaryHome::writeConfigFile(prefix, login(), configBefore)
        && setAge(TemporaryHome::configFile(prefix, login()), hoursAgo);
}

// Makes missing parent folders and replaces an existing file. The result of mkpath is not needed,
// because opening the file fails if its folder is missing.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Replaces the whole user.reg. The value goes in as it stands, so the caller must double each
// backslash as the registry file does: C:\\x in the file means C:\x.
bool writeAppData(const QString &prefix, const QByteArray &value)
{
    return writeFile(prefix + QStringLiteral("/user.reg"),
                     "WINE REGISTRY Version "
                     "2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                     "Shell Folders] 1\n\"AppData\"=\""
                         + value + "\"\n");
}

// The prefix is inserted without quotes and so must be plain text to YAML. The text ends in a
// newline, which lets a caller append further top-level keys.
QByteArray lutrisGame(const QString &prefix)
{
    return "game:\n"
           "  exe: drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2/VEXA2.exe\n"
           "  prefix: "
        + prefix.toUtf8()
        + "\n"
          "game_slug: tessaron-vexa2\n"
          "name: Tessaron VEXA2\n"
          "runner: wine\n"
          "system: {}\n"
          "wine:\n"
          "  version: lutris-GE-Proton8-26-x86_64\n";
}

QMap<QString, QByteArray> configFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden is needed to enter folders such as .wine. Links to folders are not followed, which
    // keeps the walk from going round through a prefix's drive links.
    QDirIterator it(folder, { QStringLiteral("VEXA2.ini") }, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(QFileInfo(file.fileName()).canonicalFilePath(), file.readAll());
    }
    return files;
}

QMap<QString, QString> ownedSnapshot(const QString &folder)
{
    QMap<QString, QString> entries;
    // System adds entries such as pipes and broken links. The folder itself gets no entry, only
    // what lies below it.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString facts = QStringLiteral("%1:%2 %3 ")
                            .arg(info.ownerId())
                            .arg(info.groupId())
                            .arg(int(info.permissions()), 0, 16);
        // Content is read from regular files only, since opening a pipe could block. Hexadecimal
        // keeps every byte distinct in a string: "[G" becomes 5b47.
        if (info.isFile() && !info.isSymLink()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            facts += QString::fromLatin1(file.readAll().toHex());
        }
        entries.insert(path, facts);
    }
    return entries;
}

bool giveToNobody(const QString &folder)
{
    // The iterator leaves out the folder itself, so it is handed over first. lchown changes a link
    // and not its target, which may lie outside the folder. A failure is remembered, but the walk
    // goes on.
    bool given = lchown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        given &= lchown(QFile::encodeName(it.next()).constData(), 65534, 65534) == 0;
    return given;
}

} // namespace PrefixFixtures
