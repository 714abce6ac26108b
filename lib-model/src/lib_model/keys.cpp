/*
 * Reads each key type from its stored JSON form and writes a key back as UUID text. The from_json
 * overloads differ only in which of three helpers they pick and, where a legacy form exists, in
 * the namespace they hand it. Each helper tries plain hyphenated text first and takes the slower
 * general reader only when that fails; `out` is assigned only on success.
 */
#include "lib_model/keys.hpp"

#include <limits>

#include "lib_model/legacy_keys.hpp"
#include "lib_utils/json.hpp"

namespace lib_model {
namespace json = lib_utils::json;
using lib_utils::Uuid;

namespace {

template <class K>
json::ReadStatus read_uuid_only(const json::Value& v, K& out) {
    if (const auto plain = json::hyphenated_uuid_in_text(v)) {
        out = K(*plain);
        return {};
    }
    auto id = json::read<Uuid>(v);
    if (!id) return std::unexpected(std::move(id).error());
    out = K(*id);
    return {};
}

template <class K>
json::ReadStatus read_with_slot_reference(const json::Value& v, std::uint64_t ns, K& out) {
    if (const auto plain = json::hyphenated_uuid_in_text(v)) {
        out = K(*plain);
        return {};
    }
    // Tries any UUID text form first, then {idx, version} or [idx, version] mapped under `ns`.
    auto id = legacy_keys::read_uuid_or_legacy(v, ns);
    if (!id) return std::unexpected(std::move(id).error());
    out = K(*id);
    return {};
}

// UUID text, or an older path index mapped under `ns`.
template <class K>
json::ReadStatus read_with_path_index(const json::Value& v, std::uint64_t ns, std::string_view expected,
                                      K& out) {
    if (const auto plain = json::hyphenated_uuid_in_text(v)) {
        out = K(*plain);
        return {};
    }
    switch (v.kind()) {
    case json::Kind::String: return read_uuid_only(v, out);
    case json::Kind::UInt:
        // Must come before the cast: 4294967296 would otherwise wrap to 0 and give the same key as
        // index 0.
        if (v.as_uint() > std::numeric_limits<std::uint32_t>::max()) {
            return json::error_at(v, "out of range integral type conversion attempted");
        }
        // Index 7 under the "PPID" namespace becomes 50504944-0000-4001-8000-000000000007.
        out = K(legacy_keys::uuid_from_index(ns, static_cast<std::uint32_t>(v.as_uint())));
        return {};
    default: return json::invalid_type(v, expected);
    }
}

}  // namespace

// The namespace must be the one the owning collection is keyed with, or old references no longer
// find their entries.
json::ReadStatus from_json(const json::Value& v, LevelKey& out) {
    return read_with_slot_reference(v, legacy_keys::kLevelTag, out);
}
json::ReadStatus from_json(const json::Value& v, SignTypeKey& out) {
    return read_with_slot_reference(v, legacy_keys::kSignTypeTag, out);
}
json::ReadStatus from_json(const json::Value& v, SignMsgKey& out) {
    return read_with_slot_reference(v, legacy_keys::kSignMsgTag, out);
}
json::ReadStatus from_json(const json::Value& v, SignKey& out) { return read_uuid_only(v, out); }
json::ReadStatus from_json(const json::Value& v, DestinationId& out) { return read_uuid_only(v, out); }
json::ReadStatus from_json(const json::Value& v, DestinationGroupId& out) { return read_uuid_only(v, out); }
json::ReadStatus from_json(const json::Value& v, PathPointId& out) {
    return read_with_path_index(v, legacy_keys::kPathPointTag, "a UUID string or legacy pathpoint index", out);
}
json::ReadStatus from_json(const json::Value& v, PathSegmentId& out) {
    return read_with_path_index(v, legacy_keys::kPathSegmentTag, "a UUID string or legacy pathsegment index",
                                out);
}

// Not a template, so that the to_json template in the header can call it with json::Writer only
// forward declared there.
void write_key(json::Writer& w, const Uuid& id) { json::to_json(w, id); }

}  // namespace lib_model
