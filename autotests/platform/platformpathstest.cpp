/*
 * Checks that a read-only file in the installation can be made writable for its owner and then
 * removed, so that another can take its place. The first test sets permission bits, calls
 * makeReplaceable and reads the bits back; the second sends a read-only file through
 * removeForReplacement. Both use real files in a temporary Wine prefix.
 */
#include "platform/platformpaths.h"

#include "temporarywineprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class PlatformPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void replacementPermissions_data();
    void replacementPermissions();
    void replacementPermissionsMakeReadOnlyFilesRemovable();
};

void PlatformPathsTest::replacementPermissions_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after"); // on Linux

    using P = QFileDevice;
    const int readOnly = P::ReadOwner | P::ReadGroup | P::ReadOther;
    // In Qt's bits 0x4044 becomes 0x6044: only WriteOwner, 0x2000, is added.
    QTest::newRow("read-only, as a copy of a resource") << readOnly << (readOnly | P::WriteOwner);
    QTest::newRow("read-only for the owner alone")
        << int(P::ReadOwner) << int(P::ReadOwner | P::WriteOwner);
    QTest::newRow("no execute bit is added")
        << int(P::ReadOwner | P::ReadGroup) << int(P::ReadOwner | P::WriteOwner | P::ReadGroup);
    QTest::newRow("executable stays so")
        << (readOnly | P::ExeOwner | P::ExeGroup | P::ExeOther)
        << (readOnly | P::WriteOwner | P::ExeOwner | P::ExeGroup | P::ExeOther);
    QTest::newRow("writable already: unchanged")
        << int(P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup)
        << int(P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup);
}

// Windows clears a file's read-only attribute; Linux has none, and the sound counterpart is
// write permission for the owner and nothing else.
void PlatformPathsTest::replacementPermissions()
{
    QFETCH(int, before);
    QFETCH(int, after);
    // The constant is rwxr-xr-x, but on Linux a file does not simply get it: the rows expect
    // 0x4040 to become 0x6040, with no execute bit.
    QCOMPARE(int(Platform::replacementPermissions), 0x7055);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString file
        = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\old.PlateDefinition");
    // Opening creates the empty file, and the temporary QFile closes it at the end of the
    // statement, before the permissions change.
    QVERIFY(QFile(prefix.native(file)).open(QIODevice::WriteOnly));
    QVERIFY(QFile::setPermissions(prefix.native(file), QFileDevice::Permissions(before)));

    QVERIFY(Platform::makeReplaceable(prefix.native(file)));
#ifdef Q_OS_WIN
    Q_UNUSED(after);
    QVERIFY(QFileInfo(prefix.native(file)).permissions() & QFile::WriteOwner);
#else
    // The mask drops the 0x0700 bits, which Qt reports for the current user beside the owner's:
    // 0x6644 is compared as 0x6044.
    QCOMPARE(int(QFileInfo(prefix.native(file)).permissions() & 0x7077), after);
#endif
}

void PlatformPathsTest::replacementPermissionsMakeReadOnlyFilesRemovable()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString file
        = TemporaryWinePrefix::installationFolder() + QStringLiteral("\\old.PlateDefinition");
    // QFile::copy carries over the permissions of the resource, which is read-only. The next line
    // makes sure of that, or the test would prove nothing.
    QVERIFY(QFile::copy(QStringLiteral(":/assets/images/KORVALOGO.png"), prefix.native(file)));
    QVERIFY(!(QFileInfo(prefix.native(file)).permissions() & QFile::WriteOwner));

    QVERIFY(QFile::setPermissions(prefix.native(file), QFile::ReadOwner));
    QVERIFY(Platform::removeForReplacement(prefix.native(file)));
    QVERIFY(!QFileInfo::exists(prefix.native(file)));
    QVERIFY(Platform::removeForReplacement(prefix.native(file))); // nothing left to remove
}

QTEST_GUILESS_MAIN(PlatformPathsTest)
#include "platformpathstest.moc"
