/*
 * Runs rewritePlateNames() over a table of configuration files and compares bytes. Each row gives
 * a file, the queued texts, whether a PlateNames line should be found, the new line and the whole
 * file expected afterwards. The file goes through decode() first; the three pieces that come back
 * (before, newLine, after) are joined and go through encode(), so a row checks line ends and
 * foreign bytes together with the merge itself. Entries come out as one sorted list without
 * duplicates, empty entries or withdrawn texts.
 */
#include "fileoperations/platenamesrewrite.h"

#include "facts.h"
#include "fileoperations/vexaconfigfile.h"

#include <QTest>

// Full enable texts where the real lists matter, one-letter stand-ins where only the order does.
static const QString r27k = Facts::catalogue().at(0).enableText;
static const QString h27k = Facts::catalogue().at(1).enableText;
static const QString r27n = Facts::replacementPlate().enableText;
static const QStringList withdrawn = Facts::withdrawnEnableTexts();
// Read from the list above, which has to stay above: statics of one file are initialised in the
// order in which they stand.
static const QString r27v = withdrawn.at(0);
static const QString g27s = withdrawn.at(1);

static const QString a = QStringLiteral("A");
static const QString b = QStringLiteral("B");
static const QString c = QStringLiteral("C");

// Enable texts as the controller queues them.
static QStringList queue(const QStringList &texts)
{
    QStringList stored;
    // The comma belongs to the queued form, not to the text: queue({ b }) gives ",B", which has to
    // match a listed "B".
    for (const QString &text : texts)
        stored << QLatin1Char(',') + text;
    return stored;
}

static QString line(const QStringList &entries)
{
    // line({ a, b }) gives "PlateNames=A,B"; an empty list gives the bare "PlateNames=".
    return QStringLiteral("PlateNames=") + entries.join(QLatin1Char(','));
}

static QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}

class PlateNamesRewriteTest : public QObject
{
    Q_OBJECT

private slots:
    void rewritesTheFile_data();
    void rewritesTheFile();
};

