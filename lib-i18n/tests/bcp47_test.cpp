/*
 * Checks tag canonicalisation and locale parsing against fixed examples, including malformed tags
 * that must be refused.
 */
#include "lib_i18n/bcp47.hpp"

#include <gtest/gtest.h>

namespace bcp47_test {

using namespace lib_i18n::locales;

TEST(Bcp47, CanonicalForms) {
    struct Case {
        std::string_view tag;
        std::optional<std::string> canonical;
    };
    // Beyond letter case, the table covers replaced language codes ("eng" to "en", "sh" to
    // "sr-Latn"), extensions that are kept, and tags without a language in front, which give no
    // result.
    const Case cases[] = {
        {"EN-gb", "en-GB"},          {"eng-GB", "en-GB"},
        {"zh-tw-u-co-stroke", "zh-TW-u-co-stroke"},         {"sh", "sr-Latn"},
        {"und-DE", "und-DE"},        {"nb-no-x-test", "nb-NO-x-test"},
        {"", std::nullopt},          {"en-GB-", std::nullopt}, {"x-abc", std::nullopt},
        {"i-klingon", std::nullopt}, {"en--GB", std::nullopt}, {"123", std::nullopt},
        // Subtags are joined by "-" only.
        {"en_gb", std::nullopt},     {"en_GB", std::nullopt}, {"de-CH_1996", std::nullopt},
        {"zh_TW-u-co-stroke", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(canonicalize_bcp47_tag(c.tag), c.canonical) << c.tag;
}

TEST(Bcp47, LocalesWithKeywords) {
    const auto chinese = parse_bcp47_locale("zh-Hant-TW-u-nu-latn-co-stroke");
    // Stops the test here, since the lines below dereference the result.
    ASSERT_TRUE(chinese.has_value());
    EXPECT_EQ(chinese->id, (LanguageIdentifier{"zh", "Hant", "TW", {}}));
    EXPECT_EQ(chinese->unicode_keyword("co"), "stroke");
    EXPECT_EQ(chinese->unicode_keyword("nu"), "latn");
    EXPECT_FALSE(chinese->unicode_keyword("ka").has_value());

    const auto variant = parse_bcp47_locale("ca-ES-VALENCIA");
    ASSERT_TRUE(variant.has_value());
    // Variants come back in lower case and apart from the region; the second field, the script,
    // stays empty.
    EXPECT_EQ(variant->id, (LanguageIdentifier{"ca", "", "ES", {"valencia"}}));
    // "und" is held as an empty language, yet the canonical text above spells it out again.
    EXPECT_EQ(parse_bcp47_locale("und-DE")->id.language, "");
    EXPECT_FALSE(parse_bcp47_locale("en-").has_value());
    EXPECT_FALSE(parse_bcp47_locale("de_DE").has_value());
}

}  // namespace bcp47_test
