#pragma once
// A texture backend for headless tests: counts live textures instead of drawing them.
// Test-only (target lib_gui_testing).

#include <cstdint>
#include <set>
#include <span>

#include "lib_gui/textures.hpp"

namespace lib_gui::test_help {

class FakeTextures final : public lib_gui::TextureBackend {
public:
    explicit FakeTextures(std::set<std::uint64_t>& live, std::uint32_t max_size = 64)
        : live_(live), max_size_(max_size) {}
    std::uint64_t create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override {
        live_.insert(++next_);
        return next_;
    }
    void destroy(std::uint64_t texture) override { live_.erase(texture); }
    std::uint32_t max_texture_size() const override { return max_size_; }

private:
    std::set<std::uint64_t>& live_;
    std::uint32_t max_size_;
    std::uint64_t next_ = 0;
};

}  // namespace lib_gui::test_help
