/*
 * Builds Wine prefixes below a temporary home and supplies the rows of tests on which prefix the
 * wizard picks. The small makers write one prefix each and date its files, since the age decides
 * between several. frontEndRows() pairs such layouts with the expected prefix and configuration
 * file, while the rows of installationFolderRows() all share the home that
 * layOutInstallationFolders() builds. The snapshot functions record a folder's state for comparing
 * it before and after a run.
 */
#include "prefixfixtures.h"

#include "platform/wine/environment.h"
#include "temporaryhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace PrefixFixtures {

const QString bottles = QStringLiteral(".local/share/bottles/bottles");
// The list of plates is empty but its key is there.
const QByteArray configBefore = "[General]\r\nPlateNames=\r\n";

// Sets the access and the modification time to the given number of hours before now: 48 hours take
// off 172800 seconds. Any later write to the file, or a new entry in the folder, would bring the
// time back to now, so this has to be the last step on a path.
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

// A complete prefix: installation, profile and configuration file. The chain stops at the first
// step that fails, and the caller gets false. The file's age is set after its content is written;
// the installation's folders keep the time of their creation, so rows that depend on those date
// them separately.
bool makeFrontEndPrefix(const QString &prefix, const QString &profile, int hoursAgo,
                        bool withRegistry)
{
    return TemporaryHome::makePrefix(prefix) && TemporaryHome::makeInstallation(prefix)
        && TemporaryHome::makeProfile(prefix, profile, withRegistry)
        && TemporaryHome::writeConfigFile(prefix, profile, configBefore)
        && setAge(TemporaryHome::configFile(prefix, profile), hoursAgo);
}

// What an earlier installation might leave: a profile with its configuration file, but only the
// "Help" folder where makeFrontEndPrefix() has a whole installation. A test can thus give it the
// newer file and still expect it to be passed over.
bool makeLeftover(const QString &prefix, int hoursAgo)
{
    return TemporaryHome::makePrefix(prefix)
        && QDir().mkpath(TemporaryHome::installation(prefix) + QStringLiteral("/Help"))
        && TemporaryHome::makeProfile(prefix, login())
        && TemporaryHome::writeConfigFile(prefix, login(), configBefore)
        && setAge(TemporaryHome::configFile(prefix, login()), hoursAgo);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // The result needs no check here: without the folder, open() fails and the function returns
    // false.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool writeAppData(const QString &prefix, const QByteArray &value)
{
    return writeFile(prefix + QStringLiteral("/user.reg"),
                     "WINE REGISTRY Version "
                     "2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                     "Shell Folders] 1\n\"AppData\"=\""
                         + value + "\"\n");
}

// The text of a game file that names its prefix. The program's path is relative to the prefix, and
// the prefix is written as given, so a caller can pass an absolute path or one that starts with
// "~".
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
    // Hidden entries are included because prefixes such as ~/.wine lie in hidden folders. Links to
    // folders are not followed, so a drive link does not lead the search through the same files
    // again.
    QDirIterator it(folder, { QStringLiteral("VEXA2.ini") }, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(QFileInfo(file.fileName()).canonicalFilePath(), file.readAll());
    }
    return files;
}

// One text for each entry below the folder: owner, group, permissions in hexadecimal and, for a
// plain file, its content in hexadecimal. A file with mode 0644 and the content "A", owned by user
// and group 1000 and looked at by that user, gives "1000:1000 6644 41". The folder itself has no
// entry.
QMap<QString, QString> ownedSnapshot(const QString &folder)
{
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString facts = QStringLiteral("%1:%2 %3 ")
                            .arg(info.ownerId())
                            .arg(info.groupId())
                            .arg(int(info.permissions()), 0, 16);
        // isFile() follows links, hence the second condition: the target's content is not counted
        // as the link's own.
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
    // The iterator lists only what is inside, so the folder itself is done first. lchown() changes
    // a link and not its target; chown() would give away files outside the folder that a link
    // points to. Changing the owner needs root.
    bool given = lchown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        given &= lchown(QFile::encodeName(it.next()).constData(), 65534, 65534) == 0;
    return given;
}

