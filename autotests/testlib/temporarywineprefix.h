#pragma once

#include "platform/runcontext.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throw-away folder shaped like a Wine prefix (TemporaryHome::makePrefix without the registry,
// and the Wine user's roaming folder), made the current WINEPREFIX for the lifetime of the object,
// so that Windows-form paths used by the code under test resolve inside it and never in the real
// home: through runContext(), or through the context that a run started from the environment
// makes (TestTarget::startRun, which starts it as the wizard's main() does).
//
// The Windows build of the tests runs under Wine in a prefix that the test run made for itself
// (cmake/wine-run.sh). There the paths are used as they are, so the object instead empties the
// target software's installation and configuration folders of that prefix when it is made and
// when it goes; it is invalid anywhere but in such a throw-away prefix.
class TemporaryWinePrefix
{
public:
    TemporaryWinePrefix();
    ~TemporaryWinePrefix();

    bool isValid() const;
    QString path() const;
    // The run's context in this prefix, as the wizard would start it here.
    Platform::RunContext runContext() const;

    // Native path of a Windows-form path inside this prefix.
    QString native(const QString &windowsPath) const;

    // The default installation folder of the target software, in Windows form.
    static QString installationFolder();
    // Makes the installation folder with its "Plates" and "Help" folders.
    bool makeInstallation() const;

    // Windows-form path of the target software's configuration file for the Wine user.
    static QString configFile();
    bool writeConfigFile(const QByteArray &content) const;
    QByteArray readConfigFile() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousPrefix;
    bool m_hadPreviousPrefix = false;
};
