/*
 * Builds Wine prefixes on disk in a temporary home and checks which of them a run picks, how the
 * installation folder moves that choice, and which VEXA2.ini a final operation rewrites. The tests
 * of the choosing rules call Platform::Wine directly with made-up paths and times, while the
 * others go through Platform's state of the run and a FileOperationsController. That state and the
 * process environment are shared, so a test lays out its files and sets its variables first, then
 * calls startRun(), and asks Platform for the prefix after that. The helpers in the middle write
 * what Wine, Bottles, Lutris and CrossOver leave on disk, with ages in hours where the newest one
 * has to win.
 */
#include "platform/wineprefix.h"

#include "fileoperations/fileoperationscontroller.h"
#include "fileoperations/vexaconfigfile.h"
#include "platform/platformpaths.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using Platform::Wine::Candidate;
using Platform::Wine::StartPrefix;

// Lays out a temporary home as a Wine front end would; false if that failed.
using Layout = std::function<bool(const TemporaryHome &home)>;

// Qt Test keeps the columns of a row by meta type, so addColumn() and QFETCH need these types
// declared. QVector<Candidate> becomes usable as a column once Candidate is.
Q_DECLARE_METATYPE(StartPrefix::Source)
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Candidate)

static const QString bottles = QStringLiteral(".local/share/bottles/bottles");

// Starts a run as the wizard does, in the environment and on the files the test has set up.
static void startRun()
{
    // This call settles the prefix for the run. Variables or files changed afterwards have no
    // effect on Platform::winePrefix() until the next call, which
    // discoveryFollowsTheHomeOfTheRun() checks, so the layout has to be complete before it.
    Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder(),
                                           VexaConfigFile::path);
}

// Sets a file's or folder's last change to the given number of hours ago.
static bool setAge(const QString &path, int hours)
{
    // utimes() takes the access time first and the change time second. Both get the same value,
    // and 0 hours means now.
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    // 48 hours, for instance, moves the time back by 172800 seconds. The ages in these tests
    // differ by whole hours, far above the one second below which two changes count as
    // simultaneous.
    times[0].tv_sec -= hours * 3600;
    times[1] = times[0];
    // Creating or renaming an entry in a folder sets the folder's change time to now, so callers
    // make the contents first and set the age last.
    return utimes(QFile::encodeName(path).constData(), times) == 0;
}

// Qt Test runs the private slots in the order declared here and pairs a slot with the one of the
// same name ending in _data, which fills the table of rows. The slots share one process, so the
// state of one run is still there when the next slot begins, until that slot calls startRun().
class WinePrefixTest : public QObject
{
    Q_OBJECT

private slots:
    void prefixContaining_data();
    void prefixContaining();
    void installationFolderDecidesThePrefix_data();
    void installationFolderDecidesThePrefix();
    void chooseStartPrefix_data();
    void chooseStartPrefix();
    void findsThePrefixThatHoldsTheInstallation_data();
    void findsThePrefixThatHoldsTheInstallation();
    void eachFrontEndsPrefixGetsThePlates_data();
    void eachFrontEndsPrefixGetsThePlates();
    void searchPassesOverHostileFiles_data();
    void searchPassesOverHostileFiles();
    void skipsPrefixesOfOtherUsers();
    void writesNothingIntoAPrefixOfAnotherUser_data();
    void writesNothingIntoAPrefixOfAnotherUser();
    void roamingFolder_data();
    void roamingFolder();
    void discoveryFollowsTheHomeOfTheRun();
    void homeFromThePasswordDatabase();
};

// These rows are text alone: no folder has to exist, because the test answers the question whether
// a folder is a prefix from the first column.
void WinePrefixTest::prefixContaining_data()
{
    QTest::addColumn<QStringList>("prefixes"); // the folders that are prefixes
    QTest::addColumn<QString>("path");
    // Empty when the path lies in no prefix.
    QTest::addColumn<QString>("expected");

    const QStringList bottle = { QStringLiteral("/h/b") };
    QTest::newRow("through drive_c")
        << bottle << QStringLiteral("/h/b/drive_c/Program Files (x86)/V") << QStringLiteral("/h/b");
    QTest::newRow("drive_c itself")
        << bottle << QStringLiteral("/h/b/drive_c") << QStringLiteral("/h/b");
    // The text of the path decides here. Where the drive link leads plays no part, so a folder on
    // another disk reached through d: still belongs to /h/b.
    QTest::newRow("through a drive link")
        << bottle << QStringLiteral("/h/b/dosdevices/d:/V") << QStringLiteral("/h/b");
    QTest::newRow("through an upper-case drive link")
        << bottle << QStringLiteral("/h/b/dosdevices/Z:/home/u") << QStringLiteral("/h/b");
    // Cleaning turns this into /h/b/drive_c/V: x/.. cancels out, and the dot, the doubled slash
    // and the last slash go.
    QTest::newRow("dot segments and doubled slashes")
        << bottle << QStringLiteral("/h//x/../b/./drive_c/V/") << QStringLiteral("/h/b");
    QTest::newRow("not through drive_c or a drive link")
        << bottle << QStringLiteral("/h/b/users/V") << QString();
    QTest::newRow("dosdevices without a drive")
        << bottle << QStringLiteral("/h/b/dosdevices") << QString();
    // A drive is a letter and a colon. Wine keeps links for serial ports in the same folder, and
    // they are no way into a prefix's files.
    QTest::newRow("a device that is no drive")
        << bottle << QStringLiteral("/h/b/dosdevices/com1/V") << QString();
    QTest::newRow("a name that only begins like drive_c")
        << bottle << QStringLiteral("/h/b/drive_c2/V") << QString();
    // The prefix's own folder lies above drive_c and the drive links, so it has no Windows path
    // through them.
    QTest::newRow("the prefix folder itself") << bottle << QStringLiteral("/h/b") << QString();
    // The shape of the path is not enough: /h/copy has to be confirmed as a prefix, and the known
    // set holds /h/b alone.
    QTest::newRow("a copy of drive_c outside any prefix")
        << bottle << QStringLiteral("/h/copy/drive_c/V") << QString();
    // The inner drive_c suggests /h/.wine/drive_c/backup, which is no prefix. The search must go
    // on outwards from there to /h/.wine instead of giving up.
    QTest::newRow("a copy of drive_c inside a prefix")
        << QStringList { QStringLiteral("/h/.wine") }
        << QStringLiteral("/h/.wine/drive_c/backup/drive_c/V") << QStringLiteral("/h/.wine");
    // Both folders are prefixes on this path. Wine running in the inner one sees the file as C:\V,
    // so the inner one has to win.
    QTest::newRow("nested prefixes: the innermost")
        << QStringList { QStringLiteral("/h/.wine"), QStringLiteral("/h/.wine/drive_c/u/b") }
        << QStringLiteral("/h/.wine/drive_c/u/b/drive_c/V")
        << QStringLiteral("/h/.wine/drive_c/u/b");
    QTest::newRow("nested prefixes: the outer one's own files")
        << QStringList { QStringLiteral("/h/.wine"), QStringLiteral("/h/.wine/drive_c/u/b") }
        << QStringLiteral("/h/.wine/drive_c/u/V") << QStringLiteral("/h/.wine");
    // h/b is in the known set and would match by its text, so the empty result comes from the path
    // not being absolute.
    QTest::newRow("relative path")
        << QStringList { QStringLiteral("h/b") } << QStringLiteral("h/b/drive_c/V") << QString();
    QTest::newRow("empty") << bottle << QString() << QString();
}

