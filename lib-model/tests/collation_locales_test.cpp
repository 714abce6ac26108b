/*
 * Checks the fixed list of locales by which messages can be ordered, and the ways a language tag
 * leads to one of its rows. Acceptance takes a tag only if its canonical form is a row, while
 * negotiation falls back to a near row or finds none. The stored form of a project locale goes
 * through acceptance and replaces a refused tag with the default. Most tests are tables of a tag
 * and its expected result, with ICU as an independent check on the rows themselves.
 */
#include "lib_model/message_sorting/collation_locales.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "json_text_helpers.hpp"
#include "lib_i18n/collation.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace collation_locales_test {

namespace json = lib_utils::json;
using namespace lib_model::message_sorting;
using json_text::read_error;
using json_text::write;

namespace {

// Copies the tag into a string of its own, so that nothing returned refers to the local locale and
// the tables can compare optionals directly.
std::optional<std::string> accepted(std::string_view tag) {
    const auto locale = ProjectLocale::from_bcp47_tag(tag);
    if (!locale) return std::nullopt;
    return std::string(locale->bcp47_tag());
}

// The lenient counterpart of accepted: for "de" that one gives nothing, this one gives "de-DE".
std::optional<std::string> negotiated(std::string_view tag) {
    const auto found = negotiated_registry_tag(tag);
    if (!found) return std::nullopt;
    return std::string(*found);
}

}  // namespace

TEST(CollationLocaleRegistry, RowsAndNames) {
    const auto rows = collation_locale_registry();
    // The count together with the first and last row pins the list down, so adding, dropping or
    // moving rows at the ends shows up here.
    ASSERT_EQ(rows.size(), 121u);
    EXPECT_EQ(rows.front().bcp47_tag, "ja-JP");
    EXPECT_EQ(rows.back().bcp47_tag, "zh-MO-u-co-stroke");
    struct Case {
        std::string_view tag;
        std::string_view name;
    };
    const Case cases[] = {
        {"de-AT", "German (Austria)"},
        {"sr-Latn-RS", "Serbian (Serbia, Latin)"},
        {"sr-Cyrl-ME", "Montenegrin / Serbian (Montenegro, Cyrillic)"},
        {"nb-NO", "Norwegian Bokmål (Norway)"},
        {"tr-TR", "Turkish (Türkiye / Turkey)"},
        {"ar-PS", "Arabic (Palestine)"},
        {"zh-CN-u-co-pinyin", "Chinese (mainland China) — Pinyin"},
        {"zh-HK-u-co-stroke", "Chinese (Hong Kong) — Stroke"},
    };
    for (const Case& c : cases) EXPECT_EQ(collation_locale_english_name(c.tag), c.name) << c.tag;
    // Names are looked up by the exact row tag, without negotiation; a bare language has none.
    EXPECT_FALSE(collation_locale_english_name("de").has_value());
    // The set drops repeats, so equal sizes mean that no tag is listed twice.
    std::set<std::string_view> tags;
    for (const CollationLocaleRow& row : rows) tags.insert(row.bcp47_tag);
    EXPECT_EQ(tags.size(), rows.size());
}

// The registry's promises, checked with ICU itself: every tag is already canonical,
// acceptance gives it back, negotiation reaches it, and a collator can be built for it,
// so a project locale can always order messages.
TEST(CollationLocaleRegistry, EveryRowIsCanonicalReachableAndCollates) {
    for (const CollationLocaleRow& row : collation_locale_registry()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(std::string(row.bcp47_tag), status);
        ASSERT_TRUE(U_SUCCESS(status)) << row.bcp47_tag;
        // A failure here stays in status, and the next ICU call then gives an empty tag, so the
        // comparison below reports it as well.
        locale.canonicalize(status);
        EXPECT_EQ(locale.toLanguageTag<std::string>(status), row.bcp47_tag);
        // Negotiation ignores variants, so a row with one could not be told apart from the row
        // without it.
        EXPECT_TRUE(locale.getVariant()[0] == '\0') << row.bcp47_tag;

        EXPECT_EQ(accepted(row.bcp47_tag), std::string(row.bcp47_tag));
        EXPECT_EQ(negotiated(row.bcp47_tag), std::string(row.bcp47_tag));
        EXPECT_TRUE(lib_i18n::collation::Collator::create(row.bcp47_tag, {}).has_value()) << row.bcp47_tag;
    }
}

