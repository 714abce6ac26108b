// Undo and redo through the project put back exactly what a step changed: failing steps
// change nothing, restores give back captured values (not values worked out again), and
// an undo that cannot apply keeps its entry and says why.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"
#include "project_fixture.hpp"

namespace undo_exactness_test {

namespace {

using lib_geometry::Pos2;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::commands::CommandDescription;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;
using model_fixture::SmallModel;
using project_fixture::OpenProject;

// A decision point A at (0, 0) with a sign S at (1, 1), joined to a decision point B at
// (10, 0); the sign messages marked outdated.
struct Layout {
    SmallModel m;
    PathPointId a, b;
    SignKey sign;
    Layout() {
        const auto at_a = m.point({0, 0});
        const auto at_b = m.point({10, 0});
        m.join(at_a, at_b);
        a = m.id_of(at_a);
        b = m.id_of(at_b);
        sign = m.sign(at_a, m.single);
        m.model.signs.get_mut(sign)->pos2 = {1, 1};
        // Edits mark the automatic messages outdated (automatic updating is off); start
        // from that state.
        m.model.sign_msgs_state_dirty = true;
    }
};

Pos2 point_at(const OpenProject& p, const PathPointId& id) { return (*p.model().read()->pathpoint_by_id(id))->pos2; }
Pos2 sign_at(const OpenProject& p, const SignKey& key) { return p.model().read()->signs.get(key)->pos2; }

ModelCmd layout(std::vector<lib_model::commands::model::PathPointLayoutMove> points,
                std::vector<lib_model::commands::model::SignLayoutMove> signs) {
    return ModelCmd{ModelCmd::SelectionLayoutBatch{CommandDescription::plain("history-move-selection"),
                                                   std::move(points), std::move(signs)}};
}

}  // namespace

// A layout batch whose later element is missing moves nothing and leaves no step.
TEST(UndoExactness, AFailingLayoutBatchMovesNothing) {
    struct Case {
        std::string name;
        std::function<ModelCmd(const Layout&)> command;
    };
    const std::vector<Case> cases = {
        {"a missing point after a moved one",
         [](const Layout& l) { return layout({{l.a, {0, 0}, {5, 5}}, {PathPointId::new_v4(), {0, 0}, {1, 1}}}, {}); }},
        {"a missing sign after a moved point and sign",
         [](const Layout& l) {
             return layout({{l.a, {0, 0}, {5, 5}}}, {{l.sign, {1, 1}, {2, 2}}, {SignKey::new_v4(), {0, 0}, {1, 1}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        const ModelCmd command = c.command(l);
        OpenProject p(std::move(l.m.model));
        const std::string before = p.stored();
        p.project->handle_model_command(command);
        EXPECT_EQ(p.stored(), before);
        EXPECT_EQ(point_at(p, l.a), (Pos2{0, 0}));
        EXPECT_EQ(p.undo_steps(), 0u);
    }
}

// A move's undo puts the element back where it stood, whatever `before` the sender gave:
// a stale one, or (after a drag that placed the element live) the drag's start.
TEST(UndoExactness, MovesGoBackToTheCapturedPosition) {
    struct Case {
        std::string name;
        std::function<void(OpenProject&, const Layout&)> send;
    };
    const std::vector<Case> cases = {
        {"point, stale before",
         [](OpenProject& p, const Layout& l) {
             p.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointMove{l.a, {9, 9}, {5, 5}}});
         }},
        {"sign, stale before",
         [](OpenProject& p, const Layout& l) {
             p.project->handle_sign_command(SignCmd{SignCmd::SignMove{l.sign, {9, 9}, {5, 5}}});
         }},
        {"layout batch, stale before",
         [](OpenProject& p, const Layout& l) {
             p.project->handle_model_command(layout({{l.a, {9, 9}, {5, 5}}}, {{l.sign, {9, 9}, {6, 6}}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        OpenProject p(std::move(l.m.model));
        const std::string before = p.stored();
        c.send(p, l);
        ASSERT_EQ(p.undo_steps(), 1u);
        const std::string after = p.stored();
        ASSERT_NE(after, before);
        p.expect_undo_and_redo(before, after);
    }
}

// Marking a message is undone to the marked state the message had, whatever `before` the
// sender gave (here one built on a view from before another change of the same message).
TEST(UndoExactness, AMarkIsUndoneToTheCapturedMarkedState) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "a shown message" : "a hidden message");
        Layout l;
        const lib_model::SignMsgKey manual = l.m.manual_message(lib_model::SignFaceRef{l.sign, 0}, 3.0f);
        l.m.model.sign_messages.modify(manual, [&](lib_model::sign_msg::SignMsgType& message) {
            message.get_if<lib_model::sign_msg::SignMsgManual>()->selected = shown;
        });
        OpenProject p(std::move(l.m.model));
        const std::string before = p.stored();
        p.project->handle_sign_command(SignCmd{SignCmd::SignMsgSetMarked{manual, !shown, !shown}});
        ASSERT_EQ(p.undo_steps(), 1u);
        const std::string after = p.stored();
        ASSERT_NE(after, before);
        p.expect_undo_and_redo(before, after, 2);
    }
}

// A drag places the element live (no undo step); the move sent at its end is undone back
// to the drag's start.
TEST(UndoExactness, AMoveAfterALiveDragGoesBackToTheDragStart) {
    Layout l;
    OpenProject p(std::move(l.m.model));
    const std::string before = p.stored();
    ASSERT_TRUE(SignCmd::exec(SignCmd{SignCmd::SignMove{l.sign, {1, 1}, {4, 4}}}, p.model(), {}));
    {
        const auto project = p.model().write();
        ASSERT_TRUE(project->move_pathpoint(*project->pathpoint_index_by_id(l.a), {3, 3}));
    }
    p.project->handle_sign_command(SignCmd{SignCmd::SignMove{l.sign, {1, 1}, {4, 4}}});
    p.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointMove{l.a, {0, 0}, {3, 3}}});
    ASSERT_EQ(p.undo_steps(), 2u);
    ASSERT_TRUE(p.project->undo());
    ASSERT_TRUE(p.project->undo());
    EXPECT_EQ(point_at(p, l.a), (Pos2{0, 0}));
    EXPECT_EQ(sign_at(p, l.sign), (Pos2{1, 1}));
    EXPECT_EQ(p.stored(), before);
}

// A sign deleted while its message order waits to migrate comes back still waiting.
TEST(UndoExactness, ARestoredSignKeepsItsPendingMessageOrderMigration) {
    Layout l;
    l.m.model.signs.get_mut(l.sign)->message_order_migration.regeneration_unresolved = true;
    OpenProject p(std::move(l.m.model));
    const std::string before = p.stored();
    p.project->handle_sign_command(SignCmd{SignCmd::SignRemove{l.sign, std::nullopt}});
    ASSERT_EQ(p.undo_steps(), 1u);
    ASSERT_TRUE(p.project->undo());
    EXPECT_TRUE(p.model().read()->signs.get(l.sign)->message_order_migration.regeneration_unresolved);
    EXPECT_EQ(p.stored(), before);
}

// A sign's decision point moved to another level, then the sign's type changed: undo
// gives the sign back its own id and id code, on the level that id names (also when
// that level is gone since).
TEST(UndoExactness, ATypeChangeIsUndoneAfterTheDecisionPointChangedLevel) {
    for (const bool level_deleted : {false, true}) {
        SCOPED_TRACE(level_deleted ? "the sign's old level deleted" : "the point moved");
        Layout l;
        const lib_model::sign::SignId id = l.m.model.signs.get(l.sign)->id;
        const std::string code = l.m.model.signs.get(l.sign)->id_code;
        const auto single = l.m.single;
        const auto double_sided = l.m.double_sided;
        const auto ground = l.m.ground;
        const auto upper = l.m.upper;
        OpenProject p(std::move(l.m.model));
        p.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointSetLevel{l.a, ground, upper}});
        if (level_deleted) {
            using lib_model::commands::level::LevelCmd;
            p.project->handle_level_command(LevelCmd{LevelCmd::Remove{ground, std::nullopt}});
        }
        const std::string moved = p.stored();
        const std::size_t steps = p.undo_steps();
        p.project->handle_sign_command(SignCmd{SignCmd::SignSetType{l.sign, single, double_sided}});
        ASSERT_EQ(p.undo_steps(), steps + 1);
        const std::string changed = p.stored();
        EXPECT_EQ(p.model().read()->signs.get(l.sign)->id.lk, upper);

        ASSERT_TRUE(p.project->undo());
        EXPECT_EQ(p.stored(), moved);
        EXPECT_EQ(p.model().read()->signs.get(l.sign)->id, id);
        EXPECT_EQ(p.model().read()->signs.get(l.sign)->id_code, code);
        ASSERT_TRUE(p.project->redo());
        EXPECT_EQ(p.stored(), changed);
    }
}

// An undo the model refuses keeps its entry, changes nothing and says why, once; once the
// model allows it again, the same entry undoes the change.
TEST(UndoExactness, AnUndoThatCannotApplyKeepsItsEntry) {
    test_help::NoticeLog& log = test_help::NoticeLog::install();
    Layout l;
    lib_model::sign::sign_type::SignType described = *l.m.model.sign_types.get(l.m.single);
    const lib_model::sign::sign_type::SignType original = described;
    described.short_description = "Corridor";
    const auto single = l.m.single;
    OpenProject p(std::move(l.m.model));
    const std::string before = p.stored();
    p.project->handle_model_command(ModelCmd{ModelCmd::SignTypeUpdated{single, original, described}});
    ASSERT_EQ(p.undo_steps(), 1u);
    // A sign of the type that the history does not know of.
    lib_model::SignKey extra;
    {
        lib_model::sign::SignPrototype prototype;
        prototype.sign_type_key = single;
        prototype.decision_point = l.b;
        extra = *sign_new_from_prototype(*p.model().write(), prototype);
    }
    const std::string blocked = p.stored();
    log.clear();
    auto failed = p.project->undo();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Sign-type message order state changed before command execution");
    EXPECT_EQ(p.stored(), blocked);
    EXPECT_EQ(p.undo_steps(), 1u);
    EXPECT_EQ(p.redo_steps(), 0u);
    const auto notices = log.notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice.message_id, "notice-operation-failed");
    EXPECT_EQ(notices[0].notice.diagnostic, failed.error().message);

    ASSERT_TRUE(p.model().write()->sign_remove(extra));
    ASSERT_TRUE(p.project->undo());
    EXPECT_EQ(p.stored(), before);
    EXPECT_EQ(p.redo_steps(), 1u);
}

namespace {

// Target point P bound to "Desk" and named "Front desk"; an unbound target point Q named
// "Lobby".
struct Desks {
    SmallModel m;
    PathPointId p, q;
    lib_model::DestinationId desk;
    Desks() {
        p = m.id_of(m.point({0, 0}, lib_model::path::PathPointKind::TargetPoint));
        const auto at_q = m.point({5, 0}, lib_model::path::PathPointKind::TargetPoint);
        q = m.id_of(at_q);
        lib_model::dest_dict::model::Destination d;
        d.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, "Desk", std::nullopt};
        desk = m.model.destination_dictionary_mut().insert_destination(d);
        EXPECT_TRUE(m.model.set_pathpoint_destination_id(p, desk));
        (*m.model.pathpoint_mut(*m.model.pathpoint_index_by_id(p)))->name = "Front desk";
        (*m.model.pathpoint_mut(at_q))->name = "Lobby";
        m.model.sign_msgs_state_dirty = true;
    }
};

std::string name_of(const OpenProject& o, const PathPointId& id) { return (*o.model().read()->pathpoint_by_id(id))->name; }

}  // namespace

