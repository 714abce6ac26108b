#pragma once
// `sort_spread`: sorts a list whose order begins with a 64-bit number spread evenly over
// its range, as the numbers of random keys are, in time in proportion to its length.
//
// Each item goes into one of about a quarter as many buckets as there are items, by the
// first bits of its number above the smallest; the buckets, a few items each, are then
// sorted one by one. Sorting everything at once costs a share more for every doubling
// of the list. The result is the order `less` gives, whatever the numbers (numbers
// bunched together only make fewer, fuller buckets); a list already in order is left as
// it is after one look over it.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lib_utils {

// `leading(item)` is the item's number (std::uint64_t); `less` orders the items by that
// number first.
template <class T, class Leading, class Less>
void sort_spread(std::vector<T>& items, Leading leading, Less less) {
    if (std::is_sorted(items.begin(), items.end(), less)) return;
    constexpr std::size_t kFewest = 256;  // below, one sort is as quick
    if (items.size() < kFewest) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::uint64_t lowest = leading(items.front());
    std::uint64_t highest = lowest;
    for (const T& item : items) {
        lowest = std::min<std::uint64_t>(lowest, leading(item));
        highest = std::max<std::uint64_t>(highest, leading(item));
    }
    const int bucket_bits = static_cast<int>(std::bit_width(items.size() / 4));
    const int shift = std::max(0, static_cast<int>(std::bit_width(highest - lowest)) - bucket_bits);
    const std::size_t buckets = static_cast<std::size_t>((highest - lowest) >> shift) + 1;
    const auto bucket_of = [&](const T& item) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(leading(item)) - lowest) >> shift);
    };
    std::vector<std::size_t> starts(buckets + 1, 0);
    for (const T& item : items) ++starts[bucket_of(item) + 1];
    for (std::size_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
    std::vector<T> placed(items.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (const T& item : items) placed[next[bucket_of(item)]++] = item;
    for (std::size_t b = 0; b < buckets; ++b) {
        if (starts[b + 1] - starts[b] > 1) {
            std::sort(placed.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                      placed.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]), less);
        }
    }
    items.swap(placed);
}

}  // namespace lib_utils
