/*
 * Checks the text form of the UI preferences in both directions: writing yields one exact, compact
 * record, while reading accepts looser layouts and reports precise messages for what it refuses.
 */
#include "lib_i18n/preferences.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/notation.hpp"

namespace preferences_test {

using lib_i18n::preferences::UiPreferences;
namespace notation = lib_utils::notation;

TEST(UiPreferencesStoredForm, WrittenAsOneCompactRecord) {
    EXPECT_EQ(notation::to_text(UiPreferences{"en-GB", "de-CH"}).value(),
              R"((language:"en-GB",formatting_locale:"de-CH"))");
    EXPECT_EQ(notation::to_text(UiPreferences{"a\"b\\c", "x\ny"}).value(),
              R"((language:"a\"b\\c",formatting_locale:"x\ny"))");
    const UiPreferences odd{"a\"b\\c", "x\ny"};
    // Quotes, backslashes and newlines are escaped on writing, so reading the text back must give
    // the same fields.
    EXPECT_EQ(notation::from_text<UiPreferences>(notation::to_text(odd).value()).value(), odd);
}

TEST(UiPreferencesStoredForm, ReadingTakesTheNotationsLiberties) {
    const UiPreferences expected{"en-GB", "de-CH"};
    const std::vector<std::string> accepted = {
        R"((language:"en-GB",formatting_locale:"de-CH"))",
        R"(UiPreferences(language:"en-GB",formatting_locale:"de-CH"))",
        R"((language: "en-GB", formatting_locale: "de-CH"))",
        R"((formatting_locale:"de-CH",language:"en-GB"))",
        "( language : \"en-GB\" ,\n  formatting_locale : \"de-CH\" , )  \n",
        R"((theme:(dark:true),language:"en-GB",formatting_locale:"de-\u{43}H"))",
    };
    for (const auto& text : accepted) {
        auto read = notation::from_text<UiPreferences>(text);
        ASSERT_TRUE(read.has_value()) << text << ": " << read.error().text();
        EXPECT_EQ(*read, expected) << text;
    }

    struct Rejected {
        std::string text;
        std::string message;
    };
    // Messages are compared word for word, so rewording one in the reader breaks this test.
    const std::vector<Rejected> rejected = {
        {R"((language:"en-GB"))", "missing field `formatting_locale`"},
        {R"((language:"en-GB",language:"fr",formatting_locale:"de-CH"))", "duplicate field `language`"},
        {R"((language:5,formatting_locale:"de-CH"))", "invalid type: integer `5`, expected a string"},
        {R"((language:"en-GB",formatting_locale:None))", "invalid type: identifier `None`, expected a string"},
        {R"(Prefs(language:"en-GB",formatting_locale:"de-CH"))",
         "expected struct UiPreferences, found struct `Prefs`"},
    };
    for (const auto& r : rejected) {
        auto read = notation::from_text<UiPreferences>(r.text);
        ASSERT_FALSE(read.has_value()) << r.text;
        EXPECT_EQ(read.error().message, r.message) << r.text;
    }
    EXPECT_FALSE(notation::from_text<UiPreferences>(R"((language:"en-GB",formatting_locale:"de-CH") x)"));
    // Field names are required: the two strings in order, without names, are refused.
    EXPECT_FALSE(notation::from_text<UiPreferences>(R"(("en-GB","de-CH"))"));
}

}  // namespace preferences_test
