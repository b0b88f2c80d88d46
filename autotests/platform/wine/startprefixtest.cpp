/*
 * Checks which prefix a run starts in and which prefixes it reports as holding the installation.
 * The first test hands made-up candidates to the choice alone. The second lays out prefixes on
 * disk and sends them through search and choice, then through a whole run. The third checks
 * ownership and needs two processes, one as root to make the prefix and one without its rights to
 * search. The search takes its input from environment variables, so these must be set before
 * Environment::current() is called.
 */
#include "platform/wine/startprefix.h"

#include "platform/wine/environment.h"
#include "platform/wine/prefix.h"
#include "prefixfixtures.h"
#include "temporaryhome.h"
#include "testtarget.h"
#include "unprivileged.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PrefixFixtures;
using Platform::Wine::Candidate;
using Platform::Wine::StartPrefix;

// QTest keeps row values as meta-types, so both types must be declared before addColumn and QFETCH
// use them. The declaration of Candidate also serves QVector<Candidate>.
Q_DECLARE_METATYPE(StartPrefix::Source)
Q_DECLARE_METATYPE(Candidate)

class StartPrefixTest : public QObject
{
    Q_OBJECT

private slots:
    void chooseStartPrefix_data();
    void chooseStartPrefix();
    void findsThePrefixThatHoldsTheInstallation_data();
    void findsThePrefixThatHoldsTheInstallation();
    void skipsPrefixesOfOtherUsers();
};

void StartPrefixTest::chooseStartPrefix_data()
{
    QTest::addColumn<QString>("environment");
    // A candidate holds its prefix, the time its VEXA2.ini changed and the time its installation
    // changed, in that order. Their order in the vector is the order in which they were found, and
    // it settles ties.
    QTest::addColumn<QVector<Candidate>>("holding");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<StartPrefix::Source>("source");

    const QString home = QStringLiteral("/h/.wine");
    const QString env = QStringLiteral("/p");
    const QString lutris = QStringLiteral("/h/Games/vexa");
    const QString crossOver = QStringLiteral("/h/.cxoffice/V");
    const QDateTime earlier(QDate(2024, 3, 1), QTime(9, 0));
    // One second is the difference that must decide. The rows with 999 and 500 milliseconds check
    // that a smaller one does not.
    const QDateTime later = earlier.addSecs(1);
    // A null time stands for something that is not there, such as a prefix without a VEXA2.ini.
    const QDateTime none;
    const QVector<Candidate> one = { { lutris, none, none } };
    // The environment decides the path, but the candidate is still reported in start.holding, as
    // the test function compares that list in every row.
    QTest::newRow("$WINEPREFIX wins over an installation")
        << env << one << env << StartPrefix::FromEnvironment;
    QTest::newRow("one prefix holds it")
        << QString() << one << lutris << StartPrefix::OnlyPrefixHoldingIt;
    // The installation times point the other way: Lutris has the later installation and CrossOver
    // the later VEXA2.ini. A choice by installation would therefore fail this row.
    QTest::newRow("several: the VEXA2.ini changed last")
        << QString()
        << QVector<Candidate> { { lutris, earlier, later }, { crossOver, later, earlier } }
        << crossOver << StartPrefix::MostRecentlyUsed;
    // The winner comes first here and second in the row above, so a rule that went by position
    // alone would fail one of them.
    QTest::newRow("several: the VEXA2.ini changed last, found first")
        << QString() << QVector<Candidate> { { home, later, none }, { crossOver, earlier, none } }
        << home << StartPrefix::MostRecentlyUsed;
    QTest::newRow("VEXA2.ini changed at the same time: the first found")
        << QString() << QVector<Candidate> { { lutris, later, none }, { crossOver, later, none } }
        << lutris << StartPrefix::MostRecentlyUsed;
    // The second file is 999 ms newer, and still the first one found is kept.
    QTest::newRow("VEXA2.ini changed less than a second apart: the first found")
        << QString()
        << QVector<Candidate> { { lutris, earlier, none },
                                { crossOver, earlier.addMSecs(999), none } }
        << lutris << StartPrefix::MostRecentlyUsed;
    // The installation without a VEXA2.ini is a whole day newer than later, yet it loses.
    // Installation times count only between candidates that are equal in their VEXA2.ini.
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
    // With no candidates the default prefix is returned. Only the source tells this from a default
    // prefix that does hold the installation.
    QTest::newRow("none") << QString() << QVector<Candidate>() << home
                          << StartPrefix::NoInstallationFound;
}

void StartPrefixTest::chooseStartPrefix()
{
    QFETCH(QString, environment);
    QFETCH(QVector<Candidate>, holding);
    QFETCH(QString, expected);
    QFETCH(StartPrefix::Source, source);

    const StartPrefix start
        = Platform::Wine::chooseStartPrefix(environment, QStringLiteral("/h/.wine"), holding);
    QCOMPARE(start.path, expected);
    QCOMPARE(start.source, source);
    QStringList holdingPaths;
    for (const Candidate &candidate : holding)
        holdingPaths.append(candidate.prefix);
    // The losers are reported too, and in the order given: the choice must neither sort the list
    // nor move the winner to the front.
    QCOMPARE(start.holding, holdingPaths);
}

