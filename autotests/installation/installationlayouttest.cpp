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
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Windows")
        << QStringLiteral("C:/Users/Ann/AppData/Roaming/Veridalis/Importer")
        << QStringLiteral("C:/Users/Ann/AppData/Roaming\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
    QTest::newRow("no application names")
        << QStringLiteral("C:/users/ann/AppData/Roaming")
        << QStringLiteral("C:/users/ann/AppData/Roaming\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
    QTest::newRow("first Roaming counts")
        << QStringLiteral("C:/Users/Roaming/AppData/Roaming/x")
        << QStringLiteral("C:/Users/Roaming\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
    QTest::newRow("no Roaming") << QStringLiteral("/home/ann/.local/share/Importer") << QString();
    QTest::newRow("lower-case roaming")
        << QStringLiteral("C:/Users/Ann/AppData/roaming/x") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void InstallationLayoutTest::configFile()
{
    QFETCH(QString, location);
    QFETCH(QString, expected);

    QCOMPARE(InstallationLayout::configFile(location), expected);
}

QTEST_GUILESS_MAIN(InstallationLayoutTest)
#include "installationlayouttest.moc"
