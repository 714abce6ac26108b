/*
 * Checks how the message sort rules and the table of direction icons are brought to a normal form,
 * both when created in code and when read from JSON. Normalising keeps the given entries in front,
 * lets the first entry for a field or direction win, and appends the missing ones from the
 * defaults, so the result is complete. The JSON cases separate two kinds of bad input: unknown
 * names are dropped or replaced by a default, while a wrong structure fails the read with an exact
 * message. The last test puts both parts together with a locale and checks the debug texts.
 */
#include "lib_model/message_sorting/sort_settings.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace sort_settings_test {

namespace json = lib_utils::json;
using namespace lib_model::message_sorting;
using json_text::read_error;
using json_text::write;
using F = MessageSortField;
using S = SortDirection;
using D = Direction;
using I = DirectionIcon;

namespace {

// Also the order in which missing fields are appended, each with the direction given here. It is
// spelled out by hand so that the default-constructed spec is tested against something independent
// of it.
const std::vector<MessageSortRule> kDefaultRules{{F::Weight, S::Desc}, {F::Direction, S::Asc},
                                                 {F::Message, S::Asc}, {F::Distance, S::Asc}};

// A failed read is recorded together with its input, and the default spec is returned so that the
// remaining cases still run.
MessageSortSpec read_sort_order(const std::string& text) {
    auto order = json::from_text<MessageSortSpec>(text);
    EXPECT_TRUE(order.has_value()) << text << "\n" << (order ? "" : order.error().text());
    return order ? *order : MessageSortSpec{};
}

DirectionPresentationSpec read_presentation(const std::string& text) {
    auto presentation = json::from_text<DirectionPresentationSpec>(text);
    EXPECT_TRUE(presentation.has_value()) << text << "\n" << (presentation ? "" : presentation.error().text());
    return presentation ? *presentation : DirectionPresentationSpec{};
}

// The default presentation with `first` moved to the front.
std::vector<DirectionPresentation> defaults_after(std::vector<DirectionPresentation> first) {
    // The temporary spec lives until the loop ends, because the range is bound directly to its
    // member.
    for (const DirectionPresentation& entry : DirectionPresentationSpec{}.entries) {
        bool present = false;
        // Only directions are compared, so an entry given with another icon still replaces the
        // default one. Duplicates inside `first` are not removed; callers pass each direction
        // once.
        for (const auto& f : first) present = present || f.direction == entry.direction;
        if (!present) first.push_back(entry);
    }
    return first;
}

}  // namespace

TEST(MessageSortSpec, NormalForm) {
    struct Case {
        std::vector<MessageSortRule> given;
        std::vector<MessageSortRule> normal;
    };
    // With Distance given twice, the first rule (Desc) stays and the second is dropped. A rule for
    // Direction keeps its place but is forced to Asc, whereas Weight keeps the Asc it was given,
    // against its default.
    const Case cases[] = {
        {{}, kDefaultRules},
        {{{F::Distance, S::Desc}, {F::Distance, S::Asc}},
         {{F::Distance, S::Desc}, {F::Weight, S::Desc}, {F::Direction, S::Asc}, {F::Message, S::Asc}}},
        {{{F::Message, S::Desc}},
         {{F::Message, S::Desc}, {F::Weight, S::Desc}, {F::Direction, S::Asc}, {F::Distance, S::Asc}}},
        {{{F::Direction, S::Desc}, {F::Weight, S::Asc}},
         {{F::Direction, S::Asc}, {F::Weight, S::Asc}, {F::Message, S::Asc}, {F::Distance, S::Asc}}},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageSortSpec::create(c.given).rules, c.normal);
    EXPECT_EQ(MessageSortSpec{}.rules, kDefaultRules);
}

