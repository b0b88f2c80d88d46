/*
 * Drives the wizard's real window with key, mouse and touch events, and checks where the keyboard
 * is and what a press has done. Two clocks matter: most timing tests move the test clock through
 * Wizard::pass() and stamp events from it, while the touch test switches InputGuard to real time.
 * Tests that need an overwrite question first put a package in place, then walk from the
 * introduction page through the selection page to the import. What a press did is read from the
 * controller's log messages, the engine's quit signal, item properties or the files on disk. Files
 * are prepared before startWizard(), and spies are connected before the press that sets off their
 * signals.
 */
#include "wizard.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTouchDevice>

// The keyboard through the pages, and the settle time: no key or click answers what the user has
// not had time to see.
class KeysAndSettleTimeTest : public WizardTest
{
    Q_OBJECT

public:
    // What a second press meets, shortly after a first one brought it onto the screen.
    enum class Target {
        FirstCheckBox, // the selection page's, after Next
        Change, // the introduction page's, after the folder confirmation
        Question, // the first overwrite question, after Import
        FailurePageFinish, // after Import, when the copy fails
        SecondQuestion, // after the first question was declined
        CompletionPageFinish, // after the last question
    };
    // Q_ENUM also makes the enum known to Qt's meta-type system, so that it can be a test data
    // column and be fetched again without a declaration of its own.
    Q_ENUM(Target)

private slots:
    // Qt Test runs the private slots as tests in this order. A slot ending in _data fills the
    // table for the test of the same name, which then runs once for each row.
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
    void keyboardGoesStraightToTheNextControl();
    void aSlidingPageCountsFromItsFirstFrame();
    void pressesAreJudgedWhenMadeNotWhenHandled_data();
    void pressesAreJudgedWhenMadeNotWhenHandled();
    void tapsWaitForTheSettleTime();
    void focusRingShowsForTheKeyboardOnly();

private:
    void verifyTabCycle(const QList<QQuickItem *> &order);
};

// Starting on the control that has the keyboard, Tab visits the others in this order and comes
// back; Shift+Tab goes the other way round.
void KeysAndSettleTimeTest::verifyTabCycle(const QList<QQuickItem *> &order)
{
    // Used for failure messages. The focused item may be an inner part without an id, for which
    // idOf() gives the class name; the walk goes up through the parents to the first item whose id
    // says more.
    auto focused = [this] {
        QQuickItem *item = m_wizard->window->activeFocusItem();
        while (item && idOf(item) == QString::fromLatin1(item->metaObject()->className()))
            item = item->parentItem();
        return idOf(item);
    };
    QVERIFY2(order.constFirst()->hasActiveFocus(), qPrintable(focused()));
    // The remainder closes the circle: with three controls, steps 1, 2 and 3 expect the items at
    // 1, 2 and 0.
    for (int step = 1; step <= order.size(); ++step) {
        m_wizard->key(Qt::Key_Tab);
        QVERIFY2(order.at(step % order.size())->hasActiveFocus(),
                 qPrintable(QStringLiteral("Tab %1 went to %2").arg(step).arg(focused())));
    }
    // The Tab loop ended on item 0, so the first Shift+Tab must reach the last item. With three
    // controls the order is 2, 1, 0, which leaves the keyboard where the caller had it.
    for (int step = order.size() - 1; step >= 0; --step) {
        m_wizard->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(order.at(step)->hasActiveFocus(),
                 qPrintable(QStringLiteral("Shift+Tab went to %1, not %2")
                                .arg(focused(), idOf(order.at(step)))));
    }
}