void PlateNamesRewriteTest::rewritesTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<bool>("found");
    // In rows with found set to false, newLine has to come back empty and the expected column is
    // not looked at.
    QTest::addColumn<QString>("newLine");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray head = "[General]\r\nLanguage=en\r\n";
    // The line ends on both sides of the PlateNames line stand in head and tail, so the rows that
    // use both give the line without one.
    const QByteArray tail = "\r\nLastFolder=C:\\Data\r\n";

    // By code unit B (0x42), H and R come before a (0x61) and z, and a text comes before a longer
    // one that starts with it. A sort by language rules would mix upper and lower case.
    const QString sorted = QStringLiteral("PlateNames=Beta,H27K-01,H27K-01 x,R27K-04 x,alpha,zeta");
    QTest::newRow("sorted by UTF-16 code units")
        << head + "PlateNames=zeta,R27K-04 x,H27K-01 x,alpha,H27K-01,Beta" + tail << QStringList()
        << true << sorted << head + latin1(sorted) + tail;
    // The first text is both listed and queued and must come out once.
    QTest::newRow("queued texts added")
        << head + latin1(line({ r27k })) + tail << queue({ r27k, h27k, r27n }) << true
        << line({ h27k, r27k, r27n }) << head + latin1(line({ h27k, r27k, r27n })) + tail;
    QTest::newRow("listed text not added again")
        << head + "PlateNames=A,B,C" + tail << queue({ b }) << true << line({ a, b, c })
        << head + "PlateNames=A,B,C" + tail;
    QTest::newRow("listed first entry not added again")
        << head + "PlateNames=C,A" + tail << queue({ c, b }) << true << line({ a, b, c })
        << head + "PlateNames=A,B,C" + tail;
    // Each withdrawn entry goes together with its comma, also when the same text stands in the
    // line twice.
    QTest::newRow("withdrawn first, between and last")
        << head + latin1(line({ g27s, a, r27v, b, g27s })) + tail << queue({ c }) << true
        << line({ a, b, c }) << head + "PlateNames=A,B,C" + tail;
    QTest::newRow("only withdrawn entries")
        << head + latin1(line({ r27v, g27s })) + tail << queue({ r27n }) << true << line({ r27n })
        << head + latin1(line({ r27n })) + tail;
    // Withdrawn texts are taken out of the queued ones too, not just out of what the file lists.
    QTest::newRow("withdrawn text queued is taken out")
        << head + "PlateNames=A" + tail << queue({ r27v }) << true << line({ a })
        << head + "PlateNames=A" + tail;
    QTest::newRow("empty entries dropped")
        << head + "PlateNames=,,B,,A," + tail << QStringList() << true << line({ a, b })
        << head + "PlateNames=A,B" + tail;
    QTest::newRow("bare PlateNames=")
        << head + "PlateNames=" + tail << queue({ r27k, r27n }) << true << line({ r27k, r27n })
        << head + latin1(line({ r27k, r27n })) + tail;
    QTest::newRow("nothing to list") << QByteArray("PlateNames=\r\n") << QStringList() << true
                                     << line({}) << QByteArray("PlateNames=\r\n");
    QTest::newRow("last line without line end") << head + "PlateNames=B" << queue({ a }) << true
                                                << line({ a, b }) << head + "PlateNames=A,B";
    QTest::newRow("only line without line end")
        << QByteArray("PlateNames=B") << queue({ a }) << true << line({ a, b })
        << QByteArray("PlateNames=A,B");
    // The change covers the whole file, not the rewritten line alone, because encode() writes each
    // LF as CR LF.
    QTest::newRow("bare LF becomes CR LF")
        << QByteArray("[General]\nPlateNames=B\nX=1\n\n") << queue({ a }) << true << line({ a, b })
        << QByteArray("[General]\r\nPlateNames=A,B\r\nX=1\r\n\r\n");
    QTest::newRow("lone CR kept") << QByteArray("Note=a\rb\r\r\nPlateNames=B\r\n") << queue({ a })
                                  << true << line({ a, b })
                                  << QByteArray("Note=a\rb\r\r\nPlateNames=A,B\r\n");
    // The file's CR CR LF decodes to CR LF, which leaves one CR after H27K. Were it part of that
    // entry, sorting would carry it to the front of the list with H27K.
    QTest::newRow("CR before the line end stays there")
        << QByteArray("PlateNames=R27K,H27K\r\r\nX=1\r\n") << queue({ QStringLiteral("R27N") })
        << true << QStringLiteral("PlateNames=H27K,R27K,R27N")
        << QByteArray("PlateNames=H27K,R27K,R27N\r\r\nX=1\r\n");
    QTest::newRow("CRs at the end of the last line")
        << QByteArray("X=1\r\nPlateNames=B\r\r") << queue({ a }) << true << line({ a, b })
        << QByteArray("X=1\r\nPlateNames=A,B\r\r");
    // A CR left on an entry would make it differ from the queued text, and the same plate would be
    // listed twice.
    QTest::newRow("CRs inside the line dropped")
        << QByteArray("PlateNames=") + latin1(r27n) + "\r,B\r,A\r\n"
        << queue({ r27n }) << true << line({ a, b, r27n })
        << QByteArray("PlateNames=A,B,") + latin1(r27n) + "\r\n";
    // The CR before the line end does not count when lines are compared, so both copies are
    // rewritten and each keeps its own ending.
    QTest::newRow("copy that differs in a CR before its line end")
        << QByteArray("PlateNames=B\r\r\nX=1\r\nPlateNames=B\r\n") << queue({ a }) << true
        << line({ a, b }) << QByteArray("PlateNames=A,B\r\r\nX=1\r\nPlateNames=A,B\r\n");
    // A key right after the mark counts as standing at the start of its line. Otherwise the second
    // line would be chosen and the result would be A,C.
    QTest::newRow("key after a byte-order mark")
        << QByteArray("\xEF\xBB\xBFPlateNames=B\r\nPlateNames=C\r\n") << queue({ a }) << true
        << line({ a, b }) << QByteArray("\xEF\xBB\xBFPlateNames=A,B\r\nPlateNames=C\r\n");
    QTest::newRow("UTF-8 byte-order mark and text")
        << QByteArray(
               "\xEF\xBB\xBF[General]\r\nUser=J\xC3\xBCrgen \xE2\x82\xAC\r\nPlateNames=B\r\n")
        << queue({ a }) << true << line({ a, b })
        << QByteArray(
               "\xEF\xBB\xBF[General]\r\nUser=J\xC3\xBCrgen \xE2\x82\xAC\r\nPlateNames=A,B\r\n");
    // The literal is split because C, a and f are hexadecimal digits and would be read as part of
    // the \x93 escape.
    QTest::newRow("Windows-1252 text")
        << QByteArray("Title=\x93"
                      "Caf\xE9\x94 \x80\r\nPlateNames=B\r\nEnd=\xFF\r\n")
        << queue({ a }) << true << line({ a, b })
        << QByteArray("Title=\x93"
                      "Caf\xE9\x94 \x80\r\nPlateNames=A,B\r\nEnd=\xFF\r\n");
    // The sizes are given because a plain C string would end at the first NUL: 7 + 14 + 6 bytes
    // are 27, and "A," adds two.
    QTest::newRow("NUL bytes before and after the line")
        << QByteArray("A=1\0x\r\nPlateNames=B\r\nC=\0\xC3\r\n", 27) << queue({ a }) << true
        << line({ a, b }) << QByteArray("A=1\0x\r\nPlateNames=A,B\r\nC=\0\xC3\r\n", 29);
    // Each byte counts as one character, so the entry starts with U+00C3 and sorts after "zeta".
    QTest::newRow("non-ASCII entry in the line")
        << QByteArray("PlateNames=\xC3\x84pfel,zeta,B\r\n") << QStringList() << true
        << line({ b, QStringLiteral("zeta"), QString::fromLatin1("\xC3\x84pfel") })
        << QByteArray("PlateNames=B,zeta,\xC3\x84pfel\r\n");
    QTest::newRow("literal REPLACE_TEXT stays")
        << QByteArray("Note=REPLACE_TEXT\r\nPlateNames=B\r\nREPLACE_TEXT\r\n") << queue({ a })
        << true << line({ a, b })
        << QByteArray("Note=REPLACE_TEXT\r\nPlateNames=A,B\r\nREPLACE_TEXT\r\n");
    // Only whole lines equal to the chosen one change. Replacing its text throughout the file
    // would also hit the second line, which contains it, and the third, which begins with it.
    QTest::newRow("line text inside other lines stays")
        << QByteArray("PlateNames=B\r\nBackup=PlateNames=B\r\nPlateNames=B;old\r\n") << queue({ a })
        << true << line({ a, b })
        << QByteArray("PlateNames=A,B\r\nBackup=PlateNames=B\r\nPlateNames=B;old\r\n");
    QTest::newRow("identical second line rewritten too")
        << QByteArray("PlateNames=B\r\nX=1\r\nPlateNames=B") << queue({ a }) << true
        << line({ a, b }) << QByteArray("PlateNames=A,B\r\nX=1\r\nPlateNames=A,B");
    // A key at the start of a line wins over earlier places where the same letters end a longer
    // key.
    QTest::newRow("key inside other keys above the line")
        << QByteArray("LastPlateNames=C\r\nDefaultPlateNames=C,D\r\nPlateNames=B\r\n")
        << queue({ a }) << true << line({ a, b })
        << QByteArray("LastPlateNames=C\r\nDefaultPlateNames=C,D\r\nPlateNames=A,B\r\n");
    QTest::newRow("key inside a value on the line above")
        << QByteArray("Note=see PlateNames=C\nPlateNames=B") << queue({ a }) << true
        << line({ a, b }) << QByteArray("Note=see PlateNames=C\r\nPlateNames=A,B");
    // Without a key at the start of a line, the key is taken where it stands, and the text in
    // front of it is kept.
    QTest::newRow("key after other text on its line")
        << QByteArray("X=1\r\nKey PlateNames=B\r\n") << queue({ a }) << true << line({ a, b })
        << QByteArray("X=1\r\nKey PlateNames=A,B\r\n");
    // With several such places the first one counts: C becomes A,C and the D below stays.
    QTest::newRow("only keys inside other keys")
        << QByteArray("LastPlateNames=C\r\nDefaultPlateNames=D\r\n") << queue({ a }) << true
        << line({ a, c }) << QByteArray("LastPlateNames=A,C\r\nDefaultPlateNames=D\r\n");

    // A missing line is reported, not added, even with a text waiting in the queue.
    QTest::newRow("no PlateNames")
        << head + tail << queue({ a }) << false << QString() << QByteArray();
    QTest::newRow("key in other case") << QByteArray("platenames=B\r\nPLATENAMES=C\r\n")
                                       << queue({ a }) << false << QString() << QByteArray();
    QTest::newRow("empty file") << QByteArray() << queue({ a }) << false << QString()
                                << QByteArray();
}

void PlateNamesRewriteTest::rewritesTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, queued);
    QFETCH(bool, found);
    QFETCH(QString, newLine);
    QFETCH(QByteArray, expected);

    const PlateNamesRewrite result
        = rewritePlateNames(VexaConfigFile::decode(file), queued, withdrawn);

    QCOMPARE(result.found, found);
    // Bytes become characters one to one, as in latin1() above, so non-ASCII entries compare byte
    // by byte.
    QCOMPARE(QString::fromLatin1(result.newLine.constData(), result.newLine.size()), newLine);
    if (found)
        QCOMPARE(VexaConfigFile::encode(result.before + result.newLine + result.after), expected);
}

QTEST_GUILESS_MAIN(PlateNamesRewriteTest)
#include "platenamesrewritetest.moc"
