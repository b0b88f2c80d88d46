#include "platform/deskuser.h"

#include "controllerrecorder.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "platform/windowsfailure.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace ImportFixtures;
using Platform::Account;
using Platform::Logon;
using Platform::windowsFailure;

using Texts = QMap<QString, QString>;

// A machine with the logons, accounts, profiles and variables a row gives it. Each call fails as
// its Windows counterpart would where the row sets a failure or leaves out what it looks up.
class FakeLookup : public Platform::AccountLookup
{
public:
    Account process;
    QString processFailure;
    QVector<Logon> logons; // of the process's session
    QString logonsFailure;
    Account sessionUserName; // as Remote Desktop Services names it; no name: nobody
    QString sessionUserFailure;
    Texts sids; // by "DOMAIN\name"
    Texts profiles; // by SID
    Texts shellFolders; // "AppData", by SID
    Texts variables; // "SID/NAME" the user's own, "SID:NAME" their logon's, "NAME" the machine's
    QStringList localDisks = { QStringLiteral("C:") };

    bool processAccount(Account *account, QString *failure) const override
    {
        *account = process;
        *failure = processFailure;
        return processFailure.isEmpty();
    }
    bool sessionLogons(QVector<Logon> *found, QString *failure) const override
    {
        *found = logons;
        *failure = logonsFailure;
        return logonsFailure.isEmpty();
    }
    bool sessionUser(Account *account, QString *failure) const override
    {
        *account = sessionUserName;
        *failure = sessionUserFailure;
        return sessionUserFailure.isEmpty();
    }
    bool accountSid(const QString &name, QString *sid, QString *failure) const override
    {
        *sid = sids.value(name);
        if (sid->isEmpty())
            *failure = windowsFailure(QStringLiteral("LookupAccountNameW(%1)").arg(name), 1332);
        return !sid->isEmpty();
    }
    bool profileImagePath(const QString &sid, QString *path, QString *failure) const override
    {
        return value(profiles, sid, QStringLiteral("ProfileImagePath"), path, failure);
    }
    bool userShellFolder(const QString &sid, const QString &name, QString *folder,
                         QString *failure) const override
    {
        return value(name == QLatin1String("AppData") ? shellFolders : Texts(), sid, name, folder,
                     failure);
    }
    QString userVariable(const QString &sid, const QString &name) const override
    {
        return variables.value(sid + QLatin1Char('/') + name);
    }
    QString logonVariable(const QString &sid, const QString &name) const override
    {
        return variables.value(sid + QLatin1Char(':') + name);
    }
    QString machineVariable(const QString &name) const override { return variables.value(name); }
    bool isLocalDisk(const QString &drive, QString *failure) const override
    {
        if (localDisks.contains(drive, Qt::CaseInsensitive))
            return true;
        *failure = QStringLiteral("GetDriveTypeW(%1\\) gave 1, not 3 (a fixed disk)").arg(drive);
        return false;
    }

private:
    static bool value(const Texts &texts, const QString &sid, const QString &name, QString *text,
                      QString *failure)
    {
        *text = texts.value(sid);
        if (text->isEmpty())
            *failure = windowsFailure(QStringLiteral("RegGetValueW(%1, %2)").arg(sid, name), 2);
        return !text->isEmpty();
    }
};
Q_DECLARE_METATYPE(FakeLookup)

static const Account administrator
    = { QStringLiteral("LAB"), QStringLiteral("admin"), QStringLiteral("S-1-5-21-1-2-3-500") };
static const Account anna
    = { QStringLiteral("LAB"), QStringLiteral("anna"), QStringLiteral("S-1-5-21-1-2-3-1001") };
static const Account bob
    = { QStringLiteral("LAB"), QStringLiteral("bob"), QStringLiteral("S-1-5-21-1-2-3-1002") };
static const Account entraAnna = { QStringLiteral("AzureAD"), QStringLiteral("anna"),
                                   QStringLiteral("S-1-12-1-3852412211-1140337426-2553411223-"
                                                  "2806214564") };
static const Account domainAnna
    = { QStringLiteral("CONTOSO"), QStringLiteral("anna"), QStringLiteral("S-1-5-21-4-5-6-1107") };
// Windows' own interactive logons in every session.
static const Account windowManager
    = { QStringLiteral("Window Manager"), QStringLiteral("DWM-1"), QStringLiteral("S-1-5-90-0-1") };
