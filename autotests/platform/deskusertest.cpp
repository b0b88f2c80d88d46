/*
 * Checks whose configuration file a run may change when the process and the desktop shell can
 * belong to different users. Rows of made-up sessions go first to configurationOwner, which gives
 * the verdict, and then through a RunContext to ConfigurationUser, which has to act on that
 * verdict. Both use the same FakeShell, whose impersonation state and count show as whom the steps
 * ran. Where the owner cannot be settled, no step may run and the reason must come out word for
 * word.
 */
#include "platform/deskuser.h"

#include "fakesession.h"
#include "platform/windowsfailure.h"

#include <QTest>

using namespace FakeSession;
using Outcome = Platform::ConfigurationOwner::Outcome;
using Platform::windowsFailure;

// QTest keeps table cells in QVariants, so the enum must be a known metatype before addColumn and
// QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Outcome)

// deskuserimporttest runs whole final operations in the same made-up sessions, to see whose
// VEXA2.ini changes and what the log says.
class DeskUserTest : public QObject
{
    Q_OBJECT

private slots:
    void profileUser_data();
    void profileUser();
    void ownerIsTheUserAtTheDesk_data();
    void ownerIsTheUserAtTheDesk();
};

void DeskUserTest::profileUser_data()
{
    QTest::addColumn<QString>("roamingFolder");
    QTest::addColumn<QString>("user");

    // The name is the folder between "users" and "AppData/Roaming":
    // "C:/users/anna/AppData/Roaming" gives "anna".
    QTest::newRow("Wine's profile")
        << QStringLiteral("C:/users/anna/AppData/Roaming") << QStringLiteral("anna");
    QTest::newRow("CrossOver's") << QStringLiteral("C:/users/crossover/AppData/Roaming")
                                 << QStringLiteral("crossover");
    // This path has five parts, just as "C:/users/anna/AppData/Roaming" has, so counting parts is
    // not enough: the folders around the name must match too.
    QTest::newRow("no profile") << QStringLiteral("D:/Roaming/anna/x/y") << QString();
    // A name does stand after "users" here, but the path ends before AppData/Roaming, so the
    // result is empty.
    QTest::newRow("too short") << QStringLiteral("C:/users/anna") << QString();
}

void DeskUserTest::profileUser()
{
    QFETCH(QString, roamingFolder);
    QFETCH(QString, user);
    QCOMPARE(Platform::profileUser(roamingFolder), user);
}