// Follows the keyboard forward through the pages, once back from the selection page, and into and
// out of both prompts. The mouse does part of the work, so the pages themselves have to place the
// keyboard.
void KeysAndSettleTimeTest::focusFollowsThePages()
{
    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    // Row 0 is there already, so the import has to stop and ask once.
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    // An item has active focus only while its window has the keyboard, so the window is activated
    // before any focus is checked.
    QVERIFY(m_wizard->activate());

    QQuickItem *intro = m_wizard->currentPage();
    QQuickItem *field = Wizard::itemById(intro, "installationPathTextField");
    QVERIFY(field->hasActiveFocus());
    // The confirmation takes the keyboard and gives it back to "Change", which led to it.
    QVERIFY(chooseFolder(chosen));
    // Choosing a folder involves another window, so the wizard is made active again before its
    // focus is looked at.
    QVERIFY(m_wizard->activate());
    QVERIFY(Wizard::itemById(intro, "acceptButton")->hasActiveFocus());
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));
    QVERIFY(Wizard::itemById(intro, "changeInstallationPathButton")->hasActiveFocus());
    QVERIFY(goToSelection());
    // Looked up afresh at each call, because the test leaves the selection page and comes to it a
    // second time.
    auto firstCheckBox = [this] {
        return qobject_cast<QQuickItem *>(Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox"));
    };
    QVERIFY(firstCheckBox()->hasActiveFocus());
    // The arrow keys go from check box to check box, and stop at the ends.
    const QList<std::pair<Qt::Key, int>> arrows
        = { { Qt::Key_Down, 1 }, { Qt::Key_Down, 2 }, { Qt::Key_Down, 2 }, { Qt::Key_Up, 1 } };
    // From row 0 the expected rows are 1, 2, 2 and 1: the second Down reaches the last row, the
    // third must stay there instead of wrapping round to row 0.
    for (const auto &arrow : arrows) {
        m_wizard->key(arrow.first);
        QQuickItem *checkBox = qobject_cast<QQuickItem *>(
            Wizard::byId(rowLabel(catalogue.at(arrow.second).name), "checkBox"));
        QVERIFY2(checkBox->hasActiveFocus(), qPrintable(catalogue.at(arrow.second).name));
    }
    QVERIFY(m_wizard->clickAndSettle(Wizard::itemById(m_wizard->currentPage(), "backButton")));
    // Coming back gives the keyboard to the text field again, as when the page was first shown.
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

    // The copying goes on in the event loop after the answer, so the last page is waited for.
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    // This button is found by its text, which is matched exactly.
    QQuickItem *finish = findItem(m_wizard->currentPage(), [](QQuickItem *item) {
        return item->property("text").toString() == QLatin1String("Finish");
    });
    QVERIFY(finish && finish->hasActiveFocus());
}

// Checks the cycle on the introduction page, in its confirmation, on the selection page and in the
// overwrite prompt. A cycle that closes after the listed controls also shows that no other control
// takes part.
void KeysAndSettleTimeTest::tabOrderIsReadingOrder()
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
    // A failed QVERIFY inside verifyTabCycle() returns from the helper alone. Without this check
    // the test would go on from an unknown focus position and report misleading failures.
    if (QTest::currentTestFailed())
        return;
    // The confirmation keeps the keyboard to itself; the mouse still reaches what it covers.
    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    verifyTabCycle(
        { Wizard::itemById(intro, "acceptButton"), Wizard::itemById(intro, "revertButton") });
    if (QTest::currentTestFailed())
        return;
    // The confirmation has to go before the walk to the selection page can continue.
    QVERIFY(m_wizard->click(Wizard::itemById(intro, "revertButton")));

    QVERIFY(goToSelection());
    QQuickItem *selection = m_wizard->currentPage();
    QList<QQuickItem *> order;
    // The check boxes are expected in catalogue order, followed by "Back" and the import button.
    for (const Plate &plate : catalogue)
        order.append(qobject_cast<QQuickItem *>(Wizard::byId(rowLabel(plate.name), "checkBox")));
    order << Wizard::itemById(selection, "backButton") << Wizard::itemById(selection, "goButton");
    verifyTabCycle(order);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_wizard->click(Wizard::itemById(selection, "goButton")));
    QQuickItem *progress = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    // The prompt must have come up and settled before its two buttons can form the cycle.
    QVERIFY(m_wizard->settle());
    verifyTabCycle(
        { Wizard::itemById(progress, "acceptButton"), Wizard::itemById(progress, "revertButton") });
}

