#include "platform/wineprefix.h"

#include "platform/platformpaths.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

using Platform::Wine::StartPrefix;

Q_DECLARE_METATYPE(StartPrefix::Source)

static const QString bottles = QStringLiteral(".local/share/bottles/bottles");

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
    void discoveryFollowsTheHomeOfTheRun();
};

void WinePrefixTest::prefixContaining_data()
{
    QTest::addColumn<QStringList>("prefixes"); // the folders that are prefixes
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QStringList bottle = { QStringLiteral("/h/b") };
    QTest::newRow("through drive_c")
        << bottle << QStringLiteral("/h/b/drive_c/Program Files (x86)/V") << QStringLiteral("/h/b");
    QTest::newRow("drive_c itself")
        << bottle << QStringLiteral("/h/b/drive_c") << QStringLiteral("/h/b");
    QTest::newRow("through a drive link")
        << bottle << QStringLiteral("/h/b/dosdevices/d:/V") << QStringLiteral("/h/b");
    QTest::newRow("through an upper-case drive link")
        << bottle << QStringLiteral("/h/b/dosdevices/Z:/home/u") << QStringLiteral("/h/b");
    QTest::newRow("dot segments and doubled slashes")
        << bottle << QStringLiteral("/h//x/../b/./drive_c/V/") << QStringLiteral("/h/b");
    QTest::newRow("not through drive_c or a drive link")
        << bottle << QStringLiteral("/h/b/users/V") << QString();
    QTest::newRow("dosdevices without a drive")
        << bottle << QStringLiteral("/h/b/dosdevices") << QString();
    QTest::newRow("a device that is no drive")
        << bottle << QStringLiteral("/h/b/dosdevices/com1/V") << QString();
    QTest::newRow("a name that only begins like drive_c")
        << bottle << QStringLiteral("/h/b/drive_c2/V") << QString();
    QTest::newRow("the prefix folder itself") << bottle << QStringLiteral("/h/b") << QString();
    QTest::newRow("a copy of drive_c outside any prefix")
        << bottle << QStringLiteral("/h/copy/drive_c/V") << QString();
    QTest::newRow("a copy of drive_c inside a prefix")
        << QStringList { QStringLiteral("/h/.wine") }
        << QStringLiteral("/h/.wine/drive_c/backup/drive_c/V") << QStringLiteral("/h/.wine");
    QTest::newRow("nested prefixes: the innermost")
        << QStringList { QStringLiteral("/h/.wine"), QStringLiteral("/h/.wine/drive_c/u/b") }
        << QStringLiteral("/h/.wine/drive_c/u/b/drive_c/V")
        << QStringLiteral("/h/.wine/drive_c/u/b");
    QTest::newRow("nested prefixes: the outer one's own files")
        << QStringList { QStringLiteral("/h/.wine"), QStringLiteral("/h/.wine/drive_c/u/b") }
        << QStringLiteral("/h/.wine/drive_c/u/V") << QStringLiteral("/h/.wine");
    QTest::newRow("relative path")
        << QStringList { QStringLiteral("h/b") } << QStringLiteral("h/b/drive_c/V") << QString();
    QTest::newRow("empty") << bottle << QString() << QString();
}

void WinePrefixTest::prefixContaining()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, path);
    QFETCH(QString, expected);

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
    Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder());
    Platform::setInstallationFolder(windowsFolder);
    QCOMPARE(Platform::winePrefix(), home.filePath(expected));

    // The configuration file the final operation opens is that prefix's Wine user's.
    const QString config = Platform::nativePath(TemporaryWinePrefix::configFile());
    QVERIFY(TemporaryHome::writeConfigFile(home.filePath(expected), "PlateNames=\r\n"));
    QVERIFY2(QFileInfo(config).isFile(), qPrintable(config));
    QCOMPARE(QFileInfo(config).canonicalFilePath(),
             QFileInfo(TemporaryHome::configFile(home.filePath(expected))).canonicalFilePath());
}

