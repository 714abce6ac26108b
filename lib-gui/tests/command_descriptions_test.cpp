// The descriptions of changes as the undo history, the Edit menu and the change toasts
// show them: each catalogue text resolves in the English catalogue with the arguments
// the description carries, so no text falls back to its message id ("Change reverted:
// history-set-pathpoint-kind").
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib_gui/plan/context_menu/pathpoint_menu_logic.hpp"
#include "lib_i18n/args.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/sign.hpp"

namespace command_descriptions_test {

namespace {

namespace dd = lib_model::commands::dictionary_edits;
using lib_model::commands::CommandDescription;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::sign::SignCmd;

// The label in `what` appears in failure messages alone. It tells the maintainer which builder or
// which variant index produced a bad description, since many entries share one checking loop.
struct Described {
    std::string what;
    CommandDescription description;
};

// A batch carries the description its builder gave it: those are listed by builder.
template <class Alternative>
constexpr bool kCarriesItsDescription = std::is_same_v<Alternative, ModelCmd::SelectionLayoutBatch> ||
                                        std::is_same_v<Alternative, ModelCmd::SelectionBatch> ||
                                        std::is_same_v<Alternative, ModelCmd::DestinationDictionaryBatch>;

// The description of every kind of `Command`, made of the kind's default value.
template <class Command, std::size_t... I>
void every_kind(std::vector<Described>& out, const char* family, std::index_sequence<I...>) {
    // The index arrives as the type of an `integral_constant` argument, so N is deduced and stays
    // a constant expression. An ordinary integer parameter could not be used in
    // `variant_alternative_t`.
    const auto add = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        using Alternative = std::variant_alternative_t<N, typename Command::Kind>;
        // The condition depends on N, so for the batch kinds the body is discarded at compile time
        // and no default batch is ever described. At run time those indexes are simply absent from
        // the list, so "model kind" numbers may have gaps.
        if constexpr (!kCarriesItsDescription<Alternative>) {
            out.push_back({std::string(family) + " kind " + std::to_string(N),
                           Command::description(Command{Alternative{}})});
        }
    };
    (add(std::integral_constant<std::size_t, I>{}), ...);
}

// This overload is the one the test calls. It counts the alternatives of `Command::Kind` and hands
// the indexes 0 to count - 1 to the overload above.
template <class Command>
void every_kind(std::vector<Described>& out, const char* family) {
    // The sequence is computed from the variant itself, so a kind added later is covered without
    // touching this test. Such a kind must be default constructible, or the helper no longer
    // compiles.
    every_kind<Command>(out, family, std::make_index_sequence<std::variant_size_v<typename Command::Kind>>{});
}

// A reference parameter accepts both the commands that builders return directly and the ones
// reached by dereferencing their result, so the list below reads the same for both.
CommandDescription description_of(const ModelCmd& command) { return ModelCmd::description(command); }

}  // namespace

