#include "platform/deskuser.h"

#include <QTest>

// deskuserimporttest runs whole final operations in made-up sessions, to see whose VEXA2.ini
// changes.
class DeskUserTest : public QObject
{
    Q_OBJECT

private slots:
    void profileUser_data();
    void profileUser();
};

void DeskUserTest::profileUser_data()
{
    QTest::addColumn<QString>("roamingFolder");
    QTest::addColumn<QString>("user");

    QTest::newRow("Wine's profile")
        << QStringLiteral("C:/users/anna/AppData/Roaming") << QStringLiteral("anna");
    QTest::newRow("CrossOver's") << QStringLiteral("C:/users/crossover/AppData/Roaming")
                                 << QStringLiteral("crossover");
    QTest::newRow("no profile") << QStringLiteral("D:/Roaming/anna/x/y") << QString();
    QTest::newRow("too short") << QStringLiteral("C:/users/anna") << QString();
}

void DeskUserTest::profileUser()
{
    QFETCH(QString, roamingFolder);
    QFETCH(QString, user);
    QCOMPARE(Platform::profileUser(roamingFolder), user);
}

QTEST_GUILESS_MAIN(DeskUserTest)
#include "deskusertest.moc"
