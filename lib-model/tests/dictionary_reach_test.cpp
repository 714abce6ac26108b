// Refreshing sign messages after edits of the destination dictionary and of the
// destinations bound to target points (lib_model/commands/dictionary_refresh.hpp): a
// batch of such edits owes a refresh of the signs they reach and nothing more, and after
// every edit, undo and redo the messages equal those a whole regeneration makes of the
// same model (message keys aside: they are random). Automatic updating is on, the
// regeneration runs without delay, and each step waits until no regeneration it asked
// for is left.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "generation_fixtures.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/commands/dictionary_edits/membership.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undo_manager.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/testing/wait.hpp"

namespace dictionary_reach_test {

namespace {

namespace cmd = lib_model::commands;
namespace edits = lib_model::commands::dictionary_edits;
namespace ddc = lib_model::dest_dict::commands;
using cmd::ModelHandle;
using cmd::UserSettings;
using cmd::model::ModelCmd;
using generation_fixtures::TestProject;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::SignTypeKey;
using lib_model::graph::NodeIndex;
using lib_model::model::Model;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::Direction;
using lib_model::sign::sign_type::FaceMessageCapacity;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgNavAuto;
using lib_model::sign_msg::SignMsgType;
namespace dd = lib_model::dest_dict::model;

// Both tests pass this to every perform, undo and redo, so a change to the dictionary asks for its
// own refresh and the tests need only wait for it.
const UserSettings kAutomatic{.auto_update_sign_msgs = true};

// No regeneration asked for is left: none pending, scheduled or running.
bool regenerations_done(const ModelHandle& model) {
    // Both reads last for this one call, so a wait that polls the function holds neither of them
    // between its tries.
    const auto project = model.read();
    const auto state = project->debouncer->signmsg_regen.read();
    // The three flags come from one read of the state. Reading them one by one could miss a
    // request that moves from one stage to the next in between.
    return !state->pending && !state->scheduled && !state->running;
}

// Each sign's messages in their debug forms (which leave the keys out), sorted.
using MessagesBySign = std::map<SignKey, std::vector<std::string>>;

MessagesBySign messages_by_sign(const Model& model) {
    MessagesBySign by_sign;
    // Indexing gives every sign an entry, empty if it has no messages. Two maps made from the same
    // signs then have the same keys, and a sign that lost all its messages shows up as an empty
    // list instead of being absent.
    for (const auto& [key, sign] : model.signs) by_sign[key];
    for (const auto& [key, message] : model.sign_messages) by_sign[message.sfk().sign].push_back(debug_text(message));
    // Keys differ between a refreshed model and a regenerated one, so the order in which messages
    // are met says nothing. Sorting removes it, while the vector keeps duplicates: two equal
    // messages on one side and one on the other still count as a difference.
    for (auto& [sign, messages] : by_sign) std::sort(messages.begin(), messages.end());
    return by_sign;
}

// Each sign's automatic message keys.
std::map<SignKey, std::set<SignMsgKey>> automatic_keys(const ModelHandle& model) {
    std::map<SignKey, std::set<SignMsgKey>> keys;
    const auto project = model.read();
    for (const auto& [key, message] : project->sign_messages) {
        // A sign without automatic messages gets no entry, so a caller must take a missing entry
        // for an empty set, as regenerated_since does. Comparing the sets of two moments tells
        // whether a sign's messages were made again, because a regenerated message gets a new key.
        if (message.is_automatic()) keys[message.sfk().sign].insert(key);
    }
    return keys;
}

// The messages a whole regeneration makes of a copy of the model as it is.
MessagesBySign wholly_regenerated(const ModelHandle& model) {
    // The copy goes through JSON text, so generating in it leaves the tested model alone. The read
    // ends with the block below, before the parsing and the generation, which need nothing more
    // from the handle.
    std::string text;
    {
        const auto project = model.read();
        auto written = lib_utils::json::to_text(*project);
        if (!written) ADD_FAILURE() << written.error().message;
        // If writing failed, the text is empty and the parsing below is left to report that there
        // is no model.
        text = written.value_or("");
    }
    auto copy = lib_utils::json::from_text<Model>(text);
    if (!copy) {
        ADD_FAILURE() << copy.error().message;
        // An empty result differs from the messages of any model that has signs, so the caller's
        // comparison fails too, after the error recorded here.
        return {};
    }
    // The generation works on the copy in place. If it fails, the failure is recorded and the
    // copy's messages are returned as they then stand.
    if (auto done = lib_model::model::signmsg_generate_all_result(*copy, true, true, 1); !done) {
        ADD_FAILURE() << done.error().message;
    }
    return messages_by_sign(*copy);
}

// The signs whose messages differ, with both lists, for a failure's message.
std::string differences(const MessagesBySign& refreshed, const MessagesBySign& whole) {
    std::string out;
    // Walking one map is enough while both describe the same model, since messages_by_sign gives
    // each sign an entry in both. When the copy could not be made `whole` is empty and so is this
    // text; the failure recorded by wholly_regenerated then tells the cause.
    for (const auto& [sign, messages] : whole) {
        const auto found = refreshed.find(sign);
        if (found != refreshed.end() && found->second == messages) continue;
        out += fmt::format("sign {}\n  refreshed:\n", sign.uuid().to_string());
        // A sign missing from `refreshed` is printed with nothing under its first heading.
        if (found != refreshed.end()) {
            for (const std::string& m : found->second) out += "    " + m + "\n";
        }
        out += "  whole:\n";
        for (const std::string& m : messages) out += "    " + m + "\n";
    }
    return out;
}

// Expects the messages to be those of a whole regeneration, and the flag to say so.
void expect_as_wholly_regenerated(const ModelHandle& model) {
    // Call this once regenerations_done holds: before that the flag may still be set and the
    // messages may be half way between two states.
    MessagesBySign refreshed;
    {
        const auto project = model.read();
        // Messages and flag are taken under one read, so they describe the same moment. The read
        // ends before wholly_regenerated reads the model itself.
        refreshed = messages_by_sign(*project);
        EXPECT_FALSE(project->sign_msgs_state_dirty);
    }
    const MessagesBySign whole = wholly_regenerated(model);
    // A plain truth check with its own text prints just the signs that differ, where an equality
    // check would print both maps whole. The text is built only when the check fails.
    EXPECT_TRUE(refreshed == whole) << differences(refreshed, whole);
}

// The random choices of one run.
class Dice {
public:
    // All draws come from one generator in turn, so a draw that is added, dropped or moved changes
    // what every later one yields for the same seed.
    explicit Dice(std::uint32_t seed) : rng_(seed) {}
    // Both bounds are included. With lo greater than hi the distribution is undefined, so callers
    // must pass them in order.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The draw runs from 1 to 100, so chance(35) holds for 1 to 35, chance(0) for nothing and
    // chance(100) for everything.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <class T>
    const T& one_of(const std::vector<T>& values) {
        // The vector must not be empty: its size less one would be -1, an upper bound below the
        // lower one. The result refers into the vector, which has to outlive it.
        return values[static_cast<std::size_t>(pick(0, static_cast<int>(values.size()) - 1))];
    }
    lib_utils::Uuid uuid() {
        // Clears the four version bits and sets them to 4, as a random UUID requires: lowest 16
        // bits of 0xABCD become 0x0BCD and then 0x4BCD. Drawing keys here, instead of asking for
        // new random ones, ties them to the seed.
        const std::uint64_t high = (rng_() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x4000ull;
        // The two top bits become 10, the variant of standard UUIDs: a top byte of 0xFF is masked
        // to 0x3F and ends as 0xBF.
        const std::uint64_t low = (rng_() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
        return lib_utils::Uuid::from_u64_pair(high, low);
    }
    std::optional<float> signing_distance() {
        // No distance in 35 of 100 cases, otherwise a whole number of metres from 4 to 30. With
        // points 6 m apart, a limit of 4 falls short of the nearest neighbour and one of 30 spans
        // several of them.
        if (chance(35)) return std::nullopt;
        return static_cast<float>(pick(4, 30));
    }

private:
    std::mt19937_64 rng_;
};

// A project on three levels: each a grid of 5 × 4 path points 6 m apart (decision,
// target and plain points drawn at random), grid neighbours joined; a segment from a
// decision point of each level to a target point of the next, and a plain one between
// two plain points. A destination bound to most target points (weights, signing
// distances of 4 to 30 m or none) and a few bound to none; groups of random members
// (weights, signing and expansion distances, some inactive, some with an ambiguity
// override) and a hierarchy row between two of them. One or two direction signs at
// most decision points, a navigation sign at some, identification signs at a few
// target points; every message generated, then a user's override on some automatic
// messages and a manual message naming a destination on some faces, and every message
// generated again.
Model generated_project(std::uint32_t seed) {
    Dice dice(seed);
    TestProject p;
    std::vector<LevelKey> levels;
    for (int l = 0; l < 3; ++l) {
        levels.push_back(LevelKey(dice.uuid()));
        p.model.levels.insert_with_key(levels.back(),
                                       lib_model::level::levels::Level::new_level(
                                           fmt::format("L{}", l), fmt::format("Level {}", l),
                                           lib_model::units::LengthUnit::Meter, static_cast<float>(l) * 4.0f));
    }
    std::vector<std::vector<NodeIndex>> grid(levels.size());
    std::vector<NodeIndex> decision_points;
    std::vector<NodeIndex> targets;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // One draw decides the kind: 0 to 34 a decision point, 35 to 69 a target point, 70
                // to 99 a plain one, so 35, 35 and 30 percent.
                const int k = dice.pick(0, 99);
                const PathPointKind kind = k < 35   ? PathPointKind::DecisionPoint
                                           : k < 70 ? PathPointKind::TargetPoint
                                                    : PathPointKind::PathPoint;
                const NodeIndex n = p.point({static_cast<float>(x) * 6.0f, static_cast<float>(y) * 6.0f}, kind,
                                            levels[l], PathPointId(dice.uuid()));
                p.at(n).only_keep_best_route_per_target = dice.chance(50);
                p.at(n).first_hop_consistency_aggregation_guard = dice.chance(30);
                // Points are stored row by row, so the one at column x and row y has index y * 5 +
                // x: column 2 of row 3 is 17. The joins below rely on this order.
                grid[l].push_back(n);
                if (kind == PathPointKind::DecisionPoint) decision_points.push_back(n);
                if (kind == PathPointKind::TargetPoint) targets.push_back(n);
            }
        }
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const NodeIndex n = grid[l][static_cast<std::size_t>(y * 5 + x)];
                // Each neighbour is joined with a chance of 85 percent, so some routes need a
                // detour and a point may end up cut off. The bound on x matters: from column 4 the
                // next index is the first point of the following row.
                if (x < 4 && dice.chance(85)) {
                    p.join(n, grid[l][static_cast<std::size_t>(y * 5 + x + 1)], 1.0f, PathSegmentId(dice.uuid()));
                }
                // Adding 5 gives the same column one row on. From row 3 that would run past the 20
                // points of the level, hence the bound.
                if (y < 3 && dice.chance(85)) {
                    p.join(n, grid[l][static_cast<std::size_t>(y * 5 + x + 5)], 1.0f, PathSegmentId(dice.uuid()));
                }
            }
        }
    }
    // Between the levels: a decision point straight onto a target point of the next
    // level, and two plain points.
    for (std::size_t l = 0; l + 1 < levels.size(); ++l) {
        // Draws a point of the given kind on a level, or gives nothing if the level has none. The
        // kinds are random, so a level can lack one, and one_of must not see an empty list.
        const auto of_kind = [&](std::size_t level, PathPointKind kind) -> std::optional<NodeIndex> {
            std::vector<NodeIndex> found;
            for (const NodeIndex n : grid[level]) {
                if (p.at(n).kind == kind) found.push_back(n);
            }
            if (found.empty()) return std::nullopt;
            return dice.one_of(found);
        };
        const auto from = of_kind(l, PathPointKind::DecisionPoint);
        const auto to = of_kind(l + 1, PathPointKind::TargetPoint);
        // This join and the plain one below are the only segments between levels; either is left
        // out when one of its ends was not found.
        if (from && to) p.join(*from, *to, 1.0f, PathSegmentId(dice.uuid()));
        const auto a = of_kind(l, PathPointKind::PathPoint);
        const auto b = of_kind(l + 1, PathPointKind::PathPoint);
        if (a && b) p.join(*a, *b, 1.0f, PathSegmentId(dice.uuid()));
    }

    // The dictionary.
    std::vector<DestinationId> destinations;
    for (const NodeIndex t : targets) {
        // About 15 percent of the target points stay unbound, so that later edits also meet
        // targets without a destination.
        if (dice.chance(15)) continue;
        dd::Destination d;
        d.id = DestinationId(dice.uuid());
        // With 30 numbers to draw from, several destinations may carry the same text.
        d.msg.text = fmt::format("Room {}", dice.pick(1, 30));
        d.weight = static_cast<std::uint32_t>(dice.pick(1, 100));
        d.signing_distance_m = dice.signing_distance();
        // The destination takes its target's level, because the model refuses a binding across
        // levels.
        d.level_key = p.at(t).level_key;
        destinations.push_back(p.model.destination_dictionary_mut().insert_destination(d));
        p.at(t).destination_id = destinations.back();
    }
    // The spares are bound to no target, which gives the binding edits something to pick. They
    // also keep `destinations` from being empty when no target was drawn, as the manual messages
    // below require.
    for (int i = 0; i < 3; ++i) {
        dd::Destination d;
        d.id = DestinationId(dice.uuid());
        d.msg.text = fmt::format("Spare {}", i);
        d.weight = static_cast<std::uint32_t>(dice.pick(1, 100));
        destinations.push_back(p.model.destination_dictionary_mut().insert_destination(d));
    }
    std::vector<DestinationGroupId> groups;
    // The count is drawn once, and there are at least two groups, so the hierarchy row added below
    // joins two different ones.
    for (int g = dice.pick(2, 4); g > 0; --g) {
        dd::DestinationGroup group;
        group.id = DestinationGroupId(dice.uuid());
        group.msg.text = fmt::format("Wing {}", dice.pick(1, 9));
        group.weight = static_cast<std::uint32_t>(dice.pick(1, 100));
        if (dice.chance(30)) group.signing_distance_m = static_cast<float>(dice.pick(6, 30));
        if (dice.chance(30)) group.expand_distance_m = static_cast<float>(dice.pick(3, 12));
        group.is_active = dice.chance(85);
        if (dice.chance(25)) {
            group.expand_on_ambiguity_override =
                dice.chance(50) ? dd::AmbiguityOverride::Collapse : dd::AmbiguityOverride::Expand;
        }
        groups.push_back(p.model.destination_dictionary_mut().insert_group(group));
        for (const DestinationId& d : destinations) {
            // The group is inserted before the rows that name it. Each destination joins with a
            // chance of 30 percent, so it may belong to several groups or to none, and a group may
            // stay empty.
            if (dice.chance(30)) p.model.destination_dictionary_mut().add_membership({groups.back(), d});
        }
    }
    p.model.destination_dictionary_mut().add_hierarchy_override(
        {groups.front(), dd::DestinationNodeRef::group(groups.back())});

    // Signs.
    const SignTypeKey flat = p.flat_type(SignCategory::Direction,
                                         {{Direction::Forward, Direction::Left, Direction::Right},
                                          {Direction::Forward, Direction::Left, Direction::Right}},
                                         FaceMessageCapacity{2, 1, 4});
    const SignTypeKey single = p.flat_type(
        SignCategory::Direction, {{Direction::Forward, Direction::Left, Direction::Right, Direction::Backward}},
        FaceMessageCapacity{3, 0, 3});
    const SignTypeKey navigation = p.flat_type(SignCategory::Navigation, {{}}, FaceMessageCapacity{3, 0, 3});
    const SignTypeKey identification = p.flat_type(SignCategory::Identification, {{}});
    const auto place = [&](const SignTypeKey& type, SignCategory category, NodeIndex at) {
        // The angle is a number of quarter turns: a draw of 3 gives about 4.712 radians, or 270
        // degrees.
        const SignKey key = p.sign(type, category, at, static_cast<float>(dice.pick(0, 3)) * 1.5707964f,
                                   std::nullopt, SignKey(dice.uuid()));
        // The sign's own level has to be set to that of its point here, after the sign is made.
        p.model.signs.get_mut(key)->id.lk = p.at(at).level_key;
    };
    for (const NodeIndex dp : decision_points) {
        // The three placements are drawn independently. A point gets two direction signs in 0.80 ×
        // 0.25 = 20 percent of cases and none in 0.20 × 0.75 = 15 percent.
        if (dice.chance(80)) place(dice.chance(60) ? flat : single, SignCategory::Direction, dp);
        if (dice.chance(25)) place(single, SignCategory::Direction, dp);
        if (dice.chance(20)) place(navigation, SignCategory::Navigation, dp);
    }
    for (const NodeIndex t : targets) {
        if (dice.chance(15)) place(identification, SignCategory::Identification, t);
    }
    // The first generation provides the automatic messages that the overrides below are put on.
    if (auto done = lib_model::model::signmsg_generate_all(p.model, true, true); !done) {
        ADD_FAILURE() << done.error().message;
    }
    // The users' overrides, and manual messages naming destinations.
    std::vector<SignMsgKey> automatic;
    // The keys are gathered first, so the loop below does not modify the map while walking it.
    for (const auto& [key, message] : p.model.sign_messages) {
        if (message.is<SignMsgDirAuto>() || message.is<SignMsgNavAuto>()) automatic.push_back(key);
    }
    for (const SignMsgKey& key : automatic) {
        if (!dice.chance(10)) continue;
        const bool value = dice.chance(50);
        // A message holds one of the two kinds, so one of the two lines inside takes effect.
        p.model.sign_messages.modify(key, [&](SignMsgType& message) {
            if (auto* d = message.get_if<SignMsgDirAuto>()) d->manual_selected_override = value;
            if (auto* n = message.get_if<SignMsgNavAuto>()) n->manual_selected_override = value;
        });
    }
    for (const auto& [key, sign] : p.model.signs) {
        // The category is tested first, so an identification sign uses up no draw.
        if (sign.id.category == SignCategory::Identification || !dice.chance(15)) continue;
        SignMsgManual manual;
        // The manual message goes on the sign's first face, so each sign placed here must have at
        // least one.
        manual.sfk = {key, sign.faces.front().face_idx};
        manual.source = dd::DestinationNodeRef::destination(dice.one_of(destinations));
        manual.selected = true;
        p.model.sign_messages.insert(SignMsgKey(dice.uuid()), SignMsgType{manual});
    }
    // The messages brought up to date with those.
    if (auto done = lib_model::model::signmsg_generate_all(p.model, true, true); !done) {
        ADD_FAILURE() << done.error().message;
    }
    p.model.debouncer->delay = std::chrono::nanoseconds(0);
    // The model is a member of a local object, which a return statement copies unless told to move
    // it.
    return std::move(p.model);
}

