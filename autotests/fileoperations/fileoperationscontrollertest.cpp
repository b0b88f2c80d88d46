/*
 * Drives FileOperationsController through whole installation runs inside a temporary Wine prefix
 * and compares the exact sequence of its signals and log lines, as a recorder collects them, with
 * the expected one. A run is set up by giving the run context, queueing files and enable texts,
 * setting the working path and setting a total of queued files plus one for the final operation.
 * beginNextFileCopy() then starts it. From there the controller goes on by itself after a pause,
 * stops at a question that duplicateFileOperation() answers, or ends in success or failure. Files,
 * their modes and the config file are checked afterwards.
 */
#include "fileoperations/fileoperationscontroller.h"

#include "controllerrecorder.h"
#include "filesizelimit.h"
#include "importfixtures.h"
#include "temporarywineprefix.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTest>

#include <climits>

using namespace ImportFixtures;

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name. The tests share no members: each builds its own controller, and
// its own prefix where files are involved, so their order does not matter.
class FileOperationsControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void queueOperationsReportEachCall();
    void currentFile_data();
    void currentFile();
    void settersNotifyOnlyOnChange();
    void copiesMissingFilesWithAPauseAfterEach();
    void nothingQueuedGoesStraightToTheFinalOperation();
    void existingFileFollowsTheAnswer_data();
    void existingFileFollowsTheAnswer();
    void nameQueuedTwiceIsAskedAboutTheSecondTime();
    void failedCopyEndsTheRun_data();
    void failedCopyEndsTheRun();
    void replacementInUnwritableFolderKeepsTheOldFile();
};

// Checks that queueing is purely additive: the calls are logged in order, but neither the current
// nor the total count moves. The caller has to set the total itself.
void FileOperationsControllerTest::queueOperationsReportEachCall()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    // Attached after setRunContext(), so the expected list starts with the first addFile().
    ControllerRecorder recorder(&controller);

    controller.addFile(r27kName, r27kResource);
    controller.addEnableText(r27kText);
    // An empty text is not dropped silently; it is logged like any other, with nothing after the
    // prefix.
    controller.addEnableText(QString());
    controller.setWorkingPath(installation);

    QCOMPARE(recorder.events(),
             QStringList({ QStringLiteral("log: ::addFile fn, qrcpath:\n") + r27kName
                               + QLatin1Char('\n') + r27kResource,
                           QStringLiteral("log: ::addEnableText ") + r27kText,
                           QStringLiteral("log: ::addEnableText ") })
                 + workingPathEvents(prefix));
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.totalOperations(), 0);
}

// In a regular run the total is the queue length plus one, so two files give 3 and index 2 means
// the final operation. The other rows break that relation and must still give the finalizing text
// instead of reading outside the queue.
void FileOperationsControllerTest::currentFile_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing queued") << 0 << 1 << 0 << finalizing;
    QTest::newRow("first of two") << 2 << 3 << 0 << r27kName;
    QTest::newRow("second of two") << 2 << 3 << 1 << h27kName;
    QTest::newRow("after the last") << 2 << 3 << 2 << finalizing;
    QTest::newRow("negative index") << 2 << 3 << -1 << finalizing;
    // Index 2 is below the last operation of a total of 5 but already past a queue of two, so
    // checking the index against the total alone is not enough.
    QTest::newRow("total beyond the queue") << 2 << 5 << 2 << finalizing;
    // Index 0 has a queued name here, yet with a total of 0 no file counts as current.
    QTest::newRow("total not set") << 2 << 0 << 0 << finalizing;
    // INT_MIN - 1 overflows an int, which is undefined behaviour, so this row exposes a bounds
    // check that subtracts one from the total.
    QTest::newRow("smallest total") << 2 << INT_MIN << 0 << finalizing;
    // The counterpart for the index: INT_MAX + 1 overflows, so a check that adds one to the
    // current operation would fail here.
    QTest::newRow("largest index") << 2 << INT_MAX << INT_MAX << finalizing;
}