// Unbinding leaves a point's name; binding empties it; a drop's undo and redo give back
// every name it touched.
TEST(UndoExactness, DropsKeepTheNamesTheyDoNotBind) {
    struct Case {
        std::string name;
        std::function<void(OpenProject&, const Desks&)> send;
        std::string q_after;  // Q's name after the step
    };
    const PathPointId created = PathPointId::new_v4();
    const std::vector<Case> cases = {
        {"drop onto Q",
         [](OpenProject& o, const Desks& d) {
             o.project->handle_model_command(ModelCmd{ModelCmd::DestinationDropOntoTarget{d.desk, d.q}});
         },
         ""},
        {"drop creating a target",
         [&](OpenProject& o, const Desks& d) {
             o.project->handle_model_command(
                 ModelCmd{ModelCmd::DestinationDropCreateTarget{d.desk, d.m.ground, {9, 9}, created}});
         },
         "Lobby"},
        {"unbinding P",
         [](OpenProject& o, const Desks& d) {
             o.project->handle_pathpoint_command(
                 PathPointCmd{PathPointCmd::PathPointSetDestination{d.p, d.desk, std::nullopt}});
         },
         "Lobby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desks d;
        OpenProject o(std::move(d.m.model));
        const std::string before = o.stored();
        c.send(o, d);
        ASSERT_EQ(o.undo_steps(), 1u);
        EXPECT_EQ(name_of(o, d.p), "Front desk");
        EXPECT_EQ(name_of(o, d.q), c.q_after);
        const std::string after = o.stored();
        o.expect_undo_and_redo(before, after, 2);
    }
}

// A change of the length unit and its undo put every measured value back as it was, not
// converted there and back: toggling never drifts.
TEST(UndoExactness, LengthUnitTogglesPutTheValuesBack) {
    using lib_model::units::LengthUnit;
    SmallModel m;
    const auto a = m.point({-5.5f, 13.5f});
    const auto b = m.point({0.1f, 7.3f});
    m.join(a, b);
    const SignKey sign = m.sign(a, m.single);
    m.model.signs.get_mut(sign)->pos2 = {0.3f, 1.7f};
    m.manual_message(m.model.sign_face_refs_for_sign(sign).front(), 4.7f);
    m.model.sign_msgs_state_dirty = true;
    OpenProject p(std::move(m.model));
    const std::string before = p.stored();
    p.project->handle_model_command(ModelCmd{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Foot}});
    ASSERT_EQ(p.undo_steps(), 1u);
    const std::string after = p.stored();
    p.expect_undo_and_redo(before, after, 3);
}