// The edits a view of the dictionary or of the plan would send, drawn at random from the
// model as it is.
class RandomEdits {
public:
    // The edits have their own dice, apart from those that built the project. The test draws its
    // choice of undo, redo or edit from them too, so one stream decides the whole run.
    explicit RandomEdits(std::uint32_t seed) : dice_(seed) {}
    Dice& dice() { return dice_; }

    // An edit, or none when the one drawn finds nothing to act on.
    std::optional<ModelCmd> next(const Model& model) {
        const auto& dictionary = model.destination_dictionary;
        // The records are copied into vectors because one_of picks by index. References to the
        // drawn entries stay valid until the command is built.
        std::vector<std::pair<DestinationId, dd::Destination>> destinations(dictionary.destinations.begin(),
                                                                            dictionary.destinations.end());
        std::vector<std::pair<DestinationGroupId, dd::DestinationGroup>> groups(dictionary.groups.begin(),
                                                                                dictionary.groups.end());
        std::vector<std::pair<PathPointId, std::optional<DestinationId>>> targets;
        std::set<DestinationId> bound;
        for (const auto& [index, point] : model.paths.nodes()) {
            if (point.kind != PathPointKind::TargetPoint) continue;
            targets.emplace_back(point.id, point.destination_id);
            if (point.destination_id) bound.insert(*point.destination_id);
        }
        // Sorted by point id, so that the draw does not depend on the order in which the graph
        // lists its nodes.
        std::sort(targets.begin(), targets.end());
        // Deletions can empty the dictionary during a run, and one_of needs at least one value in
        // each list.
        if (destinations.empty() || groups.empty() || targets.empty()) return std::nullopt;
        // A destination, a group and a target point are drawn whatever the edit turns out to be;
        // each case uses what it needs.
        const auto& [id, record] = dice_.one_of(destinations);
        const auto& [group_id, group] = dice_.one_of(groups);
        const auto& [point, binding] = dice_.one_of(targets);
        // The numbers 0 to 13 pick one case each, while 14 and 15 both go to the default: batches
        // of several edits make up 2 of 16 draws.
        switch (dice_.pick(0, 15)) {
            case 0:
                return edits::update_destination_weight_cmd(id, record, static_cast<std::uint32_t>(dice_.pick(1, 100)));
            case 1:
                return edits::update_destination_message_atom_cmd(id, record, edits::MessageSlot::Msg,
                                                                  fmt::format("Room {}", dice_.pick(1, 30)),
                                                                  dd::MessageAtomMode::Text);
            case 2:
                return edits::update_destination_signing_distance_cmd(id, record, dice_.signing_distance());
            case 3: {
                // The command takes a list of ids with their records, hence an array of one. The
                // activity is flipped, so the edit does change the record.
                const std::pair<DestinationId, dd::Destination> one[] = {{id, record}};
                return edits::set_destinations_active_cmd(one, !record.is_active);
            }
            case 4: {
                const DestinationId ids[] = {id};
                // The command is built from the impact found in the model as it is now, so it
                // should be performed before anything else changes the model, as the test does.
                return edits::build_delete_destinations_cmd(
                    edits::collect_destination_selection_impact(model, ids, {}, false));
            }
            case 5: {
                dd::Destination made;
                made.id = DestinationId(dice_.uuid());
                made.msg.text = "New room";
                made.weight = static_cast<std::uint32_t>(dice_.pick(1, 100));
                made.signing_distance_m = dice_.signing_distance();
                // Half of the new destinations stay unbound; the others are bound to the drawn
                // point, whose present binding is passed along.
                if (dice_.chance(50)) return edits::build_create_destination_cmd(made);
                return edits::build_create_destination_and_bind_target_cmd(point, binding, PathPointKind::TargetPoint,
                                                                            made);
            }
            case 6: {
                std::vector<DestinationId> free;
                for (const auto& [d, r] : destinations) {
                    // Only destinations bound to no target are offered, so this edit does not bind
                    // one destination to two points. They may still belong to another level, in
                    // which case the model refuses the edit and the test counts the step as no
                    // change.
                    if (!bound.contains(d)) free.push_back(d);
                }
                if (free.empty()) return std::nullopt;
                return edits::build_bind_target_to_destination_cmd(point, binding, dice_.one_of(free),
                                                                   PathPointKind::TargetPoint);
            }
            case 7:
                return edits::build_unbind_target_destination_cmd(point, binding);
            case 8:
                return edits::update_group_weight_cmd(group_id, group, static_cast<std::uint32_t>(dice_.pick(1, 100)));
            case 9:
                return group_field_edit(group_id, group);
            case 10: {
                const dd::DestinationGroupMembership row{group_id, id};
                // The row is looked up first, so the edit removes a membership that exists and
                // adds one that does not.
                const bool member = std::find(dictionary.memberships.begin(), dictionary.memberships.end(), row) !=
                                    dictionary.memberships.end();
                return edits::build_props_editor_apply_cmd(
                    {}, {},
                    {member ? edits::DestinationGroupMembershipChange::remove(row)
                            : edits::DestinationGroupMembershipChange::add(row)});
            }
            case 11: {
                // The second group is drawn on its own and may be the same as the first. If the
                // model refuses such a row, the step counts as no change.
                const dd::DestinationHierarchyRow row{group_id,
                                                      dd::DestinationNodeRef::group(dice_.one_of(groups).first)};
                const bool listed = std::find(dictionary.hierarchy_overrides.begin(),
                                              dictionary.hierarchy_overrides.end(),
                                              row) != dictionary.hierarchy_overrides.end();
                ddc::DestinationHierarchyOverrideCmd change;
                if (listed) {
                    change.kind = ddc::DestinationHierarchyOverrideCmd::Remove{row};
                } else {
                    change.kind = ddc::DestinationHierarchyOverrideCmd::Add{row};
                }
                return edits::dictionary_batch("history-update-destination-hierarchy-override",
                                               {cmd::CompositeItem{change}});
            }
            case 12: {
                std::vector<DestinationId> members;
                // Each destination is picked with a chance of 25 percent, so the selection may be
                // empty.
                for (const auto& [d, r] : destinations) {
                    if (dice_.chance(25)) members.push_back(d);
                }
                auto made = edits::build_create_group_from_destination_selection_cmd(model, members);
                // Only the Created outcome carries a command; for any other the step is skipped.
                if (auto* created = made.get_if<edits::GroupCreationOutcome::Created>()) return created->command;
                return std::nullopt;
            }
            case 13: {
                const DestinationGroupId ids[] = {group_id};
                return edits::build_delete_groups_cmd(
                    edits::collect_destination_selection_impact(model, {}, ids, false),
                    edits::GroupDeleteScope::GroupOnly);
            }
            default: {
                // Several edits of records in one batch.
                std::vector<cmd::CompositeItem> items;
                for (int n = dice_.pick(2, 4); n > 0; --n) {
                    const auto& [other, other_record] = dice_.one_of(destinations);
                    // Each edit is built from the record as it stands before the batch. The same
                    // destination may be drawn twice, so a batch can hold two edits of one record.
                    const ModelCmd one =
                        dice_.chance(50)
                            ? edits::update_destination_weight_cmd(other, other_record,
                                                                   static_cast<std::uint32_t>(dice_.pick(1, 100)))
                            : edits::update_destination_signing_distance_cmd(other, other_record,
                                                                             dice_.signing_distance());
                    // Each builder returns a batch of its own; its items are taken out and joined
                    // into one flat batch. The pointer is used unchecked, so an edit added here
                    // must also be a dictionary batch.
                    const auto* listed = edits::dictionary_batch_items(one);
                    items.insert(items.end(), listed->begin(), listed->end());
                }
                return edits::dictionary_batch("history-update-destination-dictionary", std::move(items));
            }
        }
    }

private:
    // One of a group's other fields changed: signing or expansion distance, main message,
    // active.
    std::optional<ModelCmd> group_field_edit(const DestinationGroupId& id, const dd::DestinationGroup& group) {
        switch (dice_.pick(0, 3)) {
            // The limit may be drawn as none, which takes it off the group, while the expansion
            // distance below is always given a value from 2 to 14.
            case 0: return edits::update_group_signing_distance_cmd(id, group, dice_.signing_distance());
            case 1: return edits::update_group_expand_distance_cmd(id, group, static_cast<float>(dice_.pick(2, 14)));
            case 2:
                return edits::update_group_message_atom_cmd(id, group, edits::MessageSlot::Msg,
                                                            fmt::format("Wing {}", dice_.pick(1, 9)),
                                                            dd::MessageAtomMode::Text);
            default: {
                const std::pair<DestinationGroupId, dd::DestinationGroup> one[] = {{id, group}};
                return edits::set_groups_active_cmd(one, !group.is_active);
            }
        }
    }

