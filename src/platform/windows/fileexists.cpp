#include "platform/fileexists.h"

#include "platform/windowsfailure.h"

#include <QDir>
#include <qt_windows.h>

namespace Platform {

bool fileExists(const QString &nativePath, QString *failure)
{
    std::wstring path = QDir::toNativeSeparators(nativePath).toStdWString();
    // As Qt names a long path to Windows.
    if (path.size() >= MAX_PATH && path.size() > 2 && path[1] == L':')
        path.insert(0, L"\\\\?\\");
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        *failure = windowsFailure(QStringLiteral("GetFileAttributesW"), error);
    return false;
}

} // namespace Platform
