// Building catalogues, the two text contexts and language negotiation.

#include "lib_i18n/catalogues.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib_i18n/characters.hpp"
#include "lib_i18n/fluent/parser.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_i18n/isolation.hpp"

namespace catalogues_test {

namespace {

using lib_i18n::CatalogueSource;
using lib_i18n::Catalogues;
using lib_i18n::Error;
using lib_i18n::FluentArgs;
using lib_i18n::MessageId;

// A value of 101 string-literal placeables: more than a text may resolve.
std::string too_many_placeables() {
    std::string value;
    // The strings in the placeables need no arguments, so a source holding this value still builds
    // and only fails when the text is looked up and formatted.
    for (int k = 0; k < 101; ++k) value += " { \"x\" }";
    return value;
}

// The last two messages tell the fallback steps apart. broken-in-german formats in English only,
// so a German lookup ends at the English text, while broken-everywhere fails in both languages and
// leaves just the identifier.
const std::string kEnglishSource =
    "greeting = Hello\n"
    "count = { $n ->\n    [one] { FORMAT_NUMBER($n) } item\n   *[other] { FORMAT_NUMBER($n) } items\n}\n"
    "caption = { $code } [{ $elevation } { $unit }]\n"
    "amount = Amount: { FORMAT_NUMBER($value) }\n"
    "broken-everywhere =" + too_many_placeables() + "\n"
    "broken-in-german = fine\n";

// German: same identifiers and arguments; one text too long to format only here.
std::string german_source() {
    // FORMAT_NUMBER has to stay around the same arguments as in the English source. With a plain {
    // $value } in amount, the argument would no longer be numeric in German, and the build would
    // fail with "Named arguments differ for amount".
    return "greeting = Hallo\n"
           "count = { $n ->\n    [one] { FORMAT_NUMBER($n) } Eintrag\n   *[other] { FORMAT_NUMBER($n) } Einträge\n}\n"
           "caption = { $code } [{ $elevation } { $unit }]\n"
           "amount = Betrag: { FORMAT_NUMBER($value) }\n"
           "broken-everywhere =" + too_many_placeables() + "\n"
           "broken-in-german =" + too_many_placeables() + "\n";
}

// Builds catalogues that a test expects to be valid. A failed build is recorded with its error
// text but does not end the test, because a function that returns a value cannot use the ASSERT
// macros. The bundled catalogues then stand in, so later failures in the same test may only follow
// from the first one.
Catalogues build(std::vector<CatalogueSource> sources) {
    auto catalogues = Catalogues::from_reviewed_sources(sources);
    if (!catalogues) {
        ADD_FAILURE() << catalogues.error().display();
        return Catalogues::bundled();
    }
    return std::move(*catalogues);
}

// The counterpart of build() for sources that must be rejected. If they build after all, error()
// would have nothing to return, so a made-up "built" error is handed back and the caller's
// comparison fails as well.
Error build_error(std::vector<CatalogueSource> sources) {
    auto catalogues = Catalogues::from_reviewed_sources(sources);
    EXPECT_FALSE(catalogues.has_value());
    return catalogues ? Error::formatting("built") : catalogues.error();
}

TEST(Catalogues, BuildFailuresCarryTheTagAndDiagnostic) {
    const std::string german = german_source();
    struct Case {
        std::vector<CatalogueSource> sources;
        Error error;
    };
    // The rows run from faults within one source (tag, syntax, functions, repeated names) to
    // faults between sources. Without en-GB the result is an unavailable language, not an invalid
    // catalogue, since the other languages are compared with English. A missing identifier and a
    // renamed one give the same diagnostic. In the last row both languages need x, but only
    // English needs it as a number, and that alone counts as a difference.
    const Case cases[] = {
        {{{"12", "a = b\n"}}, Error::invalid_catalogue("12", "The given language subtag is invalid")},
        {{{"en-GB-!", "a = b\n"}}, Error::invalid_catalogue("en-GB-!", "Invalid subtag")},
        {{{"en-GB", "a = b\nbad\nc = d\n"}},
         Error::invalid_catalogue("en-GB", "[line 2: E0003 Expected token: \"=\"]")},
        {{{"en-GB", "a = { NUMBER($n) }\n"}},
         Error::invalid_catalogue("en-GB", "Unsupported message function or arguments: NUMBER")},
        {{{"en-GB", "a = b\na = c\n"}},
         Error::invalid_catalogue("en-GB", "[Attempt to override an existing message: \"a\".]")},
        {{{"en-GB", "FORMAT_NUMBER = b\n"}},
         Error::invalid_catalogue("en-GB", "Attempt to override an existing function: \"FORMAT_NUMBER\".")},
        {{{"en-GB", "a = b\n"}, {"en-GB", "a = c\n"}}, Error::invalid_catalogue("en-GB", "Duplicate language")},
        {{{"de-DE", "a = b\n"}}, Error::unavailable_language("en-GB")},
        {{{"en-GB", "a = b\nc = d\n"}, {"de-DE", "a = b\n"}},
         Error::invalid_catalogue("de-DE", "Message identifiers differ from English (UK)")},
        {{{"en-GB", "a = b\nc = d\n"}, {"de-DE", "a = b\ne = d\n"}},
         Error::invalid_catalogue("de-DE", "Message identifiers differ from English (UK)")},
        {{{"en-GB", "a = { $x }\nc = d\n"}, {"de-DE", "a = { $y }\nc = d\n"}},
         Error::invalid_catalogue("de-DE", "Named arguments differ for a")},
        {{{"en-GB", "a = { FORMAT_NUMBER($x) }\n"}, {"de-DE", "a = { $x }\n"}},
         Error::invalid_catalogue("de-DE", "Named arguments differ for a")},
    };
    // The expected text is printed on failure because the rows have no names of their own.
    for (const Case& c : cases) EXPECT_EQ(build_error(c.sources), c.error) << c.error.display();
    EXPECT_EQ(Error::invalid_catalogue("de-DE", "Duplicate language").display(),
              "Invalid catalogue de-DE: Duplicate language");
}

// display() gives the sentence for a reader, while debug() names the kind of error and quotes its
// fields.
TEST(Catalogues, ErrorDisplayTexts) {
    EXPECT_EQ(Error::formatting("LimitError").display(), "Regional formatting failed: LimitError");
    EXPECT_EQ(Error::unavailable_language("de-DE").display(), "Unavailable language: de-DE");
    EXPECT_EQ(Error::missing_message("nope").display(), "Missing translation: nope");
    EXPECT_EQ(Error::invalid_message("a", "Missing argument: x").display(), "Invalid translation a: Missing argument: x");
    EXPECT_EQ(Error::invalid_catalogue("en-GB", "d").display(), "Invalid catalogue en-GB: d");
    EXPECT_EQ(Error::missing_message("nope").debug(), "MissingMessage(\"nope\")");
    // The expected value is a raw string, so its \t and \r are a backslash and a letter. debug()
    // therefore has to write out the tab and carriage return as escapes, and put a backslash
    // before each inner quote.
    EXPECT_EQ(Error::invalid_catalogue("en-GB", "[line 2: E0003 Expected token: \"=\"]\t\r").debug(),
              R"(InvalidCatalogue { language: "en-GB", diagnostic: "[line 2: E0003 Expected token: \"=\"]\t\r" })");
    EXPECT_EQ(fmt::format("{}", Error::unavailable_language("x")), "Unavailable language: x");
}

// The UI context returns plain text, never an error: it tries the active language, then English,
// then gives back the identifier. The cases below stop at each of these steps in turn.
TEST(UiContext, FallsBackToEnglishThenToTheIdentifier) {
    const std::string german = german_source();
    const Catalogues catalogues = build({{"en-GB", kEnglishSource}, {"de-DE", german}});
    auto ui = catalogues.ui_with_locale("de-DE", "de-DE");
    ASSERT_TRUE(ui.has_value());
    EXPECT_EQ(ui->language(), "de-DE");
    EXPECT_EQ(ui->text("greeting"), "Hallo");
    // 1234.5 selects the other variant and is written the German way, as 1.234,5. The isolation
    // marks enclose only the formatted number; the selection around it adds none, so "Einträge"
    // stays outside them.
    EXPECT_EQ(ui->text("count", {{"n", 1234.5}}), "\u20681.234,5\u2069 Einträge");
    // The German text fails to format: English with the same regional formatting.
    EXPECT_EQ(ui->text("broken-in-german"), "fine");
    // Asking the active context directly skips the fallback, which shows the error that ui->text()
    // replaced with the English text.
    EXPECT_EQ(ui->active()->text("broken-in-german").error().get_if<Error::InvalidMessage>()->diagnostic,
              "[Too many placeables]");
    // Broken in both languages, or unknown: the identifier itself.
    EXPECT_EQ(ui->text("broken-everywhere"), "broken-everywhere");
    EXPECT_EQ(ui->text("no-such-message"), "no-such-message");
    // Missing argument: both fail the contract check.
    EXPECT_EQ(ui->text("count"), "count");
    // The argument is there but is a text, and FORMAT_NUMBER makes n numeric in both languages, so
    // neither can format the message.
    EXPECT_EQ(ui->text("count", {{"n", "many"}}), "count");
}

TEST(UiContext, EnglishContextWithGermanNumbersWhenOnlyEnglishExists) {
    const Catalogues catalogues = build({{"en-GB", kEnglishSource}});
    // The first argument chooses the catalogue and the second the regional format, independently
    // of each other. A missing language falls back to English here, and the numbers stay German.
    auto ui = catalogues.ui_with_locale("de-DE", "de-DE");
    ASSERT_TRUE(ui.has_value());
    EXPECT_EQ(ui->language(), "en-GB");
    EXPECT_EQ(ui->active(), ui->english());  // one shared context
    EXPECT_EQ(ui->formatter()->locale(), "de-DE");
    // English words around a German number: full stops group the thousands, the comma marks the
    // decimals, and all three decimals are kept.
    EXPECT_EQ(ui->text("amount", {{"value", 1234567.891}}), "Amount: \u20681.234.567,891\u2069");

    // A report context does not fall back: where ui_with_locale turned to English, the missing
    // German catalogue is an error.
    auto report = catalogues.report_with_locale("de-DE", "de-DE");
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error(), Error::unavailable_language("de-DE"));

