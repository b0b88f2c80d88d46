#include "platform/deskuser.h"

#include "controllerrecorder.h"
#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

using namespace ImportFixtures;
using Platform::Account;

Q_DECLARE_METATYPE(Platform::Account)

using Texts = QMap<QString, QString>;

// A machine with the accounts, profiles and variables a row gives it. A key of Texts is a SID, or
// for variables "SID/NAME" (the user's) and "NAME" (the machine's).
class FakeLookup : public Platform::AccountLookup
{
public:
    Account process;
    Account session;
    Texts profiles;
    Texts shellFolders;
    Texts variables;

    bool processAccount(Account *account) const override
    {
        *account = process;
        return !process.name.isEmpty();
    }
    bool sessionAccount(Account *account) const override
    {
        *account = session;
        return !session.name.isEmpty();
    }
    QString profileImagePath(const QString &sid) const override { return profiles.value(sid); }
    QString userShellFolder(const QString &sid, const QString &name) const override
    {
        return name == QLatin1String("AppData") ? shellFolders.value(sid) : QString();
    }
    QString userVariable(const QString &sid, const QString &name) const override
    {
        return variables.value(sid + QLatin1Char('/') + name);
    }
    QString machineVariable(const QString &name) const override { return variables.value(name); }
};

static const Account administrator
    = { QStringLiteral("LAB"), QStringLiteral("admin"), QStringLiteral("S-1-5-21-1-2-3-500") };
static const Account anna
    = { QStringLiteral("LAB"), QStringLiteral("anna"), QStringLiteral("S-1-5-21-1-2-3-1001") };
// The variables of the elevated process: the machine's, and the administrator's own.
static const Texts processVariables = {
    { QStringLiteral("SystemDrive"), QStringLiteral("C:") },
    { QStringLiteral("APPDATA"), QStringLiteral("C:\\users\\admin\\AppData\\Roaming") },
    { QStringLiteral("USERPROFILE"), QStringLiteral("C:\\users\\admin") },
};
static const QString suffix = QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");

class DeskUserTest : public QObject
{
    Q_OBJECT

private slots:
    void expandVariables_data();
    void expandVariables();
    void profileUser_data();
    void profileUser();
    void registersForTheUserAtTheDesk_data();
    void registersForTheUserAtTheDesk();
};

void DeskUserTest::expandVariables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("none") << QStringLiteral("C:\\Users\\anna") << QStringLiteral("C:\\Users\\anna");
    QTest::newRow("names without case") << QStringLiteral("%userprofile%\\AppData\\%Where%")
                                        << QStringLiteral("C:\\Users\\anna\\AppData\\Roaming");
    QTest::newRow("unknown stays, its closing % may open the next")
        << QStringLiteral("%NOPE%USERPROFILE%\\x") << QStringLiteral("%NOPEC:\\Users\\anna\\x");
    QTest::newRow("doubled and unclosed %")
        << QStringLiteral("100%%\\%WHERE") << QStringLiteral("100%%\\%WHERE");
}

