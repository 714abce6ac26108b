#include "lib_i18n/collation.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_i18n/text_utils.hpp"

namespace collation_test {

using lib_i18n::collation::Collator;

TEST(Collation, RootNumericOrdersDigitRunsByValue) {
    const Collator& collator = Collator::root_numeric();
    std::vector<std::string> codes{"D100", "d1", "D10", "D2", "E1", "D02", "Ä1", "A1", "a1", "10", "9", ""};
    std::stable_sort(codes.begin(), codes.end(),
                     [&](const std::string& a, const std::string& b) { return collator.compare(a, b) < 0; });
    const std::vector<std::string> expected{"", "9", "10", "a1", "A1", "Ä1", "d1", "D2", "D02", "D10", "D100", "E1"};
    EXPECT_EQ(codes, expected);
    // Leading zeros do not count: the two are equivalent (the stable sort kept them).
    EXPECT_EQ(collator.compare("D2", "D02"), std::weak_ordering::equivalent);
    EXPECT_EQ(collator.compare("D2", "D2"), std::weak_ordering::equivalent);
    // Ill-formed bytes compare as U+FFFD and do not fail.
    EXPECT_EQ(collator.compare("\xff", "\xff"), std::weak_ordering::equivalent);
}

TEST(Collation, CollatorsForALocale) {
    auto plain = Collator::create("und", {});
    ASSERT_TRUE(plain);
    // Without numeric ordering digits compare one by one.
    EXPECT_EQ(plain->compare("D10", "D2"), std::weak_ordering::less);
    auto swedish = Collator::create("sv", {});
    ASSERT_TRUE(swedish);
    EXPECT_EQ(swedish->compare("Ö", "Z"), std::weak_ordering::greater);
    EXPECT_EQ(plain->compare("Ö", "Z"), std::weak_ordering::less);
}

// Each character is mapped on its own: where it stands in a word never matters.
TEST(TextUtils, LowerCaseIsTheFullUnicodeMappingOfEachCharacter) {
    using lib_i18n::text_utils::to_lowercase;
    struct Case {
        std::string text;
        std::string lower;
    };
    const Case cases[] = {
        {"", ""},
        {"D01-Lobby", "d01-lobby"},
        {"\u00c4RGER", "\u00e4rger"},
        {"\u0130", "i\u0307"},                           // one character becomes two
        {"\u0130STANBUL", "i\u0307stanbul"},
        {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c3"},  // a sigma at the end of a word
        {"\u03a3\u0391\u03a3\u0391", "\u03c3\u03b1\u03c3\u03b1"},
        {" \u03a3\u0391\u03a3 ", " \u03c3\u03b1\u03c3 "},
        {"\u0391\u03a3", "\u03b1\u03c3"},
        {"\u03a3A", "\u03c3a"},
        {"\u03c2", "\u03c2"},                           // a small final sigma stays as written
        {"\u1e9e", "\u00df"},
        {"\U0001D400", "\U0001D400"},                   // no lower case of its own
        {"\U00010400", "\U00010428"},                   // outside the basic plane
        {"A\xff\u00c4\xce", "a\xff\u00e4\xce"},        // bytes that are not UTF-8 stay
    };
    for (const Case& c : cases) EXPECT_EQ(to_lowercase(c.text), c.lower) << c.text;
}

TEST(Collation, OptionsOverrideTheLocale) {
    const Collator::Options secondary{.numeric = true,
                                      .strength = Collator::Strength::Secondary,
                                      .alternate_shifted = false,
                                      .case_level = false};
    auto english = Collator::create("en-GB", secondary);
    ASSERT_TRUE(english);
    // Case does not count at secondary strength; accents do; spaces count as characters.
    EXPECT_EQ(english->compare("Lobby 2", "lobby 2"), std::weak_ordering::equivalent);
    EXPECT_EQ(english->compare("Cafe", "Caf\u00e9"), std::weak_ordering::less);
    EXPECT_EQ(english->compare("Lobby 2", "Lobby 10"), std::weak_ordering::less);
    EXPECT_NE(english->compare("ab", "a b"), std::weak_ordering::equivalent);
    auto shifted = Collator::create("en-GB", {.strength = Collator::Strength::Secondary, .alternate_shifted = true});
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->compare("ab", "a-b"), std::weak_ordering::equivalent);

    // The collation keyword of the tag stays in force under the options.
    auto pinyin = Collator::create("zh-CN-u-co-pinyin", secondary);
    auto stroke = Collator::create("zh-TW-u-co-stroke", secondary);
    ASSERT_TRUE(pinyin && stroke);
    // 中 (zhōng, 4 strokes) and 大 (dà, 3 strokes): pinyin puts 大 first, so does stroke
    // order; 一 (yī, 1 stroke) separates them: last in pinyin, first by strokes.
    EXPECT_EQ(pinyin->compare("\u4e00", "\u5927"), std::weak_ordering::greater);
    EXPECT_EQ(stroke->compare("\u4e00", "\u5927"), std::weak_ordering::less);

}

// Keys against comparisons: for random texts of digits, letters of both cases, accents
// (composed and combining), spaces, punctuation, Arabic, CJK, long digit runs and
// ill-formed bytes, the byte order of two texts' keys is the collator's order of the
// texts, under the root and a few locales, strengths and options, equivalent texts
// included (digits of other scripts aside, see below).
TEST(Collation, SortKeysOrderAsTheCollatorCompares) {
    const char* const fragments[] = {
        "", "0", "1", "2", "9", "10", "007", "12345678901234567890", "a", "A", "b", "B", "z", "Z",
        "\u00e9", "e\u0301", "E\u0301", "\u00c5", "\u00f6", "\u00d6", "\u00df", "ss", " ", "-", ".",
        "\u0627\u0644", "\u0639\u0631\u0628\u064a", "\u4e00", "\u5927", "\u4e2d",
        "\u3042", "\U0001F600", "\xff", "\xc3", "Lobby ", "Ward ",
    };
    struct Setting {
        const char* tag;
        Collator::Options options;
    };
    const Setting settings[] = {
        {"und", {.numeric = true}},
        {"en-GB", {.numeric = true, .strength = Collator::Strength::Secondary, .alternate_shifted = false,
                   .case_level = false}},
        {"sv-SE", {.numeric = true, .strength = Collator::Strength::Secondary, .alternate_shifted = false,
                   .case_level = false}},
        {"ar", {.numeric = true, .strength = Collator::Strength::Secondary, .alternate_shifted = false,
                .case_level = false}},
        {"zh-TW-u-co-stroke", {.numeric = true, .strength = Collator::Strength::Secondary}},
        {"de", {.strength = Collator::Strength::Primary, .alternate_shifted = true}},
        {"en-u-kf-upper", {.numeric = false, .strength = Collator::Strength::Tertiary, .case_level = true}},
    };
    std::mt19937 random(43);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (std::size_t n = random() % 5; n > 0; --n) text += fragments[random() % std::size(fragments)];
        texts.push_back(text);
    }
    texts.push_back(texts[7]);  // the same text twice
    texts.push_back("Ward 2");
    texts.push_back("ward 02");  // equivalent at secondary strength with numeric ordering
    const auto sign = [](auto c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.tag);
        auto collator = Collator::create(setting.tag, setting.options);
        ASSERT_TRUE(collator);
        std::vector<std::string> keys;
        for (const std::string& text : texts) keys.push_back(collator->sort_key(text));
        int mismatches = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // A key holds no zero byte (so it never ends early when handled as a C string).
            EXPECT_EQ(keys[i].find('\0'), std::string::npos);
            for (std::size_t j = 0; j < texts.size(); ++j) {
                const int by_collator = sign(collator->compare(texts[i], texts[j]));
                const int by_keys = sign(keys[i].compare(keys[j]));
                if (by_collator != by_keys && ++mismatches <= 5) {
                    ADD_FAILURE() << "\"" << texts[i] << "\" vs \"" << texts[j] << "\": " << by_collator << " by the collator, "
                                  << by_keys << " by keys";
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // Where the pairwise comparison of a tailored locale is no order (a shared run of
    // ASCII digits followed by a digit of another script: "10\u0661" is 101, yet it
    // compares below "10o" while "10o" < "100" < "10\u0661"), keys order the numbers.
    auto swedish = Collator::create("sv-SE", {.numeric = true, .strength = Collator::Strength::Secondary});
    ASSERT_TRUE(swedish);
    EXPECT_LT(swedish->sort_key("10o"), swedish->sort_key("100"));
    EXPECT_LT(swedish->sort_key("100"), swedish->sort_key("10\u0661"));

    // Keys longer than the first buffer are whole.
    const std::string long_text(500, 'x');
    const Collator& root = Collator::root_numeric();
    EXPECT_LT(root.sort_key(long_text + "a"), root.sort_key(long_text + "b"));
    EXPECT_EQ(root.sort_key(long_text), root.sort_key(long_text));
}

TEST(TextUtils, NfcComposes) {
    using lib_i18n::text_utils::to_nfc;
    EXPECT_EQ(to_nfc(""), "");
    EXPECT_EQ(to_nfc("Lobby"), "Lobby");
    EXPECT_EQ(to_nfc("Cafe\u0301"), "Caf\u00e9");
    EXPECT_EQ(to_nfc("Caf\u00e9"), "Caf\u00e9");
    EXPECT_EQ(to_nfc("\u212b"), "\u00c5");  // the Ångström sign is not NFC
    EXPECT_EQ(to_nfc("a\xff"), "a\ufffd");
    using lib_i18n::text_utils::is_nfc;
    for (const char* text : {"", "Lobby", "Cafe\u0301", "Caf\u00e9", "\u212b", "a\xff", "\u1e9b\u0323"}) {
        EXPECT_EQ(is_nfc(text), to_nfc(text) == text) << text;
    }
}

}  // namespace collation_test
