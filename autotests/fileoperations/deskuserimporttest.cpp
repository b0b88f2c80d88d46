/*
 * Runs whole final operations in a made-up session and checks whose INI is rewritten, what is
 * logged and which signal ends the run. Each data row supplies a fake shell, the state of the desk
 * user's folder and the expected outcome. The test slot lays out both users' roaming folders in a
 * temporary prefix, passes the fake shell to the controller through the run context and compares
 * the recorded events with the row. It then checks both INIs and what the fake shell noted about
 * impersonation.
 */
#include "controllerrecorder.h"
#include "fakesession.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "platform/deskuser.h"
#include "platform/windowsfailure.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace FakeSession;
using namespace ImportFixtures;
using Platform::TokenUser;
using Platform::windowsFailure;

// The INI's place below a roaming folder. Joined to annaRoaming it gives the path in Windows form,
// used both for the expected log line and, through prefix.native, for the file on disk.
static const QString suffix = QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");

// Whole final operations in a session whose shell the row makes up; deskusertest holds the
// decision itself.
class DeskUserImportTest : public QObject
{
    Q_OBJECT

private slots:
    void registersForTheUserAtTheDesk_data();
    void registersForTheUserAtTheDesk();
};

// Which VEXA2.ini a run rewrites, and how it ends: the process's own (the administrator's when the
// administrator sits at the desk), the desk user's, written as that user, or none when it cannot
// be told whose it is or that user may not write it.
void DeskUserImportTest::registersForTheUserAtTheDesk_data()
{
    QTest::addColumn<FakeShell>("shell");
    QTest::addColumn<bool>("deskFile"); // whether anna has a VEXA2.ini
    QTest::addColumn<bool>("junction"); // anna's VEXA2 folder leads into the administrator's
    QTest::addColumn<QStringList>("messages"); // after "looking for ...", before the old content
    QTest::addColumn<QString>("changed"); // "own", "desk" or "none"
    QTest::addColumn<QString>("ended"); // the run's last signal

    const QString user = QStringLiteral("log: Configuration file of user: ");
    const QString elevated = QStringLiteral("log: Running as user: LAB\\admin");
    const QString ownFile = QStringLiteral("log: Vexa file: <own>");
    const QString annaFile = QStringLiteral("log: Vexa file: ") + annaRoaming + suffix;
    const QString unknown = QStringLiteral("log: Unable to tell whose vexa2config file to update, "
                                           "left every one unchanged: ");
    const QString own = QStringLiteral("own");
    const QString inDesk = QStringLiteral("desk");
    const QString none = QStringLiteral("none");
    const QString done = QStringLiteral("workComplete");
    const QString notDone = QStringLiteral("couldNotFindVexaConfig");
    // The messages of each row that gets as far as the desk user's file: whose file it is, who the
    // process runs as, and the path.
    const QStringList desk = { user + QStringLiteral("LAB\\anna"), elevated, annaFile };
    const QString read = QStringLiteral("log: <content>");

    // The shell and the process belong to the same user here, so no "Running as user" line is
    // expected and the file is reached without impersonation.
    FakeShell shell = session(administrator);
    shell.shellUsers.first().process = QStringLiteral("the shell window (process 880)");
    QTest::newRow("same user: the administrator at the desk")
        << shell << true << false
        << QStringList { user + QStringLiteral("LAB\\admin"), ownFile, read } << own << done;

    QTest::newRow("another user at the desk")
        << session(anna) << true << false << desk + QStringList { read } << inDesk << done;
    // Two explorer.exe of one user, as when folder windows run in a process of their own; found
    // without a shell window. Entra ID accounts have SIDs of their own kind.
    shell = session(entraAnna);
    shell.shellUsers.append(entraAnna);
    // Only the process differs between the two entries. The run must compare the users, not count
    // the shells, or this row would end like the one with two users.
    shell.shellUsers.last().process = QStringLiteral("explorer.exe (process 4300)");
    QTest::newRow("no shell window, explorers of an Entra ID user")
        << shell << true << false
        << QStringList { user + QStringLiteral("AzureAD\\anna"), elevated, annaFile, read }
        << inDesk << done;
    // The name is for the log only.
    shell = session(anna);
    shell.shellUsers.first().account.clear();
    QTest::newRow("name not found: the SID names the user")
        << shell << true << false << QStringList { user + anna.sid, elevated, annaFile, read }
        << inDesk << done;
    // The folder exists but the file does not. The path is still logged, and the search for the
    // file already takes place as the desk user.
    QTest::newRow("another user without an INI")
        << session(anna) << false << false
        << desk + QStringList { QStringLiteral("log: Couldn't find vexa2config file...") } << none
        << notDone;

    shell = session(anna);
    // With no shell there is no "Configuration file of user" line. The desk user's INI does exist
    // in this row and must stay as it is.
    shell.shellUsers.clear();
    QTest::newRow("no shell at all: explorer ended")
        << shell << true << false
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("GetShellWindow gave no window and no explorer.exe "
                                              "runs in session 1") }
        << none << notDone;
    shell = session(anna);
    shell.shellsFailure = windowsFailure(QStringLiteral("CreateToolhelp32Snapshot"), 8);
    QTest::newRow("process snapshot fails")
        << shell << true << false
        << QStringList { elevated,
                         unknown + QStringLiteral("CreateToolhelp32Snapshot failed with error 8") }
        << none << notDone;
    shell = session(anna);
    // A second user makes the answer ambiguous, so neither file is touched and the log names both
    // accounts with their processes.
    shell.shellUsers.append(bob);
    QTest::newRow("two users' shells")
        << shell << true << false
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("the shells of session 1 are of two users: LAB\\anna "
                                              "explorer.exe (process 4242), LAB\\bob explorer.exe "
                                              "(process 5150)") }
        << none << notDone;
    // The account and SID are the same as in the rows that succeed and only the session number is
    // 2, so a known user alone is not enough.
    shell = session(tokenOf(anna.account, anna.sid, 2));
    QTest::newRow("shell of another session")
        << shell << true << false
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("the token of explorer.exe (process 4242) is of "
                                              "session 2, this process's of session 1") }
        << none << notDone;
    shell = session(anna);
    // Starts from an empty TokenUser so that nothing but the failure is left in the entry. The
    // failed call's name already contains the process, which is how it gets into the log.
    shell.shellUsers.first() = TokenUser();
    shell.shellUsers.first().failure
        = windowsFailure(QStringLiteral("OpenProcessToken(explorer.exe (process 4242))"), 5);
    QTest::newRow("token open denied")
        << shell << true << false
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("OpenProcessToken(explorer.exe (process 4242)) "
                                              "failed with error 5") }
        << none << notDone;
    shell = session(anna);
    // The process's own user is unknown here, so the "Running as user" line is missing too,
    // although the shell's token could be read.
    shell.process = TokenUser();
    shell.process.failure = windowsFailure(QStringLiteral("OpenProcessToken"), 5);
    QTest::newRow("process's own token fails")
        << shell << true << false
        << QStringList { unknown + QStringLiteral("OpenProcessToken failed with error 5") } << none
        << notDone;
    shell = session(anna);
    // Result codes are logged in hexadecimal, unlike the decimal error numbers of the other rows.
    // A long has 32 bits on Windows, where this value becomes negative, and 64 on most Unix
    // systems, where it stays positive; the expected text is the same for both.
    shell.roamingFailure = Platform::windowsResultFailure(
        QStringLiteral("SHGetKnownFolderPath(FOLDERID_RoamingAppData)"), long(0x80070005));
    QTest::newRow("folder call fails")
        << shell << true << false
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         unknown
                             + QStringLiteral("SHGetKnownFolderPath(FOLDERID_RoamingAppData) "
                                              "failed with error 0x80070005") }
        << none << notDone;
    shell = session(anna);
    // The user, the process and the path are logged before the attempt, so all three lines come
    // ahead of the failure.
    shell.impersonationFailure = windowsFailure(QStringLiteral("ImpersonateLoggedOnUser"), 1346);
    QTest::newRow("impersonation fails") << shell << true << false
                                         << desk
            + QStringList { QStringLiteral("log: Unable to act as LAB\\anna, left every "
                                           "vexa2config file unchanged: ImpersonateLoggedOnUser "
                                           "failed with error 1346") }
                                         << none << notDone;
    // Her link leads the write into the administrator's folder, which her token may not write.
    QTest::newRow("write refused as the desk user: her folder a junction onto the administrator's")
        << session(anna) << false << true
        << desk
            + QStringList { QStringLiteral("log: <content>"),
                            QStringLiteral("log: Unable to write vexa2config file, left it "
                                           "unchanged") }
        << none << notDone;
}

