// Whole imports against real faults of the disk and of the configuration file, not mocks: a file
// system that runs full, a folder that turns read-only between two files, a configuration file that
// is a folder, 50 MB long or random bytes. Each run must end with the signal that sends the wizard
// to the right page, its log must say what happened, and every file that was there before must
// still be complete: as it was, or as the complete new version.

#include "fileoperations/fileoperationscontroller.h"
#include "importfixtures.h"
#include "platform/platformpaths.h"
#include "smallfilesystem.h"
#include "temporarywineprefix.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace ImportFixtures;

static const QString help = QStringLiteral("\\Help\\");
static const QString plates = QStringLiteral("\\Plates\\");

// The first words of each log message and the signals, in order. Whole messages would hold the
// configuration file twice, which for a 50 MB file is more than the test needs to keep.
class ImportRun
{
public:
    QStringList events;
    QString end;
    // Called between the upgrade and the first copy, and on every finished file with the number
    // of files finished so far.
    std::function<void()> beforeCopies;
    std::function<void(int)> afterFile;

    explicit ImportRun(FileOperationsController *controller) : m_controller(controller)
    {
        using C = FileOperationsController;
        QObject::connect(controller, &C::logText, controller, [this](const QString &message) {
            events << QStringLiteral("log: ") + message.left(300);
        });
        QObject::connect(controller, &C::currFileExists, controller, [this] {
            events << QStringLiteral("currFileExists");
            m_controller->duplicateFileOperation(true);
        });
        QObject::connect(controller, &C::nextFile, controller, [this] {
            if (afterFile)
                afterFile(m_controller->currentOperation());
        });
        QObject::connect(controller, &C::installationFail, controller,
                         [this] { finish(QStringLiteral("installationFail")); });
        QObject::connect(controller, &C::workComplete, controller,
                         [this] { finish(QStringLiteral("workComplete")); });
        QObject::connect(controller, &C::couldNotFindVexaConfig, controller,
                         [this] { finish(QStringLiteral("couldNotFindVexaConfig")); });
    }

    // What the selection page and the progress page do, for the given plate packages.
    void start(const QStringList &packages)
    {
        for (const QString &package : packages) {
            m_controller->addFile(plates + package,
                                  QStringLiteral(":/assets/PlateDefinitions/") + package);
            m_controller->addEnableText(enableText(package));
        }
        m_controller->setWorkingPath(installation);
        m_controller->setTotalOperations(int(packages.size()) + 1);
        m_controller->currentFile();
        m_controller->upgradeFiles();
        if (beforeCopies)
            beforeCopies();
        m_controller->beginNextFileCopy();
    }

    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return !end.isEmpty(); }, 30000);
    }

    QString lastLog() const
    {
        for (int i = events.size() - 1; i >= 0; --i) {
            if (events.at(i).startsWith(QLatin1String("log: ")))
                return events.at(i).mid(5);
        }
        return QString();
    }

    static QString enableText(const QString &package)
    {
        return package.left(7) + QStringLiteral(" - Plate/Manifold KR/") + package;
    }

private:
    void finish(const QString &signal)
    {
        events << signal;
        if (end.isEmpty())
            end = signal;
    }

    FileOperationsController *m_controller;
};

// Every file below a folder, by path relative to it, with its bytes.
static QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(QFileInfo(folder).canonicalFilePath(),
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(QFileInfo(folder).canonicalFilePath()).relativeFilePath(path),
                     contentOf(path));
    }
    return files;
}

// Each file of `before` is still there and complete: unchanged, or the whole of what the run may
// put there instead. Nothing else is left behind but `added`.
static bool nothingLost(const QMap<QString, QByteArray> &before,
                        const QMap<QString, QByteArray> &after,
                        const QMap<QString, QByteArray> &allowed, const QStringList &added,
                        QString *problem)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) {
            *problem = it.key() + QStringLiteral(" is gone");
            return false;
        }
        const QByteArray now = after.value(it.key());
        if (now != it.value() && !(allowed.contains(it.key()) && now == allowed.value(it.key()))) {
            *problem = it.key()
                + QStringLiteral(" is neither as it was nor complete (%1 bytes)").arg(now.size());
            return false;
        }
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) && !added.contains(it.key())) {
            *problem = it.key() + QStringLiteral(" was left behind");
            return false;
        }
    }
    return true;
}

