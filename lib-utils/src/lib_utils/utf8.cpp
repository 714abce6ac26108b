/*
 * Validates, decodes, encodes and repairs UTF-8. The validator and the decoder share one table of
 * lead-byte rules, so they agree on which sequences are well formed. Repair alternates between
 * them: it copies the longest valid prefix, lets the decoder step over the broken run, and goes on
 * with the rest.
 */
#include "lib_utils/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace lib_utils {
namespace {

// What a lead byte begins: the sequence's length (0: it begins none), the bits it
// holds and the range its first continuation byte must lie in (narrower than
// 80..BF where that keeps out overlong forms, surrogates and values past U+10FFFF).
struct Lead {
    std::size_t length = 0;
    char32_t bits = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
};

// C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF, so they
// fall through to length 0 like a stray continuation byte.
Lead lead_of(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return {2, static_cast<char32_t>(c & 0x1F)};
    if (c >= 0xE0 && c <= 0xEF) {
        // E0 followed by less than A0 would encode a value below U+0800; ED A0 80 would be the
        // surrogate U+D800.
        return {3, static_cast<char32_t>(c & 0x0F), static_cast<unsigned char>(c == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(c == 0xED ? 0x9F : 0xBF)};
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 needs at least 90 to reach U+10000, while F4 90 would already mean U+110000.
        return {4, static_cast<char32_t>(c & 0x07), static_cast<unsigned char>(c == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(c == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, s + i, 8);
            // A set high bit marks a non-ASCII byte, wherever it sits in the word, so byte order
            // does not matter.
            if ((chunk & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const Lead lead = lead_of(s[i]);
        // The length check must precede the reads below; a sequence cut off by the end leaves its
        // lead byte outside the prefix.
        if (lead.length == 0 || i + lead.length > n) return i;
        if (s[i + 1] < lead.lo || s[i + 1] > lead.hi) return i;
        for (std::size_t k = 2; k < lead.length; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
        }
        i += lead.length;
    }
    return n;
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

char32_t next_code_point(std::string_view text, std::size_t& offset) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(offset);
    if (first < 0x80) {
        ++offset;
        return first;
    }
    const Lead lead = lead_of(first);
    if (lead.length == 0) {
        ++offset;
        return kReplacementCharacter;
    }
    // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
    char32_t code_point = lead.bits;
    std::size_t k = 1;
    for (; k < lead.length && offset + k < text.size(); ++k) {
        const unsigned char b = byte(offset + k);
        if (b < (k == 1 ? lead.lo : 0x80) || b > (k == 1 ? lead.hi : 0xBF)) break;
        code_point = (code_point << 6) | (b & 0x3F);
    }
    // The byte that broke the sequence is not counted in k, so it is decoded afresh: E2 82 41
    // gives U+FFFD, moves two bytes, and then yields 'A'.
    offset += k;
    return k == lead.length ? code_point : kReplacementCharacter;
}

void append_utf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9, for example, becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string lossy_utf8(std::string_view text) {
    std::string out;
    // Just a starting size: a single bad byte grows into the three bytes of U+FFFD.
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t valid = valid_utf8_prefix(text);
        out.append(text.substr(0, valid));
        if (valid == text.size()) break;
        std::size_t offset = valid;
        append_utf8(out, next_code_point(text, offset));  // U+FFFD for the broken run
        // The decoder moves at least one byte, so the loop ends.
        text.remove_prefix(offset);
    }
    return out;
}

}  // namespace lib_utils
