// Many lookups in one ordered map found together: each result is the map's own
// lower bound of its key, whatever the map's size and order and however many keys are
// asked for at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/map_lower_bounds.hpp"

namespace map_lower_bounds_test {

template <class Map>
void expect_lower_bounds(const Map& map, const std::vector<typename Map::key_type>& keys) {
    std::vector<typename Map::const_iterator> found(keys.size(), map.end());
    lib_utils::map_lower_bounds(map, std::span<const typename Map::key_type>(keys),
                                std::span<typename Map::const_iterator>(found));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(found[i] == map.lower_bound(keys[i])) << "key " << i << " of " << keys.size();
    }
}

TEST(MapLowerBounds, EachResultIsTheMapsOwnLowerBound) {
    struct Case {
        std::size_t entries;
        std::size_t keys;  // asked at once: below, within and above one batch of lanes
    };
    constexpr std::size_t lanes = lib_utils::kMapLookupLanes;
    const Case cases[] = {{0, 5},       {1, 3},           {2, 40},
                          {100, 0},     {100, 1},         {1000, lanes},
                          {1000, lanes + 1}, {1000, 2 * lanes - 1}, {20000, 600}};
    std::mt19937_64 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << " keys in a map of " << c.entries);
        std::map<std::uint64_t, std::string> map;
        // Even keys held, so that odd ones fall between entries.
        while (map.size() < c.entries) map.emplace((random() % (c.entries * 8 + 2)) & ~std::uint64_t{1}, "held");
        std::vector<std::uint64_t> keys;
        for (std::size_t i = 0; i < c.keys; ++i) {
            switch (i % 4) {
                case 0:  // a held key
                    keys.push_back(map.empty() ? 0 : std::next(map.begin(), static_cast<std::ptrdiff_t>(
                                                                                 random() % map.size()))->first);
                    break;
                case 1: keys.push_back((random() % (c.entries * 8 + 2)) | 1); break;  // between or beyond
                case 2: keys.push_back(0); break;                                   // at or below the first
                default: keys.push_back(~std::uint64_t{0}); break;                  // above the last
            }
        }
        expect_lower_bounds(map, keys);
    }
}

TEST(MapLowerBounds, FollowsTheMapsOwnOrder) {
    std::map<int, int, std::greater<>> descending;
    for (int i = 0; i < 300; i += 3) descending.emplace(i, i);
    std::vector<int> keys;
    for (int k = -2; k < 305; ++k) keys.push_back(k);
    expect_lower_bounds(descending, keys);
}

}  // namespace map_lower_bounds_test
