#include "platenamesrewrite.h"

#include "bytesearch.h"

#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

static const QByteArray plateNamesKey = QByteArrayLiteral("PlateNames=");
static const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Earlier releases read the file in text mode, which drops every CR: a CR is no part of an entry,
// and lines that differ only in CRs are the same line.
static QByteArray withoutCrs(QByteArray text)
{
    return ByteSearch::replaced(std::move(text), "\r", {});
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
    const std::string_view text = ByteSearch::view(content);
    const std::string_view key = ByteSearch::view(plateNamesKey);
    const size_t first = content.startsWith(byteOrderMark) ? size_t(byteOrderMark.size()) : 0;
    if (text.substr(first, key.size()) == key)
        return int(first);
    const size_t atLineStart = text.find(ByteSearch::view('\n' + plateNamesKey));
    if (atLineStart != std::string_view::npos)
        return int(atLineStart + 1);
    const size_t anywhere = text.find(key);
    return anywhere == std::string_view::npos ? -1 : int(anywhere);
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

static bool findLine(QByteArray content, FoundLine *found)
{
    const int start = lineStart(content);
    if (start < 0)
        return false;

    // The line is cut out of the content rather than copied, since it is most of a large file. The
    // CRs before its line end stay with what follows it.
    const size_t lineEnd = ByteSearch::view(content).find('\n', size_t(start));
    int end = lineEnd == std::string_view::npos ? content.size() : int(lineEnd);
    while (end > start && content.at(end - 1) == '\r')
        --end;
    found->before = content.left(start);
    found->after = content.mid(end).split('\n');
    found->line = std::move(content);
    found->line.truncate(end);
    found->line.remove(0, start);
    found->line = withoutCrs(std::move(found->line));

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is.
    for (int i = 1; i < found->after.size(); ++i) {
        if (withoutCrs(found->after.at(i)) == found->line)
            found->copies.append(i);
    }
    return true;
}

namespace {
// An entry with its first sixteen bytes as two numbers that order as the bytes do (a shorter entry
// padded with zeros, which sort first). Most comparisons end at these numbers, without a call to
// memcmp or a visit to the entry far away in the line: the sort of a line of 200,000 entries takes
// about 40 % less time (see bench/RESULTS.md).
struct SortedEntry
{
    explicit SortedEntry(std::string_view text)
        : head { prefix(text, 0), prefix(text, 8) }, text(text)
    {
    }

    static quint64 prefix(std::string_view text, size_t from)
    {
        uchar bytes[8] = {};
        if (from < text.size())
            std::memcpy(bytes, text.data() + from, std::min<size_t>(8, text.size() - from));
        return qFromBigEndian<quint64>(bytes);
    }

    bool operator<(const SortedEntry &other) const
    {
        if (head[0] != other.head[0])
            return head[0] < other.head[0];
        if (head[1] != other.head[1])
            return head[1] < other.head[1];
        return text < other.text;
    }

    quint64 head[2];
    std::string_view text;
};
} // namespace

// The new line: the old one's entries with the queued ones and without the withdrawn ones, sorted.
// The old line is edited where it stands.
static QByteArray mergeEntries(QByteArray line, const QStringList &queuedEnableTexts,
                               const QStringList &withdrawnEnableTexts)
{
    // Room for the queued texts first: the line fills the buffer the file was read into, and
    // appending beyond it would move a large file's line into a new buffer half as large again
    // (see bench/RESULTS.md).
    int queuedSize = 0;
    for (const QString &queued : queuedEnableTexts)
        queuedSize += queued.size();
    line.reserve(line.size() + queuedSize);

    // Enable texts are ASCII; anything else is written as the file is, "?" for what Latin-1
    // cannot hold.
    for (const QString &queued : queuedEnableTexts) {
        const QByteArray stored = queued.toLatin1();
        // The first entry of a line has no comma in front of it.
        if (!ByteSearch::contains(line, ByteSearch::view(stored))
            && !ByteSearch::contains(line, ByteSearch::view(plateNamesKey + stored.mid(1))))
            line += stored;
    }
    for (const QString &withdrawn : withdrawnEnableTexts)
        line = ByteSearch::replaced(std::move(line), ByteSearch::view(withdrawn.toLatin1()), {});
    line = ByteSearch::replaced(std::move(line), ByteSearch::view(plateNamesKey), {});

    // Views into the line, not copies of its entries: a line of many megabytes holds a hundred
    // thousand of them (see bench/RESULTS.md).
    const std::string_view text(line.constData(), size_t(line.size()));
    std::vector<SortedEntry> entries;
    entries.reserve(size_t(std::count(text.begin(), text.end(), ',')) + 1);
    for (size_t from = 0; from < text.size();) {
        size_t comma = text.find(',', from);
        if (comma == std::string_view::npos)
            comma = text.size();
        if (comma > from)
            entries.emplace_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    // Byte order of Latin-1 text is the UTF-16 code-unit order the target software keeps.
    std::sort(entries.begin(), entries.end());
    QByteArray merged = plateNamesKey;
    merged.reserve(plateNamesKey.size() + line.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            merged += ',';
        merged.append(entries[i].text.data(), int(entries[i].text.size()));
    }
    return merged;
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
    if (!findLine(std::move(content), &found))
        return result;
    result.found = true;
    result.before = std::move(found.before);
    result.newLine = mergeEntries(std::move(found.line), queuedEnableTexts, withdrawnEnableTexts);
    result.after = rebuildText(std::move(found.after), found.copies, result.newLine);
    return result;
}
