#pragma once

#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "input/inputguard.h"
#include "installation/currentinstallationchecker.h"
#include "installation/installationlayout.h"
#include "platform/qmlruncontext.h"
#include "temporarywineprefix.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// What the tests that click, type and press through the wizard's real scene share: the catalogue
// as the selection page lists it, ways to find the scene's items, the scene itself, and a fixture
// that starts it in a temporary Wine prefix.

inline const QString defaultFolder = Facts::installationFolder();
inline const QString finalizing = Facts::finalizing();
inline const QString instructions = QStringLiteral(
    "To enable newly imported plates, please OPEN Tessaron\u00AE software, SELECT "
    "\u201CTools\u201D "
    "from the toolbar,  SELECT \u201CPlate Types\u201D in the drop down menu,  CHECK (or UNCHECK) "
    "desired plates, CLICK \u201COK\u201D to complete update process.");

using Plate = Facts::Plate;

// The catalogue as the selection page lists it.
inline const QList<Plate> &catalogue = Facts::catalogue();

// Of a plate of the catalogue.
QString packageName(const QString &model);
QString queuedName(const QString &model);
QByteArray resourceContent(const QString &path);
// The engine names the class of a compiled document's root after the document's file.
QString pageName(const QObject *page);
QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches);
QList<QQuickItem *> texts(QQuickItem *page);
QString text(const QObject *item);
// The id of an item in its document, for messages.
QString idOf(QQuickItem *item);
// What a screen reader's "Press", or another of its actions, does.
bool accessiblePress(QQuickItem *item,
                     const QString &action = QAccessibleActionInterface::pressAction());
// The items of a page that a user operates.
QList<QQuickItem *> controls(QQuickItem *page);
// The folder chooser, which the introduction page makes on the first "Change".
QObject *folderChooser(QObject *intro);

// The input protection's clock, which only the tests move on.
inline qint64 testClock = 0;

// The wizard's main scene, loaded from the compiled resources as the program loads it.
class Wizard
{
public:
    // As main() starts the run: from the environment the test has set up.
    Wizard() : m_runContext(InstallationLayout::startRun())
    {
        Platform::handToScene(&m_engine, &m_runContext);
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

    // Time passes while the user looks at what the window shows, once it shows it.
    static void pass(qint64 milliseconds)
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            auto *guard = window->findChild<InputGuard *>(QString(), Qt::FindDirectChildrenOnly);
            if (guard && window->isExposed())
                static_cast<void>(QTest::qWaitFor([guard] { return !guard->isAwaitingFrame(); }));
        }
        testClock += milliseconds;
    }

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
        mouse(QEvent::MouseButtonPress, centre, testClock);
        mouse(QEvent::MouseButtonRelease, centre, testClock);
        return true;
    }

    // A mouse button going down or up at a point of the window, stamped with a moment of the
    // clock, as the window system stamps it.
    void mouse(QEvent::Type type, QPointF point, qint64 stamp)
    {
        qt_handleMouseEvent(window, point, window->mapToGlobal(point.toPoint()),
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::LeftButton, type, Qt::NoModifier, int(stamp));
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
    // Made before the engine, as in main(): it outlives the scene.
    Platform::QmlRunContext m_runContext;
    QQmlApplicationEngine m_engine;
};

// Starts every test function on a fresh wizard in a temporary Wine prefix, with the update log in
// a temporary working folder of its own.
class WizardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    bool startWizard();
    bool goToSelection();
    bool chooseFolder(const QString &nativeFolder);
    QQuickItem *rowLabel(const QString &name) const;
    QStringList installedPackages(const QString &folder = defaultFolder) const;
    QString updateLog() const;
    bool writePackage(int row, const QByteArray &content) const;

    QString m_previousWorkingFolder;
    std::unique_ptr<TemporaryWinePrefix> m_prefix;
    std::unique_ptr<QTemporaryDir> m_workingFolder;
    std::unique_ptr<Wizard> m_wizard;
};
