#include "platform/platformpaths.h"

#include "fileoperations/vexaconfigfile.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class PlatformPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void wineNativePath_data();
    void wineNativePath();
    void winePrefixIsTheOneOfTheStart_data();
    void winePrefixIsTheOneOfTheStart();
    void namesAreLookedUpRegardlessOfCase_data();
    void namesAreLookedUpRegardlessOfCase();
    void roamingLocationIsTheWineUsers();
    void replacementPermissions_data();
    void replacementPermissions();
    void replacementPermissionsMakeReadOnlyFilesRemovable();
};

void PlatformPathsTest::wineNativePath_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    const QString prefix = QStringLiteral("/home/u/.wine");
    QTest::newRow("installation folder")
        << QStringLiteral("C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2") << prefix
        << QStringLiteral(
               "/home/u/.wine/dosdevices/c:/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2");
    QTest::newRow("lower-case drive") << QStringLiteral("c:\\A\\B") << prefix
                                      << QStringLiteral("/home/u/.wine/dosdevices/c:/A/B");
    QTest::newRow("other drive") << QStringLiteral("D:\\Data") << prefix
                                 << QStringLiteral("/home/u/.wine/dosdevices/d:/Data");
    QTest::newRow("drive root") << QStringLiteral("Z:\\") << prefix
                                << QStringLiteral("/home/u/.wine/dosdevices/z:/");
    QTest::newRow("bare drive") << QStringLiteral("C:") << prefix
                                << QStringLiteral("/home/u/.wine/dosdevices/c:");
    QTest::newRow("drive-relative")
        << QStringLiteral("C:Temp") << prefix << QStringLiteral("/home/u/.wine/dosdevices/c:/Temp");
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\A\\Help\\") << prefix
                                        << QStringLiteral("/home/u/.wine/dosdevices/c:/A/Help/");
    QTest::newRow("mixed separators")
        << QStringLiteral("C:/users/u/AppData/Roaming\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini")
        << prefix
        << QStringLiteral("/home/u/.wine/dosdevices/c:/users/u/AppData/Roaming/Veridalis/Tessaron/"
                          "VEXA2/VEXA2.ini");
    QTest::newRow("non-ASCII name")
        << QStringLiteral("C:\\Benutzer\\Jürgen\\Ünterlagen") << prefix
        << QStringLiteral("/home/u/.wine/dosdevices/c:/Benutzer/Jürgen/Ünterlagen");
    QTest::newRow("prefix with trailing slash")
        << QStringLiteral("C:\\A") << QStringLiteral("/p/") << QStringLiteral("/p/dosdevices/c:/A");
    QTest::newRow("drive-less folder from a chooser URL")
        << QStringLiteral("home\\u\\x") << prefix << QStringLiteral("/home/u/x");
    QTest::newRow("rooted without drive")
        << QStringLiteral("\\Plates") << prefix << QStringLiteral("/Plates");
    QTest::newRow("spaces without drive")
        << QStringLiteral("home\\u\\My Plates\\") << prefix << QStringLiteral("/home/u/My Plates/");
    QTest::newRow("empty") << QString() << prefix << QString();
    QTest::newRow("resource path")
        << QStringLiteral(":/assets/UserManuals/R27K-04 User Guide.pdf") << prefix
        << QStringLiteral(":/assets/UserManuals/R27K-04 User Guide.pdf");
    QTest::newRow("digit is no drive")
        << QStringLiteral("1:\\x") << prefix << QStringLiteral("/1:/x");
    // Wine stops ".." at the drive's root; a registry value must not lead out of the prefix.
    QTest::newRow(".. up to the drive's root and beyond")
        << QStringLiteral("C:\\users\\..\\..\\..\\outside\\Roaming") << prefix
        << QStringLiteral("/home/u/.wine/dosdevices/c:/outside/Roaming");
    QTest::newRow(".. of the drive's root")
        << QStringLiteral("C:\\..") << prefix << QStringLiteral("/home/u/.wine/dosdevices/c:/");
    QTest::newRow(". and .. inside the drive")
        << QStringLiteral("C:\\A\\.\\B\\..\\C\\") << prefix
        << QStringLiteral("/home/u/.wine/dosdevices/c:/A/C/");
    // A network path is no file of this machine, to Wine or to the wizard.
    QTest::newRow("network path") << QStringLiteral("\\\\tmp\\x") << prefix << QString();
    QTest::newRow("network path with forward slashes")
        << QStringLiteral("//host/share/VEXA2.ini") << prefix << QString();
}

void PlatformPathsTest::wineNativePath()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    QCOMPARE(Platform::wineNativePath(windowsPath, prefix), expected);
}

void PlatformPathsTest::winePrefixIsTheOneOfTheStart_data()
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
void PlatformPathsTest::winePrefixIsTheOneOfTheStart()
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
    Platform::setDefaultInstallationFolder(TemporaryWinePrefix::installationFolder(),
                                           VexaConfigFile::path);
    if (!expected.startsWith(QLatin1Char('/')) && !refused)
        expected = home.filePath(expected);
    QCOMPARE(Platform::winePrefix(), expected);
    QCOMPARE(!Platform::winePrefixRefusal().isEmpty(), refused);
    if (refused)
        QVERIFY(Platform::winePrefixRefusal().contains(QLatin1String(winePrefix)));
    else
        QCOMPARE(Platform::nativePath(QStringLiteral("C:\\x")),
                 expected + QStringLiteral("/dosdevices/c:/x"));

    qputenv("WINEPREFIX", "/elsewhere");
    QCOMPARE(Platform::winePrefix(), expected);
