#include "fileoperations/fileoperationscontroller.h"
#include "input/inputguard.h"
#include "installation/currentinstallationchecker.h"
#include "logging/thelogger.h"
#include "temporaryhome.h"
#include "temporarywineprefix.h"

#include <QAccessible>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

static const QString defaultFolder
    = QStringLiteral("C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2");
static const QString finalizing = QStringLiteral("Finalizing installation...");
static const QString instructions = QStringLiteral(
    "To enable newly imported plates, please OPEN Tessaron\u00AE software, SELECT "
    "\u201CTools\u201D "
    "from the toolbar,  SELECT \u201CPlate Types\u201D in the drop down menu,  CHECK (or UNCHECK) "
    "desired plates, CLICK \u201COK\u201D to complete update process.");

struct Plate
{
    QString name;
    QString model;
};

// The catalogue as the selection page lists it.
static const QList<Plate> catalogue = {
    { QStringLiteral("R27K-04 - VEXA Narrow Trap Plate 4um"), QStringLiteral("R27K-04") },
    { QStringLiteral("H27K-01 - VEXA Narrow Trap Plate 12um"), QStringLiteral("H27K-01") },
    { QStringLiteral("D27W-01 - VEXA Mesh Trap Plate"), QStringLiteral("D27W-01") },
};

static QString packageName(const QString &model)
{
    return model + QStringLiteral("-0201.PlateDefinition");
}

static QString queuedName(const QString &model)
{
    return QStringLiteral("\\Plates\\") + packageName(model);
}

static QByteArray resourceContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The engine names the class of a compiled document's root after the document's file.
static QString pageName(const QObject *page)
{
    if (!page)
        return QString();
    const QString className = QString::fromLatin1(page->metaObject()->className());
    return className.left(className.indexOf(QLatin1String("_QMLTYPE_")));
}

static QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches)
{
    if (!root)
        return nullptr;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (matches(child))
            return child;
        if (QQuickItem *found = findItem(child, matches))
            return found;
    }
    return nullptr;
}

static QList<QQuickItem *> texts(QQuickItem *page)
{
    QList<QQuickItem *> result;
    const QList<QQuickItem *> children = page->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickText"))
            result.append(child);
    }
    return result;
}

static QString text(const QObject *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<no item>");
}

// The id of an item in its document, for messages.
static QString idOf(QQuickItem *item)
{
    if (!item)
        return QStringLiteral("<nothing>");
    QQmlContext *context = qmlContext(item);
    const QString id = context ? context->nameForObject(item) : QString();
    return id.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : id;
}

// What a screen reader's "Press", or another of its actions, does.
static bool accessiblePress(QQuickItem *item,
                            const QString &action = QAccessibleActionInterface::pressAction())
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    QAccessibleActionInterface *actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

// The items of a page that a user operates.
static QList<QQuickItem *> controls(QQuickItem *page)
{
    QList<QQuickItem *> result;
    const QList<QQuickItem *> children = page->childItems();
    for (QQuickItem *child : children) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        const QAccessible::Role role = accessible ? accessible->role() : QAccessible::NoRole;
        if (role == QAccessible::Button || role == QAccessible::CheckBox
            || role == QAccessible::EditableText)
            result.append(child);
        else
            result.append(controls(child));
    }
    return result;
}

// The input protection's clock, which only the tests move on.
static qint64 testClock = 0;

// The wizard's main scene, loaded from the compiled resources as the program loads it.
class Wizard
{
public:
    Wizard()
    {
        m_engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
        if (!m_engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        if (window) {
            stackView = byId(window, "stackView");
            currentInstallation
                = qobject_cast<CurrentInstallationChecker *>(byId(window, "currentInstallation"));
            operationsManager
                = qobject_cast<FileOperationsController *>(byId(window, "operationsManager"));
        }
    }

    bool isReady() const
    {
        return window && stackView && currentInstallation && operationsManager
            && QTest::qWaitForWindowExposed(window);
    }

    // An object of a page (or of the main window) by its id, also one inside a component that
    // the page uses, such as a confirmation's buttons.
    static QObject *byId(QObject *document, const char *id)
    {
        QQmlContext *context = document ? qmlContext(document) : nullptr;
        if (!context)
            return nullptr;
        const QString name = QString::fromLatin1(id);
        if (QObject *found = context->contextProperty(name).value<QObject *>())
            return found;
        return findItem(qobject_cast<QQuickItem *>(document), [&](QQuickItem *item) {
            const QQmlContext *itemContext = qmlContext(item);
            return itemContext && itemContext->nameForObject(item) == name;
        });
    }

    static QQuickItem *itemById(QObject *document, const char *id)
    {
        return qobject_cast<QQuickItem *>(byId(document, id));
    }

    QQuickItem *currentPage() const
    {
        return stackView->property("currentItem").value<QQuickItem *>();
    }
    int depth() const { return stackView->property("depth").toInt(); }

    // A page that StackView has created, also while it is still being pushed.
    QQuickItem *pageOnStack(const QString &name) const
    {
        return findItem(qobject_cast<QQuickItem *>(stackView),
                        [&](QQuickItem *item) { return pageName(item) == name; });
    }

    // Every page on the stack, the current one among them.
    QList<QQuickItem *> pages() const
    {
        static const QStringList documents
            = { QStringLiteral("IntroPage"),          QStringLiteral("ImportSelectionPage"),
                QStringLiteral("ImportProgressPage"), QStringLiteral("AlmostFinishedPage"),
                QStringLiteral("FinishPage"),         QStringLiteral("FinishWithFailures") };
        QList<QQuickItem *> result;
        const QList<QQuickItem *> children = qobject_cast<QQuickItem *>(stackView)->childItems();
        for (QQuickItem *child : children) {
            if (documents.contains(pageName(child)))
                result.append(child);
        }
        return result;
    }

    // Waits for the page transition to end, so that the page's controls stand where they belong.
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !stackView->property("busy").toBool(); });
    }

    static void pass(qint64 milliseconds) { testClock += milliseconds; }

    // A deliberate click: the user has looked at what the window shows.
    bool click(QQuickItem *item)
    {
        pass(InputGuard::settleTime);
        return quickClick(item);
    }

    // A click at once, as a quick or heavy-handed user gives it.
    bool quickClick(QQuickItem *item)
    {
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    bool clickAndSettle(QQuickItem *item) { return click(item) && settle(); }

    // Gives the window the keyboard, as the window manager does when the user clicks into it or
    // closes the folder chooser.
    bool activate()
    {
        window->requestActivate();
        return QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == window; });
    }

    // A deliberate key stroke, after the user has looked at what the window shows.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pass(InputGuard::settleTime);
        quickKey(key, modifiers);
    }

    // A key stroke at once. The events carry the clock as their time stamp, as the window
    // system's do.
    void quickKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::KeyPress, key, modifiers);
        send(QEvent::KeyRelease, key, modifiers);
    }

    void send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool autoRepeat = false)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
        QKeyEvent event(type, key, modifiers, text, autoRepeat);
        event.setTimestamp(ulong(testClock));
        QCoreApplication::sendEvent(window, &event);
    }

    // The page that holds an item.
    QQuickItem *pageOf(QQuickItem *item) const
    {
        while (item && item->parentItem() != stackView)
            item = item->parentItem();
        return item;
    }

    // Tab until the control has the keyboard; false if it never gets it.
    bool tabTo(QQuickItem *control)
    {
        for (int tabs = 0; tabs < 20 && !control->hasActiveFocus(); ++tabs)
            key(Qt::Key_Tab);
        return control->hasActiveFocus();
    }

    // Runs JavaScript in the main window's context.
    QVariant evaluate(const QString &expression)
    {
        QQmlExpression qml(qmlContext(window), window, expression);
        return qml.evaluate();
    }

    QQmlApplicationEngine &engine() { return m_engine; }

    QQuickWindow *window = nullptr;
    QObject *stackView = nullptr;
    CurrentInstallationChecker *currentInstallation = nullptr;
    FileOperationsController *operationsManager = nullptr;

