#include "platenamesrewrite.h"

#include <QVector>

#include <algorithm>

static const QString plateNamesKey = QStringLiteral("PlateNames=");

// A configuration file may hold a very long line, so the line is copied once, edited in place and
// sorted as views into that copy.
static QString rewrittenLine(QStringView oldLine, const QStringList &queuedEnableTexts,
                             const QStringList &withdrawnEnableTexts)
{
    int queuedSize = 0;
    for (const QString &queued : queuedEnableTexts)
        queuedSize += queued.size();
    QString line;
    line.reserve(oldLine.size() + queuedSize);
    line.append(oldLine.data(), oldLine.size());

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

    QVector<QStringRef> entries = line.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
    // Comparing UTF-16 code units is the order the target software keeps.
    std::sort(entries.begin(), entries.end());

    QString newLine;
    newLine.reserve(plateNamesKey.size() + line.size());
    newLine += plateNamesKey;
    for (int i = 0; i < entries.size(); ++i) {
        if (i > 0)
            newLine += QLatin1Char(',');
        newLine += entries.at(i);
    }
    return newLine;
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
    const QStringView oldLine = QStringView(content).mid(start, end - start);

    result.found = true;
    result.newLine = rewrittenLine(oldLine, queuedEnableTexts, withdrawnEnableTexts);

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is. Nothing before
    // the first "PlateNames=" can equal the line.
    QVector<int> copies;
    for (int from = end; from < content.size();) {
        const int lineStart = from + 1;
        int lineEnd = content.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = content.size();
        if (QStringView(content).mid(lineStart, lineEnd - lineStart) == oldLine)
            copies.append(lineStart);
        from = lineEnd;
    }

    const int lineChange = result.newLine.size() - oldLine.size();
    result.content.reserve(content.size() + lineChange * (1 + copies.size()));
    result.content.append(content.constData(), start);
    result.content += result.newLine;
    int copied = end;
    for (const int copy : copies) {
        result.content.append(content.constData() + copied, copy - copied);
        result.content += result.newLine;
        copied = copy + oldLine.size();
    }
    result.content.append(content.constData() + copied, content.size() - copied);
    return result;
}