// Each row holds a function that lays out the home, which the test calls later with its own
// TemporaryHome. The lambdas therefore capture the local strings by value: these are gone by the
// time the test runs. Paths in the rows are relative to the home.
void frontEndRows()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("expected"); // the prefix chosen, below the home
    QTest::addColumn<QString>("config"); // the file rewritten, below the home; none if empty
    QTest::addColumn<QStringList>("others"); // other prefixes holding an installation

    const QString native = bottles + QStringLiteral("/VEXA");
    // The usual layout: one prefix whose profile belongs to the user who runs the test.
    const auto own = [](const QString &prefix) {
        return Layout([prefix](const TemporaryHome &home) {
            return makeFrontEndPrefix(home.filePath(prefix), login());
        });
    };
    // For the login "anna" and the prefix ".wine" this is
    // .wine/drive_c/users/anna/AppData/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini.
    const auto ownConfig = [](const QString &prefix) -> QString {
        return prefix + QStringLiteral("/drive_c/users/") + login()
            + QStringLiteral("/AppData/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini");
    };
    // The same path with the fixed profile name "crossover" in place of the login.
    const auto crossOverConfig = [](const QString &prefix) -> QString {
        return prefix
            + QStringLiteral(
                   "/drive_c/users/crossover/AppData/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini");
    };

    QTest::newRow("Bottles") << own(native) << native << ownConfig(native) << QStringList();
    const QString flatpak
        = QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/VEXA");
    QTest::newRow("Bottles as a Flatpak")
        << own(flatpak) << flatpak << ownConfig(flatpak) << QStringList();
    QTest::newRow("Bottles with a library folder of its own") << Layout(
        [](const TemporaryHome &home) {
            // The library's path contains a space and is followed by another key, so it has to be
            // read up to the end of its line and no further.
            return writeFile(home.filePath(QStringLiteral(".local/share/bottles/data.yml")),
                             "custom_bottles_path: "
                                 + home.filePath(QStringLiteral("Wine Bottles")).toUtf8()
                                 + "\nnotes: {}\n")
                && makeFrontEndPrefix(home.filePath(QStringLiteral("Wine Bottles/VEXA")), login());
        }) << QStringLiteral("Wine Bottles/VEXA") << ownConfig(QStringLiteral("Wine Bottles/VEXA"))
                                                              << QStringList();
    const QString playOnLinux = QStringLiteral(".PlayOnLinux/wineprefix/Tessaron");
    QTest::newRow("PlayOnLinux") << own(playOnLinux) << playOnLinux << ownConfig(playOnLinux)
                                 << QStringList();
    const QString game = QStringLiteral("Games/tessaron-vexa2");
    QTest::newRow("Lutris, the game's folder")
        << own(game) << game << ownConfig(game) << QStringList();
    for (const char *inside : { "prefix", "pfx" }) {
        const QString prefix = game + QLatin1Char('/') + QLatin1String(inside);
        QTest::addRow("Lutris, the game's folder's %s", inside)
            << Layout([prefix, game](const TemporaryHome &home) {
                   // The game's folder holds an empty lutris.log, and the prefix lies one level
                   // further down.
                   return writeFile(home.filePath(game + QStringLiteral("/lutris.log")), "")
                       && makeFrontEndPrefix(home.filePath(prefix), login());
               })
            << prefix << ownConfig(prefix) << QStringList();
    }
    QTest::newRow("Lutris, a folder only its game file names")
        << Layout([](const TemporaryHome &home) {
               const QString prefix = home.filePath(QStringLiteral("Windows Programs/VEXA2"));
               // The prefix is outside the folders that the other rows use, and the game file
               // gives its absolute path.
               return makeFrontEndPrefix(prefix, login())
                   && writeFile(home.filePath(QStringLiteral(
                                    ".config/lutris/games/tessaron-vexa2-1712345678.yml")),
                                lutrisGame(prefix));
           })
        << QStringLiteral("Windows Programs/VEXA2")
        << ownConfig(QStringLiteral("Windows Programs/VEXA2")) << QStringList();
    QTest::newRow("Lutris, a game file in its data folder")
        << Layout([](const TemporaryHome &home) {
               // Here the game file writes the prefix as "~/Apps/VEXA2", so the row passes only if
               // "~" is taken as the home.
               return makeFrontEndPrefix(home.filePath(QStringLiteral("Apps/VEXA2")), login())
                   && writeFile(home.filePath(QStringLiteral(
                                    ".local/share/lutris/games/tessaron-vexa2-1712345678.yml")),
                                lutrisGame(QStringLiteral("~/Apps/VEXA2")));
           })
        << QStringLiteral("Apps/VEXA2") << ownConfig(QStringLiteral("Apps/VEXA2")) << QStringList();
    const QString crossOver = QStringLiteral(".cxoffice/VEXA2");
    const auto bottle = [](const QString &prefix, bool withRegistry) {
        return Layout([prefix, withRegistry](const TemporaryHome &home) {
            // The age is given only because withRegistry comes after it; with a single prefix it
            // decides nothing.
            return makeFrontEndPrefix(home.filePath(prefix), QStringLiteral("crossover"), 1,
                                      withRegistry);
        });
    };
    QTest::newRow("CrossOver") << bottle(crossOver, true) << crossOver << crossOverConfig(crossOver)
                               << QStringList();
    // The expected file is the same as in the row above, so it has to be found without the
    // registry's help.
    QTest::newRow("CrossOver, no roaming folder in the registry")
        << bottle(crossOver, false) << crossOver << crossOverConfig(crossOver) << QStringList();
    const QString crossOverFlatpak
        = QStringLiteral(".var/app/com.codeweavers.CrossOver/data/crossover/bottles/VEXA2");
    QTest::newRow("CrossOver as a Flatpak") << bottle(crossOverFlatpak, true) << crossOverFlatpak
                                            << crossOverConfig(crossOverFlatpak) << QStringList();

    QTest::newRow("a leftover in ~/.wine") << Layout([native](const TemporaryHome &home) {
        // The leftover's file is 47 hours newer, so going by age alone would choose the wrong
        // prefix. It is not expected among the others either, as it holds no installation.
        return makeLeftover(home.filePath(QStringLiteral(".wine")), 1)
            && makeFrontEndPrefix(home.filePath(native), login(), 48);
    }) << native << ownConfig(native) << QStringList();
    QTest::newRow("a leftover in a second bottle") << Layout([native](const TemporaryHome &home) {
        // The same contest as in the row before, but both prefixes lie in one library folder, so
        // the place cannot decide it.
        return makeLeftover(home.filePath(bottles + QStringLiteral("/VEXA-old")), 1)
            && makeFrontEndPrefix(home.filePath(native), login(), 48);
    }) << native << ownConfig(native) << QStringList();
    QTest::newRow("three installations: the VEXA2.ini written last")
        << Layout([native, crossOver](const TemporaryHome &home) {
               // The files are 48, 1 and 24 hours old, so the second prefix wins. The two that
               // lose are expected in the order ".wine", then crossOver, which is not the order of
               // their age.
               return makeFrontEndPrefix(home.filePath(QStringLiteral(".wine")), login(), 48)
                   && makeFrontEndPrefix(home.filePath(native), login(), 1)
                   && makeFrontEndPrefix(home.filePath(crossOver), QStringLiteral("crossover"), 24);
           })
        << native << ownConfig(native) << QStringList { QStringLiteral(".wine"), crossOver };
    QTest::newRow("two installations: ~/.wine's VEXA2.ini written last")
        << Layout([native](const TemporaryHome &home) {
               // The ages are swapped against the row above, which shows that neither place is
               // preferred as such.
               return makeFrontEndPrefix(home.filePath(QStringLiteral(".wine")), login(), 1)
                   && makeFrontEndPrefix(home.filePath(native), login(), 48);
           })
        << QStringLiteral(".wine") << ownConfig(QStringLiteral(".wine")) << QStringList { native };
    // The configuration file's change is compared with another's, never with an installation's.
    QTest::newRow("two installations, one without VEXA2.ini: the one with it")
        << Layout([native, game](const TemporaryHome &home) {
               const QString fresh = home.filePath(game);
               // The installation without the file changed 1 hour ago and the other's file 48
               // hours ago. Comparing these two times would pick the wrong one.
               return makeFrontEndPrefix(home.filePath(native), login(), 48)
                   && TemporaryHome::makePrefix(fresh) && TemporaryHome::makeInstallation(fresh)
                   && setAge(TemporaryHome::installation(fresh), 2)
                   && setAge(TemporaryHome::installation(fresh) + QStringLiteral("/Plates"), 1);
           })
        << native << ownConfig(native) << QStringList { game };
    QTest::newRow("two installations without VEXA2.ini: the installation's last change")
        << Layout([native, game](const TemporaryHome &home) {
               const QString old = home.filePath(native);
               const QString fresh = home.filePath(game);
               // The folder and its "Plates" are both dated, since either would otherwise keep the
               // time of its creation, which is now. The old one comes to 48 hours for both, the
               // fresh one to 2 and 1. With no configuration file anywhere, the expected one is
               // empty.
               return TemporaryHome::makePrefix(old) && TemporaryHome::makeInstallation(old)
                   && setAge(TemporaryHome::installation(old), 48)
                   && setAge(TemporaryHome::installation(old) + QStringLiteral("/Plates"), 48)
                   && TemporaryHome::makePrefix(fresh) && TemporaryHome::makeInstallation(fresh)
                   && setAge(TemporaryHome::installation(fresh), 2)
                   && setAge(TemporaryHome::installation(fresh) + QStringLiteral("/Plates"), 1);
           })
        << game << QString() << QStringList { native };
    // Wine stops ".." at the drive's root: the file it reads is inside the prefix, and the one
    // beside the prefix that the same text reaches on Linux stays as it was.
    QTest::newRow("the roaming folder with .. past the drive's root")
        << Layout([native](const TemporaryHome &home) {
               const QString prefix = home.filePath(native);
               const QString below
                   = QStringLiteral("/outside/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini");
               // Under Wine the first ".." leads from users to the drive's root and the next two
               // stay there, which gives drive_c/outside. On Linux the three lead from
               // drive_c/users to the folder that holds the prefix, so a file is put there too.
               // The prefix also has its usual configuration file, which the registry value no
               // longer points to.
               return makeFrontEndPrefix(prefix, login())
                   && writeAppData(prefix, "C:\\\\users\\\\..\\\\..\\\\..\\\\outside\\\\Roaming")
                   && writeFile(prefix + QStringLiteral("/drive_c") + below, configBefore)
                   && writeFile(QFileInfo(prefix).path() + below, configBefore);
           })
        << native
        << native + QStringLiteral("/drive_c/outside/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini")
        << QStringList();
    // Wine finds names regardless of letter case; so does the wizard where the exact one is
    // missing.
    QTest::newRow("the roaming folder and the installation in other letter case")
        << Layout([native](const TemporaryHome &home) {
               const QString prefix = home.filePath(native);
               const QString vendor = prefix + QStringLiteral("/drive_c/Program Files (x86)/QNT ");
               // The registry now spells the profile's path in other letters than the disk does.
               // The profile's folders keep their names, so the expected file is the usual one.
               return makeFrontEndPrefix(prefix, login())
                   && writeAppData(prefix,
                                   "C:\\\\Users\\\\" + login().toUpper().toUtf8()
                                       + "\\\\APPDATA\\\\Roaming")
                   && QDir().rename(vendor + QStringLiteral("Veridalis"),
                                    vendor + QStringLiteral("VERIDALIS"))
                   && QDir().rename(vendor + QStringLiteral("VERIDALIS/Tessaron/VEXA2/Plates"),
                                    vendor + QStringLiteral("VERIDALIS/Tessaron/VEXA2/plates"));
           })
        << native << ownConfig(native) << QStringList();
    QTest::newRow("VEXA2.ini a relative link out of its folder")
        << Layout([native](const TemporaryHome &home) {
               const QString prefix = home.filePath(native);
               const QString config = TemporaryHome::configFile(prefix, login());
               // The file moves to "real" in the prefix and a link takes its place. The link's
               // folder is eight levels below the prefix, from drive_c down to VEXA2, hence eight
               // times "..". The expected file is the link's target: a rewrite has to reach it
               // there.
               return makeFrontEndPrefix(prefix, login())
                   && QDir(prefix).mkpath(QStringLiteral("real"))
                   && QDir().rename(config, prefix + QStringLiteral("/real/VEXA2.ini"))
                   && QFile::link(QStringLiteral("../../../../../../../../real/VEXA2.ini"), config);
           })
        << native << native + QStringLiteral("/real/VEXA2.ini") << QStringList();
}

