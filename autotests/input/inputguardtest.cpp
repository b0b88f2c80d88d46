#include "input/inputguard.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

static qint64 testClock = 0;

// An item that keeps the keyboard and notes what reaches it.
class Recorder : public QQuickItem
{
public:
    Recorder()
    {
        setFlag(ItemIsFocusScope);
        setAcceptedMouseButtons(Qt::LeftButton);
    }

    QStringList received;

protected:
    void keyPressEvent(QKeyEvent *event) override { note("press", event); }
    void keyReleaseEvent(QKeyEvent *event) override { note("release", event); }
    void mousePressEvent(QMouseEvent *) override { received << QStringLiteral("mouse press"); }
    void mouseReleaseEvent(QMouseEvent *) override { received << QStringLiteral("mouse release"); }

private:
    void note(const char *what, QKeyEvent *event)
    {
        received << QStringLiteral("%1 %2 at %3")
                        .arg(QLatin1String(what),
                             QKeySequence(event->key()).toString(QKeySequence::PortableText))
                        .arg(event->timestamp());
    }
};

class InputGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keysActOnlyAsFreshPressesOnASettledWindow_data();
    void keysActOnlyAsFreshPressesOnASettledWindow();
    void clicksWaitForTheSettleTime_data();
    void clicksWaitForTheSettleTime();
    void shownSurfacesRestartTheSettleTime();

private:
    std::unique_ptr<QQuickWindow> m_window;
    Recorder *m_recorder = nullptr;
};

void InputGuardTest::initTestCase()
{
    InputGuard::setClock([] { return testClock; });
}

void InputGuardTest::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(100, 100);
    m_recorder = new Recorder;
    m_recorder->setParentItem(m_window->contentItem());
    m_recorder->setSize(QSizeF(100, 100));
    m_recorder->forceActiveFocus();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    InputGuard::of(m_window.get())->restart();
}

void InputGuardTest::keysActOnlyAsFreshPressesOnASettledWindow_data()
{
    // What the window system sends, one step a word: "+Return" a press of Return, "*Return" a
    // press flagged as auto-repeated, "-Return" a release, "~Return" one flagged as auto-repeated,
    // a number the milliseconds that pass, "new" a new page or question, "out" the keyboard going
    // to another window and coming back. Every event carries the clock as its time stamp, unless
    // "untimed" came first, as with xdotool.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("received"); // what the item got, "; " between

    QTest::newRow("a key stroke once the window has settled")
        << QStringLiteral("500 +Return 80 -Return")
        << QStringLiteral("press Return at 500; release Return at 580");
    QTest::newRow("a key stroke just before")
        << QStringLiteral("499 +Return 80 -Return") << QString();
    QTest::newRow("a quick second stroke after a new question")
        << QStringLiteral("600 +Return 10 -Return new 100 +Return 10 -Return")
        << QStringLiteral("press Return at 600; release Return at 610");
    QTest::newRow("two strokes 100 ms apart, nothing new in between")
        << QStringLiteral("600 +Return 10 -Return 90 +Return 10 -Return")
        << QStringLiteral("press Return at 600; release Return at 610; press Return at 700; "
                          "release Return at 710");
    // X11 gives a held key as releases and presses, often not flagged as repeated, but each pair
    // at one time stamp.
    QTest::newRow("held under X11, new questions on the way")
        << QStringLiteral("600 +Return 500 -Return +Return new 40 -Return +Return 600 -Return "
                          "+Return 40 -Return +Return 700 -Return +Return 5 -Return")
        << QStringLiteral("press Return at 600; release Return at 1100");
    QTest::newRow("held under X11, pairs a few ms apart")
        << QStringLiteral("600 +Return 500 -Return 5 +Return 35 -Return 2 +Return 5 -Return")
        << QStringLiteral("press Return at 600; release Return at 1100");
    QTest::newRow("a quick second stroke, 6 ms after the release")
        << QStringLiteral("600 +Tab 10 -Tab 6 +Tab 10 -Tab")
        << QStringLiteral("press Tab at 600; release Tab at 610; press Tab at 616; "
                          "release Tab at 626");
    QTest::newRow("held under X11, flagged")
        << QStringLiteral(
               "600 +Return 500 -Return *Return 40 -Return *Return 600 -Return *Return 5 -Return")
        << QStringLiteral("press Return at 600; release Return at 1100");
    QTest::newRow("held under X11, pairs flagged")
        << QStringLiteral("600 +Space 500 ~Space *Space 40 ~Space *Space 600 -Space")
        << QStringLiteral("press Space at 600; release Space at 1740");
    QTest::newRow("held under Windows: flagged presses, no releases")
        << QStringLiteral("600 +Space 500 *Space new 40 *Space 600 *Space 5 -Space")
        << QStringLiteral("press Space at 600; release Space at 1745");
    QTest::newRow("held with detectable repeat: presses only")
        << QStringLiteral("600 +Escape 500 +Escape new 600 +Escape 5 -Escape")
        << QStringLiteral("press Esc at 600; release Esc at 1705");
    QTest::newRow("pressed while settling, held beyond")
        << QStringLiteral("100 +Return 500 -Return +Return 600 -Return +Return 5 -Return")
        << QString();
    QTest::newRow("pressed before a new question, released after it settled")
        << QStringLiteral("600 +Space new 700 -Space")
        << QStringLiteral("press Space at 600; release Space at 1300");
    QTest::newRow("released in another window")
        << QStringLiteral("600 +Return out 600 +Return 10 -Return")
        << QStringLiteral("press Return at 600; press Return at 1200; release Return at 1210");
    QTest::newRow("held, untimed, handled late")
        << QStringLiteral("untimed 600 +Return 500 -Return 30 +Return 40 -Return 35 +Return 5 "
                          "-Return")
        << QStringLiteral("press Return at 0; release Return at 0");
    QTest::newRow("two strokes, untimed")
        << QStringLiteral("untimed 600 +Tab 50 -Tab 50 +Tab 50 -Tab")
        << QStringLiteral("press Tab at 0; release Tab at 0; press Tab at 0; release Tab at 0");
    QTest::newRow("keys are told apart")
        << QStringLiteral("600 +Space 10 +Return 10 -Return 10 -Space")
        << QStringLiteral("press Space at 600; press Return at 610; release Return at 620; release "
                          "Space at 630");
}

