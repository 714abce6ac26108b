#include "lib_gui/editors/dest_dict_editor/delete_guard.hpp"

#include <gtest/gtest.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/bus/bus.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace dest_dict_delete_guard_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
using dde::DestinationDeleteGuardState;
using dde::GroupDeleteScope;
using dest_dict_fixture::Dictionary;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::commands::dictionary_edits::collect_destination_selection_impact;
using lib_model::commands::dictionary_edits::DestinationSelectionImpact;
using lib_model::dest_dict::model::DestinationNodeRef;

// g1 holds d1 (bound to p1, named by m2) and d2; g2 holds d3. m1 names g1; g2's
// hierarchy row points at g1 and g1's at d2.
struct GuardFixture : Dictionary {
    DestinationId d1 = destination("d1", "One");
    DestinationId d2 = destination("d2", "Two");
    DestinationId d3 = destination("d3", "Three");
    DestinationGroupId g1 = group("g1", "Wing");
    DestinationGroupId g2 = group("g2", "Block");
    GuardFixture() {
        member(g1, d1);
        member(g1, d2);
        member(g2, d3);
        hierarchy(g2, DestinationNodeRef::group(g1));
        hierarchy(g1, DestinationNodeRef::destination(d2));
        target("p1", d1);
        manual("m1", DestinationNodeRef::group(g1));
        manual("m2", DestinationNodeRef::destination(d1), 1);
    }

    std::vector<std::string> names(const DestinationSelectionImpact& impact) const {
        std::vector<std::string> out;
        for (const auto& id : impact.destination_ids) out.push_back(name(id));
        for (const auto& id : impact.group_ids) out.push_back(name(id));
        for (const auto& b : impact.flat_target_bindings()) out.push_back("bound " + name(b.target_point_id));
        for (const auto& m : impact.flat_manual_attachments()) out.push_back("names " + name(m.message_key));
        for (const auto& r : impact.memberships) out.push_back("row " + name(r.group_id) + " " + name(r.dest_id));
        for (const auto& r : impact.hierarchy_rows) out.push_back("link " + name(r.from_group_id) + " " + name(r.to_ref));
        return out;
    }
};

std::string english(const dde::DeleteGuardLine& line) {
    std::string text = lib_gui::i18n::fallback_context().text(line.id, line.args);
    for (const std::string_view mark : {"\u2068", "\u2069"}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
    }
    return text;
}

TEST(DeleteGuard, WhenItMustAsk) {
    GuardFixture f;
    struct Case {
        const char* what;
        std::vector<DestinationId> destinations;
        std::vector<DestinationGroupId> groups;
        bool members;
        std::optional<GroupDeleteScope> trim;
        bool needed;
    };
    const std::vector<Case> cases{
        {"unbound, unnamed destination", {f.d2}, {}, false, std::nullopt, false},
        {"bound destination", {f.d1}, {}, false, std::nullopt, true},
        {"group without members, named by a message", {}, {f.g1}, false, GroupDeleteScope::GroupOnly, true},
        {"group with no message, bound members left alone", {}, {f.g2}, false, GroupDeleteScope::GroupOnly, false},
        {"group's members, one bound", {}, {f.g1}, true, GroupDeleteScope::Destinations, true},
        {"group's unbound members", {}, {f.g2}, true, GroupDeleteScope::Destinations, false},
        {"memberships and rows alone never ask", {f.d3}, {f.g2}, true, GroupDeleteScope::All, false},
    };
    for (const Case& c : cases) {
        auto impact = collect_destination_selection_impact(f.model, c.destinations, c.groups, c.members);
        if (c.trim) impact = dde::trim_group_delete_impact(std::move(impact), *c.trim);
        EXPECT_EQ(dde::impact_needs_guard(impact), c.needed) << c.what;
    }
}