// Each row gives a folder as the user might choose it and the prefix that must follow from it. A
// folder is relative to the home, or in Windows form for the default one, and the expected prefix
// is always below the home. The paths exist only after layOutInstallationFolders().
void installationFolderRows()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("withWinePrefix");
    QTest::addColumn<QString>("expected");

    const QString inBottle = bottles + QStringLiteral("/VEXA");
    const QString installation
        = QStringLiteral("drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2");
    QTest::newRow("in a bottle's drive_c")
        << inBottle + QLatin1Char('/') + installation << false << inBottle;
    // The folder goes through the drive link and stops above the installation, yet the prefix is
    // still the bottle itself.
    QTest::newRow("behind a bottle's drive link")
        << inBottle + QStringLiteral("/dosdevices/c:/Program Files (x86)/QNT Veridalis") << false
        << inBottle;
    // A folder inside a prefix counts for more than the variable.
    QTest::newRow("in a bottle, with $WINEPREFIX set")
        << inBottle + QLatin1Char('/') + installation << true << inBottle;
    // The prefix is expected under the link's name, not under the path it resolves to.
    QTest::newRow("through a link to the bottle")
        << QStringLiteral("vexa-link/") + installation << false << QStringLiteral("vexa-link");
    // Here no folder above the link is a prefix, so the link has to be resolved to find the
    // bottle.
    QTest::newRow("through a link to the installation folder")
        << QStringLiteral("VEXA2-shortcut") << false << inBottle;
    // No usable prefix comes from this folder, so the one chosen at the start remains.
    QTest::newRow("in a folder that only looks like a prefix")
        << QStringLiteral("copy/") + installation << false << QStringLiteral(".wine");
    QTest::newRow("outside any prefix")
        << QStringLiteral("Plates Elsewhere") << false << QStringLiteral(".wine");
    QTest::newRow("default folder")
        << TemporaryHome::windowsInstallation() << false << QStringLiteral(".wine");
    // The default folder says nothing about a prefix, so here the variable decides, where the row
    // above expects ~/.wine.
    QTest::newRow("default folder, with $WINEPREFIX set")
        << TemporaryHome::windowsInstallation() << true << QStringLiteral("other");
}