#endif
}

void PlatformPathsTest::namesAreLookedUpRegardlessOfCase_data()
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
void PlatformPathsTest::namesAreLookedUpRegardlessOfCase()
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

    const QString found = Platform::nativePath(windowsPath);
    const QString drive = prefix.path() + QStringLiteral("/dosdevices/c:/");
    QVERIFY2(found.startsWith(drive), qPrintable(found));
    QCOMPARE(found.mid(drive.size()), expected);
#endif
}

void PlatformPathsTest::roamingLocationIsTheWineUsers()
{
#ifdef Q_OS_WIN
    // Windows itself names the user's roaming folder; the configuration file lies below it.
    const QString location = Platform::roamingAppDataLocation();
    const QString roaming = QDir::fromNativeSeparators(QString::fromLocal8Bit(qgetenv("APPDATA")));
    QVERIFY(roaming.endsWith(QLatin1String("/AppData/Roaming")));
    QCOMPARE(location, roaming + QLatin1Char('/') + QCoreApplication::applicationName());
    const QString config = VexaConfigFile::path(location);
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
    const QString location = Platform::roamingAppDataLocation();
    QCOMPARE(location,
             QStringLiteral("C:/users/alice/AppData/Roaming/")
                 + QCoreApplication::applicationName());

    // The configuration file found from that location is the one Wine keeps for its user in the
    // prefix's drive_c, where the target software reads it.
    const QString wineUsers = QFileInfo(prefix.path()).canonicalFilePath()
        + QStringLiteral("/drive_c/users/alice/AppData/Roaming/Veridalis/Tessaron/VEXA2");
    QVERIFY(QDir().mkpath(wineUsers));
    QVERIFY(QFile(wineUsers + QStringLiteral("/VEXA2.ini")).open(QIODevice::WriteOnly));
    const QString found
        = Platform::nativePath(VexaConfigFile::path(Platform::roamingAppDataLocation()));
    qputenv("USER", saved);
    QCOMPARE(QFileInfo(found).canonicalFilePath(), wineUsers + QStringLiteral("/VEXA2.ini"));
#endif
}

void PlatformPathsTest::replacementPermissions_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after"); // on Linux

    using P = QFileDevice;
    const int readOnly = P::ReadOwner | P::ReadGroup | P::ReadOther;
    QTest::newRow("read-only, as a copy of a resource") << readOnly << (readOnly | P::WriteOwner);
    QTest::newRow("read-only for the owner alone")
        << int(P::ReadOwner) << int(P::ReadOwner | P::WriteOwner);
    QTest::newRow("no execute bit is added")
        << int(P::ReadOwner | P::ReadGroup) << int(P::ReadOwner | P::WriteOwner | P::ReadGroup);
    QTest::newRow("executable stays so")
        << (readOnly | P::ExeOwner | P::ExeGroup | P::ExeOther)
        << (readOnly | P::WriteOwner | P::ExeOwner | P::ExeGroup | P::ExeOther);
    QTest::newRow("writable already: unchanged")
        << int(P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup)
        << int(P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup);
}

// Windows clears a file's read-only attribute; Linux has none, and the sound counterpart is
// write permission for the owner and nothing else.
void PlatformPathsTest::replacementPermissions()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QCOMPARE(int(Platform::replacementPermissions), 0x7055);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString file
        = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\old.PlateDefinition");
    QVERIFY(QFile(prefix.native(file)).open(QIODevice::WriteOnly));
    QVERIFY(QFile::setPermissions(prefix.native(file), QFileDevice::Permissions(before)));

    QVERIFY(Platform::setReplacementPermissions(file));
#ifdef Q_OS_WIN
    Q_UNUSED(after);
    QVERIFY(QFileInfo(prefix.native(file)).permissions() & QFile::WriteOwner);
#else
    QCOMPARE(int(QFileInfo(prefix.native(file)).permissions() & 0x7077), after);
#endif
}

void PlatformPathsTest::replacementPermissionsMakeReadOnlyFilesRemovable()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString file
        = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\old.PlateDefinition");
    QVERIFY(QFile::copy(QStringLiteral(":/assets/images/KORVALOGO.png"), prefix.native(file)));
    QVERIFY(!(QFileInfo(prefix.native(file)).permissions() & QFile::WriteOwner));

    QVERIFY(QFile::setPermissions(prefix.native(file), QFile::ReadOwner));
    QVERIFY(Platform::removeFileForReplacement(file));
    QVERIFY(!Platform::exists(file));
    QVERIFY(Platform::removeFileForReplacement(file)); // nothing left to remove
}

QTEST_GUILESS_MAIN(PlatformPathsTest)
#include "platformpathstest.moc"