private:
    QQmlApplicationEngine m_engine;
};

class PageFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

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
    void finishQuits_data();
    void finishQuits();
    void importGoesToThePrefixThatHoldsTheInstallation_data();
    void importGoesToThePrefixThatHoldsTheInstallation();
    void onlyTheShownControlsAct();
    void focusFollowsThePages();
    void tabOrderIsReadingOrder();
    void doublePressAnswersOnePrompt_data();
    void doublePressAnswersOnePrompt();
    void keysDuringPageTransitionsLandOnTheNewPage();
    void returnActivatesAndEscapeDeclines();
    void nothingActsBeforeTheSettleTime_data();
    void nothingActsBeforeTheSettleTime();
    void heldKeyAnswersOneQuestion_data();
    void heldKeyAnswersOneQuestion();
    void coveredCheckBoxesIgnoreAssistiveTechnology_data();
    void coveredCheckBoxesIgnoreAssistiveTechnology();
    void keyboardGoesStraightToTheNextControl();

private:
    bool startWizard();
    bool goToSelection();
    bool chooseFolder(const QString &nativeFolder);
    QQuickItem *rowLabel(const QString &name) const;
    QStringList installedPackages(const QString &folder = defaultFolder) const;
    QString updateLog() const;
    void verifyInstructionsPage();
    void verifyOnlyShownControlsAct();
    void verifyTabCycle(const QList<QQuickItem *> &order);
    bool writePackage(int row, const QByteArray &content) const;

    QString m_previousWorkingFolder;
    std::unique_ptr<TemporaryWinePrefix> m_prefix;
    std::unique_ptr<QTemporaryDir> m_workingFolder;
    std::unique_ptr<Wizard> m_wizard;
};

void PageFlowTest::initTestCase()
{
    InputGuard::setClock([] { return testClock; });
    qmlRegisterType<CurrentInstallationChecker>("Veridalis", 1, 0, "CurrentInstallation");
    qmlRegisterType<FileOperationsController>("Veridalis", 1, 0, "FileOperations");
    qmlRegisterType<TheLogger>("Veridalis", 1, 0, "Logger");
    m_previousWorkingFolder = QDir::currentPath();
}

void PageFlowTest::init()
{
    m_prefix = std::make_unique<TemporaryWinePrefix>();
    QVERIFY(m_prefix->isValid());
    // The update log goes to the working folder.
    m_workingFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_workingFolder->path()));
}

void PageFlowTest::cleanup()
{
    m_wizard.reset();
    QDir::setCurrent(m_previousWorkingFolder);
    m_workingFolder.reset();
    m_prefix.reset();
}

bool PageFlowTest::startWizard()
{
    m_wizard = std::make_unique<Wizard>();
    return m_wizard->isReady() && m_wizard->depth() == 1
        && pageName(m_wizard->currentPage()) == QLatin1String("IntroPage");
}

bool PageFlowTest::goToSelection()
{
    QQuickItem *intro = m_wizard->currentPage();
    return m_wizard->clickAndSettle(Wizard::itemById(intro, "nextButton"))
        && pageName(m_wizard->currentPage()) == QLatin1String("ImportSelectionPage");
}

