/*
 * Converts the two node records and their variant types to and from JSON and to debug text. Each
 * record has one field table that its reader, writer and debug text share, so the three agree on
 * member names and order. The record writers add one step: a distance that is infinite or NaN is
 * replaced by an absent one on a copy before the table is applied, leaving the caller's record as
 * it was.
 */
#include "lib_model/dest_dict/destination.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::dest_dict::model {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// Both spellings are read, but the writer produces only the first.
constexpr std::array<std::string_view, 2> kScopeNamesRead{"Global", "global"};
// Indexed by the enumerator's value (Collapse is 0, Expand is 1), so the order here must follow
// the enum.
constexpr std::array<std::string_view, 2> kAmbiguityOverrideNames{"Collapse", "Expand"};

// The array form is read by position, so moving a line or inserting one in the middle changes what
// already stored arrays mean.
constexpr stored::Record kDestination{"Destination", [](auto& f, auto& d) {
    f("id", d.id, stored::kDefault);
    f("level_key", d.level_key, stored::kDefault);
    f("level_code", d.level_code, stored::kDefault);
    f("msg", d.msg, stored::kDefault);
    f("msg_1", d.msg_1, stored::kDefault);
    f("msg_2", d.msg_2, stored::kDefault);
    f("weight", d.weight, stored::kDefault);
    f("signing_distance_m", d.signing_distance_m, stored::kDefault);
    f("is_active", d.is_active, stored::kDefault);
    f("scope", d.scope, stored::kDefault);
}};

constexpr stored::Record kDestinationGroup{"DestinationGroup", [](auto& f, auto& g) {
    f("id", g.id, stored::kDefault);
    f("msg", g.msg, stored::kDefault);
    f("msg_1", g.msg_1, stored::kDefault);
    f("msg_2", g.msg_2, stored::kDefault);
    f("weight", g.weight, stored::kDefault);
    f("signing_distance_m", g.signing_distance_m, stored::kDefault);
    f("expand_distance_m", g.expand_distance_m, stored::kDefault);
    f("expand_on_ambiguity_override", g.expand_on_ambiguity_override, stored::kDefault);
    f("is_active", g.is_active, stored::kDefault);
    f("scope", g.scope, stored::kDefault);
}};

// A distance the writer can keep: absent or finite (anything else is written as null).
bool writable(const std::optional<float>& distance) { return !distance || std::isfinite(*distance); }

void drop_unwritable(std::optional<float>& distance) {
    if (!writable(distance)) distance.reset();
}

}  // namespace

// `out` is set only after both checks pass. Which spelling matched is not kept, as both mean the
// one enumerator.
json::ReadStatus from_json(const json::Value& v, DestinationScope& out) {
    auto variant = json::read_variant(v, kScopeNamesRead);
    if (!variant) return std::unexpected(std::move(variant).error());
    if (auto s = variant->unit(); !s) return s;
    out = DestinationScope::Global;
    return {};
}

// The argument is ignored because there is a single enumerator; a second one would need this, the
// debug text and the reader changed together.
void to_json(json::Writer& w, DestinationScope) { w.string("Global"); }

std::string debug_text(DestinationScope) { return "Global"; }

json::ReadStatus from_json(const json::Value& v, AmbiguityOverride& out) {
    return json::read_unit_variant(v, kAmbiguityOverrideNames, out);
}

void to_json(json::Writer& w, AmbiguityOverride choice) {
    json::write_unit_variant(w, kAmbiguityOverrideNames, choice);
}

std::string debug_text(AmbiguityOverride choice) {
    return std::string(kAmbiguityOverrideNames[static_cast<std::size_t>(choice)]);
}

json::ReadStatus from_json(const json::Value& v, Destination& out) { return json::read_record(v, kDestination, out); }

// The copy is made only for a distance that is not finite. Infinity is written as null and reads
// back as absent, so such a record does not compare equal after a round trip.
void to_json(json::Writer& w, const Destination& destination) {
    if (writable(destination.signing_distance_m)) {
        json::write_record(w, kDestination, destination);
        return;
    }
    Destination copy = destination;
    drop_unwritable(copy.signing_distance_m);
    json::write_record(w, kDestination, copy);
}

// Works on the record itself, so a distance that is not finite is not replaced here.
std::string debug_text(const Destination& destination) { return stored::debug_record(kDestination, destination); }

json::ReadStatus from_json(const json::Value& v, DestinationGroup& out) {
    return json::read_record(v, kDestinationGroup, out);
}

// One bad distance is enough to take the copy, and the other survives: 200 and NaN are written as
// 200 and null.
void to_json(json::Writer& w, const DestinationGroup& group) {
    if (writable(group.signing_distance_m) && writable(group.expand_distance_m)) {
        json::write_record(w, kDestinationGroup, group);
        return;
    }
    DestinationGroup copy = group;
    drop_unwritable(copy.signing_distance_m);
    drop_unwritable(copy.expand_distance_m);
    json::write_record(w, kDestinationGroup, copy);
}

std::string debug_text(const DestinationGroup& group) { return stored::debug_record(kDestinationGroup, group); }

}  // namespace lib_model::dest_dict::model
