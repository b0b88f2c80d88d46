/*
 * Runs the wizard against a prepared Wine prefix (or Windows folders), drives its pages by clicks,
 * keys and resizes, and compares what they show with the controller's signals, the update log and
 * the files left on disk. The usual order is to prepare the prefix, call startWizard(), go on with
 * goToSelection() and click "goButton"; spies and connections are made before that click, because
 * part of the run happens inside it. The progress page stays on the stack under the last page, so
 * its final state can still be read after the run. The test functions share the m_prefix and
 * m_wizard fixtures, and the data functions supply rows to the tests of the same name.
 */
#include "temporaryhome.h"
#include "unprivileged.h"
#include "wizard.h"
#ifndef Q_OS_WIN
#include "prefixfixtures.h"
#endif

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Page flow: what each page shows, queues and writes, from the introduction to the last page.
class PageFlowTest : public WizardTest
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared here, whatever the order of
    // the definitions below. A slot ending in _data is no test: it runs once before its namesake,
    // which then runs once for each row it added.
    void closingDuringTheImportIsHeldAndLogged_data();
    void closingDuringTheImportIsHeldAndLogged();
    void windowKeepsItsMinimumSize();
    void questionsFollowTheWindowsSize_data();
    void questionsFollowTheWindowsSize();
    void eachStepIsToldOnceInOrder_data();
    void eachStepIsToldOnceInOrder();
    void chosenFolderWaitsForContinueAndRevertRestoresTheDefault();
    void nextWhileTheConfirmationIsShownKeepsTheCheckersFolder();
    void catalogueQueuesTheTickedRows_data();
    void catalogueQueuesTheTickedRows();
    void backThenNextTicksEveryRowAgain();
    void wholeImportIntoAnEmptyInstallation_data();
    void wholeImportIntoAnEmptyInstallation();
    void existingFirstPackageAsksFirst_data();
    void existingFirstPackageAsksFirst();
    void failedCopyEndsOnTheFailurePage_data();
    void failedCopyEndsOnTheFailurePage();
    void refusedRunNamesWhatItCouldNotInstall_data();
    void refusedRunNamesWhatItCouldNotInstall();
    void finishQuits_data();
    void finishQuits();
    void importGoesToThePrefixThatHoldsTheInstallation_data();
    void importGoesToThePrefixThatHoldsTheInstallation();

private:
    // Being no slot, this is not run as a test of its own. A failed check in it returns from this
    // function alone, so a caller has to ask QTest::currentTestFailed() before it goes on.
    void verifyInstructionsPage();
};

// Gives an empty string for a null item and for one without an accessible interface, so a
// comparison with the expected text fails instead of crashing.
static QString accessibleText(QQuickItem *item, QAccessible::Text kind)
{
    QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(kind) : QString();
}

// What the progress page has told a screen reader as notifications, in the order it told them.
static QStringList notifications(QQuickItem *page)
{
    QStringList told;
    // Just the page's direct children are searched, not deeper items. The result follows the order
    // of childItems(), in which an item added later comes later.
    const QList<QQuickItem *> children = page->childItems();
    for (QQuickItem *child : children) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        if (accessible && accessible->role() == QAccessible::Notification && child->isVisible())
            told.append(accessible->text(QAccessible::Name));
    }
    return told;
}

// Whether an item lies wholly inside the window.
static bool insideWindow(QQuickItem *item)
{
    // Both rectangles must be in scene coordinates, because an item's own position is relative to
    // its parent. Touching the edge counts as inside: in a window 640 wide, a button from x 590 to
    // 640 passes and one from 600 to 650 does not. The item must already belong to a window.
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return item->isVisible() && QRectF(QPointF(0, 0), item->window()->size()).contains(area);
}

void PageFlowTest::verifyInstructionsPage()
{
    // Shared end check of a successful import. The depth of 4 below is made up of the
    // introduction, the selection, the progress page and this one.
    QQuickItem *page = m_wizard->currentPage();
    QCOMPARE(pageName(page), QStringLiteral("AlmostFinishedPage"));
    // Completion pages go on top of the progress page, which stays beneath.
    QCOMPARE(m_wizard->depth(), 4);
    QVERIFY(m_wizard->pageOnStack(QStringLiteral("ImportProgressPage")));
    const QList<QQuickItem *> pageTexts = texts(page);
    // The count is checked before the texts are read by position, since at() needs a valid index.
    // It also fails if the page gains a further text.
    QCOMPARE(pageTexts.size(), 2);
    QCOMPARE(text(pageTexts.at(0)), QStringLiteral("Installation Complete!"));
    QCOMPARE(pageTexts.at(0)->property("color").value<QColor>(), QColor(Qt::white));
    QCOMPARE(text(pageTexts.at(1)), instructions);
}

