#include "installation/installationlayout.h"

#include "testtarget.h"

#include <QTest>

class InstallationLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void configFile_data();
    void configFile();
    void testsDescribeTheTargetSoftwareAlike_data();
    void testsDescribeTheTargetSoftwareAlike();
};

void InstallationLayoutTest::configFile_data()
{
    QTest::addColumn<QString>("roamingFolder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Windows")
        << QStringLiteral("C:/Users/Ann/AppData/Roaming")
        << QStringLiteral("C:/Users/Ann/AppData/Roaming\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
    // Windows lets the folder be redirected anywhere; its name is not looked at.
    QTest::newRow("redirected")
        << QStringLiteral("C:/Data/ann/AppData")
        << QStringLiteral("C:/Data/ann/AppData\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
    QTest::newRow("a profile named Roaming")
        << QStringLiteral("C:/Users/Roaming/AppData/Roaming")
        << QStringLiteral(
               "C:/Users/Roaming/AppData/Roaming\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
    QTest::newRow("none") << QString() << QString();
}

void InstallationLayoutTest::configFile()
{
    QFETCH(QString, roamingFolder);
    QFETCH(QString, expected);

    QCOMPARE(InstallationLayout::configFile(roamingFolder), expected);
}

void InstallationLayoutTest::testsDescribeTheTargetSoftwareAlike_data()
{
    QTest::addColumn<QString>("roamingFolder");

    QTest::newRow("Windows") << QStringLiteral("C:/Users/Ann/AppData/Roaming");
    QTest::newRow("Wine") << QStringLiteral("C:/users/ann/AppData/Roaming");
    QTest::newRow("none") << QString();
}

// The tests below the installation layer find prefixes and configuration files with the facts
// file's description of the target software; it must be the one that the wizard starts its runs
// with.
void InstallationLayoutTest::testsDescribeTheTargetSoftwareAlike()
{
    QFETCH(QString, roamingFolder);

    const Platform::TargetSoftware wizard = InstallationLayout::targetSoftware();
    const Platform::TargetSoftware tests = TestTarget::targetSoftware();
    QCOMPARE(tests.installationFolder, wizard.installationFolder);
    QCOMPARE(tests.markerFolder, wizard.markerFolder);
    QCOMPARE(tests.configFile(roamingFolder), wizard.configFile(roamingFolder));
}

QTEST_GUILESS_MAIN(InstallationLayoutTest)
#include "installationlayouttest.moc"
