#include "inputguard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

static InputGuard::Clock &currentClock()
{
    static InputGuard::Clock clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
    return clock;
}

void InputGuard::setClock(Clock clock)
{
    currentClock() = std::move(clock);
}

qint64 InputGuard::now()
{
    return currentClock()();
}

InputGuard::InputGuard(QQuickWindow *window) : QObject(window), m_changedAt(now())
{
    window->installEventFilter(this);
}

InputGuard *InputGuard::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    auto *guard = window->findChild<InputGuard *>(QString(), Qt::FindDirectChildrenOnly);
    return guard ? guard : new InputGuard(window);
}

bool InputGuard::isSettled() const
{
    return now() - m_changedAt >= settleTime;
}

void InputGuard::restart()
{
    m_changedAt = now();
}

bool InputGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return filterKey(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_swallowedMousePress = !isSettled();
        return m_swallowedMousePress;
    case QEvent::MouseButtonRelease:
        // The release of a press that went nowhere would click nothing; it is dropped with it so
        // that no control sees half a click.
        return std::exchange(m_swallowedMousePress, false);
    case QEvent::FocusOut:
        // A key released in another window, the folder chooser's for one, would seem held for
        // ever.
        m_keys.clear();
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Synthetic input, xdotool's for one, may come without time stamps; the moment the event is
// handled then stands in, late by however long the event loop was busy.
qint64 InputGuard::momentOf(const QKeyEvent *event)
{
    return event->timestamp() ? qint64(event->timestamp()) : now();
}

bool InputGuard::filterKey(QKeyEvent *event)
{
    // Shift+Tab goes down as Backtab and may come up as Tab: the key is the one the finger is on.
    Key &key = m_keys[event->nativeScanCode() ? int(event->nativeScanCode()) : event->key()];
    if (event->type() == QEvent::KeyRelease) {
        key.down = false;
        key.released = true;
        key.releasedAt = momentOf(event);
        // A stroke that got through gets its release, once, for the controls that act on it;
        // one flagged as repeated comes before the real one.
        if (event->isAutoRepeat())
            return true;
        return !std::exchange(key.delivered, false);
    }
    // Qt's auto-repeat flag cannot be trusted under X11, where a held key arrives as releases
    // and presses; the server gives each such pair one time stamp, or times a few milliseconds
    // apart, faster than any finger can lift and strike a key again.
    const bool repeat = event->isAutoRepeat() || key.down
        || (key.released
            && momentOf(event) - key.releasedAt
                <= (event->timestamp() ? repeatGap : lateRepeatGap));
    key.down = true;
    if (repeat)
        return true;
    key.delivered = isSettled();
    return !key.delivered;
}

InputGuardAttached *InputGuard::qmlAttachedProperties(QObject *object)
{
    return new InputGuardAttached(object);
}

InputGuardAttached::InputGuardAttached(QObject *object)
    : QObject(object), m_item(qobject_cast<QQuickItem *>(object))
{
    if (m_item)
        connect(m_item, &QQuickItem::windowChanged, this, &InputGuardAttached::restartGuard);
}

void InputGuardAttached::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    restartGuard();
    emit shownChanged();
}

void InputGuardAttached::restartGuard()
{
    if (InputGuard *guard = m_item ? InputGuard::of(m_item->window()) : nullptr)
        guard->restart();
}

bool InputGuardAttached::takesInput() const
{
    InputGuard *guard = m_item ? InputGuard::of(m_item->window()) : nullptr;
    return guard && guard->isSettled() && m_item->isEnabled() && m_item->isVisible();
}

static void registerInputGuard()
{
    qmlRegisterUncreatableType<InputGuard>("Veridalis", 1, 0, "InputGuard",
                                           QStringLiteral("InputGuard is an attached property"));
}
Q_COREAPP_STARTUP_FUNCTION(registerInputGuard)
