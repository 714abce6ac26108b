// The legacy wiring migration against a literal reference: the steps as written (a scan
// of the dictionary per target point, binding through `set_pathpoint_destination_id`,
// a scan of the migrated set per manual message) on random older projects. New
// destinations get random ids, so results are compared with new ids named by the
// order in which the points and messages refer to them.

#include <map>
#include <random>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace legacy_migration_differential_test {

namespace {

using namespace lib_model;
using dest_dict::model::Destination;
using dest_dict::model::DestinationNodeRef;
using dest_dict::model::MessageAtom;
using dest_dict::model::MessageAtomMode;
using model::Model;
using path::PathPointKind;

// The migration as its steps are written.
lib_utils::Result<bool> literal_migration(Model& m) {
    // A copy of what the migration needs from a target point, taken before anything is changed,
    // because the loop below clears point names and binds destinations.
    struct Target {
        std::string name;
        PathPointId id;
        LevelKey level;
        std::optional<DestinationId> bound;
    };
    // A manual message still to be linked, with the level its sign stands on, if there is one.
    struct Manual {
        std::string text;
        SignMsgKey key;
        std::optional<LevelKey> level;
    };
    std::vector<Target> targets;
    for (const auto& node : m.paths.nodes()) {
        const auto& p = node.weight;
        const std::string name(lib_utils::text::trim_white_space(p.name));
        // Only target points whose name is not blank take part. The trimmed name is kept, so "
        // Lift " is handled as "Lift" and "  " is left out.
        if (p.kind == PathPointKind::TargetPoint && !name.empty()) targets.push_back({name, p.id, p.level_key, p.destination_id});
    }
    std::vector<Manual> manuals;
    for (const auto& [key, message] : m.sign_messages) {
        const auto* manual = message.get_if<sign_msg::SignMsgManual>();
        // A message that already has a source, or has no older text, is left as it is.
        if (manual == nullptr || manual->source || !manual->legacy_text) continue;
        const std::string text(lib_utils::text::trim_white_space(*manual->legacy_text));
        if (!text.empty()) manuals.push_back({text, key, m.sign_level_key(manual->sfk.sign)});
    }
    // The destinations that manual messages may link to. It starts with those already bound to
    // target points and grows with each target handled below, so an unrelated dictionary record
    // with the same text is not picked.
    std::set<DestinationId> migrated;
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.kind == PathPointKind::TargetPoint && node.weight.destination_id) {
            migrated.insert(*node.weight.destination_id);
        }
    }
    // Looks at the points as they are now, not at the copies in `targets`. A destination given to
    // an earlier target therefore counts as taken for the next one, and two points named "Lift" do
    // not end up sharing one candidate.
    const auto bound_to_target = [&](const DestinationId& id) {
        for (const auto& node : m.paths.nodes()) {
            if (node.weight.kind == PathPointKind::TargetPoint && node.weight.destination_id == id) return true;
        }
        return false;
    };
    auto& dict = m.destination_dictionary_mut();
    for (const Target& t : targets) {
        DestinationId use;
        // An existing binding is kept. If the dictionary has no record under that id, one is made
        // with the same id, so the point's reference becomes valid without being changed.
        if (t.bound) {
            use = *t.bound;
            const auto code = m.legacy_destination_level_code(t.level);
            if (!dict.destinations.contains(use)) {
                Destination d;
                d.id = use;
                d.level_key = t.level;
                d.level_code = code;
                d.msg = MessageAtom{MessageAtomMode::Text, t.name, std::nullopt};
                (void)dict.insert_destination(d);
            } else {
                // For an existing record the point decides the level and level code, but the
                // record's own message stays; the point's name is used only where there is no main
                // message.
                Destination& d = dict.destinations.at(use);
                if (d.level_key != t.level) d.level_key = t.level;
                if (d.level_code != code) d.level_code = code;
                if (!d.msg.main_message()) d.msg = MessageAtom{MessageAtomMode::Text, t.name, std::nullopt};
            }
        } else {
            std::vector<DestinationId> candidates;
            for (const auto& [id, d] : dict.destinations) {
                // A record without a level fits a target on any level, while one with a level must
                // match exactly. The text is compared with case, so "lift" is no candidate for
                // "Lift".
                if (d.msg.main_message() == t.name && (!d.level_key || *d.level_key == t.level) &&
                    !bound_to_target(id)) {
                    candidates.push_back(id);
                }
            }
            // The smallest id wins, so the choice does not depend on the order in which the
            // dictionary is walked. A new destination is made only when no candidate is left.
            use = candidates.empty() ? m.create_legacy_destination(t.name, t.level)
                                     : *std::min_element(candidates.begin(), candidates.end());
        }
        // The point is looked up by its id, and a failed lookup ends the migration with that
        // error, leaving the changes already made in place.
        auto index = m.pathpoint_index_by_id(t.id);
        if (!index) return std::unexpected(index.error());
        // A point that already has this destination only loses its name; the setter is called just
        // for a new binding.
        if ((*m.pathpoint(*index))->destination_id == use) {
            (*m.pathpoint_mut(*index))->name.clear();
        } else if (auto s = m.set_pathpoint_destination_id(t.id, use); !s) {
            return std::unexpected(s.error());
        }
        // Makes this destination available to the manual messages, which are handled after all
        // targets.
        migrated.insert(use);
    }
    for (const Manual& manual : manuals) {
        std::vector<DestinationId> candidates;
        for (const DestinationId& id : migrated) {
            const Destination* d = dict.find_destination(id);
            // Levels must be equal here, and two missing levels count as equal. This is stricter
            // than for target points, where a record without a level fits any level.
            if (d && d->msg.main_message() == manual.text && d->level_key == manual.level) candidates.push_back(id);
        }
        DestinationId use;
        if (candidates.empty()) {
            use = m.create_legacy_destination(manual.text, manual.level);
            // Adding the new id lets a later message with the same text and level reuse it, so two
            // equal messages get one destination between them.
            migrated.insert(use);
        } else {
            use = *std::min_element(candidates.begin(), candidates.end());
        }
        (void)m.sign_messages.modify(manual.key, [&](sign_msg::SignMsgType& message) {
            // No null check is needed, as `manuals` was filled only from messages of this type and
            // nothing since has replaced them. Setting the source and clearing the text also makes
            // a second run skip this message.
            auto* x = message.get_if<sign_msg::SignMsgManual>();
            x->source = DestinationNodeRef::destination(use);
            x->legacy_text.reset();
        });
    }
    // True when there was any named target point or manual text to handle.
    return !targets.empty() || !manuals.empty();
}