void FileOperationsControllerTest::currentFile()
{
    QFETCH(int, queued);
    QFETCH(int, total);
    QFETCH(int, current);
    QFETCH(QString, expected);

    FileOperationsController controller;
    // The position in this list is the queue index, so index 0 must give the first name and index
    // 1 the second.
    const QStringList names = { r27kName, h27kName };
    for (int i = 0; i < queued; ++i)
        controller.addFile(names.at(i), r27kResource);
    controller.setTotalOperations(total);
    controller.setCurrentOperation(current);

    QCOMPARE(controller.currentFile(), expected);
}

// Progress is current divided by total and is recomputed by both setters. A signal is expected
// only where the new value differs from the published one, which is why a changed total can come
// with or without progressChanged.
void FileOperationsControllerTest::settersNotifyOnlyOnChange()
{
    FileOperationsController controller;
    ControllerRecorder recorder(&controller);

    // Zero is the initial value of all three properties, so these calls change nothing and must
    // stay silent.
    controller.setTotalOperations(0);
    controller.setCurrentOperation(0);
    controller.setProgress(0.0);
    QCOMPARE(recorder.events(), QStringList());

    // 0/4 is the progress already published.
    controller.setTotalOperations(4);
    controller.setTotalOperations(4);
    // 1/4 gives 0.25, and the total of 8 below turns it into 1/8 = 0.125. The property's own
    // signal comes before progressChanged.
    controller.setCurrentOperation(1);
    controller.setTotalOperations(8);
    QCOMPARE(recorder.events(),
             QStringList({ QStringLiteral("totalOperationsChanged 4"),
                           QStringLiteral("currentOperationChanged 1"),
                           QStringLiteral("progressChanged 0.25"),
                           QStringLiteral("totalOperationsChanged 8"),
                           QStringLiteral("progressChanged 0.125") }));
    QCOMPARE(controller.progress(), 0.125);

    // Floating-point division: no error, just a value that is not finite.
    recorder.clear();
    // With the current operation still at 1 this is 1/0, infinity; setting the current operation
    // to 0 then makes it 0/0, NaN.
    controller.setTotalOperations(0);
    QVERIFY(qIsInf(controller.progress()));
    controller.setCurrentOperation(0);
    QVERIFY(qIsNaN(controller.progress()));
    // NaN compares unequal to itself, so the change check lets it through each time. Together with
    // the 0/0 above that makes three "progressChanged nan" events, although the value looks the
    // same.
    controller.setProgress(qQNaN());
    controller.setProgress(qQNaN());
    QCOMPARE(
        recorder.events(),
        QStringList(
            { QStringLiteral("totalOperationsChanged 0"), QStringLiteral("progressChanged inf"),
              QStringLiteral("currentOperationChanged 0"), QStringLiteral("progressChanged nan"),
              QStringLiteral("progressChanged nan"), QStringLiteral("progressChanged nan") }));

    // QML writes the properties through the same setters.
    recorder.clear();
    QVERIFY(controller.setProperty("progress", 0.5));
    // The repeated 0.5 is silent. The total of 2 then overwrites the progress set by hand with 0/2
    // = 0, so a written progress lasts only until the next recomputation.
    QVERIFY(controller.setProperty("progress", 0.5));
    QVERIFY(controller.setProperty("totalOperations", 2));
    QCOMPARE(recorder.events(),
             QStringList({ QStringLiteral("progressChanged 0.5"),
                           QStringLiteral("totalOperationsChanged 2"),
                           QStringLiteral("progressChanged 0") }));
}

