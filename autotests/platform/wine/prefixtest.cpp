/*
 * Finds the prefix that a path runs through, using the path's text and a callback that says
 * whether a folder is a prefix. The callback here looks in a set of strings, so no prefix has to
 * exist on disk and rows can nest them freely. An empty expected string means that the path
 * belongs to no known prefix.
 */
#include "platform/wine/prefix.h"

#include <QSet>
#include <QTest>

class PrefixTest : public QObject
{
    Q_OBJECT

private slots:
    void prefixContaining_data();
    void prefixContaining();
};

void PrefixTest::prefixContaining_data()
{
    QTest::addColumn<QStringList>("prefixes"); // the folders that are prefixes
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QStringList bottle = { QStringLiteral("/h/b") };
    QTest::newRow("through drive_c")
        << bottle << QStringLiteral("/h/b/drive_c/Program Files (x86)/V") << QStringLiteral("/h/b");
    QTest::newRow("drive_c itself")
        << bottle << QStringLiteral("/h/b/drive_c") << QStringLiteral("/h/b");
    QTest::newRow("through a drive link")
        << bottle << QStringLiteral("/h/b/dosdevices/d:/V") << QStringLiteral("/h/b");
    QTest::newRow("through an upper-case drive link")
        << bottle << QStringLiteral("/h/b/dosdevices/Z:/home/u") << QStringLiteral("/h/b");
    // The path must be cleaned before the callback is asked: /h//x/../b/./drive_c/V/ comes to
    // /h/b/drive_c/V, and the set knows the folder only as /h/b.
    QTest::newRow("dot segments and doubled slashes")
        << bottle << QStringLiteral("/h//x/../b/./drive_c/V/") << QStringLiteral("/h/b");
    QTest::newRow("not through drive_c or a drive link")
        << bottle << QStringLiteral("/h/b/users/V") << QString();
    QTest::newRow("dosdevices without a drive")
        << bottle << QStringLiteral("/h/b/dosdevices") << QString();
    // Wine keeps devices such as com1 beside the drives in dosdevices. Only a letter with a colon
    // leads into a drive.
    QTest::newRow("a device that is no drive")
        << bottle << QStringLiteral("/h/b/dosdevices/com1/V") << QString();
    QTest::newRow("a name that only begins like drive_c")
        << bottle << QStringLiteral("/h/b/drive_c2/V") << QString();
    QTest::newRow("the prefix folder itself") << bottle << QStringLiteral("/h/b") << QString();
    // The name drive_c alone proves nothing: its parent /h/copy is not in the set.
    QTest::newRow("a copy of drive_c outside any prefix")
        << bottle << QStringLiteral("/h/copy/drive_c/V") << QString();
    // The search must go on after a miss. The inner drive_c has /h/.wine/drive_c/backup as its
    // parent, which is no prefix, and the outer one then leads to /h/.wine.
    QTest::newRow("a copy of drive_c inside a prefix")
        << QStringList { QStringLiteral("/h/.wine") }
        << QStringLiteral("/h/.wine/drive_c/backup/drive_c/V") << QStringLiteral("/h/.wine");
    // Both folders are known and both are followed by drive_c, so this row fixes the order: the
    // deeper one wins.
    QTest::newRow("nested prefixes: the innermost")
        << QStringList { QStringLiteral("/h/.wine"), QStringLiteral("/h/.wine/drive_c/u/b") }
        << QStringLiteral("/h/.wine/drive_c/u/b/drive_c/V")
        << QStringLiteral("/h/.wine/drive_c/u/b");
    QTest::newRow("nested prefixes: the outer one's own files")
        << QStringList { QStringLiteral("/h/.wine"), QStringLiteral("/h/.wine/drive_c/u/b") }
        << QStringLiteral("/h/.wine/drive_c/u/V") << QStringLiteral("/h/.wine");
    // The set does hold h/b, so a mere comparison of text would find it. The empty result comes
    // from the path being relative.
    QTest::newRow("relative path")
        << QStringList { QStringLiteral("h/b") } << QStringLiteral("h/b/drive_c/V") << QString();
    QTest::newRow("empty") << bottle << QString() << QString();
}

void PrefixTest::prefixContaining()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    const QSet<QString> known(prefixes.cbegin(), prefixes.cend());
    // The lookup is an exact comparison, so a candidate folder handed over with a trailing slash
    // would not be found.
    const QString found = Platform::Wine::prefixContaining(
        path, [&](const QString &folder) { return known.contains(folder); });
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(PrefixTest)
#include "prefixtest.moc"