// The key of a Windows-form path in a snapshot of the prefix's folder.
static QString keyOf(const TemporaryWinePrefix &prefix, const QString &windowsPath)
{
    const QFileInfo native(prefix.native(windowsPath));
    return QDir(QFileInfo(prefix.path()).canonicalFilePath())
        .relativeFilePath(QFileInfo(native.path()).canonicalFilePath() + QLatin1Char('/')
                          + native.fileName());
}

// What a run may put in place of each guide and the replacement package.
static QMap<QString, QByteArray> upgradedFiles(const TemporaryWinePrefix &prefix)
{
    QMap<QString, QByteArray> files;
    for (const QString &guide : guides)
        files.insert(keyOf(prefix, installation + help + guide),
                     contentOf(QStringLiteral(":/assets/UserManuals/") + guide));
    files.insert(keyOf(prefix, installation + plates + replacementPackage),
                 contentOf(QStringLiteral(":/assets/PlateDefinitions/") + replacementPackage));
    return files;
}

// The bytes the target software's file has after a rewrite that keeps every line but the
// PlateNames line: each line end comes back as CR LF.
static QByteArray withWindowsLineEnds(const QByteArray &bytes)
{
    QByteArray converted;
    converted.reserve(bytes.size() + bytes.size() / 8);
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
            converted += '\r';
        converted += bytes.at(i);
    }
    return converted;
}

static QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

class DiskFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void fullDisk_data();
    void fullDisk();
    void folderTurnsReadOnlyBetweenTwoFiles();
    void unusualConfigurationFile_data();
    void unusualConfigurationFile();
};

void DiskFaultsTest::fullDisk_data()
{
    QTest::addColumn<QString>("fullBefore"); // "upgrade", "copies" or "final operation"
    QTest::addColumn<bool>("earlierPackage"); // the queued package is there from an earlier run
    QTest::addColumn<qint64>("leave"); // bytes left free at that point
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("lastLog");

    const QString failed = QStringLiteral("FAIL: failed on file ") + installation + r27kName
        + QStringLiteral(", from path ") + r27kResource;
    // A full disk when the run starts: the guides cannot be refreshed (the run goes on, and the log
    // names each), and the queued package cannot be written either.
    QTest::newRow("while the guides are refreshed")
        << QStringLiteral("upgrade") << true << qint64(0) << QStringLiteral("installationFail")
        << failed;
    QTest::newRow("while a package replaces an earlier one")
        << QStringLiteral("copies") << true << qint64(0) << QStringLiteral("installationFail")
        << failed;
    QTest::newRow("while a new package is written")
        << QStringLiteral("copies") << false << qint64(0) << QStringLiteral("installationFail")
        << failed;
    QTest::newRow("while the configuration file is written")
        << QStringLiteral("final operation") << true << qint64(16 * 1024)
        << QStringLiteral("couldNotFindVexaConfig")
        << QStringLiteral("Unable to write vexa2config file, left it unchanged");
}

