#include "windowsaccountlookup.h"

#include <QVarLengthArray>
#include <qt_windows.h>

#include <sddl.h>
#include <wtsapi32.h>

namespace Platform {

static QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

static std::wstring toWide(const QString &text)
{
    return text.toStdWString();
}

static QString sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QString();
    const QString result = fromWide(text);
    LocalFree(text);
    return result;
}

static bool accountOfSid(PSID sid, Account *account)
{
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return false;
    account->name = fromWide(name);
    account->domain = fromWide(domain);
    account->sid = sidText(sid);
    return !account->sid.isEmpty();
}

bool WindowsAccountLookup::processAccount(Account *account) const
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QVarLengthArray<char, 256> buffer(static_cast<int>(size));
    const bool found = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && accountOfSid(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, account);
    CloseHandle(token);
    return found;
}

static QString sessionText(WTS_INFO_CLASS which)
{
    wchar_t *text = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, which, &text,
                                     &bytes))
        return QString();
    const QString result = fromWide(text);
    WTSFreeMemory(text);
    return result;
}

bool WindowsAccountLookup::sessionAccount(Account *account) const
{
    const QString name = sessionText(WTSUserName);
    const QString domain = sessionText(WTSDomainName);
    if (name.isEmpty())
        return false;
    const std::wstring qualified
        = toWide(domain.isEmpty() ? name : domain + QLatin1Char('\\') + name);
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use;
    LookupAccountNameW(nullptr, qualified.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0)
        return false;
    QVarLengthArray<char, 128> sid(static_cast<int>(sidSize));
    QVarLengthArray<wchar_t, 256> foundDomain(static_cast<int>(domainSize + 1));
    if (!LookupAccountNameW(nullptr, qualified.c_str(), sid.data(), &sidSize, foundDomain.data(),
                            &domainSize, &use))
        return false;
    account->name = name;
    account->domain = domain;
    account->sid = sidText(sid.data());
    return !account->sid.isEmpty();
}

// A string value as stored, REG_EXPAND_SZ left unexpanded; empty when missing or of another type.
static QString registryText(HKEY root, const QString &key, const QString &value)
{
    const std::wstring keyName = toWide(key);
    const std::wstring valueName = toWide(value);
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD bytes = 0;
    if (RegGetValueW(root, keyName.c_str(), valueName.c_str(), flags, nullptr, nullptr, &bytes)
            != ERROR_SUCCESS
        || bytes < sizeof(wchar_t))
        return QString();
    QVarLengthArray<wchar_t, 260> text(static_cast<int>(bytes / sizeof(wchar_t)) + 1);
    if (RegGetValueW(root, keyName.c_str(), valueName.c_str(), flags, nullptr, text.data(), &bytes)
        != ERROR_SUCCESS)
        return QString();
    text[int(bytes / sizeof(wchar_t))] = L'\0';
    return fromWide(text.data());
}

QString WindowsAccountLookup::profileImagePath(const QString &sid) const
{
    return registryText(
        HKEY_LOCAL_MACHINE,
        QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + sid,
        QStringLiteral("ProfileImagePath"));
}

QString WindowsAccountLookup::userShellFolder(const QString &sid, const QString &name) const
{
    return registryText(HKEY_USERS,
                        sid
                            + QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                                             "Explorer\\User Shell Folders"),
                        name);
}

QString WindowsAccountLookup::userVariable(const QString &sid, const QString &name) const
{
    return registryText(HKEY_USERS, sid + QStringLiteral("\\Environment"), name);
}

QString WindowsAccountLookup::machineVariable(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

} // namespace Platform