// Two values are followed through this test: the field's text, which changes as soon as a folder
// is chosen, and the checker's path, which changes when the question is answered. While the
// overlay shows, the two may differ.
void PageFlowTest::chosenFolderWaitsForContinueAndRevertRestoresTheDefault()
{
    const QString elsewhere = m_prefix->native(QStringLiteral("C:\\Plates Elsewhere"));
    const QString other = m_prefix->native(QStringLiteral("C:\\Other Plates"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(other));
    // What the checker makes of the folder's URL: "file:///" removed, "/" turned into "\".
    const QString elsewhereShown = QUrl::fromLocalFile(elsewhere)
                                       .toString()
                                       .remove(QStringLiteral("file:///"))
                                       .replace(QLatin1Char('/'), QLatin1Char('\\'));
    QVERIFY(startWizard());

    QQuickItem *intro = m_wizard->currentPage();
    QQuickItem *field = Wizard::itemById(intro, "installationPathTextField");
    QQuickItem *overlay = Wizard::itemById(intro, "pathChangeWarning");
    QVERIFY(field && overlay);
    QCOMPARE(text(field), defaultFolder);
    QVERIFY(!overlay->isVisible());

    // Cancelling the chooser changes nothing.
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "changeInstallationPathButton")));
    // The chooser may not exist straight after the click, so the wait tests the pointer before it
    // reads the property.
    QTRY_VERIFY(folderChooser(intro) && folderChooser(intro)->property("visible").toBool());
    QObject *fileDialog = folderChooser(intro);
    // The dialog is known here just as a QObject, so its method is called by name; invokeMethod()
    // returns false if there is none. In the same thread the call is direct, and the next lines
    // can check the result without waiting.
    QVERIFY(QMetaObject::invokeMethod(fileDialog, "reject"));
    QCOMPARE(text(field), defaultFolder);
    QVERIFY(!overlay->isVisible());
    // The keyboard goes back to "Change", not to the field, once the window manager gives the
    // window the keyboard again.
    QQuickItem *change = Wizard::itemById(intro, "changeInstallationPathButton");
    QVERIFY(m_wizard->activate());
    // An item has active focus only while its window is active, which is why activate() comes
    // before each check of this kind.
    QVERIFY(change->hasActiveFocus());

    QVERIFY(chooseFolder(elsewhere));
    QVERIFY(m_wizard->activate());
    QCOMPARE(text(field), elsewhereShown);
    QVERIFY(overlay->isVisible());
    // The overlay has two states: as large as the page while it asks, and 0 x 0 once it is
    // answered. Both the visibility and the size are checked in each.
    QCOMPARE(overlay->size(), intro->size());
    // Choosing a folder is still just a proposal, so the checker must keep its old path until
    // "Continue".
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);

    QVERIFY(m_wizard->click(Wizard::itemById(intro, "acceptButton")));
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), elsewhereShown);
    QCOMPARE(text(field), elsewhereShown);
    QVERIFY(!overlay->isVisible());
    QCOMPARE(overlay->size(), QSizeF(0, 0));
    // A screen reader hears the folder with "Change", which has the keyboard again.
    QVERIFY(change->hasActiveFocus());
    QCOMPARE(accessibleText(change, QAccessible::Description), elsewhereShown);

    // "Revert" goes back to the default even after an earlier "Continue".
    QVERIFY(chooseFolder(other));
    QVERIFY(m_wizard->activate());
    QVERIFY(overlay->isVisible());
    // At this point the checker holds the folder accepted before and the field shows the newly
    // chosen one. Revert has to replace both by the default, not merely undo the last choice.
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));
    QCOMPARE(text(field), defaultFolder);
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);
    QVERIFY(!overlay->isVisible());
    QVERIFY(change->hasActiveFocus());
    QCOMPARE(accessibleText(change, QAccessible::Description), defaultFolder);

    // Once the page has written the field, the field no longer follows the checker.
    m_wizard->currentInstallation->setCurrentInstallationPath(QStringLiteral("D:\\Elsewhere"));
    QCOMPARE(text(field), defaultFolder);

    // Every conversion went to the update log through the main window.
    QVERIFY2(updateLog().contains(QStringLiteral("Windows pathify original: ")
                                  + QUrl::fromLocalFile(elsewhere).toString()
                                  + QStringLiteral("\n pathified: ") + elsewhereShown
                                  + QStringLiteral("\n")),
             qPrintable(updateLog()));
}

// Covers leaving the introduction page with its question unanswered: going on counts as neither
// "Continue" nor "Revert", and the import uses the path that the checker still holds.
void PageFlowTest::nextWhileTheConfirmationIsShownKeepsTheCheckersFolder()
{
    const QString chosen = QStringLiteral("C:\\Chosen");
    QVERIFY(m_prefix->makeInstallation());
    // The chosen folder gets a "Plates" folder too, so that a copy sent there by mistake would
    // succeed and turn up in the last check of this test.
    QVERIFY(QDir().mkpath(m_prefix->native(chosen + QStringLiteral("\\Plates"))));
    QVERIFY(startWizard());
    QQuickItem *intro = m_wizard->currentPage();
    QQuickItem *field = Wizard::itemById(intro, "installationPathTextField");
    QQuickItem *overlay = Wizard::itemById(intro, "pathChangeWarning");

    QVERIFY(chooseFolder(m_prefix->native(chosen)));
    const QString chosenShown = text(field);
    QVERIFY(overlay->isVisible());

    // The overlay dims the page but lets the click through.
    QVERIFY(goToSelection());
    // Moving on has not accepted the folder, although the field showed it at the time of the
    // click.
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);

    // The same introduction page comes back, still asking.
    QVERIFY(m_wizard->clickAndSettle(Wizard::itemById(m_wizard->currentPage(), "backButton")));
    // The pointers are compared, not just the page names: a newly made introduction page would
    // have lost the shown folder and the open question.
    QCOMPARE(m_wizard->currentPage(), intro);
    QCOMPARE(text(field), chosenShown);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), intro->size());

    // The import goes to the checker's folder, not to the one shown in the field.
    QVERIFY(goToSelection());
    // The spy has to exist before the click, because the message is expected during the click and
    // is looked for right after it, without a wait.
    QSignalSpy logged(m_wizard->operationsManager, &FileOperationsController::logText);
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    const QString workingPath
        = QStringLiteral("FileOperationsController set working path: ") + defaultFolder;
    QVERIFY(logged.contains(QVariantList { workingPath }));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    // Four packages are the three of the catalogue and the replacement plate, which is installed
    // with them.
    QCOMPARE(installedPackages().size(), 4);
    QCOMPARE(installedPackages(chosen), QStringList());
}

void PageFlowTest::catalogueQueuesTheTickedRows_data()
{
    // The first column lists the rows whose labels are clicked, in order, the second the rows that
    // must still be ticked afterwards. Each row starts ticked and a click toggles it, so clicking
    // row 0 twice leaves it ticked, while one click on row 1 leaves 0 and 2.
    QTest::addColumn<QList<int>>("labelClicks");
    QTest::addColumn<QList<int>>("queued");

    QTest::newRow("all rows") << QList<int>() << QList<int> { 0, 1, 2 };
    QTest::newRow("second row unticked by its label") << QList<int> { 1 } << QList<int> { 0, 2 };
    QTest::newRow("label clicked twice") << QList<int> { 0, 0 } << QList<int> { 0, 1, 2 };
    QTest::newRow("none") << QList<int> { 0, 1, 2 } << QList<int>();
}