// The folder chooser, which the introduction page makes on the first "Change".
static QObject *folderChooser(QObject *intro)
{
    QObject *loader = Wizard::byId(intro, "fileDialogLoader");
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

// "Change", then a folder picked in the chooser.
bool PageFlowTest::chooseFolder(const QString &nativeFolder)
{
    QQuickItem *change = Wizard::itemById(m_wizard->currentPage(), "changeInstallationPathButton");
    if (!m_wizard->click(change))
        return false;
    QObject *fileDialog = folderChooser(m_wizard->currentPage());
    if (!fileDialog || !fileDialog->property("visible").toBool())
        return false;
    bool selected = false;
    QMetaObject::invokeMethod(fileDialog, "addSelection", Q_RETURN_ARG(bool, selected),
                              Q_ARG(QUrl, QUrl::fromLocalFile(nativeFolder)));
    return selected && QMetaObject::invokeMethod(fileDialog, "accept")
        && !fileDialog->property("visible").toBool();
}

QQuickItem *PageFlowTest::rowLabel(const QString &name) const
{
    QQuickItem *list = Wizard::itemById(m_wizard->currentPage(), "listview");
    return findItem(list, [&](QQuickItem *item) {
        return item->inherits("QQuickText") && item->property("text").toString() == name;
    });
}

QStringList PageFlowTest::installedPackages(const QString &folder) const
{
    return QDir(m_prefix->native(folder + QStringLiteral("\\Plates")))
        .entryList(QDir::Files, QDir::Name);
}

QString PageFlowTest::updateLog() const
{
    const QStringList logs = QDir(m_workingFolder->path())
                                 .entryList({ QStringLiteral("*_updateLog.log") }, QDir::Files);
    if (logs.size() != 1)
        return QString();
    // As text: Windows ends the log's lines with CR LF.
    QFile file(QDir(m_workingFolder->path()).filePath(logs.constFirst()));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLatin1(file.readAll())
                                                            : QString();
}

void PageFlowTest::verifyInstructionsPage()
{
    QQuickItem *page = m_wizard->currentPage();
    QCOMPARE(pageName(page), QStringLiteral("AlmostFinishedPage"));
    // Completion pages go on top of the progress page, which stays beneath.
    QCOMPARE(m_wizard->depth(), 4);
    QVERIFY(m_wizard->pageOnStack(QStringLiteral("ImportProgressPage")));
    const QList<QQuickItem *> pageTexts = texts(page);
    QCOMPARE(pageTexts.size(), 2);
    QCOMPARE(text(pageTexts.at(0)), QStringLiteral("Installation Complete!"));
    QCOMPARE(pageTexts.at(0)->property("color").value<QColor>(), QColor(Qt::white));
    QCOMPARE(text(pageTexts.at(1)), instructions);
}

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
    QObject *fileDialog = folderChooser(intro);
    QVERIFY(fileDialog);
    QVERIFY(fileDialog->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(fileDialog, "reject"));
    QCOMPARE(text(field), defaultFolder);
    QVERIFY(!overlay->isVisible());

    QVERIFY(chooseFolder(elsewhere));
    QCOMPARE(text(field), elsewhereShown);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), intro->size());
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);

    QVERIFY(m_wizard->click(Wizard::itemById(intro, "acceptButton")));
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), elsewhereShown);
    QCOMPARE(text(field), elsewhereShown);
    QVERIFY(!overlay->isVisible());
    QCOMPARE(overlay->size(), QSizeF(0, 0));

    // "Revert" goes back to the default even after an earlier "Continue".
    QVERIFY(chooseFolder(other));
    QVERIFY(overlay->isVisible());
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));
    QCOMPARE(text(field), defaultFolder);
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);
    QVERIFY(!overlay->isVisible());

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

void PageFlowTest::nextWhileTheConfirmationIsShownKeepsTheCheckersFolder()
{
    const QString chosen = QStringLiteral("C:\\Chosen");
    QVERIFY(m_prefix->makeInstallation());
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
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);

    // The same introduction page comes back, still asking.
    QVERIFY(m_wizard->clickAndSettle(Wizard::itemById(m_wizard->currentPage(), "backButton")));
    QCOMPARE(m_wizard->currentPage(), intro);
    QCOMPARE(text(field), chosenShown);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), intro->size());

    // The import goes to the checker's folder, not to the one shown in the field.
    QVERIFY(goToSelection());
    QSignalSpy logged(m_wizard->operationsManager, &FileOperationsController::logText);
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    const QString workingPath
        = QStringLiteral("FileOperationsController set working path: ") + defaultFolder;
    QVERIFY(logged.contains(QVariantList { workingPath }));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(installedPackages().size(), 4);
    QCOMPARE(installedPackages(chosen), QStringList());
}

void PageFlowTest::catalogueQueuesTheTickedRows_data()
{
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
    auto *model = qobject_cast<QAbstractListModel *>(Wizard::byId(page, "availablePlates"));
    QVERIFY(model);
    QCOMPARE(model->rowCount(), catalogue.size());
    const int dataEnable = model->roleNames().key("dataEnable", -1);

    for (int row : qAsConst(labelClicks))
        QVERIFY(m_wizard->click(rowLabel(catalogue.at(row).name)));
    for (int row = 0; row < catalogue.size(); ++row) {
        QQuickItem *label = rowLabel(catalogue.at(row).name);
        QVERIFY2(label, qPrintable(catalogue.at(row).name));
        QObject *checkBox = Wizard::byId(label, "checkBox");
        QCOMPARE(checkBox->property("checked").toBool(), queued.contains(row));
        QCOMPARE(model->data(model->index(row), dataEnable).toBool(), queued.contains(row));
    }

    // Every call into the controller, in order, up to the start of the run.
    QStringList calls;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) { calls.append(message); });
    connect(m_wizard->operationsManager, &FileOperationsController::totalOperationsChanged, this,
            [&](int total) { calls.append(QStringLiteral("totalOperations %1").arg(total)); });
    QVERIFY(m_wizard->click(Wizard::itemById(page, "goButton")));

    QStringList expectedCalls;
    QStringList expectedPackages;
    for (int row : qAsConst(queued)) {
        const Plate &plate = catalogue.at(row);
        expectedCalls << QStringLiteral("::addFile fn, qrcpath:\n") + queuedName(plate.model)
                + QStringLiteral("\n:/assets/PlateDefinitions/") + packageName(plate.model)
                      << QStringLiteral("::addEnableText ") + plate.name
                + QStringLiteral("/Manifold KR/") + packageName(plate.model);
        expectedPackages << packageName(plate.model);
    }
    expectedCalls << QStringLiteral("FileOperationsController set working path: ") + defaultFolder;
#ifndef Q_OS_WIN
    expectedCalls << QStringLiteral("Wine prefix: ") + m_prefix->path();
#endif
    expectedCalls << QStringLiteral("totalOperations %1").arg(queued.size() + 1)
                  << QStringLiteral("::upgradeFiles");
    QCOMPARE(calls.mid(0, calls.indexOf(QStringLiteral("::upgradeFiles")) + 1), expectedCalls);

    // With nothing queued the run ends while the progress page is still being pushed.
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(m_wizard->depth(), 4);
    // The progress page beneath last showed the final operation.
    QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    const int total = queued.size() + 1;
    QCOMPARE(text(Wizard::byId(progress, "operationText")), finalizing);
    QCOMPARE(text(Wizard::byId(progress, "progressLabel")), QStringLiteral("%1 / %1").arg(total));
    QCOMPARE(Wizard::byId(progress, "progressBar")->property("value").toDouble(),
             double(total - 1) / total);
    expectedPackages << QStringLiteral("R27N-01-0201.PlateDefinition");
    expectedPackages.sort();
    QCOMPARE(installedPackages(), expectedPackages);
}

void PageFlowTest::backThenNextTicksEveryRowAgain()
{
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QQuickItem *first = m_wizard->currentPage();
    QVERIFY(m_wizard->click(rowLabel(catalogue.at(0).name)));
    QVERIFY(m_wizard->click(rowLabel(catalogue.at(2).name)));
    QVERIFY(
        !Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox")->property("checked").toBool());

    QVERIFY(m_wizard->clickAndSettle(Wizard::itemById(first, "backButton")));
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("IntroPage"));
    QCOMPARE(m_wizard->depth(), 1);
    QVERIFY(goToSelection());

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
    QTest::newRow("configuration file missing") << false;
}

