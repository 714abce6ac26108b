/*
 * Reads keys that older files may hold as slot references: the UUID reader comes first, then the
 * slot record, whose idx and version map to a fixed UUID.
 */
#include "lib_model/legacy_keys.hpp"

namespace lib_model::legacy_keys {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {
// Field order is part of the format: the array form [5, 3] reads as idx 5, version 3.
constexpr stored::Record kLegacyKeyRepr{"LegacyKeyRepr", [](auto& f, auto& key) {
    f("idx", key.idx);
    f("version", key.version);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, LegacyKeyRepr& out) {
    return json::read_record(v, kLegacyKeyRepr, out);
}

json::ReadResult<lib_utils::Uuid> read_uuid_or_legacy(const json::Value& v, std::uint64_t ns) {
    return json::read_untagged<lib_utils::Uuid>(
        v, "Repr", json::read<lib_utils::Uuid>,
        [ns](const json::Value& value) -> json::ReadResult<lib_utils::Uuid> {
            auto legacy = json::read<LegacyKeyRepr>(value);
            if (!legacy) return std::unexpected(std::move(legacy).error());
            return uuid_from_legacy(ns, legacy->idx, legacy->version);
        });
}

}  // namespace lib_model::legacy_keys
