/*
 * Builds message order identities and routed provenance, and turns them into JSON, debug text and
 * hash values. The factories for routed identities and both readers pass their id lists through
 * one normalizing step, so the same points given in another order or with repeats compare and hash
 * alike. One field record per variant serves reading, writing and the debug form, which keeps the
 * member names in step. Reading selects the variant by its position in the name table and rebuilds
 * the value through its factory, while writing and debug text share one visiting helper.
 */
#include "lib_model/message_sorting/message_order_identity.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/core.h>

#include "lib_model/debug_text.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::message_sorting {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_model::debug::debug_text;

namespace {

// The positions matter: the reader switches on the index into this table, and the writer picks
// names by the same index. Moving an entry without changing both would store one variant under
// another's name or read it as the wrong type.
constexpr std::array<std::string_view, 4> kIdentityNames{"DirAuto", "NavAuto", "IdAuto", "Manual"};

using I = MessageOrderIdentity;

// The inner objects of the stored identity, one field each, read into the identity's
// own payloads (the record names are those of reading errors).
constexpr auto kCoveredFields = [](auto& f, auto& r) { f("covered_target_point_ids", r.covered_target_point_ids); };
// Shares its field list with the next record; the two stay separate so that a reading error names
// the right variant.
constexpr stored::Record kDirAuto{"variant RawMessageOrderIdentity::DirAuto", kCoveredFields};
constexpr stored::Record kNavAuto{"variant RawMessageOrderIdentity::NavAuto", kCoveredFields};
constexpr stored::Record kIdAuto{"variant RawMessageOrderIdentity::IdAuto", [](auto& f, auto& r) {
    f("target_point_id", r.target_point_id);
}};
constexpr stored::Record kManual{"variant RawMessageOrderIdentity::Manual", [](auto& f, auto& r) {
    f("sign_msg_key", r.sign_msg_key);
}};

// Read under the reading mirror's name; the list is brought to normal form afterwards.
constexpr stored::Record kProvenance{"RawRoutedMessageOrderProvenance", [](auto& f, auto& r) {
    f("covered_target_point_ids", r.covered_target_point_ids);
    f("priority_weight", r.priority_weight);
}};

// Only for the debug form: entries are never stored.
constexpr stored::Record kEntry{"MessageOrderIdentityEntry", [](auto& f, auto& r) {
    f("identity", r.identity);
    f("sign_msg_key", r.sign_msg_key);
}};

// Reads the inner object of a variant into a default-made payload. The list in the result is still
// as stored, so callers must pass it through the identity's factory.
template <class Payload, class Fields>
json::ReadResult<Payload> read_inner(const json::Variant& variant, const stored::Record<Fields>& record) {
    // With no inner value there is nothing to point at, so the error takes the position of the
    // whole value.
    if (variant.payload == nullptr) {
        return stored::read_error("invalid type: unit variant, expected struct variant", variant.whole->position());
    }
    Payload payload;
    if (auto s = json::read_record(*variant.payload, record, payload); !s) {
        return std::unexpected(std::move(s).error());
    }
    return payload;
}

// Calls `visit(name, record, payload)` with the held variant's stored name, its record
// and its payload.
template <class Visit>
auto with_record(const MessageOrderIdentity& identity, const Visit& visit) {
    // Each branch passes a different record and payload type, so `visit` has to be generic, and it
    // must return the same type for all four, as `std::visit` requires.
    return std::visit(lib_utils::overloaded{
                          [&](const I::DirAuto& d) { return visit(kIdentityNames[0], kDirAuto, d); },
                          [&](const I::NavAuto& n) { return visit(kIdentityNames[1], kNavAuto, n); },
                          [&](const I::IdAuto& i) { return visit(kIdentityNames[2], kIdAuto, i); },
                          [&](const I::Manual& m) { return visit(kIdentityNames[3], kManual, m); },
                      },
                      identity.kind());
}

}  // namespace

// The predicate flags a neighbour pair that is equal or descending, so finding none proves the
// list strictly ascending. For ids ranked 1, 3, 3 the pair 3, 3 is flagged and the list becomes 1,
// 3; ids 1, 2, 3 return untouched. An empty or single-element list has no pair and returns here
// too.
void normalize_covered_target_point_ids(std::vector<PathPointId>& ids) {
    // Lists read back from a message are already in normal form: checked in one pass.
    if (std::adjacent_find(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return !(a < b); }) ==
        ids.end()) {
        return;
    }
    std::sort(ids.begin(), ids.end());
    // `std::unique` drops only adjacent repeats, so it depends on the sort before it.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// The list is taken by value, so sorting it does not disturb a caller's copy, and it is then moved
// into the identity.
MessageOrderIdentity MessageOrderIdentity::dir_auto(std::vector<PathPointId> covered_target_point_ids) {
    normalize_covered_target_point_ids(covered_target_point_ids);
    return MessageOrderIdentity(Kind(DirAuto{std::move(covered_target_point_ids)}));
}

