#include "configfileupdate.h"

#include "fileinstall.h"
#include "installation/installationlayout.h"
#include "platenamesrewrite.h"
#include "platform/deskuser.h"
#include "platform/fileexists.h"
#include "platform/platformpaths.h"
#include "vexaconfigfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The configuration file as the Latin-1 text it is, NUL bytes included.
static QLatin1String latin1(const QByteArray &bytes)
{
    return QLatin1String(bytes.constData(), bytes.size());
}

ConfigFileUpdate::ConfigFileUpdate(const Platform::RunContext &run, Log log)
    : m_run(run), m_log(std::move(log))
{
}

bool ConfigFileUpdate::run(const QStringList &queuedEnableTexts,
                           const QStringList &withdrawnEnableTexts)
{
    m_queued = queuedEnableTexts;
    m_withdrawn = withdrawnEnableTexts;
    m_log(QStringLiteral("looking for config file"));
    Platform::ConfigurationUser owner(m_run);
    if (!owner.user().isEmpty())
        m_log(QStringLiteral("Configuration file of user: ") + owner.user());
    if (!owner.runningAs().isEmpty())
        m_log(QStringLiteral("Running as user: ") + owner.runningAs());
    // Not knowing whose file it is, the wizard changes none: the administrator's own would take the
    // plates of the user at the desk.
    if (!owner.failure().isEmpty()) {
        m_log(QStringLiteral("Unable to tell whose vexa2config file to update, left every one "
                             "unchanged: ")
              + owner.failure());
        return false;
    }
    const QString located = InstallationLayout::configFile(owner.roamingFolder());
    if (located.isEmpty())
        return false;
    m_log(QStringLiteral("Vexa file: ") + located);

    bool updated = false;
    QString failure;
    const bool ran = owner.run([&] { updated = updateFile(located); }, &failure);
    for (const QString &message : qAsConst(m_heldBack))
        m_log(message);
    m_heldBack.clear();
    if (!ran) {
        m_log(QStringLiteral("Unable to act as %1, left every vexa2config file unchanged: %2")
                  .arg(owner.user(), failure));
        return false;
    }
    return updated;
}

// Where it is, what it holds, what it is to hold, and the file replaced by that.
bool ConfigFileUpdate::updateFile(const QString &located)
{
    const QString path = m_run.nativeLinkTarget(located);
    QString failure;
    if (!Platform::fileExists(path, &failure)) {
        // Another user's folder may be closed to the user whose file it is meant to be: a link
        // into it leads nowhere they may go.
        log(failure.isEmpty()
                ? QStringLiteral("Couldn't find vexa2config file...")
                : QStringLiteral("Unable to reach vexa2config file, left it unchanged: ")
                    + failure);
        return false;
    }
    QByteArray content;
    PlateNamesRewrite rewritten;
    return read(path, &content) && rewrite(std::move(content), &rewritten)
        && replace(path, rewritten);
}

bool ConfigFileUpdate::makeWritable(const QString &path)
{
    if (Platform::makeReplaceable(path))
        return true;
    log(QStringLiteral("Unable to set permissions on vexa2config file"));
    return false;
}

// The whole file as text with LF line ends. Where the platform makes it writable before reading
// (platformpaths.h), it is also opened for writing, which tells early when another program holds
// it.
bool ConfigFileUpdate::read(const QString &path, QByteArray *content)
{
    const QFileInfo info(path);
    // A pipe would keep the wizard waiting, and a device or folder is no configuration file.
    if (!info.isFile()) {
        log(QStringLiteral("Unable to open vexa2config file"));
        return false;
    }
    if (info.size() > VexaConfigFile::maximumSize) {
        log(QStringLiteral("vexa2config file larger than %1 MiB, left it unchanged")
                .arg(VexaConfigFile::maximumSize / (1024 * 1024)));
        return false;
    }
    if (Platform::writableBeforeReading && !makeWritable(path))
        return false;
    QFile file(path);
    QByteArray bytes;
    if (!file.open(Platform::writableBeforeReading ? QIODevice::ReadWrite : QIODevice::ReadOnly)
        || !VexaConfigFile::readAll(file, &bytes)) {
        log(QStringLiteral("Unable to open vexa2config file"));
        return false;
    }
    file.close();
    *content = VexaConfigFile::decode(std::move(bytes));
    log(QStringLiteral("Current vexa2 fc: ") + latin1(*content));
    return true;
}

bool ConfigFileUpdate::rewrite(QByteArray content, PlateNamesRewrite *rewritten)
{
    *rewritten = rewritePlateNames(std::move(content), m_queued, m_withdrawn);
    if (!rewritten->found) {
        log(QStringLiteral("No PlateNames= line in vexa2config file, left it unchanged"));
        return false;
    }
    log(QStringLiteral("New replacement: ") + latin1(rewritten->newLine));
    log(QStringLiteral("Final file: ") + latin1(rewritten->before) + latin1(rewritten->newLine)
        + latin1(rewritten->after));
    return true;
}

// Replaced in one step: a write that fails leaves the old file untouched. The new line holds no
// line end. Written as the user whose file it is, the new file is theirs as their own save would
// make it: their owner, their folder's access rules.
bool ConfigFileUpdate::replace(const QString &path, const PlateNamesRewrite &rewritten)
{
    if (!Platform::writableBeforeReading && !makeWritable(path))
        return false;
    QSaveFile saved(path);
    if (!saved.open(QIODevice::WriteOnly)
        || !FileInstall::writeAll(saved, VexaConfigFile::encode(rewritten.before))
        || !FileInstall::writeAll(saved, rewritten.newLine)
        || !FileInstall::writeAll(saved, VexaConfigFile::encode(rewritten.after))
        || !saved.commit()) {
        // The old file is still in place; say so, or the log would read like a success.
        log(QStringLiteral("Unable to write vexa2config file, left it unchanged"));
        return false;
    }
    return true;
}
