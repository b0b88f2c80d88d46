/*
 * Looks up catalogue plates, walks the visual item tree and drives the wizard's scene for the
 * tests built on WizardTest. The free functions find, name and describe items, and the fixture's
 * methods use them to click through pages and to read back files from the temporary prefix and
 * working folder. Each test gets its own prefix and working folder from init(), then has to call
 * startWizard() before a method that uses m_wizard. The page helpers return false or null when a
 * step fails, so the calling test has to check them.
 */
#include "wizard.h"

#include "logging/thelogger.h"

#include <QDir>
#include <QFile>

#include <algorithm>

static const Plate &plateOf(const QString &model)
{
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const Plate &plate) { return plate.model == model; });
    // An unknown model ends the whole test run here, so the end iterator is never dereferenced and
    // callers need no check.
    if (found == catalogue.end())
        qFatal("no plate %s in the catalogue", qPrintable(model));
    return *found;
}

QString packageName(const QString &model)
{
    return plateOf(model).packageFile;
}

QString queuedName(const QString &model)
{
    return plateOf(model).queuedName();
}

// A path that can't be opened gives the same empty array as an empty file.
QByteArray resourceContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pageName(const QObject *page)
{
    if (!page)
        return QString();
    const QString className = QString::fromLatin1(page->metaObject()->className());
    // For example, "IntroPage_QMLTYPE_12" becomes "IntroPage". Without the marker indexOf() gives
    // -1, and left(-1) keeps the whole class name.
    return className.left(className.indexOf(QLatin1String("_QMLTYPE_")));
}

// Searches depth first, testing a child before its own descendants. The root itself is never
// tested, and the first match in child order wins.
QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches)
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

// Looks at direct children only, so text nested inside a control is left out. The page must not be
// null.
QList<QQuickItem *> texts(QQuickItem *page)
{
    QList<QQuickItem *> result;
    const QList<QQuickItem *> children = page->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickText"))
            result.append(child);
    }
    return result;
}

QString text(const QObject *item)
{
    // The placeholder lets a failed comparison tell a missing item from one whose text is empty.
    return item ? item->property("text").toString() : QStringLiteral("<no item>");
}

QString idOf(QQuickItem *item)
{
    if (!item)
        return QStringLiteral("<nothing>");
    QQmlContext *context = qmlContext(item);
    const QString id = context ? context->nameForObject(item) : QString();
    return id.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : id;
}

bool accessiblePress(QQuickItem *item, const QString &action)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    QAccessibleActionInterface *actions = accessible ? accessible->actionInterface() : nullptr;
    // Checked first because doAction() reports nothing back: false means the action was not on
    // offer.
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

QList<QQuickItem *> controls(QQuickItem *page)
{
    QList<QQuickItem *> result;
    const QList<QQuickItem *> children = page->childItems();
    for (QQuickItem *child : children) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        const QAccessible::Role role = accessible ? accessible->role() : QAccessible::NoRole;
        // A control is not searched further, so its inner parts are not listed separately; other
        // items are searched for controls nested in them.
        if (role == QAccessible::Button || role == QAccessible::CheckBox
            || role == QAccessible::EditableText)
            result.append(child);
        else
            result.append(controls(child));
    }
    return result;
}

void WizardTest::initTestCase()
{
    InputGuard::setClock([] { return testClock; });
    // Types have to be registered before an engine loads a scene that imports them.
    qmlRegisterType<CurrentInstallationChecker>("Veridalis", 1, 0, "CurrentInstallation");
    qmlRegisterType<FileOperationsController>("Veridalis", 1, 0, "FileOperations");
    qmlRegisterType<TheLogger>("Veridalis", 1, 0, "Logger");
    InputGuard::registerType();
    m_previousWorkingFolder = QDir::currentPath();
}

void WizardTest::init()
{
    m_prefix = std::make_unique<TemporaryWinePrefix>();
    QVERIFY(m_prefix->isValid());
    // The update log goes to the working folder.
    m_workingFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_workingFolder->path()));
}

void WizardTest::cleanup()
{
    // The scene goes first, while its folders still exist. The working folder is left before it is
    // deleted, since Windows won't remove a process's current directory.
    m_wizard.reset();
    QDir::setCurrent(m_previousWorkingFolder);
    m_workingFolder.reset();
    m_prefix.reset();
}

bool WizardTest::startWizard()
{
    m_wizard = std::make_unique<Wizard>();
    // isReady() has to come first: depth() and currentPage() use stackView without a null check.
    return m_wizard->isReady() && m_wizard->depth() == 1
        && pageName(m_wizard->currentPage()) == QLatin1String("IntroPage");
}

bool WizardTest::goToSelection()
{
    QQuickItem *intro = m_wizard->currentPage();
    return m_wizard->clickAndSettle(Wizard::itemById(intro, "nextButton"))
        && pageName(m_wizard->currentPage()) == QLatin1String("ImportSelectionPage");
}

QObject *folderChooser(QObject *intro)
{
    QObject *loader = Wizard::byId(intro, "fileDialogLoader");
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

// "Change", then a folder picked in the chooser.
bool WizardTest::chooseFolder(const QString &nativeFolder)
{
    QQuickItem *change = Wizard::itemById(m_wizard->currentPage(), "changeInstallationPathButton");
    if (!m_wizard->click(change))
        return false;
    // It is made and opens once the click has been handled.
    QObject *intro = m_wizard->currentPage();
    // The chooser is looked up afresh on every poll, because the loader's item is null until it
    // has been made.
    if (!QTest::qWaitFor([intro] {
            QObject *chooser = folderChooser(intro);
            return chooser && chooser->property("visible").toBool();
        }))
        return false;
    QObject *fileDialog = folderChooser(intro);
    bool selected = false;
    // If the call can't be made, selected stays false and the chooser is never accepted.
    QMetaObject::invokeMethod(fileDialog, "addSelection", Q_RETURN_ARG(bool, selected),
                              Q_ARG(QUrl, QUrl::fromLocalFile(nativeFolder)));
    return selected && QMetaObject::invokeMethod(fileDialog, "accept")
        && !fileDialog->property("visible").toBool();
}

QQuickItem *WizardTest::rowLabel(const QString &name) const
{
    QQuickItem *list = Wizard::itemById(m_wizard->currentPage(), "listview");
    // The text must match exactly, and a row for which no item exists yet is not found.
    return findItem(list, [&](QQuickItem *item) {
        return item->inherits("QQuickText") && item->property("text").toString() == name;
    });
}

QStringList WizardTest::installedPackages(const QString &folder) const
{
    return QDir(m_prefix->native(folder + QStringLiteral("\\Plates")))
        .entryList(QDir::Files, QDir::Name);
}

QString WizardTest::updateLog() const
{
    const QStringList logs = QDir(m_workingFolder->path())
                                 .entryList({ QStringLiteral("*_updateLog.log") }, QDir::Files);
    // No log and several logs both give an empty string.
    if (logs.size() != 1)
        return QString();
    // As text: Windows ends the log's lines with CR LF.
    QFile file(QDir(m_workingFolder->path()).filePath(logs.constFirst()));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLatin1(file.readAll())
                                                            : QString();
}

bool WizardTest::writePackage(int row, const QByteArray &content) const
{
    QFile file(m_prefix->native(defaultFolder + queuedName(catalogue.at(row).model)));
    // Opening replaces the old content but creates no folders, so this fails if the package's
    // folder is absent.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
