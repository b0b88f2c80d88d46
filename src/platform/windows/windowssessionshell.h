#pragma once

#include "platform/deskuser.h"

#include <QVector>

namespace Platform {

// The session's shell through Windows' own calls: the shell window's process (GetShellWindow), or
// the explorer.exe processes of this process's session (a process snapshot); their tokens, opened
// with the debug privilege enabled for that moment only (an administrator may open another
// account's process so); the roaming folder from the token (SHGetKnownFolderPath); the
// impersonation of the token for the file steps. The tokens stay open as long as the object.
class WindowsSessionShell : public SessionShell
{
public:
    WindowsSessionShell() = default;
    ~WindowsSessionShell() override;
    WindowsSessionShell(const WindowsSessionShell &) = delete;
    WindowsSessionShell &operator=(const WindowsSessionShell &) = delete;

    TokenUser processUser() override;
    QVector<TokenUser> shells(QString *failure) override;
    bool roamingFolder(int shell, QString *folder, QString *failure) override;
    bool asUser(int shell, const std::function<void()> &steps, QString *failure) override;

private:
    void closeTokens();

    QVector<void *> m_tokens; // by shell, each a HANDLE; nullptr where it did not open
};

} // namespace Platform
