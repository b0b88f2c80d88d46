#include "controllerrecorder.h"
#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "filesizelimit.h"
#include "importfixtures.h"
#include "installation/currentinstallationchecker.h"
#include "platform/platformpaths.h"
#include "reruntest.h"
#include "temporarywineprefix.h"
#include "unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace ImportFixtures;

static const QString misnamedGuide = Facts::misnamedGuide();
static const QStringList withdrawnFiles = Facts::withdrawnFiles();

static QString helpFolder(const TemporaryWinePrefix &prefix)
{
    return prefix.native(installation + QStringLiteral("\\Help"));
}

static QString platesFolder(const TemporaryWinePrefix &prefix)
{
    return prefix.native(installation + QStringLiteral("\\Plates"));
}

static QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Every guide, the misnamed one and the replacement package as an earlier release left them.
static bool writeEarlierRelease(const TemporaryWinePrefix &prefix,
                                QFileDevice::Permissions permissions)
{
    bool written = true;
    for (const QString &guide : guides + QStringList { misnamedGuide })
        written &= writeFile(helpFolder(prefix) + QLatin1Char('/') + guide, "earlier release",
                             permissions);
    return written
        && writeFile(platesFolder(prefix) + QLatin1Char('/') + replacementPackage,
                     "earlier release", permissions);
}

// The events of a final operation that got as far as writing the file and failed there.
static QStringList failedWriteEvents(const QString &platesBefore, const QString &platesAfter)
{
    QStringList events = finalOperationEvents(platesBefore, platesAfter);
    events.last() = QStringLiteral("log: Unable to write vexa2config file, left it unchanged");
    events.append(QStringLiteral("couldNotFindVexaConfig"));
    return events;
}

class FinalOperationTest : public QObject
{
    Q_OBJECT

private slots:
    void upgradeInstallsEveryGuide_data();
    void upgradeInstallsEveryGuide();
    void upgradeFailuresAreLoggedAndTheRunGoesOn_data();
    void upgradeFailuresAreLoggedAndTheRunGoesOn();
    void upgradeFailingWhileWritingKeepsEarlierFiles();
    void finalOperationRegistersThePlates();
    void controllerAloneRegistersThePlates_data();
    void controllerAloneRegistersThePlates();
    void configurationLeftAloneOnFailure_data();
    void configurationLeftAloneOnFailure();
    void configurationTooLarge_data();
    void configurationTooLarge();
    void configurationBehindLinkWithBackslash();
    void configurationPermissionsCannotBeSet();
    void configurationWriteInUnwritableFolderFails();
    void configurationWriteFailingMidwayKeepsTheFile();
    void configurationReadFailingMidwayKeepsTheFile();
};

void FinalOperationTest::upgradeInstallsEveryGuide_data()
{
    QTest::addColumn<int>("earlierRelease"); // permissions of the earlier files; 0: none there

    QTest::newRow("installation without guides") << 0;
    QTest::newRow("read-only files of an earlier run") << int(readOnly);
    QTest::newRow("writable files of an earlier release")
        << int(readOnly | QFileDevice::WriteOwner);
}

