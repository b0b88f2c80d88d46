#include "platform/wine/frontends.h"

#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "platform/wine/smallfile.h"
#include "prefixfixtures.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace PrefixFixtures;

Q_DECLARE_METATYPE(Layout)

class FrontEndsTest : public QObject
{
    Q_OBJECT

private slots:
    void eachFrontEndsPrefixGetsThePlates_data();
    void eachFrontEndsPrefixGetsThePlates();
    void searchPassesOverHostileFiles_data();
    void searchPassesOverHostileFiles();
};

// Each row lays out a home as the front ends do, with the target software in one of their
// prefixes; a final operation must register the plates in the VEXA2.ini that the target software
// reads there, and in no other.
void FrontEndsTest::eachFrontEndsPrefixGetsThePlates_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("expected"); // the prefix chosen, below the home
    QTest::addColumn<QString>("config"); // the file rewritten, below the home; none if empty
    QTest::addColumn<QStringList>("others"); // other prefixes holding an installation

    const QString native = bottles + QStringLiteral("/VEXA");
    const auto own = [](const QString &prefix) {
        return Layout([prefix](const TemporaryHome &home) {
            return makeFrontEndPrefix(home.filePath(prefix), login());
        });
    };
    const auto ownConfig = [](const QString &prefix) -> QString {
        return prefix + QStringLiteral("/drive_c/users/") + login()
            + QStringLiteral("/AppData/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini");
    };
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
                   return writeFile(home.filePath(game + QStringLiteral("/lutris.log")), "")
                       && makeFrontEndPrefix(home.filePath(prefix), login());
               })
            << prefix << ownConfig(prefix) << QStringList();
    }
    QTest::newRow("Lutris, a folder only its game file names")
        << Layout([](const TemporaryHome &home) {
               const QString prefix = home.filePath(QStringLiteral("Windows Programs/VEXA2"));
               return makeFrontEndPrefix(prefix, login())
                   && writeFile(home.filePath(QStringLiteral(
                                    ".config/lutris/games/tessaron-vexa2-1712345678.yml")),
                                lutrisGame(prefix));
           })
        << QStringLiteral("Windows Programs/VEXA2")
        << ownConfig(QStringLiteral("Windows Programs/VEXA2")) << QStringList();
    QTest::newRow("Lutris, a game file in its data folder")
        << Layout([](const TemporaryHome &home) {
               return makeFrontEndPrefix(home.filePath(QStringLiteral("Apps/VEXA2")), login())
                   && writeFile(home.filePath(QStringLiteral(
                                    ".local/share/lutris/games/tessaron-vexa2-1712345678.yml")),
                                lutrisGame(QStringLiteral("~/Apps/VEXA2")));
           })
        << QStringLiteral("Apps/VEXA2") << ownConfig(QStringLiteral("Apps/VEXA2")) << QStringList();
    const QString crossOver = QStringLiteral(".cxoffice/VEXA2");
    const auto bottle = [](const QString &prefix, bool withRegistry) {
        return Layout([prefix, withRegistry](const TemporaryHome &home) {
            return makeFrontEndPrefix(home.filePath(prefix), QStringLiteral("crossover"), 1,
                                      withRegistry);
        });
    };
    QTest::newRow("CrossOver") << bottle(crossOver, true) << crossOver << crossOverConfig(crossOver)
                               << QStringList();
    QTest::newRow("CrossOver, no roaming folder in the registry")
        << bottle(crossOver, false) << crossOver << crossOverConfig(crossOver) << QStringList();
    const QString crossOverFlatpak
        = QStringLiteral(".var/app/com.codeweavers.CrossOver/data/crossover/bottles/VEXA2");
    QTest::newRow("CrossOver as a Flatpak") << bottle(crossOverFlatpak, true) << crossOverFlatpak
                                            << crossOverConfig(crossOverFlatpak) << QStringList();

    QTest::newRow("a leftover in ~/.wine") << Layout([native](const TemporaryHome &home) {
        return makeLeftover(home.filePath(QStringLiteral(".wine")), 1)
            && makeFrontEndPrefix(home.filePath(native), login(), 48);
    }) << native << ownConfig(native) << QStringList();
    QTest::newRow("a leftover in a second bottle") << Layout([native](const TemporaryHome &home) {
        return makeLeftover(home.filePath(bottles + QStringLiteral("/VEXA-old")), 1)
            && makeFrontEndPrefix(home.filePath(native), login(), 48);
    }) << native << ownConfig(native) << QStringList();
    QTest::newRow("three installations: the VEXA2.ini written last")
        << Layout([native, crossOver](const TemporaryHome &home) {
               return makeFrontEndPrefix(home.filePath(QStringLiteral(".wine")), login(), 48)
                   && makeFrontEndPrefix(home.filePath(native), login(), 1)
                   && makeFrontEndPrefix(home.filePath(crossOver), QStringLiteral("crossover"), 24);
           })
        << native << ownConfig(native) << QStringList { QStringLiteral(".wine"), crossOver };
    QTest::newRow("two installations: ~/.wine's VEXA2.ini written last")
        << Layout([native](const TemporaryHome &home) {
               return makeFrontEndPrefix(home.filePath(QStringLiteral(".wine")), login(), 1)
                   && makeFrontEndPrefix(home.filePath(native), login(), 48);
           })
        << QStringLiteral(".wine") << ownConfig(QStringLiteral(".wine")) << QStringList { native };
    // The configuration file's change is compared with another's, never with an installation's.
    QTest::newRow("two installations, one without VEXA2.ini: the one with it")
        << Layout([native, game](const TemporaryHome &home) {
               const QString fresh = home.filePath(game);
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
               return makeFrontEndPrefix(prefix, login())
                   && QDir(prefix).mkpath(QStringLiteral("real"))
                   && QDir().rename(config, prefix + QStringLiteral("/real/VEXA2.ini"))
                   && QFile::link(QStringLiteral("../../../../../../../../real/VEXA2.ini"), config);
           })
        << native << native + QStringLiteral("/real/VEXA2.ini") << QStringList();
}

