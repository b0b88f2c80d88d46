/*
 * Checks how VexaConfigFile turns a file's bytes into text and back: decode() makes LF of CR LF,
 * and encode() makes CR LF of each LF. All other bytes pass unchanged, so a file with only CR LF
 * line ends survives the round trip, while a bare LF comes back as CR LF.
 */
#include "fileoperations/vexaconfigfile.h"

#include <QTest>

class VexaConfigFileTest : public QObject
{
    Q_OBJECT

private slots:
    void everyByteSurvives();
    void lineEnds_data();
    void lineEnds();
};

void VexaConfigFileTest::everyByteSurvives()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte) {
        // A bare LF would come back as two bytes, so it is tested in the rows below instead.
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
    // Only the CR next to the LF is taken away, and encode() puts one back although another CR
    // already stands there.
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
    // Starts from the row's text, not from decode()'s result, so that an error in one direction
    // cannot hide one in the other.
    QCOMPARE(VexaConfigFile::encode(text), written);
}

QTEST_GUILESS_MAIN(VexaConfigFileTest)
#include "vexaconfigfiletest.moc"