void StartPrefixTest::findsThePrefixThatHoldsTheInstallation_data()
{
    // Prefixes below the home: "+" in front holds an installation, "-" has no system.reg, and
    // "name->target" is a link to another prefix. Installations are changed in the order given.
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QString>("winePrefix"); // $WINEPREFIX below the home, or unset
    QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME below the home
    QTest::addColumn<QString>("expected");
    QTest::addColumn<StartPrefix::Source>("source");
    QTest::addColumn<QStringList>("holding");

    const QString none;
    const QString share = QStringLiteral(".local/share");
    const QString wine = QStringLiteral(".wine");
    const QString native = bottles + QStringLiteral("/VEXA");
    const QString lutris = QStringLiteral("Games/tessaron-vexa2");
    const QString crossOver = QStringLiteral(".cxoffice/VEXA2");

    QTest::newRow("no prefix at all") << QStringList() << none << share << wine
                                      << StartPrefix::NoInstallationFound << QStringList();
    QTest::newRow("only ~/.wine, without the installation")
        << QStringList { wine } << none << share << wine << StartPrefix::NoInstallationFound
        << QStringList();
    // The bottle is a prefix without the installation, so it is not in the holding list and does
    // not turn the source into MostRecentlyUsed.
    QTest::newRow("only ~/.wine holds it")
        << QStringList { QLatin1Char('+') + wine, native } << none << share << wine
        << StartPrefix::OnlyPrefixHoldingIt << QStringList { wine };
    // Two entries get the ages 2 and 1 hours, so the bottle, being last, has the newer
    // installation.
    QTest::newRow("~/.wine holds it, and so does a bottle changed later")
        << QStringList { QLatin1Char('+') + wine, QLatin1Char('+') + native } << none << share
        << native << StartPrefix::MostRecentlyUsed << QStringList { wine, native };
    // Bottles are looked for below XDG_DATA_HOME, here data/bottles/bottles, and not below a fixed
    // .local/share.
    QTest::newRow("Bottles with its own XDG_DATA_HOME")
        << QStringList { QStringLiteral("+data/bottles/bottles/VEXA") } << none
        << QStringLiteral("data") << QStringLiteral("data/bottles/bottles/VEXA")
        << StartPrefix::OnlyPrefixHoldingIt
        << QStringList { QStringLiteral("data/bottles/bottles/VEXA") };
    QTest::newRow("one of two bottles holds it")
        << QStringList { bottles + QStringLiteral("/Games"), QLatin1Char('+') + native } << none
        << share << native << StartPrefix::OnlyPrefixHoldingIt << QStringList { native };
    // The holding list follows the order of the search and not that of creation: CrossOver's
    // prefix is made first, but the bottle is listed first.
    QTest::newRow("several front ends")
        << QStringList { QLatin1Char('+') + crossOver, QLatin1Char('+') + native } << none << share
        << native << StartPrefix::MostRecentlyUsed << QStringList { native, crossOver };
    // Both marks are used, plus before minus. The installation is there, but without system.reg
    // the folder does not count as a prefix.
    QTest::newRow("a bottle-shaped folder without system.reg")
        << QStringList { QStringLiteral("+-") + native } << none << share << wine
        << StartPrefix::NoInstallationFound << QStringList();
    // The link and the bottle are one folder and must count once. Counted twice, the source would
    // be MostRecentlyUsed. The path reported is the bottle's own and not the link's.
    QTest::newRow("one bottle, also linked from ~/Games")
        << QStringList { QLatin1Char('+') + native, lutris + QLatin1String("->") + native } << none
        << share << native << StartPrefix::OnlyPrefixHoldingIt << QStringList { native };
    // The bottle holds an installation, yet the holding list is empty: with $WINEPREFIX set,
    // findStartPrefix reports no others. This differs from chooseStartPrefix, which passes on
    // whatever candidates it is given.
    QTest::newRow("$WINEPREFIX wins")
        << QStringList { QLatin1Char('+') + native, QStringLiteral("elsewhere") }
        << QStringLiteral("elsewhere") << share << QStringLiteral("elsewhere")
        << StartPrefix::FromEnvironment << QStringList();
}

