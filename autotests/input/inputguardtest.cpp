/*
 * Checks that InputGuard holds back keys, clicks, taps and pen strokes until a change has been on
 * screen for the settle time, and that it follows whether the user navigates by keyboard. Each row
 * gets a new window with a Recorder in it, which lists what the guard lets through. showChange()
 * restarts the guard and waits for a real frame, while the settle time itself runs on a clock that
 * only the tests move. Events are sent straight to the window with time stamps of the test's
 * choosing, so early, late and repeated input can be played exactly.
 */
#include "input/inputguard.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTouchEvent>

#include <utility>

// In milliseconds. Waiting for a frame does not move it, so settling starts at the value it had
// when showChange() was called.
static qint64 testClock = 0;

// An item that keeps the keyboard and notes what reaches it.
class Recorder : public QQuickItem
{
public:
    Recorder()
    {
        // A plain item takes neither mouse nor touch events until it asks for them as below; the
        // rows that expect input would stay empty.
        setFlag(ItemIsFocusScope);
        setAcceptedMouseButtons(Qt::LeftButton);
        setAcceptTouchEvents(true);
    }

    // In order of arrival. A new Recorder per row means that it starts empty.
    QStringList received;

protected:
    void keyPressEvent(QKeyEvent *event) override { note("press", event); }
    void keyReleaseEvent(QKeyEvent *event) override { note("release", event); }
    void mousePressEvent(QMouseEvent *) override { received << QStringLiteral("mouse press"); }
    void mouseReleaseEvent(QMouseEvent *) override { received << QStringLiteral("mouse release"); }
    // Pen strokes reach no item: Qt makes mouse events of those that the window leaves.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::TabletPress)
            received << QStringLiteral("pen press");
        else if (event->type() == QEvent::TabletRelease)
            received << QStringLiteral("pen release");
        // Returning false lets the event go on, so watching does not change what happens to it.
        return false;
    }
    void touchEvent(QTouchEvent *event) override
    {
        if (event->type() == QEvent::TouchBegin)
            received << QStringLiteral("touch begin");
        else if (event->type() == QEvent::TouchEnd)
            received << QStringLiteral("touch end");
        // An item that does not accept the begin of a touch is not sent its end.
        event->accept();
    }

private:
    // Writes for example "press Return at 500". The time is the event's own stamp and not
    // testClock, so untimed events read "at 0".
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
    void pointerStrokesAreJudgedWhenMade_data();
    void pointerStrokesAreJudgedWhenMade();
    void keyboardNavigationIsToldFromPointing();

private:
    bool showChange();

    std::unique_ptr<QQuickWindow> m_window;
    Recorder *m_recorder = nullptr;
};

void InputGuardTest::initTestCase()
{
    // The clock has to be in place before the first guard measures anything.
    InputGuard::setClock([] { return testClock; });
    InputGuard::registerType();
}

// Something new appears, and the window shows it.
bool InputGuardTest::showChange()
{
    InputGuard *guard = InputGuard::of(m_window.get());
    guard->restart();
    // The wait runs the event loop, in which the frame is drawn. The result is false if no frame
    // comes before the time limit.
    return QTest::qWaitFor([guard] { return !guard->isAwaitingFrame(); });
}

void InputGuardTest::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(100, 100);
    m_recorder = new Recorder;
    m_recorder->setParentItem(m_window->contentItem());
    m_recorder->setSize(QSizeF(100, 100));
    // Keys sent to a window go to the item with active focus, so without this none would be noted.
    m_recorder->forceActiveFocus();
    // Before the guard, so that it sees only what the guard lets through.
    m_window->installEventFilter(m_recorder);
    m_window->show();
    // A window that is not exposed draws no frame, and the guard would go on waiting for one.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The test first asks for this window's guard here, after the recorder was installed. Qt runs
    // the filter installed last first, so the order of these steps matters.
    QVERIFY(showChange());
}

