/*
 * Reads a regular file into memory in full or fails, leaving *bytes untouched on failure.
 */
#include "smallfile.h"

#include <QFile>
#include <QFileInfo>

namespace Platform {
namespace Wine {

bool readSmallFile(const QString &path, QByteArray *bytes)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // The extra byte tells a file of exactly the limit, which passes, from a longer one.
    QByteArray read(int(maximumReadSize) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 got = 0; total < read.size(); total += got) {
        // A read may return less than asked, hence the loop.
        got = file.read(read.data() + total, read.size() - total);
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    if (total > maximumReadSize)
        return false;
    read.truncate(int(total));
    *bytes = read;
    return true;
}

} // namespace Wine
} // namespace Platform
