/*
 * Holds the wizard's plate data against Facts from two sides. Two tests read what is built in: the
 * model behind the selection page and the list of embedded resources. The other two run the
 * controller in a temporary Wine prefix and look at the folders and the configuration file it
 * leaves. Lists whose order carries no meaning are sorted on both sides before they are compared,
 * while the selection page must also keep the order of the catalogue.
 */
#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "input/inputguard.h"
#include "temporarywineprefix.h"

#include <QAbstractListModel>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The three places of the wizard that name its plates, held against the facts file: the
// selection page's catalogue, the embedded resources, and the controller's fixed lists of guides,
// replacement and withdrawn plates. A plate renamed, added or withdrawn in one of them but not in
// the facts fails here, with its name.
class FactsConsistencyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selectionPageListsTheCatalogue();
    void resourcesHoldThePayload();
    void upgradeInstallsTheGuidesAndTheReplacement();
    void finalOperationRegistersAndWithdraws();
};

// Takes the list by value, so the caller's list, often one from Facts, keeps its order.
static QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Returns bare file names, without folders or hidden files, sorted by name. A folder that does not
// exist gives an empty list.
static QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void FactsConsistencyTest::initTestCase()
{
    // QML looks up type names when a component is loaded, so registration must come before the
    // first page is created. Qt Test runs this slot ahead of the others.
    InputGuard::registerType();
}

void FactsConsistencyTest::selectionPageListsTheCatalogue()
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/ImportSelectionPage.qml")));
    const std::unique_ptr<QObject> page(component.create());
    QVERIFY2(page, qPrintable(component.errorString()));
    // The model is looked up by name in the page's own QML context. If the name is gone or stands
    // for another kind of object, the cast gives null and the next check stops the test.
    auto *model = qobject_cast<QAbstractListModel *>(
        qmlContext(page.get())
            ->contextProperty(QStringLiteral("availablePlates"))
            .value<QObject *>());
    QVERIFY(model);

    // Compared first, because the loop below uses the model's row as an index into the catalogue.
    QCOMPARE(model->rowCount(), Facts::catalogue().size());
    const QHash<int, QByteArray> roles = model->roleNames();
    const auto role = [&](int row, const char *name) {
        // Looks up the role number by its name. A name the model does not have gives -1, which is
        // no role.
        return model->data(model->index(row), roles.key(name, -1));
    };
    for (int row = 0; row < model->rowCount(); ++row) {
        const Facts::Plate &plate = Facts::catalogue().at(row);
        QCOMPARE(role(row, "name").toString(), plate.name);
        QCOMPARE(role(row, "plateFileName").toString(), plate.packageFile);
        QCOMPARE(role(row, "manualFileName").toString(), plate.guideFile);
        QCOMPARE(role(row, "platePath").toString(), plate.packageResource());
        QCOMPARE(role(row, "manualPath").toString(), Facts::guideResources() + plate.guideFile);
        QCOMPARE(role(row, "enableText").toString(), plate.enableText);
        // Read straight after the page is created, so this is the state of each plate before the
        // user has touched anything.
        QCOMPARE(role(row, "dataEnable").toBool(), true);
    }
}

// Every plate's package and every guide, the logo, and nothing else.
void FactsConsistencyTest::resourcesHoldThePayload()
{
    QStringList expected = { Facts::logo(), Facts::replacementPlate().packageResource() };
    for (const Facts::Plate &plate : Facts::catalogue()) {
        expected << plate.packageResource();
        // A plate's guide is only looked up here. The paths are added once each from the list of
        // guides below, so two plates sharing a guide would not put it into the expected list
        // twice.
        QVERIFY2(Facts::guides().contains(plate.guideFile), qPrintable(plate.guideFile));
    }
    QVERIFY(Facts::guides().contains(Facts::replacementPlate().guideFile));
    for (const QString &guide : Facts::guides())
        expected << Facts::guideResources() + guide;

    QStringList embedded;
    for (QDirIterator it(QStringLiteral(":/assets"), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        embedded << it.next();
    // Comparing whole sorted lists shows a missing file as well as a surplus one.
    QCOMPARE(sorted(embedded), sorted(expected));
}

void FactsConsistencyTest::upgradeInstallsTheGuidesAndTheReplacement()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString installation = TemporaryWinePrefix::installationFolder();
    const QString help = prefix.native(installation + QLatin1Char('\\') + Facts::guideFolder());
    // An empty file under the misnamed guide's name, as if left by an earlier run. The upgrade has
    // to remove it, since the help folder is later expected to hold the listed guides and nothing
    // else.
    QFile misnamed(help + QLatin1Char('/') + Facts::misnamedGuide());
    QVERIFY(misnamed.open(QIODevice::WriteOnly));
    misnamed.close();

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    controller.setWorkingPath(installation);
    controller.upgradeFiles();

    QCOMPARE(filesIn(help), sorted(Facts::guides()));
    // No plate was queued with addFile, so the replacement package is the one file the upgrade
    // puts here by itself.
    QCOMPARE(filesIn(prefix.native(installation + QLatin1Char('\\') + Facts::plateFolder())),
             QStringList({ Facts::replacementPlate().packageFile }));
}

void FactsConsistencyTest::finalOperationRegistersAndWithdraws()
{
    TemporaryWinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.makeInstallation());
    const QString installation = TemporaryWinePrefix::installationFolder();
    for (const QString &withdrawn : Facts::withdrawnFiles()) {
        // The withdrawn path is appended without a separator, so each entry in Facts has to begin
        // with its own backslash. An empty file is enough, as the run is only expected to delete
        // it.
        QFile file(prefix.native(installation + withdrawn));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(withdrawn));
    }
    // The line starts out with nothing but withdrawn plates, so each one that the run failed to
    // take out would show up in the comparison below.
    QVERIFY(prefix.writeConfigFile((QStringLiteral("PlateNames=")
                                    + Facts::withdrawnEnableTexts().join(QLatin1Char(','))
                                    + QStringLiteral("\r\n"))
                                       .toLatin1()));

    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    // The replacement plate's text is expected although it is never passed to addEnableText: the
    // controller has to add it by itself.
    QStringList registered = { Facts::replacementPlate().enableText };
    for (const Facts::Plate &plate : Facts::catalogue()) {
        controller.addEnableText(plate.enableText);
        registered << plate.enableText;
    }
    controller.setWorkingPath(installation);
    QSignalSpy workComplete(&controller, &FileOperationsController::workComplete);
    controller.doFinalOperation();

    // Counted without waiting, so the signal must be emitted before doFinalOperation returns, and
    // once only.
    QCOMPARE(workComplete.count(), 1);
    // Compares the whole file: one sorted line, separated by commas without spaces and ended with
    // CR LF.
    QCOMPARE(QString::fromLatin1(prefix.readConfigFile()),
             QStringLiteral("PlateNames=") + sorted(registered).join(QLatin1Char(','))
                 + QStringLiteral("\r\n"));
    for (const QString &withdrawn : Facts::withdrawnFiles())
        QVERIFY2(!QFile::exists(prefix.native(installation + withdrawn)), qPrintable(withdrawn));
}

QTEST_MAIN(FactsConsistencyTest)
#include "factsconsistencytest.moc"
