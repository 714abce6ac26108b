/*
 * Replaces substrings, lower-cases and normalises UTF-8 text, leaning on ICU for what goes beyond
 * ASCII. The three Unicode functions first scan for bytes of 0x80 and above and answer pure ASCII,
 * the empty text included, without ICU. They differ on bytes that are not UTF-8: lower-casing
 * keeps them, normalising repairs them, and the check answers false.
 */
#include "lib_i18n/text_utils.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_i18n::text_utils {

namespace {

// Appends the full lower-case mapping of one character taken on its own, so that no
// rule that looks at the neighbouring characters applies (a capital sigma always
// becomes "σ", also at the end of a word).
void append_lower_case(std::string& out, char32_t code_point) {
    // Two units hold any code point, as a surrogate pair at most; the unsafe append does no bounds
    // check.
    UChar source[2];
    std::int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(code_point));
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = u_strToLower(lower, 8, source, source_length, "", &status);
    // ICU returns the length it needs, which may exceed the buffer. Exactly 8 units is still a
    // success: only the terminator is missing, and the loop below goes by length. On failure the
    // character is kept as it was.
    if (U_FAILURE(status) || length > 8) {
        lib_utils::append_utf8(out, code_point);
        return;
    }
    for (std::int32_t k = 0; k < length;) {
        UChar32 c = 0;
        U16_NEXT(lower, k, length, c);
        lib_utils::append_utf8(out, static_cast<char32_t>(c));
    }
}

}  // namespace

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text would be found at each position without moving on, and the loop would
    // never end.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t k = 0;
    while (true) {
        const std::size_t hit = text.find(from, k);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(k, hit - k));
        out.append(to);
        // The search resumes behind the match in the source, so inserted text is not searched: "a"
        // to "aa" turns "aa" into "aaaa".
        k = hit + from.size();
    }
    out.append(text.substr(k));
    return out;
}

std::string to_lowercase(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return lib_utils::text::ascii_lower(text);
    std::string out;
    out.reserve(text.size());
    std::size_t k = 0;
    while (k < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x80) {
            out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte));
            ++k;
            continue;
        }
        const std::size_t start = k;
        // Moves k past the bytes it has read; the branch below relies on that to copy them.
        const char32_t code_point = lib_utils::next_code_point(text, k);
        if (code_point == lib_utils::kReplacementCharacter) {
            // Bytes that are not UTF-8 (and U+FFFD itself) stay as they are.
            out.append(text.substr(start, k - start));
            continue;
        }
        append_lower_case(out, code_point);
    }
    return out;
}

std::string to_nfc(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    // The normaliser copies ill-formed bytes as they are; they are repaired first.
    std::string repaired;
    // The repaired string is declared outside this block because the view points into it until the
    // function returns.
    if (!lib_utils::is_valid_utf8(text)) {
        repaired = lib_utils::lossy_utf8(text);
        text = repaired;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return std::string(text);
    const icu::StringPiece utf8(text.data(), static_cast<std::int32_t>(text.size()));
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, utf8, sink, nullptr, status);
    // If ICU fails, the caller gets the text unnormalised, though already repaired.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

bool is_nfc(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return true;
    // Normalising would replace the bad bytes, so such text cannot count as unchanged.
    if (!lib_utils::is_valid_utf8(text)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return false;
    const bool normalized =
        nfc->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), status);
    return U_SUCCESS(status) && normalized;
}

}  // namespace lib_i18n::text_utils
