#include "thelogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

// One '?' per character that Latin-1 cannot hold; QString::toLatin1() would give two for a
// character outside the Basic Multilingual Plane.
static QByteArray toLatin1Lossy(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes.append('?');
            ++i;
        } else {
            bytes.append(c.unicode() < 256 ? char(c.unicode()) : '?');
        }
    }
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
    file.write(toLatin1Lossy(message + QLatin1Char('\n')));
    file.flush();
    file.close();
}