// A direction sign made or brought back at a decision point has every direction sign
// there regenerated, which resolves their pending message-order migrations: the undo of
// a creation gives the signs beside it their state back, and a restore keeps theirs.
TEST(UndoExactness, SignsBesideACreatedOrRestoredSignKeepTheirMessageOrderState) {
    struct Case {
        std::string name;
        std::function<void(OpenProject&, const Layout&, const SignKey& beside)> send;
    };
    const std::vector<Case> cases = {
        {"create a sign beside it",
         [](OpenProject& p, const Layout& l, const SignKey&) {
             lib_model::sign::SignPrototype prototype;
             prototype.category = lib_model::sign::sign_type::SignCategory::Direction;
             prototype.sign_type_key = l.m.single;
             prototype.decision_point = l.a;
             prototype.pos = {2, 2};
             p.project->handle_sign_command(SignCmd{SignCmd::SignCreate{prototype, std::nullopt}});
         }},
        {"delete the sign beside it",
         [](OpenProject& p, const Layout&, const SignKey& beside) {
             p.project->handle_sign_command(SignCmd{SignCmd::SignRemove{beside, std::nullopt}});
         }},
        {"delete the decision point with both signs",
         [](OpenProject& p, const Layout& l, const SignKey&) {
             p.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointDelete{l.a, std::nullopt}});
         }},
        // A manual message's change regenerates its sign at once, and so the signs beside it.
        {"hide a manual message of the sign beside it",
         [](OpenProject& p, const Layout&, const SignKey& beside) {
             lib_model::SignMsgKey manual;
             for (const auto& [key, message] : p.model().read()->sign_messages) {
                 if (!message.is_automatic() && message.sfk().sign == beside) manual = key;
             }
             p.project->handle_sign_command(SignCmd{SignCmd::SignMsgSetMarked{manual, true, false}});
         }},
        {"show it again through the inspector's visibility command",
         [](OpenProject& p, const Layout&, const SignKey& beside) {
             lib_model::SignMsgKey manual;
             for (const auto& [key, message] : p.model().read()->sign_messages) {
                 if (!message.is_automatic() && message.sfk().sign == beside) manual = key;
             }
             auto command = SignCmd::set_sign_message_visibility(*p.model().read(), manual, false);
             ASSERT_TRUE(command) << command.error().message;
             p.project->handle_sign_command(std::move(*command));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        const SignKey beside = l.m.sign(*l.m.model.pathpoint_index_by_id(l.a), l.m.single);
        l.m.manual_message(lib_model::SignFaceRef{beside, 0}, 3.0f);
        l.m.model.signs.get_mut(l.sign)->message_order_migration.regeneration_unresolved = true;
        OpenProject p(std::move(l.m.model));
        const std::string before = p.stored();
        c.send(p, l, beside);
        ASSERT_EQ(p.undo_steps(), 1u);
        const std::string after = p.stored();
        // The stored form holds the sign's waiting migration (`regeneration_unresolved`).
        p.expect_undo_and_redo(before, after, 2);
    }
}