void KeysAndSettleTimeTest::doublePressAnswersOnePrompt_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("existing"); // catalogue rows whose package is there already

    // The length of the list is also the number of prompts the test expects: three here, one in
    // the row where the first package alone is there.
    QTest::newRow("Space on Continue, every package there")
        << int(Qt::Key_Space) << QStringLiteral("acceptButton") << QList<int> { 0, 1, 2 };
    QTest::newRow("Space on Skip, every package there")
        << int(Qt::Key_Space) << QStringLiteral("revertButton") << QList<int> { 0, 1, 2 };
    // After the one prompt is skipped nothing more is asked, so the second press has no question
    // to meet and must not be counted as an answer.
    QTest::newRow("Space on Skip, the first package there")
        << int(Qt::Key_Space) << QStringLiteral("revertButton") << QList<int> { 0 };
    QTest::newRow("Return on Continue, every package there")
        << int(Qt::Key_Return) << QStringLiteral("acceptButton") << QList<int> { 0, 1, 2 };
}

// Presses the same key twice at each prompt and checks after each pair that one answer was given.
// It then compares the files on disk, since a stray answer could also show itself as a wrongly
// replaced or skipped package.
void KeysAndSettleTimeTest::doublePressAnswersOnePrompt()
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
    // The spy and the log connection below must be in place before the import starts, or the first
    // prompt could be missed.
    QSignalSpy prompts(m_wizard->operationsManager, &FileOperationsController::currFileExists);
    int answers = 0;
    // The controller logs a message with this prefix for an answer to a prompt; counting these
    // shows how many presses got through.
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                answers += message.startsWith(QLatin1String("shouldOverwrite: ")) ? 1 : 0;
            });
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));

    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QQuickItem *overlay = Wizard::itemById(page, "overWriteWarning");
    for (int prompt = 1; prompt <= existing.size(); ++prompt) {
        // The next prompt comes from the event loop, some time after the previous answer, and is
        // therefore waited for.
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(m_wizard->settle());
        QCOMPARE(prompts.count(), prompt);
        // The keyboard is moved to the wanted button for each prompt, because a new prompt need
        // not start on that button.
        QVERIFY(m_wizard->tabTo(Wizard::itemById(page, answer.toLatin1().constData())));
        m_wizard->key(Qt::Key(key));
        // The wait runs the event loop, so the next prompt may already be on the screen when the
        // second press comes.
        QTest::qWait(80);
        m_wizard->key(Qt::Key(key));
        // Equal counts mean that the first press of the pair answered and the second did not: 1
        // after the first prompt, 2 after the second, 3 after the third.
        QCOMPARE(answers, prompt);
    }
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    QCOMPARE(prompts.count(), existing.size());
    QCOMPARE(answers, existing.size());

    // Every package is in place: copied, replaced, or kept as it was when skipped.
    for (int row = 0; row < catalogue.size(); ++row) {
        // The installed file goes by queuedName(), while the embedded one it is compared with goes
        // by packageName().
        QFile file(m_prefix->native(defaultFolder + queuedName(catalogue.at(row).model)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // With "Skip" and only row 0 there before, row 0 must still hold the old text and the
        // other rows the embedded packages. With "Continue" no row keeps its old content.
        const bool kept = answer == QLatin1String("revertButton") && existing.contains(row);
        QVERIFY2(file.readAll()
                     == (kept ? QByteArray("an earlier release")
                              : resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                                                + packageName(catalogue.at(row).model))),
                 qPrintable(catalogue.at(row).model));
    }
}

// Sends keys without waiting for the slide to end, first from the introduction to the selection
// page, then from the selection page into the import.
void KeysAndSettleTimeTest::keysDuringPageTransitionsLandOnTheNewPage()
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
    // Makes sure that the Tabs below really fall within the slide; once it was over they would
    // prove nothing.
    QVERIFY(m_wizard->stackView->property("busy").toBool());
    for (int tab = 1; tab <= 6; ++tab) {
        m_wizard->key(Qt::Key_Tab);
        // Nothing may hold the keyboard for a moment, and that is accepted. What must not happen
        // is that it sits on a page other than the new one.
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
    // With no packages there beforehand no question comes up, so the import runs through to the
    // last page without an answer.
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    // Four levels fit the introduction, selection, progress and final pages. A "Back" that got
    // through would have left fewer.
    QCOMPARE(m_wizard->depth(), 4);
    QCOMPARE(installedPackages().size(), 4);
}

