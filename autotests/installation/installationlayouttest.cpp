#include "installation/installationlayout.h"

#include <QTest>

class InstallationLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void configFile_data();
    void configFile();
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

QTEST_GUILESS_MAIN(InstallationLayoutTest)
#include "installationlayouttest.moc"
