#include "inputguard.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

// A drop of the window system's time stamps against the clock by this much is no latency but a
// wrap (X11's are 32 bits of milliseconds) or a new clock.
static constexpr qint64 clockJump = 60000;

static qint64 steadyClock()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

static InputGuard::Clock &currentClock()
{
    static InputGuard::Clock clock = steadyClock;
    return clock;
}

void InputGuard::setClock(Clock clock)
{
    currentClock() = clock ? std::move(clock) : Clock(steadyClock);
}

qint64 InputGuard::now()
{
    return currentClock()();
}

// Qt Quick carries out an item's "Press" and "Toggle" itself unless something is connected to the
// item's Accessible signals for them. Qt asks the factories for every item that assistive
// technology may reach, before it can act on it; this one only has the guard connect to the item,
// and leaves making the interface to Qt Quick.
static QAccessibleInterface *guardAccessibleActions(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return nullptr;
    const QObjectList children = item->children();
    for (QObject *child : children) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            auto *attached = qobject_cast<InputGuardAttached *>(
                qmlAttachedPropertiesObject<InputGuard>(item, true));
            if (attached)
                attached->guardAccessibleActions(child);
        }
    }
    return nullptr;
}

void InputGuard::registerType()
{
    qmlRegisterUncreatableType<InputGuard>("Veridalis", 1, 0, "InputGuard",
                                           QStringLiteral("InputGuard is an attached property"));
    QAccessible::installFactory(guardAccessibleActions);
}

InputGuard::InputGuard(QQuickWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    // Where Qt Quick renders on a thread of its own, the change reaches the frame when the scene
    // is synchronised, and the frame the screen when it is swapped.
    connect(window, &QQuickWindow::afterSynchronizing, this, &InputGuard::changeSynchronised,
            Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &InputGuard::frameShown,
            Qt::DirectConnection);
    restart();
}

InputGuard *InputGuard::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    auto *guard = window->findChild<InputGuard *>(QString(), Qt::FindDirectChildrenOnly);
    return guard ? guard : new InputGuard(window);
}

bool InputGuard::isSettledAt(qint64 moment) const
{
    return m_frame == Frame::Shown && moment - m_shownAt >= settleTime;
}

void InputGuard::restart()
{
    m_frame = Frame::Changed;
    m_window->update();
}

void InputGuard::changeSynchronised()
{
    Frame changed = Frame::Changed;
    m_frame.compare_exchange_strong(changed, Frame::Synchronised);
}

void InputGuard::frameShown()
{
    if (m_frame != Frame::Synchronised)
        return;
    m_shownAt = now();
    Frame synchronised = Frame::Synchronised;
    m_frame.compare_exchange_strong(synchronised, Frame::Shown);
}

bool InputGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return filterKey(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return filterPointer(static_cast<QInputEvent *>(event));
    case QEvent::MouseMove:
    case QEvent::Wheel:
        momentOf(static_cast<QInputEvent *>(event));
        return false;
    case QEvent::FocusOut:
        // A key released in another window, the folder chooser's for one, would seem held for
        // ever.
        m_keys.clear();
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// When the input was made, on the guard's clock. The window system stamps its events on a clock
// of its own; an event is handled at or after the moment it was made, so the largest difference
// between stamp and clock seen so far is the closest to the true one. Synthetic input, xdotool's
// for one, may come without time stamps; the moment the event is handled then stands in.
qint64 InputGuard::momentOf(const QInputEvent *event)
{
    const qint64 handled = now();
    if (!event->timestamp())
        return handled;
    const qint64 stamp = qint64(event->timestamp());
    const qint64 offset = stamp - handled;
    if (!m_clockOffsetKnown || offset > m_clockOffset || offset < m_clockOffset - clockJump) {
        m_clockOffset = offset;
        m_clockOffsetKnown = true;
    }
    return stamp - m_clockOffset;
}

// A tap or a pen stroke reaches the window before Qt makes mouse events of it, and a mouse press
// before the control under it; a press that comes too early goes nowhere, and the rest of its
// stroke with it, so that no control sees half a click. Accepted, it leaves Qt nothing to make a
// mouse event of.
bool InputGuard::filterPointer(QInputEvent *event)
{
    const qint64 moment = momentOf(event);
    bool *swallowing = &m_swallowingMouse;
    bool begins = false;
    bool ends = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        begins = true;
        break;
    case QEvent::MouseButtonRelease:
        ends = true;
        break;
    case QEvent::TouchBegin:
        swallowing = &m_swallowingTouch;
        begins = true;
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        swallowing = &m_swallowingTouch;
        ends = true;
        break;
    case QEvent::TouchUpdate:
        swallowing = &m_swallowingTouch;
        break;
    case QEvent::TabletPress:
        swallowing = &m_swallowingPen;
        begins = true;
        break;
    case QEvent::TabletRelease:
        swallowing = &m_swallowingPen;
        ends = true;
        break;
    default:
        swallowing = &m_swallowingPen;
        break;
    }
    if (begins) {
        setKeyboardNavigating(false);
        *swallowing = !isSettledAt(moment);
    }
    const bool swallow = *swallowing;
    if (ends)
        *swallowing = false;
    if (swallow)
        event->accept();
    return swallow;
}

