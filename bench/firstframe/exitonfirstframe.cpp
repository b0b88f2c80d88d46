// Linked into both start-up programs next to their unchanged main(): ends the process the moment
// its first frame has been presented, so that the process's run time is its time to first frame and
// its peak resident size is what it took to get there.

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

#include <unistd.h>

namespace {

class FirstWindowWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The render loop may present from its own thread; nothing is torn down on the way out.
            connect(
                window, &QQuickWindow::frameSwapped, window, [] { _exit(0); },
                Qt::DirectConnection);
        }
        return false;
    }
};

void watchForFirstWindow()
{
    QCoreApplication::instance()->installEventFilter(
        new FirstWindowWatcher(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstWindow)
