/*
 * Answers questions about accounts, logon sessions, profile folders and variables by asking
 * Windows directly. Both processAccount and sessionLogons start from processToken, which supplies
 * the token's user and logon identifier. SIDs travel as text in the form sidText makes, and the
 * registry methods put that text into a key path. They read through registryText, where
 * requiredText turns an absent value into a failure and optionalText into an empty string. The
 * class keeps no state, so its methods can be called in any order, and results and failure texts
 * go out through pointers.
 */
#include "windowsaccountlookup.h"

#include "windowsfailure.h"

#include <QStringList>
#include <QVarLengthArray>
#include <qt_windows.h>

#include <ntsecapi.h>
#include <sddl.h>
#include <wtsapi32.h>

namespace Platform {

static QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// Length counts bytes and the buffer need not end in a null character, so the size is passed
// explicitly: a Length of 10 gives 5 characters.
static QString fromUnicodeString(const LSA_UNICODE_STRING &text)
{
    return text.Buffer ? QString::fromWCharArray(text.Buffer, text.Length / sizeof(wchar_t))
                       : QString();
}

static std::wstring toWide(const QString &text)
{
    return text.toStdWString();
}

// Gives an empty string for a null SID or a failed conversion, which callers test for. Windows
// allocates the text, so it is copied into a QString before LocalFree releases it.
static QString sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return QString();
    const QString result = fromWide(text);
    LocalFree(text);
    return result;
}

// The token's user and the logon session it belongs to.
static bool processToken(QVarLengthArray<char, 256> *user, LUID *logon, QString *failure)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        *failure = windowsFailure(QStringLiteral("OpenProcessToken"), GetLastError());
        return false;
    }
    DWORD size = 0;
    // This call is expected to fail: it only stores the needed size. TOKEN_USER has no fixed
    // length because the SID it points to lies behind it in the same buffer.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user->resize(int(size));
    TOKEN_STATISTICS statistics = {};
    const bool found = size > 0 && GetTokenInformation(token, TokenUser, user->data(), size, &size)
        && GetTokenInformation(token, TokenStatistics, &statistics, sizeof(statistics), &size);
    if (!found)
        *failure = windowsFailure(QStringLiteral("GetTokenInformation"), GetLastError());
    // The error code has been read by now; closing the handle earlier could have replaced it.
    CloseHandle(token);
    *logon = statistics.AuthenticationId;
    return found;
}

bool WindowsAccountLookup::processAccount(Account *account, QString *failure) const
{
    QVarLengthArray<char, 256> user;
    LUID logon;
    if (!processToken(&user, &logon, failure))
        return false;
    // The SID pointer leads into the user array, so the array has to outlive every use of sid
    // below.
    const PSID sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    account->sid = sidText(sid);
    if (account->sid.isEmpty()) {
        *failure = windowsFailure(QStringLiteral("ConvertSidToStringSidW"), GetLastError());
        return false;
    }
    // The name is for the log only; without it the log names the SID.
    wchar_t name[256];
    wchar_t domain[256];
    // Both sizes count characters, not bytes, and the call overwrites them, so they are set right
    // before it.
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        account->name = fromWide(name);
        account->domain = fromWide(domain);
    }
    return true;
}

