#include "controllerrecorder.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace ImportFixtures;

// Installation folders at the edges of what a Windows path can be: one whose files' full paths are
// longer than MAX_PATH (260 characters), which the Win32 file functions refuse unless a path is
// given in its "\\?\" form, and one on another drive than C:. A whole import into each, driven as
// the pages drive it, must install every file and register the plates.
class PathLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void wholeImport_data();
    void wholeImport();
};

// Makes a folder writable again and removes it; a finished import leaves read-only files.
static void removeTree(const QString &path)
{
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner);
    QDir(path).removeRecursively();
}

// The folder (and everything in it) goes when the object goes, also when a check fails.
class FolderGoesAway
{
public:
    explicit FolderGoesAway(const QString &path) : m_path(path) { removeTree(m_path); }
    ~FolderGoesAway() { removeTree(m_path); }

private:
    QString m_path;
};

void PathLimitsTest::wholeImport_data()
{
    QTest::addColumn<QString>("outermost");
    QTest::addColumn<QString>("folder");

    // Each level is a name of 40 characters; six of them take the package's path past 300.
    QString deep = TemporaryWinePrefix::installationFolder();
    while (deep.size() + QStringLiteral("\\Plates\\R27K-04-0201.PlateDefinition").size() <= 300)
        deep += QStringLiteral("\\A folder name of forty characters......");
    QTest::newRow("full paths past 260 characters")
        << TemporaryWinePrefix::installationFolder() + QStringLiteral("\\A folder name of forty characters......")
        << deep;
    // cmake/wine-run.sh maps D: to a folder of the test prefix's own.
    QTest::newRow("on drive D:") << QStringLiteral("D:\\QNT Veridalis")
                                 << QStringLiteral("D:\\QNT Veridalis\\Tessaron\\VEXA2");
}

void PathLimitsTest::wholeImport()
{
    QFETCH(QString, outermost);
    QFETCH(QString, folder);
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY2(QFileInfo(folder.left(3)).isDir(), qPrintable(folder.left(3) + QStringLiteral(" is not a drive")));
    FolderGoesAway goes(outermost);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("\\Plates")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("\\Help")));
    QVERIFY(prefix.writeConfigFile(configWithPlates(g27sText)));

    FileOperationsController controller;
    ControllerRecorder recorder(&controller);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    controller.addFile(r27kName, r27kResource);
    controller.addEnableText(r27kText);
    controller.addFile(h27kName, h27kResource);
    controller.addEnableText(h27kText);
    controller.setWorkingPath(folder);
    controller.setTotalOperations(3);
    controller.upgradeFiles();
    controller.beginNextFileCopy();
    QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty()
                                 || recorder.events().contains(QStringLiteral("installationFail")),
                             10000);

    QVERIFY2(!complete.isEmpty(), qPrintable(recorder.events().join(QLatin1Char('\n'))));
    QVERIFY(!recorder.events().contains(QStringLiteral("currFileExists")));
    const QString plates = folder + QStringLiteral("\\Plates");
    QCOMPARE(QDir(plates).entryList(QDir::Files, QDir::Name),
             QStringList({ QStringLiteral("H27K-01-0201.PlateDefinition"),
                           QStringLiteral("R27K-04-0201.PlateDefinition"), replacementPackage }));
    QCOMPARE(contentOf(folder + r27kName), contentOf(r27kResource));
    QCOMPARE(contentOf(folder + h27kName), contentOf(h27kResource));
    const QString help = folder + QStringLiteral("\\Help");
    QCOMPARE(QDir(help).entryList(QDir::Files, QDir::Name), guides);
    for (const QString &guide : guides)
        QCOMPARE(contentOf(help + QLatin1Char('\\') + guide),
                 contentOf(QStringLiteral(":/assets/UserManuals/") + guide));
    QCOMPARE(prefix.readConfigFile(),
             configWithPlates(h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText));
}

QTEST_GUILESS_MAIN(PathLimitsTest)
#include "pathlimitstest.moc"