void FinalOperationTest::upgradeInstallsEveryGuide()
{
    RUN_ROW_UNPRIVILEGED_IF_ROOT();

    QFETCH(int, earlierRelease);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    if (earlierRelease)
        QVERIFY(writeEarlierRelease(prefix, QFileDevice::Permissions(earlierRelease)));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addFile(r27kName, r27kResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(2);
    ControllerRecorder recorder(&controller);

    // Never asks, and leaves the queue and the progress alone.
    controller.upgradeFiles();
    QCOMPARE(recorder.events(), QStringList({ QStringLiteral("log: ::upgradeFiles") }));
    QCOMPARE(controller.currentFile(), r27kName);

    QCOMPARE(filesIn(helpFolder(prefix)), guides);
    for (const QString &guide : guides) {
        const QString path = helpFolder(prefix) + QLatin1Char('/') + guide;
        QCOMPARE(contentOf(path), contentOf(QStringLiteral(":/assets/UserManuals/") + guide));
        QCOMPARE(modeOf(path), readOnly);
    }
    QCOMPARE(filesIn(platesFolder(prefix)), QStringList({ replacementPackage }));
    const QString package = platesFolder(prefix) + QLatin1Char('/') + replacementPackage;
    QCOMPARE(contentOf(package),
             contentOf(QStringLiteral(":/assets/PlateDefinitions/") + replacementPackage));
    QCOMPARE(modeOf(package), readOnly);
}

static QString refreshFailure(const QString &file, const QString &reason)
{
    return QStringLiteral("Unable to refresh ") + installation + file + QStringLiteral(": ")
        + reason;
}

static QStringList guideRefreshFailures(const QString &reason)
{
    QStringList failures;
    for (const QString &guide : guides)
        failures.append(refreshFailure(QStringLiteral("\\Help\\") + guide, reason));
    return failures;
}

void FinalOperationTest::upgradeFailuresAreLoggedAndTheRunGoesOn_data()
{
    QTest::addColumn<QString>("help"); // "writable", "unwritable" or "missing"
    QTest::addColumn<bool>("earlierRelease"); // read-only files of an earlier run are there
    QTest::addColumn<QString>("inTheWay"); // a folder made in place of this file, if any
    QTest::addColumn<QStringList>("failures"); // the upgrade's messages, in any order

    const QString folderInTheWay = QStringLiteral("a folder is in the way");
    const QString guide = QStringLiteral("\\Help\\H27K-01 User Guide.pdf");
    QTest::newRow("a folder in place of a guide")
        << QStringLiteral("writable") << false << guide
        << QStringList({ refreshFailure(guide, folderInTheWay) });
    const QString package = QStringLiteral("\\Plates\\") + replacementPackage;
    QTest::newRow("a folder in place of the replacement package")
        << QStringLiteral("writable") << false << package
        << QStringList({ refreshFailure(package, folderInTheWay) });
    // Nothing is installed under the misnamed guide's name; only what stays there is worth a line.
    const QString misnamed = QStringLiteral("\\Help\\") + misnamedGuide;
    QTest::newRow("a folder in place of the misnamed guide")
        << QStringLiteral("writable") << false << misnamed
        << QStringList({ QStringLiteral("Unable to remove ") + installation + misnamed
                         + QStringLiteral(": ") + folderInTheWay });
    QTest::newRow("no Help folder")
        << QStringLiteral("missing") << false << QString()
        << guideRefreshFailures(QStringLiteral("its folder is missing"));
#ifndef Q_OS_WIN
    // A folder's read-only attribute does not stop Windows from writing in it.
    const QString denied = qt_error_string(EACCES);
    QTest::newRow("a Help folder the user may not write")
        << QStringLiteral("unwritable") << false << QString() << guideRefreshFailures(denied);
    QTest::newRow("a Help folder the user may not write, with an earlier release in it")
        << QStringLiteral("unwritable") << true << QString()
        << guideRefreshFailures(denied)
            + QStringList { QStringLiteral("Unable to remove ") + installation + misnamed
                            + QStringLiteral(": ") + denied };
#endif
}

// Every guide or package that could not be refreshed has its line in the update log, and the
// others are refreshed all the same; the run then ends as it would have.
void FinalOperationTest::upgradeFailuresAreLoggedAndTheRunGoesOn()
{
    RUN_ROW_UNPRIVILEGED_IF_ROOT();

    QFETCH(QString, help);
    QFETCH(bool, earlierRelease);
    QFETCH(QString, inTheWay);
    QFETCH(QStringList, failures);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27nText)));
    if (earlierRelease)
        QVERIFY(writeEarlierRelease(prefix, readOnly));
    if (!inTheWay.isEmpty())
        QVERIFY(QDir().mkpath(prefix.native(installation + inTheWay)));
    if (help == QLatin1String("missing"))
        QVERIFY(QDir(helpFolder(prefix)).removeRecursively());
    const QMap<QString, QByteArray> before = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &file : filesIn(helpFolder(prefix)))
            files.insert(file, contentOf(helpFolder(prefix) + QLatin1Char('/') + file));
        return files;
    }();
    if (help == QLatin1String("unwritable"))
        QVERIFY(QFile::setPermissions(helpFolder(prefix),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto writableAgain = qScopeGuard([&] {
        if (help == QLatin1String("unwritable"))
            QFile::setPermissions(helpFolder(prefix), Platform::replacementPermissions);
    });

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    controller.setTotalOperations(1);
    ControllerRecorder recorder(&controller);
    controller.upgradeFiles();

    QStringList logged = recorder.events();
    QCOMPARE(logged.takeFirst(), QStringLiteral("log: ::upgradeFiles"));
    for (QString &event : logged) {
        QVERIFY2(event.startsWith(QLatin1String("log: ")), qPrintable(event));
        event.remove(0, 5);
    }
    std::sort(logged.begin(), logged.end());
    std::sort(failures.begin(), failures.end());
    QCOMPARE(logged, failures);

    // What failed is as it was; everything else is the new release.
    const auto failed = [&](const QString &file) {
        return failures.join(QLatin1Char('\n')).contains(installation + file + QLatin1Char(':'));
    };
    QCOMPARE(QFileInfo::exists(helpFolder(prefix)), help != QLatin1String("missing"));
    for (const QString &guide : guides) {
        const QString path = helpFolder(prefix) + QLatin1Char('/') + guide;
        if (failed(QStringLiteral("\\Help\\") + guide)) {
            QCOMPARE(contentOf(path), before.value(guide));
        } else {
            QCOMPARE(contentOf(path), contentOf(QStringLiteral(":/assets/UserManuals/") + guide));
            QCOMPARE(modeOf(path), readOnly);
        }
    }
    const QString misnamed = helpFolder(prefix) + QLatin1Char('/') + misnamedGuide;
    QCOMPARE(QFileInfo::exists(misnamed), failed(QStringLiteral("\\Help\\") + misnamedGuide));
    if (earlierRelease && QFileInfo(misnamed).isFile())
        QCOMPARE(modeOf(misnamed), readOnly);
    const QString package = platesFolder(prefix) + QLatin1Char('/') + replacementPackage;
    if (failed(QStringLiteral("\\Plates\\") + replacementPackage))
        QVERIFY(QFileInfo(package).isDir());
    else
        QCOMPARE(contentOf(package),
                 contentOf(QStringLiteral(":/assets/PlateDefinitions/") + replacementPackage));
    if (!inTheWay.isEmpty())
        QVERIFY(QFileInfo(prefix.native(installation + inTheWay)).isDir());

    recorder.clear();
    controller.beginNextFileCopy();
    QCOMPARE(recorder.events(), finalOperationEvents(r27nText, r27nText));
}

void FinalOperationTest::upgradeFailingWhileWritingKeepsEarlierFiles()
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(writeEarlierRelease(prefix, readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    {
        FileSizeLimit limit(1024);
        QVERIFY(limit.isValid());
        controller.upgradeFiles();
    }

    // Each file that stays as it was is named, with the system's reason.
    QStringList expected = QStringList { QStringLiteral("log: ::upgradeFiles") };
    for (const QString &failure : guideRefreshFailures(qt_error_string(EFBIG))
             + QStringList { refreshFailure(QStringLiteral("\\Plates\\") + replacementPackage,
                                            qt_error_string(EFBIG)) })
        expected.append(QStringLiteral("log: ") + failure);
    QStringList logged = recorder.events();
    std::sort(logged.begin() + 1, logged.end());
    QCOMPARE(logged, expected);
    // The misnamed guide has nothing to write, so it goes; every other file stays as it was.
    QCOMPARE(filesIn(helpFolder(prefix)), guides);
    for (const QString &guide : guides)
        QCOMPARE(contentOf(helpFolder(prefix) + QLatin1Char('/') + guide), "earlier release");
    QCOMPARE(filesIn(platesFolder(prefix)), QStringList({ replacementPackage }));
    QCOMPARE(contentOf(platesFolder(prefix) + QLatin1Char('/') + replacementPackage),
             "earlier release");
}

void FinalOperationTest::finalOperationRegistersThePlates()
{
    RUN_UNPRIVILEGED_IF_ROOT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString before = r27vText + QLatin1Char(',') + h27kText + QLatin1Char(',') + g27sText;
    QVERIFY(prefix.writeConfigFile(configWithPlates(before)));
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    QVERIFY(QFile::setPermissions(config, readOnly));
    for (const QString &file : withdrawnFiles + QStringList { r27kName })
        QVERIFY(writeFile(prefix.native(installation + file), "installed earlier", readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(2);
    controller.setCurrentOperation(1);
    ControllerRecorder recorder(&controller);

    controller.doFinalOperation();

    const QString after = h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText;
    QCOMPARE(recorder.events(), finalOperationEvents(before, after));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(after));
#ifdef Q_OS_WIN
    // Windows has only the read-only attribute, and it is cleared.
    QVERIFY(modeOf(config) & QFileDevice::WriteOwner);
#else
    // Linux has no such attribute: the owner may write, and nothing else changed.
    QCOMPARE(modeOf(config), readOnly | QFileDevice::WriteOwner);
#endif
    QCOMPARE(filesIn(platesFolder(prefix)), QStringList({ r27kPackage }));
    QCOMPARE(filesIn(helpFolder(prefix)), QStringList());
    QCOMPARE(controller.currentOperation(), 1);
    QCOMPARE(controller.progress(), 0.5);
}

void FinalOperationTest::controllerAloneRegistersThePlates_data()
{
    QTest::addColumn<bool>("withChecker");

    QTest::newRow("the folder checker made first, as the main window does") << true;
    QTest::newRow("the controller alone") << false;
}

// What the controller needs of the run comes with the run's context, not from a folder checker
// made before it: alone it finds the Wine user's file, and logs it, as it does beside one.
void FinalOperationTest::controllerAloneRegistersThePlates()
{
    QFETCH(bool, withChecker);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27kText)));

    std::optional<CurrentInstallationChecker> checker;
    if (withChecker)
        checker.emplace();
    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    controller.doFinalOperation();

    const QString after = r27kText + QLatin1Char(',') + r27nText;
    QCOMPARE(recorder.events(), finalOperationEvents(r27kText, after));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(after));
}