void FrontEndsTest::eachFrontEndsPrefixGetsThePlates()
{
    QFETCH(Layout, layout);
    QFETCH(QString, expected);
    QFETCH(QString, config);
    QFETCH(QStringList, others);

    TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(layout(home));
    const QMap<QString, QByteArray> before = configFiles(home.path());

    const Platform::RunContext run = startRun();
    QCOMPARE(run.winePrefix(), home.filePath(expected));

    FileOperationsController controller;
    controller.setRunContext(run);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    QSignalSpy notFound(&controller, &FileOperationsController::couldNotFindVexaConfig);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    controller.setWorkingPath(TemporaryWinePrefix::installationFolder());
    controller.doFinalOperation();
    QCOMPARE(complete.count(), config.isEmpty() ? 0 : 1);
    QCOMPARE(notFound.count(), config.isEmpty() ? 1 : 0);

    // The log names the prefix, and the others that held an installation.
    QStringList expectedLog = { QStringLiteral("Wine prefix: ") + home.filePath(expected) };
    for (const QString &other : others)
        expectedLog.append(QStringLiteral("Other Wine prefix holding an installation: ")
                           + home.filePath(other));
    QStringList prefixLog;
    for (const QList<QVariant> &message : qAsConst(log)) {
        if (message.constFirst().toString().contains(QLatin1String("Wine prefix")))
            prefixLog.append(message.constFirst().toString());
    }
    QCOMPARE(prefixLog, expectedLog);

    QMap<QString, QByteArray> after = configFiles(home.path());
    if (!config.isEmpty()) {
        const QString rewritten = QFileInfo(home.filePath(config)).canonicalFilePath();
        QVERIFY2(after.value(rewritten).startsWith((QStringLiteral("[General]\r\nPlateNames=")
                                                    + Facts::replacementPlate().enableText)
                                                       .toLatin1()),
                 after.value(rewritten).constData());
        after[rewritten] = before.value(rewritten);
    }
    QCOMPARE(after, before);
}