void PageFlowTest::wholeImportIntoAnEmptyInstallation()
{
    QFETCH(bool, withConfigFile);

    QVERIFY(m_prefix->makeInstallation());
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
    QSignalSpy workComplete(operations, &FileOperationsController::workComplete);
    QSignalSpy configNotFound(operations, &FileOperationsController::couldNotFindVexaConfig);

    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));

    QCOMPARE(shown,
             QStringList(
                 { QStringLiteral("Copying: \\Plates\\R27K-04-0201.PlateDefinition | 1 / 4 | 0"),
                   QStringLiteral("Copying: \\Plates\\H27K-01-0201.PlateDefinition | 2 / 4 | 0.25"),
                   QStringLiteral("Copying: \\Plates\\D27W-01-0201.PlateDefinition | 3 / 4 | 0.5"),
                   QStringLiteral("Finalizing installation... | 4 / 4 | 0.75") }));
    QCOMPARE(workComplete.count(), withConfigFile ? 1 : 0);
    QCOMPARE(configNotFound.count(), withConfigFile ? 0 : 1);
    verifyInstructionsPage();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(installedPackages(),
             QStringList({ QStringLiteral("D27W-01-0201.PlateDefinition"),
                           QStringLiteral("H27K-01-0201.PlateDefinition"),
                           QStringLiteral("R27K-04-0201.PlateDefinition"),
                           QStringLiteral("R27N-01-0201.PlateDefinition") }));
    QFile installed(m_prefix->native(defaultFolder + queuedName(catalogue.at(1).model)));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QVERIFY(installed.readAll()
            == resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                               + packageName(catalogue.at(1).model)));
    if (withConfigFile) {
        QVERIFY2(
            m_prefix->readConfigFile().contains(
                "PlateNames=D27W-01 - VEXA Mesh Trap Plate/Manifold "
                "KR/D27W-01-0201.PlateDefinition,"
                "H27K-01 - VEXA Narrow Trap Plate 12um/Manifold KR/H27K-01-0201.PlateDefinition,"
                "R27K-04 - VEXA Narrow Trap Plate 4um/Manifold KR/R27K-04-0201.PlateDefinition,"
                "R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition\r\n"),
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
    QCOMPARE(m_wizard->currentPage(), page);
    QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), page->size());
    QCOMPARE(text(Wizard::byId(page, "errorText")),
             QStringLiteral(
                 "An existing file name already exists for \\Plates\\R27K-04-0201.PlateDefinition, "
                 "overwriting may cause any custom loading protocols to be deleted. Would "
                 "you like to continue or skip?"));
    QCOMPARE(text(Wizard::byId(page, "progressLabel")), QStringLiteral("1 / 4"));

    // The run waits for the answer.
    QTest::qWait(500);
    QVERIFY(overlay->isVisible());
    QCOMPARE(m_wizard->operationsManager->currentOperation(), 0);

    QVERIFY(m_wizard->click(Wizard::itemById(page, answer.toLatin1().constData())));
    QVERIFY(!overlay->isVisible());
    QCOMPARE(overlay->size(), QSizeF(0, 0));
    // Answered either way, the line moves on at once.
    QCOMPARE(text(Wizard::byId(page, "operationText")),
             QStringLiteral("Copying: \\Plates\\H27K-01-0201.PlateDefinition"));
    QCOMPARE(text(Wizard::byId(page, "progressLabel")), QStringLiteral("2 / 4"));

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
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
    QFETCH(int, failingRow);

    const QByteArray config = "PlateNames=\r\n";
    QVERIFY(m_prefix->writeConfigFile(config));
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

    if (failingRow == 1) {
        QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
        QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
        QTRY_VERIFY(overlay->isVisible());
        QCOMPARE(text(Wizard::byId(page, "progressLabel")), QStringLiteral("2 / 4"));
        QVERIFY(m_wizard->settle());
        QVERIFY(m_wizard->click(Wizard::itemById(page, "acceptButton")));
    }

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(m_wizard->depth(), 4);
    const QList<QQuickItem *> pageTexts = texts(m_wizard->currentPage());
    QCOMPARE(pageTexts.size(), 2);
    QCOMPARE(text(pageTexts.at(0)), QStringLiteral("Installation Failed..."));
    QCOMPARE(pageTexts.at(0)->property("color").value<QColor>(), QColor(Qt::red));
    QCOMPARE(text(pageTexts.at(1)),
             QStringLiteral("Installation failed to install: ")
                 + queuedName(catalogue.at(failingRow).model)
                 + QStringLiteral(". Installation aborted, please try again as administrator."));
    QCOMPARE(pageTexts.at(1)->property("color").value<QColor>(), QColor(Qt::white));

    // Nothing more happens after the failure.
    QTest::qWait(700);
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
    QCOMPARE(m_prefix->readConfigFile(), config);
}

void PageFlowTest::finishQuits_data()
{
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
    m_wizard->evaluate(QStringLiteral("stackView.push(\"%1.qml\")").arg(page));
    QVERIFY(m_wizard->settle());
    QCOMPARE(pageName(m_wizard->currentPage()), page);
    QQuickItem *finish = findItem(m_wizard->currentPage(), [](QQuickItem *item) {
        return item->property("text").toString() == QLatin1String("Finish");
    });
    QVERIFY(finish);

    QSignalSpy quit(&m_wizard->engine(), &QQmlEngine::quit);
    // The engine turns Qt.quit() into the application's quit, which ends the event loop with 0.
    QTimer::singleShot(0, this, [&] {
        if (key)
            m_wizard->key(Qt::Key(key));
        else
            m_wizard->click(finish);
    });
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

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QByteArray before
        = "[General]\r\nPlateNames=Z27X-09 - Custom/Manifold KR/Z27X-09.PlateDefinition\r\n";
    QMap<QString, QString> configFiles; // by prefix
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
            configFiles.insert(prefix, TemporaryHome::configFile(folder));
        } else {
            QVERIFY(TemporaryHome::makeProfile(folder, profile));
            QVERIFY(TemporaryHome::writeConfigFile(folder, profile, before));
            configFiles.insert(prefix, TemporaryHome::configFile(folder, profile));
        }
    }

    QVERIFY(startWizard());
    QCOMPARE(text(Wizard::itemById(m_wizard->currentPage(), "installationPathTextField")),
             defaultFolder);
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

    for (auto it = configFiles.cbegin(); it != configFiles.cend(); ++it) {
        const QString &prefix = it.key();
        QFile config(it.value());
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray content = config.readAll();
        const QStringList packages
            = QDir(TemporaryHome::installation(home.filePath(prefix)) + QStringLiteral("/Plates"))
                  .entryList(QDir::Files, QDir::Name);
        if (prefix == expected) {
            QCOMPARE(packages.size(), 4);
            QVERIFY2(content.contains("PlateNames=D27W-01 - VEXA Mesh Trap Plate/Manifold "
                                      "KR/D27W-01-0201.PlateDefinition,"),
                     content.constData());
        } else {
            QVERIFY2(packages.isEmpty(), qPrintable(prefix));
            QVERIFY2(content == before, qPrintable(prefix));
        }
    }
}