void InputGuardTest::keysActOnlyAsFreshPressesOnASettledWindow()
{
    QFETCH(QString, steps);
    QFETCH(QString, received);

    testClock = 0;
    InputGuard::of(m_window.get())->restart();
    const QStringList words = steps.split(QLatin1Char(' '));
    bool timed = true;
    for (const QString &word : words) {
        bool isNumber = false;
        const int milliseconds = word.toInt(&isNumber);
        if (isNumber) {
            testClock += milliseconds;
        } else if (word == QLatin1String("untimed")) {
            timed = false;
        } else if (word == QLatin1String("new")) {
            InputGuard::of(m_window.get())->restart();
        } else if (word == QLatin1String("out")) {
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(m_window.get(), &out);
            QFocusEvent in(QEvent::FocusIn);
            QCoreApplication::sendEvent(m_window.get(), &in);
        } else {
            const QChar kind = word.at(0);
            const int key = QKeySequence::fromString(word.mid(1))[0];
            const bool release = kind == QLatin1Char('-') || kind == QLatin1Char('~');
            QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier,
                            QString(), kind == QLatin1Char('*') || kind == QLatin1Char('~'));
            event.setTimestamp(timed ? ulong(testClock) : 0);
            QCoreApplication::sendEvent(m_window.get(), &event);
        }
    }
    QCOMPARE(m_recorder->received.join(QLatin1String("; ")), received);
}

void InputGuardTest::clicksWaitForTheSettleTime_data()
{
    QTest::addColumn<int>("pressedAfter");
    QTest::addColumn<int>("releasedAfter");
    QTest::addColumn<QString>("received"); // what the item got, "; " between

    const QString click = QStringLiteral("mouse press; mouse release");
    QTest::newRow("at once") << 0 << 80 << QString();
    QTest::newRow("just before the settle time") << 499 << 80 << QString();
    QTest::newRow("pressed before it, released after") << 450 << 200 << QString();
    QTest::newRow("at the settle time") << 500 << 80 << click;
    QTest::newRow("later") << 3000 << 80 << click;
}

void InputGuardTest::clicksWaitForTheSettleTime()
{
    QFETCH(int, pressedAfter);
    QFETCH(int, releasedAfter);
    QFETCH(QString, received);

    testClock = 0;
    InputGuard::of(m_window.get())->restart();
    testClock += pressedAfter;
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    testClock += releasedAfter;
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(m_recorder->received.join(QLatin1String("; ")), received);
}

// Whatever appears or goes away, the window starts to settle again.
void InputGuardTest::shownSurfacesRestartTheSettleTime()
{
    auto *surface = new QQuickItem(m_window->contentItem());
    auto *attached = qobject_cast<InputGuardAttached *>(
        qmlAttachedPropertiesObject<InputGuard>(surface, true));
    QVERIFY(attached);
    InputGuard *guard = InputGuard::of(m_window.get());
    testClock = 10000;
    QVERIFY(guard->isSettled());
    QVERIFY(attached->takesInput());

    for (bool shown : { true, false }) {
        attached->setShown(shown);
        QVERIFY(!guard->isSettled());
        QVERIFY(!attached->takesInput());
        testClock += InputGuard::settleTime - 1;
        QVERIFY(!guard->isSettled());
        testClock += 1;
        QVERIFY(guard->isSettled());
        QVERIFY(attached->takesInput());
        // Set again to what it is, it changes nothing.
        attached->setShown(shown);
        QVERIFY(guard->isSettled());
    }
    surface->setEnabled(false);
    QVERIFY(!attached->takesInput());
    surface->setEnabled(true);
    surface->setVisible(false);
    QVERIFY(!attached->takesInput());
}

QTEST_MAIN(InputGuardTest)
#include "inputguardtest.moc"
