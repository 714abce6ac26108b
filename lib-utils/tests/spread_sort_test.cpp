// Sorting by evenly spread leading numbers gives the order a plain sort gives, for every
// shape of list: short, already in order, reversed, random numbers over the whole range,
// numbers bunched into a narrow range, all numbers equal (the rest of the order decides).

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/spread_sort.hpp"

namespace spread_sort_test {

namespace {

using Item = std::pair<std::uint64_t, std::uint32_t>;  // the number, then a tie-breaker

std::vector<Item> shaped(const std::string& shape, std::size_t count, std::mt19937_64& rng) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t number = rng();
        if (shape == "bunched") number = 1'000'000 + rng() % 5'000;
        if (shape == "equal") number = 42;
        if (shape == "in order" || shape == "reversed") number = i * 977;
        items.emplace_back(number, static_cast<std::uint32_t>(rng() % 7));
    }
    if (shape == "reversed") std::reverse(items.begin(), items.end());
    return items;
}

}  // namespace

TEST(SpreadSort, GivesThePlainSortsOrderForEveryShape) {
    std::mt19937_64 rng(7);
    for (const char* shape : {"random", "bunched", "equal", "in order", "reversed"}) {
        for (const std::size_t count : {0u, 1u, 5u, 255u, 256u, 1000u, 20000u}) {
            SCOPED_TRACE(std::string(shape) + ", " + std::to_string(count));
            std::vector<Item> items = shaped(shape, count, rng);
            std::vector<Item> expected = items;
            std::sort(expected.begin(), expected.end());
            lib_utils::sort_spread(items, [](const Item& item) { return item.first; }, std::less<Item>());
            EXPECT_EQ(items, expected);
        }
    }
}

}  // namespace spread_sort_test
