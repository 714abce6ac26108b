/*
 * Hands out process-wide numbers from 1 upwards; relaxed order suffices, as only uniqueness
 * matters.
 */
#include "lib_model/change_stamp.hpp"

#include <atomic>

namespace lib_model {

std::uint64_t ChangeStamp::next() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace lib_model