static const Account fontDriver = { QStringLiteral("Font Driver Host"), QStringLiteral("UMFD-1"),
                                    QStringLiteral("S-1-5-96-0-1") };
static const QString suffix = QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");

static Logon logonOf(const Account &account, bool own = false)
{
    return { account, true, own };
}

static Account nameOf(const Account &account)
{
    return { account.domain, account.name, QString() };
}

// A session that user logged on to at the desk, and a wizard that administrator elevated in it
// with their own password.
static FakeLookup session(const Account &user, const Account &elevating = administrator)
{
    FakeLookup lookup;
    lookup.process = elevating;
    lookup.logons
        = { logonOf(windowManager), logonOf(fontDriver), logonOf(user), logonOf(elevating, true) };
    lookup.sessionUserName = nameOf(user);
    lookup.sids = { { administrator.qualifiedName(), administrator.sid },
                    { anna.qualifiedName(), anna.sid } };
    lookup.profiles = { { user.sid, QStringLiteral("%SystemDrive%\\users\\") + user.name } };
    lookup.shellFolders = { { user.sid, QStringLiteral("%USERPROFILE%\\AppData\\Roaming") } };
    lookup.variables = { { QStringLiteral("SystemDrive"), QStringLiteral("C:") } };
    return lookup;
}

class DeskUserTest : public QObject
{
    Q_OBJECT

private slots:
    void expandVariables_data();
    void expandVariables();
    void profileUser_data();
    void profileUser();
    void registersForTheUserAtTheDesk_data();
    void registersForTheUserAtTheDesk();
};

void DeskUserTest::expandVariables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("none") << QStringLiteral("C:\\Users\\anna") << QStringLiteral("C:\\Users\\anna");
    QTest::newRow("names without case") << QStringLiteral("%userprofile%\\AppData\\%Where%")
                                        << QStringLiteral("C:\\Users\\anna\\AppData\\Roaming");
    QTest::newRow("unknown stays, its closing % may open the next")
        << QStringLiteral("%NOPE%USERPROFILE%\\x") << QStringLiteral("%NOPEC:\\Users\\anna\\x");
    QTest::newRow("doubled and unclosed %")
        << QStringLiteral("100%%\\%WHERE") << QStringLiteral("100%%\\%WHERE");
}

