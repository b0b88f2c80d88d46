#include "vexaconfigfile.h"

#include <QIODevice>

#include <climits>
#include <cstring>

namespace VexaConfigFile {

QString path(const QString &appDataLocation)
{
    static const QString roaming = QStringLiteral("Roaming");
    const int at = appDataLocation.indexOf(roaming);
    if (at < 0)
        return QString();
    return appDataLocation.left(at + roaming.size())
        + QStringLiteral("\\Veridalis\\Tessaron\\VEXA2\\VEXA2.ini");
}

bool readAll(QIODevice &device, QByteArray *bytes)
{
    const qint64 size = device.size() - device.pos();
    if (size < 0 || size >= INT_MAX)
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
    const int first = bytes.indexOf("\r\n");
    if (first < 0)
        return bytes;
    // The text only gets shorter, so it is folded where it is.
    char *data = bytes.data();
    const int size = bytes.size();
    int written = first;
    for (int read = first; read < size;) {
        const void *lf = std::memchr(data + read, '\n', size_t(size - read));
        if (!lf) {
            std::memmove(data + written, data + read, size_t(size - read));
            written += size - read;
            break;
        }
        const int at = int(static_cast<const char *>(lf) - data);
        const int kept = at > 0 && data[at - 1] == '\r' ? at - 1 : at;
        std::memmove(data + written, data + read, size_t(kept - read));
        written += kept - read;
        data[written++] = '\n';
        read = at + 1;
    }
    bytes.truncate(written);
    return bytes;
}

QByteArray encode(const QByteArray &content)
{
    QByteArray bytes;
    bytes.reserve(content.size() + content.count('\n'));
    const char *data = content.constData();
    const int size = content.size();
    for (int from = 0; from < size;) {
        const void *lf = std::memchr(data + from, '\n', size_t(size - from));
        const int at = lf ? int(static_cast<const char *>(lf) - data) : size;
        bytes.append(data + from, at - from);
        if (lf)
            bytes.append("\r\n", 2);
        from = at + 1;
    }
    return bytes;
}

static const int encoderBufferSize = 64 * 1024;

Encoder::Encoder(QIODevice &device) : m_device(device), m_buffer(encoderBufferSize, Qt::Uninitialized)
{
}

void Encoder::write(const char *data, int size)
{
    while (size > 0) {
        const void *lf = std::memchr(data, '\n', size_t(size));
        if (!lf) {
            put(data, size);
            return;
        }
        const int before = int(static_cast<const char *>(lf) - data);
        put(data, before);
        put("\r\n", 2);
        data += before + 1;
        size -= before + 1;
    }
}

void Encoder::put(const char *data, int size)
{
    if (m_used + size > m_buffer.size()) {
        flushBuffer();
        // A long piece goes straight to the device.
        if (size > m_buffer.size()) {
            if (!m_failed && m_device.write(data, size) != size)
                m_failed = true;
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
}

void Encoder::flushBuffer()
{
    if (m_used > 0 && !m_failed && m_device.write(m_buffer.constData(), m_used) != m_used)
        m_failed = true;
    m_used = 0;
}

bool Encoder::finish()
{
    flushBuffer();
    return !m_failed;
}

} // namespace VexaConfigFile
