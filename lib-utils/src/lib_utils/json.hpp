#pragma once
// The JSON layer: every JSON stored form (project files, clipboard payloads) goes
// through it.
//
//   json::parse(text)            text -> json::Value (document model, value.hpp)
//   json::read<T>(value)         Value -> T, through `from_json(const Value&, T&)`
//   json::from_text<T>(text)     both at once: T read straight from the text
//   json::Writer / to_text(x)    T -> compact JSON text, through `to_json(Writer&, const T&)`
//
// Errors are `stored::ReadError`: the plain message (e.g.
// "missing field `code`", "invalid type: integer `5`, expected a string") and its
// position separately; `error.text()` gives "missing field `code` at line 1 column 2".
// A `ReadResult<T>` converts to `lib_utils::Result<T>` (with that text) implicitly.
//
// Conventions of the stored forms (the rules the helpers implement):
// - Records are objects with their members in declaration order. Reading matches
//   names exactly (or a declared alias), skips unknown members, fails on a member
//   given twice ("duplicate field `x`") and, after the last member, on the first
//   missing required field in declaration order ("missing field `x`"). Fields marked
//   `stored::kDefault` keep the record's default, std::optional fields read as empty.
//   Empty optional fields are written as null, or left out when marked
//   `stored::kOmitEmpty`.
//   The array of the values in declaration order is accepted too and never written.
// - Enumerations are written as the variant's name; reading accepts the name or
//   {"Name": null}. Variants with data are {"Name": payload}.
// - Values with several accepted forms (legacy forms) are read with
//   `read_untagged`, which tries the forms in order; legacy forms are never written.
//   A form may say which shapes of value it takes (`json::object_form`,
//   `json::array_form`): a value that only one form takes gets that form's error.
// - Maps let a later entry win over an earlier one with the same key; a map whose
//   every entry counts is read with `read_map_with_unique_keys`, which refuses a key
//   given twice ("duplicate key `k` in `map`").
// - Numbers: integer fields accept only integers in range; float fields accept any
//   number. Floats are written in the shortest round-trip text (32-bit fields as
//   32-bit: 0.1f is "0.1"; whole numbers as "1.0"); NaN and infinities are refused.
//
// (In the examples `json` and `stored` stand for lib_utils::json and lib_utils::stored.)
//
// A record, declared once for reading and writing (and for the application-storage
// notation, lib_utils/notation.hpp, when the record is stored there too):
//
//     // face.hpp
//     struct SignFace {
//         std::uint8_t face_idx = 0;
//         std::optional<std::string> note;
//         bool manual_order = false;
//         bool operator==(const SignFace&) const = default;
//     };
//     json::ReadStatus from_json(const json::Value& v, SignFace& out);
//     void to_json(json::Writer& w, const SignFace& face);
//
//     // face.cpp
//     namespace {
//     constexpr stored::Record kSignFace{"SignFace", [](auto& f, auto& face) {
//         f("face_idx", face.face_idx);                                // required
//         f("note", face.note);                                        // optional: null or missing
//         f("manual_order", face.manual_order, stored::kDefault);      // missing -> false
//     }};
//     }  // namespace
//     json::ReadStatus from_json(const json::Value& v, SignFace& out) {
//         return json::read_record(v, kSignFace, out);
//     }
//     void to_json(json::Writer& w, const SignFace& face) { json::write_record(w, kSignFace, face); }
//     // and its debug form from the same list (lib_utils/stored_debug.hpp):
//     std::string debug_text(const SignFace& face) { return stored::debug_record(kSignFace, face); }
//
// An enumeration:
//
//     constexpr std::array<std::string_view, 3> kSignCategoryNames{"Navigation", "Direction",
//                                                                  "Identification"};
//     json::ReadStatus from_json(const json::Value& v, SignCategory& out) {
//         return json::read_unit_variant(v, kSignCategoryNames, out);
//     }
//     void to_json(json::Writer& w, SignCategory c) { json::write_unit_variant(w, kSignCategoryNames, c); }
//
// A value with a legacy form (LevelKey is constructed from a Uuid):
//
//     json::ReadStatus from_json(const json::Value& v, LevelKey& out) {
//         auto key = json::read_untagged<LevelKey>(v, "Repr",
//             json::read<Uuid>,                                      // UUID text
//             [](const json::Value& v) -> json::ReadResult<Uuid> {   // legacy {idx, version}
//                 auto legacy = json::read<LegacyKeyRepr>(v);
//                 if (!legacy) return std::unexpected(legacy.error());
//                 return uuid_from_legacy(kLevelTag, legacy->idx, legacy->version);
//             });
//         if (!key) return std::unexpected(key.error());
//         out = *key;
//         return {};
//     }
//
// A variant with data is read with `json::read_variant(v, names)`, which gives the
// variant's index and its payload (`variant->payload_as<T>()`), and written with
// `json::write_variant(w, name, payload)`. A member whose reading depends on another
// one (a tag stored beside its content) is read as `const json::Value*` and read
// later. Large byte arrays: `std::vector<std::uint8_t>` reads and writes them (fast
// paths both ways); `json::bytes_view(v)` reads them without a copy.

#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"
#include "lib_utils/json/parse.hpp"
#include "lib_utils/json/read.hpp"
#include "lib_utils/json/value.hpp"
#include "lib_utils/json/writer.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {

// Reads a T from `text`: the same value, or the same error, as reading it from the
// text's document (`read<T>(*parse(text))`), read straight from the text without
// building the document first (lib_utils/json/unread.hpp).
template <class T>
ReadResult<T> from_text(std::string_view text, ParseOptions options = {}) {
    std::optional<T> out;
    auto status = detail::read_text(
        text, options,
        [](const Value& root, void* context) -> ReadStatus {
            // Read as `read<T>` reads, without a result holding either a T or an error
            // (whose destruction GCC 12 at -O3 takes for freeing a local).
            T value{};
            if (auto status = from_json(root, value); !status) return status;
            static_cast<std::optional<T>*>(context)->emplace(std::move(value));
            return {};
        },
        &out);
    if (!status) return std::unexpected(std::move(status).error());
    return std::move(*out);
}

// Writes `value` as compact JSON text; fails only for what could not be read back
// (a NaN or an infinity, a text that is not UTF-8, nesting beyond `kMaxDepth`).
template <class T>
Result<std::string> to_text(const T& value) {
    Writer w;
    to_json(w, value);
    return std::move(w).finish();
}

}  // namespace lib_utils::json
