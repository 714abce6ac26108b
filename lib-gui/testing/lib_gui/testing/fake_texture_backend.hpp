#pragma once
// A texture backend for headless tests: counts live textures instead of drawing them,
// and writes textures in bands of rows, noting each band when asked to; asked to, it
// also keeps every texture's size and pixels as RGBA, with the times each row was written.
// Test-only (target lib_gui_testing).

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "lib_gui/toolkit/textures.hpp"

namespace lib_gui::test_help {

// One `write_rows` call.
struct FakeTextureBand {
    std::uint64_t texture = 0;
    std::uint32_t first_row = 0;
    std::uint32_t rows = 0;
    std::size_t bytes = 0;  // of the pixels written
    bool operator==(const FakeTextureBand&) const = default;
};

// A texture as the fake keeps it.
struct FakeTextureContent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes
    std::vector<int> row_writes;     // per row: how often it was written
};

class FakeTextures final : public lib_gui::TextureBackend {
public:
    // `contents`: where to keep the textures' pixels (kept after they are freed).
    explicit FakeTextures(std::set<std::uint64_t>& live, std::uint32_t max_size = 64,
                          std::vector<FakeTextureBand>* bands = nullptr,
                          std::map<std::uint64_t, FakeTextureContent>* contents = nullptr)
        : live_(live), max_size_(max_size), bands_(bands), contents_(contents) {}
    std::uint64_t create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override {
        const std::uint64_t id = create_empty(width, height);
        if (contents_ != nullptr) {
            FakeTextureContent& content = (*contents_)[id];
            content.rgba.assign(rgba.begin(), rgba.end());
            content.row_writes.assign(height, 1);
        }
        return id;
    }
    void destroy(std::uint64_t texture) override { live_.erase(texture); }
    std::uint32_t max_texture_size() const override { return max_size_; }
    bool writes_rows() const override { return true; }
    std::uint64_t create_empty(std::uint32_t width, std::uint32_t height) override {
        live_.insert(++next_);
        if (contents_ != nullptr) {
            (*contents_)[next_] = FakeTextureContent{width, height,
                                                     std::vector<std::uint8_t>(std::size_t{width} * height * 4),
                                                     std::vector<int>(height)};
        }
        return next_;
    }
    bool write_rows(std::uint64_t texture, std::uint32_t first_row, const lib_gui::PixelRows& rows) override {
        if (!live_.contains(texture)) return false;
        if (bands_ != nullptr) bands_->push_back(FakeTextureBand{texture, first_row, rows.rows, rows.pixel_bytes()});
        if (contents_ != nullptr) {
            FakeTextureContent& content = contents_->at(texture);
            if (rows.width != content.width || first_row + rows.rows > content.height) return false;
            for (std::uint32_t y = 0; y < rows.rows; ++y) {
                const std::uint8_t* from = rows.bytes.data() + rows.stride * y;
                std::uint8_t* to = content.rgba.data() + (std::size_t{first_row} + y) * content.width * 4;
                for (std::uint32_t x = 0; x < rows.width; ++x, from += rows.channels, to += 4) {
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                    to[3] = rows.channels == 4 ? from[3] : 255;
                }
                ++content.row_writes[first_row + y];
            }
        }
        return true;
    }

private:
    std::set<std::uint64_t>& live_;
    std::uint32_t max_size_;
    std::vector<FakeTextureBand>* bands_;
    std::map<std::uint64_t, FakeTextureContent>* contents_;
    std::uint64_t next_ = 0;
};

}  // namespace lib_gui::test_help
