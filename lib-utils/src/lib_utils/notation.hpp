#pragma once
// The application-storage notation: the structured text in which the application
// storage keeps its values (UI preferences, settings, recent projects):
//
//   records     (language:"en-GB",formatting_locale:"de-CH")   or  UiPreferences(...)
//   tuples      (1,2,3)          one-field wrappers  ((1,2,3,4))  or  Color32((1,2,3,4))
//   lists       ["a","b"]        maps                {"k":1, "l":2}
//   texts       "a\"b\\c\n\u{e7}\u00e7"   raw texts r"C:\dir" r#"say "hi""#   characters 'c'
//   numbers     44  -3  0x2C  1_800  1.0  0.05  2.5e-3  inf  -inf  NaN
//   booleans    true false       optionals  Some(5)  None      variants  Wall   Name(payload)
//
// Reading is liberal: white space, line comments (//) and block comments (/* */,
// nested) anywhere between tokens; a trailing comma before a closing bracket; record
// fields in any order; unknown fields skipped with their value; a record's type name
// in front or not. Writing is compact: no white space, no type names, no trailing
// commas; floats in their shortest round-trip text (1.0, 0.05), inf/-inf/NaN spelled
// out. A text must hold exactly one value.
//
// Records use the same declaration as JSON (lib_utils/stored.hpp, lib_utils/json.hpp):
//
//     constexpr stored::Record kUiPreferences{"UiPreferences", [](auto& f, auto& p) {
//         f("language", p.language);
//         f("formatting_locale", p.formatting_locale);
//     }};
//     notation::ReadStatus from_notation(const notation::Value& v, UiPreferences& out) {
//         return notation::read_record(v, kUiPreferences, out);
//     }
//     void to_notation(notation::Writer& w, const UiPreferences& p) {
//         notation::write_record(w, kUiPreferences, p);
//     }
//
// and `notation::to_text(prefs)` gives (language:"en-GB",formatting_locale:"de-CH").
// Unlike JSON records, a notation record is never read from a tuple of its values.

#include <string>
#include <string_view>

#include "lib_utils/error.hpp"
#include "lib_utils/notation/parse.hpp"
#include "lib_utils/notation/read.hpp"
#include "lib_utils/notation/value.hpp"
#include "lib_utils/notation/writer.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::notation {

template <class T>
ReadResult<T> from_text(std::string_view text) {
    auto document = parse(text);
    if (!document) return std::unexpected(std::move(document).error());
    return read<T>(*document);
}

template <class T>
Result<std::string> to_text(const T& value) {
    Writer w;
    to_notation(w, value);
    return std::move(w).finish();
}

}  // namespace lib_utils::notation
