#include "unprivileged.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace Unprivileged {

bool isRoot()
{
#ifdef Q_OS_WIN
    // Windows has no user that file permissions do not bind; its read-only attribute binds all.
    return false;
#else
    return geteuid() == 0;
#endif
}

QByteArray currentTestRow()
{
    QByteArray row = QTest::currentTestFunction();
    if (QTest::currentDataTag())
        row += QByteArray(":") + QTest::currentDataTag();
    return row;
}

bool rerunUnprivileged(const char *testFunction, bool *passed, QString *output)
{
    if (!isRoot())
        return false;

    *passed = false;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *output = QStringLiteral("setpriv (util-linux) is needed to run this test without root");
        return true;
    }

    // The build folder may sit below a folder that the unprivileged user cannot enter.
    QTemporaryDir dir(QStringLiteral("/tmp/unprivileged-test-XXXXXX"));
    const QString copy = dir.path() + QStringLiteral("/test");
    if (!dir.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copy)
        || !QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::ExeOther)) {
        *output = QStringLiteral("could not prepare a copy of the test executable in /tmp");
        return true;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("USER"), QStringLiteral("nobody"));
    environment.remove(QStringLiteral("WINEPREFIX"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(setpriv,
                  { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), copy, QString::fromLatin1(testFunction) });
    process.waitForFinished(120000);
    *output = QStringLiteral("unprivileged run of %1:\n").arg(QString::fromLatin1(testFunction))
        + QString::fromLocal8Bit(process.readAll());
    *passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return true;
}

} // namespace Unprivileged