    Dice dice_;
};

// Three levels, each with a target point bound to its own destination (a, b, c, none
// with a signing distance) and two decision points with a direction sign each: on
// level a 6 and 12 m along a corridor from the target ("a6", "a12"), on b and c 6 m
// either side of it ("b east", "b west", ...). A group without members. Every message
// generated, the regeneration without delay.
struct ThreeWings {
    DestinationId a, b, c;
    DestinationGroupId group;
    PathPointId target_a;
    std::map<SignKey, std::string> names;
    ModelHandle model;

    // The handle starts on an empty model because it must hold something while the wings are built
    // in a TestProject; the finished model replaces it at the end.
    ThreeWings() : model(ModelHandle::make(Model{})) {
        TestProject p;
        const SignTypeKey type = p.flat_type(
            SignCategory::Direction, {{Direction::Forward, Direction::Left, Direction::Right, Direction::Backward}});
        // The wing's target, and its decision points at `x` along the corridor, named.
        const auto wing = [&](const std::string& name, DestinationId& destination,
                              std::vector<std::pair<float, std::string>> at) {
            // Each wing has a level of its own and is joined to no other, so no path leads from
            // one wing's signs to another wing's target.
            const LevelKey level = LevelKey::new_v4();
            destination = p.destination(10, std::nullopt, name);
            const NodeIndex target = p.point({0, 0}, PathPointKind::TargetPoint, level);
            p.at(target).destination_id = destination;
            NodeIndex east = target;
            NodeIndex west = target;
            for (const auto& [x, sign_name] : at) {
                const NodeIndex dp = p.point({x, 0}, PathPointKind::DecisionPoint, level);
                // Each side keeps its last point, and a new one is joined to that. Wing a gets
                // target, 6 and 12 in a row, so its far sign is 12 m away through the near point;
                // wing b gets 6 and -6, each joined to the target. Points on one side must
                // therefore be listed from the target outwards.
                NodeIndex& from = x > 0 ? east : west;
                p.join(from, dp);
                from = dp;
                const SignKey sign = p.sign(type, SignCategory::Direction, dp);
                p.model.signs.get_mut(sign)->id.lk = level;
                names[sign] = sign_name;
            }
            return target;
        };
        // The unbinding edit names its point by id, so the node index is turned into one while the
        // project is still here.
        target_a = p.id(wing("a", a, {{6.0f, "a6"}, {12.0f, "a12"}}));
        wing("b", b, {{6.0f, "b east"}, {-6.0f, "b west"}});
        wing("c", c, {{6.0f, "c east"}, {-6.0f, "c west"}});
        group = p.group({});
        if (auto done = lib_model::model::signmsg_generate_all(p.model, true, true); !done) {
            ADD_FAILURE() << done.error().message;
        }
        p.model.debouncer->delay = std::chrono::nanoseconds(0);
        model = ModelHandle::make(std::move(p.model));
    }

