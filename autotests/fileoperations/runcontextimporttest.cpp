#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "platform/runcontext.h"
#include "prefixfixtures.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace PrefixFixtures;

// Whole imports in the Wine prefixes that the run's context chooses (runcontexttest and
// frontendstest hold the choice itself): where the plates are registered, what the log says of the
// prefixes, and that nothing is written into another user's.
class RunContextImportTest : public QObject
{
    Q_OBJECT

private slots:
    void installationFolderDecidesThePrefix_data();
    void installationFolderDecidesThePrefix();
    void eachFrontEndsPrefixGetsThePlates_data();
    void eachFrontEndsPrefixGetsThePlates();
    void writesNothingIntoAPrefixOfAnotherUser_data();
    void writesNothingIntoAPrefixOfAnotherUser();
};

// Each row makes its own prefixes below a temporary home, in which ~/.wine holds an installation,
// and names the installation folder as the folder chooser gives it or in Windows form.
void RunContextImportTest::installationFolderDecidesThePrefix_data()
{
    installationFolderRows();
}

void RunContextImportTest::installationFolderDecidesThePrefix()
{
    QFETCH(QString, folder);
    QFETCH(bool, withWinePrefix);
    QFETCH(QString, expected);

    TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(layOutInstallationFolders(home));
    if (withWinePrefix)
        qputenv("WINEPREFIX", QFile::encodeName(home.filePath(QStringLiteral("other"))));

    const QString windowsFolder = installationFolderOfRow(home, folder);
    const Platform::RunContext run = startRun();
    const QString startPrefix = run.winePrefix();

    // As the pages hand the folder on; the log names the prefix again only when it changes.
    FileOperationsController controller;
    controller.setRunContext(run);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    controller.setWorkingPath(TemporaryWinePrefix::installationFolder());
    controller.setWorkingPath(windowsFolder);
    controller.setWorkingPath(windowsFolder);
    const Platform::RunContext moved = run.forInstallationFolder(windowsFolder);
    QCOMPARE(moved.winePrefix(), home.filePath(expected));
    QCOMPARE(run.winePrefix(), startPrefix);
    QStringList expectedLog = { QStringLiteral("Wine prefix: ") + startPrefix };
    if (startPrefix != home.filePath(expected))
        expectedLog.append(QStringLiteral("Wine prefix: ") + home.filePath(expected));
    QStringList prefixLog;
    for (const QList<QVariant> &message : qAsConst(log)) {
        if (message.constFirst().toString().startsWith(QLatin1String("Wine prefix: ")))
            prefixLog.append(message.constFirst().toString());
    }
    QCOMPARE(prefixLog, expectedLog);

    // The configuration file the final operation opens is that prefix's Wine user's.
    const QString config = moved.nativePath(TemporaryWinePrefix::configFile());
    QVERIFY(TemporaryHome::writeConfigFile(home.filePath(expected), "PlateNames=\r\n"));
    QVERIFY2(QFileInfo(config).isFile(), qPrintable(config));
    QCOMPARE(QFileInfo(config).canonicalFilePath(),
             QFileInfo(TemporaryHome::configFile(home.filePath(expected))).canonicalFilePath());
}

// Each row lays out a home as the front ends do, with the target software in one of their
// prefixes; a final operation must register the plates in the VEXA2.ini that the target software
// reads there, and in no other.
void RunContextImportTest::eachFrontEndsPrefixGetsThePlates_data()
{
    frontEndRows();
}

void RunContextImportTest::eachFrontEndsPrefixGetsThePlates()
{
    QFETCH(Layout, layout);
    QFETCH(QString, expected);
    QFETCH(QString, config);
    QFETCH(QStringList, others);

    TemporaryHome home;
    QVERIFY(home.isValid());
    QVERIFY(layout(home));
    const QMap<QString, QByteArray> before = configFiles(home.path());

    const Platform::RunContext run = startRun();
    QCOMPARE(run.winePrefix(), home.filePath(expected));

    FileOperationsController controller;
    controller.setRunContext(run);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    QSignalSpy notFound(&controller, &FileOperationsController::couldNotFindVexaConfig);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    controller.setWorkingPath(TemporaryWinePrefix::installationFolder());
    controller.doFinalOperation();
    QCOMPARE(complete.count(), config.isEmpty() ? 0 : 1);
    QCOMPARE(notFound.count(), config.isEmpty() ? 1 : 0);

    // The log names the prefix, and the others that held an installation.
    QStringList expectedLog = { QStringLiteral("Wine prefix: ") + home.filePath(expected) };
    for (const QString &other : others)
        expectedLog.append(QStringLiteral("Other Wine prefix holding an installation: ")
                           + home.filePath(other));
    QStringList prefixLog;
    for (const QList<QVariant> &message : qAsConst(log)) {
        if (message.constFirst().toString().contains(QLatin1String("Wine prefix")))
            prefixLog.append(message.constFirst().toString());
    }
    QCOMPARE(prefixLog, expectedLog);

    QMap<QString, QByteArray> after = configFiles(home.path());
    if (!config.isEmpty()) {
        const QString rewritten = QFileInfo(home.filePath(config)).canonicalFilePath();
        QVERIFY2(after.value(rewritten).startsWith((QStringLiteral("[General]\r\nPlateNames=")
                                                    + Facts::replacementPlate().enableText)
                                                       .toLatin1()),
                 after.value(rewritten).constData());
        after[rewritten] = before.value(rewritten);
    }
    QCOMPARE(after, before);
}