void WinePrefixTest::chooseStartPrefix_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("homeHolds");
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<StartPrefix::Source>("source");

    const QString home = QStringLiteral("/h/.wine");
    const QString env = QStringLiteral("/p");
    const QStringList one = { QStringLiteral("/h/Games/vexa") };
    const QStringList two = { QStringLiteral("/h/Games/vexa"), QStringLiteral("/h/.cxoffice/V") };
    QTest::newRow("$WINEPREFIX wins over ~/.wine")
        << env << true << QStringList() << env << StartPrefix::FromEnvironment;
    QTest::newRow("$WINEPREFIX wins over a front end")
        << env << false << one << env << StartPrefix::FromEnvironment;
    QTest::newRow("~/.wine wins over a front end")
        << QString() << true << one << home << StartPrefix::HomeHoldsInstallation;
    QTest::newRow("one front-end prefix")
        << QString() << false << one << one.first() << StartPrefix::OnlyFrontEndPrefix;
    QTest::newRow("several front-end prefixes")
        << QString() << false << two << home << StartPrefix::SeveralFrontEndPrefixes;
    QTest::newRow("none") << QString() << false << QStringList() << home
                          << StartPrefix::NoInstallationFound;
}

void WinePrefixTest::chooseStartPrefix()
{
    QFETCH(QString, environment);
    QFETCH(bool, homeHolds);
    QFETCH(QStringList, holding);
    QFETCH(QString, expected);
    QFETCH(StartPrefix::Source, source);

    const StartPrefix start = Platform::Wine::chooseStartPrefix(
        environment, QStringLiteral("/h/.wine"), homeHolds, holding);
    QCOMPARE(start.path, expected);
    QCOMPARE(start.source, source);
    QCOMPARE(start.holding, holding);
}

