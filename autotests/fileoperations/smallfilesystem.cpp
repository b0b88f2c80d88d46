/*
 * Gives a test a file system that really runs out of space: a tmpfs of fixed size, with TMPDIR
 * pointing at it while the object lives. Mounting needs a mount namespace, so
 * rerunInMountNamespace() has to come first; it starts the same test program again under unshare
 * with one row and a marker variable in its environment. In that copy the marker makes the rerun
 * step aside and lets the constructor mount.
 */
#include "smallfilesystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Tells the copy from the process that started it; without it each copy would start another.
static const char insideVariable[] = "PLATEIMPORTER_TEST_MOUNT_NAMESPACE";

// The flag is kept beside the value because qgetenv() gives an empty array for an unset variable
// as well as for an empty one. The folder itself is made before TMPDIR changes.
SmallFileSystem::SmallFileSystem(qint64 bytes)
    : m_previousTemp(qgetenv("TMPDIR")), m_hadPreviousTemp(qEnvironmentVariableIsSet("TMPDIR"))
{
    if (!insideMountNamespace()) {
        m_error = QStringLiteral("a small file system needs RUN_IN_MOUNT_NAMESPACE() first");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder to mount on");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                options.constData())
        != 0) {
        m_error
            = QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    m_mounted = true;
    // Reached only after a successful mount, so a failed one leaves TMPDIR as it was.
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_hadPreviousTemp)
        qputenv("TMPDIR", m_previousTemp);
    else
        qunsetenv("TMPDIR");
    // Detaching works even while files on the mount are open. It has to happen before m_dir is
    // destroyed, since a folder cannot be removed while something is mounted on it.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs status
    {
    };
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &status) != 0)
        return -1;
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

bool SmallFileSystem::fillUp(qint64 leave)
{
    // Append mode lets a second call add to the filler; truncating it would give the space back
    // first.
    QFile filler(m_dir.path() + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(4096, 'x');
    qint64 toFill = freeBytes() - leave;
    while (toFill > 0) {
        // With 12288 bytes free, 4096-byte pages and leave = 5000, 7288 bytes are written as 4096
        // and 3192. They take two pages, and 4096 bytes stay free.
        const qint64 chunk = qMin<qint64>(toFill, block.size());
        // Without the flush, data could sit in QFile's buffer and a full disk would go unnoticed.
        // A failed write just ends the loop; the measurement below decides.
        if (filler.write(block.constData(), chunk) != chunk || !filler.flush())
            break;
        toFill -= chunk;
    }
    filler.close();
    const qint64 free = freeBytes();
    return free >= 0 && free <= leave;
}

bool SmallFileSystem::insideMountNamespace()
{
    return qEnvironmentVariableIsSet(insideVariable);
}

bool SmallFileSystem::rerunInMountNamespace(const QByteArray &testRow, bool *passed,
                                            QString *output)
{
    if (insideMountNamespace())
        return false;

    *passed = false;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    // Counts as a run that did not pass, so the test fails with this text.
    if (unshare.isEmpty()) {
        *output = QStringLiteral("unshare (util-linux) is needed to mount a small file system");
        return true;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    const QStringList test
        = { QCoreApplication::applicationFilePath(), QString::fromLocal8Bit(testRow) };
    // As root a mount namespace is enough; otherwise, and where root may not create one, a user
    // namespace in which this user is root.
    QList<QStringList> attempts;
    if (geteuid() == 0)
        attempts << QStringList({ QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                  QStringLiteral("private") });
    attempts << QStringList({ QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                              QStringLiteral("--mount"), QStringLiteral("--propagation"),
                              QStringLiteral("private") });

    for (const QStringList &options : qAsConst(attempts)) {
        QProcess process;
        process.setProcessEnvironment(environment);
        // unshare writes its errors to standard error; merged, they show up in the log that is
        // checked below.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(unshare, options + test);
        process.waitForFinished(300000);
        const QString log = QString::fromLocal8Bit(process.readAll());
        *output
            += QStringLiteral("%1 %2 %3:\n%4\n")
                   .arg(unshare, options.join(QLatin1Char(' ')), test.join(QLatin1Char(' ')), log);
        // unshare reports its own failure before the test starts.
        if (log.startsWith(QLatin1String("unshare:")))
            continue;
        *passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        return true;
    }
    // No attempt got as far as the test: *passed is still false and *output holds unshare's reason
    // for each.
    return true;
}
