// Undo and redo as a property: random sequences of commands of every kind (path points,
// segments, splits, signs, types, levels, destination drops, names, units, layout
// batches, multi commands and model command batches, and in the later runs the
// dictionary's commands (destinations and groups created, removed and updated,
// memberships and hierarchy rows added and removed, ids nothing has among them) and
// manual message updates, and in the last two also the dictionary edits the editor and
// the plan build of several commands (deleting destinations, groups in each scope or a
// mixed selection, detaching manual messages, unbinding, binding a point or creating a
// destination for it, grouping, switching records active, weights and signing
// distances: one dictionary batch each, its items' inverses run as one undo)) run
// through the project, mixed with undo and redo: with automatic updating off, and with
// it on (no delay; the regeneration each step asks for is awaited before the next).
// Every undo and redo must give back the stored form recorded for that step of the
// history, and a command that fails must change nothing and leave both histories as
// they were. After every step no sign message may stand on a face its sign lacks. A few
// fixed seeds keep it repeatable; the run's own ids come from the seed, and the lists it
// picks from are sorted by what they hold, not by the model's random keys (with
// automatic updating on, the regeneration's threads make a run repeatable only in what
// it sends).
//
// Left out: re-enumeration and regeneration (their inverses run them again by design,
// they do not bring ids or automatic messages back). The stored forms are compared
// without the automatic messages (a sign that comes back has them made again, under
// fresh keys) and without the outdated flag of the messages (every edit and every undo
// marks them outdated). No undo or redo may be refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "../../lib-model/tests/undo_round_trip.hpp"
#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/commands/dictionary_edits/detach.hpp"
#include "lib_model/commands/dictionary_edits/membership.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_utils/overloaded.hpp"
#include "project_fixture.hpp"

namespace undo_property_test {

namespace {

using lib_geometry::Pos2;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::SignTypeKey;
using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::MultiCmd;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::level::levels::LevelPrototype;
using lib_model::path::PathPointKind;
using lib_model::units::LengthUnit;
using lib_model::dest_dict::commands::DestinationCmd;
using lib_model::dest_dict::commands::DestinationGroupCmd;
using lib_model::dest_dict::commands::DestinationHierarchyOverrideCmd;
using lib_model::dest_dict::commands::DestinationMembershipCmd;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationGroupMembership;
using lib_model::dest_dict::model::DestinationHierarchyRow;
using lib_model::dest_dict::model::DestinationNodeRef;
using project_fixture::Updating;

// What the test knows of the model before a step: enough to build commands a view
// would send.
struct Seen {
    struct Point {
        PathPointId id;
        Pos2 pos;
        PathPointKind kind = PathPointKind::PathPoint;
        LevelKey level;
        std::string name;
        std::string comment;
        std::optional<DestinationId> destination;
        bool best_route = false;
        bool guard = false;
        lib_geometry::Vec2 label;
    };
    struct Segment {
        PathSegmentId id;
        PathPointId first, second;
        Pos2 from, to;
        float weight = 1.0f;
    };
    struct Sign {
        SignKey key;
        SignTypeKey type;
        Pos2 pos;
        float rot = 0.0f;
        lib_geometry::Vec2 label;
    };
    std::vector<Point> points;
    std::vector<Segment> segments;
    std::vector<Sign> signs;
    std::vector<LevelKey> levels;
    std::vector<DestinationId> destinations;
    std::vector<DestinationGroupId> groups;
    std::vector<DestinationGroupMembership> memberships;
    std::vector<DestinationHierarchyRow> hierarchy;
    std::vector<SignTypeKey> types;
    std::vector<SignMsgKey> manual_messages;
    std::vector<std::pair<SignMsgKey, bool>> messages;  // every message and whether it is shown
    std::vector<lib_model::SignFaceRef> faces;
    std::string name;
    LengthUnit unit = LengthUnit::Meter;

