/*
 * Checks how a run finds its Wine prefix and turns Windows paths into native ones. The prefix is
 * settled when the run starts; later changes to the environment or the disk must not move it, and
 * forInstallationFolder returns another context instead of changing the one it is called on. The
 * tests lay out prefixes in temporary folders, start a run and compare the paths it gives. On
 * Windows the prefix and letter case tests are skipped or left out, and the roaming folder comes
 * from the system.
 */
#include "platform/runcontext.h"

#include "temporaryhome.h"
#include "temporarywineprefix.h"
#include "testtarget.h"

#ifndef Q_OS_WIN
#include "prefixfixtures.h"

using namespace PrefixFixtures;
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class RunContextTest : public QObject
{
    Q_OBJECT

private slots:
    void winePrefixIsTheOneOfTheStart_data();
    void winePrefixIsTheOneOfTheStart();
    void namesAreLookedUpRegardlessOfCase_data();
    void namesAreLookedUpRegardlessOfCase();
    void roamingLocationIsTheWineUsers();
#ifndef Q_OS_WIN
    void installationFolderDecidesThePrefix_data();
    void installationFolderDecidesThePrefix();
    void discoveryFollowsTheHomeOfTheRun();
#endif
};

void RunContextTest::winePrefixIsTheOneOfTheStart_data()
{
    QTest::addColumn<QByteArray>("winePrefix"); // null: unset
    QTest::addColumn<QString>("expected"); // below the home when relative
    QTest::addColumn<bool>("refused");

    QTest::newRow("$WINEPREFIX") << QByteArray("/opt/prefix") << QStringLiteral("/opt/prefix")
                                 << false;
    // An empty value counts as unset, so both this row and the next end at ~/.wine.
    QTest::newRow("$WINEPREFIX empty") << QByteArray("") << QStringLiteral(".wine") << false;
    QTest::newRow("$WINEPREFIX unset") << QByteArray() << QStringLiteral(".wine") << false;
    // Wine refuses it too, rather than guess which folder it is meant to be relative to.
    QTest::newRow("$WINEPREFIX relative")
        << QByteArray("prefixes/vexa") << QStringLiteral("prefixes/vexa") << true;
}

// The environment is read when the run starts, and only then.
void RunContextTest::winePrefixIsTheOneOfTheStart()
{
#ifdef Q_OS_WIN
    QSKIP("Windows paths need no Wine prefix");
#else
    QFETCH(QByteArray, winePrefix);
    QFETCH(QString, expected);
    QFETCH(bool, refused);

    TemporaryHome home;
    QVERIFY(home.isValid());
    // Only a null value leaves the variable alone. The empty QByteArray("") is not null and is
    // really set, which keeps the two rows apart.
    if (!winePrefix.isNull())
        qputenv("WINEPREFIX", winePrefix);
    const Platform::RunContext run = TestTarget::startRun();
    // ".wine" becomes a path below the temporary home. A refused prefix is reported just as it was
    // given, so "prefixes/vexa" stays relative.
    if (!expected.startsWith(QLatin1Char('/')) && !refused)
        expected = home.filePath(expected);
    QCOMPARE(run.winePrefix(), expected);
    QCOMPARE(!run.refusal().isEmpty(), refused);
    // The refusal must quote the value, so that the user can see which setting is meant. Native
    // paths are compared only for an accepted prefix: "/opt/prefix" turns "C:\\x" into
    // "/opt/prefix/dosdevices/c:/x", whether or not that folder exists.
    if (refused)
        QVERIFY(run.refusal().contains(QLatin1String(winePrefix)));
    else
        QCOMPARE(run.nativePath(QStringLiteral("C:\\x")),
                 expected + QStringLiteral("/dosdevices/c:/x"));

    qputenv("WINEPREFIX", "/elsewhere");
    QCOMPARE(run.winePrefix(), expected);
#endif
}