TEST(DeleteGuard, TrimmingToTheScope) {
    GuardFixture f;
    const auto impact = collect_destination_selection_impact(f.model, {}, std::vector<DestinationGroupId>{f.g1}, true);
    struct Case {
        GroupDeleteScope scope;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {GroupDeleteScope::GroupOnly, {"g1", "names m1", "row g1 d1", "row g1 d2", "link g1 d2", "link g2 g1"}},
        {GroupDeleteScope::Destinations, {"d1", "d2", "bound p1", "names m2", "row g1 d1", "row g1 d2", "link g1 d2"}},
        {GroupDeleteScope::All,
         {"d1", "d2", "g1", "bound p1", "names m1", "names m2", "row g1 d1", "row g1 d2", "link g1 d2", "link g2 g1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.names(dde::trim_group_delete_impact(impact, c.scope)), c.kept) << static_cast<int>(c.scope);
    }
}

TEST(DeleteGuard, TitlesActionsAndCountLines) {
    GuardFixture f;
    const auto bound = collect_destination_selection_impact(f.model, std::vector<DestinationId>{f.d1}, {}, false);
    std::vector<std::string> lines;
    for (const auto& line : dde::delete_guard_lines(bound)) lines.push_back(english(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"Destinations affected: 1", "Groups affected: 0",
                                               "Bound target points affected: 1",
                                               "Attached manual messages affected: 1 on 1 sign face"}));
    // Two messages on two faces of one sign: one sign face; none: "0 … sign faces".
    f.manual("m3", DestinationNodeRef::group(f.g2), 1);
    const auto two = collect_destination_selection_impact(f.model, {}, std::vector<DestinationGroupId>{f.g1, f.g2}, false);
    EXPECT_EQ(english(dde::delete_guard_lines(two).back()), "Attached manual messages affected: 2 on 1 sign face");
    const auto none = collect_destination_selection_impact(f.model, std::vector<DestinationId>{f.d2}, {}, false);
    EXPECT_EQ(english(dde::delete_guard_lines(none).back()), "Attached manual messages affected: 0 on 0 sign faces");

    struct Case {
        DestinationDeleteGuardState state;
        const char* title;
        const char* action;
    };
    const Case cases[] = {
        {{DestinationDeleteGuardState::Destinations{}}, "dictionary-delete-destinations", "dictionary-delete-destinations-action"},
        {{DestinationDeleteGuardState::Groups{{}, GroupDeleteScope::GroupOnly}}, "dictionary-delete-groups", "dictionary-delete-groups-action"},
        {{DestinationDeleteGuardState::Groups{{}, GroupDeleteScope::Destinations}}, "dictionary-delete-groups", "dictionary-delete-destinations-action"},
        {{DestinationDeleteGuardState::Groups{{}, GroupDeleteScope::All}}, "dictionary-delete-groups", "dictionary-delete-all-action"},
        {{DestinationDeleteGuardState::Mixed{}}, "dictionary-delete-selection", "dictionary-delete-selection-action"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(dde::delete_guard_title_id(c.state).view()), c.title);
        EXPECT_EQ(std::string(dde::delete_guard_action_id(c.state).view()), c.action);
    }
}

TEST(DeleteGuard, ConfirmCollectsTheImpactAgain) {
    struct Case {
        const char* what;
        std::function<void(GuardFixture&)> meanwhile;
        bool shown_again;
        std::vector<std::string> executed = {};  // the impact deleted, by `names`
    };
    const std::vector<Case> cases{
        {"nothing changed", [](GuardFixture&) {}, false,
         {"d1", "d2", "bound p1", "names m2", "row g1 d1", "row g1 d2", "link g1 d2"}},
        {"a destination deleted meanwhile: the rest goes, nothing fails",
         [](GuardFixture& f) {
             f.dictionary().destinations.erase(f.d2);
         },
         false, {"d1", "bound p1", "names m2", "row g1 d1"}},
        {"a point bound meanwhile: ask again, delete nothing",
         [](GuardFixture& f) { f.target("p2", f.d2); }, true},
        {"the message removed meanwhile: less to detach",
         [](GuardFixture& f) { (void)f.model.sign_messages.remove(lib_model::SignMsgKey(dest_dict_fixture::ordered_uuid(4, 2))); },
         false, {"d1", "d2", "bound p1", "row g1 d1", "row g1 d2", "link g1 d2"}},
    };
    for (const Case& c : cases) {
        GuardFixture f;
        auto impact = collect_destination_selection_impact(f.model, {}, std::vector<DestinationGroupId>{f.g1}, true);
        const DestinationDeleteGuardState state{DestinationDeleteGuardState::Groups{
            dde::trim_group_delete_impact(std::move(impact), GroupDeleteScope::Destinations), GroupDeleteScope::Destinations}};
        c.meanwhile(f);
        const auto confirmation = dde::confirm_delete_guard(f.model, state);
        EXPECT_EQ(confirmation.show_again.has_value(), c.shown_again) << c.what;
        EXPECT_EQ(confirmation.command.has_value(), !c.shown_again) << c.what;
        if (confirmation.command) {
            // What is deleted is exactly what the model still holds of what was shown.
            const auto fresh = dde::trim_group_delete_impact(
                collect_destination_selection_impact(f.model, state.impact().destination_ids, {}, false),
                GroupDeleteScope::Destinations);
            EXPECT_EQ(f.describe(confirmation.command),
                      f.describe(dde::build_guarded_delete(state, fresh)))
                << c.what;
            ASSERT_TRUE(confirmation.executed.has_value());
            EXPECT_EQ(*confirmation.executed, fresh) << c.what;
            EXPECT_EQ(f.names(*confirmation.executed), c.executed) << c.what;
        }
        if (confirmation.show_again) {
            EXPECT_EQ(confirmation.show_again->impact().flat_target_bindings().size(), 2u) << c.what;
        }
    }
}

TEST(DeleteGuard, RequestsRunAtOnceOrAsk) {
    GuardFixture f;
    // g3 holds d4, d5 and d6 (none bound, none named); d7 stands alone.
    const auto d4 = f.destination("d4", "Four");
    const auto d5 = f.destination("d5", "Five");
    const auto d6 = f.destination("d6", "Six");
    const auto d7 = f.destination("d7", "Seven");
    const auto g3 = f.group("g3", "Annex");
    for (const auto d : {d4, d5, d6}) f.member(g3, d);
    struct Case {
        const char* what;
        dde::DeleteRequestOutcome outcome;
        const char* result;  // "run", "ask <title>" or "nothing"
        std::vector<std::string> impact;  // destinations and groups of what runs or is shown
    };
    const std::vector<DestinationId> none;
    const std::vector<Case> cases{
        {"an unbound destination", dde::request_delete_destinations(f.model, std::vector{d7}), "run", {"d7"}},
        {"a bound destination", dde::request_delete_destinations(f.model, std::vector{f.d1}),
         "ask dictionary-delete-destinations", {"d1"}},
        {"ids that are gone", dde::request_delete_destinations(f.model, std::vector{DestinationId::new_v4()}), "nothing", {}},
        {"group only, members bound but the group unnamed",
         dde::request_delete_groups(f.model, std::vector{f.g2}, GroupDeleteScope::GroupOnly), "run", {"g2"}},
        {"all of a group with a bound member",
         dde::request_delete_groups(f.model, std::vector{f.g1}, GroupDeleteScope::All), "ask dictionary-delete-groups",
         {"d1", "d2", "g1"}},
        {"a destination and a group of three", dde::request_delete_mixed(f.model, std::vector{d7}, std::vector{g3}), "run",
         {"d4", "d5", "d6", "d7", "g3"}},
        {"an empty selection", dde::request_delete_mixed(f.model, none, {}), "nothing", {}},
    };
    for (const Case& c : cases) {
        std::string result = "nothing";
        std::vector<std::string> impact;
        const auto ids = [&](const DestinationSelectionImpact& i) {
            for (const auto& id : i.destination_ids) impact.push_back(f.name(id));
            for (const auto& id : i.group_ids) impact.push_back(f.name(id));
        };
        if (c.outcome.command) {
            result = "run";
            ASSERT_TRUE(c.outcome.executed.has_value()) << c.what;
            ids(*c.outcome.executed);
        }
        if (c.outcome.guard) {
            result = "ask " + std::string(dde::delete_guard_title_id(*c.outcome.guard).view());
            ids(c.outcome.guard->impact());
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(impact, c.impact) << c.what;
    }
}

TEST(DeleteGuard, EscapeDropsTheGuardWithoutDeleting) {
    GuardFixture f;
    lib_utils::Shared<lib_model::model::Model> model(std::move(f.model));
    lib_model::messenger::MsgDispatcher dispatcher;
    const lib_model::messenger::Messenger messenger = dispatcher.add_sender();
    std::optional<DestinationDeleteGuardState> guard;
    {
        auto read = model.read();
        guard = DestinationDeleteGuardState{DestinationDeleteGuardState::Destinations{
            collect_destination_selection_impact(*read, std::vector<DestinationId>{f.d1}, {}, false)}};
    }
    lib_gui::testing::Headless gui;
    std::optional<DestinationSelectionImpact> deleted;
    const auto draw = [&] {
        if (auto executed = dde::show_delete_guard_dialog(gui.ctx(), "guard_test", guard, model, messenger)) deleted = executed;
    };
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_TRUE(guard.has_value());
    gui.press_key(lib_gui::Key::Escape, draw, false);
    gui.frame(draw);
    EXPECT_FALSE(guard.has_value());
    EXPECT_FALSE(deleted.has_value());
    EXPECT_EQ(model.read()->destination_dictionary.destinations.size(), 3u);
}

}  // namespace

}  // namespace dest_dict_delete_guard_test
