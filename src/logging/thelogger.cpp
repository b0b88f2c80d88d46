#include "thelogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

// One '?' per character that Latin-1 cannot hold; QString::toLatin1() would give two for a
// character outside the Basic Multilingual Plane. Converted in pieces through a buffer of fixed
// size: a message may hold a whole configuration file.
static bool writeLatin1Lossy(QFile &file, const QString &text)
{
    char buffer[64 * 1024];
    const ushort *in = text.utf16();
    const ushort *const end = in + text.size();
    while (in != end) {
        const int block = int(qMin<qptrdiff>(end - in, qptrdiff(sizeof buffer)));
        // Latin-1 text, the usual case, in a loop simple enough for the compiler to vectorise.
        ushort all = 0;
        for (int i = 0; i < block; ++i) {
            all |= in[i];
            buffer[i] = char(in[i]);
        }
        int used = block;
        int taken = block;
        if (all >= 256) {
            used = 0;
            taken = 0;
            while (taken < block) {
                const ushort c = in[taken++];
                buffer[used++] = c < 256 ? char(c) : '?';
                if (QChar::isHighSurrogate(c) && in + taken != end
                    && QChar::isLowSurrogate(in[taken]))
                    ++taken;
            }
        }
        if (file.write(buffer, used) != used)
            return false;
        in += taken;
    }
    return true;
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
    if (writeLatin1Lossy(file, message))
        file.write("\n", 1);
    file.flush();
    file.close();
}
