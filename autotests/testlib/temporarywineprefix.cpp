/*
 * Gives a test a prefix in one of two ways, chosen at build time. On Windows the current prefix is
 * used in place: its folders are emptied and native() returns paths unchanged. Elsewhere a prefix
 * is built in m_dir, WINEPREFIX is pointed at it, and native() maps paths into it. The functions
 * after the #endif serve both builds by reaching files through native().
 */
#include "temporarywineprefix.h"

#include "platform/platformpaths.h"
#include "platform/wine/nativepath.h"
#include "temporaryhome.h"
#include "testtarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>

// Only a prefix that cmake/wine-run.sh made may lose the target software's folders.
static bool inThrowAwayWinePrefix()
{
    // Wine's ntdll exports wine_get_version and Windows' own does not, so the variable alone is
    // not enough.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version")
        && qEnvironmentVariableIsSet("PLATEIMPORTER_THROWAWAY_WINEPREFIX");
}

// Read-only files and folders are in the way of a removal on Windows.
static void removeTree(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    // Without Hidden and System the iterator would pass over such entries and leave them
    // read-only.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), Platform::replacementPermissions);
    QDir(path).removeRecursively();
}

static QString vendorFolder(const QString &windowsPath)
{
    // "Veridalis" has nine characters, so "C:\A\Veridalis\B" is cut to "C:\A\Veridalis".
    const int at = windowsPath.indexOf(QStringLiteral("Veridalis"));
    return windowsPath.left(at + 9);
}

static void removeTargetSoftwareFolders()
{
    removeTree(vendorFolder(TemporaryWinePrefix::installationFolder()));
    removeTree(vendorFolder(TemporaryWinePrefix::configFile()));
}

TemporaryWinePrefix::TemporaryWinePrefix()
{
    // Elsewhere nothing is touched, and isValid() tells the test so.
    if (!inThrowAwayWinePrefix())
        return;
    removeTargetSoftwareFolders();
    QDir().mkpath(QFileInfo(configFile()).path());
}

TemporaryWinePrefix::~TemporaryWinePrefix()
{
    if (inThrowAwayWinePrefix())
        removeTargetSoftwareFolders();
}

bool TemporaryWinePrefix::isValid() const
{
    return m_dir.isValid() && inThrowAwayWinePrefix();
}

QString TemporaryWinePrefix::native(const QString &windowsPath) const
{
    return windowsPath;
}
#else
TemporaryWinePrefix::TemporaryWinePrefix()
    : m_previousPrefix(qgetenv("WINEPREFIX")),
      m_hadPreviousPrefix(qEnvironmentVariableIsSet("WINEPREFIX"))
{
    TemporaryHome::makePrefix(m_dir.path(), false);
    // Must come before configFile(), which starts a run from the environment to find the roaming
    // folder.
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.path()));
    QDir().mkpath(QFileInfo(native(configFile())).path());
}

TemporaryWinePrefix::~TemporaryWinePrefix()
{
    // Tests leave read-only files and folders behind; make them removable again.
    QDirIterator it(m_dir.path(),
                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // Removing an entry on Unix takes write permission on its folder, so folders are enough. It is
    // done here because m_dir deletes the tree only after this body; NoSymLinks keeps the change
    // off link targets.
    while (it.hasNext())
        QFile::setPermissions(it.next(), Platform::replacementPermissions);
    if (m_hadPreviousPrefix)
        qputenv("WINEPREFIX", m_previousPrefix);
    else
        qunsetenv("WINEPREFIX");
}

bool TemporaryWinePrefix::isValid() const
{
    // The constructor ignores the result of makePrefix(), so a failed layout shows up here.
    return m_dir.isValid() && QFileInfo(native(QStringLiteral("C:\\"))).isDir();
}

QString TemporaryWinePrefix::native(const QString &windowsPath) const
{
    return Platform::Wine::nativePath(windowsPath, m_dir.path());
}
#endif

QString TemporaryWinePrefix::path() const
{
    return m_dir.path();
}

Platform::RunContext TemporaryWinePrefix::runContext() const
{
    // Reads the environment anew on each call.
    return TestTarget::startRun();
}

QString TemporaryWinePrefix::installationFolder()
{
    return TemporaryHome::windowsInstallation();
}

bool TemporaryWinePrefix::makeInstallation() const
{
    QDir dir;
    // The subfolder is joined in Windows form, so native() translates the whole path at once.
    return dir.mkpath(native(installationFolder() + QStringLiteral("\\Plates")))
        && dir.mkpath(native(installationFolder() + QStringLiteral("\\Help")));
}

QString TemporaryWinePrefix::configFile()
{
    return TemporaryHome::windowsConfigFile();
}

bool TemporaryWinePrefix::writeConfigFile(const QByteArray &content) const
{
    const QString path = native(configFile());
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QByteArray TemporaryWinePrefix::readConfigFile() const
{
    QFile file(native(configFile()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
