#pragma once
// A texture backend for headless tests: counts live textures instead of drawing them,
// and writes textures in bands of rows, noting each band when asked to.
// Test-only (target lib_gui_testing).

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "lib_gui/textures.hpp"

namespace lib_gui::test_help {

// One `write_rows` call.
struct FakeTextureBand {
    std::uint64_t texture = 0;
    std::uint32_t first_row = 0;
    std::uint32_t rows = 0;
    std::size_t bytes = 0;
    bool operator==(const FakeTextureBand&) const = default;
};

class FakeTextures final : public lib_gui::TextureBackend {
public:
    explicit FakeTextures(std::set<std::uint64_t>& live, std::uint32_t max_size = 64,
                          std::vector<FakeTextureBand>* bands = nullptr)
        : live_(live), max_size_(max_size), bands_(bands) {}
    std::uint64_t create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override {
        live_.insert(++next_);
        return next_;
    }
    void destroy(std::uint64_t texture) override { live_.erase(texture); }
    std::uint32_t max_texture_size() const override { return max_size_; }
    bool writes_rows() const override { return true; }
    std::uint64_t create_empty(std::uint32_t, std::uint32_t) override {
        live_.insert(++next_);
        return next_;
    }
    bool write_rows(std::uint64_t texture, std::uint32_t, std::uint32_t first_row, std::uint32_t rows,
                    std::span<const std::uint8_t> rgba) override {
        if (!live_.contains(texture)) return false;
        if (bands_ != nullptr) bands_->push_back(FakeTextureBand{texture, first_row, rows, rgba.size()});
        return true;
    }

private:
    std::set<std::uint64_t>& live_;
    std::uint32_t max_size_;
    std::vector<FakeTextureBand>* bands_;
    std::uint64_t next_ = 0;
};

}  // namespace lib_gui::test_help