// The regular run with two files, neither present yet. The first copy happens inside
// beginNextFileCopy(), while the second copy and the final operation each wait for a timer and so
// need the event loop that complete.wait() spins.
void FileOperationsControllerTest::copiesMissingFilesWithAPauseAfterEach()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27vText)));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    controller.addFile(r27kName, r27kResource);
    controller.addEnableText(r27kText);
    controller.addFile(h27kName, h27kResource);
    controller.addEnableText(h27kText);
    controller.setWorkingPath(installation);
    // Two files plus the final operation. Progress therefore goes 1/3, 2/3 and stays there,
    // because the final operation does not advance the current operation.
    controller.setTotalOperations(3);
    // Drops the events of queueing and of setting the total, so the comparisons below start with
    // the copy itself.
    recorder.clear();

    // The first file goes at once, the second only after the pause.
    controller.beginNextFileCopy();
    const QStringList firstStep
        = { QStringLiteral("log: Does file Exist: false"),
            QStringLiteral("log: doNextFileCopy succeeded"),
            QStringLiteral("currentOperationChanged 1"), QStringLiteral("progressChanged 0.333333"),
            QStringLiteral("nextFile ") + h27kName };
    QCOMPARE(recorder.events(), firstStep);
    QVERIFY(QFile::exists(prefix.native(installation + r27kName)));
    QVERIFY(!QFile::exists(prefix.native(installation + h27kName)));

    QVERIFY(complete.wait(5000));
    const QStringList secondStep = { QStringLiteral("log: CurrentOperation: 1 total: 3"),
                                     QStringLiteral("log: Does file Exist: false"),
                                     QStringLiteral("log: doNextFileCopy succeeded"),
                                     QStringLiteral("currentOperationChanged 2"),
                                     QStringLiteral("progressChanged 0.666667"),
                                     QStringLiteral("nextFile ") + finalizing,
                                     QStringLiteral("log: CurrentOperation: 2 total: 3") };
    // The later queued text comes first, and r27nText is registered although no call queued it.
    // The r27vText the config file started with is no longer in the list.
    const QString registered = h27kText + QLatin1Char(',') + r27kText + QLatin1Char(',') + r27nText;
    const QStringList wholeRun
        = firstStep + secondStep + finalOperationEvents(r27vText, registered);
    QCOMPARE(recorder.events(), wholeRun);
    // The run ends with the final operation: a timer that fired again would start a second one.
    QTest::qWait(2 * 300 + 100);
    QCOMPARE(recorder.events(), wholeRun);

    // Each pause runs from the nextFile signal that ends one step to the "CurrentOperation" line
    // that opens the next. Only a lower bound is checked, so a busy machine that delivers the
    // timer late does not fail the test.
    const qint64 firstPause = recorder.timeOf(QStringLiteral("log: CurrentOperation: 1 total: 3"))
        - recorder.timeOf(QStringLiteral("nextFile ") + h27kName);
    const qint64 secondPause = recorder.timeOf(QStringLiteral("log: CurrentOperation: 2 total: 3"))
        - recorder.timeOf(QStringLiteral("nextFile ") + finalizing);
    QVERIFY2(firstPause >= 250 && secondPause >= 250,
             qPrintable(QStringLiteral("pauses of %1 and %2 ms").arg(firstPause).arg(secondPause)));

    for (const QString &name : { r27kName, h27kName }) {
        const QString path = prefix.native(installation + name);
        QCOMPARE(contentOf(path), contentOf(name == r27kName ? r27kResource : h27kResource));
        // The copies must end up read-only, which is also the state in which the other tests
        // prepare an already installed package.
        QCOMPARE(modeOf(path), readOnly);
    }
    QCOMPARE(prefix.readConfigFile(), configWithPlates(registered));
    QCOMPARE(controller.currentOperation(), 2);
    QCOMPARE(controller.progress(), 2.0 / 3.0);
    QCOMPARE(controller.currentFile(), finalizing);
}