void FinalOperationTest::configurationLeftAloneOnFailure_data()
{
    QTest::addColumn<QString>("atConfigPath"); // "nothing", "file", "folder", "pipe" or "device"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("messages"); // after "Vexa file: "

    const QStringList unableToOpen = { QStringLiteral("log: Unable to open vexa2config file") };
    QTest::newRow("no configuration file")
        << QStringLiteral("nothing") << QByteArray()
        << QStringList({ QStringLiteral("log: Couldn't find vexa2config file...") });
    QTest::newRow("no PlateNames line")
        << QStringLiteral("file") << QByteArray("\xEF\xBB\xBF[General]\r\nLanguage=en\r\n")
        << QStringList({ QStringLiteral("log: Current vexa2 fc: ")
                             + QString::fromLatin1("\xEF\xBB\xBF[General]\nLanguage=en\n"),
                         QStringLiteral(
                             "log: No PlateNames= line in vexa2config file, left it unchanged") });
    QTest::newRow("folder in place of the file")
        << QStringLiteral("folder") << QByteArray() << unableToOpen;
#ifndef Q_OS_WIN
    // Opened for writing, a pipe would wait for a reader forever; a device is no file to rewrite.
    QTest::newRow("a named pipe") << QStringLiteral("pipe") << QByteArray() << unableToOpen;
    QTest::newRow("a link to a device") << QStringLiteral("device") << QByteArray() << unableToOpen;
#endif
}

