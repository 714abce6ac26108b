// Target points and the destinations they stand for: binding a point to a destination
// (one target point per destination, on the destination's level), destinations made
// from the free-text names of older projects, and the one-time migration of those
// names into the dictionary when an older project is loaded.

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::model {
using dest_dict::model::Destination;
using dest_dict::model::MessageAtom;
using dest_dict::model::MessageAtomMode;
using lib_utils::fail;
using lib_utils::Result;
using path::PathPoint;
using path::PathPointKind;

namespace {

// Whether a target point other than `except` is bound to `destination`.
bool bound_elsewhere(const path::PathGraph& paths, const DestinationId& destination, const PathPointId& except) {
    for (const auto& node : paths.nodes()) {
        const PathPoint& p = node.weight;
        if (p.kind == PathPointKind::TargetPoint && p.id != except && p.destination_id == destination) return true;
    }
    return false;
}

void clear_name(PathPoint& point) { std::string().swap(point.name); }

Destination legacy_destination(const std::string& name, const std::optional<LevelKey>& level,
                               std::optional<std::string> level_code) {
    Destination d;
    d.level_key = level;
    d.level_code = std::move(level_code);
    d.msg = MessageAtom{MessageAtomMode::Text, name, std::nullopt};
    d.weight = 50;
    d.is_active = true;
    return d;
}

struct LegacyTargetDestination {
    std::string name;
    PathPointId id;
    LevelKey level_key;
    std::optional<DestinationId> destination_id;
};

struct LegacyManualDestination {
    std::string text;
    SignMsgKey key;
    std::optional<LevelKey> level_key;
};

}  // namespace

Result<std::optional<DestinationId>> Model::set_pathpoint_destination_id(const PathPointId& point,
                                                                        std::optional<DestinationId> destination) {
    auto index = pathpoint_index_by_id(point);
    if (!index) return std::unexpected(std::move(index).error());
    auto found = pathpoint_mut(*index);
    if (!found) return std::unexpected(std::move(found).error());
    PathPoint& p = **found;
    const level::levels::Level* level = levels.find(p.level_key);
    std::optional<std::string> level_code = level ? std::optional(level->code) : std::nullopt;

    Destination* record = nullptr;
    if (destination) {
        if (p.kind != PathPointKind::TargetPoint) return fail("Only TargetPoint can be bound to destination");
        // The record changes below when the binding is made.
        const auto it = destination_dictionary_mut().destinations.find(*destination);
        if (it == destination_dictionary.destinations.end()) {
            return fail("Destination {} not found", destination->uuid().to_string());
        }
        record = &it->second;
        if (record->level_key && *record->level_key != p.level_key) {
            return fail("Destination level must match target point level");
        }
        if (bound_elsewhere(paths, *destination, p.id)) {
            return fail("Destination is already bound to another target point");
        }
    }

    std::optional<DestinationId> previous = p.destination_id;
    p.destination_id = destination;
    // Binding gives a target point its name from the destination; clearing leaves the
    // point's own name alone.
    if (destination && p.kind == PathPointKind::TargetPoint) clear_name(p);
    if (record != nullptr) {
        record->level_key = p.level_key;
        record->level_code = std::move(level_code);
    }
    return previous;
}

std::optional<std::string> Model::legacy_destination_level_code(const std::optional<LevelKey>& level) const {
    if (!level) return std::nullopt;
    const level::levels::Level* found = levels.find(*level);
    if (found == nullptr) return std::nullopt;
    return found->code;
}

DestinationId Model::create_legacy_destination(const std::string& name, const std::optional<LevelKey>& level) {
    return destination_dictionary_mut().insert_destination(
        legacy_destination(name, level, legacy_destination_level_code(level)));
}

Result<bool> Model::migrate_legacy_v1_v2_destination_wiring_to_v3() {
    std::vector<LegacyTargetDestination> targets;
    for (const auto& node : paths.nodes()) {
        const PathPoint& p = node.weight;
        if (p.kind != PathPointKind::TargetPoint) continue;
        std::string name(lib_utils::text::trim_white_space(p.name));
        if (name.empty()) continue;
        targets.push_back({std::move(name), p.id, p.level_key, p.destination_id});
    }
    std::vector<LegacyManualDestination> manuals;
    for (const auto& [key, message] : sign_messages) {
        const auto* manual = message.get_if<sign_msg::SignMsgManual>();
        if (manual == nullptr || manual->source || !manual->legacy_text) continue;
        std::string text(lib_utils::text::trim_white_space(*manual->legacy_text));
        if (text.empty()) continue;
        manuals.push_back({std::move(text), key, sign_level_key(manual->sfk.sign)});
    }
    if (targets.empty() && manuals.empty()) return false;

    // The destinations bound to target points at each moment, and those the migration
    // has used or made: a manual message only takes a destination from that set.
    std::set<DestinationId> migrated;
    std::unordered_set<DestinationId> bound;
    for (const auto& node : paths.nodes()) {
        if (node.weight.kind == PathPointKind::TargetPoint && node.weight.destination_id) {
            migrated.insert(*node.weight.destination_id);
            bound.insert(*node.weight.destination_id);
        }
    }
    // Main message -> the destinations that show it, ascending by id. Only bound
    // destinations change during the migration (their level, and a missing main message),
    // and a bound destination is never reused, so the index only grows.
    std::unordered_map<std::string, std::set<DestinationId>> by_message;
    for (const auto& [id, d] : destination_dictionary.destinations) {
        if (auto main = d.msg.main_message()) by_message[std::move(*main)].insert(id);
    }
    const auto make = [&](const std::string& name, const LevelKey& level) {
        const DestinationId id = create_legacy_destination(name, level);
        by_message[name].insert(id);
        return id;
    };

    for (const LegacyTargetDestination& target : targets) {
        DestinationId use;
        if (target.destination_id) {
            use = *target.destination_id;
            std::optional<std::string> code = legacy_destination_level_code(target.level_key);
            auto it = destination_dictionary_mut().destinations.find(use);
            if (it == destination_dictionary.destinations.end()) {
                Destination recreated = legacy_destination(target.name, target.level_key, std::move(code));
                recreated.id = use;
                (void)destination_dictionary_mut().insert_destination(std::move(recreated));
                by_message[target.name].insert(use);
            } else {
                Destination& d = it->second;
                if (d.level_key != target.level_key) d.level_key = target.level_key;
                if (d.level_code != code) d.level_code = std::move(code);
                if (!d.msg.main_message()) {
                    d.msg = MessageAtom{MessageAtomMode::Text, target.name, std::nullopt};
                    by_message[target.name].insert(use);
                }
            }
        } else {
            // Reusable: the same main message (case counts), no other level, bound to no
            // target point; the smallest id.
            std::optional<DestinationId> reuse;
            if (auto found = by_message.find(target.name); found != by_message.end()) {
                for (const DestinationId& id : found->second) {
                    const Destination& d = destination_dictionary.destinations.at(id);
                    if (bound.contains(id) || (d.level_key && *d.level_key != target.level_key)) continue;
                    reuse = id;
                    break;
                }
            }
            use = reuse ? *reuse : make(target.name, target.level_key);
        }
        // Bind as `set_pathpoint_destination_id` does; its checks hold by construction
        // (a reused destination is on no other level and bound to no target point, a
        // made one is new), so its scan of every target point is left out.
        auto index = pathpoint_index_by_id(target.id);
        if (!index) return std::unexpected(std::move(index).error());
        PathPoint& point = *paths.node_weight(*index);
        clear_name(point);
        if (point.destination_id != use) {
            point.destination_id = use;
            Destination& d = destination_dictionary_mut().destinations.at(use);
            d.level_key = point.level_key;
            d.level_code = legacy_destination_level_code(point.level_key);
        }
        bound.insert(use);
        migrated.insert(use);
    }

    // (main message, level) -> the migrated destinations that match, ascending by id.
    std::map<std::pair<std::string, std::optional<LevelKey>>, std::set<DestinationId>> migrated_by_text;
    for (const DestinationId& id : migrated) {
        const Destination* d = destination_dictionary.find_destination(id);
        if (d == nullptr) continue;
        if (auto main = d->msg.main_message()) migrated_by_text[{std::move(*main), d->level_key}].insert(id);
    }
    for (const LegacyManualDestination& manual : manuals) {
        auto& candidates = migrated_by_text[{manual.text, manual.level_key}];
        if (candidates.empty()) candidates.insert(create_legacy_destination(manual.text, manual.level_key));
        const DestinationId use = *candidates.begin();
        (void)sign_messages.modify(manual.key, [&](sign_msg::SignMsgType& message) {
            if (auto* m = message.get_if<sign_msg::SignMsgManual>()) {
                m->source = DestinationNodeRef::destination(use);
                m->legacy_text.reset();
            }
        });
    }
    return true;
}

}  // namespace lib_model::model