TEST(MessageSortSpec, StoredForm) {
    // The full text pins the names and the order of the members as well as the values. Reading it
    // and writing it again must give it back unchanged, so normalising leaves a normal list alone.
    const std::string written =
        R"({"rules":[{"field":"Weight","direction":"Desc"},{"field":"Direction","direction":"Asc"},)"
        R"({"field":"Message","direction":"Asc"},{"field":"Distance","direction":"Asc"}]})";
    EXPECT_EQ(write(MessageSortSpec{}), written);
    EXPECT_EQ(write(read_sort_order(written)), written);

    struct Case {
        std::string text;
        std::vector<MessageSortRule> rules;
    };
    // A missing list counts as an empty one, and an unknown member is ignored. Records may also
    // come as arrays of their members in order: in [[["Weight","Asc"]]] the outer array is the
    // spec, the next its list of rules, and the innermost one rule.
    const Case cases[] = {
        {R"({"rules":[]})", kDefaultRules},
        {R"({"other":1})", kDefaultRules},
        {R"({"rules":[{"field":"Direction","direction":"Desc"}]})",
         {{F::Direction, S::Asc}, {F::Weight, S::Desc}, {F::Message, S::Asc}, {F::Distance, S::Asc}}},
        // Dropped fields; the missing field appended with its default direction.
        {R"({"rules":[{"field":"Visibility","direction":"Asc"},{"field":"Colour","direction":"Asc"},)"
         R"({"field":"Distance","direction":"Desc"},{"field":"Message","direction":"Desc"},)"
         R"({"field":"Direction","direction":"Asc"}]})",
         {{F::Distance, S::Desc}, {F::Message, S::Desc}, {F::Direction, S::Asc}, {F::Weight, S::Desc}}},
        // Unknown directions fall back to the field's default; names as {"Name": null}.
        {R"({"rules":[{"field":"Weight","direction":"Down"},{"field":"Message","direction":"Down"},)"
         R"({"field":{"Distance":null},"direction":{"Desc":null}}]})",
         {{F::Weight, S::Desc}, {F::Message, S::Asc}, {F::Distance, S::Desc}, {F::Direction, S::Asc}}},
        {R"([[["Weight","Asc"]]])",
         {{F::Weight, S::Asc}, {F::Direction, S::Asc}, {F::Message, S::Asc}, {F::Distance, S::Asc}}},
        {R"({"rules":[{"field":"weight","direction":"Asc"}]})", kDefaultRules},  // names are case-sensitive
    };
    for (const Case& c : cases) EXPECT_EQ(read_sort_order(c.text).rules, c.rules) << c.text;
}

TEST(MessageSortSpec, StructuralErrorsFailTheRead) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The tolerance for unknown names ends at their type: a number in place of a name fails, and
    // so does a name given as a map whose value is not null. Absent or repeated members of a known
    // record fail as well.
    const Case cases[] = {
        {R"({"rules":[{"field":"Weight"}]})", "missing field `direction`"},
        {R"({"rules":[{"direction":"Asc"}]})", "missing field `field`"},
        {R"({"rules":[],"rules":[]})", "duplicate field `rules`"},
        {R"({"rules":[5]})", "invalid type: integer `5`, expected struct RawMessageSortRule"},
        {R"({"rules":{}})", "invalid type: map, expected a sequence"},
        {R"("rules")", "invalid type: string \"rules\", expected struct RawMessageSortSpec"},
        {R"({"rules":[{"field":7,"direction":"Asc"}]})", "invalid type: integer `7`, expected string or map"},
        {R"({"rules":[{"field":{"Weight":1},"direction":"Asc"}]})", "invalid type: integer `1`, expected unit"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<MessageSortSpec>(c.text), c.error) << c.text;

    // On its own a sort direction is read strictly.
    EXPECT_EQ(read_error<SortDirection>(R"("Down")"), "unknown variant `Down`, expected `Asc` or `Desc`");
    // The strict reader still takes the exact name; the fallback for unknown directions belongs to
    // the reading of a whole rule.
    EXPECT_EQ(*json::from_text<SortDirection>(R"("Desc")"), S::Desc);
}

TEST(DirectionPresentationSpec, NormalFormAndIcons) {
    const DirectionPresentationSpec defaults;
    // Fatal, because the entries are indexed up to 13 below.
    ASSERT_EQ(defaults.entries.size(), 14u);
    EXPECT_EQ(defaults.entries[0], (DirectionPresentation{D::Forward, I::ArrowUp}));
    EXPECT_EQ(defaults.entries[7], (DirectionPresentation{D::Backward, I::ArrowDown}));
    EXPECT_EQ(defaults.entries[13], (DirectionPresentation{D::TurnAroundCounterClockwise, I::ArrowTurnAroundCounterClockwise}));
    EXPECT_EQ(defaults.icon_for(D::Backward), I::ArrowDown);
    EXPECT_EQ(defaults.icon_for(D::UpLeft), I::ArrowUpLeft);

    // Left is given twice and keeps the first icon, ArrowUp. Forward then follows at index 1 with
    // its own default ArrowUp: a direction may occur once only, an icon may be shared.
    const auto presentation = DirectionPresentationSpec::create({{D::Left, I::ArrowUp}, {D::Left, I::ArrowDown}});
    EXPECT_EQ(presentation.entries, defaults_after({{D::Left, I::ArrowUp}}));
    EXPECT_EQ(presentation.entries[1], (DirectionPresentation{D::Forward, I::ArrowUp}));  // ArrowUp twice
    // Any known icon is accepted for any direction; nothing ties Backward to a downward arrow.
    const auto turned = DirectionPresentationSpec::create({{D::Backward, I::ArrowTurnAroundClockwise}});
    EXPECT_EQ(turned.icon_for(D::Backward), I::ArrowTurnAroundClockwise);
    // An incomplete list (never normal, but a plain record may hold one) falls back.
    EXPECT_EQ(DirectionPresentationSpec{{}}.icon_for(D::Backward), I::ArrowDown);
}

