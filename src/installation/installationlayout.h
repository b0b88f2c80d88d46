#pragma once

#include "platform/runcontext.h"
#include "platform/targetsoftware.h"

#include <QString>

// Where the target software keeps its files: the installation folder, its "Plates" and "Help"
// folders, and the per-user configuration file. Every other module asks here; all paths are in
// Windows form.
namespace InstallationLayout {

// Where the target software installs itself.
QString defaultFolder();

// The folder that makes a folder an installation of the target software: its plate packages. A
// leftover of a half-removed installation may still have the rest.
QString plateFolder(const QString &installationFolder);
// The folders that plate packages and user guides are installed into, with a trailing "\".
QString platePackageFolder(const QString &installationFolder);
QString userGuideFolder(const QString &installationFolder);

// The configuration file's path below a user's roaming application-data folder as Windows names
// it, such as "C:/Users/<user>/AppData/Roaming" (whatever the folder is called: Windows lets it be
// redirected anywhere), or an empty text without one.
QString configFile(const QString &roamingFolder);

// What the platform layer needs to find the Wine prefix that holds the default installation.
Platform::TargetSoftware targetSoftware();

// The run's context as the wizard starts it, from the process's environment (see RunContext).
Platform::RunContext startRun();

// Whether a folder holds an installation, where the run's paths lead.
bool isInstallation(const Platform::RunContext &run, const QString &folder);

} // namespace InstallationLayout
