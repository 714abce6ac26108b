/*
 * Checks how undoable model changes describe themselves and behave as values. A command yields a
 * description, which holds either a catalogue message id with arguments or a plain action and
 * object; from it come labels, in a chosen language or in plain English, and notices. The tests go
 * from descriptions alone, through the single model commands, to the command that groups several.
 * Exact debug texts are compared along the way, so a change of format shows up here.
 */
#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"

namespace commands_test {

using namespace lib_model::commands;
using lib_model::commands::model::DecisionPointChange;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::signtype_description;
using lib_model::project_presentation::ProjectPresentation;
using lib_model::units::LengthUnit;
using lib_model::text_render::UniversalFallbackFont;

namespace {
// The parse result is dereferenced unchecked during static initialisation, so the literal has to
// be a valid id.
const lib_model::PathPointId kPoint = *lib_model::PathPointId::from_str("50504944-0000-4001-8000-000000000007");
}  // namespace

TEST(CommandDescription, PlainDescriptionsAndArguments) {
    const CommandDescription plain = CommandDescription::plain("history-set-length-unit");
    EXPECT_TRUE(plain.action.empty());
    EXPECT_TRUE(plain.object.empty());
    EXPECT_EQ(plain.message->view(), "history-set-length-unit");
    EXPECT_TRUE(plain.arguments.empty());

    // A repeated name is appended, not replaced; the original is left as it was.
    const CommandDescription named = plain.with_argument("name", "S1").with_argument("name", "S2");
    // Both arguments are kept in the order they were added; which of them counts is decided only
    // when a label is made.
    ASSERT_EQ(named.arguments.size(), 2u);
    EXPECT_EQ(named.arguments[0], (std::pair<std::string_view, std::string>{"name", "S1"}));
    EXPECT_EQ(named.arguments[1], (std::pair<std::string_view, std::string>{"name", "S2"}));
    // Adding an argument returns a new description, so one base can be reused for several names.
    EXPECT_TRUE(plain.arguments.empty());

    // Equality covers the message and the arguments: another id, added arguments or no message at
    // all each make a difference.
    EXPECT_EQ(plain, CommandDescription::plain("history-set-length-unit"));
    EXPECT_NE(plain, CommandDescription::plain("history-set-project-presentation"));
    EXPECT_NE(plain, named);
    EXPECT_NE(plain, CommandDescription{});

    // The message prints as Some or None and quotes inside texts are escaped, as the second case
    // shows with its object.
    EXPECT_EQ(fmt::format("{}", named),
              R"(CommandDescription { action: "", object: "", message: Some("history-set-length-unit"), )"
              R"(arguments: [("name", "S1"), ("name", "S2")] })");
    EXPECT_EQ(fmt::format("{}", CommandDescription{"Move", "sign \"A\"", std::nullopt, {}}),
              R"(CommandDescription { action: "Move", object: "sign \"A\"", message: None, arguments: [] })");
}

// Labels in a language and in plain English, and the notices that name a change.
TEST(CommandDescription, LabelsAndNotices) {
    const lib_i18n::UiContext english = lib_i18n::Catalogues::bundled().ui("en-GB");
    // Without a message: action, a blank, object; both empty give a single blank.
    EXPECT_EQ(CommandDescription{}.label_for(english), " ");
    // The blank between action and object is put in even when both are empty, so the label is one
    // blank and not an empty string.
    EXPECT_EQ(CommandDescription{}.label(), " ");
    EXPECT_EQ((CommandDescription{"Move", "sign", std::nullopt, {}}).label(), "Move sign");
    // An id the catalogues lack labels as the id.
    const CommandDescription unknown = CommandDescription::plain(lib_i18n::MessageId::dynamic("history-no-such-change"));
    // A missing catalogue entry is no error for a label; the id itself is shown, in both forms.
    EXPECT_EQ(unknown.label_for(english), "history-no-such-change");
    EXPECT_EQ(unknown.label(), "history-no-such-change");

    // The later of two arguments of one name is shown; the English label loses only the
    // isolation marks around the inserted text.
    const CommandDescription weight = CommandDescription::plain("history-set-pathsegment-weight")
                                          .with_argument("name", "7")
                                          .with_argument("name", "\u05d0 8");
    // The label for a language wraps the inserted name in the marks U+2068 and U+2069, which keep
    // right-to-left text from reordering its surroundings. The plain label drops those two marks
    // and keeps the Hebrew letter. The earlier name "7" shows in neither.
    EXPECT_EQ(weight.label_for(english), "Set path segment \u2068\u05d0 8\u2069 weight");
    EXPECT_EQ(weight.label(), "Set path segment \u05d0 8 weight");

    const lib_log::Notice reverted = weight.notice("notice-change-reverted");
    // The notice has a message of its own and refers to the change by its id, not by a finished
    // label.
    EXPECT_EQ(reverted.message_id, "notice-change-reverted");
    EXPECT_EQ(reverted.message_arguments,
              (std::vector<std::pair<std::string, std::string>>{{"description", "history-set-pathsegment-weight"}}));
    // Both arguments named "name" are handed on in order, so the choice of the later one is still
    // open at this point.
    EXPECT_EQ(reverted.arguments,
              (std::vector<std::pair<std::string, std::string>>{{"name", "7"}, {"name", "\u05d0 8"}}));
    // Without a message the notice carries the English label as text.
    const lib_log::Notice plain = CommandDescription{"Move", "sign", std::nullopt, {}}.notice("notice-change-reapplied");
    // There is no id to refer to here, so the label goes in as an ordinary argument and the
    // message arguments stay empty.
    EXPECT_TRUE(plain.message_arguments.empty());
    EXPECT_EQ(plain.arguments, (std::vector<std::pair<std::string, std::string>>{{"description", "Move sign"}}));
}