// Each failure ends the run at once and leaves what stands at the configuration path as it was:
// its content, its kind and its permissions.
void FinalOperationTest::configurationLeftAloneOnFailure()
{
    QFETCH(QString, atConfigPath);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, messages);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    if (atConfigPath == QLatin1String("file")) {
        QVERIFY(prefix.writeConfigFile(content));
        QVERIFY(QFile::setPermissions(config, readOnly));
    }
    if (atConfigPath == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(config));
#ifndef Q_OS_WIN
    if (atConfigPath == QLatin1String("pipe"))
        QCOMPARE(mkfifo(QFile::encodeName(config).constData(), 0600), 0);
    if (atConfigPath == QLatin1String("device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), config));
#endif
    const QString real = QFileInfo(config).canonicalFilePath();
    const QFileDevice::Permissions modeBefore = modeOf(real);
    const QString withdrawn = prefix.native(installation + withdrawnFiles.at(1));
    QVERIFY(writeFile(withdrawn, "installed earlier", readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);

    controller.doFinalOperation();

    QCOMPARE(recorder.events(),
             configLookupEvents() + messages
                 + QStringList({ QStringLiteral("couldNotFindVexaConfig") }));
    QCOMPARE(QFileInfo::exists(config), atConfigPath != QLatin1String("nothing"));
    QCOMPARE(QFileInfo(config).isDir(), atConfigPath == QLatin1String("folder"));
    QCOMPARE(QFileInfo(config).isFile(), atConfigPath == QLatin1String("file"));
    if (atConfigPath == QLatin1String("file"))
        QCOMPARE(prefix.readConfigFile(), content);
#ifdef Q_OS_WIN
    // Windows clears the read-only attribute before it reads the file, whatever the file holds.
    const bool madeWritable = atConfigPath == QLatin1String("file");
#else
    const bool madeWritable = false;
#endif
    if (madeWritable)
        QVERIFY(modeOf(real).testFlag(QFileDevice::WriteOwner));
    else if (!real.isEmpty())
        QCOMPARE(modeOf(real), modeBefore);
    const QStringList expectedFiles = atConfigPath == QLatin1String("nothing")
        ? QStringList()
        : QStringList({ QStringLiteral("VEXA2.ini") });
    QCOMPARE(QDir(QFileInfo(config).path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             expectedFiles);
    // Withdrawn plates are removed all the same.
    QVERIFY(!QFileInfo::exists(withdrawn));
}

void FinalOperationTest::configurationTooLarge_data()
{
    QTest::addColumn<qint64>("size");

    // diskfaultstest rewrites one of 50 MB.
    QTest::newRow("a byte over 64 MiB") << qint64(64) * 1024 * 1024 + 1;
    // Its text for the log once took more memory than there was.
    QTest::newRow("1.5 GiB") << qint64(1536) * 1024 * 1024;
}

// A file far larger than any configuration the target software writes is refused before anything
// is read or changed.
void FinalOperationTest::configurationTooLarge()
{
    QFETCH(qint64, size);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray line = "PlateNames=" + h27kText.toLatin1() + "\r\n";
    QVERIFY(prefix.writeConfigFile(line));
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    // A sparse file: the rest reads as NUL bytes, which the rewrite keeps.
    QVERIFY(QFile(config).resize(size));
    QVERIFY(QFile::setPermissions(config, readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    controller.doFinalOperation();

    QCOMPARE(recorder.events(),
             configLookupEvents()
                 + QStringList({ QStringLiteral(
                                     "log: vexa2config file larger than 64 MiB, left it unchanged"),
                                 QStringLiteral("couldNotFindVexaConfig") }));
    QCOMPARE(QFileInfo(config).size(), size);
    QCOMPARE(modeOf(config), readOnly);
}

// The file a link leads to is rewritten where it is, whatever its folder is called: a "\\" in a
// Linux name is no separator.
void FinalOperationTest::configurationBehindLinkWithBackslash()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names hold no backslash");
#else
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString real = elsewhere.filePath(QStringLiteral("a\\b/VEXA2.ini"));
    const QString decoy = elsewhere.filePath(QStringLiteral("a/b/VEXA2.ini"));
    QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("a\\b")));
    QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("a/b")));
    QVERIFY(writeFile(real, configWithPlates(h27kText), readOnly | QFileDevice::WriteOwner));
    QVERIFY(writeFile(decoy, configWithPlates(h27kText), readOnly | QFileDevice::WriteOwner));
    QVERIFY(QFile::link(real, prefix.native(TemporaryWinePrefix::configFile())));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    controller.doFinalOperation();

    QCOMPARE(complete.count(), 1);
    const QString after = h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText;
    QCOMPARE(contentOf(real), configWithPlates(after));
    QCOMPARE(contentOf(decoy), configWithPlates(h27kText));
    QVERIFY(QFileInfo(prefix.native(TemporaryWinePrefix::configFile())).isSymLink());
#endif
}

