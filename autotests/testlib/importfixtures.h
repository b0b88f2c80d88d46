#pragma once

#include "unprivileged.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QTest>

class TemporaryWinePrefix;

// What the controller tests share: the names of real plates and their resources (from the facts
// file, facts.h), and small readers and writers for the files a run leaves behind.
namespace ImportFixtures {

extern const QString installation;
extern const QString finalizing;

extern const QString r27kPackage;
extern const QString r27kName;
extern const QString r27kResource;
extern const QString r27kText;
extern const QString h27kPackage;
extern const QString h27kName;
extern const QString h27kResource;
extern const QString h27kText;
// The replacement plate, registered by every final operation.
extern const QString r27nText;
// Withdrawn plates.
extern const QString r27vText;
extern const QString g27sText;

// The user guides that every upgrade installs in "Help", sorted by name, and the replacement
// plate's package that it installs in "Plates".
extern const QStringList guides;
extern const QString replacementPackage;

// What every file copied out of the resources carries.
extern const QFileDevice::Permissions readOnly;

QByteArray contentOf(const QString &path);
// Owner, group and others only: the "user" flags depend on who runs the test.
QFileDevice::Permissions modeOf(const QString &path);
bool writeFile(const QString &path, const QByteArray &content,
               QFileDevice::Permissions permissions);

// A configuration file with Windows line ends and the given "PlateNames=" entries.
QByteArray configWithPlates(const QString &plateNames);
// The recorded events of a final operation that rewrites such a file, from the first message to
// workComplete().
QStringList finalOperationEvents(const QString &platesBefore, const QString &platesAfter);
// The recorded events of a final operation up to "Vexa file: ", which names the prefix's file.
QStringList configLookupEvents();
// The recorded events of setWorkingPath(installation) in a run whose files go to prefix: under
// Wine the log names the prefix after the folder.
QStringList workingPathEvents(const TemporaryWinePrefix &prefix);

} // namespace ImportFixtures

// Like RUN_UNPRIVILEGED_IF_ROOT(), for one row of a data-driven test: only that row runs again. As
// root a read-only file can be replaced without its permissions being changed first, so the tests
// that depend on the permissions run as an ordinary user.
#define RUN_ROW_UNPRIVILEGED_IF_ROOT()                                                             \
    do {                                                                                           \
        const QByteArray row_ = Unprivileged::currentTestRow();                                    \
        bool passed_ = false;                                                                      \
        QString output_;                                                                           \
        if (Unprivileged::rerunUnprivileged(row_.constData(), &passed_, &output_)) {               \
            QVERIFY2(passed_, qPrintable(output_));                                                \
            return;                                                                                \
        }                                                                                          \
    } while (false)