// Builds the one home that all rows of installationFolderRows() refer to, and returns false as
// soon as a step fails. Names such as "copy", "other" and "vexa-link" must match those in the
// rows.
bool layOutInstallationFolders(const TemporaryHome &home)
{
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    // At start ~/.wine is the prefix: its installation changed last.
    return TemporaryHome::makePrefix(home.filePath(QStringLiteral(".wine")))
        && TemporaryHome::makeInstallation(home.filePath(QStringLiteral(".wine")))
        && TemporaryHome::makePrefix(bottle) && TemporaryHome::makeInstallation(bottle)
        && setAge(TemporaryHome::installation(bottle), 48)
        && setAge(TemporaryHome::installation(bottle) + QStringLiteral("/Plates"), 48)
        && TemporaryHome::makePrefix(home.filePath(QStringLiteral("copy")), false)
        && TemporaryHome::makeInstallation(home.filePath(QStringLiteral("copy")))
        && TemporaryHome::makePrefix(home.filePath(QStringLiteral("other")))
        && QDir().mkpath(home.filePath(QStringLiteral("Plates Elsewhere")))
        && QFile::link(bottle, home.filePath(QStringLiteral("vexa-link")))
        && QFile::link(TemporaryHome::installation(bottle),
                       home.filePath(QStringLiteral("VEXA2-shortcut")));
}

QString installationFolderOfRow(const TemporaryHome &home, const QString &folder)
{
    // A Windows path has its colon at index 1, as in "C:\Data", and is passed on unchanged.
    // Everything else is taken as relative to the home; a colon further on, as in "dosdevices/c:",
    // does not matter. The folder needs at least two characters.
    return folder.at(1) == QLatin1Char(':') ? folder
                                            : TemporaryHome::chooserForm(home.filePath(folder));
}

} // namespace PrefixFixtures