// A random older project; the same seed gives the same project, ids included.
void build(Model& m, std::uint64_t seed) {
    // All choices and the ids set here are drawn from this one generator, so adding, removing or
    // reordering a draw changes every project that follows from it.
    std::mt19937_64 rng(seed);
    // A number from 0 to n - 1; n must not be 0. below(4) == 0 is true about one time in four.
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Ids come from the seeded generator so that two models built from one seed can be compared by
    // id. The mask clears the version nibble and 0x4000 sets it to 4.
    const auto uuid = [&] { return lib_utils::Uuid::from_u64_pair((rng() & ~0xF000ull) | 0x4000ull, rng() | (1ull << 63)); };
    const std::vector<LevelKey> levels{LevelKey(uuid()), LevelKey(uuid()), LevelKey(uuid())};  // the last is missing
    m.levels.insert_with_key(levels[0], level::levels::Level::new_level("A", "", units::LengthUnit::Meter, 0));
    m.levels.insert_with_key(levels[1], level::levels::Level::new_level("B", "", units::LengthUnit::Meter, 3));
    // The names collide on purpose: equal after trimming, different only in case, and blank. With
    // so few of them, points, messages and records often share a text.
    const std::vector<std::string> names{"Lift", "lift", " Lift ", "Cafe", "Ward 1", "", "  "};
    std::vector<DestinationId> destinations;
    for (std::size_t i = 0; i < 6; ++i) {
        Destination d;
        d.id = DestinationId(uuid());
        // About half the records have no level, which exercises the rule that such a record fits a
        // target on any level. The others may name the level that is missing from the model.
        if (below(2)) d.level_key = levels[below(3)];
        d.msg = MessageAtom{MessageAtomMode::Text, names[below(names.size())], std::nullopt};
        destinations.push_back(m.destination_dictionary_mut().insert_destination(d));
    }
    destinations.push_back(DestinationId(uuid()));  // without a record
    const auto type = m.sign_types.create_new(std::nullopt, sign::sign_type::SignCategory::Direction,
                                              sign::sign_type::FaceConfiguration::SingleSided, std::nullopt);
    // Keeps two points from starting with the same destination. If the one drawn is already taken,
    // the point stays unbound.
    std::set<DestinationId> used;
    for (std::size_t i = 0; i < 14; ++i) {
        path::PathPoint p;
        p.id = PathPointId(uuid());
        p.level_key = levels[below(3)];
        p.kind = below(4) == 0 ? PathPointKind::DecisionPoint : PathPointKind::TargetPoint;
        p.name = names[below(names.size())];
        // About a third of the target points start out bound, some of them to the id that has no
        // record.
        if (p.kind == PathPointKind::TargetPoint && below(3) == 0) {
            const DestinationId d = destinations[below(destinations.size())];
            if (used.insert(d).second) p.destination_id = d;
        }
        (void)m.add_pathpoint(p);
        if (p.kind == PathPointKind::DecisionPoint) {
            sign::Sign sign;
            sign.id.stk = type;
            // With an unknown point id the sign cannot be traced to a level through its decision
            // point, which varies the level that the messages are matched by.
            sign.decision_point = below(4) == 0 ? PathPointId(uuid()) : p.id;  // sometimes standing nowhere
            sign.faces = {sign::SignFace::create(0)};
            const SignKey key(uuid());
            (void)m.signs.insert(key, sign);
            // Zero to three messages for each sign, all on face 0. Blank texts occur as well and
            // must be left alone by the migration.
            for (std::size_t k = below(4); k > 0; --k) {
                sign_msg::SignMsgManual manual{{key, 0}};
                manual.legacy_text = names[below(names.size())];
                (void)m.sign_messages.insert(SignMsgKey(uuid()), sign_msg::SignMsgType{manual});
            }
        }
    }
}

