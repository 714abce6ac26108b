#include "lib_gui/toolkit/memory.hpp"

#include <stdexcept>

namespace lib_gui {

Memory::Memory() : owner_(std::this_thread::get_id()) {}

void Memory::clear() {
    check_thread();
    // Values may own other values' handles; move them out first so that destructors
    // that look into the memory find it empty and consistent.
    auto values = std::move(values_);
    values_.clear();
    values.clear();
}

void Memory::check_thread() const {
    if (std::this_thread::get_id() != owner_) {
        throw std::logic_error("GUI memory used outside the thread of its context");
    }
}

}  // namespace lib_gui
