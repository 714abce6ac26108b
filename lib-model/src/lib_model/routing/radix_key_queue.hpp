#pragma once
// `RadixKeyQueue`: a queue of distinct 64-bit keys taken out in ascending order, for a
// least-cost search whose keys mostly grow (a key put in is rarely below the last one
// taken out).
//
// The keys above the last key taken wait in 64 buckets by the highest bit in which
// they differ from it. Taking the least key empties the lowest bucket that holds any
// into the lower ones around its least key, which is the one taken and the new last
// key; so a key moves down at most 64 times however many wait, and mostly
// a few times, where a binary heap of a wide front costs a step per doubling of the
// front on every key. A key put in below the last key taken (a step of length zero to a
// point of lower number, or of negative length) waits in a small binary heap beside the
// buckets: every such key is below every bucketed one, so that heap is emptied first.
// (So does a key equal to the last one, which a search never queues twice.)
// The keys come out in ascending order in every case, as from any exact priority queue.
//
// The buckets keep their room from use to use (`reset` empties them): searches run one
// after another may share one queue.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lib_model::routing {

class RadixKeyQueue {
public:
    // Empty, every key to come above `least` (or at it, taken out first).
    void reset(std::uint64_t least = 0) {
        for (std::uint64_t mask = occupied_; mask != 0; mask &= mask - 1) {
            buckets_[static_cast<std::size_t>(std::countr_zero(mask))].clear();
        }
        occupied_ = 0;
        below_.clear();
        last_ = least;
        size_ = 0;
    }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void push(std::uint64_t key) {
        ++size_;
        if (key <= last_) {
            below_.push_back(key);
            std::push_heap(below_.begin(), below_.end(), std::greater<>{});
            return;
        }
        put(key);
    }

    // The least key, taken out; the queue must not be empty.
    std::uint64_t pop() {
        --size_;
        if (!below_.empty()) {
            std::pop_heap(below_.begin(), below_.end(), std::greater<>{});
            const std::uint64_t key = below_.back();
            below_.pop_back();
            return key;
        }
        // The lowest bucket holding keys, emptied into the lower ones around its least
        // key: every other key of it differs from that one below the bucket's bit only.
        const auto b = static_cast<std::size_t>(std::countr_zero(occupied_));
        std::vector<std::uint64_t>& from = buckets_[b];
        const auto least = std::min_element(from.begin(), from.end());
        last_ = *least;
        *least = from.back();
        from.pop_back();
        occupied_ &= occupied_ - 1;
        for (const std::uint64_t key : from) {
            if (key == last_) {
                below_.push_back(key);  // never from a search, whose keys are distinct
            } else {
                put(key);
            }
        }
        from.clear();
        return last_;
    }

private:
    // Into the bucket of the highest bit in which `key` (above the last key) differs
    // from the last key.
    void put(std::uint64_t key) {
        const auto b = static_cast<std::size_t>(63 - std::countl_zero(key ^ last_));
        buckets_[b].push_back(key);
        occupied_ |= std::uint64_t{1} << b;
    }

    std::array<std::vector<std::uint64_t>, 64> buckets_;
    std::uint64_t occupied_ = 0;        // bit b: bucket b holds keys
    std::vector<std::uint64_t> below_;  // min-heap of the keys at or below `last_`
    std::uint64_t last_ = 0;
    std::size_t size_ = 0;
};

}  // namespace lib_model::routing
