/*
 * Holds one process-wide atomic switch, seeded from NDEBUG and reached from outside only through a
 * getter and a setter.
 */
#include "lib_model/kept_index_checks.hpp"

#include <atomic>

namespace lib_model {

namespace {

#ifdef NDEBUG
constexpr bool kKeptIndexChecksByDefault = false;
#else
constexpr bool kKeptIndexChecksByDefault = true;
#endif

std::atomic<bool>& kept_index_checks_flag() {
    static std::atomic<bool> flag{kKeptIndexChecksByDefault};
    return flag;
}

}  // namespace

// Relaxed order is enough: the flag guards no other data, only its own value matters.
bool kept_index_checks() { return kept_index_checks_flag().load(std::memory_order_relaxed); }

void set_kept_index_checks(bool on) { kept_index_checks_flag().store(on, std::memory_order_relaxed); }

}  // namespace lib_model