// Gives both answers by key at both prompts, first the folder confirmation, then the overwrite
// prompt, and checks the effect on the path and on the files.
void KeysAndSettleTimeTest::returnActivatesAndEscapeDeclines()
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
    // The field may show the folder in another form than the native path used to create it, so the
    // path is compared with what the field showed before Return.
    const QString chosenShown = text(field);
    m_wizard->key(Qt::Key_Return);
    QVERIFY(!confirmation->isVisible());
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), chosenShown);
    // Escape means "Revert".
    QVERIFY(chooseFolder(chosen));
    QVERIFY(m_wizard->activate());
    m_wizard->key(Qt::Key_Escape);
    QVERIFY(!confirmation->isVisible());
    // Reverting leads to the default folder, not to the folder accepted a moment before.
    QCOMPARE(text(field), defaultFolder);
    QCOMPARE(m_wizard->currentInstallation->currentInstallationPath(), defaultFolder);

    QVERIFY(m_wizard->tabTo(Wizard::itemById(intro, "nextButton")));
    m_wizard->key(Qt::Key_Return);
    QVERIFY(m_wizard->settle());
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("ImportSelectionPage"));
    QVERIFY(m_wizard->tabTo(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    // The Enter key of the keypad has a key code of its own, apart from Return, and must start the
    // import just the same.
    m_wizard->key(Qt::Key_Enter, Qt::KeypadModifier);

    // Escape on the overwrite prompt means "Skip"; Return on it, "Continue".
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QVERIFY(page);
    QQuickItem *prompt = Wizard::itemById(page, "overWriteWarning");
    QTRY_VERIFY(prompt->isVisible());
    QVERIFY(m_wizard->settle());
    m_wizard->key(Qt::Key_Escape);
    // Checked at once, without running the event loop: the prompt must go while the key is being
    // handled. Waiting here could let the second question appear and hide a failure.
    QVERIFY(!prompt->isVisible());
    QTRY_VERIFY(prompt->isVisible());
    // Shows that the visible prompt is a new one, for row 1, and not the first one still standing.
    QCOMPARE(text(Wizard::byId(page, "operationText")),
             QStringLiteral("Copying: ") + queuedName(catalogue.at(1).model));
    m_wizard->key(Qt::Key_Return);
    QVERIFY(!prompt->isVisible());
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));

    // Row 0 was declined with Escape and must keep its old content; row 1 was accepted with Return
    // and must hold the embedded package.
    QFile skipped(m_prefix->native(defaultFolder + queuedName(catalogue.at(0).model)));
    QVERIFY(skipped.open(QIODevice::ReadOnly));
    QCOMPARE(skipped.readAll(), QByteArray("an earlier release"));
    QFile replaced(m_prefix->native(defaultFolder + queuedName(catalogue.at(1).model)));
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QVERIFY(replaced.readAll()
            == resourceContent(QStringLiteral(":/assets/PlateDefinitions/")
                               + packageName(catalogue.at(1).model)));
}

void KeysAndSettleTimeTest::nothingActsBeforeTheSettleTime_data()
{
    // A first, deliberate press brings something new onto the screen; a second one, quick or
    // heavy-handed, comes that long after it appeared.
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("key"); // 0: a click on the control that has the keyboard
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("acts");

    // Seven situations with five delays each give 35 rows. The key is the one for the second
    // press; the first press is made by the test itself.
    const QList<std::tuple<const char *, Target, int>> situations = {
        { "Space on Next, then on the first check box", Target::FirstCheckBox, Qt::Key_Space },
        { "Return on the folder confirmation, then on Change", Target::Change, Qt::Key_Return },
        { "Return on Import, then on the question", Target::Question, Qt::Key_Return },
        { "Return on Import, then on Finish of the failure page", Target::FailurePageFinish,
          Qt::Key_Return },
        { "Escape on the first question, then on the second", Target::SecondQuestion,
          Qt::Key_Escape },
        { "Return on the last question, then on Finish", Target::CompletionPageFinish,
          Qt::Key_Return },
        { "Return on Import, then a click on the question", Target::Question, 0 },
    };
    for (const auto &[situation, target, key] : situations) {
        // The delays lie close together around half a second, so that a limit that is off by one
        // millisecond shows.
        for (int after : { 50, 250, 499, 500, 600 }) {
            // The expected result is worked out from the guard's own constant. A press made
            // exactly at the settle time counts as late enough.
            QTest::addRow("%s, %d ms", situation, after)
                << target << key << after << (after >= InputGuard::settleTime);
        }
    }
}