// With an empty queue there is no file to pause after, so the events are compared directly after
// the call, without running the event loop.
void FileOperationsControllerTest::nothingQueuedGoesStraightToTheFinalOperation()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27kText)));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    controller.setWorkingPath(installation);
    // Just the final operation. Progress is 0/1 = 0, the value already published, so the expected
    // events hold no progressChanged.
    controller.setTotalOperations(1);
    controller.upgradeFiles();
    controller.beginNextFileCopy();

    // Synchronous from start to end; the replacement plate is registered all the same.
    const QStringList start = workingPathEvents(prefix)
        + QStringList { QStringLiteral("totalOperationsChanged 1"),
                        QStringLiteral("log: ::upgradeFiles") };
    QCOMPARE(recorder.events(),
             start + finalOperationEvents(r27kText, r27kText + QLatin1Char(',') + r27nText));
    // The final operation puts this one package into the folder itself; nothing was queued that
    // could have brought it there.
    QCOMPARE(QDir(prefix.native(installation + QStringLiteral("\\Plates"))).entryList(QDir::Files),
             QStringList({ replacementPackage }));
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.progress(), 0.0);
}

// Both answers end in the same advance: one of two operations done, so 1/2 = 0.5, with finalizing
// next. Skipping just lacks the copy's success line.
void FileOperationsControllerTest::existingFileFollowsTheAnswer_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("answerEvents");

    const QStringList advance
        = { QStringLiteral("currentOperationChanged 1"), QStringLiteral("progressChanged 0.5"),
            QStringLiteral("nextFile ") + finalizing };
    QTest::newRow("replace") << true
                             << QStringList({ QStringLiteral("log: shouldOverwrite: true"),
                                              QStringLiteral("log: doNextFileCopy succeeded") })
            + advance;
    QTest::newRow("skip") << false
                          << QStringList({ QStringLiteral("log: shouldOverwrite: false") })
            + advance;
}

// The run stops at currFileExists without touching the file and resumes inside
// duplicateFileOperation(), so the answer's events can be compared without waiting.
void FileOperationsControllerTest::existingFileFollowsTheAnswer()
{
    // Root may write to a file whatever its mode, so the read-only destination is a real obstacle
    // only for an ordinary user.
    RUN_ROW_UNPRIVILEGED_IF_ROOT();

    QFETCH(bool, replace);
    QFETCH(QStringList, answerEvents);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(QString())));
    const QString destination = prefix.native(installation + r27kName);
    const QByteArray earlierRelease = "package of an earlier release";
    QVERIFY(writeFile(destination, earlierRelease, readOnly));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    controller.addFile(r27kName, r27kResource);
    controller.addEnableText(r27kText);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(2);
    recorder.clear();

    controller.beginNextFileCopy();
    QCOMPARE(recorder.events(),
             QStringList({ QStringLiteral("log: Does file Exist: true"),
                           QStringLiteral("currFileExists") }));
    QCOMPARE(contentOf(destination), earlierRelease);

    recorder.clear();
    controller.duplicateFileOperation(replace);
    QCOMPARE(recorder.events(), answerEvents);
    QCOMPARE(contentOf(destination), replace ? contentOf(r27kResource) : earlierRelease);
    // Holds for both answers: a skipped file keeps its mode, and a replaced one is made read-only
    // again.
    QCOMPARE(modeOf(destination), readOnly);

    // A skipped package is registered as well.
    QVERIFY(complete.wait(5000));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(r27kText + QLatin1Char(',') + r27nText));
}

// The destination is checked when an entry's turn comes, not when it is queued. The first entry
// finds nothing and copies; the second then finds that copy and has to ask.
void FileOperationsControllerTest::nameQueuedTwiceIsAskedAboutTheSecondTime()
{
    RUN_UNPRIVILEGED_IF_ROOT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(QString())));
    const QString destination = prefix.native(installation + r27kName);

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    QSignalSpy asked(&controller, &FileOperationsController::currFileExists);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    controller.addFile(r27kName, r27kResource);
    controller.addFile(r27kName, h27kResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(3);
    recorder.clear();

    // Both entries resolve to the resource of the later call.
    controller.beginNextFileCopy();
    QCOMPARE(asked.count(), 0);
    QCOMPARE(contentOf(destination), contentOf(h27kResource));

    QVERIFY(asked.wait(5000));
    // The first copy yields five events: the existence check, the success line,
    // currentOperationChanged, progressChanged and nextFile. mid(5) skips these and leaves what
    // followed the pause.
    QCOMPARE(recorder.events().mid(5),
             QStringList({ QStringLiteral("log: CurrentOperation: 1 total: 3"),
                           QStringLiteral("log: Does file Exist: true"),
                           QStringLiteral("currFileExists") }));
    controller.duplicateFileOperation(true);
    QVERIFY(complete.wait(5000));
    QCOMPARE(contentOf(destination), contentOf(h27kResource));
    QCOMPARE(modeOf(destination), readOnly);
}

