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
    case QEvent::FocusOut:
        // A key released in another window, the folder chooser's for one, would seem held for
        // ever.
        m_keys.clear();
        return false;
    case QEvent::MouseButtonRelease:
        // The release of a press that went nowhere would click nothing; it is dropped with it so
        // that no control sees half a click.
        return std::exchange(m_swallowedMousePress, false);
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool InputGuard::filterKey(QKeyEvent *event)
{
    Key &key = m_keys[event->key()];
    if (event->type() == QEvent::KeyRelease) {
        key.down = false;
        key.released = true;
        key.releasedAt = event->timestamp();
        return !key.delivered;
    }
    // Qt's auto-repeat flag cannot be trusted under X11, where a held key arrives as releases
    // and presses; the server gives each such pair one time stamp, which no finger can.
    const bool wasDown = key.down;
    const bool repeat = event->isAutoRepeat() || wasDown
        || (key.released && key.releasedAt == event->timestamp());
    key.down = true;
    if (repeat) {
        // After a release the stroke has ended for whoever saw it; the releases still to come
        // belong to presses that nobody saw.
        if (!wasDown)
            key.delivered = false;
        return true;
    }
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