void InputGuardTest::keysActOnlyAsFreshPressesOnASettledWindow_data()
{
    // What the window system sends, one step a word: "+Return" a press of Return, "*Return" a
    // press flagged as auto-repeated, "-Return" a release, "~Return" one flagged as auto-repeated,
    // a number the milliseconds that pass, "new" a new page or question, "out" the keyboard going
    // to another window and coming back. Every event carries the clock as its time stamp, unless
    // "untimed" came first, as with xdotool. "stall" and a number: the milliseconds pass for the
    // window but not for the keyboard, as when the window is busy: later events come that late.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("received"); // what the item got, "; " between

    // The settle time ends at 500 inclusive; the next row presses one millisecond earlier.
    QTest::newRow("a key stroke once the window has settled")
        << QStringLiteral("500 +Return 80 -Return")
        << QStringLiteral("press Return at 500; release Return at 580");
    // The release comes at 579, when the window has settled, but it belongs to a press that was
    // held back and is held back with it.
    QTest::newRow("a key stroke just before")
        << QStringLiteral("499 +Return 80 -Return") << QString();
    // The question appears at 610 and the second press comes at 710, only 100 ms later.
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
    // The first release gets through because nothing yet tells it from a real one. The press 5 ms
    // later shows that the key is held, and what follows is dropped, including the last release.
    QTest::newRow("held under X11, pairs a few ms apart")
        << QStringLiteral("600 +Return 500 -Return 5 +Return 35 -Return 2 +Return 5 -Return")
        << QStringLiteral("press Return at 600; release Return at 1100");
    // Together with the row above this pins the limit: by time stamp, a gap of 5 ms is still a
    // held key and 6 ms is a new stroke.
    QTest::newRow("a quick second stroke, 6 ms after the release")
        << QStringLiteral("600 +Tab 10 -Tab 6 +Tab 10 -Tab")
        << QStringLiteral("press Tab at 600; release Tab at 610; press Tab at 616; "
                          "release Tab at 626");
    QTest::newRow("held under X11, flagged")
        << QStringLiteral(
               "600 +Return 500 -Return *Return 40 -Return *Return 600 -Return *Return 5 -Return")
        << QStringLiteral("press Return at 600; release Return at 1100");
    // A release flagged as repeated is held back, so the item sees one long stroke that ends with
    // the real release at 600 + 500 + 40 + 600 = 1740.
    QTest::newRow("held under X11, pairs flagged")
        << QStringLiteral("600 +Space 500 ~Space *Space 40 ~Space *Space 600 -Space")
        << QStringLiteral("press Space at 600; release Space at 1740");
    QTest::newRow("held under Windows: flagged presses, no releases")
        << QStringLiteral("600 +Space 500 *Space new 40 *Space 600 *Space 5 -Space")
        << QStringLiteral("press Space at 600; release Space at 1745");
    // A press with no release before it is a repeat even without the flag, and it stays one after
    // the new question has settled.
    QTest::newRow("held with detectable repeat: presses only")
        << QStringLiteral("600 +Escape 500 +Escape new 600 +Escape 5 -Escape")
        << QStringLiteral("press Esc at 600; release Esc at 1705");
    // The presses at 600 and 1200 come after the settle time, but they repeat one made at 100 and
    // so do not act either.
    QTest::newRow("pressed while settling, held beyond")
        << QStringLiteral("100 +Return 500 -Return +Return 600 -Return +Return 5 -Return")
        << QString();
    // The item got the press, so it must get the release too, or it would stay pressed.
    QTest::newRow("pressed before a new question, released after it settled")
        << QStringLiteral("600 +Space new 700 -Space")
        << QStringLiteral("press Space at 600; release Space at 1300");
    // The release went to another window. Losing the focus has to clear the held key, or the press
    // at 1200 would pass for a repeat.
    QTest::newRow("released in another window")
        << QStringLiteral("600 +Return out 600 +Return 10 -Return")
        << QStringLiteral("press Return at 600; press Return at 1200; release Return at 1210");
    // Without time stamps the gap is measured on the window's clock, where handling adds delay: 30
    // and 35 ms still count as a held key.
    QTest::newRow("held, untimed, handled late")
        << QStringLiteral("untimed 600 +Return 500 -Return 30 +Return 40 -Return 35 +Return 5 "
                          "-Return")
        << QStringLiteral("press Return at 0; release Return at 0");
    // A gap of 50 ms makes two strokes, so the limit for untimed keys lies above 35 and no higher
    // than 50.
    QTest::newRow("two strokes, untimed")
        << QStringLiteral("untimed 600 +Tab 50 -Tab 50 +Tab 50 -Tab")
        << QStringLiteral("press Tab at 0; release Tab at 0; press Tab at 0; release Tab at 0");
    // The question appears at 610. The press is stamped 960, which is 350 ms later, but handled at
    // 1360; the stamp decides, and it is too early.
    QTest::newRow("made while settling, handled after a stall")
        << QStringLiteral("600 +Tab 10 -Tab new 350 stall 400 +Return 10 -Return")
        << QStringLiteral("press Tab at 600; release Tab at 610");
    // Stamped 1210, 600 ms after the question, and handled at 1510: the delay does not count
    // against it.
    QTest::newRow("made once settled, handled after a stall")
        << QStringLiteral("600 +Tab 10 -Tab new 600 stall 300 +Return 10 -Return")
        << QStringLiteral("press Tab at 600; release Tab at 610; press Return at 1210; "
                          "release Return at 1220");
    // The press is stamped 1210 and the question appears at 1310. It is handled 600 ms after that,
    // yet it cannot be an answer to a question not yet shown.
    QTest::newRow("made before a new question, handled after it")
        << QStringLiteral("600 +Tab 10 -Tab 600 stall 100 new stall 600 +Return 10 -Return")
        << QStringLiteral("press Tab at 600; release Tab at 610");
    // Held keys are tracked one by one: Return is a fresh press although Space is still down.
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
    // Starts the settle time again at 0, because init() did so at whatever time the row before had
    // left on the clock.
    QVERIFY(showChange());
    const QStringList words = steps.split(QLatin1Char(' '));
    bool timed = true;
    bool stalled = false;
    qint64 stamp = 0; // the keyboard's clock
    for (const QString &word : words) {
        bool isNumber = false;
        const int milliseconds = word.toInt(&isNumber);
        if (isNumber) {
            testClock += milliseconds;
            // A stall covers just the next number: after "stall 400" the clock is 400 ahead of the
            // stamps, and later numbers move both alike.
            stamp += std::exchange(stalled, false) ? 0 : milliseconds;
        } else if (word == QLatin1String("stall")) {
            stalled = true;
        } else if (word == QLatin1String("untimed")) {
            timed = false;
        } else if (word == QLatin1String("new")) {
            QVERIFY(showChange());
        } else if (word == QLatin1String("out")) {
            // Both events go out at the same clock time; a time spent away is a number after the
            // word.
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(m_window.get(), &out);
            QFocusEvent in(QEvent::FocusIn);
            QCoreApplication::sendEvent(m_window.get(), &in);
        } else {
            const QChar kind = word.at(0);
            // An int made of key and modifiers; the steps use no modifiers, so it is the plain key
            // code.
            const int key = QKeySequence::fromString(word.mid(1))[0];
            const bool release = kind == QLatin1Char('-') || kind == QLatin1Char('~');
            QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier,
                            QString(), kind == QLatin1Char('*') || kind == QLatin1Char('~'));
            // A stamp of 0 stands for an event that carries no time.
            event.setTimestamp(timed ? ulong(stamp) : 0);
            QCoreApplication::sendEvent(m_window.get(), &event);
        }
    }
    QCOMPARE(m_recorder->received.join(QLatin1String("; ")), received);
}