// Runs one row with a lambda in place of the check on disk, which keeps the walk along the path
// apart from the rules for what makes a folder a prefix.
void WinePrefixTest::prefixContaining()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    // The set compares exact text, so a row passes only if prefixContaining() asks about folders
    // in clean form: /h/b is found, /h/b/ or /h//b would not be.
    const QSet<QString> known(prefixes.cbegin(), prefixes.cend());
    const QString found = Platform::Wine::prefixContaining(
        path, [&](const QString &folder) { return known.contains(folder); });
    QCOMPARE(found, expected);
}

// Each row makes its own prefixes below a temporary home, in which ~/.wine holds an installation,
// and names the installation folder as the folder chooser gives it or in Windows form.
void WinePrefixTest::installationFolderDecidesThePrefix_data()
{
    QTest::addColumn<QString>("folder"); // below the home, or a Windows path with a drive letter
    QTest::addColumn<bool>("withWinePrefix"); // $WINEPREFIX set to another prefix
    QTest::addColumn<QString>("expected"); // the prefix below the home

    const QString inBottle = bottles + QStringLiteral("/VEXA");
    const QString installation
        = QStringLiteral("drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2");
    QTest::newRow("in a bottle's drive_c")
        << inBottle + QLatin1Char('/') + installation << false << inBottle;
    // The folder stops two levels above VEXA2. The way through the drive link is enough to name
    // the prefix; the folder need not be the installation itself.
    QTest::newRow("behind a bottle's drive link")
        << inBottle + QStringLiteral("/dosdevices/c:/Program Files (x86)/QNT Veridalis") << false
        << inBottle;
    // A folder picked inside a prefix outranks $WINEPREFIX, which decides only where the run
    // starts.
    QTest::newRow("in a bottle, with $WINEPREFIX set")
        << inBottle + QLatin1Char('/') + installation << true << inBottle;
    // The prefix keeps the name under which the path reached it. The expected value is the link
    // and not the bottle it leads to, since the text before drive_c is already a prefix.
    QTest::newRow("through a link to the bottle")
        << QStringLiteral("vexa-link/") + installation << false << QStringLiteral("vexa-link");
    // This path has no drive_c in it, so its text names no prefix. The link has to be resolved
    // before the bottle shows up in the path.
    QTest::newRow("through a link to the installation folder")
        << QStringLiteral("VEXA2-shortcut") << false << inBottle;
    // The copy has drive_c and an installation but no system.reg, so it is not accepted and the
    // prefix found at the start stays.
    QTest::newRow("in a folder that only looks like a prefix")
        << QStringLiteral("copy/") + installation << false << QStringLiteral(".wine");
    QTest::newRow("outside any prefix")
        << QStringLiteral("Plates Elsewhere") << false << QStringLiteral(".wine");
    QTest::newRow("default folder")
        << TemporaryWinePrefix::installationFolder() << false << QStringLiteral(".wine");
    // The prefix named by $WINEPREFIX holds no installation here, and a default folder in Windows
    // form still goes to it.
    QTest::newRow("default folder, with $WINEPREFIX set")
        << TemporaryWinePrefix::installationFolder() << true << QStringLiteral("other");
}

// Starts a run, hands the folder to a controller as the pages do, and checks three results against
// each other: the prefix Platform reports, the log lines about it, and the place where the
// configuration file is looked for.
void WinePrefixTest::installationFolderDecidesThePrefix()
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
    // The installation folder and its Plates folder both get the age, so the outcome does not hang
    // on which of the two the search reads.
    QVERIFY(setAge(TemporaryHome::installation(bottle) + QStringLiteral("/Plates"), 48));
    // The second argument leaves out system.reg, which makes this a folder that looks like a
    // prefix and is none.
    QVERIFY(TemporaryHome::makePrefix(home.filePath(QStringLiteral("copy")), false));
    QVERIFY(TemporaryHome::makeInstallation(home.filePath(QStringLiteral("copy"))));
    QVERIFY(TemporaryHome::makePrefix(home.filePath(QStringLiteral("other"))));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Plates Elsewhere"))));
    // QFile::link() takes the target first and the name of the new link second.
    QVERIFY(QFile::link(bottle, home.filePath(QStringLiteral("vexa-link"))));
    QVERIFY(QFile::link(TemporaryHome::installation(bottle),
                        home.filePath(QStringLiteral("VEXA2-shortcut"))));
    // This has to come before startRun(), which reads the environment.
    if (withWinePrefix)
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("other"))));

    // A Windows path such as C:\x has its colon at index 1. The folders given below the home have
    // at least two characters and another one there, for example "l" in ".local", and are turned
    // into the form the folder chooser returns.
    const QString windowsFolder = folder.at(1) == QLatin1Char(':')
        ? folder
        : TemporaryHome::chooserForm(home.filePath(folder));
    startRun();
    // Kept now, because setWorkingPath() below can move the run to another prefix and the first
    // log line still names this one.
    const QString startPrefix = Platform::winePrefix();

    // As the pages hand the folder on; the log names the prefix again only when it changes.
    FileOperationsController controller;
    QSignalSpy log(&controller, &FileOperationsController::logText);
    // Three calls for at most two lines: the default folder logs the start prefix, the row's
    // folder logs a second line if the prefix differs, and repeating the same folder must add
    // nothing.
    controller.setWorkingPath(TemporaryWinePrefix::installationFolder());
    controller.setWorkingPath(windowsFolder);
    controller.setWorkingPath(windowsFolder);
    QCOMPARE(Platform::winePrefix(), home.filePath(expected));
    QStringList expectedLog = { QStringLiteral("Wine prefix: ") + startPrefix };
    // For the folder in the bottle with $WINEPREFIX set this gives two lines, first "other" and
    // then the bottle. For a default folder the start prefix is kept and one line remains.
    if (startPrefix != home.filePath(expected))
        expectedLog.append(QStringLiteral("Wine prefix: ") + home.filePath(expected));
    QStringList prefixLog;
    // The spy is itself a list. qAsConst keeps the loop from detaching it, which would copy the
    // recorded signals.
    for (const QList<QVariant> &message : qAsConst(log)) {
        if (message.constFirst().toString().startsWith(QLatin1String("Wine prefix: ")))
            prefixLog.append(message.constFirst().toString());
    }
    QCOMPARE(prefixLog, expectedLog);

    // The configuration file the final operation opens is that prefix's Wine user's.
    const QString config = Platform::nativePath(TemporaryWinePrefix::configFile());
    // The path in config was worked out while the file did not exist yet. Writing the file below
    // the expected prefix must make it appear at exactly that path.
    QVERIFY(TemporaryHome::writeConfigFile(home.filePath(expected), "PlateNames=\r\n"));
    // canonicalFilePath() returns an empty string for a missing file, so without this check two
    // missing files would compare as equal below.
    QVERIFY2(QFileInfo(config).isFile(), qPrintable(config));
    // One path goes through a drive link and perhaps a link to the bottle, the other through
    // drive_c. They can differ as text, so the files are compared with their links resolved.
    QCOMPARE(QFileInfo(config).canonicalFilePath(),
             QFileInfo(TemporaryHome::configFile(home.filePath(expected))).canonicalFilePath());
}