// A level copy takes vacant graph slots in the order the graph reuses them; its undo
// gives them back in that order, so restores undone after it find their own slots.
TEST(UndoExactness, ALevelCopyLeavesTheReuseOrderOfVacantSlotsAsItFoundIt) {
    SmallModel m;
    std::vector<PathPointId> ground;
    for (int i = 0; i < 6; ++i) ground.push_back(m.id_of(m.point({static_cast<float>(i), 0.0f})));
    for (int i = 0; i < 4; ++i) {
        m.point({static_cast<float>(i), 5.0f}, lib_model::path::PathPointKind::DecisionPoint, &m.upper);
    }
    m.model.sign_msgs_state_dirty = true;
    const auto upper = m.upper;
    OpenProject p(std::move(m.model));
    const std::string original = p.stored();
    // Vacated out of index order: the graph reuses slot 2, then 4, then 1.
    for (const std::size_t i : {1u, 4u, 2u}) {
        p.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointDelete{ground[i], std::nullopt}});
    }
    lib_model::level::levels::LevelPrototype prototype;
    prototype.code = "L2";
    prototype.ms_elevation = 8.0f;
    prototype.ms_rect = lib_geometry::Rect{{0.0f, 0.0f}, {50.0f, 30.0f}};
    p.project->handle_level_command(lib_model::commands::level::LevelCmd{
        lib_model::commands::level::LevelCmd::CopyWithPrototype{upper, prototype, {}}});
    ASSERT_EQ(p.undo_steps(), 4u);
    const std::string copied = p.stored();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(p.project->undo());
    EXPECT_EQ(p.stored(), original);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(p.project->redo());
    EXPECT_EQ(p.stored(), copied);
}