    // The language exists in both calls, so only the formatting locale can be at fault. Unlike a
    // missing language, an unknown locale is an error for the UI context too.
    for (auto result : {catalogues.ui_with_locale("en-GB", "xx-XX").error(),
                        catalogues.report_with_locale("en-GB", "xx-XX").error()}) {
        EXPECT_EQ(result.display(), "Regional formatting failed: Unsupported formatting locale: xx-XX");
    }
    // `ui` always formats as en-GB.
    EXPECT_EQ(catalogues.ui("de-DE").text("amount", {{"value", 1234.5}}), "Amount: \u20681,234.5\u2069");
}

TEST(UiContext, LookupIsolationAndArguments) {
    const Catalogues catalogues = build({{"en-GB", kEnglishSource}});
    const lib_i18n::UiContext ui = catalogues.ui("en-GB");
    // Each argument gets its own pair of marks, while the brackets and the space belong to the
    // message and stay outside. "+0.00" is passed as a text, so it keeps its sign and both zeros.
    EXPECT_EQ(ui.text("caption", {{"code", "L0"}, {"elevation", "+0.00"}, {"unit", "m"}}),
              "\u2068L0\u2069 [\u2068+0.00\u2069 \u2068m\u2069]");
    EXPECT_EQ(lib_i18n::strip_isolation_marks(ui.text("caption", {{"code", "L0"}, {"elevation", "+0.00"}, {"unit", "m"}})),
              "L0 [+0.00 m]");
    EXPECT_EQ(ui.text("greeting"), "Hello");
    // With n = 1 English plural rules select the one variant, hence "item" and not "items".
    EXPECT_EQ(ui.text("count", {{"n", 1}}), "\u20681\u2069 item");
    // A runtime identifier.
    const std::string id = "greeting";
    EXPECT_EQ(ui.text(MessageId::dynamic(id)), "Hello");
}

TEST(UiContext, PluralRulesFollowTheCataloguesLanguageHoweverItsTagIsWritten) {
    const Catalogues catalogues =
        build({{"en-GB", "files = { $n ->\n    [one] one\n   *[other] other\n}\n"},
               {"pl_PL", "files = { $n ->\n    [one] jeden\n    [few] kilka\n   *[many] wiele\n}\n"}});
    auto ui = catalogues.ui_with_locale("pl_PL", "pl-PL");
    ASSERT_TRUE(ui.has_value());
    EXPECT_EQ(ui->text("files", {{"n", 1}}), "jeden");
    // This value shows that Polish rules are at work. English rules would put 3 under other, which
    // this message lacks, and the default variant would give "wiele".
    EXPECT_EQ(ui->text("files", {{"n", 3}}), "kilka");
    EXPECT_EQ(ui->text("files", {{"n", 5}}), "wiele");
}

// Report lookups return the error itself, where the UI context would show the identifier.
TEST(ContextMessages, LookupErrors) {
    const Catalogues catalogues = build({{"en-GB", kEnglishSource}});
    auto report = catalogues.report_with_locale("en-GB", "en-GB");
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->language(), "en-GB");
    EXPECT_EQ(report->text("no-such-message").error(), Error::missing_message("no-such-message"));
    // Both code and unit are missing, and only the first of them is reported.
    EXPECT_EQ(report->text("caption", {{"elevation", "1"}}).error(),
              Error::invalid_message("caption", "Missing argument: code"));
    // A text of digits is not converted: "12" fails just as a word would.
    EXPECT_EQ(report->text("amount", {{"value", "12"}}).error(),
              Error::invalid_message("amount", "Expected a finite numeric argument: value"));
    // greeting exists but has no title attribute. The error carries the whole identifier, and the
    // message's own text is not used in its place.
    EXPECT_EQ(report->text("greeting.title").error(), Error::missing_message("greeting.title"));
    EXPECT_EQ(*report->text("greeting"), "Hello");
}

