#include "platform/wine/environment.h"

#include "platform/wine/startprefix.h"
#include "temporaryhome.h"
#include "testtarget.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

class EnvironmentTest : public QObject
{
    Q_OBJECT

private slots:
    void homeFromThePasswordDatabase();
};

// Wine takes the home folder from the password database when HOME is unset, and so must the
// search, or ~/.wine would become "//.wine".
void EnvironmentTest::homeFromThePasswordDatabase()
{
    TemporaryHome home;
    qunsetenv("HOME");
    const passwd *entry = getpwuid(getuid());
    QVERIFY(entry);
    QCOMPARE(Platform::Wine::Environment::current().home,
             QDir::cleanPath(QFile::decodeName(entry->pw_dir)));

    Platform::Wine::Environment environment;
    environment.home = QStringLiteral("/");
    environment.dataHome = home.filePath(QStringLiteral(".local/share"));
    environment.configHome = home.filePath(QStringLiteral(".config"));
    QCOMPARE(Platform::Wine::findStartPrefix(TestTarget::targetSoftware(), environment).path,
             QStringLiteral("/.wine"));
}

QTEST_GUILESS_MAIN(EnvironmentTest)
#include "environmenttest.moc"
