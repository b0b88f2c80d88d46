#pragma once

#include "platform/qmlruncontext.h"
#include "platform/runcontext.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

// Runs one import: queues plate packages and enable texts, copies the packages out of the
// resources one by one with a pause between files, and finally registers the plates in the target
// software's configuration file.
class FileOperationsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int currentOperation READ currentOperation WRITE setCurrentOperation NOTIFY
                   currentOperationChanged)
    Q_PROPERTY(int totalOperations READ totalOperations WRITE setTotalOperations NOTIFY
                   totalOperationsChanged)
    // Where the run's paths lead, as main.cpp made it; the main window sets it once.
    Q_PROPERTY(Platform::QmlRunContext *runContext READ runContextObject WRITE setRunContext)

public:
    explicit FileOperationsController(QObject *parent = nullptr);
    ~FileOperationsController() override;

    double progress() const { return m_progress; }
    int currentOperation() const { return m_currentOperation; }
    int totalOperations() const { return m_totalOperations; }

    // The run's context as it started, before the working path is set. Made by the QML engine, the
    // controller is handed it through the runContext property (see qmlruncontext.h); without one
    // it writes nothing.
    Platform::QmlRunContext *runContextObject() const { return m_runContextObject; }
    void setRunContext(Platform::QmlRunContext *context);
    void setRunContext(const Platform::RunContext &context);

    Q_INVOKABLE QString currentFile();
    Q_INVOKABLE void addFile(QString fileName, QString qrcPath);
    Q_INVOKABLE void incrementCurrFile();
    Q_INVOKABLE void setWorkingPath(QString path);
    Q_INVOKABLE void addEnableText(QString text);
    Q_INVOKABLE void upgradeFiles();

signals:
    void progressChanged(double progress);
    void currentOperationChanged(int currentOperation);
    void totalOperationsChanged(int totalOperations);
    void currFileExists();
    void couldNotFindVexaConfig();
    void workComplete();
    void nextFile();
    void installationFail();
    void logText(QString message);

public slots:
    void setProgress(double newProgress);
    void setCurrentOperation(int newOperation);
    void setTotalOperations(int newTotalOperations);
    void beginNextFileCopy();
    void doNextFileCopy();
    void duplicateFileOperation(bool shouldOverwrite);
    void doFinalOperation();
    void uiTimerTimeout();
    void overWriteWithoutAsking(QString filePath, QString destination);
    void removeFile(QString filePath);

private:
    const Platform::RunContext &run() const { return m_run; }
    QString nativePath(const QString &windowsPath) const;
    bool hasCurrentFile() const;
    void updateProgress();
    void checkCurrentFileExists();
    bool updateConfigFile();
    void logWinePrefix();

    double m_progress = 0.0;
    int m_currentOperation = 0;
    int m_totalOperations = 0;
    QMap<QString, QString> m_qrcPaths;
    QStringList m_fileNames;
    QStringList m_enableTexts;
    QString m_workingPath;
    Platform::QmlRunContext *m_runContextObject = nullptr;
    // The run's context as it started, and as it is for the working path: which Wine prefix the
    // files go to, and whether the run may write there. Decided when the working path is set.
    Platform::RunContext m_startRun;
    Platform::RunContext m_run;
    QString m_loggedWinePrefix;
    QTimer *m_uiTimer = nullptr;
};