bool PageFlowTest::writePackage(int row, const QByteArray &content) const
{
    QFile file(m_prefix->native(defaultFolder + queuedName(catalogue.at(row).model)));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Only what the user sees can act: the controls of the current page, less those of an overlay
// that is hidden. Every other control is disabled, which keeps it out of the Tab order and makes
// it refuse keys and the actions of assistive technology.
void PageFlowTest::verifyOnlyShownControlsAct()
{
    QQuickItem *current = m_wizard->currentPage();
    const QList<QQuickItem *> pages = m_wizard->pages();
    for (QQuickItem *page : pages) {
        const QList<QQuickItem *> pageControls = controls(page);
        QVERIFY2(!pageControls.isEmpty(), qPrintable(pageName(page)));
        for (QQuickItem *control : pageControls) {
            const bool shown = page == current && control->isVisible();
            QVERIFY2(control->isEnabled() == shown,
                     qPrintable(QStringLiteral("%1 of %2 is %3")
                                    .arg(idOf(control), pageName(page),
                                         control->isEnabled() ? QStringLiteral("enabled")
                                                              : QStringLiteral("disabled"))));
        }
    }
}

// Starting on the control that has the keyboard, Tab visits the others in this order and comes
// back; Shift+Tab goes the other way round.
void PageFlowTest::verifyTabCycle(const QList<QQuickItem *> &order)
{
    auto focused = [this] {
        QQuickItem *item = m_wizard->window->activeFocusItem();
        while (item && idOf(item) == QString::fromLatin1(item->metaObject()->className()))
            item = item->parentItem();
        return idOf(item);
    };
    QVERIFY2(order.constFirst()->hasActiveFocus(), qPrintable(focused()));
    for (int step = 1; step <= order.size(); ++step) {
        m_wizard->key(Qt::Key_Tab);
        QVERIFY2(order.at(step % order.size())->hasActiveFocus(),
                 qPrintable(QStringLiteral("Tab %1 went to %2").arg(step).arg(focused())));
    }
    for (int step = order.size() - 1; step >= 0; --step) {
        m_wizard->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(order.at(step)->hasActiveFocus(),
                 qPrintable(QStringLiteral("Shift+Tab went to %1, not %2")
                                .arg(focused(), idOf(order.at(step)))));
    }
}

void PageFlowTest::onlyTheShownControlsAct()
{
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QQuickItem *intro = m_wizard->currentPage();
    verifyOnlyShownControlsAct();
    if (QTest::currentTestFailed())
        return;
    // "Continue" of the hidden folder confirmation would store the field's folder.
    QSignalSpy conversions(m_wizard->currentInstallation, &CurrentInstallationChecker::logText);
    accessiblePress(Wizard::itemById(intro, "acceptButton"));
    QCOMPARE(conversions.count(), 0);

    QVERIFY(goToSelection());
    QQuickItem *selection = m_wizard->currentPage();
    verifyOnlyShownControlsAct();
    if (QTest::currentTestFailed())
        return;
    // "Next" of the introduction page beneath would open a second selection page.
    accessiblePress(Wizard::itemById(intro, "nextButton"));
    QVERIFY(m_wizard->settle());
    QCOMPARE(m_wizard->currentPage(), selection);
    QCOMPARE(m_wizard->depth(), 2);

    QSignalSpy prompts(m_wizard->operationsManager, &FileOperationsController::currFileExists);
    QStringList answers;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                if (message.startsWith(QLatin1String("shouldOverwrite: ")))
                    answers.append(message);
            });
    QVERIFY(m_wizard->click(Wizard::itemById(selection, "goButton")));
    QTRY_COMPARE(prompts.count(), 1);
    QVERIFY(m_wizard->settle());
    QQuickItem *progress = m_wizard->currentPage();
    QCOMPARE(pageName(progress), QStringLiteral("ImportProgressPage"));
    verifyOnlyShownControlsAct();
    if (QTest::currentTestFailed())
        return;
    // "Back" of the selection page beneath would take the progress page away in mid-run.
    accessiblePress(Wizard::itemById(selection, "backButton"));
    QVERIFY(m_wizard->settle());
    QCOMPARE(m_wizard->currentPage(), progress);

    QVERIFY(m_wizard->click(Wizard::itemById(progress, "acceptButton")));
    // Until the next question the prompt is hidden, and an answer now would answer that one.
    verifyOnlyShownControlsAct();
    if (QTest::currentTestFailed())
        return;
    accessiblePress(Wizard::itemById(progress, "acceptButton"));
    accessiblePress(Wizard::itemById(progress, "revertButton"));
    QCOMPARE(answers, QStringList { QStringLiteral("shouldOverwrite: true") });

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QVERIFY(m_wizard->settle());
    verifyOnlyShownControlsAct();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(installedPackages().size(), 4);
}