// Each branch brings its target onto the screen and sets a condition that tells whether a further
// press has acted. The common end lets the given time pass, makes that press and compares the
// condition with the table.
void KeysAndSettleTimeTest::nothingActsBeforeTheSettleTime()
{
    QFETCH(Target, target);
    QFETCH(int, key);
    QFETCH(int, after);
    QFETCH(bool, acts);

    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->writeConfigFile("PlateNames=\r\n"));
    // There is a Help folder but no installation here, and the import then ends on the failure
    // page.
    if (target == Target::FailurePageFinish) {
        QVERIFY(QDir().mkpath(m_prefix->native(defaultFolder + QStringLiteral("\\Help"))));
    } else {
        QVERIFY(m_prefix->makeInstallation());
        // For the final page one question is enough, on the last row, so that its answer leads
        // straight to the end. The other cases get rows 0 and 1, which gives a second question
        // after the first.
        const QList<int> existing
            = target == Target::CompletionPageFinish ? QList<int> { 2 } : QList<int> { 0, 1 };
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
    // "Finish" shows itself as the engine's quit signal, which the spy counts.
    QSignalSpy quit(&m_wizard->engine(), &QQmlEngine::quit);
    QQuickItem *intro = m_wizard->currentPage();
    // A function and not a pointer, because the progress page does not exist until the import has
    // started.
    auto progressPage = [this] {
        return m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    };
    // Stops with the keyboard on the import button and does not press it; the branches do that,
    // since it is their deliberate first press.
    auto import = [this] {
        return goToSelection()
            && m_wizard->tabTo(Wizard::itemById(m_wizard->currentPage(), "goButton"));
    };
    // What the second press would do if it acted.
    std::function<bool()> acted;

    if (target == Target::FirstCheckBox) {
        QVERIFY(m_wizard->tabTo(Wizard::itemById(intro, "nextButton")));
        m_wizard->key(Qt::Key_Space);
        QVERIFY(m_wizard->settle());
        QObject *checkBox = Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox");
        // The check box starts out checked, so a press that acts leaves it unchecked.
        acted = [checkBox] {
            return !checkBox->property("checked").toBool();
        };
    } else if (target == Target::Change) {
        QVERIFY(chooseFolder(chosen));
        QVERIFY(m_wizard->activate());
        m_wizard->key(Qt::Key_Return);
        QVERIFY(!Wizard::itemById(intro, "pathChangeWarning")->isVisible());
        QObject *fileDialog = folderChooser(intro);
        acted = [fileDialog] {
            return fileDialog->property("visible").toBool();
        };
    } else if (target == Target::FailurePageFinish) {
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("FinishWithFailures"));
        QVERIFY(m_wizard->settle());
        acted = [&quit] {
            return quit.count() > 0;
        };
    } else if (target == Target::SecondQuestion) {
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QQuickItem *overlay = Wizard::itemById(progressPage(), "overWriteWarning");
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(m_wizard->settle());
        m_wizard->key(Qt::Key_Escape);
        // Seeing the overlay go and then come back tells the second question from the first, as
        // both use the same item.
        QVERIFY(!overlay->isVisible());
        QTRY_VERIFY(overlay->isVisible());
        acted = [&answers] {
            // The Escape above already counted as answer 1, so a second answer means that the
            // press under test got through.
            return answers == 2;
        };
    } else if (target == Target::CompletionPageFinish) {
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
    } else { // Target::Question
        QVERIFY(import());
        m_wizard->key(Qt::Key_Return);
        QTRY_VERIFY(Wizard::itemById(progressPage(), "overWriteWarning")->isVisible());
        QVERIFY(m_wizard->settle());
        acted = [&answers] {
            return answers == 1;
        };
    }
    // If the condition held already, the comparison at the end would succeed without the press
    // having done anything.
    QVERIFY(!acted());

    Wizard::pass(after);
    // The quick variants are used because pass() alone must set the delay: any time they added
    // would turn a press at 499 ms into a late one.
    if (key)
        m_wizard->quickKey(Qt::Key(key));
    else
        m_wizard->quickClick(m_wizard->window->activeFocusItem());
    // The folder chooser opens once the press has been handled.
    QCoreApplication::processEvents();
    QCOMPARE(acted(), acts);
}

