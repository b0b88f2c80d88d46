// libFuzzer target for the PlateNames rewrite. It checks what the rewrite promises, not only that
// it survives: the line rewritten is the first that starts with the key (after a byte-order mark on
// the first line; the first key anywhere only when no line starts with it), the lines around it
// come back unchanged, the new line is sorted and has no empty entry, CRs inside the line are
// dropped while those before each line end stay there, a later line equal to the old one but for
// its CRs is rewritten with it, every real plate that was queued is listed, and a file without the
// key is refused. Read as a special file does it (a pipe, a file in /proc, a file that grows or
// shrinks while it is read) the configuration is taken whole or not at all.
//
// Input layout: one byte of flags, then optional extra texts each ended by a NUL byte, then with
// bit 6 two bytes of a size, then the configuration file's bytes.
//   bit 0..2  queue the first three plates of the catalogue
//   bit 3     queue an extra text read from the input
//   bit 4     withdraw an extra text read from the input
//   bit 5     leave out the replacement plate that every final operation queues
//   bit 6     read the file through a device that reports the size from the input, not its own
//   bit 7     that device is sequential, as a pipe is

#include "facts.h"
#include "fileoperations/platenamesrewrite.h"
#include "fileoperations/vexaconfigfile.h"

#include <QIODevice>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static const QString plateNamesKey = QStringLiteral("PlateNames=");
static const QString byteOrderMark = QString::fromLatin1("\xEF\xBB\xBF");

// The real plates, from the tests' facts file.
static QStringList enableTexts(const QList<Facts::Plate> &plates)
{
    QStringList texts;
    for (const Facts::Plate &plate : plates)
        texts << plate.enableText;
    return texts;
}
static const QStringList catalogueTexts = enableTexts(Facts::catalogue());
static const QString replacementText = Facts::replacementPlate().enableText;
static const QStringList withdrawnTexts = Facts::withdrawnEnableTexts();

[[noreturn]] static void fail(const char *property, const QString &detail = QString())
{
    std::fprintf(stderr, "property violated: %s\n%s\n", property, qUtf8Printable(detail));
    std::abort();
}

#define REQUIRE(condition, detail)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fail(#condition, detail);                                                              \
    } while (false)

// The QByteArray overload of QString::fromLatin1() would stop at the first NUL.
static QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

// An enable text is one line: a line end inside it would move the lines after it, which no real
// text does.
static QString takeText(const uint8_t *&data, size_t &size)
{
    size_t length = 0;
    while (length < size && data[length] != 0)
        ++length;
    QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(length));
    text.remove(QLatin1Char('\n'));
    const size_t taken = length < size ? length + 1 : length;
    data += taken;
    size -= taken;
    return text;
}

// A file whose size says one thing and whose reads another, as a pipe, a file in /proc or a file
// that another program is writing.
class SpecialFile : public QIODevice
{
public:
    SpecialFile(const QByteArray &content, qint64 reportedSize, bool sequential)
        : m_content(content), m_reportedSize(reportedSize), m_sequential(sequential)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return m_sequential ? 0 : m_reportedSize; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_content.size()) - m_read);
        memcpy(data, m_content.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_content;
    qint64 m_reportedSize;
    bool m_sequential;
    qint64 m_read = 0;
};