void DiskFaultsTest::fullDisk()
{
    RUN_IN_MOUNT_NAMESPACE();

    QFETCH(QString, fullBefore);
    QFETCH(bool, earlierPackage);
    QFETCH(qint64, leave);
    QFETCH(QString, end);
    QFETCH(QString, lastLog);

    SmallFileSystem disk(4 * 1024 * 1024);
    QVERIFY2(disk.isValid(), qPrintable(disk.error()));
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());

    // An earlier release: every guide, the replacement package, maybe the queued package, and a
    // configuration file larger than the space that will be left.
    for (const QString &guide : guides)
        QVERIFY(writeFile(prefix.native(installation + help + guide), "earlier guide", readOnly));
    QVERIFY(writeFile(prefix.native(installation + plates + replacementPackage), "earlier package",
                      readOnly));
    if (earlierPackage)
        QVERIFY(writeFile(prefix.native(installation + r27kName), "earlier package", readOnly));
    QStringList listed;
    for (int i = 0; i < 1500; ++i)
        listed << QStringLiteral("E%1 - Plate/Manifold KR/E%1-0201.PlateDefinition")
                      .arg(i, 4, 10, QLatin1Char('0'));
    QVERIFY(prefix.writeConfigFile(configWithPlates(listed.join(QLatin1Char(',')))));
    QVERIFY(QFileInfo(prefix.native(TemporaryWinePrefix::configFile())).size() > 3 * leave);
    const QString root = prefix.path();
    const QMap<QString, QByteArray> before = snapshot(root);

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ImportRun run(&controller);
    if (fullBefore == QLatin1String("upgrade"))
        QVERIFY(disk.fillUp(leave));
    run.beforeCopies = [&] {
        if (fullBefore == QLatin1String("copies"))
            QVERIFY(disk.fillUp(leave));
    };
    run.afterFile = [&](int finished) {
        if (fullBefore == QLatin1String("final operation") && finished == 1)
            QVERIFY(disk.fillUp(leave));
    };
    run.start({ r27kPackage });
    QVERIFY(run.waitForEnd());

    QCOMPARE(run.end, end);
    QCOMPARE(run.lastLog(), lastLog);
    // The run stops there: nothing after the failed file, no second end.
    QTest::qWait(400);
    QCOMPARE(run.events.constLast(), end);

    QMap<QString, QByteArray> allowed = upgradedFiles(prefix);
    allowed.insert(keyOf(prefix, installation + r27kName), contentOf(r27kResource));
    QStringList added;
    if (!earlierPackage && end != QLatin1String("installationFail"))
        added << keyOf(prefix, installation + r27kName);
    QString problem;
    const QMap<QString, QByteArray> after = snapshot(root);
    QVERIFY2(nothingLost(before, after, allowed, added, &problem), qPrintable(problem));
    // Every guide or package that the upgrade left as it was is named in the log, once.
    QStringList refreshed;
    for (const QString &guide : guides)
        refreshed << installation + help + guide;
    refreshed << installation + plates + replacementPackage;
    for (const QString &file : refreshed) {
        const QString line = QStringLiteral("log: Unable to refresh ") + file + QLatin1Char(':');
        const auto named
            = std::count_if(run.events.cbegin(), run.events.cend(),
                            [&](const QString &event) { return event.startsWith(line); });
        const bool unchanged
            = after.value(keyOf(prefix, file)) == before.value(keyOf(prefix, file));
        QVERIFY2(named == (unchanged ? 1 : 0), qPrintable(file));
    }
    // The package that failed is as it was before, or still not there.
    const QString package = keyOf(prefix, installation + r27kName);
    if (end == QLatin1String("installationFail")) {
        QCOMPARE(after.contains(package), earlierPackage);
        QVERIFY(after.value(package) == before.value(package));
    }
    // The configuration file is never half written, whatever else happened.
    QVERIFY(prefix.readConfigFile()
            == before.value(keyOf(prefix, TemporaryWinePrefix::configFile())));
}

