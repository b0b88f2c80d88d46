/*
 * Compacts the text in a single pass over one buffer: kept bytes and replacements land at to,
 * which never passes from, so unsearched bytes stay intact.
 */
#include "bytesearch.h"

#include <cstring>

namespace ByteSearch {

QByteArray replaced(QByteArray text, std::string_view before, std::string_view after)
{
    Q_ASSERT(after.size() <= before.size());
    if (before.empty() || text.isEmpty())
        return text;
    // data() detaches a shared buffer, so the caller's copy keeps its bytes.
    char *data = text.data();
    const std::string_view whole(data, size_t(text.size()));
    size_t to = 0;
    size_t from = 0;
    for (size_t at; (at = whole.find(before, from)) != std::string_view::npos;
         from = at + before.size()) {
        std::memmove(data + to, data + from, at - from);
        to += at - from;
        if (!after.empty())
            std::memcpy(data + to, after.data(), after.size());
        to += after.size();
    }
    // Moves the tail: "aXXbXXc" with "XX" to "Y" arrives with to 4 and from 6, giving length 5.
    std::memmove(data + to, data + from, whole.size() - from);
    text.truncate(int(to + whole.size() - from));
    return text;
}

} // namespace ByteSearch
