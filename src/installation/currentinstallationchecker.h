#pragma once

#include "platform/qmlruncontext.h"
#include "platform/runcontext.h"

#include <QObject>
#include <QString>

// Holds the target software's installation folder for the whole wizard and turns the folder URLs
// of the folder chooser into Windows paths.
class CurrentInstallationChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentInstallationPath READ currentInstallationPath WRITE
                   setCurrentInstallationPath NOTIFY currentInstallationPathChanged)
    // Where the run's paths lead, as main.cpp made it; the main window sets it once.
    Q_PROPERTY(Platform::QmlRunContext *runContext READ runContextObject WRITE setRunContext)

public:
    explicit CurrentInstallationChecker(QObject *parent = nullptr);

    // Where the target software installs itself, in Windows form.
    static const QString defaultInstallationFolder;

    QString currentInstallationPath() const { return m_currentInstallationPath; }

    Q_INVOKABLE QString defaultPath() const;

    // The run's context for checkNewPath. Made by the QML engine, the checker is handed it through
    // the runContext property (see qmlruncontext.h).
    Platform::QmlRunContext *runContextObject() const { return m_runContextObject; }
    void setRunContext(Platform::QmlRunContext *context);
    void setRunContext(const Platform::RunContext &context) { m_run = context; }

signals:
    void currentInstallationPathChanged(QString path);
    void logText(QString message);

public slots:
    void setCurrentInstallationPath(QString path);
    bool checkNewPath(QString path);
    QString windowsPahtify(QString path);

private:
    QString m_currentInstallationPath;
    Platform::QmlRunContext *m_runContextObject = nullptr;
    Platform::RunContext m_run;
};