void PageFlowTest::catalogueQueuesTheTickedRows()
{
    QFETCH(QList<int>, labelClicks);
    QFETCH(QList<int>, queued);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QQuickItem *page = m_wizard->currentPage();
    // byId() returns a plain object, so the cast is needed to reach the model's functions and
    // gives null for another type.
    auto *model = qobject_cast<QAbstractListModel *>(Wizard::byId(page, "availablePlates"));
    QVERIFY(model);
    QCOMPARE(model->rowCount(), catalogue.size());
    // QML sees roles by name but data() takes a number, so the number is looked up from the name;
    // -1 stands for a name that the model does not have.
    const int dataEnable = model->roleNames().key("dataEnable", -1);

    for (int row : qAsConst(labelClicks))
        QVERIFY(m_wizard->click(rowLabel(catalogue.at(row).name)));
    // All rows are compared, not just the clicked ones, so a click that changed a neighbouring row
    // would be noticed. The check box and the model's role must agree, since one is what the user
    // sees and the other what the model holds.
    for (int row = 0; row < catalogue.size(); ++row) {
        QQuickItem *label = rowLabel(catalogue.at(row).name);
        QVERIFY2(label, qPrintable(catalogue.at(row).name));
        QObject *checkBox = Wizard::byId(label, "checkBox");
        QCOMPARE(checkBox->property("checked").toBool(), queued.contains(row));
        QCOMPARE(model->data(model->index(row), dataEnable).toBool(), queued.contains(row));
    }

    // Every call into the controller, in order, up to the start of the run.
    QStringList calls;
    // Both connections append to the same list, and their functions run inside the emitting call.
    // That keeps log messages and changes of the total in the order in which they happened, which
    // two separate spies would not show.
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) { calls.append(message); });
    connect(m_wizard->operationsManager, &FileOperationsController::totalOperationsChanged, this,
            [&](int total) { calls.append(QStringLiteral("totalOperations %1").arg(total)); });
    QVERIFY(m_wizard->click(Wizard::itemById(page, "goButton")));

    // Each ticked row adds two entries, addFile and then addEnableText, and the entries that start
    // the run follow once. With rows 0 and 2 queued on Linux that makes four entries, then the
    // working path, the Wine prefix, "totalOperations 3" and "::upgradeFiles": eight in all.
    QStringList expectedCalls;
    QStringList expectedPackages;
    for (int row : qAsConst(queued)) {
        const Plate &plate = catalogue.at(row);
        expectedCalls << QStringLiteral("::addFile fn, qrcpath:\n") + plate.queuedName()
                + QStringLiteral("\n") + plate.packageResource()
                      << QStringLiteral("::addEnableText ") + plate.enableText;
        expectedPackages << packageName(plate.model);
    }
    expectedCalls << QStringLiteral("FileOperationsController set working path: ") + defaultFolder;
#ifndef Q_OS_WIN
    expectedCalls << QStringLiteral("Wine prefix: ") + m_prefix->path();
#endif
    // The one added is the final operation, which runs even when no row is ticked; "none"
    // therefore expects a total of 1.
    expectedCalls << QStringLiteral("totalOperations %1").arg(queued.size() + 1)
                  << QStringLiteral("::upgradeFiles");
    // The run goes on after its start and logs more, so the list is cut just behind
    // "::upgradeFiles". If that entry did not come, indexOf() would give -1, the cut list would be
    // empty and the comparison would fail.
    QCOMPARE(calls.mid(0, calls.indexOf(QStringLiteral("::upgradeFiles")) + 1), expectedCalls);

    // With nothing queued the run ends while the progress page is still being pushed.
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(m_wizard->depth(), 4);
    // The progress page beneath last showed the final operation.
    QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    const int total = queued.size() + 1;
    QCOMPARE(text(Wizard::byId(progress, "operationText")), finalizing);
    // A single arg() replaces both places marked %1, so a total of 3 gives "3 / 3".
    QCOMPARE(text(Wizard::byId(progress, "progressLabel")), QStringLiteral("%1 / %1").arg(total));
    // The bar counts the operations finished before the one shown. With three rows queued the
    // label reads "4 / 4" while the bar stands at 0.75; with none it reads "1 / 1" and the bar
    // stands at 0.
    QCOMPARE(Wizard::byId(progress, "progressBar")->property("value").toDouble(),
             double(total - 1) / total);
    // The replacement plate is expected in every case, even with nothing ticked. Sorting puts the
    // expected names in the order in which installedPackages() lists them.
    expectedPackages << Facts::replacementPlate().packageFile;
    expectedPackages.sort();
    QCOMPARE(installedPackages(), expectedPackages);
}

// Unticked rows are not remembered when the selection page is left with Back. No import is started
// here, so no installation has to be made first.
void PageFlowTest::backThenNextTicksEveryRowAgain()
{
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QQuickItem *first = m_wizard->currentPage();
    QVERIFY(m_wizard->click(rowLabel(catalogue.at(0).name)));
    QVERIFY(m_wizard->click(rowLabel(catalogue.at(2).name)));
    // Shows that the clicks did untick a row. Without this, the checks at the end would also pass
    // if clicking had no effect.
    QVERIFY(
        !Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox")->property("checked").toBool());

    QVERIFY(m_wizard->clickAndSettle(Wizard::itemById(first, "backButton")));
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("IntroPage"));
    // Depth 1 means that Back took the selection page off the stack instead of putting another
    // page on top of it.
    QCOMPARE(m_wizard->depth(), 1);
    QVERIFY(goToSelection());

    // The model is looked up again on the page that is now current. Pointers into the earlier
    // selection page are not used any more, since a page taken off the stack can be destroyed.
    auto *model = qobject_cast<QAbstractListModel *>(
        Wizard::byId(m_wizard->currentPage(), "availablePlates"));
    const int dataEnable = model->roleNames().key("dataEnable", -1);
    for (int row = 0; row < catalogue.size(); ++row) {
        QObject *checkBox = Wizard::byId(rowLabel(catalogue.at(row).name), "checkBox");
        QVERIFY2(checkBox && checkBox->property("checked").toBool(),
                 qPrintable(catalogue.at(row).name));
        QVERIFY(model->data(model->index(row), dataEnable).toBool());
    }
}

void PageFlowTest::wholeImportIntoAnEmptyInstallation_data()
{
    QTest::addColumn<bool>("withConfigFile");

    QTest::newRow("configuration file updated") << true;
    // Without a configuration file the packages are still copied and the same last page appears;
    // the difference is which signal ends the run.
    QTest::newRow("configuration file missing") << false;
}

