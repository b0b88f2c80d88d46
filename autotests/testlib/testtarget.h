#pragma once

#include "platform/runcontext.h"
#include "platform/targetsoftware.h"

#include <QString>

// The target software as the facts file describes it (facts.h), for tests that sit on the platform
// layer and so know nothing of the installation's layout; installationlayouttest holds the
// installation's own description against this one.
namespace TestTarget {

// The configuration file below a roaming folder in Windows form; empty without one.
QString configFile(const QString &roamingFolder);
Platform::TargetSoftware targetSoftware();
// Starts a run as the wizard does, in the environment and on the files the test has set up.
Platform::RunContext startRun();

} // namespace TestTarget