void KeysAndSettleTimeTest::heldKeyAnswersOneQuestion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("flagged"); // else as X11 often sends it: releases and presses

    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Return, repeats flagged") << int(Qt::Key_Return) << true;
}

// Holds one key down across two questions. The first may be answered by the initial press, the
// second not until the key has been released and pressed anew.
void KeysAndSettleTimeTest::heldKeyAnswersOneQuestion()
{
    QFETCH(int, key);
    QFETCH(bool, flagged);

    QVERIFY(m_prefix->makeInstallation());
    for (int row = 0; row < catalogue.size(); ++row)
        QVERIFY(writePackage(row, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QVERIFY(goToSelection());
    // The messages themselves are kept, not just their number, because the two answers are
    // compared at the end.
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
    // Sent as a bare press with no release, since the key stays down from here on.
    m_wizard->send(QEvent::KeyPress, Qt::Key(key));
    // Each round stands for 40 ms. Without the flag a repeat is a release and a press at the same
    // moment, which looks like a new stroke except for the missing gap between them.
    auto repeatFor = [&](int milliseconds) {
        for (int held = 0; held < milliseconds; held += 40) {
            Wizard::pass(40);
            if (!flagged)
                m_wizard->send(QEvent::KeyRelease, Qt::Key(key));
            m_wizard->send(QEvent::KeyPress, Qt::Key(key), Qt::NoModifier, flagged);
        }
    };
    // These are 15 repeats, and the 35 further down make up the two seconds.
    repeatFor(600);
    QCOMPARE(answers.size(), 1);
    // Waiting runs the event loop so that the second question can come up while the key is still
    // held.
    QTRY_VERIFY(overlay->isVisible());
    QCOMPARE(text(Wizard::byId(page, "operationText")),
             QStringLiteral("Copying: ") + queuedName(catalogue.at(1).model));
    // This goes on far beyond the settle time of the second question, so the settle time alone
    // would not hold these presses back; the guard has to see that the key was never let go.
    repeatFor(1400);
    Wizard::pass(40);
    m_wizard->send(QEvent::KeyRelease, Qt::Key(key));
    QCOMPARE(answers.size(), 1);
    QVERIFY(overlay->isVisible());

    // A new stroke answers the question on the screen.
    m_wizard->key(Qt::Key(key));
    QCOMPARE(answers.size(), 2);
    // The same key must give the same answer both times.
    QCOMPARE(answers.at(0), answers.at(1));
}

// A screen reader announces whatever takes the keyboard: it goes from control to control, never
// through the stack or a page, unnamed, when a page comes, a question goes or the window becomes
// active again. ("Back" is the exception: Qt's stack gives the keyboard to the page beneath while
// that page is still disabled, and so keeps it for a moment itself.)
void KeysAndSettleTimeTest::keyboardGoesStraightToTheNextControl()
{
    const QString chosen = m_prefix->native(QStringLiteral("C:\\Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QStringList strays;
    // The signal reports each change of focus, so a stop on the stack or a page is caught even if
    // it lasts a moment; looking at the focus after each step would miss it.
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
    // The stray stops are listed by id in the failure message.
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QLatin1String(", "))));
}

// The settle time runs from the first frame of a page's slide, not from its end: a deliberate
// click half a second after the page began to show acts on the first try.
void KeysAndSettleTimeTest::aSlidingPageCountsFromItsFirstFrame()
{
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(startWizard());
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "nextButton")));
    QQuickItem *selection = m_wizard->currentPage();
    QCOMPARE(pageName(selection), QStringLiteral("ImportSelectionPage"));
    // Part of the time passes while the page still slides.
    Wizard::pass(300);
    QVERIFY(m_wizard->settle());
    Wizard::pass(InputGuard::settleTime - 300 - 1);
    QVERIFY(m_wizard->quickClick(rowLabel(catalogue.at(0).name)));
    QObject *checkBox = Wizard::byId(rowLabel(catalogue.at(0).name), "checkBox");
    // Still checked, so the first click came too early and was ignored.
    QVERIFY(checkBox->property("checked").toBool());
    Wizard::pass(1);
    QVERIFY(m_wizard->quickClick(rowLabel(catalogue.at(0).name)));
    // The same click one millisecond later acts. Had the time been counted from the end of the
    // slide, it would have been ignored as well.
    QVERIFY(!checkBox->property("checked").toBool());
}