TEST(ModelCmd, DescriptionsAreCatalogueMessages) {
    struct Case {
        ModelCmd command;
        const char* id;
    };
    // The field values are arbitrary, since the expected descriptions carry no arguments. Some
    // cases leave their lists empty or their fields at the defaults.
    const Case cases[] = {
        {{ModelCmd::SetProjectPresentation{}}, "history-set-project-presentation"},
        {{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Foot}}, "history-set-length-unit"},
        {{ModelCmd::UpdateName{"A", "B"}}, "history-update-project-name"},
        {{ModelCmd::UpdateDescription{std::nullopt, "x"}}, "history-update-project-description"},
        {{ModelCmd::UpdateUniversalFontOrder{}}, "history-update-universal-font-order"},
        {{ModelCmd::UpdateDefaultGroupNamePrefix{"G", "H"}}, "history-update-default-group-name-prefix"},
        {{ModelCmd::UpdateDefaultGroupDisclosureDistanceM{1.0f, 2.0f}},
         "history-update-default-group-disclosure-distance"},
        {{ModelCmd::UpdateDefaultSigningDistanceM{1.0f, 2.0f}}, "history-update-default-signing-distance"},
        {{ModelCmd::UpdateAutoEnableSigningDistance{false, true}},
         "history-update-automatic-signing-distance-enablement"},
        {{ModelCmd::UpdateDefaultDistanceStepM{1.0f, 2.0f}}, "history-update-default-distance-step"},
        {{ModelCmd::UpdateDefaultOnlyKeepBestRoutePerTarget{true, false}},
         "history-update-default-decision-point-route-selection"},
        {{ModelCmd::UpdateDefaultFirstHopConsistencyAggregationGuard{true, false}},
         "history-update-default-message-aggregation-guard"},
        {{ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{{{kPoint, false, true}}}},
         "history-reset-decision-point-route-selection"},
        {{ModelCmd::SetDecisionPointsFirstHopConsistencyAggregationGuard{}},
         "history-reset-decision-point-message-aggregation-guard"},
    };
    const auto english = lib_i18n::Catalogues::bundled().ui("en-GB").english();
    for (const Case& c : cases) {
        // The first check compares the id, the second looks it up in the English catalogue.
        // Without the second, an id missing there would pass, because labels fall back to the id
        // without an error.
        const CommandDescription d = ModelCmd::description(c.command);
        EXPECT_EQ(d, CommandDescription::plain(lib_i18n::MessageId::dynamic(c.id))) << c.id;
        EXPECT_TRUE(english->text(*d.message).has_value()) << c.id;
    }
    // One text is compared in full, to show that the lookup gives the wording and not the id.
    EXPECT_EQ(english->text(*ModelCmd::description({ModelCmd::SetLengthUnit{}}).message).value(), "Set length unit");
}

