#include "logging/thelogger.h"

#include "reruntest.h"
#include "unprivileged.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

class TheLoggerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileIsNamedAfterTheStartMinute();
    void monthIsNamedInTheSystemLanguage();
    void startEntryHasTwoLines();
    void entries_data();
    void entries();
    void twoWritersInOneMinuteShareTheFile();
    void lineEnds();
    void unwritableFolderIsSilent();

private:
    static QByteArray readAll(const QString &path);
    QTemporaryDir *m_workDir = nullptr;
    QString m_previousDir;
};

void TheLoggerTest::init()
{
    m_previousDir = QDir::currentPath();
    m_workDir = new QTemporaryDir;
    QVERIFY(m_workDir->isValid());
    QVERIFY(QDir::setCurrent(m_workDir->path()));
}

void TheLoggerTest::cleanup()
{
    QDir::setCurrent(m_previousDir);
    delete m_workDir;
    m_workDir = nullptr;
}

// As text, so that the Windows build's CR LF line ends read as "\n" too; lineEnds() checks them.
QByteArray TheLoggerTest::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? file.readAll()
                                                            : QByteArray("<missing>");
}

void TheLoggerTest::fileIsNamedAfterTheStartMinute()
{
    const QDateTime before = QDateTime::currentDateTime();
    TheLogger logger;
    const QDateTime after = QDateTime::currentDateTime();

    const QString pattern = QStringLiteral("dd-MMM-yyyy-hh_mm");
    const QStringList candidates
        = { QLocale::system().toString(before, pattern) + QStringLiteral("_updateLog.log"),
            QLocale::system().toString(after, pattern) + QStringLiteral("_updateLog.log") };

    const QFileInfo info(logger.logFilePath());
    QVERIFY2(candidates.contains(info.fileName()), qPrintable(info.fileName()));
    QCOMPARE(info.absolutePath(), QFileInfo(m_workDir->path()).absoluteFilePath());
    QVERIFY(info.exists());
    QCOMPARE(QDir(m_workDir->path()).entryList(QDir::Files), QStringList { info.fileName() });
}

// A German system names the month in German: the name follows the system locale, not C's. The
// locale is generated into a folder of the test's own, so the test needs no set-up on the machine
// beyond the locale sources (Debian package "locales"), and runs again in a process started under
// that locale.
void TheLoggerTest::monthIsNamedInTheSystemLanguage()
{
#ifdef Q_OS_WIN
    QSKIP("The German locale is made with glibc's localedef");
#endif
    static const char inside[] = "PLATEIMPORTER_TEST_GERMAN_LOCALE";
    if (!qEnvironmentVariableIsSet(inside)) {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        QVERIFY2(!localedef.isEmpty(), "localedef is needed (Debian package locales)");
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        QProcess define;
        define.setProcessChannelMode(QProcess::MergedChannels);
        define.start(localedef,
                     { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                       QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8")) });
        QVERIFY(define.waitForFinished(120000));
        QVERIFY2(QFileInfo::exists(locales.filePath(QStringLiteral("de_DE.UTF-8/LC_TIME"))),
                 define.readAll().constData());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(inside), QStringLiteral("1"));
        environment.insert(QStringLiteral("LOCPATH"), locales.path());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        QByteArray output;
        QVERIFY2(rerunCurrentTest(environment, &output), output.constData());
        return;
    }

    // The locale is installed and in effect, as on a German system.
    QCOMPARE(QByteArray(std::setlocale(LC_TIME, nullptr)), QByteArray("de_DE.UTF-8"));
    const QDateTime before = QDateTime::currentDateTime();
    TheLogger logger;
    const QDateTime after = QDateTime::currentDateTime();

    const QString pattern = QStringLiteral("dd-MMM-yyyy-hh_mm");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QStringList candidates
        = { german.toString(before, pattern) + QStringLiteral("_updateLog.log"),
            german.toString(after, pattern) + QStringLiteral("_updateLog.log") };
    const QString name = QFileInfo(logger.logFilePath()).fileName();
    QVERIFY2(candidates.contains(name), qPrintable(name));
    QVERIFY(QFileInfo::exists(logger.logFilePath()));
    // German abbreviations differ from English ones in every month ("Dez.", "Mai", "Jan.").
    QVERIFY2(!name.startsWith(QLocale::c().toString(before, pattern))
                 && !name.startsWith(QLocale::c().toString(after, pattern)),
             qPrintable(name));
}

void TheLoggerTest::startEntryHasTwoLines()
{
    TheLogger logger;
    const QStringList lines
        = QString::fromLatin1(readAll(logger.logFilePath())).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), QStringLiteral("Log file init..."));
    QCOMPARE(lines.at(2), QString());
    // Qt's text date: "Tue Dec 15 03:55:56 2026".
    const QDateTime stamp = QDateTime::fromString(lines.at(0), Qt::TextDate);
    QVERIFY2(stamp.isValid(), qPrintable(lines.at(0)));
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 120);
}