// Thirty lines that each refer twice to the next: the catalogue builds, and a lookup
// stops at the placeable cap with the error in its diagnostic.
TEST(ContextMessages, ReferencesThatMultiplyBuildAndStopAtTheCap) {
    std::string source = "greeting = Hello\n";
    // Doubled braces are fmt's way to write a single one, so the first round gives "m0 = { m1 }{
    // m1 }". The 29 rounds define m0 to m28, and m29 ends the chain.
    for (int k = 0; k < 29; ++k) source += fmt::format("m{} = {{ m{} }}{{ m{} }}\n", k, k + 1, k + 1);
    source += "m29 = end { $x }\n";
    const Catalogues catalogues = build({{"en-GB", source}});
    auto report = catalogues.report_with_locale("en-GB", "en-GB");
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->text("m0", {{"x", "x"}}).error(), Error::invalid_message("m0", "[Too many placeables]"));
    // The arguments are checked before the text is resolved, so the missing x is reported and not
    // the placeable cap. x is used only in m29, yet the requirement reaches m0 through all the
    // references.
    EXPECT_EQ(report->text("m0").error(), Error::invalid_message("m0", "Missing argument: x"));
    // Two doublings remain below m27: it refers to m28 twice, and each m28 to m29 twice, which
    // makes four copies. Marks surround the argument but not the referenced messages.
    EXPECT_EQ(*report->text("m27", {{"x", "x"}}), "end \u2068x\u2069end \u2068x\u2069end \u2068x\u2069end \u2068x\u2069");
}

