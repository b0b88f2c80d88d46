// libFuzzer target for the PlateNames rewrite. It checks what the rewrite promises, not only that
// it survives: the lines around the PlateNames line come back unchanged, the new line is sorted and
// has no empty entry, every real plate that was queued is listed, and a file without the key is
// refused.
//
// Input layout: one byte of flags, then optional extra texts each ended by a NUL byte, then the
// configuration file's bytes.
//   bit 0..2  queue the three catalogue plates
//   bit 3     queue an extra text read from the input
//   bit 4     withdraw an extra text read from the input
//   bit 5     leave out the replacement plate that every final operation queues

#include "fileoperations/platenamesrewrite.h"
#include "fileoperations/vexaconfigfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static const QString plateNamesKey = QStringLiteral("PlateNames=");

static const QStringList catalogueTexts = {
    QStringLiteral("R27K-04 - VEXA Narrow Trap Plate 4um/Manifold KR/R27K-04-0201.PlateDefinition"),
    QStringLiteral(
        "H27K-01 - VEXA Narrow Trap Plate 12um/Manifold KR/H27K-01-0201.PlateDefinition"),
    QStringLiteral("D27W-01 - VEXA Mesh Trap Plate/Manifold KR/D27W-01-0201.PlateDefinition"),
};
static const QString replacementText
    = QStringLiteral("R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition");
static const QStringList withdrawnTexts = {
    QStringLiteral("R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition"),
    QStringLiteral("G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition"),
};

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
    for (int i = 0; i < catalogueTexts.size(); ++i) {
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

    const QString content = VexaConfigFile::decode(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    const PlateNamesRewrite result = rewritePlateNames(content, queued, withdrawn);

    const int keyAt = content.indexOf(plateNamesKey);
    if (keyAt < 0) {
        REQUIRE(!result.found, content);
        return 0;
    }
    REQUIRE(result.found, content);

    const QString &newLine = result.newLine;
    REQUIRE(newLine.startsWith(plateNamesKey), newLine);
    REQUIRE(!newLine.contains(QLatin1Char('\n')), newLine);

    const QString list = newLine.mid(plateNamesKey.size());
    const QStringList entries = list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
    for (int i = 0; i < entries.size(); ++i) {
        REQUIRE(!entries.at(i).isEmpty(), newLine);
        if (i > 0)
            REQUIRE(!(entries.at(i) < entries.at(i - 1)), newLine);
    }

    const QStringList before = content.split(QLatin1Char('\n'));
    const QStringList after = result.content.split(QLatin1Char('\n'));
    REQUIRE(before.size() == after.size(), result.content);

    const int keyLine = content.leftRef(keyAt).count(QLatin1Char('\n'));
    const int lineStart = content.leftRef(keyAt).lastIndexOf(QLatin1Char('\n')) + 1;
    const QString linePrefix = before.at(keyLine).left(keyAt - lineStart);
    const QString oldLine = before.at(keyLine).mid(keyAt - lineStart);
    for (int i = 0; i < before.size(); ++i) {
        QString expected = before.at(i);
        if (i == keyLine)
            expected = linePrefix + newLine;
        else if (i > keyLine && before.at(i) == oldLine)
            expected = newLine;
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
