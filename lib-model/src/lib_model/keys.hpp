#pragma once
// Entity keys: strong types over one 128-bit UUID each.
//
// Keys are plain 16-byte values: copied, compared, hashed (std::hash) and ordered by
// their bytes left to right (the UUID as a big-endian 128-bit number). New keys are
// random version-4 UUIDs (`new_v4()`); a default-constructed key is the nil UUID, which
// means "no id yet" where a record allows that.
//
// Printing (lib_model/printing.hpp): `{:?}` gives the debug form, the type name and the
// UUID in parentheses, "LevelKey(4c564c4b-0000-4001-8000-000300000005)". `{}` gives the
// display form: the UUID in parentheses for LevelKey, SignTypeKey, SignKey and
// SignMsgKey, "(4c564c4b-...)", the bare UUID text for the path and destination ids.
//
// Stored form: the lower-case hyphenated UUID text, as a value and as the key of a JSON
// object. Reading accepts every UUID text form (lib_utils/uuid.hpp) and these legacy
// forms, never written:
// - LevelKey, SignTypeKey, SignMsgKey: the slot reference {idx, version} or
//   [idx, version] (lib_model/legacy_keys.hpp) under "LVLK", "SITK", "SMKY"; a value
//   of neither form: "data did not match any variant of untagged enum Repr".
// - PathPointId, PathSegmentId: a whole number 0..4294967295 (an older path index)
//   under "PPID", "PSID"; a larger one: "out of range integral type conversion
//   attempted"; any other non-string: "invalid type: ..., expected a UUID string or
//   legacy pathpoint index" ("... pathsegment index").
// - SignKey, DestinationId, DestinationGroupId: UUID text only.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "lib_model/printing.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/stored.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model {

template <class Tag>
class Key {
public:
    // The nil key.
    constexpr Key() = default;
    constexpr explicit Key(const lib_utils::Uuid& id) : id_(id) {}

    // A new random (version 4) key.
    static Key new_v4() { return Key(lib_utils::Uuid::new_v4()); }
    // Parses any UUID text form; the error is the UUID parser's.
    static lib_utils::Result<Key> from_str(std::string_view text) {
        auto id = lib_utils::Uuid::parse(text);
        if (!id) return std::unexpected(std::move(id).error());
        return Key(*id);
    }

    constexpr const lib_utils::Uuid& uuid() const { return id_; }
    // The UUID's 16 bytes read big-endian; sorting by it gives the key order.
    constexpr unsigned __int128 as_u128() const {
        return (static_cast<unsigned __int128>(id_.high()) << 64) | id_.low();
    }
    constexpr bool is_nil() const { return id_.is_nil(); }

    constexpr auto operator<=>(const Key&) const = default;
    constexpr bool operator==(const Key&) const = default;

private:
    lib_utils::Uuid id_;
};

// What tells the key types apart: the debug name and whether the display form puts
// the UUID in parentheses.
struct LevelKeyTag {
    static constexpr std::string_view kName = "LevelKey";
    static constexpr bool kParenthesised = true;
};
struct SignTypeKeyTag {
    static constexpr std::string_view kName = "SignTypeKey";
    static constexpr bool kParenthesised = true;
};
struct SignKeyTag {
    static constexpr std::string_view kName = "SignKey";
    static constexpr bool kParenthesised = true;
};
struct SignMsgKeyTag {
    static constexpr std::string_view kName = "SignMsgKey";
    static constexpr bool kParenthesised = true;
};
struct PathPointIdTag {
    static constexpr std::string_view kName = "PathPointId";
    static constexpr bool kParenthesised = false;
};
struct PathSegmentIdTag {
    static constexpr std::string_view kName = "PathSegmentId";
    static constexpr bool kParenthesised = false;
};
struct DestinationIdTag {
    static constexpr std::string_view kName = "DestinationId";
    static constexpr bool kParenthesised = false;
};
struct DestinationGroupIdTag {
    static constexpr std::string_view kName = "DestinationGroupId";
    static constexpr bool kParenthesised = false;
};

using LevelKey = Key<LevelKeyTag>;
using SignTypeKey = Key<SignTypeKeyTag>;
using SignKey = Key<SignKeyTag>;
using SignMsgKey = Key<SignMsgKeyTag>;
using PathPointId = Key<PathPointIdTag>;
using PathSegmentId = Key<PathSegmentIdTag>;
using DestinationId = Key<DestinationIdTag>;
using DestinationGroupId = Key<DestinationGroupIdTag>;

// Stored forms (see the banner). Writing is the UUID text for every key type.
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, LevelKey& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignTypeKey& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignKey& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgKey& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, PathPointId& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, PathSegmentId& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationId& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationGroupId& out);

void write_key(lib_utils::json::Writer& w, const lib_utils::Uuid& id);
template <class Tag>
void to_json(lib_utils::json::Writer& w, const Key<Tag>& key) {
    write_key(w, key.uuid());
}

// The debug form as a record's field shows it: "LevelKey(…)", the same as `{:?}`.
template <class Tag>
std::string debug_text(const Key<Tag>& key) {
    return fmt::format("{:?}", key);
}

}  // namespace lib_model

template <class Tag>
struct std::hash<lib_model::Key<Tag>> {
    std::size_t operator()(const lib_model::Key<Tag>& key) const noexcept {
        return std::hash<lib_utils::Uuid>{}(key.uuid());
    }
};

template <class Tag>
struct fmt::formatter<lib_model::Key<Tag>> : lib_model::FormFormatter<true> {
    template <class FormatContext>
    auto format(const lib_model::Key<Tag>& key, FormatContext& ctx) const {
        char text[36];
        key.uuid().write_hyphenated(text);
        const std::string_view id(text, sizeof text);
        if (debug) return fmt::format_to(ctx.out(), "{}({})", Tag::kName, id);
        if (Tag::kParenthesised) return fmt::format_to(ctx.out(), "({})", id);
        return fmt::format_to(ctx.out(), "{}", id);
    }
};