void PageFlowTest::focusFollowsThePages()
{
    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());

    QQuickItem *intro = m_wizard->currentPage();
    QQuickItem *field = Wizard::itemById(intro, "installationPathTextField");
    QVERIFY(field->hasActiveFocus());
    // The confirmation takes the keyboard and gives it back to "Change", which led to it.
    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    QVERIFY(Wizard::itemById(intro, "acceptButton")->hasActiveFocus());
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));
    QVERIFY(Wizard::itemById(intro, "changeInstallationPathButton")->hasActiveFocus());
    QVERIFY(goToSelection());
    auto firstCheckBox = [this] {
        return qobject_cast<QQuickItem *>(Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox"));
    };
    QVERIFY(firstCheckBox()->hasActiveFocus());
    // The arrow keys go from check box to check box, and stop at the ends.
    const QList<std::pair<Qt::Key, int>> arrows
        = { { Qt::Key_Down, 1 }, { Qt::Key_Down, 2 }, { Qt::Key_Down, 2 }, { Qt::Key_Up, 1 } };
    for (const auto &arrow : arrows) {
        m_wizard->key(arrow.first);
        QQuickItem *checkBox = qobject_cast<QQuickItem *>(
            Wizard::byId(rowLabel(catalogue.at(arrow.second).name), "checkBox"));
        QVERIFY2(checkBox->hasActiveFocus(), qPrintable(catalogue.at(arrow.second).name));
    }
    QVERIFY(m_wizard->clickAndSettle(Wizard::itemById(m_wizard->currentPage(), "backButton")));
    QVERIFY(field->hasActiveFocus());
    QVERIFY(goToSelection());
    QVERIFY(firstCheckBox()->hasActiveFocus());

    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QVERIFY(m_wizard->settle());
    QVERIFY(Wizard::itemById(progress, "overWriteWarning")->isVisible());
    QVERIFY(Wizard::itemById(progress, "acceptButton")->hasActiveFocus());
    // Answered, the prompt gives the keyboard to the progress bar, which a screen reader reads.
    QVERIFY(m_wizard->click(Wizard::itemById(progress, "acceptButton")));
    QVERIFY(Wizard::itemById(progress, "progressBar")->hasActiveFocus());

    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QQuickItem *finish = findItem(m_wizard->currentPage(), [](QQuickItem *item) {
        return item->property("text").toString() == QLatin1String("Finish");
    });
    QVERIFY(finish && finish->hasActiveFocus());
}

void PageFlowTest::tabOrderIsReadingOrder()
{
    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());

    QQuickItem *intro = m_wizard->currentPage();
    verifyTabCycle({ Wizard::itemById(intro, "installationPathTextField"),
                     Wizard::itemById(intro, "changeInstallationPathButton"),
                     Wizard::itemById(intro, "nextButton") });
    if (QTest::currentTestFailed())
        return;
    // The confirmation keeps the keyboard to itself; the mouse still reaches what it covers.
    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    verifyTabCycle(
        { Wizard::itemById(intro, "acceptButton"), Wizard::itemById(intro, "revertButton") });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));

    QVERIFY(goToSelection());
    QQuickItem *selection = m_wizard->currentPage();
    QList<QQuickItem *> order;
    for (const Plate &plate : catalogue)
        order.append(qobject_cast<QQuickItem *>(Wizard::byId(rowLabel(plate.name), "checkBox")));
    order << Wizard::itemById(selection, "backButton") << Wizard::itemById(selection, "goButton");
    verifyTabCycle(order);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_wizard->click(Wizard::itemById(selection, "goButton")));
    QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QVERIFY(m_wizard->settle());
    verifyTabCycle(
        { Wizard::itemById(progress, "acceptButton"), Wizard::itemById(progress, "revertButton") });
}

void PageFlowTest::doublePressAnswersOnePrompt_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("existing"); // catalogue rows whose package is there already

    QTest::newRow("Space on Continue, every package there")
        << int(Qt::Key_Space) << QStringLiteral("acceptButton") << QList<int> { 0, 1, 2 };
    QTest::newRow("Space on Skip, every package there")
        << int(Qt::Key_Space) << QStringLiteral("revertButton") << QList<int> { 0, 1, 2 };
    QTest::newRow("Space on Skip, the first package there")
        << int(Qt::Key_Space) << QStringLiteral("revertButton") << QList<int> { 0 };
    QTest::newRow("Return on Continue, every package there")
        << int(Qt::Key_Return) << QStringLiteral("acceptButton") << QList<int> { 0, 1, 2 };
}

void PageFlowTest::doublePressAnswersOnePrompt()
{
    QFETCH(int, key);
    QFETCH(QString, answer);
    QFETCH(QList<int>, existing);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(m_prefix->writeConfigFile("PlateNames=\r\n"));
    for (int row : qAsConst(existing))
        QVERIFY(writePackage(row, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QVERIFY(goToSelection());
    QSignalSpy prompts(m_wizard->operationsManager, &FileOperationsController::currFileExists);
    int answers = 0;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                answers += message.startsWith(QLatin1String("shouldOverwrite: ")) ? 1 : 0;
            });
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));

    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
    for (int prompt = 1; prompt <= existing.size(); ++prompt) {
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(m_wizard->settle());
        QCOMPARE(prompts.count(), prompt);
        QVERIFY(m_wizard->tabTo(Wizard::itemById(page, answer.toLatin1().constData())));
        m_wizard->key(Qt::Key(key));
        QTest::qWait(80);
        m_wizard->key(Qt::Key(key));
        QCOMPARE(answers, prompt);
    }
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(prompts.count(), existing.size());
    QCOMPARE(answers, existing.size());

    // Every package is in place: copied, replaced, or kept as it was when skipped.
    for (int row = 0; row < catalogue.size(); ++row) {
        QFile file(m_prefix->native(defaultFolder + queuedName(catalogue.at(row).model)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const bool kept = answer == QLatin1String("revertButton") && existing.contains(row);
        QVERIFY2(file.readAll()
                     == (kept ? QByteArray("an earlier release")
                              : resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                                                + packageName(catalogue.at(row).model))),
                 qPrintable(catalogue.at(row).model));
    }
}

void PageFlowTest::keysDuringPageTransitionsLandOnTheNewPage()
{
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QQuickItem *intro = m_wizard->currentPage();
    QVERIFY(m_wizard->tabTo(Wizard::itemById(intro, "nextButton")));

    // A quick typist: Space on "Next", then Tab at once, while the pages still slide.
    m_wizard->key(Qt::Key_Space);
    QQuickItem *selection = m_wizard->currentPage();
    QCOMPARE(pageName(selection), QStringLiteral("ImportSelectionPage"));
    QVERIFY(m_wizard->stackView->property("busy").toBool());
    for (int tab = 1; tab <= 6; ++tab) {
        m_wizard->key(Qt::Key_Tab);
        QQuickItem *holder = m_wizard->pageOf(m_wizard->window->activeFocusItem());
        QVERIFY2(!holder || holder == selection,
                 qPrintable(QStringLiteral("Tab %1 went to %2 of %3")
                                .arg(tab)
                                .arg(idOf(m_wizard->window->activeFocusItem()), pageName(holder))));
    }
    QVERIFY(m_wizard->settle());
    QCOMPARE(m_wizard->pageOf(m_wizard->window->activeFocusItem()), selection);

    // "Import", then at once Tab and Space: they must not reach "Back" of the page that slides
    // away, which would take the progress page off the stack in mid-run.
    QVERIFY(m_wizard->tabTo(Wizard::itemById(selection, "goButton")));
    m_wizard->key(Qt::Key_Space);
    m_wizard->key(Qt::Key_Tab);
    m_wizard->key(Qt::Key_Space);
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(m_wizard->depth(), 4);
    QCOMPARE(installedPackages().size(), 4);
}