    static Seen read(const lib_model::model::Model& m) {
        Seen s;
        for (const auto& node : m.paths.nodes()) {
            const auto& p = node.weight;
            s.points.push_back({p.id, p.pos2, p.kind, p.level_key, p.name, p.comment, p.destination_id,
                                p.only_keep_best_route_per_target, p.first_hop_consistency_aggregation_guard,
                                p.label_rayon});
        }
        for (const auto& edge : m.paths.edges()) {
            const auto* a = m.paths.node_weight(edge.first);
            const auto* b = m.paths.node_weight(edge.second);
            s.segments.push_back({edge.weight.id, a->id, b->id, a->pos2, b->pos2, edge.weight.weight});
        }
        // Lists the model keeps in key order are sorted by what they hold: keys the model
        // makes at random must not steer the run, so that a seed repeats it.
        std::vector<std::pair<std::string, SignKey>> signs;
        for (const auto& [key, sign] : m.signs) {
            signs.emplace_back(fmt::format("{} {} {} {}", sign.id_code, sign.pos2.x, sign.pos2.y, sign.rot), key);
        }
        std::ranges::sort(signs);
        for (const auto& [order, key] : signs) {
            const auto& sign = *m.signs.get(key);
            s.signs.push_back({key, sign.id.stk, sign.pos2, sign.rot, sign.label_rayon});
            for (const auto& face : sign.faces) s.faces.push_back({key, face.face_idx});
        }
        std::vector<std::pair<std::string, LevelKey>> levels;
        for (const auto& [key, level] : m.levels.iter()) {
            levels.emplace_back(fmt::format("{} {} {}", level.code, level.ms_elevation, level.description), key);
        }
        std::ranges::sort(levels);
        for (const auto& [order, key] : levels) s.levels.push_back(key);
        std::vector<std::pair<std::string, DestinationId>> destinations;
        for (const auto& [id, destination] : m.destination_dictionary.destinations) {
            destinations.emplace_back(
                fmt::format("{} {}", destination.msg.text, destination.level_code.value_or("")), id);
        }
        std::ranges::sort(destinations);
        for (const auto& [order, id] : destinations) s.destinations.push_back(id);
        std::vector<std::pair<std::string, DestinationGroupId>> groups;
        for (const auto& [id, group] : m.destination_dictionary.groups) {
            groups.emplace_back(fmt::format("{} {}", group.msg.text, group.weight), id);
        }
        std::ranges::sort(groups);
        for (const auto& [order, id] : groups) s.groups.push_back(id);
        s.memberships = m.destination_dictionary.memberships;
        s.hierarchy = m.destination_dictionary.hierarchy_overrides;
        std::vector<std::pair<std::string, SignTypeKey>> types;
        for (const auto& [key, type] : m.sign_types) types.emplace_back(type.code, key);
        std::ranges::sort(types);
        for (const auto& [order, key] : types) s.types.push_back(key);
        std::vector<std::pair<std::string, SignMsgKey>> manual;
        for (const auto& [key, message] : m.sign_messages) {
            if (const auto* held = message.get_if<lib_model::sign_msg::SignMsgManual>()) {
                const auto* sign = m.signs.get(held->sfk.sign);
                manual.emplace_back(
                    fmt::format("{} {} {}", sign ? sign->id_code : "", held->sfk.face_idx, held->distance), key);
            }
        }
        std::ranges::sort(manual);
        for (const auto& [order, key] : manual) s.manual_messages.push_back(key);
        std::vector<std::pair<std::string, SignMsgKey>> all;
        for (const auto& [key, message] : m.sign_messages) {
            const auto* sign = m.signs.get(message.sfk().sign);
            all.emplace_back(fmt::format("{} {} {}", sign ? sign->id_code : "", message.sfk().face_idx,
                                         lib_model::sign_msg::debug_text(message)),
                             key);
        }
        std::ranges::sort(all);
        for (const auto& [order, key] : all) s.messages.emplace_back(key, m.sign_messages.find(key)->marked());
        s.name = m.name;
        s.unit = m.length_unit;
        return s;
    }
};

// The model a run starts from: two levels, the three sign types of the model fixture,
// a small network with a sign, and destinations with and without a level.
lib_model::model::Model starting_model() {
    model_fixture::SmallModel m;
    const auto a = m.point({0.0f, 0.0f});
    const auto b = m.point({10.0f, 0.0f});
    const auto t = m.point({10.0f, 7.5f}, PathPointKind::TargetPoint);
    const auto u = m.point({2.0f, 3.0f}, PathPointKind::DecisionPoint, &m.upper);
    m.join(a, b);
    m.join(b, t);
    (void)u;
    m.sign(a, m.single);
    auto& dict = m.model.destination_dictionary_mut();
    for (const char* text : {"Lift", "Cafe", "Ward", "Desk"}) {
        lib_model::dest_dict::model::Destination d;
        d.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, text, std::nullopt};
        dict.insert_destination(d);
    }
    lib_model::dest_dict::model::Destination upstairs;
    upstairs.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, "Roof", std::nullopt};
    upstairs.level_key = m.upper;
    upstairs.level_code = "L1";
    dict.insert_destination(upstairs);
    m.model.sign_msgs_state_dirty = true;
    return std::move(m.model);
}

// The stored form compared between steps.
std::string compared(const project_fixture::OpenProject& p) {
    std::string text = p.stored();
    for (const std::string_view flag : {"\"sign_msgs_state_dirty\":false", "\"sign_msgs_state_dirty\":true"}) {
        if (const auto at = text.rfind(flag); at != std::string::npos) {
            text.replace(at, flag.size(), "\"sign_msgs_state_dirty\":null");
        }
    }
    return text;
}

// Steps in each run.
constexpr int kSteps = 400;

// What a run sends and how the project updates its sign messages.
struct RunOptions {
    // The dictionary's own commands and manual message updates in the mix (off, a seed
    // runs as it did before they were added).
    bool more_commands = false;
    // With `more_commands`, the dictionary edits of several commands too (off, a seed runs
    // as it did before they were added).
    bool dictionary_edits = false;
    Updating updating = Updating::Off;
};

class RandomRun {
public:
    RandomRun(std::uint32_t seed, RunOptions options)
        // Failing commands log errors: the log keeps them out of the output, and the last
        // of them join a failure's trail.
        : log_(test_help::NoticeLog::install()), options_(options), rng_(seed), p_(starting_model(), options.updating) {
        settle();
        states_.push_back(compared(p_));
    }

    // Runs `steps` random steps; stops at the first broken rule with a failure naming it.
    void steps(int steps) {
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            one_step(step);
            expect_messages_on_faces_of_their_signs();
            expect_signs_listed_at_their_points();
            expect_kept_indexes_to_match();
        }
    }