void TheLoggerTest::entries_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("plain") << QStringLiteral("doNextFileCopy succeeded")
                           << QByteArray("doNextFileCopy succeeded\n");
    QTest::newRow("empty message is an empty line") << QString() << QByteArray("\n");
    QTest::newRow("embedded line feed")
        << QStringLiteral("Windows pathify original: file:///C:/x\n pathified: C:\\x")
        << QByteArray("Windows pathify original: file:///C:/x\n pathified: C:\\x\n");
    QTest::newRow("Latin-1 kept") << QStringLiteral("Tessaron\u00ae J\u00fcrgen")
                                  << QByteArray("Tessaron\xae J\xfcrgen\n");
    QTest::newRow("one ? per character outside Latin-1")
        << QStringLiteral("\u201cOK\u201d \u20ac \U0001F600.") << QByteArray("?OK? ? ?.\n");
    // The writer converts a long message in pieces of 64K characters.
    QTest::newRow("pair across 64K characters") << QString(65535, QLatin1Char('a'))
            + QStringLiteral("\U0001F600b") << QByteArray(65535, 'a') + "?b\n";
}

void TheLoggerTest::entries()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, stored);

    TheLogger logger;
    const QByteArray start = readAll(logger.logFilePath());
    logger.logIt(message);
    // Nothing stays buffered: the entry is on disk when logIt returns.
    QCOMPARE(readAll(logger.logFilePath()), start + stored);
}

void TheLoggerTest::twoWritersInOneMinuteShareTheFile()
{
    // Retry across a minute boundary rather than fail on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TheLogger first;
        first.logIt(QStringLiteral("first run"));
        TheLogger second;
        if (first.logFilePath() != second.logFilePath())
            continue;
        second.logIt(QStringLiteral("second run"));
        const QString content = QString::fromLatin1(readAll(first.logFilePath()));
        QCOMPARE(content.count(QStringLiteral("Log file init...\n")), 2);
        QVERIFY(content.indexOf(QStringLiteral("first run"))
                < content.lastIndexOf(QStringLiteral("Log file init")));
        QVERIFY(content.endsWith(QStringLiteral("Log file init...\nsecond run\n")));
        return;
    }
    QFAIL("both writers straddled a minute boundary twice");
}

void TheLoggerTest::lineEnds()
{
    TheLogger logger;
    logger.logIt(QStringLiteral("two\nlines"));
    QFile file(logger.logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
#ifdef Q_OS_WIN
    // A text file in Windows' own form: every line ends with CR LF.
    QCOMPARE(raw.count("\r\n"), 4);
    QCOMPARE(raw.count('\n'), 4);
#else
    QCOMPARE(raw.count('\n'), 4);
    QVERIFY(!raw.contains('\r'));
#endif
}

void TheLoggerTest::unwritableFolderIsSilent()
{
#ifdef Q_OS_WIN
    // A folder's read-only attribute does not keep Windows from making files in it. A folder in
    // place of the log file keeps the file from being opened all the same.
    TheLogger logger;
    const QString path = logger.logFilePath();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    logger.logIt(QStringLiteral("dropped"));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QDir().rmdir(path));
    logger.logIt(QStringLiteral("resumed"));
    QCOMPARE(readAll(path), QByteArray("resumed\n"));
    return;
#endif
    RUN_UNPRIVILEGED_IF_ROOT();

    const QString folder = m_workDir->path() + QStringLiteral("/locked");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QDir::setCurrent(folder));

    {
        TheLogger logger;
        logger.logIt(QStringLiteral("dropped"));
        QVERIFY(!QFileInfo::exists(logger.logFilePath()));

        // Entries resume as soon as the file can be opened, without a start entry.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        logger.logIt(QStringLiteral("resumed"));
        QCOMPARE(readAll(logger.logFilePath()), QByteArray("resumed\n"));
    }
    QVERIFY(QDir::setCurrent(m_workDir->path()));
}

QTEST_GUILESS_MAIN(TheLoggerTest)
#include "theloggertest.moc"
