#pragma once

#include <QHash>
#include <QObject>
#include <QtQml/qqml.h>

#include <functional>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

class InputGuardAttached;

// Keeps a window's input from answering what the user has not seen yet. Whenever a page, a
// question or an overlay appears or goes away, the window takes no key and no click for the
// settle time; a key acts only with a fresh press, never with a press already in flight, a held
// key or its repeats. The pages say what they show through the attached property `shown`.
class InputGuard : public QObject
{
    Q_OBJECT

public:
    // Long enough for a second press of a quick or heavy-handed typist and for a screen reader
    // to start speaking what appeared, short enough not to be noticed by a deliberate user.
    static constexpr qint64 settleTime = 500;

    // Milliseconds on a steady clock; tests put their own in its place.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    static qint64 now();

    // The window's guard, made on first use.
    static InputGuard *of(QQuickWindow *window);

    bool isSettled() const;
    // Something the user sees appeared or went away.
    void restart();

    static InputGuardAttached *qmlAttachedProperties(QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputGuard(QQuickWindow *window);
    bool filterKey(QKeyEvent *event);
    static qint64 momentOf(const QKeyEvent *event);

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
    qint64 m_changedAt;
    bool m_swallowedMousePress = false;
};

class InputGuardAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)

public:
    explicit InputGuardAttached(QObject *object);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    // Whether an action of assistive technology may act on the item now: the item is enabled
    // and visible, and its window has settled.
    Q_INVOKABLE bool takesInput() const;

signals:
    void shownChanged();

private:
    void restartGuard();

    QQuickItem *m_item;
    bool m_shown = false;
};

QML_DECLARE_TYPEINFO(InputGuard, QML_HAS_ATTACHED_PROPERTIES)
