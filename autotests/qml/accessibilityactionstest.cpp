#include "wizard.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// The actions of assistive technology: only the controls that the user sees act, and only once
// they have settled.
class AccessibilityActionsTest : public WizardTest
{
    Q_OBJECT

private slots:
    void onlyTheShownControlsAct();
    void coveredCheckBoxesIgnoreAssistiveTechnology_data();
    void coveredCheckBoxesIgnoreAssistiveTechnology();
    void buttonsTakeNoPressBeforeTheyHaveSettled_data();
    void buttonsTakeNoPressBeforeTheyHaveSettled();

private:
    void verifyOnlyShownControlsAct();
};

// Only what the user sees can act: the controls of the current page, less those of an overlay
// that is hidden. Every other control is disabled, which keeps it out of the Tab order and makes
// it refuse keys and the actions of assistive technology.
void AccessibilityActionsTest::verifyOnlyShownControlsAct()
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

void AccessibilityActionsTest::onlyTheShownControlsAct()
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

void AccessibilityActionsTest::coveredCheckBoxesIgnoreAssistiveTechnology_data()
{
    QTest::addColumn<QString>("action");

    QTest::newRow("Toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("Press") << QAccessibleActionInterface::pressAction();
}

void AccessibilityActionsTest::coveredCheckBoxesIgnoreAssistiveTechnology()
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

void AccessibilityActionsTest::buttonsTakeNoPressBeforeTheyHaveSettled_data()
{
    // The button that a screen reader presses, as the user reaches it.
    QTest::addColumn<QString>("button");

    QTest::newRow("Next") << QStringLiteral("nextButton");
    QTest::newRow("Change") << QStringLiteral("changeInstallationPathButton");
    QTest::newRow("Continue of the folder question") << QStringLiteral("folder acceptButton");
    QTest::newRow("Revert") << QStringLiteral("folder revertButton");
    QTest::newRow("Back") << QStringLiteral("backButton");
    QTest::newRow("Import") << QStringLiteral("goButton");
    QTest::newRow("Continue of the overwrite question") << QStringLiteral("overwrite acceptButton");
    QTest::newRow("Skip") << QStringLiteral("overwrite revertButton");
    QTest::newRow("Finish of the last page") << QStringLiteral("AlmostFinishedPage");
    QTest::newRow("Finish of the failure page") << QStringLiteral("FinishWithFailures");
    QTest::newRow("Finish of the plain completion page") << QStringLiteral("FinishPage");
}

// "Press" on a button that has just appeared does nothing until the settle time has passed since
// the frame that showed it; then it acts at once.
void AccessibilityActionsTest::buttonsTakeNoPressBeforeTheyHaveSettled()
{
    QFETCH(QString, button);

    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QSignalSpy quit(&m_wizard->engine(), &QQmlEngine::quit);
    QStringList answers;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                if (message.startsWith(QLatin1String("shouldOverwrite: ")))
                    answers.append(message);
            });
    QQuickItem *intro = m_wizard->currentPage();
    auto pageIs = [this](const char *name) {
        return [this, name] {
            return pageName(m_wizard->currentPage()) == QLatin1String(name);
        };
    };

    QQuickItem *target = nullptr;
    std::function<bool()> acted;
    if (button == QLatin1String("nextButton")) {
        target = Wizard::itemById(intro, "nextButton");
        acted = pageIs("ImportSelectionPage");
    } else if (button == QLatin1String("changeInstallationPathButton")) {
        target = Wizard::itemById(intro, "changeInstallationPathButton");
        acted = [intro] {
            return folderChooser(intro) != nullptr;
        };
    } else if (button.startsWith(QLatin1String("folder "))) {
        QVERIFY(chooseFolder(chosen));
        target = Wizard::itemById(intro, button.section(QLatin1Char(' '), 1).toLatin1());
        acted = [intro] {
            return !Wizard::itemById(intro, "pathChangeWarning")->isVisible();
        };
    } else if (button == QLatin1String("backButton") || button == QLatin1String("goButton")) {
        QVERIFY(goToSelection());
        target = Wizard::itemById(m_wizard->currentPage(), button.toLatin1());
        acted = button == QLatin1String("backButton") ? pageIs("IntroPage")
                                                      : pageIs("ImportProgressPage");
    } else if (button.startsWith(QLatin1String("overwrite "))) {
        QVERIFY(goToSelection());
        QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
        QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
        QTRY_VERIFY(Wizard::itemById(progress, "overWriteWarning")->isVisible());
        target = Wizard::itemById(progress, button.section(QLatin1Char(' '), 1).toLatin1());
        acted = [&answers] {
            return !answers.isEmpty();
        };
    } else {
        m_wizard->evaluate(QStringLiteral("stackView.push(\"%1.qml\")").arg(button));
        target = findItem(m_wizard->pageOnStack(button), [](QQuickItem *item) {
            return item->property("text").toString() == QLatin1String("Finish");
        });
        acted = [&quit] {
            return quit.count() > 0;
        };
    }
    QVERIFY(target);
    QVERIFY(!acted());

    // As a screen reader user who knows the wizard presses: as soon as the button is there.
    Wizard::pass(0);
    const qint64 shown = testClock;
    for (int after : { 0, 100, 250, 400, 499 }) {
        testClock = shown + after;
        QVERIFY(accessiblePress(target));
        // The folder chooser opens once the press has been answered.
        QCoreApplication::processEvents();
        QVERIFY2(!acted(), qPrintable(QStringLiteral("acted at %1 ms").arg(after)));
    }
    testClock = shown + InputGuard::settleTime;
    QVERIFY(accessiblePress(target));
    QCoreApplication::processEvents();
    QVERIFY(acted());
}

QTEST_MAIN(AccessibilityActionsTest)
#include "accessibilityactionstest.moc"