MessageOrderIdentity MessageOrderIdentity::nav_auto(std::vector<PathPointId> covered_target_point_ids) {
    normalize_covered_target_point_ids(covered_target_point_ids);
    return MessageOrderIdentity(Kind(NavAuto{std::move(covered_target_point_ids)}));
}

// The weight is neither checked nor rounded, and provenance equality compares it as a plain float
// without tolerance.
RoutedMessageOrderProvenance RoutedMessageOrderProvenance::create(std::vector<PathPointId> covered_target_point_ids,
                                                                  float priority_weight) {
    normalize_covered_target_point_ids(covered_target_point_ids);
    return {std::move(covered_target_point_ids), priority_weight};
}

// Assigns `out` only after the payload was read in full, so a failed read leaves it as it was.
json::ReadStatus from_json(const json::Value& v, MessageOrderIdentity& out) {
    auto variant = json::read_variant(v, kIdentityNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    switch (variant->index) {
        case 0: {
            auto raw = read_inner<I::DirAuto>(*variant, kDirAuto);
            if (!raw) return std::unexpected(std::move(raw).error());
            // Going through the factory restores normal form: a stored list b, a, a becomes a, b.
            out = MessageOrderIdentity::dir_auto(std::move(raw->covered_target_point_ids));
            return {};
        }
        case 1: {
            auto raw = read_inner<I::NavAuto>(*variant, kNavAuto);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::nav_auto(std::move(raw->covered_target_point_ids));
            return {};
        }
        case 2: {
            auto raw = read_inner<I::IdAuto>(*variant, kIdAuto);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::id_auto(raw->target_point_id);
            return {};
        }
        // Stands for index 3, the last name in the table. A variant added to the table needs its
        // own case, or it would be read as a manual one.
        default: {
            auto raw = read_inner<I::Manual>(*variant, kManual);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::manual(raw->sign_msg_key);
            return {};
        }
    }
}

void to_json(json::Writer& w, const MessageOrderIdentity& identity) {
    w.begin_object();
    with_record(identity, [&](std::string_view name, const auto& record, const auto& payload) {
        w.key(name);
        json::write_record(w, record, payload);
    });
    w.end_object();
}

// Reads into a local first, because a failed read must not touch `out` and the stored list may be
// unsorted until `create` has handled it.
json::ReadStatus from_json(const json::Value& v, RoutedMessageOrderProvenance& out) {
    RoutedMessageOrderProvenance read;
    if (auto s = json::read_record(v, kProvenance, read); !s) return s;
    out = RoutedMessageOrderProvenance::create(std::move(read.covered_target_point_ids), read.priority_weight);
    return {};
}

// Writes the list as it stands; a provenance filled in without `create` is not sorted on the way
// out.
void to_json(json::Writer& w, const RoutedMessageOrderProvenance& provenance) {
    json::write_record(w, kProvenance, provenance);
}

// Shows the plain variant name from the name table, since the record's own name is the longer one
// meant for reading errors.
std::string debug_text(const MessageOrderIdentity& identity) {
    return with_record(identity, [](std::string_view name, const auto& record, const auto& payload) {
        return stored::debug_record(name, record, payload);
    });
}

std::string debug_text(const RoutedMessageOrderProvenance& provenance) {
    // The name is given explicitly because the record carries that of the reading mirror.
    return stored::debug_record("RoutedMessageOrderProvenance", kProvenance, provenance);
}

std::string debug_text(const MessageOrderIdentityEntry& entry) { return stored::debug_record(kEntry, entry); }

}  // namespace lib_model::message_sorting

std::size_t std::hash<lib_model::message_sorting::MessageOrderIdentity>::operator()(
    const lib_model::message_sorting::MessageOrderIdentity& identity) const noexcept {
    using I = lib_model::message_sorting::MessageOrderIdentity;
    // Starting from the variant index separates a DirAuto and a NavAuto that cover the same
    // points. With empty lists the former hashes to 0 and the latter to the constant itself.
    std::size_t h = identity.kind().index() * 0x9E3779B97F4A7C15ull;
    auto mix = [&h](const lib_utils::Uuid& id) {
        // Each step folds in the running value, so the result depends on the order of the ids.
        // That agrees with equality because covered lists are kept in normal form; hashing an
        // unsorted list would give equal sets of points different hashes.
        h ^= std::hash<lib_utils::Uuid>{}(id) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    };
    std::visit(lib_utils::overloaded{
                   [&](const I::DirAuto& d) {
                       for (const auto& id : d.covered_target_point_ids) mix(id.uuid());
                   },
                   [&](const I::NavAuto& n) {
                       for (const auto& id : n.covered_target_point_ids) mix(id.uuid());
                   },
                   [&](const I::IdAuto& i) { mix(i.target_point_id.uuid()); },
                   [&](const I::Manual& m) { mix(m.sign_msg_key.uuid()); },
               },
               identity.kind());
    return h;
}
