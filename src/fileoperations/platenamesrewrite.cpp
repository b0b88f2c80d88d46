#include "platenamesrewrite.h"

#include <algorithm>
#include <cstring>
#include <string.h>

static const QByteArray plateNamesKey = QByteArrayLiteral("PlateNames=");

// The key at a line start is the line the target software reads. A key inside another line (a
// value, or a key such as "LastPlateNames=") counts only where no line starts with it, as earlier
// releases took the first one anywhere.
static int lineStart(const QByteArray &content)
{
    if (content.startsWith(plateNamesKey))
        return 0;
    const int atLineStart = content.indexOf("\nPlateNames=");
    if (atLineStart >= 0)
        return atLineStart + 1;
    return content.indexOf(plateNamesKey);
}

// The first occurrence of needle in data[from, size), or -1. The line may be many megabytes long
// and is searched several times: glibc's memmem is several times faster there than
// QByteArrayMatcher, and a scan for the first byte comes close to it.
static int indexIn(const char *data, int size, const QByteArray &needle, int from = 0)
{
    const size_t length = size_t(needle.size());
    if (length == 0 || int(length) > size - from)
        return length == 0 ? from : -1;
#ifdef __GLIBC__
    const void *at = memmem(data + from, size_t(size - from), needle.constData(), length);
    return at ? int(static_cast<const char *>(at) - data) : -1;
#else
    const char *const last = data + size - int(length);
    for (const char *at = data + from; at <= last; ++at) {
        at = static_cast<const char *>(std::memchr(at, needle.at(0), size_t(last - at + 1)));
        if (!at)
            return -1;
        if (std::memcmp(at + 1, needle.constData() + 1, length - 1) == 0)
            return int(at - data);
    }
    return -1;
#endif
}

// Whether the old line followed by the texts appended so far holds needle, without joining them.
static bool lineHolds(const char *oldLine, int oldSize, const QByteArray &appended,
                      const QByteArray &needle)
{
    if (indexIn(oldLine, oldSize, needle) >= 0)
        return true;
    if (appended.isEmpty())
        return false;
    const int overlap = qMin(oldSize, needle.size() - 1);
    QByteArray joint(oldLine + oldSize - overlap, overlap);
    joint += appended;
    return joint.contains(needle);
}

// Removes every occurrence of needle from the first *size bytes of data, left to right, in place.
// The search always runs ahead of the bytes written, so it sees the text as it was before this
// pass, as a removal into a new text would.
static void removeAll(char *data, int *size, const QByteArray &needle)
{
    if (needle.isEmpty())
        return;
    int found = indexIn(data, *size, needle);
    if (found < 0)
        return;
    int written = found;
    int read = found + needle.size();
    while (true) {
        found = indexIn(data, *size, needle, read);
        const int end = found < 0 ? *size : found;
        std::memmove(data + written, data + read, size_t(end - read));
        written += end - read;
        if (found < 0)
            break;
        read = found + needle.size();
    }
    *size = written;
}

// Splits text at every "," into the entries of the line, leaving out empty ones.
static void appendEntries(const char *text, int size, QVector<PlateNamesRewrite::Entry> *entries)
{
    for (int from = 0; from <= size;) {
        const void *comma = std::memchr(text + from, ',', size_t(size - from));
        const int end = comma ? int(static_cast<const char *>(comma) - text) : size;
        if (end > from)
            entries->append({ text + from, end - from });
        from = end + 1;
    }
}

