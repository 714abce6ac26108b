/*
 * Checks how a stored value becomes display text and how typed text becomes a value again. A
 * format divides the value by its scale to display it; a draft pairs a value with its text, and
 * committing multiplies the typed number by the scale and checks it against a range. The draft
 * tests carry one draft through several steps, so each step starts from the state the last one
 * left.
 */
#include "lib_i18n/numeric.hpp"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "lib_i18n/formatting.hpp"

namespace numeric_test {

namespace {

using lib_i18n::RegionalFormatter;
using lib_i18n::numeric::InclusiveRange;
using lib_i18n::numeric::NumericDraft;
using lib_i18n::numeric::NumericFormat;

// The result is dereferenced unchecked here and in `format`, so callers must pass locales and
// scales that are accepted.
std::shared_ptr<const RegionalFormatter> formatter(std::string_view locale) {
    return *RegionalFormatter::create_shared(locale);
}

std::shared_ptr<const NumericFormat> format(std::string_view locale, double scale, std::uint8_t decimals) {
    return std::make_shared<const NumericFormat>(*NumericFormat::with_formatter(formatter(locale), scale, decimals));
}

std::string error_text(const lib_i18n::Error& error) {
    const auto* formatting = error.get_if<lib_i18n::Error::Formatting>();
    return formatting != nullptr ? formatting->text : error.debug();
}

TEST(NumericFormat, ScaleMustBeFiniteAndPositive) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN fails each ordered comparison, so a bare `scale <= 0` test would let it through; it
    // needs its own case.
    for (double scale : {0.0, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        auto created = NumericFormat::with_formatter(formatter("en-GB"), scale, 2);
        ASSERT_FALSE(created.has_value()) << scale;
        EXPECT_EQ(error_text(created.error()), "Invalid measurement scale");
    }
    EXPECT_TRUE(NumericFormat::with_formatter(formatter("en-GB"), 0.001, 2).has_value());
    EXPECT_TRUE(NumericFormat::with_formatter(formatter("en-GB"), 1e-300, 2).has_value());
}

TEST(NumericFormat, DisplayAndMinimumDecimals) {
    const auto two = format("en-GB", 1.0, 2);
    EXPECT_EQ(*two->display(1234.5), "1234.50");
    // The minimum can be lowered but not raised above the format's decimals: asking for 5 gives 2.
    EXPECT_EQ(NumericFormat::with_min_decimals(*two, 5).min_decimals(), 2);
    // With a minimum of 0 trailing zeros go, while rounding still happens at two digits.
    const NumericFormat trimmed = NumericFormat::with_min_decimals(*two, 0);
    EXPECT_EQ(*trimmed.display(1234.5), "1234.5");
    EXPECT_EQ(*trimmed.display(2.0), "2");
    EXPECT_EQ(*trimmed.display(1.005), "1");  // 1.005 rounds half to even at two digits
    // 1.25 / 0.001 is 1250, shown without a grouping separator, which in German would give
    // `1.250`.
    EXPECT_EQ(*format("de-DE", 0.001, 0)->display(1.25), "1250");
    // -2.25 is exact in binary, so this is a true tie and goes to the even digit: -2.2, not -2.3.
    EXPECT_EQ(*format("de-DE", 1.0, 1)->display(-2.25), "-2,2");
    EXPECT_FALSE(two->display(std::numeric_limits<double>::quiet_NaN()).has_value());
    // Equality: locale, scale and decimals.
    EXPECT_EQ(*format("en-GB", 1.0, 2), *two);
    EXPECT_FALSE(*format("en-US", 1.0, 2) == *two);
    EXPECT_FALSE(*format("en-GB", 0.5, 2) == *two);
    EXPECT_FALSE(trimmed == *two);
}

TEST(NumericDraft, EditCommitAndCancel) {
    auto draft = *NumericDraft::create(format("en-GB", 0.001, 0), 1.25);  // millimetres over metres
    EXPECT_EQ(draft.text(), "1250");
    EXPECT_FALSE(draft.editing());

    // Typing back the same text does not start an edit, so the commit below returns the value as
    // it was.
    draft.edit("1250");  // unchanged text: still idle
    EXPECT_FALSE(draft.editing());
    EXPECT_EQ(*draft.commit({0.0, 10.0}), 1.25);

    draft.edit("1300");
    EXPECT_TRUE(draft.editing());
    EXPECT_EQ(*draft.commit({0.0, 10.0}), 1.3);
    EXPECT_EQ(draft.value(), 1.3);
    EXPECT_EQ(draft.text(), "1300");
    EXPECT_FALSE(draft.editing());

    draft.edit("99");
    ASSERT_TRUE(draft.cancel().has_value());
    EXPECT_EQ(draft.text(), "1300");
    EXPECT_FALSE(draft.editing());
}

TEST(NumericDraft, CommitKeepsTheFullValueAndRefusesBadInput) {
    auto draft = *NumericDraft::create(format("en-GB", 1.0, 2), 0.0);
    draft.edit("1.23456");
    EXPECT_EQ(*draft.commit({0.0, 100.0}), 1.23456);
    EXPECT_EQ(draft.text(), "1.23");
    EXPECT_EQ(draft.value(), 1.23456);

    draft.edit("100");
    EXPECT_EQ(*draft.commit({0.0, 100.0}), 100.0);  // the end is included

    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"100.01", "Number is outside the permitted range"},
                          Case{"-0.5", "Number is outside the permitted range"},
                          Case{"abc", "Invalid decimal input"},
                          Case{"1,5", "Invalid decimal input"}}) {
        draft.edit(c.text);
        auto committed = draft.commit({0.0, 100.0});
        ASSERT_FALSE(committed.has_value()) << c.text;
        EXPECT_EQ(error_text(committed.error()), c.error);
        EXPECT_TRUE(draft.editing());  // unchanged: still editing, the typed text kept
        EXPECT_EQ(draft.text(), c.text);
        EXPECT_EQ(draft.value(), 100.0);
    }
    // A typed number whose scaled value overflows is out of range too.
    auto huge = *NumericDraft::create(format("en-GB", 1e300, 0), 0.0);
    // 1e20 * 1e300 exceeds the largest double, about 1.8e308, so the product is infinite and lies
    // outside even this range.
    huge.edit("1" + std::string(20, '0'));
    EXPECT_EQ(error_text(huge.commit({-1e308, 1e308}).error()), "Number is outside the permitted range");
}

TEST(NumericDraft, SetFormatOnlyWhenIdleOrEqual) {
    auto draft = *NumericDraft::create(format("en-GB", 1.0, 2), 2.5);
    draft.edit("3");
    ASSERT_TRUE(draft.set_format(format("en-GB", 1.0, 2)).has_value());  // equal: accepted while editing
    EXPECT_EQ(draft.text(), "3");
    // A new scale would change what the typed `3` stands for, so a differing format is refused
    // until the edit ends.
    auto refused = draft.set_format(format("en-GB", 0.001, 0));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(error_text(refused.error()), "Finish or cancel the numeric edit first");
    EXPECT_EQ(draft.format()->scale(), 1.0);

    ASSERT_TRUE(draft.cancel().has_value());
    ASSERT_TRUE(draft.set_format(format("de-DE", 0.001, 0)).has_value());
    // The text is rebuilt from the value kept since creation: 2.5 / 0.001 is 2500, and at scale 1
    // the same value reads `2,5` in German form.
    EXPECT_EQ(draft.text(), "2500");
    ASSERT_TRUE(draft.set_format(format("de-DE", 1.0, 1)).has_value());
    EXPECT_EQ(draft.text(), "2,5");
}

}  // namespace

}  // namespace numeric_test
