#include "platform/windowsaccountlookup.h"

#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "platform/deskuser.h"
#include "platform/platformpaths.h"
#include "temporarywineprefix.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <aclapi.h>
#include <sddl.h>

using namespace ImportFixtures;
using Platform::Account;

// A user who is not logged on here: the test writes their profile into the registry.
static const QString deskSid = QStringLiteral("S-1-5-21-7-7-7-1234");
static const QString profileList
    = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\");
static const QString shellFolders = QStringLiteral(
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");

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

// The session's user is the desk user of the registry above; the rest is Windows' own.
class DeskSession : public Platform::WindowsAccountLookup
{
public:
    bool sessionAccount(Account *account) const override
    {
        *account = { QStringLiteral("LAB"), QStringLiteral("labdesk"), deskSid };
        return true;
    }
};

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
    void otherUsersRoamingFolderFromTheRegistry();
    void replacedConfigurationKeepsItsAccessRules();
};

// Under Wine, as for a user who started the wizard at their own desk.
void WindowsAccountLookupTest::sessionUserIsTheProcesssOwn()
{
    const Platform::WindowsAccountLookup lookup;
    Account process;
    Account session;
    QVERIFY(lookup.processAccount(&process));
    QVERIFY(lookup.sessionAccount(&session));
    QCOMPARE(session.name, qEnvironmentVariable("USERNAME"));
    QVERIFY(!session.domain.isEmpty());
    QVERIFY2(session.sid.startsWith(QLatin1String("S-1-5-21-")), qPrintable(session.sid));
    QCOMPARE(process.sid, session.sid);
    QCOMPARE(process.qualifiedName().toLower(), session.qualifiedName().toLower());
    // The profile of the prefix's own user, as Windows lists it.
    QVERIFY(!lookup.profileImagePath(session.sid).isEmpty());

    const Platform::RunContext run;
    const Platform::ConfigurationLocation location = Platform::configurationLocation(run);
    QCOMPARE(location.user, session.qualifiedName());
    QCOMPARE(location.runningAs, QString());
    QCOMPARE(location.roamingLocation, run.roamingAppDataLocation());
}

void WindowsAccountLookupTest::otherUsersRoamingFolderFromTheRegistry()
{
    const auto cleanup = qScopeGuard([] {
        removeKey(HKEY_LOCAL_MACHINE, profileList + deskSid);
        removeKey(HKEY_USERS, deskSid);
    });
    QVERIFY(setExpandText(HKEY_LOCAL_MACHINE, profileList + deskSid,
                          QStringLiteral("ProfileImagePath"),
                          QStringLiteral("%SystemDrive%\\users\\labdesk")));
    QVERIFY(setExpandText(HKEY_USERS, deskSid + shellFolders, QStringLiteral("AppData"),
                          QStringLiteral("%ROAMINGPARENT%\\Roaming")));
    QVERIFY(setExpandText(HKEY_USERS, deskSid + QStringLiteral("\\Environment"),
                          QStringLiteral("ROAMINGPARENT"),
                          QStringLiteral("%USERPROFILE%\\AppData")));

    const DeskSession lookup;
    const Platform::ConfigurationOwner owner = Platform::configurationOwner(lookup);
    Account process;
    QVERIFY(lookup.processAccount(&process));
    QCOMPARE(owner.user.sid, deskSid);
    QCOMPARE(owner.runningAs.sid, process.sid);
    QCOMPARE(owner.roamingFolder,
             qEnvironmentVariable("SystemDrive")
                 + QStringLiteral("/users/labdesk/AppData/Roaming"));
}

// Rules that are not the folder's survive the rewrite; a file merely renamed into place would have
// the folder's: here, that nobody but the user and the system may read the file.
void WindowsAccountLookupTest::replacedConfigurationKeepsItsAccessRules()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27kText)));
    const QString config = prefix.native(TemporaryWinePrefix::configFile());
    Account process;
    QVERIFY(Platform::WindowsAccountLookup().processAccount(&process));
    const QString inherited = accessRules(config);
    QVERIFY(setAccessRules(config, QStringLiteral("D:P(A;;FA;;;SY)(A;;FA;;;%1)").arg(process.sid)));
    const QString before = accessRules(config);
    if (before == inherited)
        QSKIP("This Wine keeps no access rules of a file: it reports the ones it makes of the Unix "
              "mode whatever was set");

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    QSignalSpy workComplete(&controller, &FileOperationsController::workComplete);
    controller.doFinalOperation();

    QCOMPARE(workComplete.count(), 1);
    QCOMPARE(prefix.readConfigFile(), configWithPlates(r27kText + QLatin1Char(',') + r27nText));
    QCOMPARE(accessRules(config), before);
}

QTEST_GUILESS_MAIN(WindowsAccountLookupTest)
#include "windowsaccountlookuptest.moc"