// Candidates are given as prefix, last change of the VEXA2.ini and last change of the
// installation. A null time stands for a file that is not there, and the order of the list is the
// order in which the prefixes were found.
void WinePrefixTest::chooseStartPrefix_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QVector<Candidate>>("holding");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<StartPrefix::Source>("source");

    const QString home = QStringLiteral("/h/.wine");
    const QString env = QStringLiteral("/p");
    const QString lutris = QStringLiteral("/h/Games/vexa");
    const QString crossOver = QStringLiteral("/h/.cxoffice/V");
    const QDateTime earlier(QDate(2024, 3, 1), QTime(9, 0));
    // One second is the smallest difference that still decides between two candidates. The rows
    // with 500 and 999 ms lie just below it.
    const QDateTime later = earlier.addSecs(1);
    const QDateTime none;
    // Neither time is known, and being the sole holder is still enough to be chosen.
    const QVector<Candidate> one = { { lutris, none, none } };
    QTest::newRow("$WINEPREFIX wins over an installation")
        << env << one << env << StartPrefix::FromEnvironment;
    QTest::newRow("one prefix holds it")
        << QString() << one << lutris << StartPrefix::OnlyPrefixHoldingIt;
    // The installation times point the other way: lutris has the newer installation, crossOver the
    // newer VEXA2.ini. Comparing the wrong column would therefore give lutris.
    QTest::newRow("several: the VEXA2.ini changed last")
        << QString()
        << QVector<Candidate> { { lutris, earlier, later }, { crossOver, later, earlier } }
        << crossOver << StartPrefix::MostRecentlyUsed;
    // The winner comes first in this list and second in the row before, so a rule that simply
    // takes the last candidate, or the first, fails one of the two.
    QTest::newRow("several: the VEXA2.ini changed last, found first")
        << QString() << QVector<Candidate> { { home, later, none }, { crossOver, earlier, none } }
        << home << StartPrefix::MostRecentlyUsed;
    QTest::newRow("VEXA2.ini changed at the same time: the first found")
        << QString() << QVector<Candidate> { { lutris, later, none }, { crossOver, later, none } }
        << lutris << StartPrefix::MostRecentlyUsed;
    // The times are 9:00:00.000 and 9:00:00.999. The later one does not win, because a difference
    // below a second is a tie and a tie goes to the one found first.
    QTest::newRow("VEXA2.ini changed less than a second apart: the first found")
        << QString()
        << QVector<Candidate> { { lutris, earlier, none },
                                { crossOver, earlier.addMSecs(999), none } }
        << lutris << StartPrefix::MostRecentlyUsed;
    // The lutris installation is a day newer than anything crossOver has. Having a VEXA2.ini is
    // looked at before any times are, so the newer installation does not count.
    QTest::newRow("without VEXA2.ini, a newer installation loses to one with it")
        << QString()
        << QVector<Candidate> { { lutris, none, later.addDays(1) },
                                { crossOver, earlier, earlier } }
        << crossOver << StartPrefix::MostRecentlyUsed;
    QTest::newRow("neither has a VEXA2.ini: the installation changed last")
        << QString() << QVector<Candidate> { { lutris, none, earlier }, { crossOver, none, later } }
        << crossOver << StartPrefix::MostRecentlyUsed;
    QTest::newRow("installations changed less than a second apart: the first found")
        << QString()
        << QVector<Candidate> { { lutris, none, earlier },
                                { crossOver, none, earlier.addMSecs(500) } }
        << lutris << StartPrefix::MostRecentlyUsed;
    // With nothing found the default prefix is the answer, and the source tells callers that it
    // was not found to hold an installation.
    QTest::newRow("none") << QString() << QVector<Candidate>() << home
                          << StartPrefix::NoInstallationFound;
}

// Calls the rule by itself, without a disk or an environment, so its ties and gaps can be tested
// with exact times.
void WinePrefixTest::chooseStartPrefix()
{
    QFETCH(QString, environment);
    QFETCH(QVector<Candidate>, holding);
    QFETCH(QString, expected);
    QFETCH(StartPrefix::Source, source);

    // The second argument is the prefix to fall back on. It has to equal the path that the rows
    // call home.
    const StartPrefix start
        = Platform::Wine::chooseStartPrefix(environment, QStringLiteral("/h/.wine"), holding);
    QCOMPARE(start.path, expected);
    QCOMPARE(start.source, source);
    QStringList holdingPaths;
    for (const Candidate &candidate : holding)
        holdingPaths.append(candidate.prefix);
    // The candidates come back unfiltered and in the order given, also in the row where
    // $WINEPREFIX decides and none of them is chosen.
    QCOMPARE(start.holding, holdingPaths);
}

void WinePrefixTest::findsThePrefixThatHoldsTheInstallation_data()
{
    // Prefixes below the home: "+" in front holds an installation, "-" has no system.reg, and
    // "name->target" is a link to another prefix. Installations are changed in the order given.
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QString>("winePrefix"); // $WINEPREFIX below the home, or unset
    QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME below the home
    QTest::addColumn<QString>("expected");
    QTest::addColumn<StartPrefix::Source>("source");
    // In the order in which the search comes upon them, which need not be the order in which the
    // row creates them.
    QTest::addColumn<QStringList>("holding");

    const QString none;
    const QString share = QStringLiteral(".local/share");
    const QString wine = QStringLiteral(".wine");
    const QString native = bottles + QStringLiteral("/VEXA");
    const QString lutris = QStringLiteral("Games/tessaron-vexa2");
    const QString crossOver = QStringLiteral(".cxoffice/VEXA2");

    // The fallback to ~/.wine holds even when that folder does not exist.
    QTest::newRow("no prefix at all") << QStringList() << none << share << wine
                                      << StartPrefix::NoInstallationFound << QStringList();
    QTest::newRow("only ~/.wine, without the installation")
        << QStringList { wine } << none << share << wine << StartPrefix::NoInstallationFound
        << QStringList();
    // The bottle is a proper prefix without an installation, so it neither competes with ~/.wine
    // nor appears among the holders.
    QTest::newRow("only ~/.wine holds it")
        << QStringList { QLatin1Char('+') + wine, native } << none << share << wine
        << StartPrefix::OnlyPrefixHoldingIt << QStringList { wine };
    // There is no VEXA2.ini in either, so the installations decide. With two entries ~/.wine gets
    // an age of two hours and the bottle one of one hour.
    QTest::newRow("~/.wine holds it, and so does a bottle changed later")
        << QStringList { QLatin1Char('+') + wine, QLatin1Char('+') + native } << none << share
        << native << StartPrefix::MostRecentlyUsed << QStringList { wine, native };
    QTest::newRow("Bottles with its own XDG_DATA_HOME")
        << QStringList { QStringLiteral("+data/bottles/bottles/VEXA") } << none
        << QStringLiteral("data") << QStringLiteral("data/bottles/bottles/VEXA")
        << StartPrefix::OnlyPrefixHoldingIt
        << QStringList { QStringLiteral("data/bottles/bottles/VEXA") };
    QTest::newRow("one of two bottles holds it")
        << QStringList { bottles + QStringLiteral("/Games"), QLatin1Char('+') + native } << none
        << share << native << StartPrefix::OnlyPrefixHoldingIt << QStringList { native };
    // CrossOver's prefix is created first and is the older one, yet the list of holders begins
    // with the bottle: the search looks at Bottles before CrossOver.
    QTest::newRow("several front ends")
        << QStringList { QLatin1Char('+') + crossOver, QLatin1Char('+') + native } << none << share
        << native << StartPrefix::MostRecentlyUsed << QStringList { native, crossOver };
    // The installation is there and system.reg is not, so this folder is no prefix and its
    // installation does not count.
    QTest::newRow("a bottle-shaped folder without system.reg")
        << QStringList { QStringLiteral("+-") + native } << none << share << wine
        << StartPrefix::NoInstallationFound << QStringList();
    // Both paths lead to the same folder. Counting it twice would turn the source into
    // MostRecentlyUsed and list a second holder.
    QTest::newRow("one bottle, also linked from ~/Games")
        << QStringList { QLatin1Char('+') + native, lutris + QLatin1String("->") + native } << none
        << share << native << StartPrefix::OnlyPrefixHoldingIt << QStringList { native };
    // The bottle holds an installation and the list of holders stays empty all the same: with
    // $WINEPREFIX set, findStartPrefix() reports none.
    QTest::newRow("$WINEPREFIX wins")
        << QStringList { QLatin1Char('+') + native, QStringLiteral("elsewhere") }
        << QStringLiteral("elsewhere") << share << QStringLiteral("elsewhere")
        << StartPrefix::FromEnvironment << QStringList();
}

