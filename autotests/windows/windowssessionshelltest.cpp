#include "platform/windows/windowssessionshell.h"

#include "controllerrecorder.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "temporarywineprefix.h"

#include <QTest>

#include <windows.h>

using namespace ImportFixtures;

// Wine's own answers where they differ from Windows'.
static bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Whether this thread acts with a token of its own, as it does while impersonating.
static bool threadImpersonates()
{
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return false;
    TOKEN_TYPE type = TokenPrimary;
    DWORD size = 0;
    const bool impersonation = GetTokenInformation(token, TokenType, &type, sizeof(type), &size)
        && type == TokenImpersonation;
    CloseHandle(token);
    return impersonation;
}

// The session's real shell, taken for another user's, so that a run takes the path of a desk user
// who is not the process's: the same tokens and calls, only the SID compared is another. Records
// whether the file steps ran while this thread impersonated the shell's token.
class ShellOfAnotherUser : public Platform::WindowsSessionShell
{
public:
    QVector<Platform::TokenUser> shells(QString *failure) override
    {
        QVector<Platform::TokenUser> found = WindowsSessionShell::shells(failure);
        for (Platform::TokenUser &shell : found) {
            if (shell.failure.isEmpty()) {
                shell.sid = QStringLiteral("S-1-5-21-1-2-3-1001");
                shell.account = QStringLiteral("LAB\\desk");
            }
        }
        return found;
    }
    bool asUser(int shell, const std::function<void()> &steps, QString *failure) override
    {
        return WindowsSessionShell::asUser(
            shell,
            [&] {
                beforeSteps = threadImpersonates();
                steps();
                afterSteps = threadImpersonates();
            },
            failure);
    }

    bool beforeSteps = false;
    bool afterSteps = false;
};

class WindowsSessionShellTest : public QObject
{
    Q_OBJECT

private slots:
    void sameUserThroughTheRealCalls();
    void otherUsersFileWrittenWhileImpersonating();
};

// Under Wine, as for a user who started the wizard at their own desk.
void WindowsSessionShellTest::sameUserThroughTheRealCalls()
{
    Platform::WindowsSessionShell session;
    const Platform::TokenUser process = session.processUser();
    QCOMPARE(process.failure, QString());
    QVERIFY2(process.sid.startsWith(QLatin1String("S-1-5-21-")), qPrintable(process.sid));
    QCOMPARE(process.account.section(QLatin1Char('\\'), 1), qEnvironmentVariable("USERNAME"));

    QString failure;
    const QVector<Platform::TokenUser> shells = session.shells(&failure);
    QCOMPARE(failure, QString());
    QVERIFY(!shells.isEmpty());
    for (const Platform::TokenUser &shell : shells) {
        QCOMPARE(shell.failure, QString());
        QCOMPARE(shell.sid, process.sid);
        QCOMPARE(shell.session, process.session);
        // Wine 8 has no shell window, not even inside its own desktop: its explorer.exe is found
        // among the processes of the session.
        if (underWine())
            QVERIFY2(shell.process.startsWith(QLatin1String("explorer.exe (process ")),
                     qPrintable(shell.process));
    }

    // The token's own roaming folder is the process's, as Qt reports it.
    QString folder;
    QVERIFY2(session.roamingFolder(0, &folder, &failure), qPrintable(failure));
    QCOMPARE(folder, Platform::RunContext().roamingFolder());

    QVERIFY(!threadImpersonates());
    bool impersonated = false;
    QVERIFY2(session.asUser(
                 0, [&] { impersonated = threadImpersonates(); }, &failure),
             qPrintable(failure));
    QVERIFY(impersonated);
    QVERIFY(!threadImpersonates());

    const Platform::ConfigurationOwner owner = Platform::configurationOwner(session);
    QCOMPARE(owner.failure, QString());
    QVERIFY(owner.outcome == Platform::ConfigurationOwner::Outcome::ProcessUser);
    QCOMPARE(owner.user, process.name());
    QCOMPARE(owner.runningAs, QString());

    // What a run decides with the system's own shell: the process's file, in its roaming folder.
    const Platform::RunContext run;
    const Platform::ConfigurationUser user(run);
    QCOMPARE(user.failure(), QString());
    QCOMPARE(user.user(), process.name());
    QCOMPARE(user.runningAs(), QString());
    QCOMPARE(user.roamingFolder(), run.roamingFolder());
}

// The configuration file of a user who is not the process's is located, read and replaced while
// the thread impersonates that user's token, and the process is itself again when the run logs.
void WindowsSessionShellTest::otherUsersFileWrittenWhileImpersonating()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27kText)));
    ShellOfAnotherUser session;
    const QString process = session.processUser().name();
    Platform::RunContext run = prefix.runContext();
    run.setSessionShell(&session);

    FileOperationsController controller;
    controller.setRunContext(run);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    QStringList loggedImpersonating;
    connect(&controller, &FileOperationsController::logText, this, [&](const QString &message) {
        if (threadImpersonates())
            loggedImpersonating.append(message);
    });
    controller.doFinalOperation();

    QCOMPARE(recorder.events().last(), QStringLiteral("workComplete"));
    const QStringList logs = recorder.logs();
    QCOMPARE(logs.mid(0, 4),
             QStringList({ QStringLiteral("looking for config file"),
                           QStringLiteral("Configuration file of user: LAB\\desk"),
                           QStringLiteral("Running as user: ") + process,
                           QStringLiteral("Vexa file: ") + TemporaryWinePrefix::configFile() }));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(r27kText + QLatin1Char(',') + r27nText));
    QVERIFY(session.beforeSteps);
    QVERIFY(session.afterSteps);
    QCOMPARE(loggedImpersonating, QStringList());
    QVERIFY(!threadImpersonates());
}

QTEST_GUILESS_MAIN(WindowsSessionShellTest)
#include "windowssessionshelltest.moc"