void DeskUserTest::expandVariables()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    const auto variable = [](const QString &name) {
        if (name.compare(QLatin1String("USERPROFILE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("C:\\Users\\anna");
        if (name.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Roaming");
        return QString();
    };
    QCOMPARE(Platform::expandVariables(text, variable), expanded);
}

void DeskUserTest::profileUser_data()
{
    QTest::addColumn<QString>("roamingLocation");
    QTest::addColumn<QString>("user");

    QTest::newRow("Wine's profile")
        << QStringLiteral("C:/users/anna/AppData/Roaming/Org/App") << QStringLiteral("anna");
    QTest::newRow("CrossOver's") << QStringLiteral("C:/users/crossover/AppData/Roaming")
                                 << QStringLiteral("crossover");
    QTest::newRow("no profile") << QStringLiteral("D:/Roaming/anna/x/y") << QString();
    QTest::newRow("too short") << QStringLiteral("C:/users/anna") << QString();
}

void DeskUserTest::profileUser()
{
    QFETCH(QString, roamingLocation);
    QFETCH(QString, user);
    QCOMPARE(Platform::profileUser(roamingLocation), user);
}

// Which VEXA2.ini a run rewrites, and how it ends: the process's own (the administrator's when one
// elevated the wizard), the desk user's, or none when it cannot be told whose it is.
void DeskUserTest::registersForTheUserAtTheDesk_data()
{
    QTest::addColumn<FakeLookup>("lookup");
    QTest::addColumn<QString>("deskFile"); // the desk user's VEXA2.ini, empty: none is written
    QTest::addColumn<QStringList>("messages"); // after "looking for ...", before the old content
    QTest::addColumn<QString>("changed"); // "own", "desk" or "none"
    QTest::addColumn<QString>("ended"); // the run's last signal

    const QString annaFile = QStringLiteral("C:\\users\\anna\\AppData\\Roaming") + suffix;
    const QString user = QStringLiteral("log: Configuration file of user: ");
    const QString elevated = QStringLiteral("log: Running as user: LAB\\admin");
    const QString ownFile = QStringLiteral("log: Vexa file: <own>");
    const QString annaVexaFile
        = QStringLiteral("log: Vexa file: C:/users/anna/AppData/Roaming") + suffix;
    const QString unknown = QStringLiteral("log: Unable to tell whose vexa2config file to update, "
                                           "left every one unchanged: ");
    const QString own = QStringLiteral("own");
    const QString inDesk = QStringLiteral("desk");
    const QString none = QStringLiteral("none");
    const QString done = QStringLiteral("workComplete");
    const QString notDone = QStringLiteral("couldNotFindVexaConfig");
    const QString notListed
        = QStringLiteral("LsaEnumerateLogonSessions did not list the process's own logon");
    const QStringList desk = { user + QStringLiteral("LAB\\anna"), elevated, annaVexaFile };
    const QStringList ownOnly = { user + QStringLiteral("LAB\\admin"), ownFile };

    FakeLookup lookup = session(administrator);
    // An administrator at the desk has a second logon of the same SID for their full token.
    lookup.logons.append(logonOf(administrator));
    QTest::newRow("same account") << lookup << QString() << ownOnly << own << done;
    lookup.logons.append(logonOf(anna));
    QTest::newRow("same account, another's program in the session")
        << lookup << annaFile << ownOnly << own << done;
    lookup = session(anna);
    lookup.logons = { logonOf(administrator, true) };
    lookup.sessionUserName = Account();
    QTest::newRow("nobody logged on: a service's session")
        << lookup << annaFile << ownOnly << own << done;

    QTest::newRow("local user at the desk") << session(anna) << annaFile << desk << inDesk << done;
    QTest::newRow("other user without an INI")
        << session(anna) << QString()
        << desk + QStringList { QStringLiteral("log: Couldn't find vexa2config file...") } << none
        << notDone;
    // Neither account's name resolves on a machine that is offline: the SIDs decide.
    lookup = session(entraAnna);
    lookup.sids.clear();
    QTest::newRow("Entra ID user")
        << lookup << annaFile
        << QStringList { user + QStringLiteral("AzureAD\\anna"), elevated, annaVexaFile } << inDesk
        << done;
    lookup = session(domainAnna);
    lookup.profiles.insert(domainAnna.sid, QStringLiteral("C:\\Users\\anna.CONTOSO"));
    QTest::newRow("domain user")
        << lookup << QStringLiteral("C:\\Users\\anna.CONTOSO\\AppData\\Roaming") + suffix
        << QStringList { user + QStringLiteral("CONTOSO\\anna"), elevated,
                         QStringLiteral("log: Vexa file: C:/Users/anna.CONTOSO/AppData/Roaming")
                             + suffix }
        << inDesk << done;
    lookup = session(anna);
    lookup.sessionUserFailure
        = windowsFailure(QStringLiteral("WTSQuerySessionInformationW(WTSUserName)"), 1722);
    QTest::newRow("Remote Desktop Services stopped: the logons alone")
        << lookup << annaFile << desk << inDesk << done;
    // Another user's program started with "runas" has a logon in the session too.
    lookup = session(anna);
    lookup.logons.append(logonOf(bob));
    QTest::newRow("two users in the session: the session's user is the one")
        << lookup << annaFile << desk << inDesk << done;
    lookup.sessionUserFailure
        = windowsFailure(QStringLiteral("WTSQuerySessionInformationW(WTSUserName)"), 1722);
    QTest::newRow("two users in the session, none named")
        << lookup << annaFile
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("logged on to this session: LAB\\anna, LAB\\bob "
                                              "(LsaGetLogonSessionData); named by Remote Desktop "
                                              "Services: WTSQuerySessionInformationW(WTSUserName) "
                                              "failed with error 1722") }
        << none << notDone;
    lookup = session(anna);
    lookup.sessionUserName = nameOf(bob);
    QTest::newRow("session user not logged on to the session")
        << lookup << annaFile
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("Remote Desktop Services names LAB\\bob, whom 0 of "
                                              "this session's logons (LsaGetLogonSessionData) "
                                              "match") }
        << none << notDone;

    // Wine lists no logon session at all; then the session user's name has to resolve.
    lookup = session(administrator);
    lookup.logons.clear();
    QTest::newRow("logons not listed: same account by name")
        << lookup << QString() << ownOnly << own << done;
    lookup = session(anna);
    lookup.logons.clear();
    QTest::newRow("logons not listed: desk user by name")
        << lookup << annaFile << desk << inDesk << done;
    lookup = session(entraAnna);
    lookup.logons.clear();
    QTest::newRow("logons not listed: Entra ID name does not resolve")
        << lookup << annaFile
        << QStringList { elevated,
                         unknown + notListed
                             + QStringLiteral("; LookupAccountNameW(AzureAD\\anna) failed with "
                                              "error 1332") }
        << none << notDone;
    lookup = session(anna);
    lookup.logonsFailure = windowsFailure(QStringLiteral("LsaEnumerateLogonSessions"), 5);
    lookup.sessionUserFailure
        = windowsFailure(QStringLiteral("WTSQuerySessionInformationW(WTSUserName)"), 1722);
    QTest::newRow("logons and session user both fail")
        << lookup << annaFile
        << QStringList { elevated,
                         unknown
                             + QStringLiteral("LsaEnumerateLogonSessions failed with error 5; "
                                              "WTSQuerySessionInformationW(WTSUserName) failed "
                                              "with error 1722") }
        << none << notDone;
    lookup = session(anna);
    lookup.processFailure = windowsFailure(QStringLiteral("OpenProcessToken"), 5);
    QTest::newRow("process account fails")
        << lookup << annaFile
        << QStringList { unknown + QStringLiteral("OpenProcessToken failed with error 5") } << none
        << notDone;

    lookup = session(anna);
    lookup.profiles.clear();
    QTest::newRow("profile not listed")
        << lookup << annaFile
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         unknown
                             + QStringLiteral("RegGetValueW(S-1-5-21-1-2-3-1001, "
                                              "ProfileImagePath) failed with error 2") }
        << none << notDone;
    lookup = session(anna);
    lookup.shellFolders.clear();
    QTest::newRow("shell folder missing")
        << lookup << annaFile
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         unknown
                             + QStringLiteral("RegGetValueW(S-1-5-21-1-2-3-1001, AppData) failed "
                                              "with error 2") }
        << none << notDone;

    lookup = session(anna);
    lookup.shellFolders.insert(anna.sid, QStringLiteral("%HOMEDRIVE%%HOMEPATH%\\AppData\\Roaming"));
    lookup.variables.insert(anna.sid + QStringLiteral(":HOMEDRIVE"), QStringLiteral("C:"));
    lookup.variables.insert(anna.sid + QStringLiteral(":HOMEPATH"),
                            QStringLiteral("\\users\\anna"));
    QTest::newRow("logon variables") << lookup << annaFile << desk << inDesk << done;
    // The user's variable is made of a machine variable, itself made of another one.
    lookup = session(anna);
    lookup.shellFolders.insert(anna.sid, QStringLiteral("%ROAMINGROOT% (%USERDOMAIN%)\\Roaming"));
    lookup.variables.insert(anna.sid + QStringLiteral("/ROAMINGROOT"),
                            QStringLiteral("%LABPROFILES%\\%USERNAME%"));
    lookup.variables.insert(QStringLiteral("LABPROFILES"),
                            QStringLiteral("%SystemDrive%\\profiles"));
    QTest::newRow("the user's and the machine's variables")
        << lookup << QStringLiteral("C:\\profiles\\anna (LAB)\\Roaming") + suffix
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         QStringLiteral("log: Vexa file: C:/profiles/anna (LAB)/Roaming") + suffix }
        << inDesk << done;
    // What Windows set at logon comes first: here the profile is elsewhere than ProfileList says.
    lookup = session(anna);
    lookup.shellFolders.insert(anna.sid, QStringLiteral("%USERPROFILE%\\AppData\\Roaming"));
    lookup.variables.insert(anna.sid + QStringLiteral(":USERPROFILE"),
                            QStringLiteral("C:\\users\\anna"));
    lookup.profiles.insert(anna.sid, QStringLiteral("C:\\users\\TEMP"));
    QTest::newRow("logon variables before the profile")
        << lookup << annaFile << desk << inDesk << done;
    lookup = session(anna);
    lookup.shellFolders.insert(anna.sid, QStringLiteral("%HOMESHARE%\\AppData\\Roaming"));
    QTest::newRow("variable not set for the user")
        << lookup << annaFile
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         unknown
                             + QStringLiteral(
                                 "AppData of LAB\\anna, %HOMESHARE%\\AppData\\Roaming, "
                                 "names variables not set for the user: HOMESHARE") }
        << none << notDone;
    lookup.variables.insert(anna.sid + QStringLiteral(":HOMESHARE"),
                            QStringLiteral("\\\\files\\home\\anna"));
    QTest::newRow("redirected to a network folder")
        << lookup << annaFile
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         unknown
                             + QStringLiteral("AppData of LAB\\anna, "
                                              "\\\\files\\home\\anna\\AppData\\Roaming, is a "
                                              "network folder") }
        << none << notDone;
    lookup.shellFolders.insert(anna.sid, QStringLiteral("H:\\AppData\\Roaming"));
    QTest::newRow("on a drive letter of the user's own logon")
        << lookup << annaFile
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         unknown
                             + QStringLiteral(
                                 "AppData of LAB\\anna, H:\\AppData\\Roaming, is on no "
                                 "disk of this process: GetDriveTypeW(H:\\) gave 1, "
                                 "not 3 (a fixed disk)") }
        << none << notDone;

    lookup = session(anna);
    lookup.profiles.insert(anna.sid,
                           QStringLiteral("C:\\users\\J\u00fcrgen \u00d8deg\u00e5rd \u6771"));
    QTest::newRow("non-ASCII profile path")
        << lookup
        << QStringLiteral("C:\\users\\J\u00fcrgen \u00d8deg\u00e5rd \u6771\\AppData\\Roaming")
            + suffix
        << QStringList { user + QStringLiteral("LAB\\anna"), elevated,
                         QStringLiteral("log: Vexa file: C:/users/J\u00fcrgen \u00d8deg\u00e5rd "
                                        "\u6771/AppData/Roaming")
                             + suffix }
        << inDesk << done;
}