// Builds the row's prefixes, asks findStartPrefix() for the full answer with source and holders,
// then starts a run and checks that Platform settles on the same prefix.
void WinePrefixTest::findsThePrefixThatHoldsTheInstallation()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, winePrefix);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);
    QFETCH(StartPrefix::Source, source);
    QFETCH(QStringList, holding);

    TemporaryHome home;
    QVERIFY(home.isValid());
    // Counts down, so the first entry is the oldest: three entries would be 3, 2 and 1 hours old.
    int age = prefixes.size();
    for (QString prefix : prefixes) {
        const bool holds = prefix.startsWith(QLatin1Char('+'));
        // The plus sign has to go before the minus sign is looked for, since an entry with both is
        // written "+-name".
        prefix.remove(0, holds ? 1 : 0);
        const bool withRegistry = !prefix.startsWith(QLatin1Char('-'));
        prefix.remove(0, withRegistry ? 0 : 1);
        // For "Games/tessaron-vexa2->target" the arrow is at index 20: the first 20 characters
        // name the link and the text from index 22 on is its target.
        const int arrow = prefix.indexOf(QLatin1String("->"));
        if (arrow >= 0) {
            const QString link = home.filePath(prefix.left(arrow));
            // QFile::link() does not create the folder the link goes into, and Games does not
            // exist in a new home.
            QVERIFY(QDir().mkpath(QFileInfo(link).path()));
            QVERIFY(QFile::link(home.filePath(prefix.mid(arrow + 2)), link));
            continue;
        }
        QVERIFY(TemporaryHome::makePrefix(home.filePath(prefix), withRegistry));
        if (holds) {
            const QString installation = TemporaryHome::installation(home.filePath(prefix));
            QVERIFY(TemporaryHome::makeInstallation(home.filePath(prefix)));
            // Done after makeInstallation(), because creating the files would set the folders'
            // times back to now.
            QVERIFY(setAge(installation, age));
            QVERIFY(setAge(installation + QStringLiteral("/Plates"), age));
        }
        --age;
    }
    if (!winePrefix.isEmpty())
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(winePrefix)));
    // Bottles' folder is looked for below this one, so it must be set before
    // Environment::current() reads the variables.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(dataHome)));

    // The environment is read at this call and passed in, so findStartPrefix() can also be given a
    // made-up one, as homeFromThePasswordDatabase() does.
    const StartPrefix start = Platform::Wine::findStartPrefix(
        TemporaryWinePrefix::installationFolder(), VexaConfigFile::path,
        Platform::Wine::Environment::current());
    QCOMPARE(start.path, home.filePath(expected));
    QCOMPARE(start.source, source);
    QStringList holdingPaths;
    for (const QString &prefix : holding)
        holdingPaths.append(home.filePath(prefix));
    QCOMPARE(start.holding, holdingPaths);

    // What the wizard's drive letters go through, from its start on.
    startRun();
    QCOMPARE(Platform::winePrefix(), home.filePath(expected));
    // The path goes through the drive link and not straight to drive_c: C:\x becomes
    // dosdevices/c:/x, with the letter in lower case and the backslash turned.
    QCOMPARE(Platform::nativePath(QStringLiteral("C:\\x")),
             home.filePath(expected) + QStringLiteral("/dosdevices/c:/x"));
}

// Takes the login from the same place as the search does, so the profile folders made here carry
// the name that the search will look for.
static QString login()
{
    return Platform::Wine::Environment::current().login;
}

// Line ends are CRLF, as in a Windows file, and PlateNames is empty. A rewritten file is
// recognised by the text that follows the equals sign.
static const QByteArray configBefore = "[General]\r\nPlateNames=\r\n";

// A prefix as a front end leaves it once the target software is installed and has run: Wine's
// shape, a Windows profile, the installation and its VEXA2.ini, written hoursAgo.
static bool makeFrontEndPrefix(const QString &prefix, const QString &profile, int hoursAgo = 1,
                               bool withRegistry = true)
{
    // The steps stop at the first failure, and the age comes last because writing the file sets
    // its time to now. withRegistry concerns the roaming folder in the profile's registry, not the
    // system.reg that makes a folder a prefix.
    return TemporaryHome::makePrefix(prefix) && TemporaryHome::makeInstallation(prefix)
        && TemporaryHome::makeProfile(prefix, profile, withRegistry)
        && TemporaryHome::writeConfigFile(prefix, profile, configBefore)
        && setAge(TemporaryHome::configFile(prefix, profile), hoursAgo);
}

// What a half-removed installation leaves behind: its folder without the plates, and the
// VEXA2.ini, written hoursAgo.
static bool makeLeftover(const QString &prefix, int hoursAgo)
{
    // The folder of the installation exists with Help in it but without plates. Callers give it a
    // newer VEXA2.ini than the real installation has, so it would win if the file's age alone
    // decided.
    return TemporaryHome::makePrefix(prefix)
        && QDir().mkpath(TemporaryHome::installation(prefix) + QStringLiteral("/Help"))
        && TemporaryHome::makeProfile(prefix, login())
        && TemporaryHome::writeConfigFile(prefix, login(), configBefore)
        && setAge(TemporaryHome::configFile(prefix, login()), hoursAgo);
}

static bool writeFile(const QString &path, const QByteArray &content)
{
    // Creates the missing parent folders, so rows can name a file deep below an empty home.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An existing file is replaced. Comparing the size catches a short write, and empty content
    // counts as written with 0 bytes.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A user.reg whose "AppData" shell folder is value, escaped as Wine writes it.
static bool writeAppData(const QString &prefix, const QByteArray &value)
{
    return writeFile(prefix + QStringLiteral("/user.reg"),
                     "WINE REGISTRY Version "
                     "2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                     "Shell Folders] 1\n\"AppData\"=\""
                         + value + "\"\n");
}