// Each row makes the first of two queued copies fail in a different way. Where something is
// already at the destination, the failure comes only after the question has been answered with
// replace.
void FileOperationsControllerTest::failedCopyEndsTheRun_data()
{
    QTest::addColumn<QString>("atDestination"); // "nothing", "old file" or "folder"
    QTest::addColumn<bool>("withPlatesFolder");
    QTest::addColumn<QString>("qrcPath");
    QTest::addColumn<qint64>("fileSizeLimit"); // 0: none

    QTest::newRow("destination folder missing")
        << QStringLiteral("nothing") << false << r27kResource << qint64(0);
    QTest::newRow("resource missing, old file replaced")
        << QStringLiteral("old file") << true
        << QStringLiteral(":/assets/PlateDefinitions/X27X-01-0201.PlateDefinition") << qint64(0);
    QTest::newRow("empty resource path")
        << QStringLiteral("nothing") << true << QString() << qint64(0);
    QTest::newRow("folder in place of the file")
        << QStringLiteral("folder") << true << r27kResource << qint64(0);
    // The limit lets writing start and fail after 1024 bytes, so the row depends on the package
    // being longer than that. It shows that a partly written replacement does not cost the old
    // file.
    QTest::newRow("writing fails midway, old file replaced")
        << QStringLiteral("old file") << true << r27kResource << qint64(1024);
}

// A failure must stop the run at the failing entry and leave the prefix as it was: the old file
// intact, the config file unchanged, the second file not copied and nothing extra in the folder.
void FileOperationsControllerTest::failedCopyEndsTheRun()
{
    QFETCH(QString, atDestination);
    QFETCH(bool, withPlatesFolder);
    QFETCH(QString, qrcPath);
    QFETCH(qint64, fileSizeLimit);
    if (fileSizeLimit)
        SKIP_WITHOUT_FILE_SIZE_LIMIT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    // Creates the installation folder for all rows, so that without the plates folder only that
    // last level is missing.
    QVERIFY(QDir().mkpath(prefix.native(installation)));
    if (withPlatesFolder)
        QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(QString())));
    const QString destination = prefix.native(installation + r27kName);
    const QByteArray oldPackage = "package of an earlier release";
    if (atDestination == QLatin1String("old file"))
        QVERIFY(writeFile(destination, oldPackage, readOnly));
    if (atDestination == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(destination));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    controller.addFile(r27kName, qrcPath);
    controller.addFile(h27kName, h27kResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(3);
    recorder.clear();

    // Set after the fixtures are written and lifted right after the copy, so it covers the
    // controller's writes and not the test's own. The scoped pointer also lifts it if a check
    // returns early.
    QScopedPointer<FileSizeLimit> limit(fileSizeLimit ? new FileSizeLimit(fileSizeLimit) : nullptr);
    QVERIFY(!limit || limit->isValid());
    controller.beginNextFileCopy();
    QStringList expected;
    if (atDestination == QLatin1String("nothing")) {
        expected << QStringLiteral("log: Does file Exist: false");
    } else {
        // A folder counts as existing too, so that row is asked the same question as the old file.
        expected << QStringLiteral("log: Does file Exist: true") << QStringLiteral("currFileExists")
                 << QStringLiteral("log: shouldOverwrite: true");
        controller.duplicateFileOperation(true);
    }
    limit.reset();
    expected << QStringLiteral("log: FAIL: failed on file ") + installation + r27kName
            + QStringLiteral(", from path ") + qrcPath
             << QStringLiteral("installationFail");
    QCOMPARE(recorder.events(), expected);

    // Nothing follows: no pause, no next file, no final operation.
    QTest::qWait(500);
    QCOMPARE(recorder.events(), expected);
    QCOMPARE(controller.currentFile(), r27kName);
    // The failed entry stays current and the count does not advance, so the name of the file that
    // failed can still be read.
    QCOMPARE(controller.currentOperation(), 0);
    QVERIFY(!QFileInfo::exists(prefix.native(installation + h27kName)));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(QString()));
    // The run must not create the missing plates folder on its own.
    QCOMPARE(QFileInfo::exists(prefix.native(installation + QStringLiteral("\\Plates"))),
             withPlatesFolder);
    if (atDestination == QLatin1String("old file")) {
        QCOMPARE(contentOf(destination), oldPackage);
        QCOMPARE(modeOf(destination), readOnly);
    }
    if (atDestination == QLatin1String("folder"))
        QVERIFY(QFileInfo(destination).isDir());
    // No temporary file is left behind either.
    const QStringList platesFiles = QDir(prefix.native(installation + QStringLiteral("\\Plates")))
                                        .entryList(QDir::Files | QDir::Hidden);
    // QDir::Hidden makes names starting with a dot show up as well. In the folder row the list is
    // empty, since QDir::Files leaves directories out, and a missing plates folder also gives an
    // empty list.
    QCOMPARE(platesFiles,
             atDestination == QLatin1String("old file") ? QStringList({ r27kPackage })
                                                        : QStringList());
}

