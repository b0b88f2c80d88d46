/*
 * Finds the roaming folder of a prefix as a Windows path with forward slashes. Each row makes
 * profile folders below drive_c/users and, if it has one, a user.reg, then asks on behalf of the
 * login alice. A value in the registry comes first. Without one the profile folders decide, and
 * the login's own name is used when they give no clear answer.
 */
#include "platform/wine/userprofile.h"

#include "prefixfixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace PrefixFixtures;

class UserProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void roamingFolder_data();
    void roamingFolder();
};

void UserProfileTest::roamingFolder_data()
{
    // The folders below the prefix's drive_c/users, and its user.reg, if any.
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QByteArray>("registry");
    QTest::addColumn<QString>("expected");

    // In the file each backslash of the key is doubled, as the registry format wants. The text
    // ends in a newline so that rows can append values straight after it.
    const QByteArray key
        = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n";
    const QStringList crossOver = { QStringLiteral("Public"), QStringLiteral("crossover") };
    // The login alice has no part in this result: the value names crossover, and only its
    // backslashes are changed to slashes.
    QTest::newRow("the registry names it")
        << crossOver << key + "\"AppData\"=\"C:\\\\users\\\\crossover\\\\AppData\\\\Roaming\"\n"
        << QStringLiteral("C:/users/crossover/AppData/Roaming");
    // Neither drive D: nor the folder is made, so the value is taken without a look at the disk.
    QTest::newRow("on another drive, under an older name")
        << crossOver << key + "\"AppData\"=\"D:\\\\Profiles\\\\crossover\\\\Application Data\"\n"
        << QStringLiteral("D:/Profiles/crossover/Application Data");
    // Wine writes four digits where a hexadecimal digit follows.
    QTest::newRow("names outside ASCII, as Wine escapes them")
        << crossOver
        << key
            + "\"appdata\"=\"C:\\\\users\\\\J\\xfcrgen "
              "\\\"Ren\\x00e9e\\\"\\\\AppData\\\\Roaming\"\n"
        << QStringLiteral("C:/users/Jürgen \"Renée\"/AppData/Roaming");
    // AppData appears in the key before and in the key after, but Shell Folders itself has only
    // Cache. The registry thus gives no answer, and the result comes from crossover, the one
    // profile beside Public.
    QTest::newRow("the value of another key does not count")
        << crossOver
        << QByteArray("[Volatile Environment] 1\n\"AppData\"=\"C:\\\\elsewhere\"\n") + key
            + "\"Cache\"=\"C:\\\\x\"\n\n"
              "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell "
              "Folders] 1\n\"AppData\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Roaming\"\n"
        << QStringLiteral("C:/users/crossover/AppData/Roaming");
    // Two profiles stand beside Public, and the one with the login's name is taken.
    QTest::newRow("no registry: the login's profile")
        << QStringList { QStringLiteral("Public"), QStringLiteral("crossover"),
                         QStringLiteral("alice") }
        << QByteArray() << QStringLiteral("C:/users/alice/AppData/Roaming");
    // Public is not counted as a user's profile, which leaves crossover as the only choice
    // although the login is alice.
    QTest::newRow("no registry: the only other profile")
        << crossOver << QByteArray() << QStringLiteral("C:/users/crossover/AppData/Roaming");
    // With bob and crossover there is no telling which one is meant, so the login's folder is
    // named even though it does not exist.
    QTest::newRow("no registry, two other profiles: the login's")
        << QStringList { QStringLiteral("bob"), QStringLiteral("crossover") } << QByteArray()
        << QStringLiteral("C:/users/alice/AppData/Roaming");
    QTest::newRow("no profiles yet: the login's")
        << QStringList() << QByteArray() << QStringLiteral("C:/users/alice/AppData/Roaming");
}

void UserProfileTest::roamingFolder()
{
    QFETCH(QStringList, profiles);
    QFETCH(QByteArray, registry);
    QFETCH(QString, expected);

    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    for (const QString &profile : profiles)
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("drive_c/users/") + profile));
    // The test is for null and not for empty: a row with QByteArray() gets no user.reg at all,
    // rather than one that holds just the header.
    if (!registry.isNull())
        QVERIFY(writeFile(prefix.filePath(QStringLiteral("user.reg")),
                          "WINE REGISTRY Version 2\n\n" + registry));
    QCOMPARE(Platform::Wine::roamingFolder(prefix.path(), QStringLiteral("alice")), expected);
}

QTEST_GUILESS_MAIN(UserProfileTest)
#include "userprofiletest.moc"