void PageFlowTest::wholeImportIntoAnEmptyInstallation()
{
    QFETCH(bool, withConfigFile);

    QVERIFY(m_prefix->makeInstallation());
    // The list starts empty and the lines end in CR LF. The line expected after the import
    // therefore holds just the newly registered names, with the same line end.
    if (withConfigFile)
        QVERIFY(m_prefix->writeConfigFile("[General]\r\nPlateNames=\r\nUnits=mm\r\n"));
    QVERIFY(startWizard());
    QVERIFY(goToSelection());

    // What the progress page shows whenever the controller examines a file or starts the final
    // operation. Everything that happens between two of these moments happens without a repaint.
    QStringList shown;
    QStringList messages;
    auto *operations = m_wizard->operationsManager;
    auto *checker = m_wizard->currentInstallation;
    // This runs inside the controller's emit, so the page is read at the very moment of the
    // message. All messages are kept for the comparison with the log, but just the two kinds named
    // below take a sample of the page: one for each file and one for the final operation.
    connect(operations, &FileOperationsController::logText, this, [&](const QString &message) {
        messages.append(message);
        if (!message.startsWith(QLatin1String("Does file Exist: "))
            && message != QLatin1String("looking for config file"))
            return;
        QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
        shown.append(QStringLiteral("%1 | %2 | %3")
                         .arg(text(Wizard::byId(page, "operationText")),
                              text(Wizard::byId(page, "progressLabel")))
                         .arg(Wizard::byId(page, "progressBar")->property("value").toDouble()));
    });
    connect(checker, &CurrentInstallationChecker::logText, this,
            [&](const QString &message) { messages.append(message); });
    // The spies tell the two endings apart: a run that updates the configuration file emits
    // workComplete, one that finds none emits couldNotFindVexaConfig. The checks below allow
    // exactly one of them, once.
    QSignalSpy workComplete(operations, &FileOperationsController::workComplete);
    QSignalSpy configNotFound(operations, &FileOperationsController::couldNotFindVexaConfig);

    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));

    // Each entry is the state at the start of an operation, so the bar is one step behind the
    // label: operation n of 4 shows (n - 1) / 4, which is 0.25 for "2 / 4".
    QCOMPARE(shown,
             QStringList({ QStringLiteral("Copying: ") + catalogue.at(0).queuedName()
                               + QStringLiteral(" | 1 / 4 | 0"),
                           QStringLiteral("Copying: ") + catalogue.at(1).queuedName()
                               + QStringLiteral(" | 2 / 4 | 0.25"),
                           QStringLiteral("Copying: ") + catalogue.at(2).queuedName()
                               + QStringLiteral(" | 3 / 4 | 0.5"),
                           finalizing + QStringLiteral(" | 4 / 4 | 0.75") }));
    QCOMPARE(workComplete.count(), withConfigFile ? 1 : 0);
    QCOMPARE(configNotFound.count(), withConfigFile ? 0 : 1);
    verifyInstructionsPage();
    // A failed check in verifyInstructionsPage() has left just that function; without this line
    // the test would carry on after the failure.
    if (QTest::currentTestFailed())
        return;
    QStringList packages = { Facts::replacementPlate().packageFile };
    QStringList registered = { Facts::replacementPlate().enableText };
    for (const Plate &plate : catalogue) {
        packages << plate.packageFile;
        registered << plate.enableText;
    }
    // Packages and registered names are sorted separately, as each list is compared with something
    // ordered by its own text: the folder listing and the comma-separated PlateNames line.
    packages.sort();
    registered.sort();
    QCOMPARE(installedPackages(), packages);
    // queuedName() begins below the installation folder, so appending it to the folder gives the
    // full Windows path, which native() turns into one that QFile can open. The bytes are then
    // compared with the built-in resource, because a right name alone would not show a complete
    // copy.
    QFile installed(m_prefix->native(defaultFolder + queuedName(catalogue.at(1).model)));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QVERIFY(installed.readAll()
            == resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                               + packageName(catalogue.at(1).model)));
    // The searched text runs from "PlateNames=" to the line end, so an additional, repeated or
    // misplaced name anywhere in the list makes the check fail.
    if (withConfigFile) {
        QVERIFY2(m_prefix->readConfigFile().contains((QStringLiteral("PlateNames=")
                                                      + registered.join(QLatin1Char(','))
                                                      + QStringLiteral("\r\n"))
                                                         .toLatin1()),
                 m_prefix->readConfigFile().constData());
    }

    // Every message of both logic objects reached the update log, one line each, in order, after
    // the writer's own start entry.
    QVERIFY(!messages.isEmpty());
    QVERIFY2(updateLog().endsWith(QStringLiteral("Log file init...\n")
                                  + messages.join(QLatin1Char('\n')) + QLatin1Char('\n')),
             qPrintable(updateLog()));
}

void PageFlowTest::existingFirstPackageAsksFirst_data()
{
    // The column holds the id of the button to click: "Continue" is acceptButton and "Skip" is
    // revertButton, the same ids as in the folder question.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("Continue replaces") << QStringLiteral("acceptButton") << true;
    QTest::newRow("Skip keeps") << QStringLiteral("revertButton") << false;
}