// Here the obstacle is the folder, not the source or the file size: the old package can be seen
// and read, but its directory entry cannot be replaced.
void FileOperationsControllerTest::replacementInUnwritableFolderKeepsTheOldFile()
{
#ifdef Q_OS_WIN
    QSKIP("A folder's read-only attribute does not stop Windows from writing in it; "
          "heldopenfilestest holds the file open instead");
#endif
    // Root is not held back by directory permissions, so the copy would succeed and the test would
    // check nothing.
    RUN_UNPRIVILEGED_IF_ROOT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(QString())));
    const QString plates = prefix.native(installation + QStringLiteral("\\Plates"));
    const QString destination = prefix.native(installation + r27kName);
    const QByteArray oldPackage = "package of an earlier release";
    QVERIFY(writeFile(destination, oldPackage, readOnly));
    // Read and execute still allow listing the folder and reaching the file, so the existence
    // check works and the question is asked. Without write permission no entry can be created,
    // renamed or removed.
    QVERIFY(QFile::setPermissions(plates, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ControllerRecorder recorder(&controller);
    QSignalSpy failed(&controller, &FileOperationsController::installationFail);
    controller.addFile(r27kName, r27kResource);
    controller.addFile(h27kName, h27kResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(3);
    controller.beginNextFileCopy();
    controller.duplicateFileOperation(true);

    // No event loop runs between the answer and this line, so the failure has to be reported from
    // within duplicateFileOperation(), and exactly once.
    QCOMPARE(failed.count(), 1);
    // The failure is the last line logged, so no later step has begun.
    QCOMPARE(recorder.logs().constLast(),
             QStringLiteral("FAIL: failed on file ") + installation + r27kName
                 + QStringLiteral(", from path ") + r27kResource);
    QCOMPARE(contentOf(destination), oldPackage);
    QCOMPARE(modeOf(destination), readOnly);
    QCOMPARE(QDir(plates).entryList(QDir::Files | QDir::Hidden), QStringList({ r27kPackage }));
    QCOMPARE(controller.currentFile(), r27kName);
}

// Creates a QCoreApplication, which supplies the event loop for the controller's pauses and the
// spies' wait(), without needing a display.
QTEST_GUILESS_MAIN(FileOperationsControllerTest)
#include "fileoperationscontrollertest.moc"
