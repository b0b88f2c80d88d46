#pragma once

#include <QObject>
#include <QString>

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

signals:
    void currentInstallationPathChanged(QString path);
    void logText(QString message);

public slots:
    void setCurrentInstallationPath(QString path);
    bool checkNewPath(QString path);
    QString windowsPahtify(QString path);

private:
    QString m_currentInstallationPath;
};