void InputGuardTest::clicksWaitForTheSettleTime_data()
{
    QTest::addColumn<int>("pressedAfter");
    // Counted from the press, not from the change.
    QTest::addColumn<int>("releasedAfter");
    QTest::addColumn<QString>("received"); // what the item got, "; " between

    const QString click = QStringLiteral("mouse press; mouse release");
    QTest::newRow("at once") << 0 << 80 << QString();
    QTest::newRow("just before the settle time") << 499 << 80 << QString();
    // Released at 650, well after the settle time, but the press at 450 decides for the whole
    // click.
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
    QVERIFY(showChange());
    testClock += pressedAfter;
    // The middle of the window, which the recorder fills.
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    testClock += releasedAfter;
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(m_recorder->received.join(QLatin1String("; ")), received);
}

// Whatever appears or goes away, the window starts to settle again.
void InputGuardTest::shownSurfacesRestartTheSettleTime()
{
    auto *surface = new QQuickItem(m_window->contentItem());
    // The second argument has the attached object made if the item has none; this works through
    // the QML type registered in initTestCase().
    auto *attached = qobject_cast<InputGuardAttached *>(
        qmlAttachedPropertiesObject<InputGuard>(surface, true));
    QVERIFY(attached);
    InputGuard *guard = InputGuard::of(m_window.get());
    // More than the settle time past anything the tests above leave on the clock, so the change
    // made in init() has settled.
    testClock = 10000;
    QVERIFY(guard->isSettled());
    QVERIFY(attached->takesInput());

    for (bool shown : { true, false }) {
        attached->setShown(shown);
        QVERIFY(!guard->isSettled());
        QVERIFY(!attached->takesInput());
        // Not before a frame shows it, however long that takes; from then on, the settle time.
        testClock += 5000;
        QVERIFY(!guard->isSettled());
        // Runs the event loop until the frame is drawn. The clock stands still meanwhile, so the
        // settle time starts in full here.
        QTRY_VERIFY(!guard->isAwaitingFrame());
        QVERIFY(!guard->isSettled());
        // One millisecond short of the settle time and then exactly on it, to hold the limit from
        // both sides.
        testClock += InputGuard::settleTime - 1;
        QVERIFY(!guard->isSettled());
        testClock += 1;
        QVERIFY(guard->isSettled());
        // Also true after setShown(false): what counts is the settled window and, as checked at
        // the end, whether the item is enabled and visible.
        QVERIFY(attached->takesInput());
        // Set again to what it is, it changes nothing.
        attached->setShown(shown);
        QVERIFY(!guard->isAwaitingFrame());
        QVERIFY(guard->isSettled());
    }
    surface->setEnabled(false);
    QVERIFY(!attached->takesInput());
    // Enabled again, so that hiding the item is the only reason left for the check that follows.
    surface->setEnabled(true);
    surface->setVisible(false);
    QVERIFY(!attached->takesInput());
}

