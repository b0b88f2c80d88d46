#include "platenamesrewrite.h"

#include <QVector>

#include <algorithm>
#include <string_view>
#include <vector>

static const QByteArray plateNamesKey = QByteArrayLiteral("PlateNames=");
static const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Earlier releases read the file in text mode, which drops every CR: a CR is no part of an entry,
// and lines that differ only in CRs are the same line.
static QByteArray withoutCrs(QByteArray text)
{
    text.truncate(int(std::remove(text.begin(), text.end(), '\r') - text.begin()));
    return text;
}

// Where the line that starts at start ends: at its LF, or at the end of the content.
static int lineEnd(const QByteArray &content, int start)
{
    const int lf = content.indexOf('\n', start);
    return lf < 0 ? content.size() : lf;
}

// Where the text of a line ends: the CRs before its line end stay there.
static int textEnd(const QByteArray &content, int start, int end)
{
    while (end > start && content.at(end - 1) == '\r')
        --end;
    return end;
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

PlateNamesRewrite rewritePlateNames(const QByteArray &content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts)
{
    PlateNamesRewrite result;
    const int start = lineStart(content);
    if (start < 0)
        return result;
    result.found = true;
    QByteArray line = withoutCrs(content.mid(start, lineEnd(content, start) - start));

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is.
    QVector<int> replaced = { start };
    for (int from = lineEnd(content, start) + 1; from < content.size();
         from = lineEnd(content, from) + 1) {
        if (withoutCrs(content.mid(from, lineEnd(content, from) - from)) == line)
            replaced.append(from);
    }

    // Enable texts are ASCII; anything else is written as the file is, "?" for what Latin-1
    // cannot hold. The line has room for them, or a line of megabytes would be copied to grow.
    line.reserve(line.size() + queuedEnableTexts.join(QString()).size());
    for (const QString &queued : queuedEnableTexts) {
        const QByteArray stored = queued.toLatin1();
        // The first entry of a line has no comma in front of it.
        if (!line.contains(stored) && !line.contains(plateNamesKey + stored.mid(1)))
            line += stored;
    }
    for (const QString &withdrawn : withdrawnEnableTexts)
        line.replace(withdrawn.toLatin1(), QByteArray());
    line.replace(plateNamesKey, QByteArray());

    // Views into the line, not copies of its entries: a line of many megabytes holds a hundred
    // thousand of them (see bench/RESULTS.md).
    std::vector<std::string_view> entries;
    for (int from = 0; from < line.size();) {
        int comma = line.indexOf(',', from);
        if (comma < 0)
            comma = line.size();
        if (comma > from)
            entries.emplace_back(line.constData() + from, size_t(comma - from));
        from = comma + 1;
    }
    // Byte order of Latin-1 text is the UTF-16 code-unit order the target software keeps.
    std::sort(entries.begin(), entries.end());
    result.newLine.reserve(plateNamesKey.size() + line.size());
    result.newLine = plateNamesKey;
    for (const std::string_view entry : entries) {
        if (result.newLine.size() > plateNamesKey.size())
            result.newLine += ',';
        result.newLine.append(entry.data(), int(entry.size()));
    }

    int copied = 0;
    for (const int from : qAsConst(replaced)) {
        result.content += content.mid(copied, from - copied);
        result.content += result.newLine;
        copied = textEnd(content, from, lineEnd(content, from));
    }
    result.content += content.mid(copied);
    return result;
}