void PageFlowTest::returnActivatesAndEscapeDeclines()
{
    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(writePackage(1, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QQuickItem *intro = m_wizard->currentPage();
    QQuickItem *field = Wizard::itemById(intro, "installationPathTextField");
    QQuickItem *confirmation = Wizard::itemById(intro, "pathChangeWarning");

    // Return on the confirmation's "Continue" keeps the folder that was picked.
    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    const QString chosenShown = text(field);
    m_wizard->key(Qt::Key_Return);
    QVERIFY(!confirmation->isVisible());
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), chosenShown);
    // Escape means "Revert".
    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    m_wizard->key(Qt::Key_Escape);
    QVERIFY(!confirmation->isVisible());
    QCOMPARE(text(field), defaultFolder);
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);

    QVERIFY(m_wizard->tabTo(Wizard::itemById(intro, "nextButton")));
    m_wizard->key(Qt::Key_Return);
    QVERIFY(m_wizard->settle());
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("ImportSelectionPage"));
    QVERIFY(m_wizard->tabTo(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    m_wizard->key(Qt::Key_Enter, Qt::KeypadModifier);

    // Escape on the overwrite prompt means "Skip"; Return on it, "Continue".
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QVERIFY(page);
    QQuickItem *prompt = Wizard::itemById(page, "overWriteWarning");
    QTRY_VERIFY(prompt->isVisible());
    QVERIFY(m_wizard->settle());
    m_wizard->key(Qt::Key_Escape);
    QVERIFY(!prompt->isVisible());
    QTRY_VERIFY(prompt->isVisible());
    QCOMPARE(text(Wizard::byId(page, "operationText")),
             QStringLiteral("Copying: ") + queuedName(catalogue.at(1).model));
    m_wizard->key(Qt::Key_Return);
    QVERIFY(!prompt->isVisible());
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));

    QFile skipped(m_prefix->native(defaultFolder + queuedName(catalogue.at(0).model)));
    QVERIFY(skipped.open(QIODevice::ReadOnly));
    QCOMPARE(skipped.readAll(), QByteArray("an earlier release"));
    QFile replaced(m_prefix->native(defaultFolder + queuedName(catalogue.at(1).model)));
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QVERIFY(replaced.readAll()
            == resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                               + packageName(catalogue.at(1).model)));
}

void PageFlowTest::nothingActsBeforeTheSettleTime_data()
{
    // A first, deliberate press brings something new onto the screen; a second one, quick or
    // heavy-handed, comes that long after it appeared.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("key"); // 0: a click on the control that has the keyboard
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("acts");

    const QList<std::tuple<const char *, int>> situations = {
        { "Space on Next, then on the first check box", Qt::Key_Space },
        { "Return on the folder confirmation, then on Change", Qt::Key_Return },
        { "Return on Import, then on the question", Qt::Key_Return },
        { "Return on Import, then on Finish of the failure page", Qt::Key_Return },
        { "Escape on the first question, then on the second", Qt::Key_Escape },
        { "Return on the last question, then on Finish", Qt::Key_Return },
        { "Return on Import, then a click on the question", 0 },
    };
    for (const auto &[situation, key] : situations) {
        for (int after : { 50, 250, 499, 500, 600 }) {
            QTest::addRow("%s, %d ms", situation, after)
                << QString::fromLatin1(situation) << key << after
                << (after >= InputGuard::settleTime);
        }
    }
}

void PageFlowTest::nothingActsBeforeTheSettleTime()
{
    QFETCH(QString, situation);
    QFETCH(int, key);
    QFETCH(int, after);
    QFETCH(bool, acts);

    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->writeConfigFile("PlateNames=\r\n"));
    if (situation.contains(QLatin1String("failure"))) {
        QVERIFY(QDir().mkpath(m_prefix->native(defaultFolder + QStringLiteral("\\Help"))));
    } else {
        QVERIFY(m_prefix->makeInstallation());
        const QList<int> existing = situation.contains(QLatin1String("last question"))
            ? QList<int> { 2 }
            : QList<int> { 0, 1 };
        for (int row : existing)
            QVERIFY(writePackage(row, "an earlier release"));
    }
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    int answers = 0;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                answers += message.startsWith(QLatin1String("shouldOverwrite: ")) ? 1 : 0;
            });
    QSignalSpy quit(&m_wizard->engine(), &QQmlEngine::quit);
    QQuickItem *intro = m_wizard->currentPage();
    auto progressPage = [this] {
        return m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    };
    auto import = [this] {
        return goToSelection()
            && m_wizard->tabTo(Wizard::itemById(m_wizard->currentPage(), "goButton"));
    };
    // What the second press would do if it acted.
    std::function<bool()> acted;

    if (situation.startsWith(QLatin1String("Space on Next"))) {
        QVERIFY(m_wizard->tabTo(Wizard::itemById(intro, "nextButton")));
        m_wizard->key(Qt::Key_Space);
        QVERIFY(m_wizard->settle());
        QObject *checkBox = Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox");
        acted = [checkBox] {
            return !checkBox->property("checked").toBool();
        };
    } else if (situation.contains(QLatin1String("folder confirmation"))) {
        QVERIFY(chooseFolder(chosen));
        QVERIFY(m_wizard->activate());
        m_wizard->key(Qt::Key_Return);
        QVERIFY(!Wizard::itemById(intro, "pathChangeWarning")->isVisible());
        QObject *fileDialog = folderChooser(intro);
        acted = [fileDialog] {
            return fileDialog->property("visible").toBool();
        };
    } else if (situation.contains(QLatin1String("failure page"))) {
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
        QVERIFY(m_wizard->settle());
        acted = [&quit] {
            return quit.count() > 0;
        };
    } else if (situation.contains(QLatin1String("second"))) {
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QQuickItem *overlay = Wizard::itemById(progressPage(), "overWriteWarning");
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(m_wizard->settle());
        m_wizard->key(Qt::Key_Escape);
        QVERIFY(!overlay->isVisible());
        QTRY_VERIFY(overlay->isVisible());
        acted = [&answers] {
            return answers == 2;
        };
    } else if (situation.contains(QLatin1String("last question"))) {
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QTRY_VERIFY(Wizard::itemById(progressPage(), "overWriteWarning")->isVisible());
        QVERIFY(m_wizard->settle());
        m_wizard->key(Qt::Key_Return);
        QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
        QVERIFY(m_wizard->settle());
        acted = [&quit] {
            return quit.count() > 0;
        };
    } else {
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QTRY_VERIFY(Wizard::itemById(progressPage(), "overWriteWarning")->isVisible());
        QVERIFY(m_wizard->settle());
        acted = [&answers] {
            return answers == 1;
        };
    }
    QVERIFY(!acted());

    Wizard::pass(after);
    if (key)
        m_wizard->quickKey(Qt::Key(key));
    else
        m_wizard->quickClick(m_wizard->window->activeFocusItem());
    QCOMPARE(acted(), acts);
}