TEST(ModelCmd, SignTypeDescriptionNamesOrQuestionMark) {
    const CommandDescription named = signtype_description("history-update-named-sign-type", "W1");
    EXPECT_EQ(named, CommandDescription::plain("history-update-named-sign-type").with_argument("name", "W1"));
    // No name and an empty name are treated alike: both put a question mark where the name would
    // stand.
    for (auto name : {std::optional<std::string_view>{}, std::optional<std::string_view>{""}}) {
        EXPECT_EQ(signtype_description("history-delete-named-sign-type", name),
                  CommandDescription::plain("history-delete-named-sign-type").with_argument("name", "?"));
    }
}

TEST(ModelCmd, ValuesCompareAndPrintDeeply) {
    const ModelCmd a{ModelCmd::UpdateDescription{"old", std::nullopt}};
    // The copy is changed through get_if and the first command must still say "old", so the two
    // may not share their contents.
    ModelCmd b = a;
    EXPECT_EQ(a, b);
    b.get_if<ModelCmd::UpdateDescription>()->before = "changed";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.get_if<ModelCmd::UpdateDescription>()->before, "old");
    // Same field values in different variants are different commands.
    EXPECT_NE((ModelCmd{ModelCmd::UpdateDefaultSigningDistanceM{1.0f, 2.0f}}),
              (ModelCmd{ModelCmd::UpdateDefaultDistanceStepM{1.0f, 2.0f}}));

    struct Case {
        ModelCmd command;
        const char* debug;
    };
    // Numbers keep a decimal point, so 50 prints as 50.0, and 0.1f prints as 0.1 without its
    // rounding tail. Lists print as given: the repeated SC and the repeated point both stay.
    const Case cases[] = {
        {a, R"(UpdateDescription(Some("old"), None))"},
        {{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Foot}}, "SetLengthUnit(Meter, Foot)"},
        {{ModelCmd::UpdateName{"A", "B\n"}}, R"(UpdateName("A", "B\n"))"},
        {{ModelCmd::UpdateDefaultGroupDisclosureDistanceM{0.1f, 50.0f}},
         "UpdateDefaultGroupDisclosureDistanceM(0.1, 50.0)"},
        {{ModelCmd::UpdateAutoEnableSigningDistance{false, true}}, "UpdateAutoEnableSigningDistance(false, true)"},
        {{ModelCmd::UpdateUniversalFontOrder{{UniversalFallbackFont::SC, UniversalFallbackFont::SC},
                                              {UniversalFallbackFont::JP}}},
         "UpdateUniversalFontOrder([SC, SC], [JP])"},
        {{ModelCmd::SetDecisionPointsFirstHopConsistencyAggregationGuard{
             {{kPoint, true, false}, {kPoint, false, false}}}},
         "SetDecisionPointsFirstHopConsistencyAggregationGuard([(PathPointId(50504944-0000-4001-8000-000000000007), "
         "true, false), (PathPointId(50504944-0000-4001-8000-000000000007), false, false)])"},
        {{ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{}}, "SetDecisionPointsOnlyKeepBestRoutePerTarget([])"},
        {{ModelCmd::SetProjectPresentation{ProjectPresentation{}}},
         R"(SetProjectPresentation(ProjectPresentation { walking_distance_unit: Metres, )"
         R"(sign_dimension_unit: Millimetres, output_language: "en-GB", output_formatting_locale: "en-GB" }))"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt::format("{}", c.command), c.debug);
}

TEST(MultiCmd, ItemsAndDescriptionAreCopiedDeeply) {
    MultiCmd multi{{CompositeItem{ModelCmd{ModelCmd::UpdateName{"A", "B"}}}}, std::nullopt};
    const MultiCmd copy = multi;
    EXPECT_EQ(copy, multi);
    // The change is made two levels down, inside the command within the item. A copy that shared
    // any of those levels would change with it and still compare equal.
    multi.commands[0].get_if<ModelCmd>()->get_if<ModelCmd::UpdateName>()->after = "C";
    EXPECT_NE(copy, multi);
    // Assigning the copy back makes the two equal again, so the next difference can come from the
    // description alone.
    multi = copy;
    multi.description = CommandDescription::plain("history-composite-command");
    EXPECT_NE(copy, multi);

    // The copy still prints "B" as the new name, although the command it was copied from was
    // changed to "C" in between.
    EXPECT_EQ(fmt::format("{}", copy), R"(MultiCmd { commands: [Model(UpdateName("A", "B"))], description: None })");
    EXPECT_EQ(fmt::format("{}", MultiCmd{}), "MultiCmd { commands: [], description: None }");
    EXPECT_TRUE(copy.commands[0].is<ModelCmd>());
}

}  // namespace commands_test
