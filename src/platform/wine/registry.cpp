/*
 * Scans a registry text file for one value of one section. The file is read whole, lines are
 * skipped until the section header turns up, and the first matching value line below it is
 * unescaped and returned. The scan stops at the next header.
 */
#include "registry.h"

#include "smallfile.h"

#include <QByteArray>
#include <QList>

#include <cctype>

namespace Platform {
namespace Wine {

// Wine writes registry strings with "\" escapes: "\\" and "\"" stand for themselves, "\x" and up
// to four hexadecimal digits for a character outside ASCII.
static QString registryString(const QString &escaped)
{
    QString text;
    for (int i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) != QLatin1Char('\\') || i + 1 == escaped.size()) {
            text += escaped.at(i);
            continue;
        }
        ++i;
        if (escaped.at(i) != QLatin1Char('x')) {
            text += escaped.at(i);
            continue;
        }
        int digits = 0;
        while (digits < 4 && i + 1 + digits < escaped.size()
               && isxdigit(escaped.at(i + 1 + digits).toLatin1()))
            ++digits;
        // "\x41g" takes two digits and gives "A", then "g" as plain text; without a digit the
        // number is 0.
        text += QChar(escaped.mid(i + 1, digits).toUShort(nullptr, 16));
        i += digits;
    }
    return text;
}

QString registeredAppData(const QString &userRegistry)
{
    // Backslashes stay doubled, since headers are compared as the file has them, before
    // unescaping.
    static const QString key = QStringLiteral(
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]");
    static const QString value = QStringLiteral("\"AppData\"=\"");

    QByteArray bytes;
    if (!readSmallFile(userRegistry, &bytes))
        return QString();
    bool inKey = false;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (inKey)
                break;
            inKey = line.startsWith(key, Qt::CaseInsensitive);
        } else if (inKey && line.startsWith(value, Qt::CaseInsensitive)
                   && line.endsWith(QLatin1Char('"')) && line.size() > value.size()) {
            // The prefix is 11 characters, so a 17-character line yields the 5 between the quotes;
            // the size test keeps the opening quote from passing as the closing one.
            return registryString(line.mid(value.size(), line.size() - value.size() - 1));
        }
    }
    return QString();
}

} // namespace Wine
} // namespace Platform
