/*
 * Starts this same test executable as a child process for the current test function and reduces
 * its outcome to one bool.
 */
#include "reruntest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

bool rerunCurrentTest(const QProcessEnvironment &environment, QByteArray *output,
                      const QStringList &options)
{
    QProcess test;
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::MergedChannels);
    test.start(QCoreApplication::applicationFilePath(),
               options + QStringList { QString::fromLatin1(QTest::currentTestFunction()) });
    // A child still running after two minutes counts as failed.
    const bool finished = test.waitForFinished(120000);
    *output = test.readAll();
    return finished && test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0;
}
