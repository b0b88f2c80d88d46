/*
 * Turns a Windows path and a prefix folder into one native path and compares it with an exact
 * string. Each row supplies the path, the prefix and the result, and the test function runs once
 * per row. A path with a drive goes through that drive's entry in the prefix's dosdevices folder,
 * while one without a drive is rooted in the native file system and ignores the prefix. No folders
 * are made for the test, so the rows are plain text.
 */
#include "platform/wine/nativepath.h"

#include <QTest>

class NativePathTest : public QObject
{
    Q_OBJECT

private slots:
    void nativePath_data();
    void nativePath();
};

void NativePathTest::nativePath_data()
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
    // Windows would read this from the drive's current folder. No such folder is known here, so
    // the path starts at the drive's root.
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
    // The prefix's own trailing slash must not be doubled, since the results are compared as
    // strings.
    QTest::newRow("prefix with trailing slash")
        << QStringLiteral("C:\\A") << QStringLiteral("/p/") << QStringLiteral("/p/dosdevices/c:/A");
    QTest::newRow("drive-less folder from a chooser URL")
        << QStringLiteral("home\\u\\x") << prefix << QStringLiteral("/home/u/x");
    QTest::newRow("rooted without drive")
        << QStringLiteral("\\Plates") << prefix << QStringLiteral("/Plates");
    QTest::newRow("spaces without drive")
        << QStringLiteral("home\\u\\My Plates\\") << prefix << QStringLiteral("/home/u/My Plates/");
    // Empty stays empty. The rule for drive-less paths would otherwise make it the root folder.
    QTest::newRow("empty") << QString() << prefix << QString();
    // A leading colon marks a Qt resource, which must come back unchanged, without the slash that
    // other drive-less paths get in front.
    QTest::newRow("resource path")
        << QStringLiteral(":/assets/UserManuals/R27K-04 User Guide.pdf") << prefix
        << QStringLiteral(":/assets/UserManuals/R27K-04 User Guide.pdf");
    // A colon in second place is not enough to make a drive. Here 1: is an ordinary folder name,
    // so the path is rooted like the other drive-less ones.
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

void NativePathTest::nativePath()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    QCOMPARE(Platform::Wine::nativePath(windowsPath, prefix), expected);
}

QTEST_GUILESS_MAIN(NativePathTest)
#include "nativepathtest.moc"