void WinePrefixTest::findsThePrefixThatHoldsTheInstallation_data()
{
    // Prefixes below the home: "+" in front holds an installation, "-" has no system.reg, and
    // "name->target" is a link to another prefix.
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
    const QString flatpak
        = QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/VEXA");
    const QString playOnLinux = QStringLiteral(".PlayOnLinux/wineprefix/Tessaron");
    const QString lutris = QStringLiteral("Games/tessaron-vexa2");
    const QString crossOver = QStringLiteral(".cxoffice/VEXA2");

    QTest::newRow("no prefix at all") << QStringList() << none << share << wine
                                      << StartPrefix::NoInstallationFound << QStringList();
    QTest::newRow("only ~/.wine, without the installation")
        << QStringList { wine } << none << share << wine << StartPrefix::NoInstallationFound
        << QStringList();
    QTest::newRow("~/.wine holds it, and so does a bottle")
        << QStringList { QLatin1Char('+') + wine, QLatin1Char('+') + native } << none << share
        << wine << StartPrefix::HomeHoldsInstallation << QStringList();
    QTest::newRow("Bottles") << QStringList { wine, QLatin1Char('+') + native } << none << share
                             << native << StartPrefix::OnlyFrontEndPrefix << QStringList { native };
    QTest::newRow("Bottles with its own XDG_DATA_HOME")
        << QStringList { QStringLiteral("+data/bottles/bottles/VEXA") } << none
        << QStringLiteral("data") << QStringLiteral("data/bottles/bottles/VEXA")
        << StartPrefix::OnlyFrontEndPrefix
        << QStringList { QStringLiteral("data/bottles/bottles/VEXA") };
    QTest::newRow("Bottles as a Flatpak")
        << QStringList { QLatin1Char('+') + flatpak } << none << share << flatpak
        << StartPrefix::OnlyFrontEndPrefix << QStringList { flatpak };
    QTest::newRow("PlayOnLinux") << QStringList { QLatin1Char('+') + playOnLinux } << none << share
                                 << playOnLinux << StartPrefix::OnlyFrontEndPrefix
                                 << QStringList { playOnLinux };
    QTest::newRow("Lutris") << QStringList { QLatin1Char('+') + lutris } << none << share << lutris
                            << StartPrefix::OnlyFrontEndPrefix << QStringList { lutris };
    QTest::newRow("CrossOver") << QStringList { QLatin1Char('+') + crossOver } << none << share
                               << crossOver << StartPrefix::OnlyFrontEndPrefix
                               << QStringList { crossOver };
    QTest::newRow("one of two bottles holds it")
        << QStringList { bottles + QStringLiteral("/Games"), QLatin1Char('+') + native } << none
        << share << native << StartPrefix::OnlyFrontEndPrefix << QStringList { native };
    QTest::newRow("several front ends")
        << QStringList { QLatin1Char('+') + native, QLatin1Char('+') + crossOver } << none << share
        << wine << StartPrefix::SeveralFrontEndPrefixes << QStringList { native, crossOver };
    QTest::newRow("a bottle-shaped folder without system.reg")
        << QStringList { QStringLiteral("+-") + native } << none << share << wine
        << StartPrefix::NoInstallationFound << QStringList();
    QTest::newRow("one bottle, also linked from ~/Games")
        << QStringList { QLatin1Char('+') + native, lutris + QStringLiteral("->") + native } << none
        << share << native << StartPrefix::OnlyFrontEndPrefix << QStringList { native };
    QTest::newRow("$WINEPREFIX wins")
        << QStringList { QLatin1Char('+') + native, QStringLiteral("elsewhere") }
        << QStringLiteral("elsewhere") << share << QStringLiteral("elsewhere")
        << StartPrefix::FromEnvironment << QStringList();
}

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
    for (QString prefix : prefixes) {
        const bool holds = prefix.startsWith(QLatin1Char('+'));
        prefix.remove(0, holds ? 1 : 0);
        const bool withRegistry = !prefix.startsWith(QLatin1Char('-'));
        prefix.remove(0, withRegistry ? 0 : 1);
        const int arrow = prefix.indexOf(QLatin1String("->"));
        if (arrow >= 0) {
            const QString link = home.filePath(prefix.left(arrow));
            QVERIFY(QDir().mkpath(QFileInfo(link).path()));
            QVERIFY(QFile::link(home.filePath(prefix.mid(arrow + 2)), link));
            continue;
        }
        QVERIFY(TemporaryHome::makePrefix(home.filePath(prefix), withRegistry));
        if (holds)
            QVERIFY(TemporaryHome::makeInstallation(home.filePath(prefix)));
    }
    if (!winePrefix.isEmpty())
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(winePrefix)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(dataHome)));

    const StartPrefix start = Platform::Wine::findStartPrefix(
        TemporaryWinePrefix::installationFolder(), Platform::Wine::Environment::current());
    QCOMPARE(start.path, home.filePath(expected));
    QCOMPARE(start.source, source);
    QStringList holdingPaths;
    for (const QString &prefix : holding)
        holdingPaths.append(home.filePath(prefix));
    QCOMPARE(start.holding, holdingPaths);

    // What the wizard's drive letters go through, from its start on.
    Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder());
    QCOMPARE(Platform::winePrefix(), home.filePath(expected));
    QCOMPARE(Platform::nativePath(QStringLiteral("C:\\x")),
             home.filePath(expected) + QStringLiteral("/dosdevices/c:/x"));
}

// Tests and scripts change the home between runs; what was found for one home must not stick.
void WinePrefixTest::discoveryFollowsTheHomeOfTheRun()
{
    Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder());
    QString firstBottle;
    {
        TemporaryHome home;
        QVERIFY(home.isValid());
        firstBottle = home.filePath(bottles + QStringLiteral("/VEXA"));
        QVERIFY(TemporaryHome::makePrefix(firstBottle));
        QVERIFY(TemporaryHome::makeInstallation(firstBottle));
        Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder());
        QCOMPARE(Platform::winePrefix(), firstBottle);
    }
    TemporaryHome home;
    QVERIFY(home.isValid());
    Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder());
    QCOMPARE(Platform::winePrefix(), home.filePath(QStringLiteral(".wine")));

    // Without a new start, a changed HOME or $WINEPREFIX still counts.
    const QString bottle = home.filePath(bottles + QStringLiteral("/VEXA"));
    QVERIFY(TemporaryHome::makePrefix(bottle));
    QVERIFY(TemporaryHome::makeInstallation(bottle));
    qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("p"))));
    QCOMPARE(Platform::winePrefix(), home.filePath(QStringLiteral("p")));
    qunsetenv("WINEPREFIX");
    QCOMPARE(Platform::winePrefix(), bottle);
}

QTEST_GUILESS_MAIN(WinePrefixTest)
#include "wineprefixtest.moc"
