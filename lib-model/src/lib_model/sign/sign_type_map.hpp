#pragma once
// The project's sign types: `SignTypeMap` (key -> sign type) with the operations that
// give sign types their codes, and `SignTypeCodeError`, the failure of the sign type
// code check.
//
// The map iterates in key order (the order of the UUID texts); presentations by code
// go through `ordered_iter` (codes by the root collation with numeric ordering, then by their
// UTF-8 bytes, then by key). Codes are compared ignoring case through the full Unicode
// lower-case mapping (lib_i18n::text_utils::to_lowercase).
//
// Stored form: a JSON object from the key's UUID text to the sign type's stored form
// (lib_model/sign/sign_type.hpp), written in key order; a key given twice, in any of
// its text forms (capitals or not), fails with "duplicate key `<key>` in
// `sign_types`". Reading also takes the legacy slot array of sign types
// (lib_model/legacy_keys.hpp): each occupied slot after position 0 becomes the entry
// keyed `uuid_from_legacy("SITK", position, version)`. An object that does not read
// fails with the current form's error, an array with the legacy form's; anything
// else: "data did not match any variant of untagged enum SignTypeRepr". Codes are not
// checked on reading (two types may share a code, ignoring case or not).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_i18n/context.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/printing.hpp"
#include "lib_model/sign/sign_type.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::sign::sign_type_map {

using sign_type::FaceConfiguration;
using sign_type::MountingMode;
using sign_type::SignCategory;
using sign_type::SignType;

class SignTypeMap {
public:
    using Map = std::map<SignTypeKey, SignType>;

    SignTypeMap() = default;
    explicit SignTypeMap(Map types) : types_(std::move(types)) {}

    // Plain map access.
    const SignType* get(const SignTypeKey& key) const;
    SignType* get_mut(const SignTypeKey& key);
    bool contains(const SignTypeKey& key) const { return types_.contains(key); }
    // Inserts or replaces; gives the replaced value.
    std::optional<SignType> insert(const SignTypeKey& key, SignType type);
    std::optional<SignType> remove(const SignTypeKey& key);
    std::size_t size() const { return types_.size(); }
    bool empty() const { return types_.empty(); }
    // Iteration in key order.
    Map::const_iterator begin() const { return types_.begin(); }
    Map::const_iterator end() const { return types_.end(); }
    Map::iterator begin() { return types_.begin(); }
    Map::iterator end() { return types_.end(); }
    const Map& map() const { return types_; }

    // The next free code for `prefix`: the prefix as given, then one more than the
    // largest unsigned number that forms the whole rest of an existing code after the
    // prefix (ignoring case; one leading "+" allowed; 1 when there is none or the
    // largest is 18446744073709551615), at least two digits, raised while it equals an
    // existing code ignoring case. D01, d07, D10x, DIR3 and prefix D give D08.
    std::string propose_code(std::string_view prefix) const;

    // Inserts `SignType::create(category, prefix, 1, ...)` with the proposed code under
    // a new random key. A FingerPost type is always a Direction type; without a prefix
    // the category's code letter (N, D, I) is the prefix.
    SignTypeKey create_new(std::optional<std::string> prefix, SignCategory category,
                           std::optional<FaceConfiguration> face_configuration, std::optional<MountingMode> mounting);

    // Inserts a normalised copy of `source` under a new random key, with the code
    // proposed for the source's code without its trailing digits (or, with none, the
    // code followed by "-") and the long description "Copied from <code>\n<source's
    // long description>". `source` may be a value inside this map.
    SignTypeKey new_by_copying(const SignType& source);

    // Every entry in code order (see the banner); the pointers are never null and stay
    // valid until the map changes.
    std::vector<std::pair<SignTypeKey, const SignType*>> ordered_iter() const;

    bool operator==(const SignTypeMap&) const = default;

private:
    Map types_;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignTypeMap& out);
void to_json(lib_utils::json::Writer& w, const SignTypeMap& map);

// The failure of the sign type code check.
struct SignTypeCodeError {
    // The code is empty after trimming white space.
    struct Blank {
        bool operator==(const Blank&) const = default;
    };
    // The code contains a control character.
    struct ControlCharacters {
        bool operator==(const ControlCharacters&) const = default;
    };
    // The code equals, ignoring case, `code` of another sign type.
    struct TypeConflict {
        std::string code;
        bool operator==(const TypeConflict&) const = default;
    };
    // With the new code a sign would get the id `candidate`, which another sign
    // already has as `existing`.
    struct SignConflict {
        std::string candidate;
        std::string existing;
        bool operator==(const SignConflict&) const = default;
    };

    using Kind = std::variant<Blank, ControlCharacters, TypeConflict, SignConflict>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // The message in the interface language: "sign-type-code-blank",
    // "sign-type-code-control", "sign-type-code-conflict" (code),
    // "sign-type-id-conflict" (candidate, existing).
    std::string explanation(const lib_i18n::UiContext& ui) const;
    // The fixed English text ("Sign type code conflicts with D01"); also `{}`.
    std::string display_text() const;
    // `TypeConflict { code: "D01" }`; also `{:?}`.
    std::string debug_text() const;
    // A plain error with the display text (the variant is lost; keep the value where
    // the receiver must tell the variants apart).
    lib_utils::Error to_error() const { return lib_utils::Error(display_text()); }

    bool operator==(const SignTypeCodeError&) const = default;
};

// The part of the project model's code check that needs only the sign types, in its
// order: a control character anywhere (U+0000..U+001F, U+007F..U+009F) gives
// ControlCharacters; a code blank after trimming white space gives Blank; a code equal
// ignoring case to that of a type other than `excluded` gives TypeConflict with that
// type's code (the first in `ordered_iter` order). Success gives the trimmed code. The
// check against the ids of signs (SignConflict) follows in the project model.
lib_utils::Expected<std::string, SignTypeCodeError> check_code_against_types(const SignTypeMap& map,
                                                                       std::optional<SignTypeKey> excluded,
                                                                       std::string_view code);

}  // namespace lib_model::sign::sign_type_map

template <>
struct fmt::formatter<lib_model::sign::sign_type_map::SignTypeCodeError> : lib_model::FormFormatter<true> {
    template <class FormatContext>
    auto format(const lib_model::sign::sign_type_map::SignTypeCodeError& error, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", debug ? error.debug_text() : error.display_text());
    }
};
