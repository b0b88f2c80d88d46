// Linked into both start-up programs next to their unchanged main(): ends the process the moment
// its first frame has been presented, so that the process's run time is its time to first frame and
// its peak resident size is what it took to get there.

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
// kernel32's own entry point (Windows 7 on), so that no psapi import library is needed.
#define PSAPI_VERSION 2
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

// Asked for by startup.py in its warm-up runs: the process's own peak, as the system keeps it for
// this process, to be compared with what waiting for the process reports. Under Wine the process
// that the script starts is not known in advance to be the Windows program rather than a launcher.
bool reportPeak = false;

long long ownPeakKib()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters = {};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long long>(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage = {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return usage.ru_maxrss;
#endif
}

[[noreturn]] void endAtFirstFrame()
{
    if (reportPeak) {
        std::printf("peak-kib %lld\n", ownPeakKib());
        std::fflush(stdout);
    }
    // Nothing is torn down on the way out, on any platform: the render loop may present from its
    // own thread.
    std::_Exit(0);
}

class FirstWindowWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
            connect(
                window, &QQuickWindow::frameSwapped, window, [] { endAtFirstFrame(); },
                Qt::DirectConnection);
        }
        return false;
    }
};

void watchForFirstWindow()
{
    reportPeak = !qEnvironmentVariableIsEmpty("BENCH_REPORT_PEAK");
    QCoreApplication::instance()->installEventFilter(
        new FirstWindowWatcher(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstWindow)
