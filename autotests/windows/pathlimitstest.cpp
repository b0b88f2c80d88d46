#include "controllerrecorder.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <windows.h>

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

// Qt's own folder functions stop at MAX_PATH; Windows' take longer paths in their "\\?\" form,
// which the set-up and the clean-up use.
static std::wstring longForm(const QString &path)
{
    return QString(QStringLiteral("\\\\?\\") + path).toStdWString();
}

static bool makeFolders(const QString &folder)
{
    QString path = folder.left(2);
    const QStringList parts = folder.mid(3).split(QLatin1Char('\\'));
    for (const QString &part : parts) {
        path += QLatin1Char('\\') + part;
        if (!CreateDirectoryW(longForm(path).c_str(), nullptr)
            && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

// Removes a folder with everything in it, read-only files too.
static void removeTree(const QString &path)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(longForm(path + QStringLiteral("\\*")).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const QString name = QString::fromWCharArray(entry.cFileName);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            const QString child = path + QLatin1Char('\\') + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                SetFileAttributesW(longForm(child).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(longForm(child).c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(longForm(path).c_str());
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
    while (deep.size() + r27kName.size() <= 300)
        deep += QStringLiteral("\\A folder name that is forty letters long");
    QTest::newRow("full paths past 260 characters") << TemporaryWinePrefix::installationFolder()
            + QStringLiteral("\\A folder name that is forty letters long")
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
    QVERIFY2(QFileInfo(folder.left(3)).isDir(),
             qPrintable(folder.left(3) + QStringLiteral(" is not a drive")));
    FolderGoesAway goes(outermost);
    QVERIFY(makeFolders(folder + QStringLiteral("\\Plates")));
    QVERIFY(makeFolders(folder + QStringLiteral("\\Help")));
    QVERIFY(prefix.writeConfigFile(configWithPlates(g27sText)));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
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
             QStringList({ h27kPackage, r27kPackage, replacementPackage }));
    QCOMPARE(contentOf(folder + r27kName), contentOf(r27kResource));
    QCOMPARE(contentOf(folder + h27kName), contentOf(h27kResource));
    const QString help = folder + QStringLiteral("\\Help");
    QCOMPARE(QDir(help).entryList(QDir::Files, QDir::Name), guides);
    for (const QString &guide : guides)
        QCOMPARE(contentOf(help + QLatin1Char('\\') + guide),
                 contentOf(QStringLiteral(":/assets/UserManuals/") + guide));
    QCOMPARE(
        prefix.readConfigFile(),
        configWithPlates(h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText));
}

QTEST_GUILESS_MAIN(PathLimitsTest)
#include "pathlimitstest.moc"