void DeskUserImportTest::registersForTheUserAtTheDesk()
{
    QFETCH(bool, junction);
    if (junction) {
#ifdef Q_OS_WIN
        QSKIP("A folder that refuses a write here is one of Unix permissions, which a Windows "
              "program cannot set; the checklist in docs/windows.md has the junction step");
#endif
        // Root is not held back by permission bits, so as root the write that this row expects to
        // be refused would succeed.
        RUN_ROW_UNPRIVILEGED_IF_ROOT();
    }
    QFETCH(FakeShell, shell);
    QFETCH(bool, deskFile);
    QFETCH(QStringList, messages);
    QFETCH(QString, changed);
    QFETCH(QString, ended);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    // No plate is queued in this test. The one difference between the two contents is the plate
    // that the final operation registers by itself, so a rewritten file can be told from an
    // untouched one.
    const QByteArray before = configWithPlates(r27kText);
    const QByteArray after = configWithPlates(r27kText + QLatin1Char(',') + r27nText);
    // The process's own roaming folder is the administrator's.
    QVERIFY(prefix.writeConfigFile(before));
    const QString ownFolder = QFileInfo(prefix.native(TemporaryWinePrefix::configFile())).path();
    const QString deskConfig = prefix.native(annaRoaming + suffix);
    const QString deskFolder = QFileInfo(deskConfig).path();
    // On Windows the prefix is the test run's own, which must not keep anna's profile.
    const QString profile = prefix.native(QStringLiteral("C:\\users\\anna"));
    // Must come before the guard below, which deletes the folder with all its content: if a
    // profile is already there, the test ends here and leaves it alone.
    QVERIFY(!QFileInfo::exists(profile));
    const auto removeProfile = qScopeGuard([&] { QDir(profile).removeRecursively(); });
    if (junction) {
        // Creates only the parent folder, because the link itself takes the place of the last
        // folder and could not be made if that existed.
        QVERIFY(QDir().mkpath(QFileInfo(deskFolder).path()));
        // The first argument is the target and the second the link, so the desk user's INI path
        // now leads to the administrator's INI.
        QVERIFY(QFile::link(ownFolder, deskFolder));
        shell.closedFolder = ownFolder;
    } else {
        // The folder is made even when the row has no INI, so that such a run fails for want of
        // the file and not of the folder.
        QVERIFY(QDir().mkpath(deskFolder));
        if (deskFile)
            QVERIFY(writeFile(deskConfig, before, QFile::ReadOwner | QFile::WriteOwner));
    }
    shell.watched = deskConfig;
    Platform::RunContext run = prefix.runContext();
    // The context is given the address of this row's own shell, which is declared before the
    // controller and so outlives it.
    run.setSessionShell(&shell);

    FileOperationsController controller;
    controller.setRunContext(run);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    QStringList loggedAsDeskUser;
    connect(&controller, &FileOperationsController::logText, this, [&](const QString &message) {
        // The slot runs inside the emit, as both objects live in one thread, so the flag tells
        // whether the process was acting as the desk user at the moment of logging.
        if (shell.impersonating)
            loggedAsDeskUser.append(message);
    });
    controller.doFinalOperation();

    // The file's content, the new line and the whole new file, as one event.
    QStringList events = recorder.events();
    const auto content = std::find_if(events.begin(), events.end(), [](const QString &event) {
        return event.startsWith(QLatin1String("log: Current vexa2 fc: "));
    });
    // The content must be followed by at least two more events, or the erase would run past the
    // end of the list. In the row with the administrator at the desk, seven events become five:
    // the opening line, the user, the path, the folded content and the final signal.
    if (content != events.end() && events.end() - content > 2) {
        *content = QStringLiteral("log: <content>");
        events.erase(content + 1, content + 3);
    }
    // The rows write <own> for the path of the process's INI. It has to be filled in before the
    // comparison with the real log.
    messages.replaceInStrings(QStringLiteral("<own>"), TemporaryWinePrefix::configFile());
    QCOMPARE(events,
             QStringList { QStringLiteral("log: looking for config file") } + messages
                 + QStringList { ended });
    // Checked in each row: unless the process's own file was the one to change, it must still have
    // its old bytes. In the junction row this also shows that nothing was written through the
    // link.
    QCOMPARE(prefix.readConfigFile(), changed == QLatin1String("own") ? after : before);
    if (deskFile)
        QCOMPARE(contentOf(deskConfig), changed == QLatin1String("desk") ? after : before);
    // The desk user's file is reached only as that user, and written before the process is its
    // own again; the log is written only afterwards.
    const QString deskVexaFile = QStringLiteral("log: Vexa file: ") + annaRoaming + suffix;
    // One impersonation is expected exactly when the desk user's path is logged. The row where
    // impersonation fails logs the path as well, so it expects 1; the rows that stop earlier, and
    // the one with the administrator at the desk, expect 0.
    QCOMPARE(shell.impersonations, messages.contains(deskVexaFile) ? 1 : 0);
    // This is the file as the fake shell saw it when the impersonation ended. Looking only after
    // the run would not show a write made too late, under the process's own account.
    if (changed == QLatin1String("desk"))
        QCOMPARE(shell.watchedAtRevert, after);
    // Must be empty in each row. The expected messages alone would not show this, since they tell
    // what was logged but not as which user.
    QCOMPARE(loggedAsDeskUser, QStringList());
}

QTEST_GUILESS_MAIN(DeskUserImportTest)
#include "deskuserimporttest.moc"
