/*
 * Plays the part of the Windows session for tests that run without one. A test fills the public
 * fields of a FakeShell, often through session(), and hands it to the code under test; the
 * overrides answer from those fields. asUser() also records what happened, so that the test can
 * check it afterwards.
 */
#include "fakesession.h"

#include <QFile>
#include <QFileInfo>

static QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Platform::TokenUser FakeShell::processUser()
{
    return process;
}

QVector<Platform::TokenUser> FakeShell::shells(QString *failure)
{
    *failure = shellsFailure;
    // The list is returned even beside a failure text, so a row can give both.
    return shellUsers;
}

bool FakeShell::roamingFolder(int shell, QString *folder, QString *failure)
{
    // An index outside the list fails without touching folder or failure.
    if (shell < 0 || shell >= shellUsers.size())
        return false;
    *folder = roaming;
    *failure = roamingFailure;
    return roamingFailure.isEmpty();
}

bool FakeShell::asUser(int shell, const std::function<void()> &steps, QString *failure)
{
    if (shell < 0 || shell >= shellUsers.size())
        return false;
    // Counted before the failure is looked at, so a refused attempt counts as well.
    ++impersonations;
    if (!impersonationFailure.isEmpty()) {
        *failure = impersonationFailure;
        return false;
    }
    // Read before the folder is closed, to be put back once the steps are done.
    const QFileDevice::Permissions open = QFileInfo(closedFolder).permissions();
    if (!closedFolder.isEmpty())
        QFile::setPermissions(closedFolder,
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    impersonating = true;
    steps();
    // Read after the steps but before the folder opens again: what is written to the file later
    // does not show here.
    watchedAtRevert = contentOf(watched);
    impersonating = false;
    if (!closedFolder.isEmpty())
        QFile::setPermissions(closedFolder, open);
    return true;
}

namespace FakeSession {

Platform::TokenUser tokenOf(const QString &account, const QString &sid, unsigned long session,
                            const QString &process)
{
    Platform::TokenUser token;
    token.process = process;
    token.account = account;
    token.sid = sid;
    token.session = session;
    return token;
}

const Platform::TokenUser administrator
    = tokenOf(QStringLiteral("LAB\\admin"), QStringLiteral("S-1-5-21-1-2-3-500"), 1,
              QStringLiteral("this process"));
const Platform::TokenUser anna
    = tokenOf(QStringLiteral("LAB\\anna"), QStringLiteral("S-1-5-21-1-2-3-1001"));
// His shell has another process number than the default 4242, so texts that name the process
// differ from anna's.
const Platform::TokenUser bob
    = tokenOf(QStringLiteral("LAB\\bob"), QStringLiteral("S-1-5-21-1-2-3-1002"), 1,
              QStringLiteral("explorer.exe (process 5150)"));
const Platform::TokenUser entraAnna
    = tokenOf(QStringLiteral("AzureAD\\anna"),
              QStringLiteral("S-1-12-1-3852412211-1140337426-2553411223-"
                             "2806214564"));
const QString annaRoaming = QStringLiteral("C:/users/anna/AppData/Roaming");

FakeShell session(const Platform::TokenUser &desk, const Platform::TokenUser &elevating)
{
    FakeShell shell;
    shell.process = elevating;
    // The desk user's shell is the only one, so 0 is the only valid index.
    shell.shellUsers = { desk };
    shell.roaming = annaRoaming;
    return shell;
}

} // namespace FakeSession