void DiskFaultsTest::folderTurnsReadOnlyBetweenTwoFiles()
{
    RUN_UNPRIVILEGED_IF_ROOT();

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QVERIFY(prefix.writeConfigFile(configWithPlates(r27nText)));
    for (const QString &guide : guides)
        QVERIFY(writeFile(prefix.native(installation + help + guide), "earlier guide", readOnly));
    QVERIFY(writeFile(prefix.native(installation + h27kName), "earlier package", readOnly));
    const QString root = prefix.path();
    const QMap<QString, QByteArray> before = snapshot(root);
    const QString platesFolder = prefix.native(installation + QStringLiteral("\\Plates"));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ImportRun run(&controller);
    run.afterFile = [&](int finished) {
        if (finished == 1)
            QVERIFY(QFile::setPermissions(platesFolder,
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    };
    run.start({ r27kPackage, h27kPackage });
    QVERIFY(run.waitForEnd());
    QFile::setPermissions(platesFolder, Platform::replacementPermissions);

    QCOMPARE(run.end, QStringLiteral("installationFail"));
    QCOMPARE(run.lastLog(),
             QStringLiteral("FAIL: failed on file ") + installation + h27kName
                 + QStringLiteral(", from path ") + h27kResource);
    QCOMPARE(controller.currentFile(), h27kName);

    QMap<QString, QByteArray> allowed = upgradedFiles(prefix);
    allowed.insert(keyOf(prefix, installation + h27kName), contentOf(h27kResource));
    QString problem;
    const QMap<QString, QByteArray> after = snapshot(root);
    QVERIFY2(nothingLost(before, after, allowed,
                         { keyOf(prefix, installation + plates + replacementPackage),
                           keyOf(prefix, installation + r27kName) },
                         &problem),
             qPrintable(problem));
    // The file before the fault is in place and complete; the one after it is untouched.
    QCOMPARE(after.value(keyOf(prefix, installation + r27kName)), contentOf(r27kResource));
    QCOMPARE(after.value(keyOf(prefix, installation + h27kName)), QByteArray("earlier package"));
    QCOMPARE(prefix.readConfigFile(), configWithPlates(r27nText));
}

void DiskFaultsTest::unusualConfigurationFile_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: a folder stands in its place
    QTest::addColumn<QByteArray>("expected"); // the file after the run; empty: unchanged
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("lastLog"); // how the last log message begins

    QTest::newRow("a folder") << QByteArray() << QByteArray()
                              << QStringLiteral("couldNotFindVexaConfig")
                              << QStringLiteral("Unable to open vexa2config file");

    QByteArray noise = randomBytes(1024 * 1024, 5);
    while (noise.contains("PlateNames="))
        noise.replace("PlateNames=", "PlateNames_");
    QTest::newRow("random bytes")
        << noise << QByteArray() << QStringLiteral("couldNotFindVexaConfig")
        << QStringLiteral("No PlateNames= line in vexa2config file, left it unchanged");

    // The line the run writes for the files below: the withdrawn plate gone, the ticked plate and
    // the replacement plate added, everything sorted.
    QStringList listed;
    for (int i = 0; i < 1000; ++i)
        listed << QStringLiteral("E%1 - Plate/Manifold KR/E%1-0201.PlateDefinition")
                      .arg(i, 4, 10, QLatin1Char('0'));
    const QByteArray oldLine
        = "PlateNames=" + (QStringList(listed) << r27vText).join(QLatin1Char(',')).toLatin1();
    QStringList rewritten = listed;
    rewritten << ImportRun::enableText(r27kPackage) << r27nText;
    std::sort(rewritten.begin(), rewritten.end());
    const QByteArray newLine = "PlateNames=" + rewritten.join(QLatin1Char(',')).toLatin1();

    const QByteArray head
        = randomBytes(256 * 1024, 7).replace("PlateNames=", "PlateNames_") + "\r\n";
    const QByteArray tail = randomBytes(256 * 1024, 11).replace("PlateNames=", "PlateNames_");
    QTest::newRow("random bytes around a PlateNames line")
        << head + oldLine + "\r\n" + tail
        << withWindowsLineEnds(head) + newLine + "\r\n" + withWindowsLineEnds(tail)
        << QStringLiteral("workComplete") << QStringLiteral("Final file: ");

    QByteArray settings;
    settings.reserve(25 * 1024 * 1024 + 100);
    for (int i = 0; settings.size() < 25 * 1024 * 1024; ++i)
        settings += "Setting" + QByteArray::number(i) + "=a value the user set, kept as it is\r\n";
    QTest::newRow("50 MB") << "[General]\r\n" + settings + oldLine + "\r\n" + settings
                           << "[General]\r\n" + settings + newLine + "\r\n" + settings
                           << QStringLiteral("workComplete") << QStringLiteral("Final file: ");
}

void DiskFaultsTest::unusualConfigurationFile()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, expected);
    QFETCH(QString, end);
    QFETCH(QString, lastLog);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString configPath = prefix.native(TemporaryWinePrefix::configFile());
    if (config.isEmpty()) {
        QVERIFY(QDir().mkpath(configPath));
        QVERIFY(writeFile(configPath + QStringLiteral("/inside.txt"), "kept", readOnly));
    } else {
        QVERIFY(prefix.writeConfigFile(config));
    }
    for (const QString &guide : guides)
        QVERIFY(writeFile(prefix.native(installation + help + guide), "earlier guide", readOnly));
    const QString root = prefix.path();
    const QMap<QString, QByteArray> before = snapshot(root);

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    ImportRun run(&controller);
    run.start({ r27kPackage });
    QVERIFY(run.waitForEnd());

    QCOMPARE(run.end, end);
    QVERIFY2(run.lastLog().startsWith(lastLog), qPrintable(run.lastLog()));

    const QString configKey = keyOf(prefix, TemporaryWinePrefix::configFile());
    QMap<QString, QByteArray> allowed = upgradedFiles(prefix);
    if (!expected.isEmpty())
        allowed.insert(configKey, expected);
    QString problem;
    const QMap<QString, QByteArray> after = snapshot(root);
    QVERIFY2(nothingLost(before, after, allowed,
                         { keyOf(prefix, installation + plates + replacementPackage),
                           keyOf(prefix, installation + r27kName) },
                         &problem),
             qPrintable(problem));
    QCOMPARE(after.value(keyOf(prefix, installation + r27kName)), contentOf(r27kResource));
    if (config.isEmpty())
        QVERIFY(QFileInfo(configPath).isDir());
    else if (expected.isEmpty())
        QVERIFY(after.value(configKey) == config);
    else
        QVERIFY(after.value(configKey) == expected);
}

QTEST_GUILESS_MAIN(DiskFaultsTest)
#include "diskfaultstest.moc"
