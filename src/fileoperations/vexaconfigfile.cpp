#include "vexaconfigfile.h"

namespace VexaConfigFile {

QString path(const QString &appDataLocation)
{
    static const QString roaming = QStringLiteral("Roaming");
    const int at = appDataLocation.indexOf(roaming);
    if (at < 0)
        return QString();
    return appDataLocation.left(at + roaming.size())
        + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
}

QString decode(const QByteArray &bytes)
{
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    // The QByteArray overload would stop at the first NUL.
    return QString::fromLatin1(text.constData(), text.size());
}

QByteArray encode(const QString &content)
{
    QByteArray bytes = content.toLatin1();
    bytes.replace("\n", "\r\n");
    return bytes;
}

} // namespace VexaConfigFile
