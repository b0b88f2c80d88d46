#include "controllerrecorder.h"
#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "temporarywineprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace ImportFixtures;

// Faults that only Windows has: a destination that another program holds open without sharing
// deletion cannot be replaced, nor can a read-only file be deleted. Whatever fails, the old file
// must stay as it was, and no temporary file may be left beside it.
class HeldOpenFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void heldPackageEndsTheRunOnTheFailurePage();
    void heldGuideIsLeftAloneByTheUpgrade();
    void readOnlyFilesOfAnEarlierReleaseAreReplacedAndRemoved();
    void heldConfigurationFileIsLeftUnchanged();
};

// Another program, holding path open until the object goes.
class HeldOpen
{
public:
    explicit HeldOpen(const QString &path)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/holdopen.exe"),
                        { QDir::toNativeSeparators(path) });
        m_held = m_process.waitForStarted() && m_process.waitForReadyRead(20000)
            && m_process.readLine().trimmed() == "open";
    }
    ~HeldOpen()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
    }
    bool isHeld() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

static QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void HeldOpenFilesTest::heldPackageEndsTheRunOnTheFailurePage()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(QString())));
    const QString plates = installation + QStringLiteral("\\Plates");
    const QString destination = installation + r27kName;
    const QByteArray oldPackage = "package of an earlier release";
    QVERIFY(writeFile(destination, oldPackage, readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    controller.addFile(r27kName, r27kResource);
    controller.addFile(h27kName, h27kResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(3);
    recorder.clear();
    {
        HeldOpen held(destination);
        QVERIFY(held.isHeld());
        controller.beginNextFileCopy();
        controller.duplicateFileOperation(true);
    }

    QCOMPARE(recorder.events(),
             QStringList({ QStringLiteral("log: Does file Exist: true"),
                           QStringLiteral("currFileExists"),
                           QStringLiteral("log: shouldOverwrite: true"),
                           QStringLiteral("log: FAIL: failed on file ") + destination
                               + QStringLiteral(", from path ") + r27kResource,
                           QStringLiteral("installationFail") }));
    // The failure page names the file that failed.
    QCOMPARE(controller.currentFile(), r27kName);
    QCOMPARE(contentOf(destination), oldPackage);
    QCOMPARE(modeOf(destination), readOnly);
    QCOMPARE(filesIn(plates), QStringList({ r27kPackage }));
}

void HeldOpenFilesTest::heldGuideIsLeftAloneByTheUpgrade()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString help = installation + QStringLiteral("\\Help");
    const QString heldGuide = help + QLatin1Char('\\') + Facts::catalogue().at(0).guideFile;
    QVERIFY(writeFile(heldGuide, "earlier release", readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    {
        HeldOpen held(heldGuide);
        QVERIFY(held.isHeld());
        controller.upgradeFiles();
    }

    // The upgrade names the guide it could not refresh and goes on with the others.
    const QStringList events = recorder.events();
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.constFirst(), QStringLiteral("log: ::upgradeFiles"));
    QVERIFY2(events.constLast().startsWith(QStringLiteral("log: Unable to refresh ") + heldGuide
                                           + QStringLiteral(": ")),
             qPrintable(events.constLast()));
    QCOMPARE(contentOf(heldGuide), QByteArray("earlier release"));
    QCOMPARE(modeOf(heldGuide), readOnly);
    QCOMPARE(filesIn(help), guides);
    for (const QString &guide : guides) {
        if (help + QLatin1Char('\\') + guide != heldGuide)
            QCOMPARE(contentOf(help + QLatin1Char('\\') + guide),
                     contentOf(QStringLiteral(":/assets/UserManuals/") + guide));
    }
}

void HeldOpenFilesTest::readOnlyFilesOfAnEarlierReleaseAreReplacedAndRemoved()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(QString())));
    const QString help = installation + QStringLiteral("\\Help");
    const QString plates = installation + QStringLiteral("\\Plates");
    // Windows' DeleteFile refuses every one of these until the attribute is cleared. (Wine lets
    // root open them for writing, but refuses the deletion like Windows.)
    QStringList earlier = { help + QLatin1Char('\\') + Facts::misnamedGuide(),
                            help + QLatin1Char('\\') + Facts::catalogue().at(1).guideFile,
                            installation + r27kName };
    for (const QString &withdrawn : Facts::withdrawnFiles())
        earlier << installation + withdrawn;
    for (const QString &file : earlier) {
        QVERIFY(writeFile(file, "earlier release", readOnly));
        QVERIFY(!QFile::remove(file));
    }

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    controller.addFile(r27kName, r27kResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(2);
    controller.upgradeFiles();
    controller.beginNextFileCopy();
    controller.duplicateFileOperation(true);
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 5000);

    QCOMPARE(filesIn(help), guides);
    QCOMPARE(filesIn(plates), QStringList({ r27kPackage, replacementPackage }));
    QCOMPARE(contentOf(installation + r27kName), contentOf(r27kResource));
    QCOMPARE(modeOf(installation + r27kName), readOnly);
    const QString guide = Facts::catalogue().at(1).guideFile;
    QCOMPARE(contentOf(help + QLatin1Char('\\') + guide),
             contentOf(Facts::guideResources() + guide));
}

void HeldOpenFilesTest::heldConfigurationFileIsLeftUnchanged()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray before = configWithPlates(h27kText);
    QVERIFY(prefix.writeConfigFile(before));
    const QString config = TemporaryWinePrefix::configFile();

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    {
        HeldOpen held(config);
        QVERIFY(held.isHeld());
        controller.doFinalOperation();
    }

    QStringList expected = finalOperationEvents(
        h27kText, h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText);
    expected.last() = QStringLiteral("log: Unable to write vexa2config file, left it unchanged");
    expected.append(QStringLiteral("couldNotFindVexaConfig"));
    QCOMPARE(recorder.events(), expected);
    QCOMPARE(prefix.readConfigFile(), before);
    QCOMPARE(filesIn(QFileInfo(config).path()), QStringList({ QStringLiteral("VEXA2.ini") }));
}

QTEST_GUILESS_MAIN(HeldOpenFilesTest)
#include "heldopenfilestest.moc"
