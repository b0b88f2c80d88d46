#include "platform/windowsaccountlookup.h"

#include "controllerrecorder.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "platform/deskuser.h"
#include "platform/fileaccess.h"
#include "platform/platformpaths.h"
#include "temporarywineprefix.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <aclapi.h>
#include <algorithm>
#include <sddl.h>

using namespace ImportFixtures;
using Platform::Account;
using Platform::Logon;

// A user who is not logged on here: the test writes their profile into the registry.
static const QString deskSid = QStringLiteral("S-1-12-1-1111-2222-3333-4444");
static const QString profileList
    = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\");
static const QString shellFolders = QStringLiteral(
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
static const QString machineEnvironment
    = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
static const QString machineVariable = QStringLiteral("PLATEIMPORTER_TEST_PROFILES");

static bool setExpandText(HKEY root, const QString &key, const QString &name, const QString &value)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, reinterpret_cast<const wchar_t *>(key.utf16()), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &opened, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegSetValueExW(
        opened, reinterpret_cast<const wchar_t *>(name.utf16()), 0, REG_EXPAND_SZ,
        reinterpret_cast<const BYTE *>(value.utf16()), DWORD((value.size() + 1) * 2));
    RegCloseKey(opened);
    return status == ERROR_SUCCESS;
}

static void removeKey(HKEY root, const QString &key)
{
    RegDeleteTreeW(root, reinterpret_cast<const wchar_t *>(key.utf16()));
    RegDeleteKeyW(root, reinterpret_cast<const wchar_t *>(key.utf16()));
}

static void removeValue(HKEY root, const QString &key, const QString &name)
{
    RegDeleteKeyValueW(root, reinterpret_cast<const wchar_t *>(key.utf16()),
                       reinterpret_cast<const wchar_t *>(name.utf16()));
}

// Wine's own answers where they differ from Windows'.
static bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// An Entra ID user at the desk, whose profile is the registry's above, and an administrator's
// wizard in their session; the rest is Windows' own.
class DeskSession : public Platform::WindowsAccountLookup
{
public:
    bool sessionLogons(QVector<Logon> *logons, QString *failure) const override
    {
        Account process;
        if (!processAccount(&process, failure))
            return false;
        *logons = { { desk(), true, false }, { process, true, true } };
        return true;
    }
    bool sessionUser(Account *account, QString *) const override
    {
        *account = desk();
        account->sid.clear();
        return true;
    }
    static Account desk()
    {
        return { QStringLiteral("AzureAD"), QStringLiteral("labdesk"), deskSid };
    }
};

// A drive letter that nothing is mapped to.
static QString unusedDrive()
{
    const DWORD used = GetLogicalDrives();
    for (int letter = 25; letter >= 3; --letter) {
        if (!(used & (1u << letter)))
            return QString(QLatin1Char(char('A' + letter))) + QLatin1Char(':');
    }
    return QString();
}

// The access rules of a file as Windows writes them down, e.g. "D:P(A;;FA;;;S-1-5-...)".
static QString accessRules(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(reinterpret_cast<const wchar_t *>(path.utf16()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                              &descriptor)
        != ERROR_SUCCESS)
        return QString();
    wchar_t *text = nullptr;
    QString rules;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        rules = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return rules;
}

static bool setAccessRules(const QString &path, const QString &rules)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<const wchar_t *>(rules.utf16()), SDDL_REVISION_1, &descriptor,
            nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring name = path.toStdWString();
    const DWORD status = SetNamedSecurityInfoW(
        &name[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    return status == ERROR_SUCCESS;
}

class WindowsAccountLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void sessionUserIsTheProcesssOwn();
    void unresolvableNameFails();
    void localDisks();
    void otherUsersRoamingFolderFromTheRegistry();
    void replacedConfigurationKeepsItsAccessRules();
    void failedRestoreSaysWhat();
};

