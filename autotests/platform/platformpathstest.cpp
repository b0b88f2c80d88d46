#include "platform/platformpaths.h"

#include "installation/installationlayout.h"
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

    QVERIFY(Platform::makeReplaceable(prefix.native(file)));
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
    QVERIFY(Platform::removeForReplacement(prefix.native(file)));
    QVERIFY(!QFileInfo::exists(prefix.native(file)));
    QVERIFY(Platform::removeForReplacement(prefix.native(file))); // nothing left to remove
}

QTEST_GUILESS_MAIN(PlatformPathsTest)
#include "platformpathstest.moc"