void RunContextTest::namesAreLookedUpRegardlessOfCase_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected"); // below drive_c

    const QString installation = QStringLiteral("Program Files (x86)/QNT Veridalis/Tessaron/VEXA2");
    QTest::newRow("exact") << QStringLiteral("C:\\users\\alice\\AppData")
                           << QStringLiteral("users/alice/AppData");
    QTest::newRow("a folder in other letter case")
        << QStringLiteral("C:\\Users\\ALICE\\appdata\\Roaming")
        << QStringLiteral("users/alice/AppData/Roaming");
    // Each folder on the way is matched by itself and comes back as it is spelt on the disk, down
    // to "plates", which becomes "Plates".
    QTest::newRow("the installation, spelt otherwise")
        << QStringLiteral("C:\\PROGRAM FILES (X86)\\QNT VERIDALIS\\Tessaron\\VEXA2\\plates")
        << installation + QStringLiteral("/Plates");
    QTest::newRow("a file in other letter case")
        << QStringLiteral("C:\\users\\alice\\AppData\\vexa2.INI")
        << QStringLiteral("users/alice/AppData/VEXA2.ini");
    // Both "both" and "Both" exist, and either would match without regard to case, so the exact
    // spelling has to win.
    QTest::newRow("the exact name first")
        << QStringLiteral("C:\\users\\alice\\Both") << QStringLiteral("users/alice/Both");
    // "USERS" and "Alice" take the spelling on the disk, while the last part, which matches
    // nothing, keeps its own.
    QTest::newRow("a new file keeps its name, in the folder that is there")
        << QStringLiteral("C:\\USERS\\Alice\\New File.txt")
        << QStringLiteral("users/alice/New File.txt");
    // "Bob" matches nothing, so from there on the path is kept as written, although "AppData"
    // exists in the folder of another user.
    QTest::newRow("a missing folder and below it")
        << QStringLiteral("C:\\users\\Bob\\AppData") << QStringLiteral("users/Bob/AppData");
}

// Wine finds "C:\\Users\\ALICE" in "drive_c/users/alice", and so must the wizard.
void RunContextTest::namesAreLookedUpRegardlessOfCase()
{
#ifdef Q_OS_WIN
    QSKIP("Windows looks names up itself");
#else
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString driveC = prefix.path() + QStringLiteral("/drive_c/");
    QVERIFY(QDir().mkpath(driveC + QStringLiteral("users/alice/AppData/Roaming")));
    // These are two folders only where the file system tells letter case apart, as Linux file
    // systems usually do.
    QVERIFY(QDir().mkpath(driveC + QStringLiteral("users/alice/both")));
    QVERIFY(QDir().mkpath(driveC + QStringLiteral("users/alice/Both")));
    QVERIFY(
        QFile(driveC + QStringLiteral("users/alice/AppData/VEXA2.ini")).open(QIODevice::WriteOnly));

    const QString found = prefix.runContext().nativePath(windowsPath);
    // Paths go through Wine's drive link in dosdevices, not straight to drive_c, although the
    // folders above were made there. Only the part after the link is compared with the row.
    const QString drive = prefix.path() + QStringLiteral("/dosdevices/c:/");
    QVERIFY2(found.startsWith(drive), qPrintable(found));
    QCOMPARE(found.mid(drive.size()), expected);
#endif
}

