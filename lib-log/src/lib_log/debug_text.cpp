/*
 * Reads text as UTF-8 one code point at a time, either to check it or to write it in double quotes
 * with escapes. Both uses walk the text through the strict `decode`, moving on by the length it
 * reports, so they agree on what counts as valid. `quoted` is a wrapper that gives `append_quoted`
 * a fresh string. Nothing here keeps state between calls.
 */
#include "lib_log/debug_text.hpp"

#include <cstdint>
#include <optional>

#include <fmt/core.h>

namespace lib_log::debug_text {
namespace {

// Decodes one UTF-8 sequence at `pos`; returns the code point and its length, or
// nothing when the bytes there are not a valid sequence.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t pos) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise turn negative.
    // `pos` must lie inside the text, as the lead byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return std::pair{static_cast<char32_t>(lead), std::size_t{1}};
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to
    // 0, which is below 0x80.
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
        return std::nullopt;
    }
    if (pos + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::pair{cp, length};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        auto decoded = decode(text, pos);
        if (!decoded) return false;
        pos += decoded->second;
    }
    return true;
}

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (std::size_t pos = 0; pos < text.size();) {
        auto decoded = decode(text, pos);
        if (!decoded) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++pos;
            continue;
        }
        const auto [cp, length] = *decoded;
        switch (cp) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\t': out += "\\t"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
                } else {
                    out.append(text.substr(pos, length));
                }
        }
        pos += length;
    }
    out.push_back('"');
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_quoted(out, text);
    return out;
}

}  // namespace lib_log::debug_text
