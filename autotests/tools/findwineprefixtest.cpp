#include "temporaryhome.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// scripts/run.sh learns from vexa-find-wine-prefix which prefix the wizard starts with; whatever
// a folder is called, the script must read back the name of a folder that is there.
class FindWinePrefixTest : public QObject
{
    Q_OBJECT

private slots:
    void runShReadsBackEveryName_data();
    void runShReadsBackEveryName();
};

// The tool's output as scripts/run.sh reads it, each key and value followed by a NUL.
static QByteArray readAsRunShDoes(const QByteArray &output)
{
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               { QStringLiteral("-c"),
                 QStringLiteral("while IFS= read -r line; do printf -v value '%b' "
                                "\"${line#*=}\"; printf '%s\\0%s\\0' \"${line%%=*}\" \"$value\"; "
                                "done") });
    bash.write(output);
    bash.closeWriteChannel();
    return bash.waitForFinished() ? bash.readAllStandardOutput() : QByteArray();
}

void FindWinePrefixTest::runShReadsBackEveryName_data()
{
    QTest::addColumn<QString>("bottle");

    QTest::newRow("a line feed") << QStringLiteral("VEXA\nholds=0");
    QTest::newRow("a carriage return and a tab") << QStringLiteral("VEXA\r\tcopy");
    QTest::newRow("backslashes") << QStringLiteral("VEXA\\x41\\n\\\\");
    QTest::newRow("an equals sign") << QStringLiteral("found=several");
    QTest::newRow("blanks at either end") << QStringLiteral(" VEXA ");
    QTest::newRow("outside ASCII") << QStringLiteral("Jürgen's Tessaron");
}

void FindWinePrefixTest::runShReadsBackEveryName()
{
    QFETCH(QString, bottle);

    TemporaryHome home;
    QVERIFY(home.isValid());
    const QString prefix = home.filePath(QStringLiteral(".local/share/bottles/bottles/") + bottle);
    QVERIFY(TemporaryHome::makePrefix(prefix));
    QVERIFY(TemporaryHome::makeInstallation(prefix));

    QProcess tool;
    tool.start(QStringLiteral(FIND_WINE_PREFIX), QStringList());
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);

    QByteArray expected;
    const QByteArray fields[]
        = { "prefix",  QFile::encodeName(prefix), "found", "one", "holds", "1",
            "holding", QFile::encodeName(prefix) };
    for (const QByteArray &field : fields)
        expected += field + '\0';
    QCOMPARE(readAsRunShDoes(tool.readAllStandardOutput()), expected);
}

QTEST_GUILESS_MAIN(FindWinePrefixTest)
#include "findwineprefixtest.moc"