private:
    // --- Random choices ------------------------------------------------------------------

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }
    float any_float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    Pos2 any_pos() { return {any_float(-20.0f, 30.0f), any_float(-20.0f, 30.0f)}; }
    // A new id from the run's own random numbers, so that a seed repeats its run.
    template <class Id>
    Id fresh() {
        std::uniform_int_distribution<std::uint64_t> bits;
        return Id(lib_utils::Uuid::from_u64_pair(bits(rng_), bits(rng_)));
    }
    template <class T>
    const T& one_of(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    // An existing id most of the time, now and then one nothing has.
    template <class Id>
    Id known_or_new(const std::vector<Id>& ids) {
        if (ids.empty() || chance(5)) return fresh<Id>();
        return one_of(ids);
    }
    template <class Item>
    std::optional<Item> any(const std::vector<Item>& items) {
        if (items.empty()) return std::nullopt;
        return one_of(items);
    }
    std::string any_name() {
        static const std::vector<std::string> names = {"", "Hall", "Front desk", "Lobby", "Stairs"};
        return one_of(names);
    }
    PathPointKind any_kind() {
        static const std::vector<PathPointKind> kinds = {PathPointKind::DecisionPoint, PathPointKind::TargetPoint,
                                                         PathPointKind::PathPoint};
        return one_of(kinds);
    }
    lib_geometry::LabelPosition any_label() {
        return lib_geometry::kLabelPositions[static_cast<std::size_t>(below(9))];
    }
    LevelPrototype any_prototype() {
        LevelPrototype prototype;
        prototype.code = "L" + std::to_string(2 + below(90));
        prototype.description = any_name();
        prototype.ms_elevation = any_float(-3.0f, 12.0f);
        prototype.ms_mu = seen_.unit;
        prototype.ms_rect = lib_geometry::Rect{{0.0f, 0.0f}, {50.0f, 30.0f}};
        return prototype;
    }

    // --- Commands as a view would send them ------------------------------------------------

    std::vector<PathPointId> point_ids() const {
        std::vector<PathPointId> ids;
        for (const auto& point : seen_.points) ids.push_back(point.id);
        return ids;
    }
    std::vector<PathPointId> point_ids_of(PathPointKind kind) const {
        std::vector<PathPointId> ids;
        for (const auto& point : seen_.points) {
            if (point.kind == kind) ids.push_back(point.id);
        }
        return ids;
    }

    // One command of any kind; absent when the model has nothing to build it on.
    std::optional<CompositeItem> any_command() {
        using PP = PathPointCmd;
        using PS = PathSegmentCmd;
        using S = SignCmd;
        using M = ModelCmd;
        const auto point = any(seen_.points);
        const auto segment = any(seen_.segments);
        const auto sign = any(seen_.signs);
        switch (below(options_.dictionary_edits ? 50 : options_.more_commands ? 38 : 34)) {
            case 0:
            case 1: {
                std::optional<PathPointId> id;
                if (chance(30)) id = fresh<PathPointId>();
                return CompositeItem{PP{PP::PathPointCreate{known_or_new(seen_.levels), any_pos(), id}}};
            }
            case 2: {
                if (!segment) return std::nullopt;
                const lib_geometry::Vec2 direction{segment->to.x - segment->from.x, segment->to.y - segment->from.y};
                const float t = any_float(-0.1f, 1.1f);
                const Pos2 requested{segment->from.x + direction.x * t + any_float(-1.0f, 1.0f),
                                     segment->from.y + direction.y * t + any_float(-1.0f, 1.0f)};
                std::optional<PathPointId> id;
                if (chance(30)) id = fresh<PathPointId>();
                return CompositeItem{
                    PP{PP::PathPointCreateBySplittingPs{chance(95) ? segment->id : fresh<PathSegmentId>(),
                                                        segment->from, direction, requested, id}}};
            }
            case 3: {
                if (!point) return std::nullopt;
                const Pos2 before = chance(80) ? point->pos : any_pos();
                return CompositeItem{PP{PP::PathPointMove{known_or_new(point_ids()), before, any_pos()}}};
            }
            case 4:
                if (!point) return std::nullopt;
                return CompositeItem{PP{PP::PathPointDelete{known_or_new(point_ids()), std::nullopt}}};
            case 5:
                if (!point) return std::nullopt;
                return CompositeItem{PP{PP::PathPointSetKind{point->id, point->kind, any_kind()}}};
            case 6:
                if (!point) return std::nullopt;
                return chance(50) ? CompositeItem{PP{PP::PathPointSetName{point->id, point->name, any_name()}}}
                                  : CompositeItem{PP{PP::PathPointSetComment{point->id, point->comment, any_name()}}};
            case 7:
            case 8: {
                if (!point) return std::nullopt;
                std::optional<DestinationId> destination;
                if (chance(80)) destination = known_or_new(seen_.destinations);
                return CompositeItem{PP{PP::PathPointSetDestination{point->id, point->destination, destination}}};
            }
            case 9:
                if (!point) return std::nullopt;
                return CompositeItem{PP{PP::PathPointSetLevel{point->id, point->level, known_or_new(seen_.levels)}}};
            case 10:
                if (!point) return std::nullopt;
                switch (below(3)) {
                    case 0:
                        return CompositeItem{PP{PP::PathPointSetOnlyKeepBestRoutePerTarget{point->id, point->best_route,
                                                                                            !point->best_route}}};
                    case 1:
                        return CompositeItem{PP{PP::PathPointSetFirstHopConsistencyAggregationGuard{
                            point->id, point->guard, !point->guard}}};
                    default:
                        return CompositeItem{PP{PP::SetLabelPosition{point->id, point->label, any_label()}}};
                }
            case 11:
            case 12: {
                if (seen_.points.size() < 2) return std::nullopt;
                std::optional<PathSegmentId> id;
                if (chance(30)) id = fresh<PathSegmentId>();
                return CompositeItem{PS{PS::PathSegmentCreate{known_or_new(point_ids()), one_of(seen_.points).id, id}}};
            }
            case 13:
                if (!segment) return std::nullopt;
                return CompositeItem{PS{PS::PathSegmentDelete{chance(95) ? segment->id : fresh<PathSegmentId>(),
                                                              std::nullopt}}};
            case 14:
                if (!segment) return std::nullopt;
                return CompositeItem{PS{PS::PathSegmentSetWeight{segment->id, segment->weight,
                                                                 chance(5) ? -1.0f : any_float(0.0f, 5.0f)}}};
            case 15:
            case 16: {
                const auto decision_points = point_ids_of(PathPointKind::DecisionPoint);
                if (decision_points.empty() || seen_.types.empty()) return std::nullopt;
                lib_model::sign::SignPrototype prototype;
                prototype.category = lib_model::sign::sign_type::SignCategory::Direction;
                prototype.sign_type_key = one_of(seen_.types);
                // With automatic updating on, signs stand at decision points only: the whole
                // project's regeneration leaves the signs of a supportive point as they are,
                // while a sign's own regeneration gives them empty faces, so that their state
                // would depend on which of the two ran last.
                const bool anywhere = !chance(90) && options_.updating == Updating::Off;
                prototype.decision_point = anywhere ? one_of(point_ids()) : one_of(decision_points);
                prototype.pos = any_pos();
                prototype.rot = any_float(-3.0f, 3.0f);
                std::optional<SignKey> key;
                if (chance(30)) key = fresh<SignKey>();
                return CompositeItem{S{S::SignCreate{prototype, key}}};
            }
            case 17:
                if (!sign) return std::nullopt;
                return CompositeItem{S{S::SignRemove{chance(95) ? sign->key : fresh<SignKey>(), std::nullopt}}};
            case 18:
                if (!sign) return std::nullopt;
                switch (below(3)) {
                    case 0:
                        return CompositeItem{S{S::SignMove{sign->key, chance(80) ? sign->pos : any_pos(), any_pos()}}};
                    case 1:
                        return CompositeItem{S{S::SignRotate{sign->key, sign->rot, any_float(-3.0f, 3.0f)}}};
                    default:
                        return CompositeItem{S{S::SignSetLabelPosition{sign->key, sign->label, any_label()}}};
                }
            case 19:
                if (!sign) return std::nullopt;
                return CompositeItem{S{S::SignSetType{sign->key, sign->type, one_of(seen_.types)}}};
            case 20: {
                if (seen_.faces.empty()) return std::nullopt;
                if (!seen_.manual_messages.empty() && chance(40)) {
                    return CompositeItem{S{S::SignMsgManualRemove{one_of(seen_.manual_messages), std::nullopt}}};
                }
                if (options_.more_commands && !seen_.manual_messages.empty() && chance(30)) {
                    // What the message dialog saves: the message as it read it, changed.
                    const SignMsgKey key = one_of(seen_.manual_messages);
                    const auto before = *p_.model().read()->sign_messages.find(key)->get_if<
                        lib_model::sign_msg::SignMsgManual>();
                    auto after = before;
                    if (chance(50)) {
                        after.distance = any_float(0.0f, 40.0f);
                    } else {
                        after.sfk = one_of(seen_.faces);
                    }
                    return CompositeItem{S{S::SignMsgManualUpdate{key, before, after}}};
                }
                lib_model::sign_msg::SignMsgManual manual;
                manual.sfk = one_of(seen_.faces);
                manual.distance = any_float(0.0f, 40.0f);
                manual.selected = chance(50);
                if (!seen_.destinations.empty() && chance(50)) {
                    manual.source =
                        lib_model::dest_dict::model::DestinationNodeRef::destination(one_of(seen_.destinations));
                }
                return CompositeItem{S{S::SignMsgManualCreate{manual, std::nullopt}}};
            }
            case 21:
                switch (below(3)) {
                    case 0:
                        return CompositeItem{LevelCmd{LevelCmd::InsertWithPrototype{any_prototype()}}};
                    case 1:
                        return CompositeItem{LevelCmd{LevelCmd::Remove{known_or_new(seen_.levels), std::nullopt}}};
                    default: {
                        lib_model::level::levels::LevelDestinationCloneOptions options;
                        if (chance(50)) {
                            options.handling = lib_model::level::levels::LevelDestinationHandling::CloneDestinations;
                        }
                        return CompositeItem{LevelCmd{
                            LevelCmd::CopyWithPrototype{known_or_new(seen_.levels), any_prototype(), options}}};
                    }
                }
            case 22: {
                static const std::vector<LengthUnit> units = {LengthUnit::Meter, LengthUnit::Foot,
                                                              LengthUnit::Centimeter, LengthUnit::Inch};
                return CompositeItem{M{M::SetLengthUnit{seen_.unit, one_of(units)}}};
            }
            case 23:
                return CompositeItem{M{M::UpdateName{seen_.name, any_name()}}};
            case 24:
            case 25: {
                if (seen_.destinations.empty()) return std::nullopt;
                const DestinationId destination = known_or_new(seen_.destinations);
                const auto targets = point_ids_of(PathPointKind::TargetPoint);
                if (!targets.empty() && chance(60)) {
                    return CompositeItem{M{M::DestinationDropOntoTarget{destination, chance(90) ? one_of(targets)
                                                                                               : one_of(point_ids())}}};
                }
                return CompositeItem{M{M::DestinationDropCreateTarget{destination, known_or_new(seen_.levels),
                                                                      any_pos(), fresh<PathPointId>()}}};
            }
            case 26: {
                std::vector<lib_model::commands::model::PathPointLayoutMove> points;
                std::vector<lib_model::commands::model::SignLayoutMove> signs;
                const int count = 1 + below(3);
                for (int i = 0; i < count; ++i) {
                    if (const auto p = any(seen_.points); p && chance(70)) {
                        points.push_back({chance(95) ? p->id : fresh<PathPointId>(), chance(80) ? p->pos : any_pos(),
                                          any_pos()});
                    }
                    if (const auto s = any(seen_.signs); s && chance(50)) {
                        signs.push_back({chance(95) ? s->key : fresh<SignKey>(), s->pos, any_pos()});
                    }
                }
                return CompositeItem{M{M::SelectionLayoutBatch{CommandDescription::plain("history-move-selection"),
                                                               std::move(points), std::move(signs)}}};
            }
            case 27: {
                // Now and then a stale `before` or a point that is gone.
                const bool guard = chance(50);
                std::vector<lib_model::commands::model::DecisionPointChange> changes;
                for (const auto& p : seen_.points) {
                    if (p.kind != PathPointKind::DecisionPoint || !chance(50)) continue;
                    const bool now = guard ? p.guard : p.best_route;
                    changes.push_back({chance(95) ? p.id : fresh<PathPointId>(), chance(80) ? now : !now, !now});
                }
                using Guard = M::SetDecisionPointsFirstHopConsistencyAggregationGuard;
                if (guard) return CompositeItem{M{Guard{std::move(changes)}}};
                return CompositeItem{M{M::SetDecisionPointsOnlyKeepBestRoutePerTarget{std::move(changes)}}};
            }
            case 28:
            case 29: {
                using lib_model::sign::sign_type::FaceConfiguration;
                using lib_model::sign::sign_type::SignCategory;
                const auto type = any(seen_.types);
                switch (below(4)) {
                    case 0: {
                        static const std::vector<FaceConfiguration> faces = {FaceConfiguration::SingleSided,
                                                                             FaceConfiguration::DoubleSidedFlat};
                        return CompositeItem{M{M::SignTypeCreate{SignCategory::Direction, chance(80) ? "D" : "",
                                                                 one_of(faces), lib_geometry::Color32(1, 2, 3, 255)}}};
                    }
                    case 1:
                        if (!type) return std::nullopt;
                        return CompositeItem{M{M::SignTypeDuplicate{chance(95) ? *type : fresh<SignTypeKey>()}}};
                    case 2: {
                        if (!type) return std::nullopt;
                        const auto before = *p_.model().read()->sign_types.get(*type);
                        auto after = before;
                        switch (below(3)) {
                            case 0:
                                after.color = lib_geometry::Color32(static_cast<std::uint8_t>(below(256)), 20, 30, 255);
                                break;
                            case 1:
                                after.short_description = any_name();
                                break;
                            default:
                                if (!after.faces.empty()) after.faces.push_back(after.faces.front());
                                break;
                        }
                        return CompositeItem{M{M::SignTypeUpdated{*type, before, after}}};
                    }
                    default: {
                        if (!type) return std::nullopt;
                        auto placeholder = *p_.model().read()->sign_types.get(*type);
                        placeholder.code.clear();
                        return CompositeItem{M{M::SignTypeRemoved{*type, placeholder}}};
                    }
                }
            }
            case 30:
            case 31: {
                // What the sign inspector sends, built from the model as it does.
                const auto model = p_.model().read();
                lib_utils::Result<SignCmd> built = lib_utils::fail("nothing to build");
                switch (below(5)) {
                    case 0:
                        if (const auto message = any(seen_.messages)) {
                            return CompositeItem{
                                S{S::SignMsgSetMarked{message->first, message->second, !message->second}}};
                        }
                        break;
                    case 1:
                        if (const auto message = any(seen_.messages)) {
                            built = SignCmd::set_sign_message_visibility(*model, message->first, chance(50));
                        }
                        break;
                    case 2:
                        if (sign) built = SignCmd::reset_sign_message_order(*model, sign->key);
                        break;
                    case 3:
                        if (const auto face = any(seen_.faces)) {
                            built = SignCmd::reset_sign_face_message_order(*model, *face);
                        }
                        break;
                    default:
                        if (const auto message = any(seen_.messages)) {
                            built = SignCmd::reset_sign_message_visibility_override(*model, message->first);
                        }
                        break;
                }
                if (!built) return std::nullopt;
                return CompositeItem{S{std::move(*built)}};
            }
            case 32: {
                if (seen_.levels.empty()) return std::nullopt;
                const LevelKey level = one_of(seen_.levels);
                const auto* found = p_.model().read()->levels.find(level);
                if (found == nullptr) return std::nullopt;
                LevelPrototype prototype = LevelPrototype::from(*found);
                switch (below(3)) {
                    case 0:
                        prototype.description = any_name();
                        break;
                    case 1:
                        prototype.ms_elevation = any_float(-3.0f, 12.0f);
                        break;
                    default:
                        prototype.code = "L" + std::to_string(2 + below(90));
                        break;
                }
                return CompositeItem{
                    LevelCmd{LevelCmd::UpdateFromPrototype{level, prototype, std::nullopt, std::nullopt}}};
            }
            case 34:
            case 35:
                return any_destination_command();
            case 36:
                return any_group_command();
            case 37:
                return any_row_command();
            case 38:
            case 39:
            case 40:
            case 41:
            case 42:
            case 43:
            case 44:
            case 45:
            case 46:
            case 47:
            case 48:
            case 49: {
                // The editor sends each as a model command of its own, never within a multi
                // command.
                if (composing_multi_) return std::nullopt;
                auto edit = any_dictionary_edit();
                if (!edit) return std::nullopt;
                return CompositeItem{M{std::move(*edit)}};
            }
            default:
                return std::nullopt;
        }
    }

    // --- The dictionary's commands ---------------------------------------------------------

    std::string any_text() {
        static const std::vector<std::string> words = {"Gate", "Clinic", "Shop", ""};
        return one_of(words) + " " + std::to_string(below(1000));
    }
    template <class Record>
    void vary(Record& record) {
        switch (below(4)) {
            case 0:
                record.msg.text = any_text();
                break;
            case 1:
                record.weight = static_cast<std::uint32_t>(below(100));
                break;
            case 2:
                record.is_active = !record.is_active;
                break;
            default:
                record.signing_distance_m =
                    chance(30) ? std::nullopt : std::optional<float>(any_float(0.0f, 40.0f));
                break;
        }
    }

    // A record that is only an id (what a view sends about a record it no longer finds).
    template <class Record, class Id>
    static Record with_id(const Id& id) {
        Record record;
        record.id = id;
        return record;
    }

    // What a view shows of the record `id`: the stored one, or one that is only the id.
    template <class Map, class Id>
    static typename Map::mapped_type shown(const Map& stored, const Id& id) {
        const auto found = stored.find(id);
        return found != stored.end() ? found->second : with_id<typename Map::mapped_type>(id);
    }

    CompositeItem any_destination_command() {
        const auto& dictionary = p_.model().read()->destination_dictionary;
        switch (below(3)) {
            case 0: {
                Destination d;
                // Now and then the nil id (the dictionary gives one) or an id already stored.
                if (chance(80)) {
                    d.id = fresh<DestinationId>();
                } else if (chance(50) && !seen_.destinations.empty()) {
                    d.id = one_of(seen_.destinations);
                }
                d.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, any_text(), std::nullopt};
                if (chance(40)) {
                    d.level_key = known_or_new(seen_.levels);
                    d.level_code = "L" + std::to_string(below(3));
                }
                d.weight = static_cast<std::uint32_t>(below(100));
                return CompositeItem{DestinationCmd{DestinationCmd::Create{d}}};
            }
            case 1: {
                const DestinationId id = known_or_new(seen_.destinations);
                Destination copy = shown(dictionary.destinations, id);
                return CompositeItem{DestinationCmd{DestinationCmd::Remove{id, copy}}};
            }
            default: {
                const DestinationId id = known_or_new(seen_.destinations);
                Destination before = shown(dictionary.destinations, id);
                Destination after = before;
                vary(after);
                return CompositeItem{DestinationCmd{DestinationCmd::Update{id, before, after}}};
            }
        }
    }

    CompositeItem any_group_command() {
        const auto& dictionary = p_.model().read()->destination_dictionary;
        switch (below(3)) {
            case 0: {
                DestinationGroup g;
                if (chance(80)) {
                    g.id = fresh<DestinationGroupId>();
                } else if (chance(50) && !seen_.groups.empty()) {
                    g.id = one_of(seen_.groups);
                }
                g.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, any_text(), std::nullopt};
                g.weight = static_cast<std::uint32_t>(below(100));
                if (chance(30)) g.expand_distance_m = any_float(0.0f, 20.0f);
                return CompositeItem{DestinationGroupCmd{DestinationGroupCmd::Create{g}}};
            }
            case 1: {
                const DestinationGroupId id = known_or_new(seen_.groups);
                DestinationGroup copy = shown(dictionary.groups, id);
                return CompositeItem{DestinationGroupCmd{DestinationGroupCmd::Remove{id, copy}}};
            }
            default: {
                const DestinationGroupId id = known_or_new(seen_.groups);
                DestinationGroup before = shown(dictionary.groups, id);
                DestinationGroup after = before;
                vary(after);
                return CompositeItem{DestinationGroupCmd{DestinationGroupCmd::Update{id, before, after}}};
            }
        }
    }

    // A membership or hierarchy row added, or one listed (now and then one that is not)
    // removed.
    CompositeItem any_row_command() {
        if (chance(50)) {
            if (!seen_.memberships.empty() && chance(40)) {
                DestinationGroupMembership row = one_of(seen_.memberships);
                if (chance(10)) row.dest_id = fresh<DestinationId>();
                return CompositeItem{DestinationMembershipCmd{DestinationMembershipCmd::Remove{row}}};
            }
            const DestinationGroupMembership row{known_or_new(seen_.groups), known_or_new(seen_.destinations)};
            return CompositeItem{DestinationMembershipCmd{DestinationMembershipCmd::Add{row}}};
        }
        if (!seen_.hierarchy.empty() && chance(40)) {
            DestinationHierarchyRow row = one_of(seen_.hierarchy);
            if (chance(10)) row.from_group_id = fresh<DestinationGroupId>();
            return CompositeItem{DestinationHierarchyOverrideCmd{DestinationHierarchyOverrideCmd::Remove{row}}};
        }
        const DestinationNodeRef to = chance(50) ? DestinationNodeRef::group(known_or_new(seen_.groups))
                                                 : DestinationNodeRef::destination(known_or_new(seen_.destinations));
        const DestinationHierarchyRow row{known_or_new(seen_.groups), to};
        return CompositeItem{DestinationHierarchyOverrideCmd{DestinationHierarchyOverrideCmd::Add{row}}};
    }

    // --- The dictionary edits of several commands ----------------------------------------

    // A selection as the editor's tables give one: one to three listed ids (a repeat now
    // and then), now and then one nothing has.
    template <class Id>
    std::vector<Id> any_selection(const std::vector<Id>& ids) {
        std::vector<Id> chosen;
        for (int i = 0, n = 1 + below(3); i < n; ++i) chosen.push_back(known_or_new(ids));
        return chosen;
    }

    // One dictionary batch of the editor or the plan, built from the model as they build it
    // (under the read lock); absent when the builder finds nothing to do.
    std::optional<ModelCmd> any_dictionary_edit() {
        namespace edits = lib_model::commands::dictionary_edits;
        using edits::GroupDeleteScope;
        const auto model = p_.model().read();
        const auto& dictionary = model->destination_dictionary;
        const auto any_scope = [&] { return static_cast<GroupDeleteScope>(below(3)); };
        // The impact of a selection of groups, with their members when the scope takes them.
        const auto group_impact = [&](GroupDeleteScope scope) {
            return edits::collect_destination_selection_impact(*model, {}, any_selection(seen_.groups),
                                                               scope != GroupDeleteScope::GroupOnly);
        };
        const auto destination_impact = [&] {
            return edits::collect_destination_selection_impact(*model, any_selection(seen_.destinations), {}, false);
        };
        switch (below(12)) {
            case 0:
                return edits::build_delete_destinations_cmd(destination_impact());
            case 1: {
                const GroupDeleteScope scope = any_scope();
                return edits::build_delete_groups_cmd(group_impact(scope), scope);
            }
            case 2: {
                const std::vector<DestinationId> destinations = any_selection(seen_.destinations);
                const std::vector<DestinationGroupId> groups = any_selection(seen_.groups);
                return edits::build_delete_mixed_selection_cmd(
                    edits::collect_destination_selection_impact(*model, destinations, groups, true));
            }
            case 3:
                if (chance(50)) {
                    return edits::build_detach_manual_messages_cmd(destination_impact(), GroupDeleteScope::Destinations);
                } else {
                    const GroupDeleteScope scope = any_scope();
                    return edits::build_detach_manual_messages_cmd(group_impact(scope), scope);
                }
            case 4:
                return edits::build_unbind_destinations_cmd(chance(50) ? destination_impact()
                                                                       : group_impact(GroupDeleteScope::Destinations));
            case 5:
            case 6: {
                // The plan's menu on a point: unbind it, bind it to a destination, or make
                // a destination for it and bind it.
                const auto point = any(seen_.points);
                if (!point) return std::nullopt;
                const int action = below(3);
                if (action == 0) return edits::build_unbind_target_destination_cmd(point->id, point->destination);
                if (action == 1 && !seen_.destinations.empty()) {
                    return edits::build_bind_target_to_destination_cmd(point->id, point->destination,
                                                                       one_of(seen_.destinations), point->kind);
                }
                Destination created;
                created.id = fresh<DestinationId>();
                created.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, any_text(), std::nullopt};
                created.level_key = point->level;
                return edits::build_create_destination_and_bind_target_cmd(point->id, point->destination, point->kind,
                                                                           created);
            }
            case 7: {
                auto outcome = edits::build_create_group_from_destination_selection_cmd(
                    *model, any_selection(seen_.destinations));
                if (auto* created = outcome.get_if<edits::GroupCreationOutcome::Created>()) {
                    return std::move(created->command);
                }
                return std::nullopt;
            }
            case 8: {
                // Switching a few records, as the tables' check boxes or their menus do.
                const bool active = chance(50);
                if (chance(50)) {
                    std::vector<std::pair<DestinationId, Destination>> chosen;
                    for (const DestinationId& id : any_selection(seen_.destinations)) {
                        chosen.emplace_back(id, shown(dictionary.destinations, id));
                    }
                    return edits::set_destinations_active_cmd(chosen, active);
                }
                std::vector<std::pair<DestinationGroupId, DestinationGroup>> chosen;
                for (const DestinationGroupId& id : any_selection(seen_.groups)) {
                    chosen.emplace_back(id, shown(dictionary.groups, id));
                }
                return edits::set_groups_active_cmd(chosen, active);
            }
            default: {
                // A table cell's edit of a weight or a signing distance, on what the table
                // shows (the stored record, or one it no longer finds).
                const std::uint32_t weight = static_cast<std::uint32_t>(below(120));
                const std::optional<float> distance =
                    chance(30) ? std::nullopt : std::optional<float>(any_float(0.0f, 40.0f));
                const bool weight_cell = chance(50);
                if (chance(50)) {
                    const DestinationId id = known_or_new(seen_.destinations);
                    const Destination current = shown(dictionary.destinations, id);
                    return weight_cell ? edits::update_destination_weight_cmd(id, current, weight)
                                       : edits::update_destination_signing_distance_cmd(id, current, distance);
                }
                const DestinationGroupId id = known_or_new(seen_.groups);
                const DestinationGroup current = shown(dictionary.groups, id);
                return weight_cell ? edits::update_group_weight_cmd(id, current, weight)
                                   : edits::update_group_signing_distance_cmd(id, current, distance);
            }
        }
    }

    // --- Sending --------------------------------------------------------------------------

    void send(const CompositeItem& item) {
        auto& project = *p_.project;
        std::visit(lib_utils::overloaded{
                       [&](const PathPointCmd& c) { project.handle_pathpoint_command(c); },
                       [&](const PathSegmentCmd& c) { project.handle_pathsegment_command(c); },
                       [&](const SignCmd& c) { project.handle_sign_command(c); },
                       [&](const LevelCmd& c) { project.handle_level_command(c); },
                       [&](const ModelCmd& c) { project.handle_model_command(c); },
                       // The dictionary editor sends its commands as multi commands.
                       [&](const auto&) { project.handle_composite_command(MultiCmd{{item}, std::nullopt}); },
                   },
                   item.kind);
    }

    // A multi command of two or three commands built on the same view of the model.
    std::optional<std::string> send_multi() {
        MultiCmd multi;
        composing_multi_ = true;
        for (int i = 0, n = 2 + below(2); i < n; ++i) {
            if (auto item = any_command()) multi.commands.push_back(std::move(*item));
        }
        composing_multi_ = false;
        if (multi.commands.empty()) return std::nullopt;
        std::string text = lib_model::commands::debug_text(multi);
        p_.project->handle_composite_command(std::move(multi));
        return text;
    }

    // A model command batch of destination drops and segment weights.
    std::optional<std::string> send_batch() {
        std::string text = "batch [";
        p_.project->begin_model_command_batch(CommandDescription::plain("history-drop-target-destinations"), 2);
        for (int i = 0, n = 1 + below(3); i < n; ++i) {
            const auto segment = any(seen_.segments);
            if (segment && chance(30)) {
                PathSegmentCmd weight{
                    PathSegmentCmd::PathSegmentSetWeight{segment->id, segment->weight, any_float(0.0f, 5.0f)}};
                text += lib_model::commands::path_segment::debug_text(weight) + ", ";
                p_.project->handle_pathsegment_command_in_batch(std::move(weight));
                seen_ = Seen::read(*p_.model().read());
                continue;
            }
            if (seen_.destinations.empty()) continue;
            const auto targets = point_ids_of(PathPointKind::TargetPoint);
            ModelCmd drop =
                !targets.empty() && chance(50)
                    ? ModelCmd{ModelCmd::DestinationDropOntoTarget{known_or_new(seen_.destinations), one_of(targets)}}
                    : ModelCmd{ModelCmd::DestinationDropCreateTarget{known_or_new(seen_.destinations),
                                                                     known_or_new(seen_.levels), any_pos(),
                                                                     fresh<PathPointId>()}};
            text += lib_model::commands::model::debug_text(drop) + ", ";
            p_.project->handle_model_command_in_batch(std::move(drop));
            seen_ = Seen::read(*p_.model().read());
        }
        p_.project->finish_model_command_batch();
        return text + "]";
    }

    // --- The rules ------------------------------------------------------------------------

    void one_step(int step) {
        seen_ = Seen::read(*p_.model().read());
        const std::size_t at = p_.undo_steps();
        const std::size_t redo = p_.redo_steps();
        const int draw = below(100);
        if (draw < 15) {
            if (at == 0) return;
            note(step, "undo");
            auto done = p_.project->undo();
            settle();
            if (!done) return expect_refusal("undo", done.error().message, at, redo);
            expect_state(at - 1, "undo");
            return;
        }
        if (draw < 25) {
            if (redo == 0) return;
            note(step, "redo");
            auto done = p_.project->redo();
            settle();
            if (!done) return expect_refusal("redo", done.error().message, at, redo);
            expect_state(at + 1, "redo");
            return;
        }
        std::optional<std::string> sent;
        if (draw < 30) {
            sent = send_multi();
        } else if (draw < 34) {
            sent = send_batch();
        } else if (auto item = any_command()) {
            sent = lib_model::commands::debug_text(*item);
            send(*item);
        }
        if (!sent) return;
        settle();
        note(step, *sent);
        if (p_.undo_steps() == at) {
            // Failed (or a batch that collected nothing): nothing changed.
            EXPECT_EQ(p_.redo_steps(), redo) << trail();
            expect_state(at, "a failed command");
            return;
        }
        ASSERT_EQ(p_.undo_steps(), at + 1) << trail();
        EXPECT_EQ(p_.redo_steps(), 0u) << trail();
        states_.resize(at + 1);
        states_.push_back(compared(p_));
    }

    // No undo or redo is refused (an inverse puts back what it captured, also after a
    // regeneration made the messages again); should one be, it changes nothing and keeps
    // both histories.
    void expect_refusal(std::string_view what, const std::string& error, std::size_t at, std::size_t redo) {
        ADD_FAILURE() << trail() << "\n" << what << " failed: " << error;
        EXPECT_EQ(p_.undo_steps(), at) << trail();
        EXPECT_EQ(p_.redo_steps(), redo) << trail();
        expect_state(at, what == "undo" ? "a refused undo" : "a refused redo");
    }

    void expect_state(std::size_t index, std::string_view after) {
        ASSERT_LT(index, states_.size());
        EXPECT_EQ(undo_round_trip::difference(compared(p_), states_[index]), "")
            << trail() << "\nafter " << after << " the stored form differs from the one with " << index
            << " steps in the undo history";
    }

    // With automatic updating on, the regeneration each step asked for has ended.
    void settle() { ASSERT_TRUE(p_.settle()) << trail() << "\nthe regeneration did not end"; }

    // Every sign message stands on a face its sign has, after every command, undo and
    // redo.
    void expect_messages_on_faces_of_their_signs() {
        const auto model = p_.model().read();
        for (const auto& [key, message] : model->sign_messages) {
            const lib_model::SignFaceRef& face = message.sfk();
            const auto* sign = model->signs.get(face.sign);
            EXPECT_TRUE(sign != nullptr && sign->face(face.face_idx) != nullptr)
                << trail() << "\nthe message " << lib_model::sign_msg::debug_text(message)
                << (sign == nullptr ? " names a sign the model lacks" : " stands on a face its sign lacks");
        }
    }

    // The sign map's list of the signs at each point says what a walk over every sign
    // says, after every command, undo and redo.
    void expect_signs_listed_at_their_points() {
        const auto model = p_.model().read();
        std::map<PathPointId, std::vector<SignKey>> walked;
        for (const auto& [key, sign] : model->signs) walked[sign.decision_point].push_back(key);
        for (const auto& node : model->paths.nodes()) walked.try_emplace(node.weight.id);
        for (const auto& [point, keys] : walked) {
            const auto listed = model->signs.keys_at_point(point);
            EXPECT_EQ(std::vector<SignKey>(listed.begin(), listed.end()), keys)
                << trail() << "\nat point " << fmt::format("{:?}", point);
        }
    }

    // What the model keeps beside its data follows every command, undo and redo: the
    // highest sign number of each type and level (a walk over every sign says the same),
    // and the dictionary facts generation keeps (those of the dictionary's revision
    // hold the dictionary as it is, so every change took a new revision; fetching them
    // here keeps facts across the next step).
    void expect_kept_indexes_to_match() {
        const auto model = p_.model().read();
        std::map<std::pair<lib_model::SignTypeKey, lib_model::LevelKey>, std::uint32_t> walked;
        for (const auto& [key, sign] : model->signs) {
            auto& highest = walked[{sign.id.stk, sign.id.lk}];
            highest = std::max(highest, sign.id.num);
        }
        for (const auto& [type, record] : model->sign_types) {
            for (const auto& [level, entry] : model->levels.iter()) walked.try_emplace({type, level}, 0u);
        }
        for (const auto& [at, highest] : walked) {
            EXPECT_EQ(model->signs.highest_num(at.first, at.second), highest)
                << trail() << "\nsign type " << fmt::format("{:?}", at.first) << " on "
                << fmt::format("{:?}", at.second);
        }
        const auto facts = model->dictionary_facts->facts(
            model->destination_dictionary, model->destination_dictionary_revision(),
            1.0f / lib_model::units::meters_per_unit(model->length_unit));
        EXPECT_TRUE(facts->dictionary == model->destination_dictionary)
            << trail() << "\nthe dictionary changed without a new revision";
    }

    void note(int step, std::string text) {
        if (text.size() > 600) text = text.substr(0, 600) + "…";
        trail_.push_back(std::to_string(step) + ": " + text);
        if (trail_.size() > 12) trail_.pop_front();
    }
    std::string trail() const {
        std::string text = "last steps:";
        for (const std::string& line : trail_) text += "\n  " + line;
        // UNDO_PROPERTY_LOG=1 shows the last records of every level, not only failures.
        const bool everything = std::getenv("UNDO_PROPERTY_LOG") != nullptr;
        std::vector<std::string> logged;
        for (const std::string& line : log_.lines()) {
            if (everything || line.starts_with("ERROR|") || line.starts_with("WARN|")) logged.push_back(line);
        }
        const std::size_t kept = everything ? 60 : 6;
        if (logged.size() > kept) logged.erase(logged.begin(), logged.end() - static_cast<std::ptrdiff_t>(kept));
        if (!logged.empty()) text += "\nlast records logged:";
        for (const std::string& line : logged) text += "\n  " + line.substr(0, 400);
        return text;
    }

    test_help::NoticeLog& log_;
    RunOptions options_;
    std::mt19937 rng_;
    project_fixture::OpenProject p_;
    Seen seen_;
    bool composing_multi_ = false;     // while the commands of a multi command are chosen
    std::vector<std::string> states_;  // [i]: the stored form with i steps in the undo history
    std::deque<std::string> trail_;    // the last steps, for the failure message
};

