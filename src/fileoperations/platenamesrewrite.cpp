#include "platenamesrewrite.h"

#include <QList>
#include <QVector>

#include <algorithm>

static const QByteArray plateNamesKey = QByteArrayLiteral("PlateNames=");
static const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Earlier releases read the file in text mode, which drops every CR: a CR is no part of an entry,
// and lines that differ only in CRs are the same line.
static QByteArray withoutCrs(QByteArray text)
{
    return text.replace("\r", "");
}

// The CRs before a line end stay there.
static QByteArray crsAtEnd(const QByteArray &line)
{
    int crs = 0;
    while (crs < line.size() && line.at(line.size() - 1 - crs) == '\r')
        ++crs;
    return line.right(crs);
}

// The line the target software reads is the first that starts with the key; a byte-order mark is
// no part of the first line. A key inside another line (a value, or a key such as
// "LastPlateNames=") counts only where no line starts with it, as earlier releases took the first
// one anywhere.
static int lineStart(const QByteArray &content)
{
    const int first = content.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    if (content.mid(first, plateNamesKey.size()) == plateNamesKey)
        return first;
    const int atLineStart = content.indexOf('\n' + plateNamesKey);
    if (atLineStart >= 0)
        return atLineStart + 1;
    return content.indexOf(plateNamesKey);
}

namespace {
// The line as it was found: what comes before it, its text without CRs, what follows it split into
// lines (the first part is the end of the line itself), and which of those are whole-line copies.
struct FoundLine
{
    QByteArray before;
    QByteArray line;
    QList<QByteArray> after;
    QVector<int> copies;
};
} // namespace

static bool findLine(const QByteArray &content, FoundLine *found)
{
    const int start = lineStart(content);
    if (start < 0)
        return false;

    // The CRs before the line end stay with what follows the line.
    const int lineEnd = content.indexOf('\n', start);
    int end = lineEnd < 0 ? content.size() : lineEnd;
    while (end > start && content.at(end - 1) == '\r')
        --end;
    found->before = content.left(start);
    found->line = withoutCrs(content.mid(start, end - start));
    found->after = content.mid(end).split('\n');

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is.
    for (int i = 1; i < found->after.size(); ++i) {
        if (withoutCrs(found->after.at(i)) == found->line)
            found->copies.append(i);
    }
    return true;
}

// The new line: the old one's entries with the queued ones and without the withdrawn ones, sorted.
static QByteArray mergeEntries(QByteArray line, const QStringList &queuedEnableTexts,
                               const QStringList &withdrawnEnableTexts)
{
    // Enable texts are ASCII; anything else is written as the file is, "?" for what Latin-1
    // cannot hold.
    for (const QString &queued : queuedEnableTexts) {
        const QByteArray stored = queued.toLatin1();
        // The first entry of a line has no comma in front of it.
        if (!line.contains(stored) && !line.contains(plateNamesKey + stored.mid(1)))
            line += stored;
    }
    for (const QString &withdrawn : withdrawnEnableTexts)
        line.replace(withdrawn.toLatin1(), "");
    line.replace(plateNamesKey, "");

    QList<QByteArray> entries = line.split(',');
    entries.removeAll(QByteArray());
    // QByteArray compares bytes as unsigned values: the order of Latin-1 text is the UTF-16
    // code-unit order the target software keeps.
    std::sort(entries.begin(), entries.end());
    return plateNamesKey + entries.join(',');
}
// What follows the line, with its whole-line copies replaced by the new line.
static QByteArray rebuildText(QList<QByteArray> after, const QVector<int> &copies,
                              const QByteArray &newLine)
{
    for (const int i : copies)
        after[i] = newLine + crsAtEnd(after.at(i));
    return after.join('\n');
}

PlateNamesRewrite rewritePlateNames(QByteArray content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts)
{
    PlateNamesRewrite result;
    FoundLine found;
    if (!findLine(content, &found))
        return result;
    result.found = true;
    result.before = std::move(found.before);
    result.newLine = mergeEntries(std::move(found.line), queuedEnableTexts, withdrawnEnableTexts);
    result.after = rebuildText(std::move(found.after), found.copies, result.newLine);
    return result;
}
