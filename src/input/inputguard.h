#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

#include <atomic>
#include <functional>

class QInputEvent;
class QKeyEvent;
class QQuickItem;
class QQuickWindow;

class InputGuardAttached;

// Keeps a window's input from answering what the user has not seen yet. Whenever a page, a
// question or an overlay appears or goes away, the window takes no key, click, tap, pen stroke
// or action of assistive technology for the settle time, counted from the first frame that shows
// the change; each press is judged by the moment it was made, not by when the window gets to it.
// A key acts only with a fresh press, never with a press already in flight, a held key or its
// repeats. The pages say what they show through the attached property `shown`.
//
// The guard also tells whether the user is navigating with the keyboard, so that the focus ring
// shows for keyboard users only.
class InputGuard : public QObject
{
    Q_OBJECT

public:
    // Long enough for a second press of a quick or heavy-handed typist and for a screen reader
    // to start speaking what appeared, short enough not to be noticed by a deliberate user.
    static constexpr qint64 settleTime = 500;

    // Milliseconds on a steady clock; tests put their own in its place, and an empty one puts
    // the steady clock back.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    static qint64 now();

    // Makes `InputGuard` known to QML ("Veridalis" 1.0) and has assistive technology's actions on
    // buttons and check boxes go through the guard of their window.
    static void registerType();

    // The window's guard, made on first use.
    static InputGuard *of(QQuickWindow *window);

    // Whether input made at that moment (on the guard's clock) may act.
    bool isSettledAt(qint64 moment) const;
    bool isSettled() const { return isSettledAt(now()); }
    // Something the user sees appeared or went away; the settle time starts again with the next
    // frame.
    void restart();
    // A change waits for the frame that shows it.
    bool isAwaitingFrame() const { return m_frame != Frame::Shown; }

    bool isKeyboardNavigating() const { return m_keyboardNavigating; }

    static InputGuardAttached *qmlAttachedProperties(QObject *object);

signals:
    void keyboardNavigatingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputGuard(QQuickWindow *window);
    void changeSynchronised();
    void frameShown();
    bool filterKey(QKeyEvent *event);
    bool filterPointer(QInputEvent *event);
    qint64 momentOf(const QInputEvent *event);
    void setKeyboardNavigating(bool navigating);

    static constexpr qint64 repeatGap = 5;
    static constexpr qint64 lateRepeatGap = 40;

    struct Key
    {
        bool down = false;
        bool delivered = false;
        qint64 releasedAt = 0;
        bool released = false;
    };
    QHash<int, Key> m_keys;
    QQuickWindow *m_window;
    // Written by the render thread where Qt Quick renders on one.
    enum class Frame { Changed, Synchronised, Shown };
    std::atomic<Frame> m_frame { Frame::Changed };
    std::atomic<qint64> m_shownAt { 0 };
    // How far the window system's time stamps run ahead of the guard's clock, at least.
    qint64 m_clockOffset = 0;
    bool m_clockOffsetKnown = false;
    bool m_swallowingMouse = false;
    bool m_swallowingTouch = false;
    bool m_swallowingPen = false;
    bool m_keyboardNavigating = false;
};

class InputGuardAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool keyboardNavigating READ isKeyboardNavigating NOTIFY keyboardNavigatingChanged)

public:
    explicit InputGuardAttached(QObject *object);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    bool isKeyboardNavigating() const;

    // Whether an action of assistive technology may act on the item now: the item is enabled
    // and visible, and its window has settled.
    Q_INVOKABLE bool takesInput() const;

    // Has the item's "Press" and "Toggle" go through takesInput(); `accessible` is the item's
    // Accessible attached object. Items then declare no handlers of their own for them.
    void guardAccessibleActions(QObject *accessible);

signals:
    void shownChanged();
    void keyboardNavigatingChanged();

private slots:
    void accessibleRoleChanged();
    void accessibleAction();

private:
    InputGuard *guard() const;
    void windowChanged();
    void restartGuard();

    QQuickItem *m_item;
    QPointer<QObject> m_accessible;
    QMetaObject::Connection m_guardConnection;
    bool m_shown = false;
};

QML_DECLARE_TYPEINFO(InputGuard, QML_HAS_ATTACHED_PROPERTIES)
