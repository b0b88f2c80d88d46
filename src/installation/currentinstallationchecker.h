#pragma once

#include "platform/runcontext.h"

#include <QObject>
#include <QString>

#include <optional>

// Holds the target software's installation folder for the whole wizard and turns the folder URLs
// of the folder chooser into Windows paths.
class CurrentInstallationChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentInstallationPath READ currentInstallationPath WRITE
                   setCurrentInstallationPath NOTIFY currentInstallationPathChanged)

public:
    explicit CurrentInstallationChecker(QObject *parent = nullptr);

    // Where the target software installs itself, in Windows form.
    static const QString defaultInstallationFolder;

    QString currentInstallationPath() const { return m_currentInstallationPath; }

    Q_INVOKABLE QString defaultPath() const;

    // The run's context for checkNewPath. Made by the QML engine, the checker reads it from the
    // engine (see qmlruncontext.h); made otherwise, it is handed one here.
    void setRunContext(const Platform::RunContext &context) { m_run = context; }

signals:
    void currentInstallationPathChanged(QString path);
    void logText(QString message);

public slots:
    void setCurrentInstallationPath(QString path);
    bool checkNewPath(QString path);
    QString windowsPahtify(QString path);

private:
    const Platform::RunContext &run();

    QString m_currentInstallationPath;
    std::optional<Platform::RunContext> m_run;
};