    const dd::Destination& record(const DestinationId& id) const {
        // The id must be in the dictionary, or `at` throws. The reference outlasts the read that
        // gave it, so use it at once to build a command, before the model changes.
        return model.read()->destination_dictionary.destinations.at(id);
    }
    const dd::DestinationGroup& group_record() const { return model.read()->destination_dictionary.groups.at(group); }

    // The names of the signs whose automatic messages were made again since `before`
    // (a sign without any, before and now, counts as left alone).
    std::set<std::string> regenerated_since(const std::map<SignKey, std::set<SignMsgKey>>& before) const {
        std::set<std::string> regenerated;
        auto now = automatic_keys(model);
        for (const auto& [sign, name] : names) {
            const auto was = before.find(sign);
            // Any change of the key set counts: new keys, first messages on a sign that had none,
            // or all of them gone. Indexing `now` gives an empty set for a missing sign, so empty
            // before and empty now compare equal.
            if ((was == before.end() ? std::set<SignMsgKey>{} : was->second) != now[sign]) regenerated.insert(name);
        }
        return regenerated;
    }
};

TEST(DictionaryEditRefresh, ABatchRefreshesTheSignsItsEditsReach) {
    using Edit = std::function<ModelCmd(const ThreeWings&)>;
    struct Case {
        const char* name;
        std::optional<Edit> before;  // made first, its refresh awaited
        Edit edit;
        std::set<std::string> regenerated;
    };
    // Takes a plain function pointer, so the lambdas passed in must capture nothing. The returned
    // edit calls it later, once the wings exist.
    const auto add_to_group = [](std::vector<DestinationId> (*members)(const ThreeWings&)) {
        return [members](const ThreeWings& w) {
            std::vector<edits::DestinationGroupMembershipChange> changes;
            for (const DestinationId& d : members(w)) {
                changes.push_back(edits::DestinationGroupMembershipChange::add({w.group, d}));
            }
            return *edits::build_props_editor_apply_cmd({}, {}, std::move(changes));
        };
    };
    // The distances decide the expected sets. Limiting a to 8 m touches both signs, since a12 at
    // 12 m loses a destination it had; going from 8 to 9 m touches a6 alone, as 12 m lies beyond
    // both limits. One wing is 2 of 6 signs, below half, so just those are refreshed; two wings
    // are 4 of 6, so the c signs are made again too.
    const Case cases[] = {
        {"a's text: planning reads no text", std::nullopt,
         [](const ThreeWings& w) {
             return edits::update_destination_message_atom_cmd(w.a, w.record(w.a), edits::MessageSlot::Msg, "Atrium",
                                                               dd::MessageAtomMode::Text);
         },
         {}},
        {"a switched off: planning reads no destination's activity", std::nullopt,
         [](const ThreeWings& w) {
             const std::pair<DestinationId, dd::Destination> one[] = {{w.a, w.record(w.a)}};
             return *edits::set_destinations_active_cmd(one, false);
         },
         {}},
        {"a's weight: its wing", std::nullopt,
         [](const ThreeWings& w) { return edits::update_destination_weight_cmd(w.a, w.record(w.a), 90); },
         {"a6", "a12"}},
        {"b's weight: its wing", std::nullopt,
         [](const ThreeWings& w) { return edits::update_destination_weight_cmd(w.b, w.record(w.b), 90); },
         {"b east", "b west"}},
        {"a limited to 8 m: everything it reached before", std::nullopt,
         [](const ThreeWings& w) { return edits::update_destination_signing_distance_cmd(w.a, w.record(w.a), 8.0f); },
         {"a6", "a12"}},
        {"a's limit from 8 to 9 m: the points within 9 m",
         [](const ThreeWings& w) { return edits::update_destination_signing_distance_cmd(w.a, w.record(w.a), 8.0f); },
         [](const ThreeWings& w) { return edits::update_destination_signing_distance_cmd(w.a, w.record(w.a), 9.0f); },
         {"a6"}},
        {"a's limit from 8 m to none: the points it brings in",
         [](const ThreeWings& w) { return edits::update_destination_signing_distance_cmd(w.a, w.record(w.a), 8.0f); },
         [](const ThreeWings& w) {
             // Under the 8 m limit a6 was reached and a12 was not. Without a limit both are, so
             // both must be made again.
             return edits::update_destination_signing_distance_cmd(w.a, w.record(w.a), std::nullopt);
         },
         {"a6", "a12"}},
        {"a's target unbound", std::nullopt,
         [](const ThreeWings& w) { return *edits::build_unbind_target_destination_cmd(w.target_a, w.a); },
         {"a6", "a12"}},
        {"a joins the group: a's wing", std::nullopt,
         add_to_group([](const ThreeWings& w) { return std::vector<DestinationId>{w.a}; }), {"a6", "a12"}},
        {"the group's weight while a is a member: a's wing",
         add_to_group([](const ThreeWings& w) { return std::vector<DestinationId>{w.a}; }),
         [](const ThreeWings& w) { return edits::update_group_weight_cmd(w.group, w.group_record(), 95); },
         {"a6", "a12"}},
        {"a and b join the group: half of the signs or more, all of them refreshed", std::nullopt,
         add_to_group([](const ThreeWings& w) { return std::vector<DestinationId>{w.a, w.b}; }),
         {"a6", "a12", "b east", "b west", "c east", "c west"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New wings and a new history for each case, so no case sees the edits or keys of another.
        ThreeWings wings;
        cmd::UndoManager history;
        if (c.before) {
            ASSERT_TRUE(history.perform(cmd::boxed((*c.before)(wings)), wings.model, kAutomatic).has_value());
            // The first edit's refresh must be over before the keys are taken, or its new keys
            // would be put down to the edit under test.
            ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return regenerations_done(wings.model); }));
        }
        const auto keys = automatic_keys(wings.model);
        ASSERT_TRUE(history.perform(cmd::boxed(c.edit(wings)), wings.model, kAutomatic).has_value());
        ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return regenerations_done(wings.model); }));
        // The two checks complete each other: the keys show which signs were made again, and the
        // comparison after them shows that the signs left alone had nothing to update.
        EXPECT_EQ(wings.regenerated_since(keys), c.regenerated);
        expect_as_wholly_regenerated(wings.model);
    }
}