void StartPrefixTest::findsThePrefixThatHoldsTheInstallation()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, winePrefix);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);
    QFETCH(StartPrefix::Source, source);
    QFETCH(QStringList, holding);

    TemporaryHome home;
    QVERIFY(home.isValid());
    // Ages count down in hours from the number of entries, so three entries would get 3, 2 and 1.
    // Later entries are thus newer by far more than the second that the choice needs, however fast
    // the loop runs.
    int age = prefixes.size();
    for (QString prefix : prefixes) {
        // The marks are cut off one at a time, so "+-name" first sets holds, then clears
        // withRegistry, and leaves the name. The loop variable is a copy because it is cut here.
        const bool holds = prefix.startsWith(QLatin1Char('+'));
        prefix.remove(0, holds ? 1 : 0);
        const bool withRegistry = !prefix.startsWith(QLatin1Char('-'));
        prefix.remove(0, withRegistry ? 0 : 1);
        const int arrow = prefix.indexOf(QLatin1String("->"));
        if (arrow >= 0) {
            // The text before the arrow is the link and the text after it the target. The link's
            // parent folder may not exist yet and is made first. A link has no age of its own, so
            // the count stays as it is.
            const QString link = home.filePath(prefix.left(arrow));
            QVERIFY(QDir().mkpath(QFileInfo(link).path()));
            QVERIFY(QFile::link(home.filePath(prefix.mid(arrow + 2)), link));
            continue;
        }
        QVERIFY(TemporaryHome::makePrefix(home.filePath(prefix), withRegistry));
        if (holds) {
            const QString installation = TemporaryHome::installation(home.filePath(prefix));
            QVERIFY(TemporaryHome::makeInstallation(home.filePath(prefix)));
            // The ages are set after makeInstallation, because creating entries in a folder renews
            // its time. Plates gets the same age as the folder, or it would keep the present time
            // and look newer than intended.
            QVERIFY(setAge(installation, age));
            QVERIFY(setAge(installation + QStringLiteral("/Plates"), age));
        }
        --age;
    }
    if (!winePrefix.isEmpty())
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(winePrefix)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(dataHome)));

    // The environment is read here, after the variables above have been set. Read any earlier, it
    // would miss them.
    const StartPrefix start = Platform::Wine::findStartPrefix(
        TestTarget::targetSoftware(), Platform::Wine::Environment::current());
    QCOMPARE(start.path, home.filePath(expected));
    QCOMPARE(start.source, source);
    QStringList holdingPaths;
    for (const QString &prefix : holding)
        holdingPaths.append(home.filePath(prefix));
    QCOMPARE(start.holding, holdingPaths);

    // What the wizard's drive letters go through, from its start on.
    const Platform::RunContext run = startRun();
    // startRun searches again by itself and must reach the same prefix, so that C:\x leads to
    // dosdevices/c:/x in it.
    QCOMPARE(run.winePrefix(), home.filePath(expected));
    QCOMPARE(run.nativePath(QStringLiteral("C:\\x")),
             home.filePath(expected) + QStringLiteral("/dosdevices/c:/x"));
}

// Wine refuses a prefix that another user owns, and so must the search: here root's prefix in a
// games folder that root shares with the user holds an installation whose VEXA2.ini is newer.
void StartPrefixTest::skipsPrefixesOfOtherUsers()
{
    // Carries the path of the shared folder from root's process to the rerun. There it also shows
    // that root has prepared the prefix.
    static const char sharedVariable[] = "PLATEIMPORTER_TEST_SHARED_GAMES";
    if (Unprivileged::isRoot()) {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const QString rootsPrefix = shared.filePath(QStringLiteral("Games/vexa2"));
        QVERIFY(makeFrontEndPrefix(rootsPrefix, QStringLiteral("root"), 0));
        // QTemporaryDir gives access to its owner alone. Others need read and execute permission
        // to reach the prefix below it, but get no write permission.
        QVERIFY(QFile::setPermissions(shared.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther));
        qputenv(sharedVariable, QFile::encodeName(shared.filePath(QStringLiteral("Games"))));
        bool passed = false;
        QString output;
        // Only this test function is run again. The shared folder lives until the end of this
        // block, so it is still there during the rerun.
        Unprivileged::rerunUnprivileged(QTest::currentTestFunction(), &passed, &output);
        // This comes before the check, because QVERIFY2 returns on failure and would leave the
        // variable set for later tests.
        qunsetenv(sharedVariable);
        QVERIFY2(passed, qPrintable(output));
        // Root stops here. The checks below are meant for the rerun, whose user does not own the
        // prefix.
        return;
    }
    const QString sharedGames = qEnvironmentVariable(sharedVariable);
    // Reached when an ordinary user starts the test directly: no root process has made a prefix of
    // its own.
    if (sharedGames.isEmpty())
        QSKIP("Only root can make a prefix that another user owns");

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    // This VEXA2.ini is 48 hours old and root's was just written. If ownership were not checked,
    // root's prefix would win as the one used last.
    QVERIFY(makeFrontEndPrefix(bottle, login(), 48));
    QVERIFY(QFile::link(sharedGames, home.filePath(QStringLiteral("Games"))));
    // Makes sure that root's prefix can be reached through the link and is recognised as a prefix.
    // Otherwise the test would also pass if the search simply could not see it.
    QVERIFY(Platform::Wine::isPrefix(home.filePath(QStringLiteral("Games/vexa2"))));

    const Platform::RunContext run = startRun();
    QCOMPARE(run.winePrefix(), bottle);
    // Root's prefix must be missing from the holding list as well, and not merely lose the choice.
    QCOMPARE(run.winePrefixesHoldingInstallation(), QStringList { bottle });
}

QTEST_GUILESS_MAIN(StartPrefixTest)
#include "startprefixtest.moc"