void PageFlowTest::heldKeyAnswersOneQuestion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("flagged"); // else as X11 often sends it: releases and presses

    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Return, repeats flagged") << int(Qt::Key_Return) << true;
}

void PageFlowTest::heldKeyAnswersOneQuestion()
{
    QFETCH(int, key);
    QFETCH(bool, flagged);

    QVERIFY(m_prefix->makeInstallation());
    for (int row = 0; row < catalogue.size(); ++row)
        QVERIFY(writePackage(row, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QVERIFY(goToSelection());
    QStringList answers;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                if (message.startsWith(QLatin1String("shouldOverwrite: ")))
                    answers.append(message);
            });
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
    QTRY_VERIFY(overlay->isVisible());
    QVERIFY(m_wizard->settle());

    // Held for two seconds with the keyboard's usual repeat, 25 a second, while the next question
    // comes.
    Wizard::pass(InputGuard::settleTime);
    m_wizard->send(QEvent::KeyPress, Qt::Key(key));
    auto repeatFor = [&](int milliseconds) {
        for (int held = 0; held < milliseconds; held += 40) {
            Wizard::pass(40);
            if (!flagged)
                m_wizard->send(QEvent::KeyRelease, Qt::Key(key));
            m_wizard->send(QEvent::KeyPress, Qt::Key(key), Qt::NoModifier, flagged);
        }
    };
    repeatFor(600);
    QCOMPARE(answers.size(), 1);
    QTRY_VERIFY(overlay->isVisible());
    QCOMPARE(text(Wizard::byId(page, "operationText")),
             QStringLiteral("Copying: ") + queuedName(catalogue.at(1).model));
    repeatFor(1400);
    Wizard::pass(40);
    m_wizard->send(QEvent::KeyRelease, Qt::Key(key));
    QCOMPARE(answers.size(), 1);
    QVERIFY(overlay->isVisible());

    // A new stroke answers the question on the screen.
    m_wizard->key(Qt::Key(key));
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0), answers.at(1));
}

void PageFlowTest::coveredCheckBoxesIgnoreAssistiveTechnology_data()
{
    QTest::addColumn<QString>("action");

    QTest::newRow("Toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("Press") << QAccessibleActionInterface::pressAction();
}

void PageFlowTest::coveredCheckBoxesIgnoreAssistiveTechnology()
{
    QFETCH(QString, action);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(1, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(goToSelection());
    QQuickItem *selection = m_wizard->currentPage();
    auto *model = qobject_cast<QAbstractListModel *>(Wizard::byId(selection, "availablePlates"));
    const int dataEnable = model->roleNames().key("dataEnable", -1);
    // The check boxes of this page, also once it is covered.
    QList<QQuickItem *> checkBoxes;
    for (const Plate &plate : catalogue)
        checkBoxes << qobject_cast<QQuickItem *>(Wizard::byId(rowLabel(plate.name), "checkBox"));
    auto checkBox = [&](int row) {
        return checkBoxes.at(row);
    };
    auto ticked = [&](int row) {
        const bool checked = checkBox(row)->property("checked").toBool();
        return checked == model->data(model->index(row), dataEnable).toBool() ? checked : !checked;
    };

    // Not yet settled: nothing; then the action works as before.
    QVERIFY(accessiblePress(checkBox(0), action));
    QVERIFY(ticked(0));
    Wizard::pass(InputGuard::settleTime);
    QVERIFY(accessiblePress(checkBox(0), action));
    QVERIFY(!ticked(0));
    QVERIFY(accessiblePress(checkBox(0), action));
    QVERIFY(ticked(0));

    // Covered by the progress page and its question, and later by the last page.
    QVERIFY(m_wizard->click(Wizard::itemById(selection, "goButton")));
    QQuickItem *overlay = Wizard::itemById(
        m_wizard->pageOnStack(QStringLiteral("ImportProgressPage")), "overWriteWarning");
    QTRY_VERIFY(overlay->isVisible());
    QVERIFY(m_wizard->settle());
    Wizard::pass(InputGuard::settleTime);
    for (int row = 0; row < catalogue.size(); ++row) {
        accessiblePress(checkBox(row), action);
        QVERIFY(ticked(row));
    }
    QVERIFY(m_wizard->click(Wizard::itemById(
        m_wizard->pageOnStack(QStringLiteral("ImportProgressPage")), "acceptButton")));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QVERIFY(m_wizard->settle());
    Wizard::pass(InputGuard::settleTime);
    for (int row = 0; row < catalogue.size(); ++row) {
        accessiblePress(checkBox(row), action);
        QVERIFY(ticked(row));
    }
    QCOMPARE(installedPackages().size(), 4);
}

// A screen reader announces whatever takes the keyboard: it goes from control to control, never
// through the stack or a page, unnamed, when a page comes, a question goes or the window becomes
// active again. ("Back" is the exception: Qt's stack gives the keyboard to the page beneath while
// that page is still disabled, and so keeps it for a moment itself.)
void PageFlowTest::keyboardGoesStraightToTheNextControl()
{
    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QStringList strays;
    connect(m_wizard->window, &QQuickWindow::activeFocusItemChanged, this, [&] {
        QQuickItem *item = m_wizard->window->activeFocusItem();
        if (item == m_wizard->stackView || m_wizard->pages().contains(item))
            strays << idOf(item);
    });
    QQuickItem *intro = m_wizard->currentPage();

    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));
    QVERIFY(goToSelection());
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QTRY_VERIFY(Wizard::itemById(progress, "overWriteWarning")->isVisible());
    QVERIFY(m_wizard->settle());
    QVERIFY(m_wizard->click(Wizard::itemById(progress, "acceptButton")));
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QLatin1String(", "))));
}

QTEST_MAIN(PageFlowTest)
#include "pageflowtest.moc"
