#pragma once

#include <QString>
#include <QStringList>

// What every run does to the files of earlier releases, whatever plates were ticked: the plates
// that are no longer supported go, the plate that takes their place comes, and every user guide
// is refreshed. Fixed lists, made before main() runs.
namespace LegacyFiles {

// Files and registrations of plates that are no longer supported.
extern const QStringList withdrawnGuides;
extern const QStringList withdrawnPackages;
extern const QStringList withdrawnEnableTexts;

// R27N-01 takes the place of R27V-02; it is not in the catalogue, so every run installs and
// registers it.
extern const QStringList replacementEnableTexts;
extern const QStringList replacementPlateResources;

// The guides copied into the "Help" folder. The first entry names no resource: it stays so that
// the misnamed guide of an old release is removed from the Help folder.
extern const QStringList userGuideResources;

// The name a resource is installed under: its path without the folder of guides or packages.
QString installedName(const QString &resourcePath);

} // namespace LegacyFiles
