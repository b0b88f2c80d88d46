#include "platenamesrewrite.h"

#include <algorithm>

static const QString plateNamesKey = QStringLiteral("PlateNames=");

static QString rewrittenLine(QString line, const QStringList &queuedEnableTexts,
                             const QStringList &withdrawnEnableTexts)
{
    for (const QString &queued : queuedEnableTexts) {
        // The first entry of a line has no comma in front of it.
        if (!line.contains(queued) && !line.contains(plateNamesKey + queued.mid(1)))
            line += queued;
    }
    for (const QString &withdrawn : withdrawnEnableTexts) {
        if (!withdrawn.isEmpty())
            line.remove(withdrawn);
    }
    line.remove(plateNamesKey);

    QStringList entries = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // QString's operator< compares UTF-16 code units, which is the order the target software keeps.
    std::sort(entries.begin(), entries.end());
    return plateNamesKey + entries.join(QLatin1Char(','));
}

PlateNamesRewrite rewritePlateNames(const QString &content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts)
{
    PlateNamesRewrite result;
    const int start = content.indexOf(plateNamesKey);
    if (start < 0)
        return result;
    int end = content.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = content.size();
    const QString oldLine = content.mid(start, end - start);

    result.found = true;
    result.newLine = rewrittenLine(oldLine, queuedEnableTexts, withdrawnEnableTexts);

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is. Nothing before
    // the first "PlateNames=" can equal the line.
    QStringList following = content.mid(end).split(QLatin1Char('\n'));
    for (QString &line : following) {
        if (line == oldLine)
            line = result.newLine;
    }
    result.content = content.left(start) + result.newLine + following.join(QLatin1Char('\n'));
    return result;
}
