// The built-in English (UK) catalogue: its structure, its checks and its plural texts.

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib_i18n/bundled_catalogue.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/fluent/ast.hpp"
#include "lib_i18n/fluent/parser.hpp"

namespace bundled_catalogue_test {

namespace {

using namespace lib_i18n;
namespace fl = lib_i18n::fluent;

// Adding or removing a message means changing this number and the table of areas in the last test,
// whose entries add up to it.
constexpr std::size_t kFullMessageCount = 1072;

// Everything the catalogue's messages contain, gathered in one walk.
struct Survey {
    // In catalogue order with repeats kept, so that a message defined twice can be noticed.
    std::vector<std::string> ids;
    std::set<std::string> functions;
    // Messages without references have no entry, so the whole map can be compared with the
    // expected one.
    std::map<std::string, std::vector<std::string>> references;  // message -> referenced messages
    // Only calls whose single positional argument is a variable count; a call on a literal number
    // does not.
    std::set<std::string> with_format_number_of_variable;
    std::set<std::string> plural;  // messages with a selection
    // Problems are collected with the message's identifier instead of ending the walk, so one run
    // reports all of them.
    std::vector<std::string> selection_problems;
    int attributes = 0;
    int terms = 0;
    int junk = 0;
};

void walk_pattern(const fl::Pattern& pattern, const std::string& id, Survey& survey);

// Records function calls and message references under the message being walked. Other kinds of
// expression, such as a plain variable, leave no trace, and the arguments of a call are not walked
// themselves.
void walk_inline(const fl::InlineExpression& expression, const std::string& id, Survey& survey) {
    if (const auto* call = std::get_if<fl::FunctionReference>(&expression.node)) {
        survey.functions.insert(call->id);
        // The size is tested first because the next condition reads element 0.
        if (call->id == "FORMAT_NUMBER" && call->arguments.positional.size() == 1 &&
            std::holds_alternative<fl::VariableReference>(call->arguments.positional[0].node)) {
            survey.with_format_number_of_variable.insert(id);
        }
    } else if (const auto* reference = std::get_if<fl::MessageReference>(&expression.node)) {
        survey.references[id].push_back(reference->id);
    } else if (const auto* placeable = std::get_if<fl::Placeable>(&expression.node)) {
        // A placeable directly inside another is unwrapped by recursion, so a call within double
        // braces is recorded too.
        if (const auto* nested = std::get_if<fl::InlineExpression>(&placeable->expression->node)) {
            walk_inline(*nested, id, survey);
        }
    }
}

// Visits the placeables of a pattern and skips its plain text. Inline expressions go to
// walk_inline; a selection is checked here and its variants are walked recursively under the same
// identifier, so nested selections are held to the same rules as outer ones.
void walk_pattern(const fl::Pattern& pattern, const std::string& id, Survey& survey) {
    for (const fl::PatternElement& element : pattern.elements) {
        const auto* placeable = std::get_if<fl::Placeable>(&element);
        if (placeable == nullptr) continue;
        if (const auto* inline_expression = std::get_if<fl::InlineExpression>(&placeable->expression->node)) {
            walk_inline(*inline_expression, id, survey);
            continue;
        }
        // The inline case was handled above, which leaves the selection; std::get would throw on
        // anything else.
        const auto& select = std::get<fl::SelectExpression>(placeable->expression->node);
        survey.plural.insert(id);
        if (!std::holds_alternative<fl::VariableReference>(select.selector.node)) {
            survey.selection_problems.push_back(id + ": selector is not a variable");
        }
        std::vector<std::string> keys;
        for (const fl::Variant& variant : select.variants) {
            const auto* key = std::get_if<std::string>(&variant.key.key);
            // The default variant is marked with "*", as in the catalogue's own syntax. A numeric
            // key becomes "<number>", which matches neither expected name and so is reported.
            keys.push_back((variant.is_default ? "*" : "") + (key != nullptr ? *key : std::string("<number>")));
            walk_pattern(variant.value, id, survey);
        }
        // Compares count, order and default mark at once: [one] followed by *[other] gives {"one",
        // "*other"} and passes, while the reverse order or an additional [two] is a problem.
        if (keys != std::vector<std::string>{"one", "*other"}) {
            survey.selection_problems.push_back(id + ": variants are not [one] and *[other]");
        }
    }
}

// Parses the built-in catalogue and gathers the facts that several tests share. Each call parses
// anew, so a test gets a survey of its own.
Survey survey_catalogue() {
    fl::ParseResult parsed = fl::parse(embedded::en_gb_catalogue());
    // An EXPECT, because googletest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(parsed.errors.empty()) << fl::describe(parsed.errors);
    Survey survey;
    for (const fl::Entry& entry : parsed.resource.body) {
        if (const auto* message = std::get_if<fl::Message>(&entry)) {
            survey.ids.push_back(message->id);
            survey.attributes += static_cast<int>(message->attributes.size());
            // A message may have no value; its identifier and attributes are counted all the same.
            if (message->value) walk_pattern(*message->value, message->id, survey);
        } else if (std::holds_alternative<fl::Term>(entry)) {
            ++survey.terms;
        } else if (std::holds_alternative<fl::Junk>(entry)) {
            ++survey.junk;
        }
    }
    return survey;
}

TEST(BundledCatalogue, ValidatesAndStartsWithItsResourceComment) {
    const CatalogueSource source{"en-GB", embedded::en_gb_catalogue()};
    // The span views the single local source without copying it, so `source` has to outlive the
    // call.
    auto catalogues = Catalogues::from_reviewed_sources(std::span(&source, 1));
    ASSERT_TRUE(catalogues.has_value()) << catalogues.error().display();
    EXPECT_THAT(catalogues->languages(), testing::ElementsAre("en-GB"));
    EXPECT_TRUE(embedded::en_gb_catalogue().starts_with(
        "## OVX-owned English (UK) messages. Identifiers are stable across translations.\n\n"));
    // `bundled` performs the same build and keeps it.
    EXPECT_EQ(Catalogues::bundled().english()->contracts->size(), catalogues->english()->contracts->size());
}

// Walks the entries in order and pairs each group comment with the next message, so the test fails
// if a comment moves, even when its wording stays the same.
TEST(BundledCatalogue, CommentsStandWhereTheyAnnotate) {
    fl::ParseResult parsed = fl::parse(embedded::en_gb_catalogue());
    std::vector<std::string> group_comments;        // with the message that follows each
    std::map<std::string, std::string> attached;     // message -> its plain comment
    std::string pending_group;
    for (const fl::Entry& entry : parsed.resource.body) {
        if (const auto* comment = std::get_if<fl::Comment>(&entry)) {
            // Held until a message follows; a second group comment before that would replace the
            // first.
            if (comment->level == fl::Comment::Level::Group) pending_group = comment->content;
        } else if (const auto* message = std::get_if<fl::Message>(&entry)) {
            if (!pending_group.empty()) group_comments.push_back(pending_group + " | " + message->id);
            // Cleared so that only the first message after the comment is paired with it, not the
            // whole group.
            pending_group.clear();
            if (message->comment) attached[message->id] = message->comment->content;
        }
    }
    // The opening comment, then the two that divide the menus.
    EXPECT_THAT(group_comments,
                testing::ElementsAre("OVX-owned English (UK) messages. Identifiers are stable across translations. | "
                                     "common-cancel",
                                     "Application File menu | menu-file",
                                     "Application Project and Help menus | menu-project"));
    const std::map<std::string, std::string> expected{
        {"starter-project-name", "Generated once as ordinary editable project content."},
        {"project-apply-matching-hint",
         "Matching retains the existing canonical metre comparison regardless of display units."},
        {"enumeration-x-ascending", "Keep the coordinate axis and ASC/DESC qualifiers unambiguous."},
    };
    // The full maps are compared: a plain comment attached to a further message fails the test as
    // much as a lost one.
    EXPECT_EQ(attached, expected);
}

TEST(BundledCatalogue, MessagesHaveValuesStableIdentifiersAndOnlyFormatNumber) {
    const Survey survey = survey_catalogue();
    EXPECT_EQ(survey.terms, 0);
    EXPECT_EQ(survey.attributes, 0);
    EXPECT_EQ(survey.junk, 0);
    // Lower-case words joined by single hyphens, the first starting with a letter: "menu-file"
    // fits, while "Menu", "menu--file" and "menu-" do not. regex_match has to cover the whole
    // identifier.
    const std::regex id_shape("[a-z][a-z0-9]*(-[a-z0-9]+)*");
    std::set<std::string> unique;
    for (const std::string& id : survey.ids) {
        EXPECT_TRUE(std::regex_match(id, id_shape)) << id;
        // insert reports false in `second` when the identifier is already in the set.
        EXPECT_TRUE(unique.insert(id).second) << "defined twice: " << id;
    }
    EXPECT_THAT(survey.functions, testing::ElementsAre("FORMAT_NUMBER"));
    EXPECT_THAT(survey.selection_problems, testing::IsEmpty());
    // Exactly two messages refer to other messages.
    const std::map<std::string, std::vector<std::string>> references{
        {"history-redo-description", {"history-redo"}}, {"history-undo-description", {"history-undo"}}};
    // Equality also rejects a reference from any other message and a repeated one, since the lists
    // keep repeats.
    EXPECT_EQ(survey.references, references);
}

TEST(BundledCatalogue, MessageReferencesAreNotIsolated) {
    const UiContext ui = Catalogues::bundled().ui("en-GB");
    EXPECT_EQ(ui.text("history-undo"), "Undo");
    EXPECT_EQ(ui.text("history-redo"), "Redo");
    // The argument is enclosed in U+2068 and U+2069, whereas "Undo", which comes from the
    // referenced message, stands without them.
    EXPECT_EQ(ui.text("history-undo-description", {{"description", "Create sign"}}), "Undo \u2068Create sign\u2069");
    EXPECT_EQ(ui.text("history-redo-description", {{"description", "Move sign S1"}}), "Redo \u2068Move sign S1\u2069");
}

TEST(BundledCatalogue, NumericArgumentsMustBeNumbers) {
    const Catalogues catalogues = Catalogues::bundled();
    const UiContext ui = catalogues.ui("en-GB");
    // The text "3" is refused where a number is needed, and the interface then shows the message's
    // identifier instead of failing.
    EXPECT_EQ(ui.text("dictionary-groups-selected", {{"count", "3"}}), "dictionary-groups-selected");
    EXPECT_EQ(ui.text("level-caption", {{"elevation", "+0.00"}, {"unit", "m"}}), "level-caption");
    auto report = catalogues.report_with_locale("en-GB", "en-GB");
    ASSERT_TRUE(report.has_value());
    // The report hands back the error that the interface text above hides behind the identifier:
    // here the argument `code` is missing.
    EXPECT_EQ(report->text("level-caption", {{"elevation", "+0.00"}, {"unit", "m"}}).error(),
              Error::invalid_message("level-caption", "Missing argument: code"));
    // With `code` present the same texts are accepted: "+0.00" is an ordinary text argument of
    // this message, not a numeric one.
    EXPECT_EQ(ui.text("level-caption", {{"code", "L0"}, {"elevation", "+0.00"}, {"unit", "m"}}),
              "\u2068L0\u2069 [\u2068+0.00\u2069 \u2068m\u2069]");
    // Every message that formats a number argument lists it as numeric.
    const Survey survey = survey_catalogue();
    // Ties the walk over the syntax tree to the contracts. Only the presence of some numeric
    // argument is checked, not its name; `at` throws if a message has no contract.
    for (const std::string& id : survey.with_format_number_of_variable) {
        EXPECT_FALSE(catalogues.english()->contracts->at(id).numeric.empty()) << id;
    }
}

// One plural message with the arguments it needs and its two expected texts. Both functions
// receive bare digits such as "2" and add the isolation marks themselves, because some texts put
// the number inside a larger isolated sentence.
struct PluralCase {
    const char* id;
    const char* variable;                    // the selector
    std::vector<std::pair<const char*, const char*>> others;  // further text arguments
    std::function<std::string(const std::string& n)> text;    // expected, given the isolated number
    std::function<std::string(const std::string& n)> one_text;
};

// Encloses a text in the marks that formatting puts around inserted values: U+2068 opens a
// directional isolate and U+2069 closes it. They are invisible but count in a string comparison.
std::string iso(const std::string& text) { return "\u2068" + text + "\u2069"; }

// The plural messages and their English texts; [one] for 1, *[other] for 0 and 2.
std::vector<PluralCase> plural_cases() {
    // Follows the selected sentence and so stays outside its isolation marks. The functions below
    // capture it by value, since they are called after this one has returned.
    const std::string mixed = "\nMixed fields keep their current per-item values until you edit them.";
    // Builds a case whose selector is `count` and whose only inserted value is the number. The
    // four pieces are the text before and after it, first for [one], then for *[other]. Capturing
    // the bare pointers is enough because string literals live as long as the program.
    auto simple = [](const char* id, const char* one_before, const char* one_after, const char* other_before,
                     const char* other_after) {
        return PluralCase{id, "count", {},
                          [=](const std::string& n) { return other_before + iso(n) + other_after; },
                          [=](const std::string& n) { return one_before + iso(n) + one_after; }};
    };
    return {
        simple("dictionary-groups-selected", "", " group selected", "", " groups selected"),
        PluralCase{"dictionary-edit-selected-groups", "count", {},
                   [=](const std::string& n) {
                       // Two levels of marks: the outer pair encloses the selected sentence, the
                       // inner pair the number within it.
                       return iso("Only fields you change are applied to the " + iso(n) + " selected groups.") + mixed;
                   },
                   [=](const std::string&) {
                       // The parameter has no name because the singular sentence does not mention
                       // the number.
                       return iso("Only fields you change are applied to the selected group.") + mixed;
                   }},
        PluralCase{"dictionary-edit-selected-destinations", "count", {},
                   [=](const std::string& n) {
                       return iso("Only fields you change are applied to the " + iso(n) + " selected destinations.") +
                              mixed;
                   },
                   [=](const std::string&) {
                       return iso("Only fields you change are applied to the selected destination.") + mixed;
                   }},
        PluralCase{"dictionary-delete-manual-affected", "faces", {},
                   [](const std::string& n) {
                       // The 7 is the fixed `count` that the test supplies for this message; only
                       // the number of faces varies.
                       return "Attached manual messages affected: " + iso("7") + " on " + iso(n) + " sign faces";
                   },
                   [](const std::string& n) {
                       return "Attached manual messages affected: " + iso("7") + " on " + iso(n) + " sign face";
                   }},
        simple("reenumeration-last-mapping", "Last old-to-new sign ID mapping: ", " entry",
               "Last old-to-new sign ID mapping: ", " entries"),
        PluralCase{"reenumeration-change-warning", "count", {{"scope", "level B1"}},
                   [](const std::string& n) {
                       // The scope comes after the selected sentence and has its own pair of
                       // marks, so it is the same in both variants.
                       return iso("Sign IDs and codes will change for " + iso(n) + " signs.") + "\nScope: " +
                              iso("level B1");
                   },
                   [](const std::string& n) {
                       return iso("Sign IDs and codes will change for " + iso(n) + " sign.") + "\nScope: " +
                              iso("level B1");
                   }},
        simple("overlay-capacity-candidates", "Considered ", " merge candidate.", "Considered ", " merge candidates."),
        simple("notice-messages-deleted", "Deleted ", " sign message.", "Deleted ", " sign messages."),
        simple("overlay-trace-other-faces", "", " destination is resolved on other sign faces.", "",
               " destinations are resolved on other sign faces."),
        simple("overlay-route-alternatives", "Found ", " alternative route to this target.", "Found ",
               " alternative routes to this target."),
        simple("overlay-route-signing-distance", "", " alternative route was pruned by destination signing distance.",
               "", " alternative routes were pruned by destination signing distance."),
        simple("overlay-route-best", "", " alternative route was pruned by keep-best-route-per-target.", "",
               " alternative routes were pruned by keep-best-route-per-target."),
        simple("overlay-route-weight", "", " alternative route lost on first-hop weight.", "",
               " alternative routes lost on first-hop weight."),
        simple("overlay-route-distance", "", " alternative route lost on equal-weight distance.", "",
               " alternative routes lost on equal-weight distance."),
        simple("overlay-route-ties", "", " alternative route lost on deterministic tie-break.", "",
               " alternative routes lost on deterministic tie-break."),
    };
}

TEST(BundledCatalogue, PluralSelectionsUseTheEnglishRules) {
    const UiContext ui = Catalogues::bundled().ui("en-GB");
    for (const PluralCase& c : plural_cases()) {
        // 1 selects [one]; 0 and 2 select *[other], as English uses the plural for zero as well.
        for (int n : {0, 1, 2}) {
            FluentArgs args{{c.variable, n}};
            // The message selecting on `faces` also needs `count`. A value outside the tested 0, 1
            // and 2 shows up if the two arguments are mixed up.
            if (std::string_view(c.variable) == "faces") args.set("count", 7);
            for (const auto& [name, value] : c.others) args.set(name, value);
            const std::string expected = n == 1 ? c.one_text(std::to_string(n)) : c.text(std::to_string(n));
            // The identifier is known only at run time here, so it goes through `dynamic` rather
            // than being written as a literal.
            EXPECT_EQ(ui.text(MessageId::dynamic(c.id), args), expected) << c.id << " with " << n;
        }
    }
    // The nested selection: faces inside the [one] variant of signs.
    const auto migrated = [&](int signs, int faces) {
        return ui.text("notice-message-order-migrated", {{"signs", signs}, {"faces", faces}});
    };
    // One sign with one face: the text names no number at all.
    EXPECT_EQ(migrated(1, 1), "Manually ordered after sign-type change");
    // Still the [one] variant of signs, but three faces take the inner *[other], which gives the
    // number of faces.
    EXPECT_EQ(migrated(1, 3), "Manually ordered " + iso("3") + " sign faces after sign-type change");
    // With two signs the text does not select on faces again, so one face still reads "1 sign
    // faces".
    EXPECT_EQ(migrated(2, 1), "Manually ordered " + iso("1") + " sign faces across " + iso("2") +
                                  " signs after sign-type change");
}

TEST(BundledCatalogue, PluralNumbersFollowTheFormattingLocale) {
    auto ui = Catalogues::bundled().ui_with_locale("en-GB", "de-DE");
    ASSERT_TRUE(ui.has_value());
    // The two locales act separately: de-DE groups the digits with a dot, while the words and the
    // choice of *[other] stay English.
    EXPECT_EQ(ui->text("dictionary-groups-selected", {{"count", 12345}}), iso("12.345") + " groups selected");
}

// Counts of the complete catalogue: a built-in catalogue that lacks messages fails here.
TEST(BundledCatalogue, FullCatalogueCounts) {
    const Survey survey = survey_catalogue();
    // Stops here when the total is off, since the detailed counts below would only repeat the same
    // failure.
    ASSERT_EQ(survey.ids.size(), kFullMessageCount) << "messages missing from or added to the built-in catalogue";
    const Catalogues catalogues = Catalogues::bundled();
    int with_arguments = 0;
    // Counts messages, not arguments: a message that requires three adds 1, one that requires none
    // adds 0.
    for (const auto& [id, contract] : *catalogues.english()->contracts) with_arguments += contract.required.empty() ? 0 : 1;
    EXPECT_EQ(with_arguments, 154);
    EXPECT_EQ(survey.with_format_number_of_variable.size(), 53u);
    // The 15 cases of plural_cases and the nested message checked below make up these 16. A new
    // plural message therefore fails here until its texts are added to the cases.
    EXPECT_EQ(survey.plural.size(), 16u);
    for (const PluralCase& c : plural_cases()) EXPECT_TRUE(survey.plural.contains(c.id)) << c.id;
    EXPECT_TRUE(survey.plural.contains("notice-message-order-migrated"));

    // Identifiers per area (the first word).
    const std::map<std::string, int> areas{
        {"common", 10},       {"settings", 49},   {"sign", 77},        {"dictionary", 95}, {"destination", 35},
        {"group", 4},         {"numeric", 3},     {"ambiguity", 3},    {"message", 23},    {"preferences", 10},
        {"calibration", 17},  {"project", 53},    {"measurement", 3},  {"unit", 8},        {"language", 1},
        {"menu", 6},          {"file", 12},       {"help", 10},        {"starter", 12},    {"creation", 5},
        {"technical", 1},     {"enumeration", 10}, {"sort", 2},        {"font", 6},        {"direction", 16},
        {"icon", 8},          {"locale", 2},      {"report", 35},      {"notice", 30},     {"splash", 5},
        {"about", 3},         {"app", 3},         {"view", 5},         {"level", 65},      {"reenumeration", 24},
        {"pane", 9},          {"pathpoint", 3},   {"edit", 7},         {"messages", 13},   {"unsaved", 9},
        {"saving", 2},        {"fonts", 1},       {"history", 132},    {"boq", 10},        {"category", 3},
        {"mounting", 7},      {"schedule", 8},    {"table", 6},        {"inspector", 58},  {"context", 70},
        {"configurator", 12}, {"overlay", 60},    {"drawing", 1},      {"renderer", 8},    {"control", 1},
        {"startup", 1},
    };
    std::map<std::string, int> counted;
    // "menu-file" is counted under "menu"; an identifier without a hyphen is counted under its
    // full name, as substr then takes everything.
    for (const std::string& id : survey.ids) ++counted[id.substr(0, id.find('-'))];
    // Compares in both directions: a new area fails as well as one that has vanished, and so does
    // a message moved between areas while the total stays at 1072.
    EXPECT_EQ(counted, areas);

    // Characters beyond ASCII that the texts use.
    std::u32string beyond_ascii;
    // These are the characters of the catalogue's texts; the isolation marks seen in formatted
    // output are not among them. The comparison below depends on order, so a newly used character
    // has to be inserted at its place by code point.
    for (char32_t c : *catalogues.english()->characters) {
        if (c >= 0x80) beyond_ascii.push_back(c);
    }
    // © ° × ç — ’ … ← → − ✋ in code-point order
    EXPECT_EQ(beyond_ascii, U"\u00a9\u00b0\u00d7\u00e7\u2014\u2019\u2026\u2190\u2192\u2212\u270b");
}

}  // namespace

}  // namespace bundled_catalogue_test
