#include "fileaccess.h"

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <windows.h>
#endif

namespace Platform {

#ifdef Q_OS_WIN
static std::wstring wide(const QString &path)
{
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}

FileAccess::FileAccess(const QString &nativePath)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(wide(nativePath).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return;
    m_descriptor = QByteArray(static_cast<const char *>(descriptor),
                              int(GetSecurityDescriptorLength(descriptor)));
    LocalFree(descriptor);
}

void FileAccess::restore(const QString &nativePath) const
{
    if (m_descriptor.isEmpty())
        return;
    auto descriptor = PSECURITY_DESCRIPTOR(m_descriptor.data());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)
        || !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)
        || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !present)
        return;
    std::wstring path = wide(nativePath);
    // The rules the old file inherited from its folder are inherited again; its own come along.
    const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION
        | (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    // Only an owner that this process may name: without the privilege to restore files, Windows
    // refuses any other, and the rules above are what lets the user in.
    if (owner)
        SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                              nullptr, nullptr);
}
#else
FileAccess::FileAccess(const QString &) { }

void FileAccess::restore(const QString &) const { }
#endif

} // namespace Platform