// The seeds of a run: the fixed ones, or for a longer hunt by hand
// UNDO_PROPERTY_SEEDS=first-last, that range instead.
std::vector<std::uint32_t> seeds_or_range(std::vector<std::uint32_t> fixed) {
    if (const char* range = std::getenv("UNDO_PROPERTY_SEEDS")) {
        unsigned first = 0;
        unsigned last = 0;
        if (std::sscanf(range, "%u-%u", &first, &last) != 2) {
            ADD_FAILURE() << "UNDO_PROPERTY_SEEDS=first-last";
            return {};
        }
        fixed.clear();
        for (unsigned seed = first; seed <= last; ++seed) fixed.push_back(seed);
    }
    return fixed;
}

void run_seeds(const std::vector<std::uint32_t>& seeds, RunOptions options) {
    for (const std::uint32_t seed : seeds_or_range(seeds)) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        RandomRun run(seed, options);
        run.steps(kSteps);
        if (::testing::Test::HasFailure()) return;
    }
}

// Seeds chosen so that each fault this test has found shows again.
TEST(UndoProperty, RandomCommandSequencesUndoAndRedoExactly) {
    run_seeds({1000u, 1004u, 1006u, 1011u, 1027u, 1033u, 1034u, 1230u, 2808u}, {});
}

TEST(UndoProperty, WithTheDictionarysCommands) {
    run_seeds({1000u, 1001u, 1002u, 1003u}, {.more_commands = true});
}

TEST(UndoProperty, WithAutomaticUpdating) {
    run_seeds({1000u, 1001u, 1002u}, {.more_commands = true, .updating = Updating::Automatic});
}

TEST(UndoProperty, WithTheDictionaryEditsOfSeveralCommands) {
    run_seeds({1000u, 1001u, 1002u, 1003u, 1004u, 1005u}, {.more_commands = true, .dictionary_edits = true});
}

TEST(UndoProperty, WithTheDictionaryEditsAndAutomaticUpdating) {
    run_seeds({1000u, 1001u}, {.more_commands = true, .dictionary_edits = true, .updating = Updating::Automatic});
}

}  // namespace

}  // namespace undo_property_test
