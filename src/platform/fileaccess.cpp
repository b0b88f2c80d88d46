#include "fileaccess.h"

#ifdef Q_OS_WIN
#include "windowsfailure.h"

#include <QStringList>

#include <aclapi.h>
#include <windows.h>
#endif

namespace Platform {

#ifdef Q_OS_WIN
static std::wstring wide(const QString &path)
{
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}

// Setting an owner other than the process's own account or group needs the privilege to restore
// files. An elevated administrator holds it, disabled; it is enabled only while this object lives.
class RestorePrivilege
{
public:
    RestorePrivilege()
    {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                              &m_token)) {
            m_failure = windowsFailure(QStringLiteral("OpenProcessToken"), GetLastError());
            m_token = nullptr;
            return;
        }
        TOKEN_PRIVILEGES wanted = {};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &wanted.Privileges[0].Luid)) {
            m_failure = windowsFailure(QStringLiteral("LookupPrivilegeValueW(SeRestorePrivilege)"),
                                       GetLastError());
            return;
        }
        DWORD size = sizeof(m_previous);
        const BOOL adjusted = AdjustTokenPrivileges(m_token, FALSE, &wanted, sizeof(m_previous),
                                                    &m_previous, &size);
        // It also succeeds for a token without the privilege, and then says so this way.
        const DWORD error = GetLastError();
        if (!adjusted || error == ERROR_NOT_ALL_ASSIGNED) {
            m_failure = windowsFailure(QStringLiteral("AdjustTokenPrivileges(SeRestorePrivilege)"),
                                       error);
            return;
        }
        m_enabled = true;
    }

    ~RestorePrivilege()
    {
        // The previous state is empty when the privilege was enabled already.
        if (m_enabled)
            AdjustTokenPrivileges(m_token, FALSE, &m_previous, 0, nullptr, nullptr);
        if (m_token)
            CloseHandle(m_token);
    }

    RestorePrivilege(const RestorePrivilege &) = delete;
    RestorePrivilege &operator=(const RestorePrivilege &) = delete;

    QString failure() const { return m_failure; }

private:
    HANDLE m_token = nullptr;
    TOKEN_PRIVILEGES m_previous = {};
    bool m_enabled = false;
    QString m_failure;
};

FileAccess::FileAccess(const QString &nativePath)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status
        = GetNamedSecurityInfoW(wide(nativePath).c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION
                                    | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (status != ERROR_SUCCESS) {
        m_failure = windowsFailure(QStringLiteral("GetNamedSecurityInfoW"), status);
        return;
    }
    m_descriptor = QByteArray(static_cast<const char *>(descriptor),
                              int(GetSecurityDescriptorLength(descriptor)));
    LocalFree(descriptor);
}

QString FileAccess::restore(const QString &nativePath) const
{
    if (!m_failure.isEmpty())
        return m_failure;
    auto descriptor = PSECURITY_DESCRIPTOR(m_descriptor.data());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL daclPresent = FALSE;
    BOOL saclPresent = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    PSID owner = nullptr;
    PSID group = nullptr;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)
        || !GetSecurityDescriptorDacl(descriptor, &daclPresent, &dacl, &defaulted)
        || !GetSecurityDescriptorSacl(descriptor, &saclPresent, &sacl, &defaulted)
        || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)
        || !GetSecurityDescriptorGroup(descriptor, &group, &defaulted))
        return windowsFailure(QStringLiteral("GetSecurityDescriptor*"), GetLastError());

    std::wstring path = wide(nativePath);
    QStringList failures;
    const auto set = [&](const QString &what, SECURITY_INFORMATION which, PSID newOwner,
                         PSID newGroup, PACL newDacl, PACL newSacl) {
        const DWORD status = SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, which, newOwner,
                                                   newGroup, newDacl, newSacl);
        if (status != ERROR_SUCCESS)
            failures.append(
                windowsFailure(QStringLiteral("SetNamedSecurityInfoW(%1)").arg(what), status));
    };
    // The access rules go last: the old ones need not let the administrators in, and the new
    // file's, inherited from the folder, do.
    const RestorePrivilege privilege;
    if (owner && privilege.failure().isEmpty()) {
        set(QStringLiteral("owner"),
            OWNER_SECURITY_INFORMATION | (group ? GROUP_SECURITY_INFORMATION : 0), owner, group,
            nullptr, nullptr);
    } else if (owner)
        failures.append(privilege.failure());
    // Only the label is in what was read of the old file's system list.
    if (saclPresent && sacl && sacl->AceCount > 0)
        set(QStringLiteral("integrity label"), LABEL_SECURITY_INFORMATION, nullptr, nullptr,
            nullptr, sacl);
    if (daclPresent) {
        // The rules the old file inherited from its folder are inherited again; its own come along.
        set(QStringLiteral("access rules"),
            DACL_SECURITY_INFORMATION
                | (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                               : UNPROTECTED_DACL_SECURITY_INFORMATION),
            nullptr, nullptr, dacl, nullptr);
    }
    return failures.join(QStringLiteral("; "));
}
#else
FileAccess::FileAccess(const QString &) { }

QString FileAccess::restore(const QString &) const
{
    return QString();
}
#endif

} // namespace Platform