void PageFlowTest::existingFirstPackageAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaced);

    QVERIFY(m_prefix->makeInstallation());
    const QString existing = m_prefix->native(defaultFolder + queuedName(catalogue.at(0).model));
    {
        // The braces close the file before the wizard starts, so its content is on disk and no
        // handle stays open when the import wants to replace it.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("an earlier release") > 0);
    }
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));

    // The question comes while the page is still being opened.
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QVERIFY(page);
    QVERIFY(m_wizard->settle());
    // After the page has settled the run must still be on the progress page: the question has
    // neither been answered by the opening of the page nor been covered by another one.
    QCOMPARE(m_wizard->currentPage(), page);
    QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), page->size());
    QCOMPARE(text(Wizard::byId(page, "errorText")),
             QStringLiteral(
                 "An existing file name already exists for %1, overwriting may cause any custom "
                 "loading protocols to be deleted. Would you like to continue or skip?")
                 .arg(catalogue.at(0).queuedName()));
    QCOMPARE(text(Wizard::byId(page, "progressLabel")), QStringLiteral("1 / 4"));

    // The run waits for the answer.
    QTest::qWait(500);
    QVERIFY(overlay->isVisible());
    // The controller counts from 0 and the label from 1, so operation 0 is what the page calls "1
    // / 4". An unchanged number after the half second shows that the run is really waiting.
    QCOMPARE(m_wizard->operationsManager->currentOperation(), 0);

    // The temporary byte array behind constData() lives until the end of the whole statement, so
    // the pointer stays valid during the call.
    QVERIFY(m_wizard->click(Wizard::itemById(page, answer.toLatin1().constData())));
    QVERIFY(!overlay->isVisible());
    QCOMPARE(overlay->size(), QSizeF(0, 0));
    // Answered either way, the line moves on at once.
    QCOMPARE(text(Wizard::byId(page, "operationText")),
             QStringLiteral("Copying: ") + catalogue.at(1).queuedName());
    QCOMPARE(text(Wizard::byId(page, "progressLabel")), QStringLiteral("2 / 4"));

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's content decides the result, since both answers leave a file of the same name:
    // either the bytes of the resource or the text written at the start.
    const QByteArray content = file.readAll();
    if (replaced)
        QVERIFY(content
                == resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                                   + packageName(catalogue.at(0).model)));
    else
        QCOMPARE(content, QByteArray("an earlier release"));
}

void PageFlowTest::failedCopyEndsOnTheFailurePage_data()
{
    QTest::addColumn<int>("failingRow");

    // Without a "Plates" folder the first copy fails while the progress page is being pushed.
    QTest::newRow("first package") << 0;
    // A folder in the package's place can be neither removed nor replaced.
    QTest::newRow("second package") << 1;
}

void PageFlowTest::failedCopyEndsOnTheFailurePage()
{
    // On Linux the wizard never needs administrator rights; the prefix's owner does it.
#ifdef Q_OS_WIN
    const QString failureAdvice = QStringLiteral("please try again as administrator.");
#else
    const QString failureAdvice
        = QStringLiteral("please check that you own the Wine prefix and try again.");
#endif
    QFETCH(int, failingRow);

    // Kept in a variable because the same bytes are compared at the end: a failed run must leave
    // the configuration file as it was.
    const QByteArray config = "PlateNames=\r\n";
    QVERIFY(m_prefix->writeConfigFile(config));
    // Making "Help" creates the installation folder without a "Plates" folder in it, so the first
    // copy has nowhere to go. In the other case the installation is complete and a folder takes
    // the place that the second package needs.
    if (failingRow == 0) {
        QVERIFY(QDir().mkpath(m_prefix->native(defaultFolder + QStringLiteral("\\Help"))));
    } else {
        QVERIFY(m_prefix->makeInstallation());
        QVERIFY(QDir().mkpath(
            m_prefix->native(defaultFolder + queuedName(catalogue.at(failingRow).model))));
    }
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QSignalSpy failed(m_wizard->operationsManager, &FileOperationsController::installationFail);
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));

    // A folder at the package's path counts as an existing file, so the overwrite question comes
    // first, at step 2 of 4, and the copy fails after "Continue". In the first case nothing is in
    // the way and no question is asked.
    if (failingRow == 1) {
        QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
        QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
        QTRY_VERIFY(overlay->isVisible());
        QCOMPARE(text(Wizard::byId(page, "progressLabel")), QStringLiteral("2 / 4"));
        QVERIFY(m_wizard->settle());
        QVERIFY(m_wizard->click(Wizard::itemById(page, "acceptButton")));
    }

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
    // The run stops at the first failure, so the signal comes once and not again for the packages
    // left in the queue.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(m_wizard->depth(), 4);
    const QList<QQuickItem *> pageTexts = texts(m_wizard->currentPage());
    QCOMPARE(pageTexts.size(), 2);
    QCOMPARE(text(pageTexts.at(0)), QStringLiteral("Installation Failed..."));
    QCOMPARE(pageTexts.at(0)->property("color").value<QColor>(), QColor(Qt::red));
    QCOMPARE(text(pageTexts.at(1)),
             QStringLiteral("Installation failed to install: ")
                 + queuedName(catalogue.at(failingRow).model)
                 + QStringLiteral(". Installation aborted, ") + failureAdvice);
    QCOMPARE(pageTexts.at(1)->property("color").value<QColor>(), QColor(Qt::white));

    // Nothing more happens after the failure.
    QTest::qWait(700);
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
    // In the second case the first package had already been copied, yet it is not registered:
    // names are not written to the file when the run fails.
    QCOMPARE(m_prefix->readConfigFile(), config);
}

void PageFlowTest::refusedRunNamesWhatItCouldNotInstall_data()
{
    QTest::addColumn<QList<int>>("labelClicks");
    QTest::addColumn<bool>("namesTheFolder");

    // With the plates ticked the message names row 0, the first in the queue. With all three rows
    // clicked off the queue is empty, and the installation folder is named in its place.
    QTest::newRow("plates ticked") << QList<int>() << false;
    QTest::newRow("no plate ticked") << QList<int> { 0, 1, 2 } << true;
}

// A run into a Wine prefix of another user's, as "sudo -E" starts one, writes nothing and ends on
// the failure page, which names the first package it did not install, or the installation folder
// where no plate was ticked: never the progress page's "Finalizing installation...".
void PageFlowTest::refusedRunNamesWhatItCouldNotInstall()
{
    QFETCH(QList<int>, labelClicks);
    QFETCH(bool, namesTheFolder);
#ifdef Q_OS_WIN
    QSKIP("Windows has no Wine prefix to refuse");
#else
    // Handing files to another user takes root's rights, so an ordinary user's run skips this
    // test. QSKIP leaves the function at once.
    if (!Unprivileged::isRoot())
        QSKIP("Only root can make a prefix that another user owns");

    QVERIFY(m_prefix->makeInstallation());
    // The owner changes after the installation has been made and before the wizard starts, so the
    // refusal concerns a prefix that is otherwise complete.
    QVERIFY(PrefixFixtures::giveToNobody(m_prefix->path()));
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    for (int row : qAsConst(labelClicks))
        QVERIFY(m_wizard->click(rowLabel(catalogue.at(row).name)));
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
    const QList<QQuickItem *> pageTexts = texts(m_wizard->currentPage());
    QCOMPARE(pageTexts.size(), 2);
    QCOMPARE(text(pageTexts.at(1)),
             QStringLiteral("Installation failed to install: ")
                 + (namesTheFolder ? defaultFolder : queuedName(catalogue.at(0).model))
                 + QStringLiteral(". Installation aborted, please check that you own the Wine "
                                  "prefix and try again."));
    // Not even the replacement plate may be there, although it is installed without being ticked.
    QVERIFY(installedPackages().isEmpty());
#endif
}