void KeysAndSettleTimeTest::pressesAreJudgedWhenMadeNotWhenHandled_data()
{
    // The window is busy after the question appears; the user's press waits in the queue.
    QTest::addColumn<bool>("click"); // else Return
    QTest::addColumn<int>("madeAfter");
    QTest::addColumn<int>("handledAfter");
    QTest::addColumn<bool>("acts");

    for (const bool click : { false, true }) {
        const char *press = click ? "click" : "Return";
        // Handled late enough but made too early: 350 ms is within the settle time, so it must not
        // act.
        QTest::addRow("%s made at 350 ms, handled at 750 ms", press)
            << click << 350 << 750 << false;
        // A negative time is a press made before the question was there at all, and the long delay
        // in handling must not turn it into an answer.
        QTest::addRow("%s made at -50 ms, handled at 900 ms", press)
            << click << -50 << 900 << false;
        QTest::addRow("%s made at 600 ms, handled at 900 ms", press) << click << 600 << 900 << true;
    }
}

// Imitates a busy window by moving the clock to the time of handling first and then sending events
// that carry an earlier timestamp.
void KeysAndSettleTimeTest::pressesAreJudgedWhenMadeNotWhenHandled()
{
    QFETCH(bool, click);
    QFETCH(int, madeAfter);
    QFETCH(int, handledAfter);
    QFETCH(bool, acts);

    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QVERIFY(goToSelection());
    int answers = 0;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                answers += message.startsWith(QLatin1String("shouldOverwrite: ")) ? 1 : 0;
            });
    QVERIFY(m_wizard->click(Wizard::itemById(m_wizard->currentPage(), "goButton")));
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QTRY_VERIFY(Wizard::itemById(page, "overWriteWarning")->isVisible());
    QVERIFY(m_wizard->settle());
    Wizard::pass(0);
    // Taken as the moment the question appeared; both times from the table are counted from it.
    const qint64 shown = testClock;

    // In the first row the clock then stands at 750 ms while the press is stamped 350 ms. A guard
    // that read the clock instead of the stamp would let it through.
    testClock = shown + handledAfter;
    const qint64 made = shown + madeAfter;
    if (click) {
        QQuickItem *accept = Wizard::itemById(page, "acceptButton");
        const QPointF centre
            = accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2));
        m_wizard->mouse(QEvent::MouseButtonPress, centre, made);
        // The release follows 80 ms after the press. In each row it is still earlier than the time
        // of handling, so no event carries a time in the future.
        m_wizard->mouse(QEvent::MouseButtonRelease, centre, made + 80);
    } else {
        for (QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier);
            event.setTimestamp(ulong(type == QEvent::KeyPress ? made : made + 80));
            // sendEvent() delivers directly, so the answer can be checked right after it without
            // waiting.
            QCoreApplication::sendEvent(m_wizard->window, &event);
        }
    }
    QCOMPARE(answers, acts ? 1 : 0);
}

