#include "windowssessionshell.h"

#include "platform/windowsfailure.h"

#include <QDir>
#include <QVarLengthArray>
#include <qt_windows.h>

#include <cstdlib>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

namespace Platform {

// What the shell's token is opened for: its user and session, SHGetKnownFolderPath, and
// ImpersonateLoggedOnUser (which duplicates a primary token).
static const DWORD shellTokenAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE;

static QString sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QString();
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

// The token's user, the account's name and the token's session. The name is for the log only;
// without it the log names the SID.
static TokenUser tokenUser(HANDLE token, const QString &process)
{
    TokenUser user;
    user.process = process;
    DWORD size = 0;
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    QVarLengthArray<char, 256> buffer(int(qMax<DWORD>(size, 1)));
    DWORD session = 0;
    if (!GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size)
        || !GetTokenInformation(token, TokenSessionId, &session, sizeof(session), &size)) {
        const DWORD error = GetLastError();
        user.failure
            = windowsFailure(QStringLiteral("GetTokenInformation(%1)").arg(process), error);
        return user;
    }
    const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
    user.sid = sidText(sid);
    if (user.sid.isEmpty()) {
        user.failure = windowsFailure(QStringLiteral("ConvertSidToStringSidW"), GetLastError());
        return user;
    }
    user.session = session;
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        user.account
            = QString::fromWCharArray(domain) + QLatin1Char('\\') + QString::fromWCharArray(name);
    return user;
}

// The debug privilege, which an elevated administrator holds disabled, enabled while this object
// lives: OpenProcessToken documents it for a process of another account. The previous state is
// put back afterwards. Where it cannot be enabled, the open is tried all the same, and fails for
// another account's process with error 5, which the log then names.
class DebugPrivilege
{
public:
    DebugPrivilege()
    {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                              &m_token)) {
            m_token = nullptr;
            return;
        }
        TOKEN_PRIVILEGES wanted = {};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &wanted.Privileges[0].Luid))
            return;
        DWORD size = sizeof(m_previous);
        // It also succeeds for a token without the privilege, and then says so this way.
        m_adjusted
            = AdjustTokenPrivileges(m_token, FALSE, &wanted, sizeof(m_previous), &m_previous, &size)
            && GetLastError() != ERROR_NOT_ALL_ASSIGNED;
    }

    ~DebugPrivilege()
    {
        // The previous state holds nothing when the privilege was enabled already.
        if (m_adjusted)
            AdjustTokenPrivileges(m_token, FALSE, &m_previous, 0, nullptr, nullptr);
        if (m_token)
            CloseHandle(m_token);
    }

    DebugPrivilege(const DebugPrivilege &) = delete;
    DebugPrivilege &operator=(const DebugPrivilege &) = delete;

private:
    HANDLE m_token = nullptr;
    TOKEN_PRIVILEGES m_previous = {};
    bool m_adjusted = false;
};

// The token of a shell process, or nullptr with the call that failed in *user.
static HANDLE openShellToken(DWORD processId, const QString &process, TokenUser *user)
{
    const DebugPrivilege privilege;
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!handle) {
        const DWORD error = GetLastError();
        user->process = process;
        user->failure = windowsFailure(QStringLiteral("OpenProcess(%1)").arg(process), error);
        return nullptr;
    }
    HANDLE token = nullptr;
    const bool opened = OpenProcessToken(handle, shellTokenAccess, &token);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!opened) {
        user->process = process;
        user->failure = windowsFailure(QStringLiteral("OpenProcessToken(%1)").arg(process), error);
        return nullptr;
    }
    return token;
}

static QString processName(const QString &file, DWORD processId)
{
    return QStringLiteral("%1 (process %2)").arg(file).arg(processId);
}

// The explorer.exe processes of a session, by process id.
static QVector<DWORD> explorers(DWORD session, QString *failure)
{
    QVector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        *failure = windowsFailure(QStringLiteral("CreateToolhelp32Snapshot"), GetLastError());
        return found;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        DWORD processSession = 0;
        // A process that has ended since the snapshot has no session any more.
        if (_wcsicmp(entry.szExeFile, L"explorer.exe") == 0
            && ProcessIdToSessionId(entry.th32ProcessID, &processSession)
            && processSession == session)
            found.append(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

WindowsSessionShell::~WindowsSessionShell()
{
    closeTokens();
}

void WindowsSessionShell::closeTokens()
{
    for (void *token : qAsConst(m_tokens)) {
        if (token)
            CloseHandle(token);
    }
    m_tokens.clear();
}

TokenUser WindowsSessionShell::processUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        TokenUser user;
        user.failure = windowsFailure(QStringLiteral("OpenProcessToken"), GetLastError());
        return user;
    }
    const TokenUser user = tokenUser(token, QStringLiteral("this process"));
    CloseHandle(token);
    return user;
}

QVector<TokenUser> WindowsSessionShell::shells(QString *failure)
{
    closeTokens();
    QVector<TokenUser> found;
    QVector<QPair<DWORD, QString>> processes;
    DWORD processId = 0;
    if (HWND window = GetShellWindow()) {
        if (GetWindowThreadProcessId(window, &processId))
            processes.append(
                { processId, processName(QStringLiteral("the shell window"), processId) });
    }
    if (processes.isEmpty()) {
        DWORD session = 0;
        if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
            *failure = windowsFailure(QStringLiteral("ProcessIdToSessionId"), GetLastError());
            return found;
        }
        for (DWORD explorer : explorers(session, failure))
            processes.append({ explorer, processName(QStringLiteral("explorer.exe"), explorer) });
    }
    for (const auto &process : qAsConst(processes)) {
        TokenUser user;
        HANDLE token = openShellToken(process.first, process.second, &user);
        if (token)
            user = tokenUser(token, process.second);
        found.append(user);
        m_tokens.append(token);
    }
    return found;
}

bool WindowsSessionShell::roamingFolder(int shell, QString *folder, QString *failure)
{
    // Without a token the call would answer for this process's own user.
    HANDLE token = m_tokens.value(shell);
    if (!token) {
        *failure = windowsFailure(QStringLiteral("OpenProcessToken"), ERROR_INVALID_HANDLE);
        return false;
    }
    wchar_t *path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, token, &path);
    if (FAILED(result)) {
        CoTaskMemFree(path);
        *failure = windowsResultFailure(
            QStringLiteral("SHGetKnownFolderPath(FOLDERID_RoamingAppData)"), result);
        return false;
    }
    *folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return true;
}

bool WindowsSessionShell::asUser(int shell, const std::function<void()> &steps, QString *failure)
{
    HANDLE token = m_tokens.value(shell);
    if (!token || !ImpersonateLoggedOnUser(token)) {
        *failure = windowsFailure(QStringLiteral("ImpersonateLoggedOnUser"),
                                  token ? GetLastError() : DWORD(ERROR_INVALID_HANDLE));
        return false;
    }
    // Undone however steps end.
    struct Revert
    {
        ~Revert()
        {
            // Microsoft's advice: a process that cannot be itself again must not go on as another
            // user.
            if (!RevertToSelf())
                std::abort();
        }
    } revert;
    steps();
    return true;
}

std::unique_ptr<SessionShell> systemSessionShell()
{
    return std::make_unique<WindowsSessionShell>();
}

} // namespace Platform