// The keys with which a user moves through a dialog and answers it.
static bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

bool InputGuard::filterKey(QKeyEvent *event)
{
    const qint64 moment = momentOf(event);
    // Repeats are told by the window system's own time stamps, which keep their spacing whenever
    // they are handled.
    const qint64 stamp = event->timestamp() ? qint64(event->timestamp()) : now();
    // Shift+Tab goes down as Backtab and may come up as Tab: the key is the one the finger is on.
    Key &key = m_keys[event->nativeScanCode() ? int(event->nativeScanCode()) : event->key()];
    if (event->type() == QEvent::KeyRelease) {
        key.down = false;
        key.released = true;
        key.releasedAt = stamp;
        // A stroke that got through gets its release, once, for the controls that act on it;
        // one flagged as repeated comes before the real one.
        if (event->isAutoRepeat())
            return true;
        return !std::exchange(key.delivered, false);
    }
    if (isNavigationKey(event->key()))
        setKeyboardNavigating(true);
    // Qt's auto-repeat flag cannot be trusted under X11, where a held key arrives as releases
    // and presses; the server gives each such pair one time stamp, or times a few milliseconds
    // apart, faster than any finger can lift and strike a key again.
    const bool repeat = event->isAutoRepeat() || key.down
        || (key.released
            && stamp - key.releasedAt <= (event->timestamp() ? repeatGap : lateRepeatGap));
    key.down = true;
    if (repeat)
        return true;
    key.delivered = isSettledAt(moment);
    return !key.delivered;
}

void InputGuard::setKeyboardNavigating(bool navigating)
{
    if (m_keyboardNavigating == navigating)
        return;
    m_keyboardNavigating = navigating;
    emit keyboardNavigatingChanged();
}

InputGuardAttached *InputGuard::qmlAttachedProperties(QObject *object)
{
    return new InputGuardAttached(object);
}

InputGuardAttached::InputGuardAttached(QObject *object)
    : QObject(object), m_item(qobject_cast<QQuickItem *>(object))
{
    if (m_item) {
        connect(m_item, &QQuickItem::windowChanged, this, &InputGuardAttached::windowChanged);
        windowChanged();
    }
}

InputGuard *InputGuardAttached::guard() const
{
    return m_item ? InputGuard::of(m_item->window()) : nullptr;
}

void InputGuardAttached::windowChanged()
{
    disconnect(m_guardConnection);
    InputGuard *windowGuard = m_item->window() ? guard() : nullptr;
    if (windowGuard) {
        m_guardConnection = connect(windowGuard, &InputGuard::keyboardNavigatingChanged, this,
                                    &InputGuardAttached::keyboardNavigatingChanged);
    }
    emit keyboardNavigatingChanged();
    // What is shown and comes into a window is new there.
    if (m_shown)
        restartGuard();
}

void InputGuardAttached::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    restartGuard();
    emit shownChanged();
}

bool InputGuardAttached::isKeyboardNavigating() const
{
    InputGuard *windowGuard = guard();
    return windowGuard && windowGuard->isKeyboardNavigating();
}

void InputGuardAttached::restartGuard()
{
    if (InputGuard *windowGuard = guard())
        windowGuard->restart();
}

// Actions of assistive technology carry no time stamp: the moment they are handled stands in.
bool InputGuardAttached::takesInput() const
{
    InputGuard *windowGuard = guard();
    return windowGuard && windowGuard->isSettled() && m_item->isEnabled() && m_item->isVisible();
}

// The role is set after Qt Quick has made the attached object, and may change.
void InputGuardAttached::guardAccessibleActions(QObject *accessible)
{
    connect(accessible, SIGNAL(roleChanged()), this, SLOT(accessibleRoleChanged()),
            Qt::UniqueConnection);
    m_accessible = accessible;
    accessibleRoleChanged();
}

void InputGuardAttached::accessibleRoleChanged()
{
    const int role = m_accessible ? m_accessible->property("role").toInt() : 0;
    if (role != QAccessible::Button && role != QAccessible::CheckBox
        && role != QAccessible::RadioButton)
        return;
    connect(m_accessible, SIGNAL(pressAction()), this, SLOT(accessibleAction()),
            Qt::UniqueConnection);
    connect(m_accessible, SIGNAL(toggleAction()), this, SLOT(accessibleAction()),
            Qt::UniqueConnection);
}

// What Qt Quick would have done: a button presses itself as a click would, a check box turns.
void InputGuardAttached::accessibleAction()
{
    if (!m_accessible || !takesInput())
        return;
    if (m_accessible->property("role").toInt() == QAccessible::Button) {
        if (!QMetaObject::invokeMethod(m_item, "accessiblePressAction"))
            QMetaObject::invokeMethod(m_item, "clicked");
    } else {
        m_item->setProperty("checked", !m_item->property("checked").toBool());
    }
}