// A Lutris game file as Lutris writes it for a Wine game.
static QByteArray lutrisGame(const QString &prefix)
{
    // The prefix goes in without quotes. YAML takes a plain value up to the end of the line, so a
    // path with a space in it stays whole.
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

// Every VEXA2.ini below a folder, by where it really is, with its content.
static QMap<QString, QByteArray> configFiles(const QString &folder)
{
    // Keys are paths with links resolved, so a file reached both directly and through a link is
    // one entry. This lets the caller compare two snapshots and notice a link that was replaced by
    // a file.
    QMap<QString, QByteArray> files;
    // Hidden is needed for the folders as well as the files: most of these prefixes lie below
    // names with a leading dot, such as .local and .cxoffice.
    QDirIterator it(folder, { QStringLiteral("VEXA2.ini") }, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(QFileInfo(file.fileName()).canonicalFilePath(), file.readAll());
    }
    return files;
}

// Each row lays out a home as the front ends do, with the target software in one of their
// prefixes; a final operation must register the plates in the VEXA2.ini that the target software
// reads there, and in no other.
void WinePrefixTest::eachFrontEndsPrefixGetsThePlates_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("expected"); // the prefix chosen, below the home
    QTest::addColumn<QString>("config"); // the file rewritten, below the home; none if empty
    QTest::addColumn<QStringList>("others"); // other prefixes holding an installation

    const QString native = bottles + QStringLiteral("/VEXA");
    // The layout runs later, in the test function, when the variables of this function are gone.
    // The lambdas therefore capture the prefix by value.
    const auto own = [](const QString &prefix) {
        return Layout([prefix](const TemporaryHome &home) {
            return makeFrontEndPrefix(home.filePath(prefix), login());
        });
    };
    // Where the target software reads its file when the profile is named after the login. Prefixes
    // made by own() have it here.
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
    // The bottle lies outside the folders that Bottles uses by default, so data.yml is the only
    // thing that leads to it.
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
        // addRow() formats the name, which gives the two rows of this loop distinct names.
        QTest::addRow("Lutris, the game's folder's %s", inside)
            << Layout([prefix, game](const TemporaryHome &home) {
                   // The empty log lies beside the prefix: the game's folder has files of its own
                   // here and is not itself the prefix.
                   return writeFile(home.filePath(game + QStringLiteral("/lutris.log")), "")
                       && makeFrontEndPrefix(home.filePath(prefix), login());
               })
            << prefix << ownConfig(prefix) << QStringList();
    }
    // The folder has a space in its name and is in no usual place, so the prefix line of the game
    // file is what the search has to go by.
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
    // The prefix is written with a leading ~, which is no absolute path, so it has to be expanded
    // to the home before the folder can be looked at.
    QTest::newRow("Lutris, a game file in its data folder")
        << Layout([](const TemporaryHome &home) {
               return makeFrontEndPrefix(home.filePath(QStringLiteral("Apps/VEXA2")), login())
                   && writeFile(home.filePath(QStringLiteral(
                                    ".local/share/lutris/games/tessaron-vexa2-1712345678.yml")),
                                lutrisGame(QStringLiteral("~/Apps/VEXA2")));
           })
        << QStringLiteral("Apps/VEXA2") << ownConfig(QStringLiteral("Apps/VEXA2")) << QStringList();
    const QString crossOver = QStringLiteral(".cxoffice/VEXA2");
    // Like own(), with CrossOver's fixed profile name in place of the login. The age is spelled
    // out because the argument after it is needed.
    const auto bottle = [](const QString &prefix, bool withRegistry) {
        return Layout([prefix, withRegistry](const TemporaryHome &home) {
            return makeFrontEndPrefix(home.filePath(prefix), QStringLiteral("crossover"), 1,
                                      withRegistry);
        });
    };
    QTest::newRow("CrossOver") << bottle(crossOver, true) << crossOver << crossOverConfig(crossOver)
                               << QStringList();
    // With no word from the registry, the profile named crossover has to be found among the
    // folders in drive_c/users, although it is not named after the login.
    QTest::newRow("CrossOver, no roaming folder in the registry")
        << bottle(crossOver, false) << crossOver << crossOverConfig(crossOver) << QStringList();
    const QString crossOverFlatpak
        = QStringLiteral(".var/app/com.codeweavers.CrossOver/data/crossover/bottles/VEXA2");
    QTest::newRow("CrossOver as a Flatpak") << bottle(crossOverFlatpak, true) << crossOverFlatpak
                                            << crossOverConfig(crossOverFlatpak) << QStringList();

    // The leftover's VEXA2.ini is 1 hour old and the bottle's 48 hours. The bottle wins because
    // the leftover has no plates, and for the same reason the log must not list it as another
    // holder.
    QTest::newRow("a leftover in ~/.wine") << Layout([native](const TemporaryHome &home) {
        return makeLeftover(home.filePath(QStringLiteral(".wine")), 1)
            && makeFrontEndPrefix(home.filePath(native), login(), 48);
    }) << native << ownConfig(native) << QStringList();
    QTest::newRow("a leftover in a second bottle") << Layout([native](const TemporaryHome &home) {
        return makeLeftover(home.filePath(bottles + QStringLiteral("/VEXA-old")), 1)
            && makeFrontEndPrefix(home.filePath(native), login(), 48);
    }) << native << ownConfig(native) << QStringList();
    // The ages are 48, 1 and 24 hours, so the winner is neither the first nor the last found. The
    // two others are logged in the order of the search, not by age.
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
               // The game's plates changed 1 hour ago and the bottle's VEXA2.ini 48 hours ago.
               // Comparing these two times would choose the game; having the file chooses the
               // bottle.
               const QString fresh = home.filePath(game);
               return makeFrontEndPrefix(home.filePath(native), login(), 48)
                   && TemporaryHome::makePrefix(fresh) && TemporaryHome::makeInstallation(fresh)
                   && setAge(TemporaryHome::installation(fresh), 2)
                   && setAge(TemporaryHome::installation(fresh) + QStringLiteral("/Plates"), 1);
           })
        << native << ownConfig(native) << QStringList { game };
    // The game wins with changes 1 and 2 hours old against 48. The prefix is known but there is no
    // file to register plates in, so the expected file is empty and the run must report that it
    // found none.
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
               // Three files could be rewritten: the one in the login's profile, the one in
               // drive_c/outside and the one beside the prefix. As they exist with the same
               // content, a wrong choice shows up as a changed file.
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
               // The registry gives Users, the login and APPDATA in capitals while the folders on
               // disk are named users, the login as it is and AppData. The folders of the
               // installation are renamed so that they differ from the default folder as well.
               const QString prefix = home.filePath(native);
               const QString vendor = prefix + QStringLiteral("/drive_c/Program Files (x86)/QNT ");
               // The second rename has to follow the first, since its paths already contain the
               // new name VERIDALIS.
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
               // The link lies eight folders below the prefix, from drive_c down to VEXA2, so its
               // eight steps up end at the prefix, where real is. The new content must go into the
               // target: a file put in the link's place would appear as an extra entry in the
               // snapshot.
               const QString prefix = home.filePath(native);
               const QString config = TemporaryHome::configFile(prefix, login());
               return makeFrontEndPrefix(prefix, login())
                   && QDir(prefix).mkpath(QStringLiteral("real"))
                   && QDir().rename(config, prefix + QStringLiteral("/real/VEXA2.ini"))
                   && QFile::link(QStringLiteral("../../../../../../../../real/VEXA2.ini"), config);
           })
        << native << native + QStringLiteral("/real/VEXA2.ini") << QStringList();
}