// Whatever the file reports, what readAll() hands on is the whole of it, or nothing.
static void checkReadAll(const QByteArray &content, qint64 reportedSize, bool sequential)
{
    SpecialFile file(content, reportedSize, sequential);
    QByteArray read;
    if (VexaConfigFile::readAll(file, &read)) {
        REQUIRE(read == content,
                QStringLiteral("read %1 of %2 bytes").arg(read.size()).arg(content.size()));
        REQUIRE(read.size() <= VexaConfigFile::maximumSize, QString::number(read.size()));
    } else {
        REQUIRE(read.isEmpty(), QString::number(read.size()));
    }
    // An honest file within the limit is always read.
    if (!sequential && reportedSize == content.size())
        REQUIRE(read == content, QString::number(content.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;

    // The real plates never interfere with the withdrawn texts or the key (no overlap, neither
    // holds the other), so the rewrite must list each of them once queued.
    QStringList realQueued;
    for (int i = 0; i < qMin(3, int(catalogueTexts.size())); ++i) {
        if (flags & (1 << i))
            realQueued << catalogueTexts.at(i);
    }
    const QString extraQueued = (flags & 0x08) ? takeText(data, size) : QString();
    const QString extraWithdrawn = (flags & 0x10) ? takeText(data, size) : QString();

    QStringList queued;
    for (const QString &text : realQueued)
        queued << QLatin1Char(',') + text;
    if (flags & 0x08)
        queued << QLatin1Char(',') + extraQueued;
    if (!(flags & 0x20)) {
        queued << QLatin1Char(',') + replacementText;
        realQueued << replacementText;
    }
    QStringList withdrawn = withdrawnTexts;
    if (flags & 0x10)
        withdrawn << extraWithdrawn;

    if (flags & 0x40) {
        if (size < 2)
            return 0;
        const qint64 reportedSize = data[0] | (data[1] << 8);
        data += 2;
        size -= 2;
        checkReadAll(QByteArray(reinterpret_cast<const char *>(data), int(size)), reportedSize,
                     flags & 0x80);
    }

    const QByteArray bytes
        = VexaConfigFile::decode(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const PlateNamesRewrite result = rewritePlateNames(bytes, queued, withdrawn);
    // Latin-1 maps every byte to one character, so the checks below read the file as text.
    const QString content = latin1(bytes);

    // The line that starts with the key is the one the target software reads; a key inside another
    // line (such as "LastPlateNames=") counts only where no line starts with it.
    const QStringList before = content.split(QLatin1Char('\n'));
    int keyLine = -1;
    int keyColumn = 0;
    for (int i = 0; i < before.size() && keyLine < 0; ++i) {
        const int start = i == 0 && before.at(i).startsWith(byteOrderMark) ? 3 : 0;
        if (before.at(i).midRef(start).startsWith(plateNamesKey)) {
            keyLine = i;
            keyColumn = start;
        }
    }
    if (keyLine < 0) {
        const int keyAt = content.indexOf(plateNamesKey);
        if (keyAt < 0) {
            REQUIRE(!result.found, content);
            return 0;
        }
        keyLine = content.leftRef(keyAt).count(QLatin1Char('\n'));
        keyColumn = keyAt - (content.leftRef(keyAt).lastIndexOf(QLatin1Char('\n')) + 1);
    }
    REQUIRE(result.found, content);

    const QString newLine = latin1(result.newLine);
    const QString newContent = latin1(result.before + result.newLine + result.after);
    REQUIRE(newLine.startsWith(plateNamesKey), newLine);
    REQUIRE(!newLine.contains(QLatin1Char('\n')), newLine);
    // CRs are no part of an entry: sorted into the list they would make one the target software
    // cannot match.
    if (!extraQueued.contains(QLatin1Char('\r')))
        REQUIRE(!newLine.contains(QLatin1Char('\r')), newLine);

    const QString list = newLine.mid(plateNamesKey.size());
    const QStringList entries = list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
    for (int i = 0; i < entries.size(); ++i) {
        REQUIRE(!entries.at(i).isEmpty(), newLine);
        if (i > 0)
            REQUIRE(!(entries.at(i) < entries.at(i - 1)), newLine);
    }
    const QStringList after = newContent.split(QLatin1Char('\n'));
    REQUIRE(before.size() == after.size(), newContent);

    const auto withoutCrs = [](QString text) {
        return text.remove(QLatin1Char('\r'));
    };
    const auto crsAtEnd = [](const QString &line) {
        int crs = 0;
        while (crs < line.size() && line.at(line.size() - 1 - crs) == QLatin1Char('\r'))
            ++crs;
        return line.right(crs);
    };
    const QString linePrefix = before.at(keyLine).left(keyColumn);
    const QString oldLine = withoutCrs(before.at(keyLine).mid(keyColumn));
    for (int i = 0; i < before.size(); ++i) {
        QString expected = before.at(i);
        if (i == keyLine)
            expected = linePrefix + newLine + crsAtEnd(before.at(i));
        else if (i > keyLine && withoutCrs(before.at(i)) == oldLine)
            expected = newLine + crsAtEnd(before.at(i));
        REQUIRE(after.at(i) == expected,
                QStringLiteral("line %1: ").arg(i) + after.at(i) + QStringLiteral(" != ")
                    + expected);
    }

    // An extra withdrawn text may cut into anything, a real plate included.
    if (!(flags & 0x10)) {
        for (const QString &text : realQueued) {
            REQUIRE(list.contains(text), text + QStringLiteral(" in ") + newLine);
            if (!oldLine.contains(text) && !extraQueued.contains(text))
                REQUIRE(entries.contains(text), text + QStringLiteral(" in ") + newLine);
        }
    }
    return 0;
}