// The project with the ids of new destinations replaced: those bound to points by the
// order of the points, the others (made for manual messages) by their content.
std::string canonical(const Model& m, const std::set<DestinationId>& before) {
    // The labels given to new destinations, kept so that a second mention gets the same label and
    // the dictionary listing below can use it too.
    std::map<DestinationId, std::string> names;
    std::string out;
    for (const auto& node : m.paths.nodes()) {
        std::string bound = "-";
        if (const auto& id = node.weight.destination_id) {
            if (before.contains(*id)) {
                bound = id->uuid().to_string();
            } else {
                // The label is formatted before the insertion, so the first new id becomes new#0.
                // For an id already seen, emplace inserts nothing and returns the entry with its
                // first label.
                bound = names.emplace(*id, fmt::format("new#{}", names.size())).first->second;
            }
        }
        out += fmt::format("{} {} [{}] {}\n", node.index.value(), node.weight.kind, node.weight.name, bound);
    }
    std::set<DestinationId> bound_ids;
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.destination_id) bound_ids.insert(*node.weight.destination_id);
    }
    const auto content = [&](const DestinationId& id) {
        // The copy's id is blanked because it would show a random value in the text. The id passed
        // in must have a record, since the result of the search is dereferenced.
        Destination copy = *m.destination_dictionary.find_destination(id);
        copy.id = DestinationId();
        return debug_text(copy);
    };
    for (const auto& [key, message] : m.sign_messages) {
        // Used below without a null check: build() adds only manual messages.
        const auto* manual = message.get_if<sign_msg::SignMsgManual>();
        const auto* source = manual->source ? manual->source->get_if<DestinationNodeRef::Destination>() : nullptr;
        std::string shown = "-";
        if (source) {
            // Among equal candidates the smallest id wins, and new ids are random: the
            // choice is shown by its content and standing, not its id.
            const char* standing = bound_ids.contains(source->id)  ? "bound"
                                   : !before.contains(source->id) ? "unbound new"
                                                                  : "unbound old";
            const Destination& d = *m.destination_dictionary.find_destination(source->id);
            shown = fmt::format("{} {} {}", standing, d.msg.main_message().value_or("-"),
                                d.level_key ? fmt::format("{}", *d.level_key) : "-");
        }
        out += fmt::format("{} {} {}\n", key, shown, manual->legacy_text.value_or("-"));
    }
    std::vector<std::string> records;
    for (const auto& [id, d] : m.destination_dictionary.destinations) {
        // New destinations not bound to a point are all labelled `new` and differ only by their
        // content.
        std::string label = before.contains(id) ? id.uuid().to_string() : "new";
        if (auto it = names.find(id); it != names.end()) label = it->second;
        records.push_back(label + " " + content(id));
    }
    // The dictionary's own order can depend on the random ids. Sorting the finished lines makes
    // two equal projects give equal text.
    std::sort(records.begin(), records.end());
    for (const auto& record : records) out += record + "\n";
    return out;
}

TEST(LegacyMigrationDifferential, SameResultAsTheLiteralSteps) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Model fast;
        Model literal;
        build(fast, seed);
        // Both models come from the same seed and so start with the same ids; each is then
        // migrated in place.
        build(literal, seed);
        // Collected before either migration runs, as later there is no telling old ids from new
        // ones. The ids bound to points are added because one of them may have no dictionary
        // record and would otherwise be shown as new.
        std::set<DestinationId> before;
        for (const auto& [id, d] : fast.destination_dictionary.destinations) before.insert(id);
        for (const auto& node : fast.paths.nodes()) {
            if (node.weight.destination_id) before.insert(*node.weight.destination_id);
        }
        auto a = fast.migrate_legacy_v1_v2_destination_wiring_to_v3();
        auto b = literal_migration(literal);
        ASSERT_EQ(a.has_value(), b.has_value()) << seed;
        // When both fail, only the messages are compared, and the partly migrated models are not.
        if (!a) {
            EXPECT_EQ(a.error().message, b.error().message);
            continue;
        }
        EXPECT_EQ(*a, *b) << seed;
        ASSERT_EQ(canonical(fast, before), canonical(literal, before)) << "seed " << seed;
    }
}

}  // namespace

}  // namespace legacy_migration_differential_test