TEST(CollationLocaleRegistry, Acceptance) {
    struct Case {
        std::string_view tag;
        std::optional<std::string> result;
    };
    // Only spelling is forgiven: "EN-gb" differs from its row in letter case alone. "zh-TW" is a
    // valid tag but is refused, because the rows for Chinese name a collation as well.
    const Case cases[] = {
        {"en-GB", "en-GB"},
        {"EN-gb", "en-GB"},
        {"zh-tw-u-co-stroke", "zh-TW-u-co-stroke"},
        {"de", std::nullopt},
        {"en-AU", std::nullopt},
        {"zh-TW", std::nullopt},
        {"nb-no-x-test", std::nullopt},
        {"", std::nullopt},
        {"en-GB-", std::nullopt},
        {"x-private", std::nullopt},
        {"not a locale", std::nullopt},
        // A tag joins its subtags with "-" only.
        {"en_GB", std::nullopt},
        {"de_DE", std::nullopt},
        {"zh_TW-u-co-stroke", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(accepted(c.tag), c.result) << c.tag;
    // Making a tag canonical does not ask whether it is a row. The old code "iw" becomes "he" and
    // the region is put in capitals, although negotiation finds no row for that language.
    EXPECT_EQ(canonicalize_bcp47_tag("iw-il"), "he-IL");
    EXPECT_EQ(canonicalize_bcp47_tag("zh-TW"), "zh-TW");
    EXPECT_FALSE(canonicalize_bcp47_tag("12").has_value());
    EXPECT_EQ(ProjectLocale().bcp47_tag(), "en-GB");
}

// Run against the likely-subtags and alias data of the ICU the planner links.
TEST(CollationLocaleRegistry, Negotiation) {
    struct Case {
        std::string_view tag;
        std::optional<std::string> result;
    };
    // For "en-AU" there is no row, and dropping the region leaves "en", which leads to "en-US" and
    // not to "en-GB". "sr-Latn-US" keeps its script when the region goes and reaches "sr-Latn-RS";
    // "az-Cyrl-AZ" has to lose its script too before it reaches "az-AZ".
    const Case cases[] = {
        // Norwegian, before anything is parsed.
        {"no", "nb-NO"}, {"NO", "nb-NO"}, {"No-foo", "nb-NO"}, {"no-NO", "nb-NO"},
        {"nb", "nb-NO"}, {"nb-NO", "nb-NO"}, {"nn", "nn-NO"},
        // Likely subtags.
        {"en", "en-US"}, {"en-GB", "en-GB"}, {"de", "de-DE"}, {"de-AT", "de-AT"}, {"fr-CH", "fr-CH"},
        {"pt", "pt-BR"}, {"sr", "sr-Cyrl-RS"}, {"sr-Latn", "sr-Latn-RS"}, {"ar", "ar-EG"},
        // Second pass (region dropped), third pass (script dropped too).
        {"es-MX", "es-ES"}, {"en-AU", "en-US"}, {"sr-Latn-US", "sr-Latn-RS"}, {"az-Cyrl-AZ", "az-AZ"},
        // Chinese: region and collation decide, the script only picks the collation.
        {"zh", "zh-CN-u-co-pinyin"}, {"zh-CN", "zh-CN-u-co-pinyin"}, {"zh-TW", "zh-TW-u-co-stroke"},
        {"zh-Hant", "zh-TW-u-co-stroke"}, {"zh-Hant-TW", "zh-TW-u-co-stroke"}, {"zh-HK", "zh-HK-u-co-stroke"},
        {"zh-SG", "zh-SG-u-co-pinyin"}, {"zh-TW-u-co-pinyin", "zh-TW-u-co-pinyin"},
        {"zh-CN-u-co-stroke", "zh-CN-u-co-stroke"}, {"zh-TW-u-co-zhuyin", "zh-TW-u-co-stroke"},
        {"zh-Hans-TW", "zh-TW-u-co-pinyin"},
        // A collation keyword outside Chinese, and variants, are ignored.
        {"de-u-co-phonebk", "de-DE"}, {"de-CH-1996", "de-CH"},
        // Aliases are resolved first.
        {"iw", std::nullopt}, {"sh", "sr-Latn-RS"},
        // Nothing found.
        {"ko", std::nullopt}, {"und", std::nullopt}, {"und-DE", std::nullopt}, {"not a locale", std::nullopt},
        {"", std::nullopt},
        // A tag joins its subtags with "-" only.
        {"en_AU", std::nullopt}, {"en_GB", std::nullopt}, {"zh_TW", std::nullopt}, {"no_NO", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(negotiated(c.tag), c.result) << c.tag;
}

TEST(ProjectLocale, StoredForm) {
    // One logger collects the lines of the whole test, so it is cleared before each read whose
    // lines are counted.
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    struct Case {
        std::string text;
        std::string_view tag;
        bool logged;
    };
    // A missing or null tag gives the default silently. A tag that is given but refused gives the
    // same default with one warning. The array form fills the field by position.
    const Case cases[] = {
        {R"({"bcp47_tag":"en-GB"})", "en-GB", false},
        {R"({"bcp47_tag":"EN-gb"})", "en-GB", false},
        {R"({"bcp47_tag":"zh-TW-u-co-stroke"})", "zh-TW-u-co-stroke", false},
        {R"(["de-CH"])", "de-CH", false},
        {R"({"bcp47_tag":null})", "en-GB", false},
        {R"({})", "en-GB", false},
        {R"({"bcp47_tag":"de"})", "en-GB", true},
        {R"({"bcp47_tag":"zh-TW"})", "en-GB", true},
        {R"({"bcp47_tag":"en-AU"})", "en-GB", true},
        {R"({"bcp47_tag":"de_DE"})", "en-GB", true},
        {R"({"bcp47_tag":"en_GB"})", "en-GB", true},
    };
    for (const Case& c : cases) {
        log.clear();
        auto locale = json::from_text<ProjectLocale>(c.text);
        // An unusable tag is not a read error: the read has to succeed with the default in place.
        ASSERT_TRUE(locale.has_value()) << c.text;
        EXPECT_EQ(locale->bcp47_tag(), c.tag) << c.text;
        EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.text;
    }
    log.clear();
    (void)json::from_text<ProjectLocale>(R"({"bcp47_tag":"de\n"})");
    // The refused tag is logged in escaped form, so a line break inside it does not split the log
    // line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN|lib_model::message_sorting|The collation locale \"de\\n\" "
                                                    "is not one messages can be ordered by; using \"en-GB\" instead"});

    // Writing gives the canonical spelling, not the one the locale was made from.
    EXPECT_EQ(write(*ProjectLocale::from_bcp47_tag("zh-hk-u-co-pinyin")), R"({"bcp47_tag":"zh-HK-u-co-pinyin"})");
    // Only a wrong shape makes the read fail: a value that is not a string, a field given twice
    // even with equal values, or a bare string in place of the struct.
    EXPECT_EQ(read_error<ProjectLocale>(R"({"bcp47_tag":5})"), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(read_error<ProjectLocale>(R"({"bcp47_tag":"de","bcp47_tag":"de"})"), "duplicate field `bcp47_tag`");
    EXPECT_EQ(read_error<ProjectLocale>(R"("en-GB")"), "invalid type: string \"en-GB\", expected struct RawProjectLocale");
    EXPECT_EQ(debug_text(ProjectLocale()), "ProjectLocale { bcp47_tag: \"en-GB\" }");
}

}  // namespace collation_locales_test