// Each row puts something in the home that is not what a front end writes, beside a bottle that
// holds the installation. The search must pass over it, at once and without reading it whole.
void FrontEndsTest::searchPassesOverHostileFiles_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("roaming"); // the run's roaming folder, below drive_c

    const QString lutrisGames = QStringLiteral(".config/lutris/games/");
    const QString profile = QStringLiteral("users/%1/AppData/Roaming").arg(login());
    // A link into /proc reports a size of 0 and reads on for gigabytes.
    QTest::newRow("a Lutris game file that is a link to /proc/self/pagemap")
        << Layout([lutrisGames](const TemporaryHome &home) {
               return QDir().mkpath(home.filePath(lutrisGames))
                   && QFile::link(QStringLiteral("/proc/self/pagemap"),
                                  home.filePath(lutrisGames + QStringLiteral("pagemap.yml")));
           })
        << profile;
    QTest::newRow("Lutris game files nested a million deep")
        << Layout([lutrisGames](const TemporaryHome &home) {
               const QByteArray flow = "game: " + QByteArray(1024 * 1024 - 7, '[');
               QByteArray block;
               for (int depth = 0; block.size() < 1024 * 1024 - 1500; ++depth)
                   block += QByteArray(depth, ' ') + "a:\n";
               bool written
                   = writeFile(home.filePath(lutrisGames + QStringLiteral("block.yml")), block);
               for (int i = 0; i < 40; ++i)
                   written &= writeFile(
                       home.filePath(lutrisGames + QStringLiteral("flow%1.yml").arg(i)), flow);
               return written;
           })
        << profile;
    // Each one is valid YAML, and takes the parser a fifth of a second.
    QTest::newRow("fifty Lutris game files of 1 MiB")
        << Layout([lutrisGames](const TemporaryHome &home) {
               QByteArray game = "game:\n  prefix: /nowhere\n";
               for (int i = 0; game.size() < 1000 * 1000; ++i)
                   game += "setting" + QByteArray::number(i) + ": a value\n";
               bool written = true;
               for (int i = 0; i < 50; ++i)
                   written &= writeFile(
                       home.filePath(lutrisGames + QStringLiteral("game%1.yml").arg(i)), game);
               return written;
           })
        << profile;
    QTest::newRow("a Lutris game file over 1 MiB")
        << Layout([lutrisGames](const TemporaryHome &home) {
               return writeFile(home.filePath(lutrisGames + QStringLiteral("large.yml")),
                                lutrisGame(home.filePath(QStringLiteral("Apps/VEXA2")))
                                    + "notes: " + QByteArray(1024 * 1024, 'x') + "\n")
                   && makeFrontEndPrefix(home.filePath(QStringLiteral("Apps/VEXA2")), login(), 0);
           })
        << profile;
    QTest::newRow("Bottles' data.yml a named pipe") << Layout([](const TemporaryHome &home) {
        const QString data = home.filePath(QStringLiteral(".local/share/bottles/data.yml"));
        return mkfifo(QFile::encodeName(data).constData(), 0600) == 0;
    }) << profile;
    // The profile folder of the login is taken instead of the registry's word.
    QTest::newRow("user.reg one line of 2 MiB") << Layout([](const TemporaryHome &home) {
        return writeAppData(home.filePath(bottles + QStringLiteral("/VEXA")),
                            "C:\\\\elsewhere\\\\" + QByteArray(2 * 1024 * 1024, 'x'));
    }) << profile;
    QTest::newRow("user.reg a named pipe") << Layout([](const TemporaryHome &home) {
        const QString registry = home.filePath(bottles + QStringLiteral("/VEXA/user.reg"));
        return QFile::remove(registry)
            && mkfifo(QFile::encodeName(registry).constData(), 0600) == 0;
    }) << profile;
    QTest::newRow("a network path as the roaming folder") << Layout([](const TemporaryHome &home) {
        return writeAppData(home.filePath(bottles + QStringLiteral("/VEXA")),
                            "\\\\\\\\tmp\\\\AppData\\\\Roaming");
    }) << QString();
}

void FrontEndsTest::searchPassesOverHostileFiles()
{
    QFETCH(Layout, layout);
    QFETCH(QString, roaming);

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(makeFrontEndPrefix(bottle, login(), 1));
    QVERIFY(layout(home));

    // A search takes milliseconds; parsing all of the files below took 13 s, before the first
    // frame.
    QElapsedTimer timer;
    timer.start();
    const Platform::RunContext run = startRun();
    const QString location = run.roamingAppDataLocation();
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.winePrefix(), bottle);
    QCOMPARE(location.left(roaming.size() + 3),
             roaming.isEmpty() ? QString() : QStringLiteral("C:/") + roaming);
}

QTEST_GUILESS_MAIN(FrontEndsTest)
#include "frontendstest.moc"
