/*
 * Keeps sign types by key, proposes unused codes for new and copied ones, and checks a code
 * entered for a type. Creating and copying both ask for the code while the new type is still
 * outside the map, then insert it under a random key. Proposals and the check lower-case codes
 * before comparing them, but stored codes keep their spelling. Nothing in the map itself enforces
 * distinct codes: plain insertion and reading accept duplicates, so callers that need uniqueness
 * must run the check first.
 */
#include "lib_model/sign/sign_type_map.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "lib_i18n/collation.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_model::sign::sign_type_map {
namespace json = lib_utils::json;
using lib_i18n::text_utils::to_lowercase;

namespace {

constexpr std::uint64_t kMaxNumber = std::numeric_limits<std::uint64_t>::max();

// The number that `rest` spells as an unsigned 64-bit decimal: not empty, one
// optional leading "+", then only ASCII digits (leading zeros allowed), in range.
std::optional<std::uint64_t> parse_code_number(std::string_view rest) {
    // Only one sign is removed: "+7" reads as 7, while "++7" fails at the second sign. A lone "+"
    // is rejected as empty.
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying, because unsigned arithmetic would wrap silently.
        // After 1844674407370955161 the digit 5 still fits and gives the largest value, while 6 is
        // refused.
        if (value > (kMaxNumber - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// The pointer refers to the value inside the map; std::map keeps it valid while other entries come
// and go, until this entry is removed.
const SignType* SignTypeMap::get(const SignTypeKey& key) const {
    const auto it = types_.find(key);
    return it == types_.end() ? nullptr : &it->second;
}

SignType* SignTypeMap::get_mut(const SignTypeKey& key) {
    const auto it = types_.find(key);
    return it == types_.end() ? nullptr : &it->second;
}

std::optional<SignType> SignTypeMap::insert(const SignTypeKey& key, SignType type) {
    // try_emplace leaves its argument unmoved when the key exists, which is why `type` can still
    // be moved into the entry below. A plain emplace would not promise that.
    auto [it, inserted] = types_.try_emplace(key, std::move(type));
    if (inserted) return std::nullopt;
    std::optional<SignType> replaced = std::move(it->second);
    it->second = std::move(type);
    return replaced;
}

std::optional<SignType> SignTypeMap::remove(const SignTypeKey& key) {
    // Taking the whole node out lets the value be moved to the caller instead of copied.
    auto node = types_.extract(key);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
}

// Looks only at the codes of sign types, not at the ids of signs, and reserves nothing: two calls
// without an insertion between them give the same code.
std::string SignTypeMap::propose_code(std::string_view prefix) const {
    const std::string lower_prefix = to_lowercase(prefix);
    std::vector<std::string> lower_codes;
    lower_codes.reserve(types_.size());
    std::optional<std::uint64_t> largest;
    for (const auto& [key, type] : types_) {
        std::string lower = to_lowercase(type.code);
        // An empty prefix matches every code, so then the codes that are numbers as a whole are
        // counted. The rest is cut by the length of the lower-cased prefix, as lower-casing can
        // change the number of bytes.
        if (lower.starts_with(lower_prefix)) {
            const auto number = parse_code_number(std::string_view(lower).substr(lower_prefix.size()));
            if (number && (!largest || *number > *largest)) largest = number;
        }
        // Every code is kept, with or without the prefix, since the candidate must differ from all
        // of them.
        lower_codes.push_back(std::move(lower));
    }
    // Adding one to the largest possible number would wrap to 0, so counting restarts at 1.
    std::uint64_t n = (!largest || *largest == kMaxNumber) ? 1 : *largest + 1;
    // Mostly the first candidate is free; the loop matters after a restart at 1. With D01 and
    // D18446744073709551615 present, D01 is taken and D02 is returned.
    while (true) {
        // The prefix keeps the caller's capitals, and two digits are a minimum: 8 gives 08, 100
        // stays 100.
        std::string candidate = fmt::format("{}{:02}", prefix, n);
        const std::string lower = to_lowercase(candidate);
        if (std::find(lower_codes.begin(), lower_codes.end(), lower) == lower_codes.end()) return candidate;
        ++n;
    }
}

SignTypeKey SignTypeMap::create_new(std::optional<std::string> prefix, SignCategory category,
                                    std::optional<FaceConfiguration> face_configuration,
                                    std::optional<MountingMode> mounting) {
    // Must come before the prefix is chosen, so that a FingerPost type without a prefix gets "D"
    // whatever category was passed.
    if (face_configuration == FaceConfiguration::FingerPost) category = SignCategory::Direction;
    std::string code_prefix = prefix ? std::move(*prefix) : sign_type::enums::code(category);
    // Must run before `code_prefix` is moved into the new type below.
    std::string code = propose_code(code_prefix);
    const SignTypeKey key = SignTypeKey::new_v4();
    SignType type = SignType::create(category, std::move(code_prefix), 1,
                                     {.face_configuration = face_configuration, .mounting = mounting});
    // Replaces the code that the type was created with, which took no account of the codes in use.
    type.code = std::move(code);
    types_.insert_or_assign(key, std::move(type));
    return key;
}

SignTypeKey SignTypeMap::new_by_copying(const SignType& source) {
    // Copied before the map changes: `source` may live inside it.
    SignType copy = source;
    // This view points into `copy.code`, so the prefix is made a string of its own before that
    // code is overwritten.
    std::string_view code = copy.code;
    std::size_t end = code.size();
    while (end > 0 && code[end - 1] >= '0' && code[end - 1] <= '9') --end;
    // "D07" gives the prefix "D"; "Exit" gives "Exit-" and so "Exit-01" if that is free. A code of
    // digits alone gives an empty prefix, so "101" is followed by one more than the largest purely
    // numeric code.
    const std::string prefix = end < code.size() ? std::string(code.substr(0, end)) : std::string(code) + "-";
    const SignTypeKey key = SignTypeKey::new_v4();
    // Must precede the new code, as it names the source's. A copy of a copy gains another line on
    // top; a source without a description leaves the text ending in a line break.
    copy.long_description = fmt::format("Copied from {}\n{}", copy.code, copy.long_description.value_or(""));
    copy.code = propose_code(prefix);
    copy.normalize_for_face_configuration();
    types_.insert_or_assign(key, std::move(copy));
    return key;
}

// Sorts pointers rather than sign types, so no type is copied, but each call sorts anew.
std::vector<std::pair<SignTypeKey, const SignType*>> SignTypeMap::ordered_iter() const {
    std::vector<std::pair<SignTypeKey, const SignType*>> entries;
    entries.reserve(types_.size());
    for (const auto& [key, type] : types_) entries.emplace_back(key, &type);
    const lib_i18n::collation::Collator& collator = lib_i18n::collation::Collator::root_numeric();
    std::sort(entries.begin(), entries.end(), [&collator](const auto& a, const auto& b) {
        // Numeric collation puts D2 before D10. Codes it holds equal fall to their bytes and equal
        // codes to their keys; as keys are unique, the order is total and does not depend on
        // std::sort, which is not stable.
        if (const auto c = collator.compare(a.second->code, b.second->code); c != 0) return c < 0;
        if (const int c = a.second->code.compare(b.second->code); c != 0) return c < 0;
        return a.first < b.first;
    });
    return entries;
}

// `out` is assigned only after a complete read, so a failure leaves it as it was.
json::ReadStatus from_json(const json::Value& v, SignTypeMap& out) {
    auto map = json::read_untagged<SignTypeMap::Map>(
        v, "SignTypeRepr", json::object_form([](const json::Value& value) -> json::ReadResult<SignTypeMap::Map> {
            SignTypeMap::Map types;
            if (auto s = json::read_map_with_unique_keys(value, "sign_types", types); !s) {
                return std::unexpected(std::move(s).error());
            }
            return types;
        }),
        json::array_form([](const json::Value& value) -> json::ReadResult<SignTypeMap::Map> {
            // Slots carry no UUID keys; they are derived from the slots and the sign type tag, so
            // changing that tag would give old data other keys.
            auto slots = json::read<legacy_keys::LegacySlotMap<SignType>>(value);
            if (!slots) return std::unexpected(std::move(slots).error());
            SignTypeMap::Map types;
            for (auto& [key, type] :
                 legacy_keys::keyed_entries<SignTypeKey>(std::move(*slots), legacy_keys::kSignTypeTag)) {
                types.insert_or_assign(key, std::move(type));
            }
            return types;
        }));
    if (!map) return std::unexpected(std::move(map).error());
    out = SignTypeMap(std::move(*map));
    return {};
}

void to_json(json::Writer& w, const SignTypeMap& map) { json::to_json(w, map.map()); }

// The visitor needs a branch for each alternative, so a new kind of failure does not compile until
// it has a message. The argument names must match the placeholders of the translated messages.
std::string SignTypeCodeError::explanation(const lib_i18n::UiContext& ui) const {
    return std::visit(lib_utils::overloaded{
                          [&](const Blank&) { return ui.text("sign-type-code-blank"); },
                          [&](const ControlCharacters&) { return ui.text("sign-type-code-control"); },
                          [&](const TypeConflict& e) { return ui.text("sign-type-code-conflict", {{"code", e.code}}); },
                          [&](const SignConflict& e) {
                              return ui.text("sign-type-id-conflict",
                                             {{"candidate", e.candidate}, {"existing", e.existing}});
                          },
                      },
                      kind);
}

std::string SignTypeCodeError::display_text() const {
    return std::visit(lib_utils::overloaded{
                          [](const Blank&) { return std::string("Sign type code must not be blank"); },
                          [](const ControlCharacters&) {
                              return std::string("Sign type code must not contain control characters");
                          },
                          [](const TypeConflict& e) { return fmt::format("Sign type code conflicts with {}", e.code); },
                          [](const SignConflict& e) {
                              return fmt::format("Sign ID {} conflicts with {}", e.candidate, e.existing);
                          },
                      },
                      kind);
}

std::string SignTypeCodeError::debug_text() const {
    using lib_utils::debug_quoted;
    // The doubled braces are fmt's escape for literal ones; the codes are quoted so that their
    // limits stay visible.
    return std::visit(lib_utils::overloaded{
                          [](const Blank&) { return std::string("Blank"); },
                          [](const ControlCharacters&) { return std::string("ControlCharacters"); },
                          [](const TypeConflict& e) {
                              return fmt::format("TypeConflict {{ code: {} }}", debug_quoted(e.code));
                          },
                          [](const SignConflict& e) {
                              return fmt::format("SignConflict {{ candidate: {}, existing: {} }}",
                                                 debug_quoted(e.candidate), debug_quoted(e.existing));
                          },
                      },
                      kind);
}

// Returns the code to store, trimmed but with its capitals kept.
lib_utils::Expected<std::string, SignTypeCodeError> check_code_against_types(const SignTypeMap& map,
                                                                       std::optional<SignTypeKey> excluded,
                                                                       std::string_view code) {
    // `next_code_point` advances the offset. Whole code points are tested because the bytes 0x80
    // to 0x9F also occur inside ordinary letters: É is C3 89 in UTF-8. Testing before trimming
    // means a line break at the end is reported, not silently dropped.
    for (std::size_t offset = 0; offset < code.size();) {
        const char32_t c = lib_utils::next_code_point(code, offset);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            return std::unexpected(SignTypeCodeError{{SignTypeCodeError::ControlCharacters{}}});
        }
    }
    const std::string_view trimmed = lib_utils::text::trim_white_space(code);
    if (trimmed.empty()) return std::unexpected(SignTypeCodeError{{SignTypeCodeError::Blank{}}});
    const std::string lower = to_lowercase(trimmed);
    // Types may already share a code, so the fixed order decides which of them is named in the
    // conflict.
    for (const auto& [key, type] : map.ordered_iter()) {
        // Lets a type keep its own code or change only its capitals, such as d01 to D01.
        if (excluded && key == *excluded) continue;
        if (to_lowercase(type->code) == lower) {
            // Reports the other type's code as stored, which may differ in capitals from the one
            // entered.
            return std::unexpected(SignTypeCodeError{{SignTypeCodeError::TypeConflict{type->code}}});
        }
    }
    return std::string(trimmed);
}

}  // namespace lib_model::sign::sign_type_map
