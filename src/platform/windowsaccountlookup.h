#pragma once

#include "deskuser.h"

namespace Platform {

// The account lookup through Windows' own calls: the session's logons from the Local Security
// Authority (which lists every logon to an administrator), the session's user by name from the
// Remote Desktop Services API, accounts and SIDs from the security API, profiles, shell folders
// and variables from the registry.
class WindowsAccountLookup : public AccountLookup
{
public:
    bool processAccount(Account *account, QString *failure) const override;
    bool sessionLogons(QVector<Logon> *logons, QString *failure) const override;
    bool sessionUser(Account *account, QString *failure) const override;
    bool accountSid(const QString &qualifiedName, QString *sid, QString *failure) const override;
    bool profileImagePath(const QString &sid, QString *path, QString *failure) const override;
    bool userShellFolder(const QString &sid, const QString &name, QString *folder,
                         QString *failure) const override;
    QString userVariable(const QString &sid, const QString &name) const override;
    QString logonVariable(const QString &sid, const QString &name) const override;
    QString machineVariable(const QString &name) const override;
    bool isLocalDisk(const QString &drive, QString *failure) const override;
};

} // namespace Platform
