/*
 * Checks what is embedded under :/assets. The packages, guides and logo must be stored
 * uncompressed and begin with the signature of their format, a package installed by the controller
 * must have the bytes of the one in the source tree, and nothing beyond the listed payload may be
 * embedded. The expected names come from Facts, so a plate added there is covered without a change
 * here.
 */
#include "facts.h"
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

    QList<Facts::Plate> plates = Facts::catalogue();
    // The replacement plate is not in the catalogue, so its package needs a row of its own.
    plates << Facts::replacementPlate();
    for (const Facts::Plate &plate : plates) {
        const QString path = plate.packageResource();
        // The signature of a ZIP archive. The path doubles as the row name, so a failure names the
        // file.
        QTest::newRow(qPrintable(path)) << path << QByteArray("PK\x03\x04");
    }
    for (const QString &guide : Facts::guides()) {
        const QString path = Facts::guideResources() + guide;
        QTest::newRow(qPrintable(path)) << path << QByteArray("%PDF-1.4");
    }
    QTest::newRow("logo") << Facts::logo() << QByteArray("\x89PNG\r\n\x1a\n");
}

void AssetsTest::payloadIsStoredUncompressed()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, magic);

    QResource resource(path);
    QVERIFY2(resource.isValid(), qPrintable(path));
    // rcc compresses a file that shrinks enough unless told otherwise, so this result depends on
    // the options the resources are built with.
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
    // The trailing backslash lets the same string serve as the target folder and, with the file
    // name appended, as the path of the installed file.
    const QString plates = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\Plates\\");

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    const Facts::Plate &plate = Facts::catalogue().at(0);
    controller.overWriteWithoutAsking(plate.packageResource(), plates);

    QFile installed(prefix.native(plates + plate.packageFile));
    QFile committed(QStringLiteral(ASSETS_SOURCE_DIR) + QStringLiteral("/PlateDefinitions/")
                    + plate.packageFile);
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), committed.readAll());
    QVERIFY(!(installed.permissions() & QFile::WriteOwner));
}

void AssetsTest::logoIsFullSize()
{
    const QImage logo(Facts::logo());
    QCOMPARE(logo.size(), QSize(472, 226));
    QVERIFY(logo.hasAlphaChannel());
}

void AssetsTest::unknownGuideIsNotEmbedded()
{
    QVERIFY(!QFile::exists(Facts::guideResources() + Facts::misnamedGuide()));

    // Nothing but the listed payload is embedded: the packages of the catalogue and of the
    // replacement plate, the guides and the logo.
    int files = 0;
    // The body counts the file that hasNext() has announced and the loop step then moves past it,
    // so an empty folder gives 0.
    for (QDirIterator it(QStringLiteral(":/assets"), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++files;
    QCOMPARE(files, Facts::catalogue().size() + 1 + Facts::guides().size() + 1);
}

QTEST_GUILESS_MAIN(AssetsTest)
#include "assetstest.moc"