void RunContextTest::roamingLocationIsTheWineUsers()
{
#ifdef Q_OS_WIN
    // Windows itself names the user's roaming folder; the configuration file lies below it.
    const Platform::RunContext run;
    const QString roaming = QDir::fromNativeSeparators(QString::fromLocal8Bit(qgetenv("APPDATA")));
    QVERIFY(roaming.endsWith(QLatin1String("/AppData/Roaming")));
    // This location ends in the wizard's own application name and roamingFolder() does not. The
    // configuration file belongs to the target software, so its path is built from
    // roamingFolder().
    QCOMPARE(run.roamingAppDataLocation(),
             roaming + QLatin1Char('/') + QCoreApplication::applicationName());
    QCOMPARE(run.roamingFolder(), roaming);
    const QString config = TestTarget::configFile(run.roamingFolder());
    QCOMPARE(config, roaming + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini"));

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    // Opening for writing creates the file but no folders, so its folder must exist by now. The
    // check after it finds the file again through APPDATA itself.
    QVERIFY(QFile(config).open(QIODevice::WriteOnly));
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(qgetenv("APPDATA"))
                              + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini")));
#else
    const QByteArray saved = qgetenv("USER");
    // The prefix's Wine user is taken from USER, so a fixed name makes the expected paths the same
    // on every machine.
    qputenv("USER", "alice");
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    const Platform::RunContext run = prefix.runContext();
    QCOMPARE(run.roamingAppDataLocation(),
             QStringLiteral("C:/users/alice/AppData/Roaming/")
                 + QCoreApplication::applicationName());
    QCOMPARE(run.roamingFolder(), QStringLiteral("C:/users/alice/AppData/Roaming"));

    // The configuration file found from that location is the one Wine keeps for its user in the
    // prefix's drive_c, where the target software reads it.
    const QString wineUsers = QFileInfo(prefix.path()).canonicalFilePath()
        + QStringLiteral("/drive_c/users/alice/AppData/Roaming/Veridalis/Tessaron/VEXA2");
    QVERIFY(QDir().mkpath(wineUsers));
    // The file must exist before the comparison at the end, because canonicalFilePath() gives an
    // empty string for a missing one.
    QVERIFY(QFile(wineUsers + QStringLiteral("/VEXA2.ini")).open(QIODevice::WriteOnly));
    const QString found = run.nativePath(TestTarget::configFile(run.roamingFolder()));
    // Put back before the last comparison, since a failing QCOMPARE leaves the function at once.
    qputenv("USER", saved);
    // The path found leads through dosdevices and the expected one through drive_c. Resolving the
    // links makes them comparable.
    QCOMPARE(QFileInfo(found).canonicalFilePath(), wineUsers + QStringLiteral("/VEXA2.ini"));
#endif
}

#ifndef Q_OS_WIN
// Each row makes its own prefixes below a temporary home, in which ~/.wine holds an installation,
// and names the installation folder as the folder chooser gives it or in Windows form.
// runcontextimporttest hands the same folders to the controller.
void RunContextTest::installationFolderDecidesThePrefix_data()
{
    installationFolderRows();
}

void RunContextTest::installationFolderDecidesThePrefix()
{
    QFETCH(QString, folder);
    QFETCH(bool, withWinePrefix);
    QFETCH(QString, expected);

    TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(layOutInstallationFolders(home));
    // Set after the folders are laid out and before startRun(), which reads it. The installation
    // folder must decide the prefix even against this variable.
    if (withWinePrefix)
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("other"))));

    const QString windowsFolder = installationFolderOfRow(home, folder);
    const Platform::RunContext run = startRun();
    const QString startPrefix = run.winePrefix();
    const Platform::RunContext moved = run.forInstallationFolder(windowsFolder);
    QCOMPARE(moved.winePrefix(), home.filePath(expected));
    // The first run keeps its prefix, so whoever still holds it is not moved to another one.
    QCOMPARE(run.winePrefix(), startPrefix);

    // The configuration file the final operation opens is that prefix's Wine user's.
    const QString config = moved.nativePath(TemporaryWinePrefix::configFile());
    // The file is written only after its path was asked for, so nativePath() had to name the right
    // place without finding a file there. The comparison below then shows that both paths lead to
    // one file.
    QVERIFY(TemporaryHome::writeConfigFile(home.filePath(expected), "PlateNames=\r\n"));
    QVERIFY2(QFileInfo(config).isFile(), qPrintable(config));
    QCOMPARE(QFileInfo(config).canonicalFilePath(),
             QFileInfo(TemporaryHome::configFile(home.filePath(expected))).canonicalFilePath());
}

// Tests and scripts change the home between runs; what was found for one run must not stick.
void RunContextTest::discoveryFollowsTheHomeOfTheRun()
{
    QString firstBottle;
    {
        TemporaryHome home;
        QVERIFY(home.isValid());
        firstBottle = home.filePath(bottles + QStringLiteral("/VEXA"));
        QVERIFY(TemporaryHome::makePrefix(firstBottle));
        QVERIFY(TemporaryHome::makeInstallation(firstBottle));
        // With WINEPREFIX unset, the bottle that holds an installation is found. Its home goes at
        // the closing brace, before the second one is made.
        QCOMPARE(startRun().winePrefix(), firstBottle);
    }
    TemporaryHome home;
    QVERIFY(home.isValid());
    const Platform::RunContext run = startRun();
    // The new home has no bottle, so the run falls back to ~/.wine. A result remembered from the
    // first home would show here.
    QCOMPARE(run.winePrefix(), home.filePath(QStringLiteral(".wine")));

    // The environment and the disk count as they were when the run started, until the next start.
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(TemporaryHome::makePrefix(bottle));
    QVERIFY(TemporaryHome::makeInstallation(bottle));
    // The prefix "p" is never created, yet the next start takes it: a set variable comes before
    // any bottle found on the disk.
    qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("p"))));
    QCOMPARE(run.winePrefix(), home.filePath(QStringLiteral(".wine")));
    QCOMPARE(startRun().winePrefix(), home.filePath(QStringLiteral("p")));
    qunsetenv("WINEPREFIX");
    // With the variable gone, a new start searches again and finds the bottle that was made after
    // the first run began.
    QCOMPARE(startRun().winePrefix(), bottle);
}
#endif

QTEST_GUILESS_MAIN(RunContextTest)
#include "runcontexttest.moc"