// Under Wine, as for a user who started the wizard at their own desk.
void WindowsAccountLookupTest::sessionUserIsTheProcesssOwn()
{
    const Platform::WindowsAccountLookup lookup;
    Account process;
    Account session;
    QString failure;
    QVERIFY2(lookup.processAccount(&process, &failure), qPrintable(failure));
    QVERIFY2(lookup.sessionUser(&session, &failure), qPrintable(failure));
    QCOMPARE(session.name, qEnvironmentVariable("USERNAME"));
    QVERIFY(!session.domain.isEmpty());
    QVERIFY2(process.sid.startsWith(QLatin1String("S-1-5-21-")), qPrintable(process.sid));
    QCOMPARE(process.qualifiedName().toLower(), session.qualifiedName().toLower());
    QVERIFY2(lookup.accountSid(session.qualifiedName(), &session.sid, &failure),
             qPrintable(failure));
    QCOMPARE(session.sid, process.sid);
    QString profile;
    QVERIFY2(lookup.profileImagePath(process.sid, &profile, &failure), qPrintable(failure));

    QVector<Logon> logons;
    QVERIFY2(lookup.sessionLogons(&logons, &failure), qPrintable(failure));
    const auto own = std::find_if(logons.cbegin(), logons.cend(),
                                  [](const Logon &logon) { return logon.own; });
    if (underWine()) {
        // Wine 8 answers LsaEnumerateLogonSessions with no session at all, so the choice goes by
        // the session user's name, which resolves for the prefix's own user.
        QCOMPARE(logons.size(), 0);
    } else {
        QVERIFY(own != logons.cend());
        QCOMPARE(own->account.sid, process.sid);
        QVERIFY(own->interactive);
    }

    const Platform::RunContext run;
    const Platform::ConfigurationLocation location = Platform::configurationLocation(run);
    QCOMPARE(location.failure, QString());
    QCOMPARE(location.user, process.qualifiedName());
    QCOMPARE(location.runningAs, QString());
    QCOMPARE(location.roamingLocation, run.roamingAppDataLocation());
}

// What LookupAccountNameW answers for the short name of an Entra ID account.
void WindowsAccountLookupTest::unresolvableNameFails()
{
    QString sid;
    QString failure;
    QVERIFY(!Platform::WindowsAccountLookup().accountSid(QStringLiteral("AzureAD\\labdesk"), &sid,
                                                         &failure));
    QCOMPARE(failure,
             QStringLiteral("LookupAccountNameW(AzureAD\\labdesk) failed with error 1332"));
}

void WindowsAccountLookupTest::localDisks()
{
    const Platform::WindowsAccountLookup lookup;
    QString failure;
    QVERIFY2(lookup.isLocalDisk(qEnvironmentVariable("SystemDrive"), &failure),
             qPrintable(failure));
    const QString unused = unusedDrive();
    QVERIFY(!unused.isEmpty());
    QVERIFY(!lookup.isLocalDisk(unused, &failure));
    QCOMPARE(failure,
             QStringLiteral("GetDriveTypeW(%1\\) gave 1, not 3 (a fixed disk)").arg(unused));
}