void DeskUserTest::registersForTheUserAtTheDesk()
{
    QFETCH(FakeLookup, lookup);
    QFETCH(QString, deskFile);
    QFETCH(QStringList, messages);
    QFETCH(QString, changed);
    QFETCH(QString, ended);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QByteArray before = configWithPlates(r27kText);
    const QByteArray after = configWithPlates(r27kText + QLatin1Char(',') + r27nText);
    // The process's own roaming folder is the administrator's.
    QVERIFY(prefix.writeConfigFile(before));
    // On Windows the prefix is the test run's own, which must not keep the folders made here.
    QString made;
    for (int last = 1; last <= deskFile.count(QLatin1Char('\\')) && made.isEmpty(); ++last) {
        const QString folder = deskFile.section(QLatin1Char('\\'), 0, last);
        if (!QFileInfo::exists(prefix.native(folder)))
            made = folder;
    }
    const auto removeMade = qScopeGuard([&] {
        if (!made.isEmpty())
            QDir(prefix.native(made)).removeRecursively();
    });
    if (!deskFile.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(prefix.native(deskFile)).path()));
        QVERIFY(writeFile(prefix.native(deskFile), before, QFile::ReadOwner | QFile::WriteOwner));
    }
    Platform::RunContext run = prefix.runContext();
    run.setAccountLookup(&lookup);

    FileOperationsController controller;
    controller.setRunContext(run);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    controller.doFinalOperation();

    QStringList events = recorder.events();
    const auto content = std::find_if(events.begin(), events.end(), [](const QString &event) {
        return event.startsWith(QLatin1String("log: Current vexa2 fc: "));
    });
    if (content != events.end())
        events.erase(content, events.end() - 1);
    messages.replaceInStrings(QStringLiteral("<own>"), TemporaryWinePrefix::configFile());
    QCOMPARE(events,
             QStringList { QStringLiteral("log: looking for config file") } + messages
                 + QStringList { ended });
    QCOMPARE(prefix.readConfigFile(), changed == QLatin1String("own") ? after : before);
    if (!deskFile.isEmpty())
        QCOMPARE(contentOf(prefix.native(deskFile)),
                 changed == QLatin1String("desk") ? after : before);
}

QTEST_GUILESS_MAIN(DeskUserTest)
#include "deskusertest.moc"