// Compares all VEXA2.ini files in the home before and after a final operation. The expected one
// must have changed and the rest must be exactly as they were.
void WinePrefixTest::eachFrontEndsPrefixGetsThePlates()
{
    QFETCH(Layout, layout);
    QFETCH(QString, expected);
    QFETCH(QString, config);
    QFETCH(QStringList, others);

    TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(layout(home));
    const QMap<QString, QByteArray> before = configFiles(home.path());

    startRun();
    QCOMPARE(Platform::winePrefix(), home.filePath(expected));

    FileOperationsController controller;
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    QSignalSpy notFound(&controller, &FileOperationsController::couldNotFindVexaConfig);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    controller.setWorkingPath(TemporaryWinePrefix::installationFolder());
    controller.doFinalOperation();
    // A run ends with one of two signals: workComplete if a configuration file was rewritten,
    // couldNotFindVexaConfig if the row expects none.
    QCOMPARE(complete.count(), config.isEmpty() ? 0 : 1);
    QCOMPARE(notFound.count(), config.isEmpty() ? 1 : 0);

    // The log names the prefix, and the others that held an installation.
    QStringList expectedLog = { QStringLiteral("Wine prefix: ") + home.filePath(expected) };
    for (const QString &other : others)
        expectedLog.append(QStringLiteral("Other Wine prefix holding an installation: ")
                           + home.filePath(other));
    QStringList prefixLog;
    for (const QList<QVariant> &message : qAsConst(log)) {
        // Searching inside the text catches both kinds of line, "Wine prefix: " and "Other Wine
        // prefix holding an installation: ", and so checks their order too.
        if (message.constFirst().toString().contains(QLatin1String("Wine prefix")))
            prefixLog.append(message.constFirst().toString());
    }
    QCOMPARE(prefixLog, expectedLog);

    QMap<QString, QByteArray> after = configFiles(home.path());
    if (!config.isEmpty()) {
        // The keys of the snapshot have their links resolved, so the expected path needs the same
        // before it can be looked up.
        const QString rewritten = QFileInfo(home.filePath(config)).canonicalFilePath();
        QVERIFY2(after.value(rewritten).startsWith("[General]\r\nPlateNames=R27N-01 - "),
                 after.value(rewritten).constData());
        // The rewritten file gets its old content back in the map. After that the two maps must be
        // equal, which shows in one comparison that no other file was changed, added or removed.
        after[rewritten] = before.value(rewritten);
    }
    QCOMPARE(after, before);
}

// Each row puts something in the home that is not what a front end writes, beside a bottle that
// holds the installation. The search must pass over it, at once and without reading it whole.
void WinePrefixTest::searchPassesOverHostileFiles_data()
{
    QTest::addColumn<Layout>("layout");
    // Empty where the run must have no roaming folder.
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
               // With the 6 characters before the brackets this makes 1048575 bytes, one below 1
               // MiB, so a limit of 1 MiB on the size does not rule the file out.
               const QByteArray flow = "game: " + QByteArray(1024 * 1024 - 7, '[');
               QByteArray block;
               // A line at depth d takes d + 3 bytes, so the loop ends after 1445 lines with
               // 1047625 bytes. Stopping 1500 bytes early leaves room for the last line and keeps
               // the file below 1 MiB.
               for (int depth = 0; block.size() < 1024 * 1024 - 1500; ++depth)
                   block += QByteArray(depth, ' ') + "a:\n";
               bool written
                   = writeFile(home.filePath(lutrisGames + QStringLiteral("block.yml")), block);
               // The &= operator does not stop at a failure: the remaining files are still
               // written, and one failed write makes the result false.
               for (int i = 0; i < 40; ++i)
                   written &= writeFile(
                       home.filePath(lutrisGames + QStringLiteral("flow%1.yml").arg(i)), flow);
               return written;
           })
        << profile;
    // Each one is valid YAML, and takes the parser a fifth of a second.
    QTest::newRow("fifty Lutris game files of 1 MiB")
        << Layout([lutrisGames](const TemporaryHome &home) {
               // The keys are numbered to be distinct, and the file ends just above 1000000 bytes,
               // which is below 1 MiB. At a fifth of a second each, fifty files would take about
               // 10 seconds, more than the 3 the test allows.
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
               // The file names a prefix that does hold an installation, with a VEXA2.ini newer
               // than the bottle's. If the file were read after all, that prefix would win and the
               // test would notice.
               return writeFile(home.filePath(lutrisGames + QStringLiteral("large.yml")),
                                lutrisGame(home.filePath(QStringLiteral("Apps/VEXA2")))
                                    + "notes: " + QByteArray(1024 * 1024, 'x') + "\n")
                   && makeFrontEndPrefix(home.filePath(QStringLiteral("Apps/VEXA2")), login(), 0);
           })
        << profile;
    QTest::newRow("Bottles' data.yml a named pipe") << Layout([](const TemporaryHome &home) {
        const QString data = home.filePath(QStringLiteral(".local/share/bottles/data.yml"));
        // Opening a named pipe for reading blocks until someone writes to it, so an ordinary open
        // would hang the start. The folder for it exists because the test makes the bottle before
        // it runs the layout.
        return mkfifo(QFile::encodeName(data).constData(), 0600) == 0;
    }) << profile;
    // The profile folder of the login is taken instead of the registry's word.
    QTest::newRow("user.reg one line of 2 MiB") << Layout([](const TemporaryHome &home) {
        // The value itself is well-formed and would name C:\elsewhere, so the expected profile
        // folder shows that the overlong line was not used.
        return writeAppData(home.filePath(bottles + QStringLiteral("/VEXA")),
                            "C:\\\\elsewhere\\\\" + QByteArray(2 * 1024 * 1024, 'x'));
    }) << profile;
    QTest::newRow("user.reg a named pipe") << Layout([](const TemporaryHome &home) {
        const QString registry = home.filePath(bottles + QStringLiteral("/VEXA/user.reg"));
        // mkfifo() fails if the name exists, so the user.reg made with the bottle is removed
        // first.
        return QFile::remove(registry)
            && mkfifo(QFile::encodeName(registry).constData(), 0600) == 0;
    }) << profile;
    // The value stands for \\tmp\AppData\Roaming, which has no drive letter and so no place in the
    // prefix. Here the profile folder is not taken instead: the location must be empty.
    QTest::newRow("a network path as the roaming folder") << Layout([](const TemporaryHome &home) {
        return writeAppData(home.filePath(bottles + QStringLiteral("/VEXA")),
                            "\\\\\\\\tmp\\\\AppData\\\\Roaming");
    }) << QString();
}

void WinePrefixTest::searchPassesOverHostileFiles()
{
    QFETCH(Layout, layout);
    QFETCH(QString, roaming);

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    // Made before the row's layout, because some rows replace or add files in this bottle's
    // folders.
    QVERIFY(makeFrontEndPrefix(bottle, login(), 1));
    QVERIFY(layout(home));

    // A search takes milliseconds; parsing all of the files below took 13 s, before the first
    // frame.
    QElapsedTimer timer;
    // Started after the layout, so that writing many megabytes does not count.
    timer.start();
    startRun();
    // Asked for within the measured time, so that the rows about user.reg are held to the same
    // limit as those about game files.
    const QString location = Platform::roamingAppDataLocation();
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(Platform::winePrefix(), bottle);
    // The 3 stands for the length of "C:/". Only the beginning is compared, because a location may
    // go on below the roaming folder. For an empty expectation the first three characters must be
    // empty, so the whole location is.
    QCOMPARE(location.left(roaming.size() + 3),
             roaming.isEmpty() ? QString() : QStringLiteral("C:/") + roaming);
}