void RunContextImportTest::writesNothingIntoAPrefixOfAnotherUser_data()
{
    QTest::addColumn<QString>("prefix"); // below the home, owned by nobody
    QTest::addColumn<bool>("fromEnvironment"); // $WINEPREFIX names it
    QTest::addColumn<bool>("picked"); // its installation folder picked with "Change"

    const QString other = bottles + QStringLiteral("/Other");
    // What "sudo -E" gives: root's process, another user's prefix.
    QTest::newRow("$WINEPREFIX") << other << true << false;
    // HOME left as the user's own.
    QTest::newRow("~/.wine") << QStringLiteral(".wine") << false << false;
    QTest::newRow("a folder picked in it") << other << false << true;
}

// Wine refuses to run in a prefix of another user's. Files that root wrote there would belong to
// root, and the target software, running as that user, could not replace them: the run must fail
// before anything in the prefix changes, and say why.
void RunContextImportTest::writesNothingIntoAPrefixOfAnotherUser()
{
    QFETCH(QString, prefix);
    QFETCH(bool, fromEnvironment);
    QFETCH(bool, picked);
    if (!Unprivileged::isRoot())
        QSKIP("Only root can make a prefix that another user owns");

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString others = home.filePath(prefix);
    QVERIFY(makeFrontEndPrefix(others, login()));
    QVERIFY(writeFile(
        TemporaryHome::installation(others)
            + QString(Facts::withdrawnFiles().at(1)).replace(QLatin1Char('\\'), QLatin1Char('/')),
        "withdrawn"));
    QVERIFY(giveToNobody(others));
    if (fromEnvironment)
        qputenv("WINEPREFIX", QFile::encodeName(others));
    const QMap<QString, QString> before = ownedSnapshot(others);

    const Platform::RunContext run = startRun();
    const QString folder = picked ? TemporaryHome::chooserForm(TemporaryHome::installation(others))
                                  : TemporaryWinePrefix::installationFolder();
    FileOperationsController controller;
    controller.setRunContext(run);
    QSignalSpy log(&controller, &FileOperationsController::logText);
    QSignalSpy failed(&controller, &FileOperationsController::installationFail);
    QSignalSpy complete(&controller, &FileOperationsController::workComplete);
    QSignalSpy notFound(&controller, &FileOperationsController::couldNotFindVexaConfig);
    const Facts::Plate &plate = Facts::catalogue().at(0);
    controller.addFile(plate.queuedName(), plate.packageResource());
    controller.addEnableText(plate.enableText);
    controller.setWorkingPath(folder);
    controller.setTotalOperations(2);
    controller.upgradeFiles();
    controller.beginNextFileCopy();

    QCOMPARE(failed.count(), 1);
    QCOMPARE(complete.count() + notFound.count(), 0);
    // The failure page names the first file, which was not installed.
    QCOMPARE(controller.currentFile(), QStringLiteral("\\Plates\\R27K-04-0201.PlateDefinition"));
    const QString refusal = QStringLiteral("The Wine prefix ") + others
        + QStringLiteral(" belongs to another user; start the wizard as that user");
    QCOMPARE(run.forInstallationFolder(folder).refusal(), refusal);
    QStringList messages;
    for (const QList<QVariant> &message : qAsConst(log))
        messages.append(message.constFirst().toString());
    QVERIFY2(messages.contains(refusal), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(messages.constLast(),
             QStringLiteral("FAIL: nothing installed in ") + folder + QStringLiteral(": ")
                 + refusal);
    QCOMPARE(ownedSnapshot(others), before);
}

QTEST_GUILESS_MAIN(RunContextImportTest)
#include "runcontextimporttest.moc"
