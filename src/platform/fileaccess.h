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
    // Takes the owner and the access rules of the file at nativePath, if there is one.
    explicit FileAccess(const QString &nativePath);

    // Gives them to the file now at nativePath: the access rules, which decide what the user may
    // do, and the owner where Windows lets this process name it. Should that fail, the new file
    // keeps the rules of its folder, which in a user's own profile let the user in.
    void restore(const QString &nativePath) const;

private:
    QByteArray m_descriptor;
};

} // namespace Platform
