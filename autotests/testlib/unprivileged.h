#pragma once

#include <QByteArray>
#include <QString>

// Root ignores file permissions, and CI runs as root. A test that needs a real "permission denied"
// calls rerunUnprivileged() first: as root it runs the same test function again in a copy of the
// test executable under an unprivileged user and reports that run's result; otherwise it returns
// false and the caller goes on with its checks.
namespace Unprivileged {

bool isRoot();

// "function" or "function:row" of the running test, as the test executable takes it on its
// command line.
QByteArray currentTestRow();

// Returns true when the test function has been run unprivileged; *passed and *output then hold the
// outcome of that run.
bool rerunUnprivileged(const char *testFunction, bool *passed, QString *output);

} // namespace Unprivileged

#define RUN_UNPRIVILEGED_IF_ROOT()                                                                 \
    do {                                                                                           \
        bool passed_ = false;                                                                      \
        QString output_;                                                                           \
        if (Unprivileged::rerunUnprivileged(QTest::currentTestFunction(), &passed_, &output_)) {   \
            QVERIFY2(passed_, qPrintable(output_));                                                \
            return;                                                                                \
        }                                                                                          \
    } while (false)