void PageFlowTest::finishQuits_data()
{
    // The name is that of the page's QML file without its extension, and the same name is compared
    // with the current page after the push.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("key"); // 0: a click

    QTest::newRow("completion page with instructions") << QStringLiteral("AlmostFinishedPage") << 0;
    QTest::newRow("failure page") << QStringLiteral("FinishWithFailures") << 0;
    QTest::newRow("plain completion page") << QStringLiteral("FinishPage") << 0;
    // The keyboard is on "Finish" when the page opens.
    QTest::newRow("completion page with instructions, Return")
        << QStringLiteral("AlmostFinishedPage") << int(Qt::Key_Return);
    QTest::newRow("failure page, Space")
        << QStringLiteral("FinishWithFailures") << int(Qt::Key_Space);
}

void PageFlowTest::finishQuits()
{
    QFETCH(QString, page);
    QFETCH(int, key);

    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    // The page is pushed directly onto the stack, so the way "Finish" works can be tested on each
    // last page without running an import that ends there.
    m_wizard->evaluate(QStringLiteral("stackView.push(\"%1.qml\")").arg(page));
    QVERIFY(m_wizard->settle());
    QCOMPARE(pageName(m_wizard->currentPage()), page);
    // The button is found by its label, so one search serves all three pages.
    QQuickItem *finish = findItem(m_wizard->currentPage(), [](QQuickItem *item) {
        return item->property("text").toString() == QLatin1String("Finish");
    });
    QVERIFY(finish);

    QSignalSpy quit(&m_wizard->engine(), &QQmlEngine::quit);
    // The engine turns Qt.quit() into the application's quit, which ends the event loop with 0.
    QTimer::singleShot(0, this, [&] {
        // This runs as an event once exec() below has started. Clicking earlier would ask for the
        // quit while no event loop runs; the request would have no effect, and exec() would go on
        // until the guard ends it.
        if (key)
            m_wizard->key(Qt::Key(key));
        else
            m_wizard->click(finish);
    });
    // If nothing quits within ten seconds, exec() returns 1 and the comparison fails, instead of
    // the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QCOMPARE(QGuiApplication::exec(), 0);
    QCOMPARE(quit.count(), 1);
}

void PageFlowTest::importGoesToThePrefixThatHoldsTheInstallation_data()
{
    // Prefixes below a temporary home, without $WINEPREFIX: "+" in front holds an installation,
    // and "|profile" after names the Windows profile if it is not the Wine user's own. Each has a
    // VEXA2.ini of its own.
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QString>("chosen"); // the prefix whose installation "Change" picks, if any
    QTest::addColumn<QString>("expected");

    const QString bottle = QStringLiteral(".local/share/bottles/bottles/VEXA");
    const QString playOnLinux = QStringLiteral(".PlayOnLinux/wineprefix/VEXA2");
    // Here "~/.wine" exists but holds no installation, so the expected prefix is the bottle
    // without any choice by the user. An empty "chosen" means that "Change" is not used.
    QTest::newRow("only a bottle holds it, found at start")
        << QStringList { QStringLiteral(".wine"), QLatin1Char('+') + bottle } << QString()
        << bottle;
    QTest::newRow("~/.wine holds an old one, another prefix chosen with Change")
        << QStringList { QStringLiteral("+.wine"), QLatin1Char('+') + bottle } << bottle << bottle;
    QTest::newRow("several front ends hold one, Change picks one")
        << QStringList { QLatin1Char('+') + bottle, QLatin1Char('+') + playOnLinux } << playOnLinux
        << playOnLinux;
    QTest::newRow("a CrossOver bottle, found at start")
        << QStringList { QStringLiteral(".wine"), QStringLiteral("+.cxoffice/VEXA2|crossover") }
        << QString() << QStringLiteral(".cxoffice/VEXA2");
}

void PageFlowTest::importGoesToThePrefixThatHoldsTheInstallation()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
#ifdef Q_OS_WIN
    QSKIP("Windows has no Wine prefixes to choose from");
