/*
 * Exercises CurrentInstallationChecker: the folder it starts with, its conversion of URLs to
 * backslash paths, its change signal, and its check of a folder for Plates. Every test constructs
 * its own checker, so a path set in one does not reach another. The tests that call checkNewPath()
 * first build folders under a temporary home or Wine prefix, then pass a run context through
 * setRunContext(). Signal spies count log messages and path changes, so extra emissions fail as
 * well as absent ones.
 */
#include "installation/currentinstallationchecker.h"

#include "facts.h"
#include "installation/installationlayout.h"
#include "reruntest.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// The tests rely on its form: backslashes only, or the "Windows path unchanged" row fails, and at
// least one upper-case letter, or the lower-case copy in setterComparesBeforeItEmits() would equal
// it.
static const QString defaultFolder = Facts::installationFolder();

class CurrentInstallationCheckerTest : public QObject
{
    Q_OBJECT

private slots:
    void startsOnTheDefaultFolderSilently();
    void defaultFolderIsFoundInTheBottleThatHoldsIt();
    void windowsPahtify_data();
    void windowsPahtify();
    void setterComparesBeforeItEmits();
    void checkNewPath_data();
    void checkNewPath();
};

// A signal emitted while an object is being constructed reaches no receiver, since none can be
// connected yet, so no QSignalSpy sees it; Qt Test's "-vs" prints every emission. So a process of
// its own constructs the object under "-vs", then emits once to show that emissions are printed.
void CurrentInstallationCheckerTest::startsOnTheDefaultFolderSilently()
{
    static const char inside[] = "PLATEIMPORTER_CONSTRUCTION_ONLY";
    // True only in the child process; without this branch the child would start the test again,
    // and so on without end.
    if (qEnvironmentVariableIsSet(inside)) {
        CurrentInstallationChecker checker;
        // The null string differs from the default folder, so the setter emits exactly once.
        checker.setCurrentInstallationPath(QString());
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(inside), QStringLiteral("1"));
    QByteArray output;
    QVERIFY2(rerunCurrentTest(environment, &output, { QStringLiteral("-vs") }), output.constData());
    QByteArrayList emitted;
    for (const QByteArray &line : output.split('\n')) {
        if (line.contains("Signal: CurrentInstallationChecker("))
            emitted << line;
    }
    // One line is the setter's. None would mean that emissions are not printed, which would make
    // silence prove nothing; two would mean that the constructor emitted too.
    QCOMPARE(emitted.size(), 1);
    QVERIFY2(emitted.first().contains(") currentInstallationPathChanged ("),
             emitted.first().constData());

    CurrentInstallationChecker checker;
    QCOMPARE(checker.currentInstallationPath(), defaultFolder);
    QCOMPARE(checker.defaultPath(), defaultFolder);
    QCOMPARE(checker.property("currentInstallationPath").toString(), defaultFolder);
}

// Under Wine the default folder lies in whichever prefix holds it, here the only bottle of Bottles.
void CurrentInstallationCheckerTest::defaultFolderIsFoundInTheBottleThatHoldsIt()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no Wine prefixes");
#endif
    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString bottle = home.filePath(QStringLiteral(".local/share/bottles/bottles/VEXA"));
    QVERIFY(TemporaryHome::makePrefix(bottle));
    QVERIFY(TemporaryHome::makeInstallation(bottle));

    CurrentInstallationChecker checker;
    // The bottle is complete by now, so it can be found whether the search happens in startRun()
    // or in checkNewPath().
    checker.setRunContext(InstallationLayout::startRun());
    QVERIFY(checker.checkNewPath(checker.defaultPath()));
}

void CurrentInstallationCheckerTest::windowsPahtify_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("drive URL") << QStringLiteral("file:///C:/Program Files (x86)/QNT Veridalis")
                               << QStringLiteral("C:\\Program Files (x86)\\QNT Veridalis");
    QTest::newRow("Windows path unchanged") << defaultFolder << defaultFolder;
    // All three slashes go with the scheme, so the result has no leading separator.
    QTest::newRow("Unix folder URL")
        << QStringLiteral("file:///home/u/x") << QStringLiteral("home\\u\\x");
    // The scheme is matched by case, so here only the slashes are converted.
    QTest::newRow("upper-case scheme kept")
        << QStringLiteral("FILE:///C:/x") << QStringLiteral("FILE:\\\\\\C:\\x");
    QTest::newRow("URL with a host")
        << QStringLiteral("file://server/share") << QStringLiteral("file:\\\\server\\share");
    QTest::newRow("percent-encoding kept")
        << QStringLiteral("file:///C:/My%20Plates") << QStringLiteral("C:\\My%20Plates");
    QTest::newRow("scheme in the middle removed too")
        << QStringLiteral("C:/a/file:///b") << QStringLiteral("C:\\a\\b");
    QTest::newRow("trailing slash kept")
        << QStringLiteral("file:///C:/x/") << QStringLiteral("C:\\x\\");
    QTest::newRow("empty") << QString() << QString();
}

