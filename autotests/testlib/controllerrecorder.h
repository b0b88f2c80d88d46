#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

class FileOperationsController;

// Writes down every signal of a controller as one text, in the order they arrive, so that a test
// can compare a whole run against the sequence it expects. "nextFile" carries the file that
// currentFile() names at that moment, as the progress page would show it.
class ControllerRecorder
{
public:
    explicit ControllerRecorder(FileOperationsController *controller);

    QStringList events() const { return m_events; }
    // Only the "log: " events, without that prefix.
    QStringList logs() const;
    // Milliseconds from the recorder's creation to the first event equal to event, or -1.
    qint64 timeOf(const QString &event) const;
    void clear();

private:
    void record(const QString &event);

    FileOperationsController *m_controller;
    QElapsedTimer m_clock;
    QStringList m_events;
    QVector<qint64> m_times;
};
