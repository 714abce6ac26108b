#pragma once
// Small text helpers of the localisation library. UTF-8 decoding and encoding are
// lib_utils/utf8.hpp's, trimming white space lib_utils/text.hpp's.

#include <string>
#include <string_view>

namespace lib_i18n::text_utils {

// Every occurrence of `from` replaced with `to` (`from` empty: the text unchanged).
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// The text in lower case: every character by its own full Unicode lower-case mapping
// (root locale), without rules that look at its neighbours. One character may become
// several ("İ" becomes "i̇"); a capital sigma becomes "σ" wherever it stands, so a search
// or comparison does not depend on where a word ends. Bytes that are not UTF-8 stay.
std::string to_lowercase(std::string_view text);

// The text in Unicode Normalization Form C (composed: "e" + U+0301 becomes "é"). Text
// already in that form (all ASCII text is) comes back unchanged; bytes that are not
// UTF-8 become U+FFFD.
std::string to_nfc(std::string_view text);
// Whether `to_nfc` would return the text unchanged (cheap for ASCII text).
bool is_nfc(std::string_view text);

}  // namespace lib_i18n::text_utils
