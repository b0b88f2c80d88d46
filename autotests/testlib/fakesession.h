#pragma once

#include "platform/deskuser.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

// A session with the shells a row gives it. While it acts as the desk user, the folder that user
// may not write in (closedFolder) is closed to the process, as Windows closes another user's
// folder to her token.
class FakeShell : public Platform::SessionShell
{
public:
    Platform::TokenUser process;
    QVector<Platform::TokenUser> shellUsers;
    QString shellsFailure;
    QString roaming; // of every shell's user
    QString roamingFailure;
    QString impersonationFailure;
    QString closedFolder; // native

    // What the row's run did.
    int impersonations = 0;
    bool impersonating = false;
    QString watched; // native path of the desk user's file
    QByteArray watchedAtRevert; // its content as the impersonation ended

    Platform::TokenUser processUser() override;
    QVector<Platform::TokenUser> shells(QString *failure) override;
    bool roamingFolder(int shell, QString *folder, QString *failure) override;
    bool asUser(int shell, const std::function<void()> &steps, QString *failure) override;
};
Q_DECLARE_METATYPE(FakeShell)

// The users of the made-up sessions: an administrator who elevates the wizard, and the users at
// the desk.
namespace FakeSession {

Platform::TokenUser tokenOf(const QString &account, const QString &sid, unsigned long session = 1,
                            const QString &process = QStringLiteral("explorer.exe (process 4242)"));

extern const Platform::TokenUser administrator;
extern const Platform::TokenUser anna;
extern const Platform::TokenUser bob;
// An Entra ID account, whose SID is of its own kind.
extern const Platform::TokenUser entraAnna;
// The roaming folder of every shell's user.
extern const QString annaRoaming;

// A wizard that elevating elevated with their own password in a session whose shell is desk's.
FakeShell session(const Platform::TokenUser &desk,
                  const Platform::TokenUser &elevating = administrator);

} // namespace FakeSession