// A file whose permissions this process cannot change: another user's, readable, holding the key.
// Nothing is changed in it, and nothing was changed in a file the run refused on its content.
void FinalOperationTest::configurationPermissionsCannotBeSet()
{
#ifdef Q_OS_WIN
    QSKIP("Needs a file of another user; on Windows anyone who may write may clear the attribute");
#else
    static const char othersVariable[] = "PLATEIMPORTER_TEST_OTHERS_CONFIG";
    if (Unprivileged::isRoot()) {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QVERIFY(QFile::setPermissions(shared.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther));
        const QString othersFile = shared.filePath(QStringLiteral("VEXA2.ini"));
        QVERIFY(writeFile(othersFile, configWithPlates(h27kText), readOnly));
        qputenv(othersVariable, QFile::encodeName(othersFile));
        bool passed = false;
        QString output;
        Unprivileged::rerunUnprivileged(QTest::currentTestFunction(), &passed, &output);
        qunsetenv(othersVariable);
        QVERIFY2(passed, qPrintable(output));
        return;
    }
    const QString othersFile = qEnvironmentVariable(othersVariable);
    if (othersFile.isEmpty())
        QSKIP("Only root can make a file that another user owns");
    const QByteArray othersContent = contentOf(othersFile);
    const QFileDevice::Permissions othersMode = modeOf(othersFile);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    QVERIFY(QFile::link(othersFile, config));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);

    controller.doFinalOperation();

    const QString after = h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText;
    QStringList events = finalOperationEvents(h27kText, after);
    events.last() = QStringLiteral("log: Unable to set permissions on vexa2config file");
    events.append(QStringLiteral("couldNotFindVexaConfig"));
    QCOMPARE(recorder.events(), events);
    QCOMPARE(QFileInfo(config).symLinkTarget(), othersFile);
    QCOMPARE(contentOf(othersFile), othersContent);
    QCOMPARE(modeOf(othersFile), othersMode);
