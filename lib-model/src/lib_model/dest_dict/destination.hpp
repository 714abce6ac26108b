#pragma once
// The two node records of the destination dictionary, `Destination` and
// `DestinationGroup`, with their small variant types `DestinationScope` and
// `AmbiguityOverride`. Plain values; the dictionary (dictionary.hpp) holds them.
//
// Stored forms: objects with every member written, in declaration order, absent
// optional values as null; a distance that is not finite is written as null. Reading:
// members in any order, unknown members skipped, "duplicate field `x`", every member
// optional (its default below; the array form of the values in declaration order
// with trailing values optional). `weight` must be a whole number 0..4294967295,
// distances any number or null, ids UUID text. `scope` is written "Global" and read
// "Global" or "global"; `expand_on_ambiguity_override` is "Collapse" or "Expand".
// Debug forms: "Destination { id: DestinationId(…), level_key: None, … }", the
// variants by name.

#include <cstdint>
#include <optional>
#include <string>

#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::dest_dict::model {

enum class DestinationScope : std::uint8_t { Global };

// A group's forced choice when its destinations are reached in different directions.
enum class AmbiguityOverride : std::uint8_t { Collapse, Expand };

inline constexpr std::uint32_t kDefaultNodeWeight = 50;

struct Destination {
    // The nil id means "not assigned yet"; inserting into the dictionary assigns one.
    DestinationId id;
    std::optional<LevelKey> level_key = std::nullopt;
    // The level's code as text (the CSV names a destination's level by it).
    std::optional<std::string> level_code = std::nullopt;
    MessageAtom msg;
    std::optional<MessageAtom> msg_1 = std::nullopt;
    std::optional<MessageAtom> msg_2 = std::nullopt;
    // Placement priority on a sign face: higher comes first.
    std::uint32_t weight = kDefaultNodeWeight;
    // Farthest distance from a decision point at which it is shown (absent: no limit).
    std::optional<float> signing_distance_m = std::nullopt;
    bool is_active = true;
    std::optional<DestinationScope> scope = std::nullopt;

    // The main message's shown text (`MessageAtom::main_message` of `msg`).
    [[nodiscard]] std::optional<std::string> display_text() const { return msg.main_message(); }
    // The main message's sort key (`MessageAtom::sort_key` of `msg`).
    [[nodiscard]] std::string sort_key() const { return msg.sort_key(); }

    bool operator==(const Destination&) const = default;
};

struct DestinationGroup {
    DestinationGroupId id;
    MessageAtom msg;
    std::optional<MessageAtom> msg_1;
    std::optional<MessageAtom> msg_2;
    std::uint32_t weight = kDefaultNodeWeight;
    std::optional<float> signing_distance_m;
    // Below this distance from a decision point the group stays expanded into its
    // members (absent: it collapses whenever it may).
    std::optional<float> expand_distance_m;
    // Absent: expanded automatically when its destinations lie in different
    // directions on one face; otherwise that choice, forced.
    std::optional<AmbiguityOverride> expand_on_ambiguity_override;
    bool is_active = true;
    std::optional<DestinationScope> scope;

    [[nodiscard]] std::optional<std::string> display_text() const { return msg.main_message(); }
    [[nodiscard]] std::string sort_key() const { return msg.sort_key(); }

    bool operator==(const DestinationGroup&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationScope& out);
void to_json(lib_utils::json::Writer& w, DestinationScope scope);
std::string debug_text(DestinationScope scope);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, AmbiguityOverride& out);
void to_json(lib_utils::json::Writer& w, AmbiguityOverride choice);
std::string debug_text(AmbiguityOverride choice);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, Destination& out);
void to_json(lib_utils::json::Writer& w, const Destination& destination);
std::string debug_text(const Destination& destination);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationGroup& out);
void to_json(lib_utils::json::Writer& w, const DestinationGroup& group);
std::string debug_text(const DestinationGroup& group);

}  // namespace lib_model::dest_dict::model