#endif

    // The temporary home must be filled before startWizard(), as some rows expect the installation
    // to be found at start, and it must live until the files have been read at the end.
    TemporaryHome home;
    QVERIFY(home.isValid());
    // Each prefix starts with the same content, which already registers one package. Any
    // difference afterwards tells which prefix the import wrote to.
    const QByteArray before
        = "[General]\r\nPlateNames=Z27X-09 - Custom/Manifold KR/Z27X-09.PlateDefinition\r\n";
    QMap<QString, QString> configFiles; // by prefix
    // The loop takes a copy of each string because the markers are cut from it.
    // "+.cxoffice/VEXA2|crossover" first loses its "+", then yields the profile "crossover" and
    // last the prefix ".cxoffice/VEXA2". The profile has to be read before the prefix is cut at
    // the bar.
    for (QString prefix : prefixes) {
        const bool holds = prefix.startsWith(QLatin1Char('+'));
        prefix.remove(0, holds ? 1 : 0);
        const QString profile = prefix.section(QLatin1Char('|'), 1);
        prefix = prefix.section(QLatin1Char('|'), 0, 0);
        const QString folder = home.filePath(prefix);
        QVERIFY(TemporaryHome::makePrefix(folder));
        if (holds)
            QVERIFY(TemporaryHome::makeInstallation(folder));
        if (profile.isEmpty()) {
            QVERIFY(TemporaryHome::writeConfigFile(folder, before));
            // The key is the prefix without its markers, the same form as in the "expected"
            // column, so the two can be compared below.
            configFiles.insert(prefix, TemporaryHome::configFile(folder));
        } else {
            QVERIFY(TemporaryHome::makeProfile(folder, profile));
            QVERIFY(TemporaryHome::writeConfigFile(folder, profile, before));
            configFiles.insert(prefix, TemporaryHome::configFile(folder, profile));
        }
    }

    QVERIFY(startWizard());
    // The field shows the same Windows path whichever prefix was found, so it cannot tell them
    // apart; the log and the files have to.
    QCOMPARE(text(Wizard::itemById(m_wizard->currentPage(), "installationPathTextField")),
             defaultFolder);
    // The choice has to be accepted as well, because a folder left in the open question would not
    // reach the checker.
    if (!chosen.isEmpty()) {
        // As a user gets there in the chooser: through the prefix's drive_c.
        QVERIFY(chooseFolder(home.filePath(chosen)
                             + QStringLiteral("/drive_c/Program Files (x86)/QNT Veridalis/"
                                              "Tessaron/VEXA2")));
        QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "acceptButton")));
    }
    QVERIFY(goToSelection());
    QSignalSpy workComplete(m_wizard->operationsManager, &FileOperationsController::workComplete);
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(workComplete.count(), 1);

    // The log names the prefix, and otherwise speaks Windows paths, whichever prefix they
    // resolved in.
    QVERIFY2(updateLog().contains(QStringLiteral("\nWine prefix: ") + home.filePath(expected)
                                  + QStringLiteral("\n")),
             qPrintable(updateLog()));
    QVERIFY2(updateLog().contains(QStringLiteral("\nVexa file: ")
                                  + TemporaryWinePrefix::configFile() + QStringLiteral("\n")),
             qPrintable(updateLog()));

    // All prefixes are examined, not just the expected one: the import must land in one of them
    // and leave the others as they were.
    for (auto it = configFiles.cbegin(); it != configFiles.cend(); ++it) {
        const QString &prefix = it.key();
        QFile config(it.value());
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray content = config.readAll();
        // For a prefix without an installation the folder does not exist, and entryList() then
        // gives an empty list, which is what the check for untouched prefixes expects.
        const QStringList packages
            = QDir(TemporaryHome::installation(home.filePath(prefix)) + QStringLiteral("/Plates"))
                  .entryList(QDir::Files, QDir::Name);
        if (prefix == expected) {
            QCOMPARE(packages.size(), 4);
            // D27W-01 sorts first.
            QVERIFY2(content.contains((QStringLiteral("PlateNames=") + catalogue.at(2).enableText
                                       + QLatin1Char(','))
                                          .toLatin1()),
                     content.constData());
        } else {
            QVERIFY2(packages.isEmpty(), qPrintable(prefix));
            // Compared byte for byte, so even a rewrite that changed just the line ends would
            // fail.
            QVERIFY2(content == before, qPrintable(prefix));
        }
    }
}

void PageFlowTest::closingDuringTheImportIsHeldAndLogged_data()
{
    QTest::addColumn<bool>("atTheQuestion"); // else between two copies

    QTest::newRow("at the overwrite question") << true;
    QTest::newRow("between two copies") << false;
}

