#include "platform/platformpaths.h"

#include "fileoperations/vexaconfigfile.h"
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
    void winePrefixFollowsEnvironment();
    void roamingLocationIsTheWineUsers();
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
}

void PlatformPathsTest::wineNativePath()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    QCOMPARE(Platform::wineNativePath(windowsPath, prefix), expected);
}

void PlatformPathsTest::winePrefixFollowsEnvironment()
{
#ifdef Q_OS_WIN
    QSKIP("Windows paths need no Wine prefix");
#endif
    const QByteArray saved = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", "/opt/prefix");
    QCOMPARE(Platform::winePrefix(), QStringLiteral("/opt/prefix"));
    QCOMPARE(Platform::nativePath(QStringLiteral("C:\\x")),
             QStringLiteral("/opt/prefix/dosdevices/c:/x"));
    qputenv("WINEPREFIX", "");
    QCOMPARE(Platform::winePrefix(), QDir::homePath() + QStringLiteral("/.wine"));
    qunsetenv("WINEPREFIX");
    QCOMPARE(Platform::winePrefix(), QDir::homePath() + QStringLiteral("/.wine"));
    if (!saved.isNull())
        qputenv("WINEPREFIX", saved);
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

void PlatformPathsTest::replacementPermissionsMakeReadOnlyFilesRemovable()
{
    QCOMPARE(int(Platform::replacementPermissions), 0x7055);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString file
        = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\old.PlateDefinition");
    QVERIFY(QFile::copy(QStringLiteral(":/assets/images/KORVALOGO.png"), prefix.native(file)));
    QVERIFY(!(QFileInfo(prefix.native(file)).permissions() & QFile::WriteOwner));

    QVERIFY(Platform::setReplacementPermissions(file));
#ifdef Q_OS_WIN
    // Windows has no permission bits, only the read-only attribute, which is now cleared.
    QVERIFY(QFileInfo(prefix.native(file)).permissions() & QFile::WriteOwner);
#else
    QCOMPARE(QFileInfo(prefix.native(file)).permissions() & 0x7077,
             Platform::replacementPermissions);
#endif

    QVERIFY(QFile::setPermissions(prefix.native(file), QFile::ReadOwner));
    QVERIFY(Platform::removeFileForReplacement(file));
    QVERIFY(!Platform::exists(file));
    QVERIFY(Platform::removeFileForReplacement(file)); // nothing left to remove
}

QTEST_GUILESS_MAIN(PlatformPathsTest)
#include "platformpathstest.moc"