// A sign type update's undo puts back the definition the type had, exactly: not the
// sender's `before`, and not normalised again for its face configuration.
TEST(UndoExactness, ASignTypeUpdateIsUndoneToTheCapturedDefinition) {
    using lib_model::sign::sign_type::SignType;
    struct Case {
        std::string name;
        bool faceless;        // the stored type has no faces (the editor would give it one)
        bool stale_before;    // the sender's `before` is not what the model holds
    };
    const std::vector<Case> cases = {
        {"a definition the editor would normalise", true, false},
        {"a stale before", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        const auto key = c.faceless ? l.m.faceless : l.m.single;
        SignType before = *l.m.model.sign_types.get(key);
        SignType after = before;
        after.short_description = "Corridor";
        if (c.stale_before) before.color = lib_geometry::Color32(9, 9, 9, 255);
        OpenProject p(std::move(l.m.model));
        const std::string original = p.stored();
        p.project->handle_model_command(ModelCmd{ModelCmd::SignTypeUpdated{key, before, after}});
        ASSERT_EQ(p.undo_steps(), 1u);
        const std::string updated = p.stored();
        p.expect_undo_and_redo(original, updated, 2);
    }
}

// A level change's undo writes back the level the point was on and the level fields its
// destination had, as they were: also a level the project does not have (a point made
// there) and a destination whose level code no longer matches its level.
TEST(UndoExactness, ALevelChangeIsUndoneToTheCapturedLevels) {
    struct Case {
        std::string name;
        std::function<PathPointId(OpenProject&, const Desks&)> prepare;  // the point to move
    };
    const std::vector<Case> cases = {
        {"a point on a level the project does not have",
         [](OpenProject& o, const Desks&) {
             const PathPointId made = PathPointId::new_v4();
             o.project->handle_pathpoint_command(
                 PathPointCmd{PathPointCmd::PathPointCreate{lib_model::LevelKey::new_v4(), {3, 3}, made}});
             return made;
         }},
        {"a bound target whose destination names an old level code",
         [](OpenProject& o, const Desks& d) {
             o.model().write()->destination_dictionary_mut().destinations.at(d.desk).level_code = "Old";
             return d.p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desks d;
        OpenProject o(std::move(d.m.model));
        const PathPointId point = c.prepare(o, d);
        const std::string before = o.stored();
        const std::size_t steps = o.undo_steps();
        const auto level = (*o.model().read()->pathpoint_by_id(point))->level_key;
        o.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointSetLevel{point, level, d.m.upper}});
        ASSERT_EQ(o.undo_steps(), steps + 1);
        const std::string after = o.stored();
        o.expect_undo_and_redo(before, after, 2);
    }
}

// The route options of many decision points: a list naming a missing point changes
// nothing; the undo puts back the values the points held, whatever `before` the sender
// gave.
TEST(UndoExactness, DecisionPointOptionListsChangeAllOrNothingAndUndoToTheCapturedValues) {
    using lib_model::commands::model::DecisionPointChange;
    const auto best = [](std::vector<DecisionPointChange> points) {
        return ModelCmd{ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{std::move(points)}};
    };
    const auto guard = [](std::vector<DecisionPointChange> points) {
        return ModelCmd{ModelCmd::SetDecisionPointsFirstHopConsistencyAggregationGuard{std::move(points)}};
    };
    for (const auto& make : {std::function<ModelCmd(std::vector<DecisionPointChange>)>(best),
                             std::function<ModelCmd(std::vector<DecisionPointChange>)>(guard)}) {
        Layout l;
        OpenProject p(std::move(l.m.model));
        const std::string before = p.stored();
        // A, then a point that is gone: A keeps its value.
        p.project->handle_model_command(make({{l.a, true, false}, {PathPointId::new_v4(), true, false}}));
        EXPECT_EQ(p.undo_steps(), 0u);
        EXPECT_EQ(p.stored(), before);
        // Stale `before` values: the undo puts back what the points held.
        const auto a = *(*p.model().read()->pathpoint_by_id(l.a));
        p.project->handle_model_command(make({{l.a, !a.only_keep_best_route_per_target, false},
                                              {l.b, false, true}}));
        ASSERT_EQ(p.undo_steps(), 1u);
        const std::string after = p.stored();
        p.expect_undo_and_redo(before, after);
    }
}

// A change of a level's code gives the signs on the level ids on that level and renames
// the level code of the destinations that named it; its undo puts back every id, id code
// and level code as they were (a sign whose id named another level, a destination that
// already named the new code).
TEST(UndoExactness, ALevelCodeChangeIsUndoneToTheCapturedIdsAndCodes) {
    using lib_model::commands::level::LevelCmd;
    const auto recode = [](const lib_model::model::Model& m, const lib_model::LevelKey& level, std::string code) {
        auto prototype = lib_model::level::levels::LevelPrototype::from(*m.levels.find(level));
        prototype.code = std::move(code);
        return LevelCmd{LevelCmd::UpdateFromPrototype{level, prototype, std::nullopt, std::nullopt}};
    };
    for (const bool stale_destination : {false, true}) {
        SCOPED_TRACE(stale_destination ? "a destination already naming the new code"
                                       : "a sign moved from another level");
        Desks d;
        const auto sign_at = d.m.point({9, 9});
        d.m.sign(sign_at, d.m.single);
        const PathPointId moved = d.m.id_of(sign_at);
        if (stale_destination) {
            lib_model::dest_dict::model::Destination other;
            other.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, "Annex", std::nullopt};
            other.level_code = "L9";
            d.m.model.destination_dictionary_mut().insert_destination(other);
        }
        const auto ground = d.m.ground;
        const auto upper = d.m.upper;
        OpenProject o(std::move(d.m.model));
        if (!stale_destination) {
            o.project->handle_pathpoint_command(PathPointCmd{PathPointCmd::PathPointSetLevel{moved, ground, upper}});
        }
        const auto level = stale_destination ? ground : upper;
        const std::string before = o.stored();
        const std::size_t steps = o.undo_steps();
        // Built before it is sent: no guard may be held across the command.
        const LevelCmd command = recode(*o.model().read(), level, "L9");
        o.project->handle_level_command(command);
        ASSERT_EQ(o.undo_steps(), steps + 1);
        const std::string after = o.stored();
        o.expect_undo_and_redo(before, after, 2);
    }
}

}  // namespace undo_exactness_test
