#include "platform/runcontext.h"

#include "installation/installationlayout.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"

#ifndef Q_OS_WIN
#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "prefixfixtures.h"
#include "unprivileged.h"

#include <QSignalSpy>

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
    void writesNothingIntoAPrefixOfAnotherUser_data();
    void writesNothingIntoAPrefixOfAnotherUser();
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
    if (!winePrefix.isNull())
        qputenv("WINEPREFIX", winePrefix);
    const Platform::RunContext run = InstallationLayout::startRun();
    if (!expected.startsWith(QLatin1Char('/')) && !refused)
        expected = home.filePath(expected);
    QCOMPARE(run.winePrefix(), expected);
    QCOMPARE(!run.refusal().isEmpty(), refused);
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
    QTest::newRow("the installation, spelt otherwise")
        << QStringLiteral("C:\\PROGRAM FILES (X86)\\QNT VERIDALIS\\Tessaron\\VEXA2\\plates")
        << installation + QStringLiteral("/Plates");
    QTest::newRow("a file in other letter case")
        << QStringLiteral("C:\\users\\alice\\AppData\\vexa2.INI")
        << QStringLiteral("users/alice/AppData/VEXA2.ini");
    QTest::newRow("the exact name first")
        << QStringLiteral("C:\\users\\alice\\Both") << QStringLiteral("users/alice/Both");
    QTest::newRow("a new file keeps its name, in the folder that is there")
        << QStringLiteral("C:\\USERS\\Alice\\New File.txt")
        << QStringLiteral("users/alice/New File.txt");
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
    QVERIFY(QDir().mkpath(driveC + QStringLiteral("users/alice/both")));
    QVERIFY(QDir().mkpath(driveC + QStringLiteral("users/alice/Both")));
    QVERIFY(
        QFile(driveC + QStringLiteral("users/alice/AppData/VEXA2.ini")).open(QIODevice::WriteOnly));

    const QString found = prefix.runContext().nativePath(windowsPath);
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
    QCOMPARE(run.roamingAppDataLocation(),
             roaming + QLatin1Char('/') + QCoreApplication::applicationName());
    QCOMPARE(run.roamingFolder(), roaming);
    const QString config = InstallationLayout::configFile(run.roamingFolder());
    QCOMPARE(config, roaming + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini"));

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QFile(config).open(QIODevice::WriteOnly));
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(qgetenv("APPDATA"))
                              + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini")));
#else
    const QByteArray saved = qgetenv("USER");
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
    QVERIFY(QFile(wineUsers + QStringLiteral("/VEXA2.ini")).open(QIODevice::WriteOnly));
    const QString found = run.nativePath(InstallationLayout::configFile(run.roamingFolder()));
    qputenv("USER", saved);
    QCOMPARE(QFileInfo(found).canonicalFilePath(), wineUsers + QStringLiteral("/VEXA2.ini"));
#endif
}

#ifndef Q_OS_WIN
// Each row makes its own prefixes below a temporary home, in which ~/.wine holds an installation,
// and names the installation folder as the folder chooser gives it or in Windows form.
void RunContextTest::installationFolderDecidesThePrefix_data()
{
    QTest::addColumn<QString>("folder"); // below the home, or a Windows path with a drive letter
    QTest::addColumn<bool>("withWinePrefix"); // $WINEPREFIX set to another prefix
    QTest::addColumn<QString>("expected"); // the prefix below the home

    const QString inBottle = bottles + QStringLiteral("/VEXA");
    const QString installation
        = QStringLiteral("drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2");
    QTest::newRow("in a bottle's drive_c")
        << inBottle + QLatin1Char('/') + installation << false << inBottle;
    QTest::newRow("behind a bottle's drive link")
        << inBottle + QStringLiteral("/dosdevices/c:/Program Files (x86)/QNT Veridalis") << false
        << inBottle;
    QTest::newRow("in a bottle, with $WINEPREFIX set")
        << inBottle + QLatin1Char('/') + installation << true << inBottle;
    QTest::newRow("through a link to the bottle")
        << QStringLiteral("vexa-link/") + installation << false << QStringLiteral("vexa-link");
    QTest::newRow("through a link to the installation folder")
        << QStringLiteral("VEXA2-shortcut") << false << inBottle;
    QTest::newRow("in a folder that only looks like a prefix")
        << QStringLiteral("copy/") + installation << false << QStringLiteral(".wine");
    QTest::newRow("outside any prefix")
        << QStringLiteral("Plates Elsewhere") << false << QStringLiteral(".wine");
    QTest::newRow("default folder")
        << TemporaryWinePrefix::installationFolder() << false << QStringLiteral(".wine");
    QTest::newRow("default folder, with $WINEPREFIX set")
        << TemporaryWinePrefix::installationFolder() << true << QStringLiteral("other");
}