// The test first collects descriptions from three sources (default values of the kinds, the menu,
// the dictionary builders) and then puts all of them through one loop. To cover a new builder,
// append one entry to `all`.
TEST(CommandDescriptions, EveryDescriptionResolvesWithItsArguments) {
    std::vector<Described> all;
    every_kind<ModelCmd>(all, "model");
    every_kind<SignCmd>(all, "sign");

    // The path point menu's change to a decision point, as a click makes it.
    lib_model::path::PathPoint point;
    // The point starts as a plain path point, so choosing DecisionPoint below is a real change and
    // leaves a command in `pending_model`. The 5 given to `start` is the number that comes back as
    // "P05" in the last check.
    point.kind = lib_model::path::PathPointKind::PathPoint;
    auto frame = lib_gui::plan::context_menu::PathPointMenuFrame::start(point, 5);
    lib_gui::plan::context_menu::TargetBindingDrafts drafts;
    lib_gui::plan::context_menu::choose_kind(frame, point, lib_model::path::PathPointKind::DecisionPoint,
                                             lib_gui::plan::context_menu::PathPointMenuProject{}, drafts);
    // This has to be an ASSERT because the next line dereferences the pending command.
    ASSERT_TRUE(frame.pending_model);
    const CommandDescription menu_kind = description_of(*frame.pending_model);
    all.push_back({"point kind from the menu", menu_kind});

    // The dictionary editor's edits.
    const lib_model::DestinationId destination(lib_utils::Uuid::from_u64_pair(1, 1));
    // The ids differ in their low half (1, 2, 3), so a destination, a group and a target are not
    // confused with one another if an id shows up in a failing text.
    const lib_model::DestinationGroupId group(lib_utils::Uuid::from_u64_pair(1, 2));
    const lib_model::PathPointId target(lib_utils::Uuid::from_u64_pair(1, 3));
    const lib_model::dest_dict::model::Destination d;
    const lib_model::dest_dict::model::DestinationGroup g;
    // The calls that switch the active flag take a list of id and value pairs, so even a single
    // destination or group is wrapped in an array of one.
    const std::pair<lib_model::DestinationId, lib_model::dest_dict::model::Destination> ds[] = {{destination, d}};
    const std::pair<lib_model::DestinationGroupId, lib_model::dest_dict::model::DestinationGroup> gs[] = {{group, g}};
    const auto text = lib_model::dest_dict::model::MessageAtomMode::Text;
    all.push_back({"create destination", description_of(dd::build_create_destination_cmd(d))});
    all.push_back({"bind target", description_of(dd::build_bind_target_to_destination_cmd(
                                      target, std::nullopt, destination, lib_model::path::PathPointKind::PathPoint))});
    all.push_back({"unbind target", description_of(*dd::build_unbind_target_destination_cmd(target, destination))});
    all.push_back({"destination weight", description_of(dd::update_destination_weight_cmd(destination, d, 3))});
    all.push_back({"group weight", description_of(dd::update_group_weight_cmd(group, g, 3))});
    all.push_back({"destination signing distance",
                   description_of(dd::update_destination_signing_distance_cmd(destination, d, 5.0f))});
    all.push_back({"group signing distance", description_of(dd::update_group_signing_distance_cmd(group, g, 5.0f))});
    all.push_back({"group expand distance", description_of(dd::update_group_expand_distance_cmd(group, g, 5.0f))});
    all.push_back({"group ambiguity", description_of(dd::update_group_ambiguity_override_cmd(group, g, std::nullopt))});
    all.push_back({"destination message", description_of(dd::update_destination_message_atom_cmd(
                                              destination, d, dd::MessageSlot::Msg1, "x", text))});
    all.push_back({"group message",
                   description_of(dd::update_group_message_atom_cmd(group, g, dd::MessageSlot::Msg, "x", text))});
    // Both values of the flag are listed, adding four entries in total, so that a text used just
    // for switching on or just for switching off is checked too.
    for (const bool active : {true, false}) {
        all.push_back({"destinations active", description_of(*dd::set_destinations_active_cmd(ds, active))});
        all.push_back({"groups active", description_of(*dd::set_groups_active_cmd(gs, active))});
    }

    const auto& english = lib_model::commands::english_context();
    for (const Described& entry : all) {
        const CommandDescription& d = entry.description;
        // A missing message ends the test here, because the lines below dereference it. The later
        // checks are EXPECTs, so one run reports every text that does not resolve.
        ASSERT_TRUE(d.message) << entry.what;
        lib_i18n::FluentArgs args;
        // The arguments are passed on exactly as the description carries them. Nothing is filled
        // in here, so an argument the builder left out is also absent when the text is resolved.
        for (const auto& [name, value] : d.arguments) args.set(name, value);
        // The catalogue is asked directly, because its result carries an error to print. `label()`
        // returns a plain text either way and is therefore compared with the message id separately
        // below.
        const auto resolved = english.english()->text(*d.message, args);
        EXPECT_TRUE(resolved.has_value()) << entry.what << ": " << d.message->view() << ": "
                                          << (resolved ? "" : resolved.error().what());
        EXPECT_NE(d.label(), d.message->view()) << entry.what;
    }
    // The menu's kind change names its point as the point's own kind change does.
    EXPECT_EQ(menu_kind.label(), "Set pathpoint P05 kind");
}

}  // namespace command_descriptions_test
