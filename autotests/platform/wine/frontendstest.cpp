#include "platform/wine/frontends.h"

#include "platform/wine/smallfile.h"
#include "prefixfixtures.h"
#include "temporaryhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace PrefixFixtures;

class FrontEndsTest : public QObject
{
    Q_OBJECT

private slots:
    void eachFrontEndsPrefixIsFound_data();
    void eachFrontEndsPrefixIsFound();
    void searchPassesOverHostileFiles_data();
    void searchPassesOverHostileFiles();
};

// Each row lays out a home as the front ends do, with the target software in one of their
// prefixes: the run must start in that prefix, know which others hold an installation, and find
// there the VEXA2.ini that the target software reads (runcontextimporttest registers the plates in
// it, and in no other).
void FrontEndsTest::eachFrontEndsPrefixIsFound_data()
{
    frontEndRows();
}

void FrontEndsTest::eachFrontEndsPrefixIsFound()
{
    QFETCH(Layout, layout);
    QFETCH(QString, expected);
    QFETCH(QString, config);
    QFETCH(QStringList, others);

    TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(layout(home));

    const Platform::RunContext run = startRun();
    QCOMPARE(run.winePrefix(), home.filePath(expected));
    QStringList holding = run.winePrefixesHoldingInstallation();
    holding.removeAll(run.winePrefix());
    QStringList expectedOthers;
    for (const QString &other : others)
        expectedOthers.append(home.filePath(other));
    QCOMPARE(holding, expectedOthers);

    const QString found = run.nativePath(TestTarget::configFile(run.roamingFolder()));
    if (config.isEmpty())
        QVERIFY2(!QFileInfo::exists(found), qPrintable(found));
    else
        QCOMPARE(QFileInfo(found).canonicalFilePath(),
                 QFileInfo(home.filePath(config)).canonicalFilePath());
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
