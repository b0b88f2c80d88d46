#pragma once

#include <QObject>
#include <QString>

// Appends the messages of one run of the importer to a plain-text update log named after the
// minute the writer was created, in the process's working folder.
class TheLogger : public QObject
{
    Q_OBJECT

public:
    explicit TheLogger(QObject *parent = nullptr);

    QString logFilePath() const { return m_logFilePath; }

public slots:
    void logIt(QString message);

private:
    QString m_logFilePath;
};
