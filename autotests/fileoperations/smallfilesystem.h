#pragma once

#include "unprivileged.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>

// A real file system that runs out of space: a size-limited tmpfs, mounted in a private mount
// namespace so that it needs no set-up on the machine and vanishes with the test process.
//
// Mounting needs a mount namespace of the test's own. RUN_IN_MOUNT_NAMESPACE() runs the current
// test function (or data row) again in a copy of this process under unshare(1): with
// "--mount" as root, with "--user --map-root-user --mount" otherwise. A machine that allows
// neither fails the test with unshare's reason; the test is never skipped.
class SmallFileSystem
{
public:
    // Mounts a tmpfs of the given size on a new temporary folder and makes it the process's
    // temporary folder ($TMPDIR), so that a TemporaryWinePrefix created afterwards lies on it.
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();

    bool isValid() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

    qint64 freeBytes() const;
    // Takes up space with a file of its own until at most `leave` bytes are free.
    bool fillUp(qint64 leave);

    static bool insideMountNamespace();
    // Returns true when it ran the test in a mount namespace; *passed and *output then hold the
    // outcome.
    static bool rerunInMountNamespace(const QByteArray &testRow, bool *passed, QString *output);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousTemp;
    bool m_hadPreviousTemp = false;
    bool m_mounted = false;
    QString m_error;
};

#define RUN_IN_MOUNT_NAMESPACE()                                                                   \
    do {                                                                                           \
        const QByteArray row_ = Unprivileged::currentTestRow();                                    \
        bool passed_ = false;                                                                      \
        QString output_;                                                                           \
        if (SmallFileSystem::rerunInMountNamespace(row_, &passed_, &output_)) {                    \
            /* A test message would be cut short; the run's whole output explains a failure. */    \
            if (!passed_)                                                                          \
                std::fputs(qPrintable(output_), stderr);                                           \
            QVERIFY2(passed_, "the run in a mount namespace failed, see its output above");        \
            return;                                                                                \
        }                                                                                          \
    } while (false)