// Appends to *logons without clearing it, and entries added before a failure stay there. An
// account with several logons in the session appears once for each, since nothing merges them.
bool WindowsAccountLookup::sessionLogons(QVector<Logon> *logons, QString *failure) const
{
    QVarLengthArray<char, 256> user;
    LUID own;
    if (!processToken(&user, &own, failure))
        return false;
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
        *failure = windowsFailure(QStringLiteral("ProcessIdToSessionId"), GetLastError());
        return false;
    }
    ULONG count = 0;
    PLUID list = nullptr;
    // The Lsa calls return an NTSTATUS instead of setting the last error, so their codes go
    // through LsaNtStatusToWinError to read like the others in the log.
    NTSTATUS status = LsaEnumerateLogonSessions(&count, &list);
    if (status != 0) {
        *failure = windowsFailure(QStringLiteral("LsaEnumerateLogonSessions"),
                                  LsaNtStatusToWinError(status));
        return false;
    }
    for (ULONG i = 0; i < count; ++i) {
        PSECURITY_LOGON_SESSION_DATA data = nullptr;
        status = LsaGetLogonSessionData(&list[i], &data);
        // Translated before the status is judged, so that a logon that has just ended is skipped
        // while other errors stop the whole enumeration.
        const ULONG error = LsaNtStatusToWinError(status);
        // A logon that ended since it was listed.
        if (error == ERROR_NO_SUCH_LOGON_SESSION)
            continue;
        if (status != 0 || !data) {
            *failure = windowsFailure(QStringLiteral("LsaGetLogonSessionData"), error);
            LsaFreeReturnBuffer(list);
            return false;
        }
        // A logon identifier is a 64-bit value split in two halves; only both together identify
        // the logon.
        const bool isOwn = list[i].LowPart == own.LowPart && list[i].HighPart == own.HighPart;
        // The process's own logon comes along wherever the elevation made it: that it is listed
        // tells that the list is whole.
        if (data->Session == session || isOwn) {
            // The strings and the SID point into data, so everything is copied into the Logon
            // before data is freed below.
            Logon logon;
            logon.account.name = fromUnicodeString(data->UserName);
            logon.account.domain = fromUnicodeString(data->LogonDomain);
            logon.account.sid = sidText(data->Sid);
            // Logons of other kinds, such as service, batch or network ones, are still listed, but
            // with interactive false.
            logon.interactive = data->LogonType == Interactive
                || data->LogonType == RemoteInteractive || data->LogonType == CachedInteractive
                || data->LogonType == CachedRemoteInteractive;
            logon.own = isOwn;
            logons->append(logon);
        }
        LsaFreeReturnBuffer(data);
    }
    LsaFreeReturnBuffer(list);
    return true;
}

static bool sessionText(WTS_INFO_CLASS which, const QString &whichName, QString *result,
                        QString *failure)
{
    wchar_t *text = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, which, &text,
                                     &bytes)) {
        // Saved first, because building the message runs other code that may change the last
        // error.
        const DWORD error = GetLastError();
        *failure = windowsFailure(QStringLiteral("WTSQuerySessionInformationW(%1)").arg(whichName),
                                  error);
        return false;
    }
    *result = fromWide(text);
    WTSFreeMemory(text);
    return true;
}

bool WindowsAccountLookup::sessionUser(Account *account, QString *failure) const
{
    // The domain is asked for only once the name has been read, so on a failure account->name may
    // already be filled in.
    return sessionText(WTSUserName, QStringLiteral("WTSUserName"), &account->name, failure)
        && sessionText(WTSDomainName, QStringLiteral("WTSDomainName"), &account->domain, failure);
}

bool WindowsAccountLookup::accountSid(const QString &qualifiedName, QString *sid,
                                      QString *failure) const
{
    const std::wstring name = toWide(qualifiedName);
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use;
    // Called without buffers to learn the sizes; it fails even for a name that exists. A SID size
    // still at zero afterwards means that the name was not resolved, and sizeError says why.
    LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    const DWORD sizeError = GetLastError();
    const QString call = QStringLiteral("LookupAccountNameW(%1)").arg(qualifiedName);
    if (sidSize == 0) {
        *failure = windowsFailure(call, sizeError);
        return false;
    }
    QVarLengthArray<char, 128> found(static_cast<int>(sidSize));
    // The extra element keeps the array from being empty when no domain size was reported. The
    // domain itself is not used, but the call wants room for it.
    QVarLengthArray<wchar_t, 256> foundDomain(int(domainSize + 1));
    if (!LookupAccountNameW(nullptr, name.c_str(), found.data(), &sidSize, foundDomain.data(),
                            &domainSize, &use)) {
        *failure = windowsFailure(call, GetLastError());
        return false;
    }
    *sid = sidText(found.data());
    return !sid->isEmpty();
}

// A string value as stored, REG_EXPAND_SZ left unexpanded.
static LSTATUS registryText(HKEY root, const QString &key, const QString &value, QString *text)
{
    const std::wstring keyName = toWide(key);
    const std::wstring valueName = toWide(value);
    // Values of other types are refused. Expansion would use this process's variables, which may
    // belong to a different user than the one whose key is read.
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD bytes = 0;
    LSTATUS status
        = RegGetValueW(root, keyName.c_str(), valueName.c_str(), flags, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS)
        return status;
    // RegGetValueW reports bytes, terminator included. The text "C:\A" takes 10 bytes, so 6
    // elements are reserved: 5 for the stored text and one for the terminator written below.
    QVarLengthArray<wchar_t, 260> stored(int(bytes / sizeof(wchar_t)) + 1);
    status = RegGetValueW(root, keyName.c_str(), valueName.c_str(), flags, nullptr, stored.data(),
                          &bytes);
    if (status != ERROR_SUCCESS)
        return status;
    // bytes now holds the size actually read, which is at most the size reserved for, so the index
    // stays inside the array. If the value grew between the two calls, the second one failed and
    // this line is not reached.
    stored[int(bytes / sizeof(wchar_t))] = L'\0';
    *text = fromWide(stored.data());
    return ERROR_SUCCESS;
}