// A tap reaches the window as touch events, before Qt Quick makes mouse events of them. The
// window system stamps them on a clock of its own, so this test runs on the steady clock, in real
// time.
void KeysAndSettleTimeTest::tapsWaitForTheSettleTime()
{
    InputGuard::setClock({});
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(writePackage(0, "an earlier release"));
    QVERIFY(startWizard());
    int answers = 0;
    connect(m_wizard->operationsManager, &FileOperationsController::logText, this,
            [&](const QString &message) {
                answers += message.startsWith(QLatin1String("shouldOverwrite: ")) ? 1 : 0;
            });
    // Qt Test needs a simulated touch screen as the source of the touch events.
    QTouchDevice *screen = QTest::createTouchDevice();
    auto tap = [&](QQuickItem *item) {
        const QPoint centre
            = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        // The sequence object is a temporary that sends its event when it is destroyed at the end
        // of the statement. Press and release therefore reach the window as two events, in this
        // order.
        QTest::touchEvent(m_wizard->window, screen).press(0, centre, m_wizard->window);
        QTest::touchEvent(m_wizard->window, screen).release(0, centre, m_wizard->window);
    };
    auto settleInRealTime = [this] {
        Wizard::pass(0);
        // The clock cannot be moved by hand in this test, so the settle time really has to go by;
        // the 100 ms are a margin.
        QTest::qWait(InputGuard::settleTime + 100);
    };

    settleInRealTime();
    tap(Wizard::itemById(m_wizard->currentPage(), "nextButton"));
    QVERIFY(m_wizard->settle());
    QCOMPARE(pageName(m_wizard->currentPage()), QStringLiteral("ImportSelectionPage"));
    settleInRealTime();
    tap(Wizard::itemById(m_wizard->currentPage(), "goButton"));
    QQuickItem *page = m_wizard->pageOnStack(QStringLiteral("ImportProgressPage"));
    QVERIFY(page);
    QQuickItem *accept = Wizard::itemById(page, "acceptButton");
    // The taps must follow soon after the question appears, so there is no settleInRealTime()
    // between this and the next tap.
    QTRY_VERIFY(accept->isVisible());
    // A double tap whose second tap lands on the question that appeared under the finger
    tap(accept);
    Wizard::pass(0);
    tap(accept);
    // Neither of the two quick taps may count. After the full wait a tap in the same place does.
    QCOMPARE(answers, 0);
    settleInRealTime();
    tap(accept);
    QCOMPARE(answers, 1);
    QTRY_COMPARE(pageName(m_wizard->currentPage()), QStringLiteral("AlmostFinishedPage"));
    // The clock is set through a static function, so the test clock is put back for the tests that
    // follow.
    InputGuard::setClock([] { return testClock; });
}

// As in Windows' own dialogs the ring shows where the keyboard is once the user uses the keyboard,
// and goes with the next click, so that the pages look as specified for mouse users.
void KeysAndSettleTimeTest::focusRingShowsForTheKeyboardOnly()
{
    QVERIFY(m_prefix->makeInstallation());
    QVERIFY(startWizard());
    QVERIFY(m_wizard->activate());
    QQuickItem *ring = Wizard::itemById(m_wizard->window, "focusRing");
    QVERIFY(ring);
    // The wizard starts without the ring although a control already has the keyboard.
    QVERIFY(!ring->isVisible());
    m_wizard->key(Qt::Key_Tab);
    QVERIFY(ring->isVisible());
    QVERIFY(goToSelection());
    QVERIFY(!ring->isVisible());
    m_wizard->key(Qt::Key_Down);
    QVERIFY(ring->isVisible());
    // A click on a row's label leaves the keyboard where it was, and hides the ring.
    QVERIFY(m_wizard->click(rowLabel(catalogue.at(2).name)));
    QVERIFY(!ring->isVisible());
    // The key after the click is the first sign that the keyboard is in use again, and it brings
    // the ring back.
    m_wizard->key(Qt::Key_Space);
    QVERIFY(ring->isVisible());
}

// The tests need a window, hence the full application object and not the guiless one. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(KeysAndSettleTimeTest)
#include "keysandsettletimetest.moc"
