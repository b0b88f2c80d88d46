// Says which Wine prefix the wizard would start with, for scripts/run.sh, so that the script and
// the wizard cannot disagree about it. Prints "key=value" lines:
//
//   prefix=<folder>        the prefix the wizard's drive letters start in
//   found=<how>            environment, one, several or none
//   holds=<0|1>            whether that prefix holds the default installation folder (never
//                          with found=none)
//   holding=<folder>       one line per prefix that holds it (when they were looked for)
//   refused=<sentence>     why the wizard writes nothing into that prefix, when it does not
//
// A folder's name may hold any character but NUL, a line feed too. In values, "\" is written as
// "\\" and every control character as "\xHH", which bash's printf %b turns back.

#include "installation/installationlayout.h"
#include "platform/wine/environment.h"
#include "platform/wine/pathlookup.h"
#include "platform/wine/prefix.h"
#include "platform/wine/startprefix.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

static void print(const char *key, const QString &value)
{
    QByteArray escaped;
    for (const char c : QFile::encodeName(value)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            escaped += "\\\\";
        else if (byte < 0x20 || byte == 0x7f)
            escaped += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            escaped += c;
    }
    std::printf("%s=%s\n", key, escaped.constData());
}

int main()
{
    using Platform::Wine::StartPrefix;

    const Platform::TargetSoftware target = InstallationLayout::targetSoftware();
    const StartPrefix start
        = Platform::Wine::findStartPrefix(target, Platform::Wine::Environment::current());

    static const char *const names[] = { "environment", "one", "several", "none" };
    // The search passes over a prefix of another user's, or a folder that only looks like one,
    // even where it holds the installation; "none" then means none.
    const bool holds = start.source != StartPrefix::NoInstallationFound
        && QFileInfo(Platform::Wine::filePath(target.markerFolder, start.path)).isDir();
    print("prefix", start.path);
    print("found", QString::fromLatin1(names[start.source]));
    print("holds", holds ? QStringLiteral("1") : QStringLiteral("0"));
    for (const QString &prefix : start.holding)
        print("holding", prefix);
    const QString refusal = Platform::Wine::refusal(start.path);
    if (!refusal.isEmpty())
        print("refused", refusal);
    return 0;
}
