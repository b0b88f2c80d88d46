#pragma once

#include "deskuser.h"

namespace Platform {

// The account lookup through Windows' own calls: the session's user from the Remote Desktop
// Services API, which needs no privilege and names the user at the desk also in an elevated
// process; accounts and SIDs from the security API; profiles and shell folders from the registry.
class WindowsAccountLookup : public AccountLookup
{
public:
    bool processAccount(Account *account) const override;
    bool sessionAccount(Account *account) const override;
    QString profileImagePath(const QString &sid) const override;
    QString userShellFolder(const QString &sid, const QString &name) const override;
    QString userVariable(const QString &sid, const QString &name) const override;
    QString machineVariable(const QString &name) const override;
};

} // namespace Platform