// A value that must be there: its absence is a failure too (error 2, ERROR_FILE_NOT_FOUND).
static bool requiredText(HKEY root, const QString &rootName, const QString &key,
                         const QString &value, QString *text, QString *failure)
{
    const LSTATUS status = registryText(root, key, value, text);
    if (status == ERROR_SUCCESS && !text->isEmpty())
        return true;
    *failure = windowsFailure(QStringLiteral("RegGetValueW(%1\\%2, %3)").arg(rootName, key, value),
                              status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : DWORD(status));
    return false;
}

// A missing key, a value of another type and an empty value all come out as an empty string,
// because the status is dropped.
static QString optionalText(HKEY root, const QString &key, const QString &value)
{
    QString text;
    registryText(root, key, value, &text);
    return text;
}

bool WindowsAccountLookup::profileImagePath(const QString &sid, QString *path,
                                            QString *failure) const
{
    return requiredText(
        HKEY_LOCAL_MACHINE, QStringLiteral("HKLM"),
        QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + sid,
        QStringLiteral("ProfileImagePath"), path, failure);
}

bool WindowsAccountLookup::userShellFolder(const QString &sid, const QString &name, QString *folder,
                                           QString *failure) const
{
    return requiredText(HKEY_USERS, QStringLiteral("HKU"),
                        sid
                            + QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                                             "Explorer\\User Shell Folders"),
                        name, folder, failure);
}

// A user's keys appear under HKEY_USERS only while that user's registry hive is loaded; otherwise
// the result is empty.
QString WindowsAccountLookup::userVariable(const QString &sid, const QString &name) const
{
    return optionalText(HKEY_USERS, sid + QStringLiteral("\\Environment"), name);
}

QString WindowsAccountLookup::logonVariable(const QString &sid, const QString &name) const
{
    return optionalText(HKEY_USERS, sid + QStringLiteral("\\Volatile Environment"), name);
}

// Variables that Windows gives every process of the machine from its own settings rather than from
// the machine's environment key; the process's values are every user's.
static bool isSystemVariable(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("SystemDrive"),
        QStringLiteral("SystemRoot"),
        QStringLiteral("ProgramData"),
        QStringLiteral("ALLUSERSPROFILE"),
        QStringLiteral("PUBLIC"),
        QStringLiteral("ProgramFiles"),
        QStringLiteral("ProgramFiles(x86)"),
        QStringLiteral("ProgramW6432"),
        QStringLiteral("CommonProgramFiles"),
        QStringLiteral("CommonProgramFiles(x86)"),
        QStringLiteral("CommonProgramW6432"),
        QStringLiteral("COMPUTERNAME"),
    };
    // Windows variable names ignore letter case, so "systemroot" has to match too.
    return names.contains(name, Qt::CaseInsensitive);
}

QString WindowsAccountLookup::machineVariable(const QString &name) const
{
    const QString stored = optionalText(
        HKEY_LOCAL_MACHINE,
        QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"), name);
    // A stored value wins even for a listed name. A name that is neither stored nor listed gives
    // an empty string, which keeps variables peculiar to this process from passing as the
    // machine's.
    if (!stored.isEmpty() || !isSystemVariable(name))
        return stored;
    return qEnvironmentVariable(name.toLatin1().constData());
}

bool WindowsAccountLookup::isLocalDisk(const QString &drive, QString *failure) const
{
    // GetDriveTypeW expects a root folder with its trailing backslash, so "C:" becomes "C:\".
    const QString root = drive + QLatin1Char('\\');
    const UINT type = GetDriveTypeW(toWide(root).c_str());
    if (type == DRIVE_FIXED)
        return true;
    // 1: no such drive for this process, 4: a network drive, 2, 5, 6: removable, CD, RAM disk.
    *failure = QStringLiteral("GetDriveTypeW(%1) gave %2, not %3 (a fixed disk)")
                   .arg(root)
                   .arg(type)
                   .arg(DRIVE_FIXED);
    return false;
}

} // namespace Platform
