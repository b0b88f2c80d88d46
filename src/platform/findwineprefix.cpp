// Says which Wine prefix the wizard would start with, for scripts/run.sh, so that the script and
// the wizard cannot disagree about it. Prints "key=value" lines:
//
//   prefix=<folder>        the prefix the wizard's drive letters start in
//   found=<how>            environment, home, front-end, several or none
//   holds=<0|1>            whether that prefix holds the default installation folder
//   holding=<folder>       one line per front-end prefix that holds it (when they were looked at)

#include "installation/currentinstallationchecker.h"
#include "platform/platformpaths.h"
#include "platform/wineprefix.h"

#include <QFileInfo>
#include <QTextStream>

int main()
{
    using Platform::Wine::StartPrefix;

    const QString installation = CurrentInstallationChecker().defaultPath();
    const StartPrefix start
        = Platform::Wine::findStartPrefix(installation, Platform::Wine::Environment::current());

    static const char *const names[] = { "environment", "home", "front-end", "several", "none" };
    const bool holds = QFileInfo(Platform::wineNativePath(installation, start.path)).isDir();

    QTextStream out(stdout);
    out << "prefix=" << start.path << '\n'
        << "found=" << names[start.source] << '\n'
        << "holds=" << (holds ? 1 : 0) << '\n';
    for (const QString &prefix : start.holding)
        out << "holding=" << prefix << '\n';
    return 0;
}