TEST(DirectionPresentationSpec, StoredForm) {
    const std::string written = write(DirectionPresentationSpec{});
    // Only the beginning is spelled out; the round trip below covers the rest of the list.
    EXPECT_TRUE(written.starts_with(R"({"entries":[{"direction":"Forward","icon":"ArrowUp"},{"direction":"Left","icon":"ArrowLeft"},)"))
        << written;
    EXPECT_EQ(write(read_presentation(written)), written);

    struct Case {
        std::string text;
        std::vector<DirectionPresentation> entries;
    };
    // In the last case the Sideways entry is dropped for its unknown direction, while Backward
    // stays and gets its default ArrowDown in place of the unknown Star. Three entries remain in
    // the order given, and the 11 other defaults follow them to make 14.
    const Case cases[] = {
        {R"({"entries":[]})", DirectionPresentationSpec{}.entries},
        {R"({})", DirectionPresentationSpec{}.entries},
        {R"({"entries":[{"direction":"Sideways","icon":"ArrowUp"},{"direction":"Backward","icon":"Star"},)"
         R"({"direction":"Right","icon":{"ArrowLeft":null}},["Left","ArrowRight"]]})",
         defaults_after({{D::Backward, I::ArrowDown}, {D::Right, I::ArrowLeft}, {D::Left, I::ArrowRight}})},
    };
    for (const Case& c : cases) EXPECT_EQ(read_presentation(c.text).entries, c.entries) << c.text;

    // An unknown icon falls back to a default, but an absent one is an error of structure and
    // fails the read.
    EXPECT_EQ(read_error<DirectionPresentationSpec>(R"({"entries":[{"direction":"Left"}]})"), "missing field `icon`");
    EXPECT_EQ(read_error<DirectionPresentationSpec>(R"({"entries":[{"direction":"Left","icon":"ArrowUp","icon":"ArrowUp"}]})"),
              "duplicate field `icon`");
    EXPECT_EQ(read_error<DirectionPresentationSpec>(R"({"entries":[true]})"),
              "invalid type: boolean `true`, expected struct RawDirectionPresentation");
}

TEST(ProjectMessageSorting, CreateNormalisesAndDebugFormsNameEveryField) {
    // Built as plain records, which are not normalised: each holds a single entry until the create
    // call below completes it.
    MessageSortSpec rules{{{F::Message, S::Desc}}};
    DirectionPresentationSpec entries{{{D::Right, I::ArrowRight}}};
    const ProjectLocale german = *ProjectLocale::from_bcp47_tag("de-CH");
    const ProjectMessageSorting sorting = ProjectMessageSorting::create(rules, entries, german);
    EXPECT_EQ(sorting.message_sort_spec, MessageSortSpec::create(rules.rules));
    // The one entry given for Right has grown to the full table.
    EXPECT_EQ(sorting.direction_presentation_spec.entries.size(), 14u);
    EXPECT_EQ(sorting.project_locale, german);

    EXPECT_EQ(debug_text(MessageSortRule{F::Weight, S::Desc}), "MessageSortRule { field: Weight, direction: Desc }");
    EXPECT_EQ(debug_text(DirectionPresentation{D::Backward, I::ArrowDown}),
              "DirectionPresentation { direction: Backward, icon: ArrowDown }");
    // Only the two ends of the long text are checked: the start shows the nesting with the first
    // default rule, and the end shows that en-GB is the locale of a default-constructed value.
    const std::string text = debug_text(ProjectMessageSorting{});
    EXPECT_TRUE(text.starts_with("ProjectMessageSorting { message_sort_spec: MessageSortSpec { rules: [MessageSortRule "
                                 "{ field: Weight, direction: Desc }, "))
        << text;
    EXPECT_TRUE(text.ends_with("project_locale: ProjectLocale { bcp47_tag: \"en-GB\" } }")) << text;
}

}  // namespace sort_settings_test