void DeskUserTest::expandVariables()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    const auto variable = [](const QString &name) {
        if (name.compare(QLatin1String("USERPROFILE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("C:\\Users\\anna");
        if (name.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Roaming");
        return QString();
    };
    QCOMPARE(Platform::expandVariables(text, variable), expanded);
}

void DeskUserTest::profileUser_data()
{
    QTest::addColumn<QString>("roamingLocation");
    QTest::addColumn<QString>("user");

    QTest::newRow("Wine's profile")
        << QStringLiteral("C:/users/anna/AppData/Roaming/Org/App") << QStringLiteral("anna");
    QTest::newRow("CrossOver's") << QStringLiteral("C:/users/crossover/AppData/Roaming")
                                 << QStringLiteral("crossover");
    QTest::newRow("no profile") << QStringLiteral("D:/Roaming/anna/x/y") << QString();
    QTest::newRow("too short") << QStringLiteral("C:/users/anna") << QString();
}

void DeskUserTest::profileUser()
{
    QFETCH(QString, roamingLocation);
    QFETCH(QString, user);
    QCOMPARE(Platform::profileUser(roamingLocation), user);
}

void DeskUserTest::registersForTheUserAtTheDesk_data()
{
    QTest::addColumn<Account>("process");
    QTest::addColumn<Account>("session");
    QTest::addColumn<QString>("profile"); // ProfileList's, as stored; empty: none
    QTest::addColumn<QString>("shellFolder"); // HKEY_USERS' "AppData", as stored
    QTest::addColumn<Texts>("userVariables");
    QTest::addColumn<QString>("deskFile"); // the desk user's VEXA2.ini, empty: none is written
    QTest::addColumn<QStringList>("messages"); // between "looking for ..." and "Vexa file: "
    QTest::addColumn<QString>("registeredIn"); // "own", "desk" or nothing

    const QString annaRoaming = QStringLiteral("C:\\users\\anna\\AppData\\Roaming");
    const QString byProfile = QStringLiteral("%USERPROFILE%\\AppData\\Roaming");
    const QString desk = QStringLiteral("log: Configuration file of user: LAB\\anna");
    const QString own = QStringLiteral("log: Configuration file of user: LAB\\admin");
    const QString elevated = QStringLiteral("log: Running as user: LAB\\admin");

    QTest::newRow("same user") << administrator << administrator << QString() << QString()
                               << Texts() << QString() << QStringList { own }
                               << QStringLiteral("own");
    QTest::newRow("no session user: the process's own, as before")
        << administrator << Account() << QString() << QString() << Texts() << QString()
        << QStringList { own } << QStringLiteral("own");
    QTest::newRow("process account unknown: as before, no name")
        << Account() << anna << QString() << QString() << Texts() << QString() << QStringList()
        << QStringLiteral("own");
    QTest::newRow("other user with an INI")
        << administrator << anna << QStringLiteral("%SystemDrive%\\users\\anna") << byProfile
        << Texts() << annaRoaming + suffix << QStringList { desk, elevated }
        << QStringLiteral("desk");
    QTest::newRow("other user without one")
        << administrator << anna << QStringLiteral("%SystemDrive%\\users\\anna") << byProfile
        << Texts() << QString() << QStringList { desk, elevated } << QString();
    QTest::newRow("other user's profile unknown")
        << administrator << anna << QString() << byProfile << Texts() << annaRoaming + suffix
        << QStringList { desk, elevated } << QString();
    QTest::newRow("variables of the user's and the machine's")
        << administrator << anna << QStringLiteral("C:\\users\\anna")
        << QStringLiteral("%ROAMINGROOT% (%USERDOMAIN%)\\Roaming")
        << Texts { { anna.sid + QStringLiteral("/ROAMINGROOT"),
                     QStringLiteral("%SystemDrive%\\profiles\\%USERNAME%") } }
        << QStringLiteral("C:\\profiles\\anna (LAB)\\Roaming") + suffix
        << QStringList { desk, elevated } << QStringLiteral("desk");
    // The administrator's APPDATA would lead to their own file.
    QTest::newRow("not the process's per-user variables")
        << administrator << anna << QStringLiteral("C:\\users\\anna") << QStringLiteral("%APPDATA%")
        << Texts() << annaRoaming + suffix << QStringList { desk, elevated } << QString();
    QTest::newRow("non-ASCII profile path")
        << administrator << anna
        << QStringLiteral("C:\\users\\J\u00fcrgen \u00d8deg\u00e5rd \u6771") << byProfile << Texts()
        << QStringLiteral("C:\\users\\J\u00fcrgen \u00d8deg\u00e5rd \u6771\\AppData\\Roaming")
            + suffix
        << QStringList { desk, elevated } << QStringLiteral("desk");
}

void DeskUserTest::registersForTheUserAtTheDesk()
{
    QFETCH(Account, process);
    QFETCH(Account, session);
    QFETCH(QString, profile);
    QFETCH(QString, shellFolder);
    QFETCH(Texts, userVariables);
    QFETCH(QString, deskFile);
    QFETCH(QStringList, messages);
    QFETCH(QString, registeredIn);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QByteArray before = configWithPlates(r27kText);
    const QByteArray after = configWithPlates(r27kText + QLatin1Char(',') + r27nText);
    // The process's own roaming folder is the administrator's.
    QVERIFY(prefix.writeConfigFile(before));
    // On Windows the prefix is the test run's own, which must not keep the folders made here.
    QString made;
    for (int last = 1; last <= deskFile.count(QLatin1Char('\\')) && made.isEmpty(); ++last) {
        const QString folder = deskFile.section(QLatin1Char('\\'), 0, last);
        if (!QFileInfo::exists(prefix.native(folder)))
            made = folder;
    }
    const auto removeMade = qScopeGuard([&] {
        if (!made.isEmpty())
            QDir(prefix.native(made)).removeRecursively();
    });
    if (!deskFile.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(prefix.native(deskFile)).path()));
        QVERIFY(writeFile(prefix.native(deskFile), before, QFile::ReadOwner | QFile::WriteOwner));
    }

    FakeLookup lookup;
    lookup.process = process;
    lookup.session = session;
    if (!profile.isEmpty())
        lookup.profiles.insert(session.sid, profile);
    lookup.shellFolders.insert(session.sid, shellFolder);
    lookup.variables = processVariables;
    for (auto it = userVariables.cbegin(); it != userVariables.cend(); ++it)
        lookup.variables.insert(it.key(), it.value());
    Platform::RunContext run = prefix.runContext();
    run.setAccountLookup(&lookup);

    FileOperationsController controller;
    controller.setRunContext(run);
    controller.setWorkingPath(installation);
    ControllerRecorder recorder(&controller);
    controller.doFinalOperation();

    const QStringList events = recorder.events();
    QCOMPARE(events.mid(0, messages.size() + 1),
             QStringList { QStringLiteral("log: looking for config file") } + messages);
    QCOMPARE(events.last(),
             registeredIn.isEmpty() ? QStringLiteral("couldNotFindVexaConfig")
                                    : QStringLiteral("workComplete"));
    // The administrator's file changes only when it is the one.
    QCOMPARE(prefix.readConfigFile(), registeredIn == QLatin1String("own") ? after : before);
    if (!deskFile.isEmpty()) {
        QCOMPARE(contentOf(prefix.native(deskFile)),
                 registeredIn == QLatin1String("desk") ? after : before);
    }
    if (registeredIn == QLatin1String("desk")) {
        const QString located = events.at(messages.size() + 1);
        QCOMPARE(QString(located).replace(QLatin1Char('/'), QLatin1Char('\\')),
                 QStringLiteral("log: Vexa file: ") + deskFile);
    }
}

QTEST_GUILESS_MAIN(DeskUserTest)
#include "deskusertest.moc"