// The user's profile, their shell folder, their logon's and their own variables, and a machine
// variable, all as the registry holds them.
void WindowsAccountLookupTest::otherUsersRoamingFolderFromTheRegistry()
{
    const auto cleanup = qScopeGuard([] {
        removeKey(HKEY_LOCAL_MACHINE, profileList + deskSid);
        removeKey(HKEY_USERS, deskSid);
        removeValue(HKEY_LOCAL_MACHINE, machineEnvironment, machineVariable);
    });
    QVERIFY(setExpandText(HKEY_LOCAL_MACHINE, profileList + deskSid,
                          QStringLiteral("ProfileImagePath"),
                          QStringLiteral("%SystemDrive%\\users\\labdesk")));
    QVERIFY(setExpandText(HKEY_USERS, deskSid + shellFolders, QStringLiteral("AppData"),
                          QStringLiteral("%HOMEDRIVE%%ROAMINGPARENT%\\Roaming")));
    QVERIFY(setExpandText(HKEY_USERS, deskSid + QStringLiteral("\\Volatile Environment"),
                          QStringLiteral("HOMEDRIVE"), QStringLiteral("C:")));
    QVERIFY(setExpandText(HKEY_USERS, deskSid + QStringLiteral("\\Environment"),
                          QStringLiteral("ROAMINGPARENT"),
                          QStringLiteral("%%1%\\%USERNAME%\\AppData").arg(machineVariable)));
    QVERIFY(setExpandText(HKEY_LOCAL_MACHINE, machineEnvironment, machineVariable,
                          QStringLiteral("\\profiles")));

    const DeskSession lookup;
    const Platform::ConfigurationOwner owner = Platform::configurationOwner(lookup);
    Account process;
    QString failure;
    QVERIFY(lookup.processAccount(&process, &failure));
    QCOMPARE(owner.failure, QString());
    QVERIFY(owner.outcome == Platform::ConfigurationOwner::Outcome::DeskUser);
    QCOMPARE(owner.user.sid, deskSid);
    QCOMPARE(owner.runningAs.sid, process.sid);
    QCOMPARE(owner.roamingFolder, QStringLiteral("C:/profiles/labdesk/AppData/Roaming"));

    // Without the shell folder nothing is guessed.
    removeKey(HKEY_USERS, deskSid + shellFolders);
    const Platform::ConfigurationOwner unknown = Platform::configurationOwner(lookup);
    QVERIFY(unknown.outcome == Platform::ConfigurationOwner::Outcome::Unknown);
    QCOMPARE(unknown.failure,
             QStringLiteral("RegGetValueW(HKU\\%1%2, AppData) failed with error 2")
                 .arg(deskSid, shellFolders));
}

// Rules that are not the folder's survive the rewrite; a file merely renamed into place would have
// the folder's: here, that nobody but the user and the system may read the file. The owner goes
// back too, with the privilege to restore files enabled, and the run logs nothing of it.
void WindowsAccountLookupTest::replacedConfigurationKeepsItsAccessRules()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27kText)));
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    Account process;
    QString failure;
    QVERIFY(Platform::WindowsAccountLookup().processAccount(&process, &failure));
    const QString inherited = accessRules(config);
    QVERIFY(setAccessRules(config, QStringLiteral("D:P(A;;FA;;;SY)(A;;FA;;;%1)").arg(process.sid)));
    const QString before = accessRules(config);

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    controller.doFinalOperation();

    QCOMPARE(recorder.events().last(), QStringLiteral("workComplete"));
    const QStringList logs = recorder.logs();
    QVERIFY2(
        std::none_of(logs.cbegin(), logs.cend(),
                     [](const QString &log) { return log.startsWith(QLatin1String("Unable")); }),
        qPrintable(logs.join(QLatin1Char('\n'))));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(r27kText + QLatin1Char(',') + r27nText));
    if (before == inherited)
        QSKIP("This Wine keeps no access rules of a file: it reports the ones it makes of the Unix "
              "mode whatever was set");
    QCOMPARE(accessRules(config), before);
}

// What could not be given back is named with Windows' error, once per part.
void WindowsAccountLookupTest::failedRestoreSaysWhat()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27kText)));
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    const QString missing = config + QStringLiteral(".missing");

    QCOMPARE(Platform::FileAccess(missing).restore(config),
             QStringLiteral("GetNamedSecurityInfoW failed with error 2"));
    const Platform::FileAccess access(config);
    QVERIFY(QFile::remove(config));
    const QString failure = access.restore(config);
    QVERIFY2(
        failure.contains(QLatin1String("SetNamedSecurityInfoW(access rules) failed with error 2")),
        qPrintable(failure));
    QVERIFY2(failure.contains(QLatin1String("SetNamedSecurityInfoW(owner) failed with error 2")),
             qPrintable(failure));
}

QTEST_GUILESS_MAIN(WindowsAccountLookupTest)
#include "windowsaccountlookuptest.moc"
