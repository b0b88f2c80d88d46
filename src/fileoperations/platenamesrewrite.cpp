#include "platenamesrewrite.h"

#include <QList>
#include <QVector>

#include <algorithm>
#include <string_view>
#include <vector>

// The rewrite reads the file and its line through std::string_view: its searches jump to the next
// candidate byte with memchr where Qt 5's QByteArray steps through the bytes one by one, and the
// entries of the line are sorted as views into it rather than as a copy each.
using Bytes = std::string_view;

static constexpr Bytes plateNamesKey = "PlateNames=";
static constexpr Bytes keyAtLineStart = "\nPlateNames=";
static constexpr Bytes byteOrderMark = "\xEF\xBB\xBF";

static Bytes view(const QByteArray &bytes)
{
    return Bytes(bytes.constData(), size_t(bytes.size()));
}

// The text with every occurrence of what taken out, from left to right, as
// QByteArray::replace(what, "") does it.
static QByteArray without(Bytes text, Bytes what)
{
    QByteArray result;
    result.reserve(int(text.size()));
    size_t from = 0;
    if (!what.empty()) {
        for (size_t at = text.find(what); at != Bytes::npos; at = text.find(what, from)) {
            result.append(text.data() + from, int(at - from));
            from = at + what.size();
        }
    }
    result.append(text.data() + from, int(text.size() - from));
    return result;
}

// Earlier releases read the file in text mode, which drops every CR: a CR is no part of an entry,
// and lines that differ only in CRs are the same line.
static QByteArray withoutCrs(Bytes text)
{
    return without(text, "\r");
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
static size_t lineStart(Bytes content)
{
    const size_t first
        = content.substr(0, byteOrderMark.size()) == byteOrderMark ? byteOrderMark.size() : 0;
    if (content.substr(first, plateNamesKey.size()) == plateNamesKey)
        return first;
    const size_t atLineStart = content.find(keyAtLineStart);
    if (atLineStart != Bytes::npos)
        return atLineStart + 1;
    return content.find(plateNamesKey);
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
    const Bytes text = view(content);
    const size_t start = lineStart(text);
    if (start == Bytes::npos)
        return false;

    // The CRs before the line end stay with what follows the line.
    const size_t lineEnd = text.find('\n', start);
    size_t end = lineEnd == Bytes::npos ? text.size() : lineEnd;
    while (end > start && text[end - 1] == '\r')
        --end;
    found->before = content.left(int(start));
    found->line = withoutCrs(text.substr(start, end - start));
    found->after = content.mid(int(end)).split('\n');

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is.
    for (int i = 1; i < found->after.size(); ++i) {
        if (withoutCrs(view(found->after.at(i))) == found->line)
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
        QByteArray first(plateNamesKey.data(), int(plateNamesKey.size()));
        first += stored.mid(1);
        if (view(line).find(view(stored)) == Bytes::npos
            && view(line).find(view(first)) == Bytes::npos)
            line += stored;
    }
    for (const QString &withdrawn : withdrawnEnableTexts)
        line = without(view(line), view(withdrawn.toLatin1()));
    line = without(view(line), plateNamesKey);

    const Bytes list = view(line);
    std::vector<Bytes> entries;
    for (size_t from = 0;;) {
        const size_t comma = list.find(',', from);
        const Bytes entry = list.substr(from, comma == Bytes::npos ? Bytes::npos : comma - from);
        if (!entry.empty())
            entries.push_back(entry);
        if (comma == Bytes::npos)
            break;
        from = comma + 1;
    }
    // Views compare bytes as unsigned values: the order of Latin-1 text is the UTF-16 code-unit
    // order the target software keeps.
    std::sort(entries.begin(), entries.end());

    QByteArray newLine;
    newLine.reserve(int(plateNamesKey.size() + list.size()));
    newLine.append(plateNamesKey.data(), int(plateNamesKey.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            newLine += ',';
        newLine.append(entries[i].data(), int(entries[i].size()));
    }
    return newLine;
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