void InputGuardTest::pointerStrokesAreJudgedWhenMade_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("madeAfter"); // the press, after the change was shown
    QTest::addColumn<int>("handledLate"); // by a busy window
    QTest::addColumn<bool>("acts");

    QStringList devices = { QStringLiteral("mouse"), QStringLiteral("touch") };
#if QT_CONFIG(tabletevent)
    devices << QStringLiteral("pen");
#endif
    for (const QString &device : std::as_const(devices)) {
        // Has to live as long as device_, which points into its data.
        const QByteArray name = device.toLatin1();
        const char *device_ = name.constData();
        QTest::addRow("%s at once", device_) << device << 0 << 0 << false;
        QTest::addRow("%s just before the settle time", device_) << device << 499 << 0 << false;
        QTest::addRow("%s at the settle time", device_) << device << 500 << 0 << true;
        // Handled at 750 ms, past the settle time, but made at 350, and that decides.
        QTest::addRow("%s while settling, handled after it", device_)
            << device << 350 << 400 << false;
        QTest::addRow("%s once settled, handled late", device_) << device << 600 << 300 << true;
    }
}

// Taps and pen strokes reach the window before Qt makes mouse events of them; a stroke that goes
// nowhere goes nowhere whole, and is judged by the moment it was made.
void InputGuardTest::pointerStrokesAreJudgedWhenMade()
{
    QFETCH(QString, device);
    QFETCH(int, madeAfter);
    QFETCH(int, handledLate);
    QFETCH(bool, acts);

    // Starts above 0, since a stamp of 0 marks an event without a time in the key test.
    testClock = 1000;
    QVERIFY(showChange());
    // The window system's stream of events: one handled at once tells its clock from ours.
    const QPointF point(50, 50);
    QMouseEvent move(QEvent::MouseMove, point, point, point, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Stamp and clock are both 1000 here, so the two clocks agree. A press then stamped 1350 and
    // handled at 1750 can be seen to come 400 ms late.
    move.setTimestamp(ulong(testClock));
    QCoreApplication::sendEvent(m_window.get(), &move);

    // Taken before the clock moves on, as the stamp is the moment of the stroke and not of its
    // handling.
    const ulong made = ulong(testClock + madeAfter);
    testClock += madeAfter + handledLate;
    // Press and release carry the same stamp; what is tested is when the stroke was made, not how
    // long it lasted.
    auto send = [&](QEvent::Type type) {
        if (device == QLatin1String("mouse")) {
            const bool press = type == QEvent::MouseButtonPress;
            QMouseEvent event(type, point, point, point, Qt::LeftButton,
                              press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            event.setTimestamp(made);
            QCoreApplication::sendEvent(m_window.get(), &event);
        } else if (device == QLatin1String("touch")) {
            // Static, so that all rows share one touch device.
            static QTouchDevice *screen = QTest::createTouchDevice();
            QTouchEvent::TouchPoint touchPoint(1);
            const bool begins = type == QEvent::TouchBegin;
            touchPoint.setState(begins ? Qt::TouchPointPressed : Qt::TouchPointReleased);
            touchPoint.setPos(point);
            touchPoint.setScenePos(point);
            touchPoint.setScreenPos(point);
            QTouchEvent event(type, screen, Qt::NoModifier, touchPoint.state(), { touchPoint });
            event.setTimestamp(made);
            QCoreApplication::sendEvent(m_window.get(), &event);
        } else {
#if QT_CONFIG(tabletevent)
            QTabletEvent event(type, point, point, QTabletEvent::Stylus, QTabletEvent::Pen, 0.5, 0,
                               0, 0, 0, 0, Qt::NoModifier, 1, Qt::LeftButton,
                               type == QEvent::TabletPress ? Qt::LeftButton : Qt::NoButton);
            event.setTimestamp(made);
            QCoreApplication::sendEvent(m_window.get(), &event);
#endif
        }
    };
    if (device == QLatin1String("mouse")) {
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
    } else if (device == QLatin1String("touch")) {
        send(QEvent::TouchBegin);
        send(QEvent::TouchEnd);
    } else {
        send(QEvent::TabletPress);
        send(QEvent::TabletRelease);
    }
    // A stroke that acts gives a press and a release, one that does not gives neither; a count of
    // 1 would mean half a stroke got through.
    QCOMPARE(m_recorder->received.size(), acts ? 2 : 0);
}

// The focus ring shows for keyboard users: the keys that move through a dialog and answer it turn
// it on, a click, a tap or a pen stroke off.
void InputGuardTest::keyboardNavigationIsToldFromPointing()
{
    InputGuard *guard = InputGuard::of(m_window.get());
    QSignalSpy changes(guard, &InputGuard::keyboardNavigatingChanged);
    QVERIFY(!guard->isKeyboardNavigating());
    // Each step with the state expected after it. Shift alone does not turn navigation on, and A
    // leaves it on after Space.
    QList<std::pair<QString, bool>> steps = {
        { QStringLiteral("Shift"), false }, { QStringLiteral("Tab"), true },
        { QStringLiteral("mouse"), false }, { QStringLiteral("Space"), true },
        { QStringLiteral("A"), true },      { QStringLiteral("touch"), false },
        { QStringLiteral("Down"), true },
    };
#if QT_CONFIG(tabletevent)
    // A Qt built without tablet support (the Windows build's) hands pen strokes on as mouse events.
    steps << std::pair<QString, bool>(QStringLiteral("pen"), false);
#endif
    steps << std::pair<QString, bool>(QStringLiteral("Return"), true);
    int expectedChanges = 0;
    bool navigating = false;
    for (const auto &step : std::as_const(steps)) {
        // Adds 1 when the state differs from the one before. With the pen this gives 7 changes;
        // without it 5, because Down has already turned navigation on when Return comes.
        expectedChanges += step.second != navigating;
        navigating = step.second;
    }
    // The clock has not moved since init(), so the window is still settling: the state follows
    // input that the item itself does not get.
    const QPointF point(50, 50);
    for (const auto &[step, navigating] : std::as_const(steps)) {
        if (step == QLatin1String("mouse")) {
            QMouseEvent press(QEvent::MouseButtonPress, point, point, point, Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window.get(), &press);
        } else if (step == QLatin1String("touch")) {
            QTouchEvent::TouchPoint touchPoint(1);
            touchPoint.setState(Qt::TouchPointPressed);
            touchPoint.setPos(point);
            QTouchEvent begin(QEvent::TouchBegin, QTest::createTouchDevice(), Qt::NoModifier,
                              Qt::TouchPointPressed, { touchPoint });
            QCoreApplication::sendEvent(m_window.get(), &begin);
#if QT_CONFIG(tabletevent)
        } else if (step == QLatin1String("pen")) {
            QTabletEvent press(QEvent::TabletPress, point, point, QTabletEvent::Stylus,
                               QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                               Qt::LeftButton, Qt::LeftButton);
            QCoreApplication::sendEvent(m_window.get(), &press);
#endif
        } else {
            QKeyEvent press(QEvent::KeyPress, QKeySequence::fromString(step)[0], Qt::NoModifier);
            QCoreApplication::sendEvent(m_window.get(), &press);
        }
        // Checked after each step, with the step's name as the message, as the count at the end
        // would not tell which one went wrong.
        QVERIFY2(guard->isKeyboardNavigating() == navigating, qPrintable(step));
    }
    // The signal must come on real changes only, so Shift and A add nothing.
    QCOMPARE(changes.count(), expectedChanges);
}

// Windows need a GUI application, which the guiless main does not set up.
QTEST_MAIN(InputGuardTest)
#include "inputguardtest.moc"
