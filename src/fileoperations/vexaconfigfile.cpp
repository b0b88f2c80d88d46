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

// Both directions take one pass and one allocation: the file may be large.

QString decode(const QByteArray &bytes)
{
    // The QByteArray overload would stop at the first NUL.
    QString text = QString::fromLatin1(bytes.constData(), bytes.size());
    // In place, since the text only gets shorter.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QByteArray encode(const QString &content)
{
    QByteArray bytes(content.size() + content.count(QLatin1Char('\n')), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : content) {
        if (c == QLatin1Char('\n'))
            *out++ = '\r';
        // As QString::toLatin1() does with what Latin-1 cannot hold.
        *out++ = c.unicode() < 0x100 ? char(c.unicode()) : '?';
    }
    return bytes;
}

} // namespace VexaConfigFile
