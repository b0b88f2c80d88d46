/*
 * Turns a controller's signals into lines of text, each with the time it arrived. The constructor
 * starts the clock and connects one lambda per signal; they end in record(), which appends to two
 * parallel lists, and logs() and timeOf() read these back.
 */
#include "controllerrecorder.h"

#include "fileoperations/fileoperationscontroller.h"

ControllerRecorder::ControllerRecorder(FileOperationsController *controller)
    : m_controller(controller)
{
    m_clock.start();
    using C = FileOperationsController;
    // The recorder is no QObject, so the controller itself is the context: the connections last as
    // long as the controller, and the recorder that the lambdas point to must outlive its last
    // signal.
    QObject::connect(controller, &C::progressChanged, controller, [this](double progress) {
        // QString::number() keeps six significant digits: 33.3333333 is recorded as "33.3333".
        record(QStringLiteral("progressChanged ") + QString::number(progress));
    });
    QObject::connect(controller, &C::currentOperationChanged, controller, [this](int operation) {
        record(QStringLiteral("currentOperationChanged ") + QString::number(operation));
    });
    QObject::connect(controller, &C::totalOperationsChanged, controller, [this](int total) {
        record(QStringLiteral("totalOperationsChanged ") + QString::number(total));
    });
    QObject::connect(controller, &C::currFileExists, controller,
                     [this] { record(QStringLiteral("currFileExists")); });
    QObject::connect(controller, &C::couldNotFindVexaConfig, controller,
                     [this] { record(QStringLiteral("couldNotFindVexaConfig")); });
    QObject::connect(controller, &C::workComplete, controller,
                     [this] { record(QStringLiteral("workComplete")); });
    QObject::connect(controller, &C::nextFile, controller,
                     [this] { record(QStringLiteral("nextFile ") + m_controller->currentFile()); });
    QObject::connect(controller, &C::installationFail, controller,
                     [this] { record(QStringLiteral("installationFail")); });
    QObject::connect(controller, &C::logText, controller,
                     [this](const QString &message) { record(QStringLiteral("log: ") + message); });
}

QStringList ControllerRecorder::logs() const
{
    QStringList messages;
    for (const QString &event : m_events) {
        // The prefix has five characters, which mid(5) drops: "log: Vexa file" becomes "Vexa
        // file".
        if (event.startsWith(QLatin1String("log: ")))
            messages << event.mid(5);
    }
    return messages;
}

qint64 ControllerRecorder::timeOf(const QString &event) const
{
    const int index = m_events.indexOf(event);
    // One index serves both lists, as record() and clear() change them together.
    return index < 0 ? -1 : m_times.at(index);
}

void ControllerRecorder::clear()
{
    // The clock runs on: later times still count from the recorder's creation.
    m_events.clear();
    m_times.clear();
}

void ControllerRecorder::record(const QString &event)
{
    m_events << event;
    m_times << m_clock.elapsed();
}
