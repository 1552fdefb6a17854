#pragma once

// The one UTF-8 reader: file names are bytes, and the places that need
// text (case-insensitive path comparison, names handed to desktops that
// take only UTF-8) ask it which bytes form valid sequences.

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// The code point of the valid UTF-8 sequence at s[i], with i moved past it;
// nothing (and i unchanged) for a byte that does not start one: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a
// value past U+10FFFF.
inline std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0)
        len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        len = 4, cp = b0 & 0x07, min = 0x10000;
    if (len == 0 || i + static_cast<size_t>(len) > s.size())
        return std::nullopt;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    i += static_cast<size_t>(len);
    return cp;
}

inline bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();)
        if (!DecodeUtf8(s, i))
            return false;
    return true;
}

} // namespace platform
