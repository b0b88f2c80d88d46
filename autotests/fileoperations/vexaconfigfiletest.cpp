#include "fileoperations/vexaconfigfile.h"

#include <QTest>

class VexaConfigFileTest : public QObject
{
    Q_OBJECT

private slots:
    void path_data();
    void path();
    void everyByteSurvives();
    void lineEnds_data();
    void lineEnds();
};

void VexaConfigFileTest::path_data()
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

void VexaConfigFileTest::path()
{
    QFETCH(QString, location);
    QFETCH(QString, expected);

    QCOMPARE(VexaConfigFile::path(location), expected);
}

void VexaConfigFileTest::everyByteSurvives()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\n')
            all.append(char(byte));
    }
    all += "\r\n\r\r\n\r";

    QCOMPARE(VexaConfigFile::encode(VexaConfigFile::decode(all)), all);
}

void VexaConfigFileTest::lineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n")
                           << QByteArray("a\r\nb\r\n");
    QTest::newRow("bare LF") << QByteArray("a\nb") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("CR before CR LF")
        << QByteArray("a\r\r\n") << QByteArray("a\r\n") << QByteArray("a\r\r\n");
    QTest::newRow("line ends first and doubled")
        << QByteArray("\r\n\nx\r\n\r\n") << QByteArray("\n\nx\n\n")
        << QByteArray("\r\n\r\nx\r\n\r\n");
    QTest::newRow("CR at the end")
        << QByteArray("a\r\nb\r") << QByteArray("a\nb\r") << QByteArray("a\r\nb\r");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\rb") << QByteArray("a\rb");
}

void VexaConfigFileTest::lineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);

    QCOMPARE(VexaConfigFile::decode(file), text);
    QCOMPARE(VexaConfigFile::encode(text), written);
}

QTEST_GUILESS_MAIN(VexaConfigFileTest)
#include "vexaconfigfiletest.moc"