TEST(ContextMessages, AttributesAreLookedUpAfterTheFirstFullStop) {
    const Catalogues catalogues = build({{"en-GB", "button = Save\n    .tooltip = Save the { $what }\n"}});
    auto report = catalogues.report_with_locale("en-GB", "en-GB");
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report->text("button.tooltip", {{"what", "plan"}}), "Save the \u2068plan\u2069");
    EXPECT_EQ(report->text("button.tooltip").error(), Error::invalid_message("button.tooltip", "Missing argument: what"));
}

TEST(Catalogues, NegotiateLanguage) {
    const std::string german = german_source();
    const Catalogues english_only = build({{"en-GB", kEnglishSource}});
    struct Case {
        std::vector<std::string> preferences;
        std::string_view expected;
    };
    // These rows cover a near match, a later exact match, an empty list, unusable entries and a
    // language without a catalogue. All of them end at English.
    const Case english_cases[] = {
        {{"en-US"}, "en-GB"},
        {{"fr-FR", "en-GB"}, "en-GB"},
        {{}, "en-GB"},
        {{"", "!!", "C"}, "en-GB"},
        {{"fr-FR"}, "en-GB"},
    };
    for (const Case& c : english_cases) EXPECT_EQ(english_only.negotiate_language(c.preferences), c.expected);

    std::string sources[] = {kEnglishSource, german, german, german, german};
    // Every catalogue must have the English identifiers and arguments, so the German source serves
    // under each tag; negotiation depends on the tags alone. pt-PT is given before pt-BR, yet
    // pt-AO gets pt-BR below: the order is that of languages(), not of the sources.
    const Catalogues several = build({{"en-GB", sources[0]},
                                      {"de-DE", sources[1]},
                                      {"pt-PT", sources[2]},
                                      {"pt-BR", sources[3]},
                                      {"sr-Latn", sources[4]}});
    // Preferences are tried in turn, and an earlier loose match beats a later exact one. For fr,
    // de-CH, en-GB nothing fits fr, then de-CH takes de-DE before en-GB is reached. For en-US,
    // de-DE the first entry already settles on en-GB.
    const Case cases[] = {
        {{"de-DE"}, "de-DE"},
        {{"de"}, "de-DE"},                    // de expands to de-Latn-DE
        {{"de-AT"}, "de-DE"},                 // same language and script
        {{"de_DE.UTF-8@euro"}, "de-DE"},
        {{"de-DE-u-co-phonebk"}, "de-DE"},    // extensions play no part
        {{"pt"}, "pt-BR"},                    // pt expands to pt-Latn-BR
        {{"pt-PT"}, "pt-PT"},
        {{"pt-AO"}, "pt-BR"},                 // first catalogue with the same language and script
        {{"sr-Latn-RS"}, "sr-Latn"},
        {{"sr"}, "en-GB"},                    // sr expands to Cyrillic
        {{"fr", "de-CH", "en-GB"}, "de-DE"},
        {{"en-US", "de-DE"}, "en-GB"},
    };
    for (const Case& c : cases) {
        // front() needs at least one preference, which each row here has. The English table above
        // holds an empty list, so its loop prints no preference.
        EXPECT_EQ(several.negotiate_language(c.preferences), c.expected) << c.preferences.front();
    }
    EXPECT_THAT(several.languages(), testing::ElementsAre("de-DE", "en-GB", "pt-BR", "pt-PT", "sr-Latn"));
}

