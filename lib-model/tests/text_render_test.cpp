/*
 * Checks how fallback fonts are put in order and how that order is stored as JSON. Duplicates are
 * dropped only by the ordering functions, with the earliest place winning; reading keeps them, so
 * a list that was read still has to go through ordered_unique.
 */
#include "lib_model/presentation/text_render.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace text_render_test {

namespace json = lib_utils::json;
using namespace lib_model::text_render;
using json_text::read_error;
using json_text::write;

using enum UniversalFallbackFont;
using Order = std::vector<UniversalFallbackFont>;

TEST(FallbackFontOrder, OrderedUniqueKeepsFirstOccurrences) {
    EXPECT_EQ(ordered_unique({JP, SC, JP, KR, SC}), (Order{JP, SC, KR}));
    EXPECT_EQ(ordered_unique(Order{}), Order{});
    EXPECT_EQ(ordered_unique(Order{KR, KR, KR}), Order{KR});

    const Order project{SC, TC};
    const UniversalFallbackFont language[] = {TC};
    // Earlier lists take precedence: the language gives TC, the project adds SC as its TC is
    // already taken, and the complete order fills in Arabic, HK, JP and KR.
    EXPECT_EQ(ordered_unique_chain({language, project, kCompleteFontOrder}), (Order{TC, SC, Arabic, HK, JP, KR}));
    // No language font, no project order: the complete order.
    EXPECT_EQ(ordered_unique_chain({{}, Order{}, kCompleteFontOrder}), (Order{Arabic, SC, TC, HK, JP, KR}));
    const UniversalFallbackFont korean[] = {KR};
    EXPECT_EQ(ordered_unique_chain({korean, Order{SC}, kCompleteFontOrder}), (Order{KR, SC, Arabic, TC, HK, JP}));
}

TEST(FallbackFontOrder, StoredForm) {
    EXPECT_EQ(write(Order{Arabic, SC, TC, HK, JP, KR}), R"(["Arabic","SC","TC","HK","JP","KR"])");
    EXPECT_EQ(json::from_text<Order>(R"(["JP", "SC"])"), (Order{JP, SC}));
    // A font may also be read from a map with its name as the key and null as the value, though
    // writing gives plain strings.
    EXPECT_EQ(json::from_text<Order>(R"([{"HK": null}])"), Order{HK});
    // Repeats read; the model keeps each font once.
    const auto repeated = json::from_text<Order>(R"(["SC", "SC"])");
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(*repeated, (Order{SC, SC}));
    EXPECT_EQ(ordered_unique(*repeated), Order{SC});

    // Names are matched with their exact case, so "jp" is refused.
    EXPECT_EQ(read_error<UniversalFallbackFont>(R"("jp")"),
              "unknown variant `jp`, expected one of `Arabic`, `SC`, `TC`, `HK`, `JP`, `KR`");
    EXPECT_EQ(read_error<Order>(R"(["Japanese"])"),
              "unknown variant `Japanese`, expected one of `Arabic`, `SC`, `TC`, `HK`, `JP`, `KR`");
    EXPECT_EQ(read_error<UniversalFallbackFont>("4"), "invalid type: integer `4`, expected string or map");
    EXPECT_EQ(fmt::format("{:?}", HK), "HK");
}

}  // namespace text_render_test
