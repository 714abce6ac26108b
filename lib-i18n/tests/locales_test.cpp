// Locale preferences, the suggested formatting locale, the English names of the
// locales, the system's locales and the UI preferences built from them.

#include "lib_i18n/locales.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/locale_names.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_i18n/preferences.hpp"
#include "lib_i18n/system_locale.hpp"

namespace locales_test {

namespace {

using namespace lib_i18n;

// Two results are compared: `id.tag()`, the normalised identifier, which the table covers, and
// `tag`, which keeps extensions and is checked once after the loop. Codeset and modifier suffixes
// such as `.UTF-8` and `@euro` are dropped, underscores become hyphens, and case is normalised, so
// `EN-gb` reads as `en-GB`.
TEST(Locales, ParsePreferenceReadsPosixAndBcp47Forms) {
    struct Case {
        const char* text;
        const char* tag;  // null: unreadable
    };
    const Case cases[] = {
        {"de_CH.UTF-8", "de-CH"},
        {"sr_RS@latin", "sr-RS"},
        {"de_DE.UTF-8@euro", "de-DE"},
        {"en-US", "en-US"},
        {"EN-gb", "en-GB"},
        {"sr-latn-rs", "sr-Latn-RS"},
        {"de-DE-u-co-phonebk", "de-DE"},  // the identifier drops extensions
        {"iw-IL", "he-IL"},               // CLDR aliases
        {"zh_TW", "zh-TW"},
        {"", nullptr},
        {"C", nullptr},
        {"!!", nullptr},
        {"en-", nullptr},
        {"en_GB_extra_", nullptr},
        {".UTF-8", nullptr},
    };
    for (const Case& c : cases) {
        const auto locale = locales::parse_preference(c.text);
        if (c.tag == nullptr) {
            // The streamed text is evaluated only when the expectation fails, that is, when a
            // locale was returned, so reading `locale->tag` here never touches an empty optional.
            EXPECT_FALSE(locale.has_value()) << c.text << " gave " << locale->tag;
        } else {
            ASSERT_TRUE(locale.has_value()) << c.text;
            EXPECT_EQ(locale->id.tag(), c.tag) << c.text;
        }
    }
    EXPECT_EQ(locales::parse_preference("de-DE-u-co-phonebk")->tag, "de-DE-u-co-phonebk");
}

TEST(Locales, LikelySubtags) {
    // Dereferences the parse result unchecked, so each tag passed in must be a readable
    // identifier.
    const auto expand = [](const char* tag) {
        return locales::add_likely_subtags(*locales::parse_language_identifier(tag)).tag();
    };
    EXPECT_EQ(expand("sr"), "sr-Cyrl-RS");
    // With the language undetermined, the region supplies it: CH alone yields German in Latin
    // script.
    EXPECT_EQ(expand("und-CH"), "de-Latn-CH");
    EXPECT_EQ(expand("en-GB"), "en-Latn-GB");
    EXPECT_EQ(expand("zh-TW"), "zh-Hant-TW");
}

// One table of names serves the collation locales and the formatting-locale lists:
// every formatting locale is named there except the five Chinese regions, whose rows
// carry a collation keyword.
TEST(Locales, EnglishNames) {
    const auto rows = locales::named_locales();
    ASSERT_EQ(rows.size(), 121u);
    EXPECT_EQ(rows.front().bcp47_tag, "ja-JP");
    EXPECT_EQ(rows.back().bcp47_tag, "zh-MO-u-co-stroke");
    EXPECT_EQ(locales::english_name("de-CH"), "German (Switzerland)");
    EXPECT_EQ(locales::english_name("sco-GB"), "Scots (United Kingdom)");
    EXPECT_EQ(locales::english_name("zh-TW-u-co-stroke"), "Chinese (Taiwan) — Stroke");
    EXPECT_EQ(locales::english_name("de"), std::nullopt);
    EXPECT_EQ(locales::english_name("DE-CH"), std::nullopt);  // byte for byte

    // Collected first and compared once, so that a failure shows the full list of tags without a
    // name. ElementsAre also fixes their order, which is that of `formatting_locales()`.
    std::vector<std::string> unnamed;
    for (std::string_view tag : locales::formatting_locales()) {
        if (!locales::english_name(tag)) unnamed.emplace_back(tag);
    }
    EXPECT_THAT(unnamed, ::testing::ElementsAre("zh-CN", "zh-HK", "zh-MO", "zh-SG", "zh-TW"));
}

TEST(Locales, SuggestFormattingLocale) {
    struct Case {
        std::vector<std::string> preferences;
        const char* expected;
    };
    // A preference that leads nowhere is passed over: in `{"xx", "it-CH"}` the first has no
    // region, so `it-CH` is taken. `en-GB` is the answer when none is left. `sr_RS@latin` loses
    // its modifier in parsing, and the remaining `sr-RS` gets the likely script, hence
    // `sr-Cyrl-RS`.
    const Case cases[] = {
        {{"en-AU"}, "en-GB"},           // AU expands to en-Latn-AU: no entry
        {{"de_CH.UTF-8"}, "de-CH"},
        {{"en-US"}, "en-US"},
        {{"es-419", "fr"}, "en-GB"},
        {{"sco-GB"}, "en-GB"},
        {{"en-CH"}, "de-CH"},           // the region decides, not the language
        {{"sr_RS@latin"}, "sr-Cyrl-RS"},
        {{"pt_PT.UTF-8"}, "pt-PT"},
        {{"fr"}, "en-GB"},              // no region
        {{"xx", "it-CH"}, "it-CH"},
        {{"und-TW"}, "zh-TW"},
        {{}, "en-GB"},
        {{"C", "POSIX", ""}, "en-GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locales::suggest_formatting_locale(c.preferences), c.expected)
            << (c.preferences.empty() ? std::string("<none>") : c.preferences.front());
    }
}

TEST(SystemLocale, ReadsTheEnvironmentAsBcp47Tags) {
    // The returned lookup owns its map, so these cases do not depend on the variables of the
    // process running the test. A missing name gives nullopt, whereas a variable set to an empty
    // string gives an empty string, and the two can be told apart.
    const auto environment = [](std::map<std::string, std::string> values) -> system_locale::Environment {
        return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
            const auto it = values.find(std::string(name));
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    };
    using testing::ElementsAre;
    // The colon-separated LANGUAGE list comes first and LANG follows. Of `fr_CH:de::C:fr_CH` the
    // empty entry, `C` and the repeated `fr_CH` are dropped, which leaves three tags with `en-GB`.
    EXPECT_THAT(system_locale::preferred_languages(
                    environment({{"LANGUAGE", "fr_CH:de::C:fr_CH"}, {"LANG", "en_GB.UTF-8"}})),
                ElementsAre("fr-CH", "de", "en-GB"));
    // LC_ALL before LC_MESSAGES before LANG; LANGUAGE is ignored for the C locale.
    EXPECT_THAT(system_locale::preferred_languages(
                    environment({{"LC_ALL", "de_AT.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "en_US"}})),
                ElementsAre("de-AT"));
    EXPECT_THAT(system_locale::preferred_languages(environment({{"LC_MESSAGES", "it_IT"}, {"LANG", "en_US"}})),
                ElementsAre("it-IT"));
    // `C.UTF-8` counts as the C locale in spite of its codeset, so the French in LANGUAGE is not
    // used.
    EXPECT_THAT(system_locale::preferred_languages(environment({{"LANGUAGE", "fr"}, {"LC_ALL", "C.UTF-8"}})),
                ElementsAre());
    EXPECT_THAT(system_locale::preferred_languages(environment({{"LANG", "POSIX"}})), ElementsAre());
    EXPECT_THAT(system_locale::preferred_languages(environment({})), ElementsAre());

    EXPECT_EQ(system_locale::region_locale(environment({{"LC_NUMERIC", "de_CH.UTF-8"}, {"LANG", "en_GB"}})), "de-CH");
    EXPECT_EQ(system_locale::region_locale(environment({{"LC_ALL", "sv_FI"}, {"LC_NUMERIC", "de_CH"}})), "sv-FI");
    // An empty LC_NUMERIC is treated as unset, and the search moves on to LANG.
    EXPECT_EQ(system_locale::region_locale(environment({{"LC_NUMERIC", ""}, {"LANG", "nb_NO.UTF-8"}})), "nb-NO");
    EXPECT_EQ(system_locale::region_locale(environment({{"LANG", "C"}})), std::nullopt);
    EXPECT_EQ(system_locale::region_locale(environment({})), std::nullopt);
}

TEST(UiPreferences, InitialiseFromStoredValueOrSystem) {
    using preferences::UiPreferences;
    const Catalogues catalogues = Catalogues::bundled();
    const std::vector<std::string> languages{"fr-FR", "en-US"};
    const std::vector<std::string> regions{"de_CH"};
    EXPECT_EQ(UiPreferences::initialise(std::nullopt, languages, regions, catalogues),
              (UiPreferences{"en-GB", "de-CH"}));
    EXPECT_EQ(UiPreferences::initialise(std::nullopt, {}, {}, catalogues), (UiPreferences{"en-GB", "en-GB"}));
    const UiPreferences stored{"de-DE", "xx-XX"};  // returned unchanged, even when unavailable
    EXPECT_EQ(UiPreferences::initialise(stored, languages, regions, catalogues), stored);
}

// The shape rules are checked while compiling, so breaking one stops the build instead of failing
// a test. One dot is accepted but not two: `menu-file.tooltip` passes and `a.b.c` does not.
TEST(MessageId, ShapeOfIdentifiers) {
    static_assert(MessageId::well_formed("level-caption"));
    static_assert(MessageId::well_formed("menu-file.tooltip"));
    static_assert(MessageId::well_formed("unit-m2"));
    static_assert(!MessageId::well_formed("Level caption"));
    static_assert(!MessageId::well_formed("level caption"));
    static_assert(!MessageId::well_formed(""));
    static_assert(!MessageId::well_formed("-level"));
    static_assert(!MessageId::well_formed("level-"));
    static_assert(!MessageId::well_formed("a.b.c"));
    static_assert(!MessageId::well_formed("1st"));
    constexpr MessageId id = "history-undo";
    static_assert(id.view() == "history-undo");
    // `dynamic` takes text that `well_formed` would refuse, here because of the space.
    EXPECT_EQ(MessageId::dynamic("anything goes").view(), "anything goes");
}

}  // namespace

}  // namespace locales_test