TEST(DictionaryEditRefresh, MessagesEqualAWholeRegenerationAfterEveryEditUndoAndRedo) {
    // Signs with automatic messages that a step left alone: their keys stayed.
    int signs_left_alone = 0;
    for (const std::uint32_t seed : {3u, 17u, 29u, 41u}) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const ModelHandle model = ModelHandle::make(generated_project(seed));
        cmd::UndoManager history;
        // The factor gives the edits another seed than the project has: 3 becomes 23757.
        RandomEdits random(seed * 7919u);
        for (int step = 0; step < 60; ++step) {
            const auto keys_before = automatic_keys(model);
            std::string what;
            // Whether the step changed the dictionary (or tried to: a refused edit changes
            // nothing, nor does an undo or redo with nothing to take back or make again).
            bool changed = false;
            // 1 to 15 is an undo, 16 to 25 a redo and the rest an edit: 15, 10 and 75 percent.
            const int roll = random.dice().pick(1, 100);
            if (roll <= 15) {
                what = "undo";
                // The stack must be looked at before the undo, which may take its last entry. An
                // undo with an empty stack still has to succeed, and the same goes for redo below.
                changed = !history.undo_stack().empty();
                ASSERT_TRUE(history.undo(model, kAutomatic).has_value());
            } else if (roll <= 25) {
                what = "redo";
                changed = !history.redo_stack().empty();
                ASSERT_TRUE(history.redo(model, kAutomatic).has_value());
            } else {
                std::optional<ModelCmd> edit;
                {
                    // The read ends with this block, before perform changes the same model.
                    const auto project = model.read();
                    edit = random.next(*project);
                }
                // Nothing was asked of the model, so there is nothing to wait for or compare.
                if (!edit) continue;
                // The text is taken now because the command is moved away in the next statement.
                what = debug_text(*edit);
                // The model refuses a binding to a destination of another level.
                changed = history.perform(cmd::boxed(std::move(*edit)), model, kAutomatic).has_value();
            }
            SCOPED_TRACE(fmt::format("step {}: {}", step, what));
            ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return regenerations_done(model); }));
            expect_as_wholly_regenerated(model);
            const auto keys_after = automatic_keys(model);
            for (const auto& [sign, keys] : keys_before) {
                const auto found = keys_after.find(sign);
                // A sign counts when its automatic messages kept exactly their keys. Steps that
                // changed nothing are left out, because they keep every key and would let the
                // final check pass even if each real edit regenerated the whole model.
                if (changed && found != keys_after.end() && found->second == keys) ++signs_left_alone;
            }
            // The run ends at the first failure, including those recorded inside the helpers,
            // since later steps would build on a model already known to be wrong and bury the step
            // that caused it.
            if (::testing::Test::HasFailure()) return;
        }
    }
    // A whole regeneration gives every automatic message a new key: the steps that
    // changed the dictionary refreshed only the signs they reached.
    EXPECT_GT(signs_left_alone, 0);
}

}  // namespace

}  // namespace dictionary_reach_test
