#pragma once
// `Revision`: a number that names one state of a value, so that what is worked out from
// the value can be kept and reused while the number stays the same.
//
// Every revision made, renewed or left behind by a move is a number never handed out
// before in the process (one counter for all). A copy names the same state as its
// source and keeps its number; a move hands the number to the new value and gives the
// moved-from one a new number (its state is no longer the one named). Any thread may
// make revisions.

#include <atomic>
#include <cstdint>
#include <utility>

namespace lib_model::graph {

class Revision {
public:
    Revision() : value_(next()) {}
    Revision(const Revision&) = default;
    Revision& operator=(const Revision&) = default;
    Revision(Revision&& other) noexcept : value_(std::exchange(other.value_, next())) {}
    Revision& operator=(Revision&& other) noexcept {
        if (this != &other) value_ = std::exchange(other.value_, next());
        return *this;
    }

    std::uint64_t value() const { return value_; }
    // A new number: the state named before is gone.
    void renew() { value_ = next(); }

private:
    static std::uint64_t next() {
        static std::atomic<std::uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    std::uint64_t value_;
};

}  // namespace lib_model::graph
