#pragma once

#include <QString>

namespace Platform {
namespace Wine {

// What the choice of a prefix depends on besides the files: $WINEPREFIX, the home folder, the XDG
// data and configuration folders (where Bottles and Lutris keep what they know) and the login name
// (after which Wine names the user's profile folder).
struct Environment
{
    QString winePrefix;
    QString home;
    QString dataHome;
    QString configHome;
    QString login;

    // Read from the process's environment, as Wine reads it.
    static Environment current();
};

} // namespace Wine
} // namespace Platform