void RunContextTest::installationFolderDecidesThePrefix()
{
    QFETCH(QString, folder);
    QFETCH(bool, withWinePrefix);
    QFETCH(QString, expected);

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(TemporaryHome::makePrefix(home.filePath(QStringLiteral(".wine"))));
    QVERIFY(TemporaryHome::makeInstallation(home.filePath(QStringLiteral(".wine"))));
    QVERIFY(TemporaryHome::makePrefix(bottle));
    QVERIFY(TemporaryHome::makeInstallation(bottle));
    // At start ~/.wine is the prefix: its installation changed last.
    QVERIFY(setAge(TemporaryHome::installation(bottle), 48));
    QVERIFY(setAge(TemporaryHome::installation(bottle) + QStringLiteral("/Plates"), 48));
    QVERIFY(TemporaryHome::makePrefix(home.filePath(QStringLiteral("copy")), false));
    QVERIFY(TemporaryHome::makeInstallation(home.filePath(QStringLiteral("copy"))));
    QVERIFY(TemporaryHome::makePrefix(home.filePath(QStringLiteral("other"))));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Plates Elsewhere"))));
    QVERIFY(QFile::link(bottle, home.filePath(QStringLiteral("vexa-link"))));
    QVERIFY(QFile::link(TemporaryHome::installation(bottle),
                        home.filePath(QStringLiteral("VEXA2-shortcut"))));
    if (withWinePrefix)
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("other"))));

    const QString windowsFolder = folder.at(1) == QLatin1Char(':')
        ? folder
        : TemporaryHome::chooserForm(home.filePath(folder));
    const Platform::RunContext run = startRun();
    const QString startPrefix = run.winePrefix();

    // As the pages hand the folder on; the log names the prefix again only when it changes.
    FileOperationsController controller;
    controller.setRunContext(run);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    controller.setWorkingPath(TemporaryWinePrefix::installationFolder());
    controller.setWorkingPath(windowsFolder);
    controller.setWorkingPath(windowsFolder);
    const Platform::RunContext moved = run.forInstallationFolder(windowsFolder);
    QCOMPARE(moved.winePrefix(), home.filePath(expected));
    QCOMPARE(run.winePrefix(), startPrefix);
    QStringList expectedLog = { QStringLiteral("Wine prefix: ") + startPrefix };
    if (startPrefix != home.filePath(expected))
        expectedLog.append(QStringLiteral("Wine prefix: ") + home.filePath(expected));
    QStringList prefixLog;
    for (const QList<QVariant> &message : qAsConst(log)) {
        if (message.constFirst().toString().startsWith(QLatin1String("Wine prefix: ")))
            prefixLog.append(message.constFirst().toString());
    }
    QCOMPARE(prefixLog, expectedLog);

    // The configuration file the final operation opens is that prefix's Wine user's.
    const QString config = moved.nativePath(TemporaryWinePrefix::configFile());
    QVERIFY(TemporaryHome::writeConfigFile(home.filePath(expected), "PlateNames=\r\n"));
    QVERIFY2(QFileInfo(config).isFile(), qPrintable(config));
    QCOMPARE(QFileInfo(config).canonicalFilePath(),
             QFileInfo(TemporaryHome::configFile(home.filePath(expected))).canonicalFilePath());
}