// Whose file it is, from what the session's shells give, and how the file steps then run: as the
// process itself, as the desk user, or not at all.
void DeskUserTest::ownerIsTheUserAtTheDesk_data()
{
    QTest::addColumn<FakeShell>("shell");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("user");
    // The process's own account, filled in when the owner is another user or unknown. It stays
    // empty when the process is the owner itself, and when its own token could not be read.
    QTest::addColumn<QString>("runningAs");
    QTest::addColumn<QString>("failure"); // why no file may change, or why the steps did not run

    const QString admin = administrator.account;
    const QString unknown; // no user

    FakeShell shell = session(administrator);
    shell.shellUsers.first().process = QStringLiteral("the shell window (process 880)");
    QTest::newRow("same user: the administrator at the desk")
        << shell << Outcome::ProcessUser << admin << QString() << QString();
    QTest::newRow("another user at the desk")
        << session(anna) << Outcome::DeskUser << anna.account << admin << QString();
    // Two shells of one user agree, so this is still a desk user and not the refusal in "two
    // users' shells" below.
    shell = session(entraAnna);
    shell.shellUsers.append(entraAnna);
    shell.shellUsers.last().process = QStringLiteral("explorer.exe (process 4300)");
    QTest::newRow("no shell window, explorers of an Entra ID user")
        << shell << Outcome::DeskUser << entraAnna.account << admin << QString();
    shell = session(anna);
    shell.shellUsers.first().account.clear();
    QTest::newRow("name not found: the SID names the user")
        << shell << Outcome::DeskUser << anna.sid << admin << QString();
    // A SID is the same in any letter case.
    shell = session(tokenOf(administrator.account, administrator.sid.toLower()));
    QTest::newRow("the administrator's SID in small letters")
        << shell << Outcome::ProcessUser << admin << QString() << QString();

    shell = session(anna);
    shell.shellUsers.clear();
    QTest::newRow("no shell at all: explorer ended")
        << shell << Outcome::Unknown << unknown << admin
        << QStringLiteral("GetShellWindow gave no window and no explorer.exe runs in session 1");
    shell = session(anna);
    shell.shellsFailure = windowsFailure(QStringLiteral("CreateToolhelp32Snapshot"), 8);
    QTest::newRow("process snapshot fails")
        << shell << Outcome::Unknown << unknown << admin
        << QStringLiteral("CreateToolhelp32Snapshot failed with error 8");
    // Neither user is preferred, not even the first found. The message lists both shells in the
    // order of shellUsers.
    shell = session(anna);
    shell.shellUsers.append(bob);
    QTest::newRow("two users' shells")
        << shell << Outcome::Unknown << unknown << admin
        << QStringLiteral("the shells of session 1 are of two users: LAB\\anna explorer.exe "
                          "(process 4242), LAB\\bob explorer.exe (process 5150)");
    // The third argument puts the token in session 2 while the process stays in session 1.
    shell = session(tokenOf(anna.account, anna.sid, 2));
    QTest::newRow("shell of another session")
        << shell << Outcome::Unknown << unknown << admin
        << QStringLiteral("the token of explorer.exe (process 4242) is of session 2, this "
                          "process's of session 1");
    shell = session(anna);
    // The whole entry is replaced, so that no account or SID is left beside the failure.
    shell.shellUsers.first() = Platform::TokenUser();
    shell.shellUsers.first().failure
        = windowsFailure(QStringLiteral("OpenProcessToken(explorer.exe (process 4242))"), 5);
    QTest::newRow("token open denied")
        << shell << Outcome::Unknown << unknown << admin
        << QStringLiteral("OpenProcessToken(explorer.exe (process 4242)) failed with error 5");
    // Anna's shell can be read here, but without the process's own identity nobody can tell
    // whether she is another user, so both names stay empty.
    shell = session(anna);
    shell.process = Platform::TokenUser();
    shell.process.failure = windowsFailure(QStringLiteral("OpenProcessToken"), 5);
    QTest::newRow("process's own token fails")
        << shell << Outcome::Unknown << unknown << QString()
        << QStringLiteral("OpenProcessToken failed with error 5");
    // The user is known, but not where her file lies.
    shell = session(anna);
    // The value is an HRESULT. It wraps to a negative number where long has 32 bits, as on
    // Windows, and the text must read 0x80070005 either way.
    shell.roamingFailure = Platform::windowsResultFailure(
        QStringLiteral("SHGetKnownFolderPath(FOLDERID_RoamingAppData)"), long(0x80070005));
    QTest::newRow("folder call fails")
        << shell << Outcome::Unknown << anna.account << admin
        << QStringLiteral("SHGetKnownFolderPath(FOLDERID_RoamingAppData) failed with error "
                          "0x80070005");
    // The owner is settled before anyone impersonates, so the outcome stays DeskUser and the
    // failure appears only when the steps are to run.
    shell = session(anna);
    shell.impersonationFailure = windowsFailure(QStringLiteral("ImpersonateLoggedOnUser"), 1346);
    QTest::newRow("impersonation fails")
        << shell << Outcome::DeskUser << anna.account << admin
        << QStringLiteral("ImpersonateLoggedOnUser failed with error 1346");
}

void DeskUserTest::ownerIsTheUserAtTheDesk()
{
    QFETCH(FakeShell, shell);
    QFETCH(Outcome, outcome);
    QFETCH(QString, user);
    QFETCH(QString, runningAs);
    QFETCH(QString, failure);

    const Platform::ConfigurationOwner owner = Platform::configurationOwner(shell);
    QCOMPARE(owner.outcome, outcome);
    QCOMPARE(owner.user, user);
    QCOMPARE(owner.runningAs, runningAs);
    QCOMPARE(owner.roamingFolder, outcome == Outcome::DeskUser ? annaRoaming : QString());
    // The failure column is not compared for a desk user, since in "impersonation fails" it
    // belongs to the run further down. The shell is 0 even in the row with two explorers.
    if (outcome == Outcome::DeskUser)
        QCOMPARE(owner.shell, 0);
    else
        QCOMPARE(owner.failure, failure);

    // The file steps of a final operation, in the same session.
    Platform::RunContext run;
    // The run gets the address of this row's shell, so the shell must outlive it and
    // configurationUser.
    run.setSessionShell(&shell);
    Platform::ConfigurationUser configurationUser(run);
    QCOMPARE(configurationUser.user(), user);
    QCOMPARE(configurationUser.runningAs(), runningAs);
    int ran = 0;
    bool ranAsDeskUser = false;
    QString runFailure;
    const bool didRun = configurationUser.run(
        [&] {
            // The flag is read inside the steps because only there does it tell as whom they run.
            ++ran;
            ranAsDeskUser = shell.impersonating;
        },
        &runFailure);
    QCOMPARE(didRun, failure.isEmpty());
    QCOMPARE(runFailure, failure);
    QCOMPARE(ran, failure.isEmpty() ? 1 : 0);
    QCOMPARE(ranAsDeskUser, outcome == Outcome::DeskUser && failure.isEmpty());
    // The shell served configurationOwner too, so a count of 1 also shows that finding the owner
    // impersonates nobody. A failed attempt counts: "impersonation fails" expects 1 here, with ran
    // at 0.
    QCOMPARE(shell.impersonations, outcome == Outcome::DeskUser ? 1 : 0);
}

QTEST_GUILESS_MAIN(DeskUserTest)
#include "deskusertest.moc"