TEST(Catalogues, CharacterSetsHoldTheCataloguesOwnCharacters) {
    const Catalogues catalogues = build(
        {{"en-GB",
          "a = Héllo { $name }\nb = { \"\\u00D7\" } { FORMAT_NUMBER(-1.5) }\nc = { $n ->\n    [one] ✋\n   *[other] x\n}\n"
          "d = { $only }\n"}});
    // The set gathers what the messages can show: text of every variant, the × behind the escape,
    // and the characters of the formatted -1.5. The letters of name and only do not count, so
    // there is no "a" or "m".
    const auto& set = *catalogues.english()->characters;
    const std::u32string expected = U" -.15Hlox×é✋";
    EXPECT_EQ(std::u32string(set.begin(), set.end()), expected);  // ascending; no letters of argument names
    const auto ui = catalogues.ui("en-GB");
    const std::vector<char32_t> required = ui.required_characters();
    EXPECT_EQ(required.size(), 2 * expected.size());  // active then English, the same context twice
    EXPECT_EQ(std::u32string(required.begin(), required.begin() + expected.size()), expected);
}

TEST(Catalogues, ContextsShareTheParsedCatalogue) {
    const Catalogues catalogues = build({{"en-GB", kEnglishSource}});
    auto formatter = lib_i18n::RegionalFormatter::create_shared("fr-FR");
    ASSERT_TRUE(formatter.has_value());
    auto first = catalogues.english()->context(*formatter);
    auto second = catalogues.english()->context(*formatter);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(*first, *second);  // a new bundle every time
    EXPECT_EQ((*first)->contracts(), catalogues.english()->contracts);
    EXPECT_EQ((*first)->characters(), (*second)->characters());
    EXPECT_EQ((*first)->formatter(), *formatter);
    // French groups thousands with a narrow no-break space (U+202F) and uses a decimal comma. The
    // minus sign lies inside the isolation marks with the digits.
    EXPECT_EQ(*(*first)->text("amount", {{"value", -1234.5}}), "Amount: \u2068-1\u202f234,5\u2069");
}

}  // namespace

}  // namespace catalogues_test
