#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// Who may do what with a file that is replaced by a new one. On Windows a file written in place of
// another gets the access rules of its folder and, from an elevated process, the administrators as
// its owner; the VEXA2.ini of the user at the desk must stay theirs as it was. Elsewhere the
// rules are the file's mode, which Qt's atomic save carries over itself, so this does nothing.
class FileAccess
{
public:
    // Takes the owner (and primary group), the access rules and the integrity label of the file at
    // nativePath.
    explicit FileAccess(const QString &nativePath);

    // Gives them to the file now at nativePath: the access rules, which decide what the user may
    // do, the owner and its group (with the privilege to restore files, which an elevated
    // administrator holds but has not enabled), and the integrity label where the old file had one.
    // Returns what failed, in one line, or nothing; whatever fails, the rest is still given.
    // Without its old rules the new file keeps those of its folder, which in a user's own profile
    // let the user in.
    QString restore(const QString &nativePath) const;

private:
    QByteArray m_descriptor;
    QString m_failure;
};

} // namespace Platform
