/*
 * Holds ByteSearch::replaced against QByteArray::replace, which supplies the expected result of
 * each row, and checks that replacing in a shared array leaves the other copy alone.
 */
#include "fileoperations/bytesearch.h"

#include <QTest>

class ByteSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void replacedAsQtDoes_data();
    void replacedAsQtDoes();
    void replacedLeavesCopiesAlone();
};

void ByteSearchTest::replacedAsQtDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("not there") << QByteArray("abc") << QByteArray("x") << QByteArray();
    QTest::newRow("whole text") << QByteArray("abc") << QByteArray("abc") << QByteArray();
    QTest::newRow("first and last") << QByteArray("xyaxy") << QByteArray("xy") << QByteArray("-");
    QTest::newRow("side by side") << QByteArray("ababab") << QByteArray("ab") << QByteArray("c");
    // Matches are taken from the left and do not overlap: the pairs at 0 and 2 are replaced and
    // the last a stays, which gives bba.
    QTest::newRow("overlapping, left first")
        << QByteArray("aaaaa") << QByteArray("aa") << QByteArray("b");
    // Removing the ab in the middle leaves a new ab, which must stay because the search does not
    // go back.
    QTest::newRow("a new match left behind")
        << QByteArray("aabb") << QByteArray("ab") << QByteArray();
    QTest::newRow("same length") << QByteArray("a\r\nb\r\n") << QByteArray("\r\n")
                                 << QByteArray("--");
    // The explicit lengths are needed, as a QByteArray made from a plain literal ends at the first
    // NUL.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0", 4) << QByteArray("\0", 1) << QByteArray();
    QTest::newRow("empty text") << QByteArray() << QByteArray("a") << QByteArray();
    QTest::newRow("empty before") << QByteArray("abc") << QByteArray() << QByteArray();
}

void ByteSearchTest::replacedAsQtDoes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QByteArray expected = text;
    // Gives expected its own bytes, so that replacing in place cannot change text, the input of
    // the call below.
    expected.detach();
    expected.replace(before, after);
    QCOMPARE(ByteSearch::replaced(text, ByteSearch::view(before), ByteSearch::view(after)),
             expected);
}

void ByteSearchTest::replacedLeavesCopiesAlone()
{
    const QByteArray text("a\r\nb");
    // Both arrays share one buffer, so a write into it would show in text.
    const QByteArray copy = text;

    QCOMPARE(ByteSearch::replaced(copy, "\r\n", "\n"), QByteArray("a\nb"));
    QCOMPARE(text, QByteArray("a\r\nb"));
}

QTEST_GUILESS_MAIN(ByteSearchTest)
#include "bytesearchtest.moc"
