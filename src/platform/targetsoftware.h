#pragma once

#include <QString>

namespace Platform {

// Where the target software keeps its configuration file, in Windows form, given a roaming
// application-data location; an empty text where it has none.
using ConfigFileLocator = QString (*)(const QString &roamingLocation);

// What the platform layer is told of the target software's files by the module that owns their
// layout (installation/), so that it can find the Wine prefix that holds them.
struct TargetSoftware
{
    // The installation folder the run starts with, in Windows form.
    QString installationFolder;
    // In Windows form, the folder whose presence makes installationFolder an installation.
    QString markerFolder;
    ConfigFileLocator configFile = nullptr;
};

} // namespace Platform
