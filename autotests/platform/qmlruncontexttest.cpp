/*
 * Checks that a controller created from QML gets the run's context from its engine. The context is
 * set on the engine, the component is created, and one queued file copy shows whether the context
 * arrived: the package then lies in the prefix, or else the controller reports a failure and
 * writes no package.
 */
#include "platform/qmlruncontext.h"

#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "temporarywineprefix.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTest>

// The scene's objects are made by the engine with their default constructors; the run's context
// reaches them only through the engine.
class QmlRunContextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controllerTakesTheEnginesContext_data();
    void controllerTakesTheEnginesContext();
};

// Runs once before the rows, since the import in the QML text below resolves only after the type
// is registered.
void QmlRunContextTest::initTestCase()
{
    qmlRegisterType<FileOperationsController>("Veridalis", 1, 0, "FileOperations");
}

void QmlRunContextTest::controllerTakesTheEnginesContext_data()
{
    QTest::addColumn<bool>("handedToTheEngine");

    QTest::newRow("handed to the engine, as main() does") << true;
#ifndef Q_OS_WIN
    // Without one nothing is known of the run's prefix, and nothing is written anywhere.
    QTest::newRow("none") << false;
#endif
}

void QmlRunContextTest::controllerTakesTheEnginesContext()
{
    QFETCH(bool, handedToTheEngine);

    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    QQmlEngine engine;
    // The context is set before create(), so it is there however early the controller asks for it.
    if (handedToTheEngine)
        Platform::setQmlRunContext(&engine, prefix.runContext());
    QQmlComponent component(&engine);
    component.setData("import Veridalis 1.0\nFileOperations {}\n", QUrl());
    // The caller owns what create() returns. Being declared after the engine, the pointer deletes
    // the object before the engine goes.
    QScopedPointer<QObject> object(component.create());
    auto *controller = qobject_cast<FileOperationsController *>(object.data());
    // If the QML does not load, create() gives null, the cast stays null, and the component's
    // errors explain why.
    QVERIFY2(controller, qPrintable(component.errorString()));

    const QString installation = TemporaryWinePrefix::installationFolder();
    const Facts::Plate &plate = Facts::catalogue().at(0);
    const QString package = plate.queuedName();
    QSignalSpy failed(controller, &FileOperationsController::installationFail);
    QSignalSpy log(controller, &FileOperationsController::logText);
    controller->addFile(package, plate.packageResource());
    controller->setWorkingPath(installation);
    controller->setTotalOperations(2);
    controller->beginNextFileCopy();

    QCOMPARE(failed.count(), handedToTheEngine ? 0 : 1);
    // The name is appended to the folder as it stands, with no separator put between them.
    QCOMPARE(QFileInfo::exists(prefix.native(installation + package)), handedToTheEngine);
    if (!handedToTheEngine) {
        QCOMPARE(controller->currentFile(), installation);
        // The reason must be the last thing logged, with the folder in its Windows form.
        QCOMPARE(log.constLast().constFirst().toString(),
                 QStringLiteral("FAIL: nothing installed in ") + installation
                     + QStringLiteral(": No Wine prefix was chosen for this run"));
    }
}

QTEST_GUILESS_MAIN(QmlRunContextTest)
#include "qmlruncontexttest.moc"
