#include "fileoperations/fileoperationscontroller.h"
#include "temporarywineprefix.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QTest>

class AssetsTest : public QObject
{
    Q_OBJECT

private slots:
    void payloadIsStoredUncompressed_data();
    void payloadIsStoredUncompressed();
    void installedPackageIsTheCommittedOne();
    void logoIsFullSize();
    void unknownGuideIsNotEmbedded();
};

void AssetsTest::payloadIsStoredUncompressed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("magic");

    const QStringList packages = { QStringLiteral("H27K-01"), QStringLiteral("R27K-04"),
                                   QStringLiteral("D27W-01"), QStringLiteral("R27N-01") };
    for (const QString &code : packages) {
        const QString path = QStringLiteral(":/assets/PlateDefinitions/") + code
            + QStringLiteral("-0201.PlateDefinition");
        QTest::newRow(qPrintable(path)) << path << QByteArray("PK\x03\x04");
    }
    const QStringList guides
        = { QStringLiteral("H27K-01"), QStringLiteral("H27P-03"), QStringLiteral("R27K-04"),
            QStringLiteral("H27B-03"), QStringLiteral("H27J-02"), QStringLiteral("R27G-02"),
            QStringLiteral("D27W-01"), QStringLiteral("D27S-03"), QStringLiteral("R27N-01") };
    for (const QString &code : guides) {
        const QString path
            = QStringLiteral(":/assets/UserManuals/") + code + QStringLiteral(" User Guide.pdf");
        QTest::newRow(qPrintable(path)) << path << QByteArray("%PDF-1.4");
    }
    QTest::newRow("logo") << QStringLiteral(":/assets/images/KORVALOGO.png")
                          << QByteArray("\x89PNG\r\n\x1a\n");
}

void AssetsTest::payloadIsStoredUncompressed()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, magic);

    QResource resource(path);
    QVERIFY2(resource.isValid(), qPrintable(path));
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(magic));
}

// The wizard installs the payload of src/assets byte for byte, read-only like every file copied out
// of the resources.
void AssetsTest::installedPackageIsTheCommittedOne()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString plates = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\Plates\\");

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.overWriteWithoutAsking(
        QStringLiteral(":/assets/PlateDefinitions/R27K-04-0201.PlateDefinition"), plates);

    QFile installed(prefix.native(plates + QStringLiteral("R27K-04-0201.PlateDefinition")));
    QFile committed(QStringLiteral(ASSETS_SOURCE_DIR)
                    + QStringLiteral("/PlateDefinitions/R27K-04-0201.PlateDefinition"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), committed.readAll());
    QVERIFY(!(installed.permissions() & QFile::WriteOwner));
}

void AssetsTest::logoIsFullSize()
{
    const QImage logo(QStringLiteral(":/assets/images/KORVALOGO.png"));
    QCOMPARE(logo.size(), QSize(472, 226));
    QVERIFY(logo.hasAlphaChannel());
}

void AssetsTest::unknownGuideIsNotEmbedded()
{
    QVERIFY(!QFile::exists(QStringLiteral(":/assets/UserManuals/R27K_04 User Guide.pdf")));

    // Nothing but the listed payload is embedded.
    int files = 0;
    for (QDirIterator it(QStringLiteral(":/assets"), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++files;
    QCOMPARE(files, 14);
}

QTEST_GUILESS_MAIN(AssetsTest)
#include "assetstest.moc"