// Closed while the import runs, the window stays open, as an installer's does, so that no run
// ends with packages copied but not registered; the update log records the request. Once the last
// page shows, the window closes.
void PageFlowTest::closingDuringTheImportIsHeldAndLogged()
{
    QFETCH(bool, atTheQuestion);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(m_prefix->writeConfigFile("PlateNames=\r\n"));
    // The existing package is that of row 1, so when the question appears one package has already
    // been copied and none is registered yet.
    if (atTheQuestion)
        QVERIFY(writePackage(1, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QSignalSpy copied(m_wizard->operationsManager, &FileOperationsController::nextFile);
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QQuickItem *question = Wizard::itemById(page, "overWriteWarning");
    if (atTheQuestion) {
        QTRY_VERIFY(question->isVisible());
        QVERIFY(m_wizard->settle());
    } else {
        // One nextFile signal means that the first copy is done and further ones are still to
        // come, which puts the close request below in the middle of the run.
        QTRY_COMPARE(copied.count(), 1);
    }

    // QWindow::close() returns false when the window refuses the close event. The visibility is
    // checked as well, since the window has to stay on screen and not merely exist.
    QVERIFY(!m_wizard->window->close());
    QVERIFY(m_wizard->window->isVisible());
    // Said on the page and to a screen reader, as well as in the log.
    const QString stillRunning
        = QStringLiteral("The import is still running. The window closes when it has ended.");
    QQuickItem *refused = Wizard::itemById(page, "closeRefusedText");
    QVERIFY(refused && refused->isVisible());
    QCOMPARE(text(refused), stillRunning);
    QCOMPARE(notifications(page).count(stillRunning), 1);
    // The line breaks at both ends make the search match a whole log line, not a part of a longer
    // one.
    const QString held = QStringLiteral(
        "\nClose requested during the import: the window stays open until the import has ended\n");
    QVERIFY2(updateLog().contains(held), qPrintable(updateLog()));
    if (atTheQuestion) {
        QVERIFY(question->isVisible());
        // The refused close has not answered the question, so the run is still waiting and can end
        // only after this click.
        QVERIFY(m_wizard->click(Wizard::itemById(page, "acceptButton")));
    }
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(installedPackages().size(), 4);
    // This name belongs to the last catalogue row, so finding it in the file shows that the run
    // went on to register its packages after the refusal.
    QVERIFY2(m_prefix->readConfigFile().contains(catalogue.at(2).enableText.toLatin1()),
             m_prefix->readConfigFile().constData());
    QCOMPARE(updateLog().count(held), 1);

    QVERIFY(m_wizard->window->close());
    QVERIFY(!m_wizard->window->isVisible());
    // The second close is accepted and adds no entry: the count stays at the one from the refused
    // request.
    QCOMPARE(updateLog().count(held), 1);
}

// Smaller than its layout, the window would hide controls that still take the keyboard.
void PageFlowTest::windowKeepsItsMinimumSize()
{
    QVERIFY(startWizard());
    QCOMPARE(m_wizard->window->minimumSize(), QSize(640, 375));
    m_wizard->window->resize(320, 180);
    // The window system may answer a resize later, so the size is waited for and not read at once.
    QTRY_COMPARE(m_wizard->window->size(), QSize(640, 375));
}

void PageFlowTest::questionsFollowTheWindowsSize_data()
{
    // The second column is the window's size when the question opens, the third the size it
    // changes to while the question shows.
    QTest::addColumn<bool>("overwrite"); // else the folder question
    QTest::addColumn<QSize>("shownAt");
    QTest::addColumn<QSize>("then");

    QTest::newRow("folder question, maximised") << false << QSize(640, 375) << QSize(1024, 768);
    QTest::newRow("folder question, restored") << false << QSize(1024, 768) << QSize(640, 375);
    QTest::newRow("overwrite question, maximised") << true << QSize(640, 375) << QSize(1024, 768);
    QTest::newRow("overwrite question, restored") << true << QSize(1024, 768) << QSize(640, 375);
    // Just the width changes here, so a question that followed the page's height but not its width
    // would be caught.
    QTest::newRow("overwrite question, made wider") << true << QSize(640, 375) << QSize(900, 375);
}

// A question covers the page at the page's size whatever happens to the window while it shows,
// and its buttons stay inside the window, where Return answers the one that has the keyboard.
void PageFlowTest::questionsFollowTheWindowsSize()
{
    QFETCH(bool, overwrite);
    QFETCH(QSize, shownAt);
    QFETCH(QSize, then);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(m_prefix->writeConfigFile("PlateNames=\r\n"));
    // The package of row 0 makes the question come with the first file.
    if (overwrite)
        QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    // The window gets its first size before the question opens, so that the question is laid out
    // for that size and has to follow a real change later.
    m_wizard->window->resize(shownAt);
    QTRY_COMPARE(m_wizard->window->size(), shownAt);

    QQuickItem *page = m_wizard->currentPage();
    if (overwrite) {
        QVERIFY(goToSelection());
        QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
        page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    } else {
        QVERIFY(chooseFolder(m_prefix->native(QStringLiteral("C:\\users"))));
        QVERIFY(m_wizard->activate());
    }
    QQuickItem *question
        = Wizard::itemById(page, overwrite ? "overWriteWarning" : "pathChangeWarning");
    QTRY_VERIFY(question->isVisible());
    QVERIFY(m_wizard->settle());
    // The buttons are searched inside the question, not in the whole page, so both kinds of
    // question can be handled by the same lines.
    QQuickItem *accept = Wizard::itemById(question, "acceptButton");
    QQuickItem *reject = Wizard::itemById(question, "revertButton");

    // The window goes to the new size, back to the first and to the new one again, so both
    // directions are covered by each row.
    for (const QSize &size : { then, shownAt, then }) {
        m_wizard->window->resize(size);
        QTRY_COMPARE(m_wizard->window->size(), size);
        // The page keeps 15 px from the window's edges.
        QTRY_COMPARE(page->width(), qreal(size.width() - 30));
        QCOMPARE(question->size(), page->size());
        QVERIFY2(insideWindow(accept) && insideWindow(reject),
                 qPrintable(QStringLiteral("at %1 x %2").arg(size.width()).arg(size.height())));
        // The keyboard has to stay on the accept button through each resize, because the Return
        // key sent after the loop goes to whatever holds it.
        QVERIFY(accept->hasActiveFocus());
    }

    m_wizard->key(Qt::Key_Return);
    QTRY_VERIFY(!question->isVisible());
    if (overwrite) {
        QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
        // Leaving the question does not say which button was pressed, since skipping would also
        // reach the last page; the logged answer does.
        QVERIFY(updateLog().contains(QStringLiteral("shouldOverwrite: true")));
    } else {
        // Once the question is answered, the field and the checker must name the same folder
        // again.
        QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(),
                 text(Wizard::itemById(page, "installationPathTextField")));
    }
}

void PageFlowTest::eachStepIsToldOnceInOrder_data()
{
    // The rows whose packages are already there, in catalogue order, because the questions come in
    // that order and the test answers them by position.
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<bool>("replace"); // the answer to each question
    QTest::addColumn<QStringList>("told");

    // Rows count from 0 and the announcement from 1, so row 2 gives "3 of 4".
    const auto copying = [](int row) {
        return QStringLiteral("Copying: %1, %2 of 4")
            .arg(queuedName(catalogue.at(row).model))
            .arg(row + 1);
    };
    const QString last = finalizing + QStringLiteral(", 4 of 4");
    QTest::newRow("fresh installation")
        << QList<int>() << true << QStringList { copying(0), copying(1), copying(2), last };
    QTest::newRow("first there, replaced")
        << QList<int> { 0 } << true << QStringList { copying(1), copying(2), last };
    // The skipped file keeps its number: the lines go from "1 of 4" to "3 of 4", and the total
    // stays at 4.
    QTest::newRow("second there, skipped")
        << QList<int> { 1 } << false << QStringList { copying(0), copying(2), last };
    QTest::newRow("first and last there, skipped")
        << QList<int> { 0, 2 } << false << QStringList { copying(1), last };
}

// Every step of an import is told to a screen reader once, in order, from the first one, and a
// file that is asked about is told by its question instead of a "Copying" line.
void PageFlowTest::eachStepIsToldOnceInOrder()
{
    QFETCH(QList<int>, existing);
    QFETCH(bool, replace);
    QFETCH(QStringList, told);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(m_prefix->writeConfigFile("PlateNames=\r\n"));
    for (int row : existing)
        QVERIFY(writePackage(row, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QQuickItem *question = Wizard::itemById(page, "overWriteWarning");
    // One round for each existing file. The question disappears as soon as it is answered, so the
    // wait in the next round catches the next question and not the previous one.
    for (int asked = 0; asked < existing.size(); ++asked) {
        QTRY_VERIFY(question->isVisible());
        const QStringList before = notifications(page);
        const QString file = queuedName(catalogue.at(existing.at(asked)).model);
        // The list is empty when the first file is the one asked about, and constLast() must not
        // be called on an empty list, hence the order of the two conditions.
        QVERIFY2(before.isEmpty() || !before.constLast().contains(file),
                 qPrintable(before.join(QLatin1Char('\n'))));
        QVERIFY(m_wizard->settle());
        QVERIFY(m_wizard->click(Wizard::itemById(page, replace ? "acceptButton" : "revertButton")));
    }
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    // The whole lists are compared, so a step that is told twice, left out or told out of order
    // fails.
    QCOMPARE(notifications(page), told);
}

// The generated main() creates the application and runs the slots without starting an event loop,
// which is why finishQuits() can start one of its own. The moc file is included at the end because
// the class with Q_OBJECT is defined in this source file and has to be complete before it.
QTEST_MAIN(PageFlowTest)
#include "pageflowtest.moc"
