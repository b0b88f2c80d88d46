#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the tests hold the wizard against: the plate catalogue, the embedded guides, the withdrawn
// and the replacement plates, the folders. They are written out in autotests/facts.json, which the
// end-to-end harness, the benchmarks and the fuzzer read too, and never taken from src/: a wrong
// catalogue in the code must fail a test rather than be copied into it.
namespace Facts {

struct Plate
{
    QString model;
    QString name;
    QString packageFile;
    QString guideFile;
    QString enableText;

    // The package as the selection page queues it: "\Plates\" and its file name.
    QString queuedName() const;
    QString packageResource() const;
};

// In the order the selection page lists and queues them.
const QList<Plate> &catalogue();
// Installed and registered by every run, though not in the catalogue.
const Plate &replacementPlate();
// The file names of every embedded user guide.
const QStringList &guides();
// An old release's guide, named by no resource, which every run removes from "Help".
QString misnamedGuide();
// Relative to the installation folder, as "\Help\..." and "\Plates\...".
const QStringList &withdrawnFiles();
const QStringList &withdrawnEnableTexts();

// The target software's default installation folder, in Windows form.
QString installationFolder();
QString plateFolder();
QString guideFolder();
// Below the user's roaming application-data folder.
QString configurationFile();
QString packageResources();
QString guideResources();
QString logo();
// What the controller names as its current file once no queued file is left.
QString finalizing();

} // namespace Facts