void RunContextTest::writesNothingIntoAPrefixOfAnotherUser_data()
{
    QTest::addColumn<QString>("prefix"); // below the home, owned by nobody
    QTest::addColumn<bool>("fromEnvironment"); // $WINEPREFIX names it
    QTest::addColumn<bool>("picked"); // its installation folder picked with "Change"

    const QString other = bottles + QStringLiteral("/Other");
    // What "sudo -E" gives: root's process, another user's prefix.
    QTest::newRow("$WINEPREFIX") << other << true << false;
    // HOME left as the user's own.
    QTest::newRow("~/.wine") << QStringLiteral(".wine") << false << false;
    QTest::newRow("a folder picked in it") << other << false << true;
}

// Wine refuses to run in a prefix of another user's. Files that root wrote there would belong to
// root, and the target software, running as that user, could not replace them: the run must fail
// before anything in the prefix changes, and say why.
void RunContextTest::writesNothingIntoAPrefixOfAnotherUser()
{
    QFETCH(QString, prefix);
    QFETCH(bool, fromEnvironment);
    QFETCH(bool, picked);
    if (!Unprivileged::isRoot())
        QSKIP("Only root can make a prefix that another user owns");

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString others = home.filePath(prefix);
    QVERIFY(makeFrontEndPrefix(others, login()));
    QVERIFY(writeFile(
        TemporaryHome::installation(others)
            + QString(Facts::withdrawnFiles().at(1)).replace(QLatin1Char('\\'), QLatin1Char('/')),
        "withdrawn"));
    QVERIFY(giveToNobody(others));
    if (fromEnvironment)
        qputenv("WINEPREFIX", QFile::encodeName(others));
    const QMap<QString, QString> before = ownedSnapshot(others);

    const Platform::RunContext run = startRun();
    const QString folder = picked ? TemporaryHome::chooserForm(TemporaryHome::installation(others))
                                  : TemporaryWinePrefix::installationFolder();
    FileOperationsController controller;
    controller.setRunContext(run);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    QSignalSpy failed(&controller, &FileOperationsController::installationFail);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    QSignalSpy notFound(&controller, &FileOperationsController::couldNotFindVexaConfig);
    const Facts::Plate &plate = Facts::catalogue().at(0);
    controller.addFile(plate.queuedName(), plate.packageResource());
    controller.addEnableText(plate.enableText);
    controller.setWorkingPath(folder);
    controller.setTotalOperations(2);
    controller.upgradeFiles();
    controller.beginNextFileCopy();

    QCOMPARE(failed.count(), 1);
    QCOMPARE(complete.count() + notFound.count(), 0);
    // The failure page names the first file, which was not installed.
    QCOMPARE(controller.currentFile(), QStringLiteral("\\Plates\\R27K-04-0201.PlateDefinition"));
    const QString refusal = QStringLiteral("The Wine prefix ") + others
        + QStringLiteral(" belongs to another user; start the wizard as that user");
    QCOMPARE(run.forInstallationFolder(folder).refusal(), refusal);
    QStringList messages;
    for (const QList<QVariant> &message : qAsConst(log))
        messages.append(message.constFirst().toString());
    QVERIFY2(messages.contains(refusal), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(messages.constLast(),
             QStringLiteral("FAIL: nothing installed in ") + folder + QStringLiteral(": ")
                 + refusal);
    QCOMPARE(ownedSnapshot(others), before);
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
        QCOMPARE(startRun().winePrefix(), firstBottle);
    }
    TemporaryHome home;
    QVERIFY(home.isValid());
    const Platform::RunContext run = startRun();
    QCOMPARE(run.winePrefix(), home.filePath(QStringLiteral(".wine")));

    // The environment and the disk count as they were when the run started, until the next start.
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(TemporaryHome::makePrefix(bottle));
    QVERIFY(TemporaryHome::makeInstallation(bottle));
    qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("p"))));
    QCOMPARE(run.winePrefix(), home.filePath(QStringLiteral(".wine")));
    QCOMPARE(startRun().winePrefix(), home.filePath(QStringLiteral("p")));
    qunsetenv("WINEPREFIX");
    QCOMPARE(startRun().winePrefix(), bottle);
}
#endif

QTEST_GUILESS_MAIN(RunContextTest)
#include "runcontexttest.moc"