// Wine refuses a prefix that another user owns, and so must the search: here root's prefix in a
// games folder that root shares with the user holds an installation whose VEXA2.ini is newer.
void WinePrefixTest::skipsPrefixesOfOtherUsers()
{
    static const char sharedVariable[] = "PLATEIMPORTER_TEST_SHARED_GAMES";
    // The test has two halves. Root builds the shared folder and runs this same function again
    // without root's rights; that second run finds the folder through the variable and does the
    // checking.
    if (Unprivileged::isRoot()) {
        // The folder is deleted when this object goes out of scope, so it has to live until the
        // second run is over.
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const QString rootsPrefix = shared.filePath(QStringLiteral("Games/vexa2"));
        QVERIFY(makeFrontEndPrefix(rootsPrefix, QStringLiteral("root"), 0));
        // QTemporaryDir makes a folder that only its owner may enter. Without these permissions
        // the second run could not see the prefix at all and would pass for the wrong reason.
        QVERIFY(QFile::setPermissions(shared.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther));
        qputenv(sharedVariable, QFile::encodeName(shared.filePath(QStringLiteral("Games"))));
        bool passed = false;
        QString output;
        Unprivileged::rerunUnprivileged(QTest::currentTestFunction(), &passed, &output);
        qunsetenv(sharedVariable);
        QVERIFY2(passed, qPrintable(output));
        return;
    }
    const QString sharedGames = qEnvironmentVariable(sharedVariable);
    // Without root and without the variable nobody has prepared a prefix of another user, so there
    // is nothing to test.
    if (sharedGames.isEmpty())
        QSKIP("Only root can make a prefix that another user owns");

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(makeFrontEndPrefix(bottle, login(), 48));
    QVERIFY(QFile::link(sharedGames, home.filePath(QStringLiteral("Games"))));
    // Shows that the other user's prefix can be read and has the right shape. Its owner is then
    // the reason why the search below leaves it out.
    QVERIFY(Platform::Wine::isPrefix(home.filePath(QStringLiteral("Games/vexa2"))));

    startRun();
    QCOMPARE(Platform::winePrefix(), bottle);
    // The skipped prefix must not be listed as another holder either.
    QCOMPARE(Platform::winePrefixesHoldingInstallation(), QStringList { bottle });
}

// Every entry below a folder with its bytes, owner, group and permissions.
static QMap<QString, QString> ownedSnapshot(const QString &folder)
{
    // The texts read "owner:group permissions bytes", the last two in hexadecimal, so comparing
    // two maps shows a changed file as well as a changed owner. Times are not recorded, and
    // neither is the folder itself.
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
        // isFile() follows links, so links need their own check. Their target may lie outside the
        // folder and is not read through them.
        if (info.isFile() && !info.isSymLink()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            facts += QString::fromLatin1(file.readAll().toHex());
        }
        entries.insert(path, facts);
    }
    return entries;
}

static bool giveToNobody(const QString &folder)
{
    // lchown() changes a link itself. Following it, as chown() does, could hand over files outside
    // the prefix, since drive links may lead anywhere.
    bool given = lchown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        given &= lchown(QFile::encodeName(it.next()).constData(), 65534, 65534) == 0;
    return given;
}

void WinePrefixTest::writesNothingIntoAPrefixOfAnotherUser_data()
{
    QTest::addColumn<QString>("prefix"); // below the home, owned by nobody
    QTest::addColumn<bool>("fromEnvironment"); // $WINEPREFIX names it
    QTest::addColumn<bool>("picked"); // its installation folder picked with "Change"

    const QString other = bottles + QStringLiteral("/Other");
    // What "sudo -E" gives: root's process, another user's prefix.
    QTest::newRow("$WINEPREFIX") << other << true << false;
    // HOME left as the user's own.
    QTest::newRow("~/.wine") << QStringLiteral(".wine") << false << false;
    // The search passes over this prefix, as skipsPrefixesOfOtherUsers() shows, so the refusal can
    // arise only when the folder is handed to the controller.
    QTest::newRow("a folder picked in it") << other << false << true;
}

// Wine refuses to run in a prefix of another user's. Files that root wrote there would belong to
// root, and the target software, running as that user, could not replace them: the run must fail
// before anything in the prefix changes, and say why.
void WinePrefixTest::writesNothingIntoAPrefixOfAnotherUser()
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
    // A plate file that is already there gives the upgrade something it could change, so the test
    // covers existing files and not just new ones.
    QVERIFY(writeFile(TemporaryHome::installation(others)
                          + QStringLiteral("/Plates/R27V-02-0201.PlateDefinition"),
                      "withdrawn"));
    // Comes after the last file is written, because files made later would belong to root.
    QVERIFY(giveToNobody(others));
    if (fromEnvironment)
        qputenv("WINEPREFIX", QFile::encodeName(others));
    // Taken once the owner has changed, so the comparison at the end also catches a file that went
    // back to root.
    const QMap<QString, QString> before = ownedSnapshot(others);

    startRun();
    const QString folder = picked ? TemporaryHome::chooserForm(TemporaryHome::installation(others))
                                  : TemporaryWinePrefix::installationFolder();
    FileOperationsController controller;
    QSignalSpy log(&controller, &FileOperationsController::logText);
    QSignalSpy failed(&controller, &FileOperationsController::installationFail);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    QSignalSpy notFound(&controller, &FileOperationsController::couldNotFindVexaConfig);
    // With a file and its text queued the run has something to write. An empty run could leave the
    // prefix unchanged without any refusal.
    controller.addFile(QStringLiteral("\\Plates\\R27K-04-0201.PlateDefinition"),
                       QStringLiteral(":/assets/PlateDefinitions/R27K-04-0201.PlateDefinition"));
    controller.addEnableText(
        QStringLiteral("R27K-04 - Plate/Manifold KR/R27K-04-0201.PlateDefinition"));
    controller.setWorkingPath(folder);
    controller.setTotalOperations(2);
    // Upgrade and copy are both started, as in a full run. Neither may write, and together they
    // must report the failure once.
    controller.upgradeFiles();
    controller.beginNextFileCopy();

    QCOMPARE(failed.count(), 1);
    // A refused run ends with neither of the signals for a finished final operation.
    QCOMPARE(complete.count() + notFound.count(), 0);
    // The failure page names the folder that was not written.
    QCOMPARE(controller.currentFile(), folder);
    const QString refusal = QStringLiteral("The Wine prefix ") + others
        + QStringLiteral(" belongs to another user; start the wizard as that user");
    QCOMPARE(Platform::winePrefixRefusal(), refusal);
    QStringList messages;
    for (const QList<QVariant> &message : qAsConst(log))
        messages.append(message.constFirst().toString());
    QVERIFY2(messages.contains(refusal), qPrintable(messages.join(QLatin1Char('\n'))));
    // The reason is logged on its own and again at the end of the closing line, together with the
    // folder as the caller gave it.
    QCOMPARE(messages.constLast(),
             QStringLiteral("FAIL: nothing installed in ") + folder + QStringLiteral(": ")
                 + refusal);
    QCOMPARE(ownedSnapshot(others), before);
}

