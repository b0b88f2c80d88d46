#include "temporaryhome.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <unistd.h>

// scripts/run.sh learns from vexa-find-wine-prefix which prefix the wizard starts with; whatever
// a folder is called, the script must read back the name of a folder that is there.
class FindWinePrefixTest : public QObject
{
    Q_OBJECT

private slots:
    void runShReadsBackEveryName_data();
    void runShReadsBackEveryName();
    void answersAgreeWithEachOther_data();
    void answersAgreeWithEachOther();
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

void FindWinePrefixTest::answersAgreeWithEachOther_data()
{
    QTest::addColumn<QString>("layout"); // "copy", "relative", "others" or "others-env"
    QTest::addColumn<QByteArray>("expected"); // the lines after prefix=

    QTest::newRow("~/.wine holding the installation without Wine's registry")
        << QStringLiteral("copy") << QByteArray("found=none\nholds=0\n");
    QTest::newRow("a relative $WINEPREFIX")
        << QStringLiteral("relative")
        << QByteArray("found=environment\nholds=0\n"
                      "refused=WINEPREFIX is not an absolute path: prefixes/vexa\n");
    QTest::newRow("~/.wine of another user")
        << QStringLiteral("others")
        << QByteArray("found=none\nholds=0\nrefused=The Wine prefix <prefix> belongs to another "
                      "user; start the wizard as that user\n");
    QTest::newRow("$WINEPREFIX of another user")
        << QStringLiteral("others-env")
        << QByteArray("found=environment\nholds=1\nrefused=The Wine prefix <prefix> belongs to "
                      "another user; start the wizard as that user\n");
}

// "found=none" never comes with "holds=1", and a prefix that the wizard will not write to is
// named as such, so that scripts/run.sh stops before it starts the wizard.
void FindWinePrefixTest::answersAgreeWithEachOther()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, expected);
    if (layout.startsWith(QLatin1String("others")) && geteuid() != 0)
        QSKIP("Only root can make a prefix that another user owns");

    TemporaryHome home;
    QVERIFY(home.isValid());
    QString prefix = home.filePath(QStringLiteral(".wine"));
    QVERIFY(TemporaryHome::makePrefix(prefix, layout != QLatin1String("copy")));
    QVERIFY(TemporaryHome::makeInstallation(prefix));
    if (layout == QLatin1String("relative")) {
        prefix = QStringLiteral("prefixes/vexa");
        qputenv("WINEPREFIX", QFile::encodeName(prefix));
    }
    if (layout.startsWith(QLatin1String("others")))
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   { QStringLiteral("-R"), QStringLiteral("65534:65534"), prefix }),
                 0);
    if (layout == QLatin1String("others-env"))
        qputenv("WINEPREFIX", QFile::encodeName(prefix));

    QProcess tool;
    tool.start(QStringLiteral(FIND_WINE_PREFIX), QStringList());
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardOutput(),
             "prefix=" + QFile::encodeName(prefix) + '\n'
                 + QByteArray(expected).replace("<prefix>", QFile::encodeName(prefix)));
}

QTEST_GUILESS_MAIN(FindWinePrefixTest)
#include "findwineprefixtest.moc"
