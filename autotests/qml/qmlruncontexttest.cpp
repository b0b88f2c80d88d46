#include "platform/qmlruncontext.h"

#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "installation/currentinstallationchecker.h"
#include "temporarywineprefix.h"

#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>

// The scene's objects are made by the engine with their default constructors; the run's context
// reaches them only as the main window hands it on.
class QmlRunContextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void objectsTakeTheContextTheSceneHandsThem_data();
    void objectsTakeTheContextTheSceneHandsThem();
};

// The main window's part, without the window: only the wizard's own types, which a static Qt
// build has without any QML plugin.
static const QByteArray scene = "import Veridalis 1.0\n"
                                "FileOperations {\n"
                                "    id: operationsManager\n"
                                "    property var theRunContext: null\n"
                                "    runContext: theRunContext\n"
                                "    property CurrentInstallation currentInstallation:\n"
                                "        CurrentInstallation {\n"
                                "            runContext: operationsManager.theRunContext\n"
                                "        }\n"
                                "}\n";

void QmlRunContextTest::initTestCase()
{
    qmlRegisterType<CurrentInstallationChecker>("Veridalis", 1, 0, "CurrentInstallation");
    qmlRegisterType<FileOperationsController>("Veridalis", 1, 0, "FileOperations");
}

void QmlRunContextTest::objectsTakeTheContextTheSceneHandsThem_data()
{
    QTest::addColumn<bool>("handedToTheScene");

    QTest::newRow("handed to the scene, as main() does") << true;
#ifndef Q_OS_WIN
    // Without one nothing is known of the run's prefix, and nothing is written anywhere.
    QTest::newRow("none") << false;
#endif
}

void QmlRunContextTest::objectsTakeTheContextTheSceneHandsThem()
{
    QFETCH(bool, handedToTheScene);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    Platform::QmlRunContext context(prefix.runContext());
    QQmlApplicationEngine engine;
    if (handedToTheScene)
        Platform::handToScene(&engine, &context);
    engine.loadData(scene);
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *controller = qobject_cast<FileOperationsController *>(engine.rootObjects().constFirst());
    QVERIFY(controller);
    auto *checker = qobject_cast<CurrentInstallationChecker *>(
        controller->property("currentInstallation").value<QObject *>());
    QVERIFY(checker);
    QCOMPARE(controller->runContextObject(), handedToTheScene ? &context : nullptr);

    const QString installation = TemporaryWinePrefix::installationFolder();
    QCOMPARE(checker->checkNewPath(installation), handedToTheScene);
    const Facts::Plate &plate = Facts::catalogue().at(0);
    const QString package = plate.queuedName();
    QSignalSpy failed(controller, &FileOperationsController::installationFail);
    QSignalSpy log(controller, &FileOperationsController::logText);
    controller->addFile(package, plate.packageResource());
    controller->setWorkingPath(installation);
    controller->setTotalOperations(2);
    controller->beginNextFileCopy();

    QCOMPARE(failed.count(), handedToTheScene ? 0 : 1);
    QCOMPARE(QFileInfo::exists(prefix.native(installation + package)), handedToTheScene);
    if (!handedToTheScene) {
        // The failure page names the file that was not installed.
        QCOMPARE(controller->currentFile(), package);
        QCOMPARE(log.constLast().constFirst().toString(),
                 QStringLiteral("FAIL: nothing installed in ") + installation
                     + QStringLiteral(": No Wine prefix was chosen for this run"));
    }
}

QTEST_GUILESS_MAIN(QmlRunContextTest)
#include "qmlruncontexttest.moc"