void WinePrefixTest::roamingFolder_data()
{
    // The folders below the prefix's drive_c/users, and its user.reg, if any.
    QTest::addColumn<QStringList>("profiles");
    // Null means that no user.reg is written, which the test tells apart with isNull().
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QString>("expected");

    // The section header as it stands in the file, where backslashes are doubled; C++ doubles them
    // once more.
    const QByteArray key
        = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n";
    const QStringList crossOver = { QStringLiteral("Public"), QStringLiteral("crossover") };
    QTest::newRow("the registry names it")
        << crossOver << key + "\"AppData\"=\"C:\\\\users\\\\crossover\\\\AppData\\\\Roaming\"\n"
        << QStringLiteral("C:/users/crossover/AppData/Roaming");
    // The drive and the folder names are taken as they are, though neither is among the profiles
    // on disk. The backslashes become slashes.
    QTest::newRow("on another drive, under an older name")
        << crossOver << key + "\"AppData\"=\"D:\\\\Profiles\\\\crossover\\\\Application Data\"\n"
        << QStringLiteral("D:/Profiles/crossover/Application Data");
    // Wine writes four digits where a hexadecimal digit follows.
    QTest::newRow("names outside ASCII, as Wine escapes them")
        << crossOver
        << key
            + "\"appdata\"=\"C:\\\\users\\\\J\\xfcrgen "
              "\\\"Ren\\x00e9e\\\"\\\\AppData\\\\Roaming\"\n"
        << QStringLiteral("C:/users/Jürgen \"Renée\"/AppData/Roaming");
    // The right section holds only Cache, while AppData appears in the section before it and in
    // User Shell Folders after it. Both have to be ignored, which leaves the profiles on disk, and
    // crossover is the only one beside Public.
    QTest::newRow("the value of another key does not count")
        << crossOver
        << QByteArray("[Volatile Environment] 1\n\"AppData\"=\"C:\\\\elsewhere\"\n") + key
            + "\"Cache\"=\"C:\\\\x\"\n\n"
              "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell "
              "Folders] 1\n\"AppData\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Roaming\"\n"
        << QStringLiteral("C:/users/crossover/AppData/Roaming");
    // The login in this test is alice. Her folder exists, so it is preferred to crossover.
    QTest::newRow("no registry: the login's profile")
        << QStringList { QStringLiteral("Public"), QStringLiteral("crossover"),
                         QStringLiteral("alice") }
        << QByteArray() << QStringLiteral("C:/users/alice/AppData/Roaming");
    // Public is shared by the users of a prefix and is not a candidate, so one profile remains and
    // is taken without matching the login.
    QTest::newRow("no registry: the only other profile")
        << crossOver << QByteArray() << QStringLiteral("C:/users/crossover/AppData/Roaming");
    // With two candidates there is no telling which is meant, so the login's name is used although
    // no such folder exists.
    QTest::newRow("no registry, two other profiles: the login's")
        << QStringList { QStringLiteral("bob"), QStringLiteral("crossover") } << QByteArray()
        << QStringLiteral("C:/users/alice/AppData/Roaming");
    QTest::newRow("no profiles yet: the login's")
        << QStringList() << QByteArray() << QStringLiteral("C:/users/alice/AppData/Roaming");
}

// Calls roamingFolder() on a bare folder with a fixed login, so the result does not depend on who
// runs the test.
void WinePrefixTest::roamingFolder()
{
    QFETCH(QStringList, profiles);
    QFETCH(QByteArray, registry);
    QFETCH(QString, expected);

    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    // For an empty list not even drive_c/users is created, which covers a prefix without profiles.
    for (const QString &profile : profiles)
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("drive_c/users/") + profile));
    if (!registry.isNull())
        QVERIFY(writeFile(prefix.filePath(QStringLiteral("user.reg")),
                          "WINE REGISTRY Version 2\n\n" + registry));
    QCOMPARE(Platform::Wine::roamingFolder(prefix.path(), QStringLiteral("alice")), expected);
}

// Tests and scripts change the home between runs; what was found for one run must not stick.
void WinePrefixTest::discoveryFollowsTheHomeOfTheRun()
{
    // Starts with the environment the process already has, so that there is an earlier result
    // which the next start has to replace.
    startRun();
    QString firstBottle;
    {
        // The inner block ends the first home's life before the second one is made, so the two
        // runs have different homes.
        TemporaryHome home;
        QVERIFY(home.isValid());
        firstBottle = home.filePath(bottles + QStringLiteral("/VEXA"));
        QVERIFY(TemporaryHome::makePrefix(firstBottle));
        QVERIFY(TemporaryHome::makeInstallation(firstBottle));
        startRun();
        QCOMPARE(Platform::winePrefix(), firstBottle);
    }
    TemporaryHome home;
    QVERIFY(home.isValid());
    startRun();
    // The second home is still empty. Any other answer would be left over from the first one.
    QCOMPARE(Platform::winePrefix(), home.filePath(QStringLiteral(".wine")));

    // The environment and the disk count as they were when the run started, until the next start.
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(TemporaryHome::makePrefix(bottle));
    QVERIFY(TemporaryHome::makeInstallation(bottle));
    qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("p"))));
    // A bottle with an installation and $WINEPREFIX have both been added by now, and either would
    // change the result of a new search. The old answer shows that none was made.
    QCOMPARE(Platform::winePrefix(), home.filePath(QStringLiteral(".wine")));
    startRun();
    // The folder p was never created: $WINEPREFIX is taken at its word.
    QCOMPARE(Platform::winePrefix(), home.filePath(QStringLiteral("p")));
    qunsetenv("WINEPREFIX");
    startRun();
    // With the variable gone, the bottle that was added earlier is found at last.
    QCOMPARE(Platform::winePrefix(), bottle);
}

// Wine takes the home folder from the password database when HOME is unset, and so must the
// search, or ~/.wine would become "//.wine".
void WinePrefixTest::homeFromThePasswordDatabase()
{
    TemporaryHome home;
    qunsetenv("HOME");
    // The entry belongs to the C library and is not freed. It is null for a user without an entry,
    // which the next line rules out.
    const passwd *entry = getpwuid(getuid());
    QVERIFY(entry);
    QCOMPARE(Platform::Wine::Environment::current().home,
             QDir::cleanPath(QFile::decodeName(entry->pw_dir)));

    // Filled by hand, since a test cannot make / the home of its user. The data and configuration
    // folders point into the empty temporary home, which keeps front ends installed on this
    // machine out of the search.
    Platform::Wine::Environment environment;
    environment.home = QStringLiteral("/");
    environment.dataHome = home.filePath(QStringLiteral(".local/share"));
    environment.configHome = home.filePath(QStringLiteral(".config"));
    // Joining / and .wine with another slash would give "//.wine", so this root home is the case
    // that needs care.
    QCOMPARE(Platform::Wine::findStartPrefix(TemporaryWinePrefix::installationFolder(),
                                             VexaConfigFile::path, environment)
                 .path,
             QStringLiteral("/.wine"));
}

// Sets up an application object without a GUI, so the tests also run where there is no display.
QTEST_GUILESS_MAIN(WinePrefixTest)
#include "wineprefixtest.moc"
