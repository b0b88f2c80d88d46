/*
 * Keeps the plate lists as plain data and derives file names from resource paths. Withdrawn files
 * are listed by bare name, whereas guides and plates to install are listed by resource path, which
 * installedName cuts down to the same bare form.
 */
#include "legacyfiles.h"

namespace LegacyFiles {

const QStringList withdrawnGuides = {
    QStringLiteral("R27V-02 User Guide.pdf"),
};
const QStringList withdrawnPackages = {
    QStringLiteral("R27V-02-0201.PlateDefinition"),
    QStringLiteral("G27S-01-0201.PlateDefinition"),
};
// Without a leading comma, each text also matches as the first entry after "PlateNames=";
// rewritePlateNames drops the empty entry its removal leaves.
const QStringList withdrawnEnableTexts = {
    QStringLiteral("R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition"),
    QStringLiteral("G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition"),
};

const QStringList replacementEnableTexts = {
    QStringLiteral("R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition"),
};
const QStringList replacementPlateResources = {
    QStringLiteral(":/assets/PlateDefinitions/R27N-01-0201.PlateDefinition"),
};

const QStringList userGuideResources = {
    QStringLiteral(":/assets/UserManuals/R27K_04 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/R27N-01 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/R27G-02 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27K-01 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27B-03 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27P-03 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27J-02 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/D27W-01 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/R27K-04 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/D27S-03 User Guide.pdf"),
};

// ":/assets/PlateDefinitions/R27N-01-0201.PlateDefinition" gives "R27N-01-0201.PlateDefinition"; a
// path in neither folder comes back unchanged.
QString installedName(const QString &resourcePath)
{
    QString name = resourcePath;
    name.remove(QStringLiteral(":/assets/UserManuals/"));
    name.remove(QStringLiteral(":/assets/PlateDefinitions/"));
    return name;
}

} // namespace LegacyFiles