#endif
}

void FinalOperationTest::configurationWriteInUnwritableFolderFails()
{
#ifdef Q_OS_WIN
    QSKIP("A folder's read-only attribute does not stop Windows from writing in it; "
          "heldopenfilestest holds the file open instead");
#endif
    RUN_UNPRIVILEGED_IF_ROOT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeConfigFile(configWithPlates(h27kText)));
    const QString folder = QFileInfo(prefix.native(TemporaryWinePrefix::configFile())).path();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);

    controller.doFinalOperation();

    const QString after = h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText;
    QCOMPARE(recorder.events(), failedWriteEvents(h27kText, after));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(h27kText));
    QCOMPARE(filesIn(folder), QStringList({ QStringLiteral("VEXA2.ini") }));
}

void FinalOperationTest::configurationWriteFailingMidwayKeepsTheFile()
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeConfigFile(configWithPlates(h27kText)));
    const QString folder = QFileInfo(prefix.native(TemporaryWinePrefix::configFile())).path();

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    {
        FileSizeLimit limit(64);
        QVERIFY(limit.isValid());
        controller.doFinalOperation();
    }

    const QString after = h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText;
    QCOMPARE(recorder.events(), failedWriteEvents(h27kText, after));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(h27kText));
    QCOMPARE(filesIn(folder), QStringList({ QStringLiteral("VEXA2.ini") }));
}

// The first part of the file is read, then the disk fails: what was read still holds the whole
// PlateNames line, and writing it back would cut off the rest of the user's file.
void FinalOperationTest::configurationReadFailingMidwayKeepsTheFile()
{
#ifdef Q_OS_WIN
    QSKIP("The failing read is injected with the dynamic linker of Linux");
#else
    static const char inside[] = "PLATEIMPORTER_TEST_FAILING_READ";
    if (!qEnvironmentVariableIsSet(inside)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(inside), QStringLiteral("1"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAILING_READ_LIBRARY));
        // In the sanitizer build the preloaded library comes before the sanitizer's runtime.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":verify_asan_link_order=0"));
        QByteArray output;
        QVERIFY2(rerunCurrentTest(environment, &output), output.constData());
        return;
    }

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray config = configWithPlates(h27kText) + "[Window]\r\nGeometry=0,0,1280,1024\r\n";
    QVERIFY(prefix.writeConfigFile(config));
    const QString native
        = QFileInfo(prefix.native(TemporaryWinePrefix::configFile())).canonicalFilePath();
    const int readable = config.indexOf("[Window]");
    qputenv("PLATEIMPORTER_FAILING_READ",
            QFile::encodeName(native) + ':' + QByteArray::number(readable));
    // The fault is in effect: Qt reads the first part without reporting an error.
    QCOMPARE(contentOf(native), config.left(readable));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    controller.doFinalOperation();
    qunsetenv("PLATEIMPORTER_FAILING_READ");

    QCOMPARE(recorder.events(),
             configLookupEvents()
                 + QStringList({ QStringLiteral("log: Unable to open vexa2config file"),
                                 QStringLiteral("couldNotFindVexaConfig") }));
    QCOMPARE(prefix.readConfigFile(), config);
#endif
}

QTEST_GUILESS_MAIN(FinalOperationTest)
#include "finaloperationtest.moc"
