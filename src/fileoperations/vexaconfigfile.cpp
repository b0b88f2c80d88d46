#include "vexaconfigfile.h"

#include <QIODevice>

namespace VexaConfigFile {

bool readAll(QIODevice &device, QByteArray *bytes)
{
    const qint64 size = device.size() - device.pos();
    if (size < 0 || size > maximumSize)
        return false;
    QByteArray read(int(size), Qt::Uninitialized);
    if (device.read(read.data(), size) != size)
        return false;
    // The file may have grown since its size was taken; a rewrite of what was read would cut
    // off the rest.
    char more;
    if (device.read(&more, 1) != 0)
        return false;
    *bytes = read;
    return true;
}

QByteArray decode(QByteArray bytes)
{
    return bytes.replace("\r\n", "\n");
}

QByteArray encode(QByteArray content)
{
    return content.replace("\n", "\r\n");
}

} // namespace VexaConfigFile
