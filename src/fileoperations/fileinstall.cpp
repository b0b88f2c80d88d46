#include "fileinstall.h"

#include "platform/platformpaths.h"
#include "platform/runcontext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <climits>

namespace FileInstall {

// QSaveFile::commit() in Qt 5 puts the new file in place even when flushing its buffer failed (a
// full disk, a file size limit), so the flush is checked here. Returning without a commit
// discards the temporary file. A write or a flush that stops short is carried on: the system tells
// why only when nothing more gets onto the disk, and only then does the file's error say so.
bool writeAll(QFileDevice &file, const QByteArray &content)
{
    for (qint64 written = 0; written < content.size();) {
        const qint64 count = file.write(content.constData() + written, content.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    for (qint64 buffered = file.bytesToWrite(); !file.flush();) {
        const qint64 left = file.bytesToWrite();
        if (left == 0 || left >= buffered)
            return false;
        buffered = left;
    }
    return true;
}

// The reasons the update log gives for a file that was not put in place, beside the system's own.
static const QString folderInTheWay = QStringLiteral("a folder is in the way");
static const QString folderMissing = QStringLiteral("its folder is missing");
static const QString notReplaceable = QStringLiteral("it could not be made writable");
static const QString resourceMissing = QStringLiteral("the resource is missing");

// A destination that did not exist has no earlier file to protect: the new one is written under a
// temporary name and renamed into place, which fails rather than replace a file that appeared
// meanwhile, and leaves nothing behind on a failure. Unlike QSaveFile it does not wait for the disk
// to flush each file. Returns why it failed; empty when the file is in place.
static QString installNewFile(const QByteArray &content, const QString &nativePath)
{
    QTemporaryFile file(nativePath + QStringLiteral(".XXXXXX"));
    if (!file.open() || !writeAll(file, content) || !file.rename(nativePath))
        return file.errorString();
    // Qt 5 would remove the file under its new name too.
    file.setAutoRemove(false);
    return QString();
}

static QString replaceFile(const QByteArray &content, const QString &nativePath)
{
    QSaveFile target(nativePath);
    if (target.open(QIODevice::WriteOnly) && writeAll(target, content) && target.commit())
        return QString();
    return target.errorString();
}

// The system's reason for a failure names the symptom; a missing folder is the cause.
static QString failureAt(const QString &nativePath, const QString &failure)
{
    return QFileInfo(QFileInfo(nativePath).absolutePath()).isDir() ? failure : folderMissing;
}

// A file's permissions to put back, without the "user" flags, which tell what this process may do
// (root may write anything) and which setPermissions() would apply to the owner.
static QFileDevice::Permissions permissionsToRestore(const QFileInfo &file)
{
    return file.permissions()
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// QSaveFile does not replace a file it cannot write, and Windows does not replace a read-only one:
// hence the replacement permissions on the old file. The new file becomes read-only only once it
// is in place, because Windows cannot delete a read-only temporary file when the rename fails (a
// guide open in a PDF reader, a package held by the target software), and a stray copy would stay
// beside the destination.
QString installFromResource(const QString &qrcPath, const QString &nativePath)
{
    QFile source(qrcPath);
    if (!source.open(QIODevice::ReadOnly))
        return resourceMissing;
    const QFileInfo destination(nativePath);
    // A folder is nobody's earlier file, and its permissions are left alone.
    if (destination.isDir())
        return folderInTheWay;
    const bool replacing = destination.exists();
    const QFileDevice::Permissions oldPermissions
        = replacing ? permissionsToRestore(destination) : QFileDevice::Permissions();
    if (replacing && !Platform::makeReplaceable(nativePath))
        return notReplaceable;

    // An uncompressed resource maps onto the executable's own data, so a package goes to the disk
    // without being copied in memory first.
    const qint64 size = source.size();
    const uchar *mapped = size > 0 && size <= INT_MAX ? source.map(0, size) : nullptr;
    const QByteArray content = mapped
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size))
        : source.readAll();
    const QString failure
        = replacing ? replaceFile(content, nativePath) : installNewFile(content, nativePath);
    if (!failure.isEmpty()) {
        if (replacing)
            QFile::setPermissions(nativePath, oldPermissions);
        return failureAt(nativePath, failure);
    }
    // The copy is in place; failing to mark it read-only leaves a correct, writable file.
    QFile::setPermissions(nativePath, source.permissions());
    return QString();
}

QString removeInstalledFile(const QString &nativePath)
{
    const QFileInfo info(nativePath);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return folderInTheWay;
    // A file that stays keeps its permissions.
    const QFileDevice::Permissions oldPermissions = permissionsToRestore(info);
    Platform::makeReplaceable(nativePath);
    QFile file(nativePath);
    if (file.remove())
        return QString();
    QFile::setPermissions(nativePath, oldPermissions);
    return file.errorString();
}

bool copyFromResource(const Platform::RunContext &run, const QString &workingPath,
                      const QString &fileName, const QString &qrcPath)
{
    qDebug() << workingPath << fileName << qrcPath;
    return installFromResource(qrcPath, run.nativePath(workingPath + fileName)).isEmpty();
}

} // namespace FileInstall
