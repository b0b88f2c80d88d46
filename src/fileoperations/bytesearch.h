#pragma once

#include <QByteArray>

#include <string_view>

// Searching large texts of bytes. QByteArray's own search steps through the text a byte or two at
// a time; std::string_view::find jumps to the candidates with memchr, several times faster on a
// configuration file's line of many megabytes (see bench/RESULTS.md).
namespace ByteSearch {

inline std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

inline bool contains(const QByteArray &text, std::string_view what)
{
    return view(text).find(what) != std::string_view::npos;
}

// text with every occurrence of before, from left to right, replaced by after, as
// QByteArray::replace does it. after is no longer than before, so the text is edited in place. An
// empty before leaves the text as it is.
QByteArray replaced(QByteArray text, std::string_view before, std::string_view after);

} // namespace ByteSearch
