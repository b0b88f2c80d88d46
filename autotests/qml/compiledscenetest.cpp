#include "temporarywineprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The wizard as built, and the same wizard with a compiled main scene that the engine refuses.
static const QString importer = QStringLiteral(IMPORTER_EXECUTABLE);
static const QString importerWithRefusedScene = QStringLiteral(REFUSED_SCENE_EXECUTABLE);

class CompiledSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void executableHoldsCompiledDocumentsOnly();
    void startsFromTheCompiledScene();
    void refusedMainSceneEndsWithMinusOneAndNoWindow();

private:
    void start(QProcess &process, const QString &executable, const QStringList &arguments = {});
    QStringList updateLogs() const;

    std::unique_ptr<TemporaryWinePrefix> m_prefix;
    std::unique_ptr<QTemporaryDir> m_workingFolder;
};

void CompiledSceneTest::init()
{
    m_prefix = std::make_unique<TemporaryWinePrefix>();
    QVERIFY(m_prefix->isValid());
    m_workingFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_workingFolder->isValid());
}

void CompiledSceneTest::cleanup()
{
    m_workingFolder.reset();
    m_prefix.reset();
}

void CompiledSceneTest::start(QProcess &process, const QString &executable,
                              const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
    // The Windows executable carries the windows platform only, as shipped; the tests run with a
    // display. Qt's warnings go to stderr as they would in a console.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
#else
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
#endif
    environment.insert(QStringLiteral("WINEPREFIX"), m_prefix->path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_workingFolder->path());
    process.start(executable, arguments);
}

QStringList CompiledSceneTest::updateLogs() const
{
    return QDir(m_workingFolder->path())
        .entryList({ QStringLiteral("*_updateLog.log") }, QDir::Files);
}

void CompiledSceneTest::executableHoldsCompiledDocumentsOnly()
{
    QFile file(importer);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(importer));
    const QByteArray executable = file.readAll();

    // None of the scene's documents is there as text. Only the Linux build can look for any QML
    // source at all: the Windows build links Qt's own QML modules in, with their sources.
    QDir sources(QStringLiteral(QML_SOURCE_DIR));
    const QStringList documentFiles = sources.entryList({ QStringLiteral("*.qml") });
    QCOMPARE(documentFiles.size(), 11);
    for (const QString &document : documentFiles) {
        QFile source(sources.filePath(document));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY2(!executable.contains(source.readAll()), qPrintable(document));
    }
    QVERIFY(!executable.contains("import Veridalis"));
#ifndef Q_OS_WIN
    QVERIFY(!executable.contains("import QtQuick"));
#endif
    // Every compiled unit starts with this magic: one per document of the scene, and debug
    // information may hold copies.
    QVERIFY(executable.count("qv4cdata") >= 10);

    // rcc may compress what it embeds, which would hide source text from the scan above. The
    // executable's QML resources come from the same objects as this test's: empty placeholders.
    const QStringList documents = { QStringLiteral("main.qml"),
                                    QStringLiteral("WizardPage.qml"),
                                    QStringLiteral("IntroPage.qml"),
                                    QStringLiteral("ImportSelectionPage.qml"),
                                    QStringLiteral("ImportProgressPage.qml"),
                                    QStringLiteral("AlmostFinishedPage.qml"),
                                    QStringLiteral("FinishPage.qml"),
                                    QStringLiteral("CompletionPage.qml"),
                                    QStringLiteral("FinishWithFailures.qml"),
                                    QStringLiteral("FolderChooser.qml") };
    for (const QString &document : documents) {
        const QFileInfo resource(QStringLiteral(":/qml/") + document);
        QVERIFY2(resource.exists(), qPrintable(document));
        QCOMPARE(resource.size(), 0);
    }
}

void CompiledSceneTest::startsFromTheCompiledScene()
{
    QProcess process;
    // Options that the toolkit does not know are ignored.
    start(process, importer, { QStringLiteral("--no-such-option") });
    QVERIFY(process.waitForStarted());

    // The update log writer is the scene's first object.
    QTRY_COMPARE_WITH_TIMEOUT(updateLogs().size(), 1, 20000);
    QVERIFY(!process.waitForFinished(1000));
    process.kill();
    QVERIFY(process.waitForFinished());
}

void CompiledSceneTest::refusedMainSceneEndsWithMinusOneAndNoWindow()
{
    QProcess process;
    start(process, importerWithRefusedScene);
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // exit(-1) as the parent process sees it.
#ifdef Q_OS_WIN
    QCOMPARE(process.exitCode(), -1);
#else
    QCOMPARE(process.exitCode(), 255);
#endif
    // No object of the scene, window included, came into being: not even the update log writer.
    QCOMPARE(updateLogs(), QStringList());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains(QLatin1String("qrc:/qml/main.qml")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(CompiledSceneTest)
#include "compiledscenetest.moc"
