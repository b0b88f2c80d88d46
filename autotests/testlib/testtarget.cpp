#include "testtarget.h"

#include "facts.h"

namespace TestTarget {

QString configFile(const QString &roamingFolder)
{
    return roamingFolder.isEmpty() ? QString() : roamingFolder + Facts::configurationFile();
}

Platform::TargetSoftware targetSoftware()
{
    return { Facts::installationFolder(),
             Facts::installationFolder() + QLatin1Char('\\') + Facts::plateFolder(), configFile };
}

Platform::RunContext startRun()
{
    return Platform::RunContext::fromEnvironment(targetSoftware());
}

} // namespace TestTarget