PlateNamesRewrite rewritePlateNames(QByteArray content, const QStringList &queuedEnableTexts,
                                    const QStringList &withdrawnEnableTexts)
{
    PlateNamesRewrite result;
    const int start = lineStart(content);
    if (start < 0)
        return result;
    result.m_found = true;
    result.m_lineStart = start;
    // Detached here, before any pointer into it is taken.
    const char *old = content.data();
    const void *lf = std::memchr(old + start, '\n', size_t(content.size() - start));
    result.m_lineEnd = lf ? int(static_cast<const char *>(lf) - old) : content.size();
    // A CR left before the line end (a file with "\r\r\n") belongs to the line end, not to the
    // last entry: sorted into the middle it would make an entry of its own the target software
    // cannot match.
    result.m_entriesEnd = result.m_lineEnd;
    while (result.m_entriesEnd > start && old[result.m_entriesEnd - 1] == '\r')
        --result.m_entriesEnd;
    const char *oldLine = old + start;
    const int oldSize = result.m_entriesEnd - start;

    // A copy of the line further down is rewritten as well, but only where it is a whole line: a
    // value that merely contains the line's text is the user's and stays as it is. Nothing before
    // the line can equal it: it would be a line starting with the key.
    const int oldLineSize = result.m_lineEnd - start;
    for (int from = result.m_lineEnd; from < content.size();) {
        const int copyStart = from + 1;
        const void *next = std::memchr(old + copyStart, '\n', size_t(content.size() - copyStart));
        const int copyEnd = next ? int(static_cast<const char *>(next) - old) : content.size();
        if (copyEnd - copyStart == oldLineSize
            && std::memcmp(old + copyStart, oldLine, size_t(oldLineSize)) == 0)
            result.m_copies.append(copyStart);
        from = copyEnd;
    }

    // Enable texts are ASCII; anything else is written as the file is, "?" for what Latin-1
    // cannot hold.
    QByteArray appended;
    for (const QString &queued : queuedEnableTexts) {
        const QByteArray stored = queued.toLatin1();
        // The first entry of a line has no comma in front of it.
        if (!lineHolds(oldLine, oldSize, appended, stored)
            && !lineHolds(oldLine, oldSize, appended, plateNamesKey + stored.mid(1)))
            appended += stored;
    }
    QList<QByteArray> removed;
    for (const QString &withdrawn : withdrawnEnableTexts)
        removed << withdrawn.toLatin1();
    removed << plateNamesKey;

    // The texts to remove hold no comma, and every appended text starts with one that no removal
    // takes away, so no occurrence can reach from the old line into the appended texts: each part
    // is edited on its own, the old line where it stands in the file. That spares a copy of a line
    // of many megabytes.
    bool separable = appended.isEmpty() || appended.startsWith(',');
    for (const QByteArray &text : qAsConst(removed))
        separable = separable && !text.contains(',');

    QByteArray &line = result.m_line;
    int lineSize = 0;
    if (separable) {
        char *inPlace = content.data() + start;
        int size = oldSize;
        for (const QByteArray &text : qAsConst(removed))
            removeAll(inPlace, &size, text);
        lineSize = size;
        line = appended;
    } else {
        line.resize(oldSize + appended.size());
        std::memcpy(line.data(), oldLine, size_t(oldSize));
        std::memcpy(line.data() + oldSize, appended.constData(), size_t(appended.size()));
    }
    int size = line.size();
    for (const QByteArray &text : qAsConst(removed))
        removeAll(line.data(), &size, text);
    line.truncate(size);

    result.m_old = content;
    if (separable)
        appendEntries(result.m_old.constData() + start, lineSize, &result.m_entries);
    appendEntries(line.constData(), line.size(), &result.m_entries);
    // Byte order of Latin-1 text is the UTF-16 code-unit order the target software keeps.
    std::sort(result.m_entries.begin(), result.m_entries.end(),
              [](const PlateNamesRewrite::Entry &a, const PlateNamesRewrite::Entry &b) {
                  const int common = std::memcmp(a.data, b.data, size_t(qMin(a.size, b.size)));
                  return common != 0 ? common < 0 : a.size < b.size;
              });
    result.m_newLineSize = plateNamesKey.size();
    for (const PlateNamesRewrite::Entry &entry : qAsConst(result.m_entries))
        result.m_newLineSize += entry.size;
    result.m_newLineSize += qMax(0, result.m_entries.size() - 1);
    return result;
}

QByteArray PlateNamesRewrite::newLine() const
{
    if (!m_found)
        return QByteArray();
    QByteArray line;
    line.reserve(m_newLineSize);
    writeNewLine([&line](const char *data, int size) { line.append(data, size); });
    return line;
}

int PlateNamesRewrite::contentSize() const
{
    if (!m_found)
        return 0;
    const int replaced = (m_entriesEnd - m_lineStart) - m_newLineSize;
    return m_old.size() - replaced * (1 + m_copies.size());
}

QByteArray PlateNamesRewrite::content() const
{
    if (!m_found)
        return QByteArray();
    QByteArray content;
    content.reserve(contentSize());
    writeContent([&content](const char *data, int size) { content.append(data, size); });
    return content;
}
