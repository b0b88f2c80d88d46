#include "thelogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

// Latin-1 with one "?" per character it cannot hold. toLatin1() gives one per UTF-16 code unit,
// two for a character outside the Basic Multilingual Plane.
static QByteArray toLatin1(QStringView text)
{
    QByteArray bytes = text.toLatin1();
    if (!bytes.contains('?'))
        return bytes;
    int kept = 0;
    for (int i = 0; i < text.size(); ++i) {
        bytes[kept++] = bytes.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    bytes.truncate(kept);
    return bytes;
}

TheLogger::TheLogger(QObject *parent) : QObject(parent)
{
    const QString stamp = QLocale::system().toString(QDateTime::currentDateTime(),
                                                     QStringLiteral("dd-MMM-yyyy-hh_mm"));
    m_logFilePath = QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator() + stamp
        + QStringLiteral("_updateLog.log");

    logIt(QDateTime::currentDateTime().toString(Qt::TextDate)
          + QStringLiteral("\nLog file init..."));
}

void TheLogger::logIt(QString message)
{
    QFile file(m_logFilePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text))
        return;
    // In pieces: a message may hold a whole configuration file, which converted at once would take
    // another buffer of its size (see bench/RESULTS.md). No piece ends inside a surrogate pair.
    const int piece = 64 * 1024;
    for (int from = 0; from < message.size();) {
        int size = qMin(piece, message.size() - from);
        if (message.at(from + size - 1).isHighSurrogate() && from + size < message.size())
            ++size;
        file.write(toLatin1(QStringView(message).mid(from, size)));
        from += size;
    }
    file.write("\n", 1);
    file.flush();
    file.close();
}