void CurrentInstallationCheckerTest::windowsPahtify()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    CurrentInstallationChecker checker;
    QSignalSpy logged(&checker, &CurrentInstallationChecker::logText);

    QCOMPARE(checker.windowsPahtify(path), expected);
    // Counted before the second conversion below, which may log again.
    QCOMPARE(logged.count(), 1);
    QCOMPARE(logged.at(0).at(0).toString(),
             QStringLiteral("Windows pathify original: ") + path + QStringLiteral("\n pathified: ")
                 + expected);

    // Converting again changes nothing.
    QCOMPARE(checker.windowsPahtify(expected), expected);
    // Converting a path does not select it.
    QCOMPARE(checker.currentInstallationPath(), defaultFolder);
}

void CurrentInstallationCheckerTest::setterComparesBeforeItEmits()
{
    CurrentInstallationChecker checker;
    QSignalSpy changed(&checker, &CurrentInstallationChecker::currentInstallationPathChanged);
    QSignalSpy logged(&checker, &CurrentInstallationChecker::logText);

    checker.setCurrentInstallationPath(defaultFolder);
    QCOMPARE(changed.count(), 0);

    // Differs from the default in case alone, so the emission below shows that the setter compares
    // case-sensitively.
    const QString lowerCase = defaultFolder.toLower();
    checker.setCurrentInstallationPath(lowerCase);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), lowerCase);
    QCOMPARE(checker.currentInstallationPath(), lowerCase);

    // A QML assignment goes through the same setter.
    QVERIFY(checker.setProperty("currentInstallationPath", lowerCase));
    // Still 1: setProperty() reports success for an equal value, but no signal follows.
    QCOMPARE(changed.count(), 1);
    QVERIFY(checker.setProperty("currentInstallationPath", QString()));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(checker.currentInstallationPath(), QString());
    // The default stays available after the current path has been emptied.
    QCOMPARE(checker.defaultPath(), defaultFolder);
    QCOMPARE(logged.count(), 0);
}

void CurrentInstallationCheckerTest::checkNewPath_data()
{
    QTest::addColumn<QString>("plates"); // "dir", "file" or "none"
    QTest::addColumn<bool>("asUrl");
    QTest::addColumn<bool>("expected");

    QTest::newRow("folder with Plates") << QStringLiteral("dir") << false << true;
    QTest::newRow("folder URL with Plates") << QStringLiteral("dir") << true << true;
    QTest::newRow("plain file named Plates") << QStringLiteral("file") << false << false;
    QTest::newRow("no Plates") << QStringLiteral("none") << false << false;
}

void CurrentInstallationCheckerTest::checkNewPath()
{
    QFETCH(QString, plates);
    QFETCH(bool, asUrl);
    QFETCH(bool, expected);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QString folder = defaultFolder;
    // Made for every row, so "none" tests a missing Plates, not a missing installation folder.
    QVERIFY(QDir().mkpath(prefix.native(folder)));
    if (plates == QLatin1String("dir"))
        QVERIFY(QDir().mkpath(prefix.native(folder + QStringLiteral("\\Plates"))));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    if (plates == QLatin1String("file"))
        QVERIFY(
            QFile(prefix.native(folder + QStringLiteral("\\Plates"))).open(QIODevice::WriteOnly));

    CurrentInstallationChecker checker;
    checker.setRunContext(prefix.runContext());
    QSignalSpy logged(&checker, &CurrentInstallationChecker::logText);
    QSignalSpy changed(&checker, &CurrentInstallationChecker::currentInstallationPathChanged);
    // The URL must name the same folder as defaultFolder, since Plates is created there; change
    // both together.
    const QString argument = asUrl
        ? QStringLiteral("file:///C:/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2")
        : folder;
    QCOMPARE(checker.checkNewPath(argument), expected);
    QCOMPARE(logged.count(), 1);
    // Checking a folder leaves the current path alone, even when the check succeeds.
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(CurrentInstallationCheckerTest)
#include "currentinstallationcheckertest.moc"
