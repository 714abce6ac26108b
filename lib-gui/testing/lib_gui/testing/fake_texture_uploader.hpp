#pragma once
// A texture uploader for headless tests: keeps every uploaded image and name, records
// releases, and refuses images past its largest texture size as the GL one does.
// Test-only (target lib_gui_testing).

#include <cstdint>
#include <string>
#include <vector>

#include "lib_res/image_context.hpp"

namespace lib_gui::test_help {

struct FakeTextureUploader final : lib_res::TextureUploader {
    std::uint32_t max_size = 16384;
    bool fail_uploads = false;
    std::vector<std::string> names;
    std::vector<lib_utils::image::DynamicImage> images;
    std::vector<std::uint64_t> released;
    int refused = 0;

    lib_utils::Result<lib_res::TextureId> upload(std::string_view name,
                                                 const lib_utils::image::DynamicImage& rgba) override {
        if (fail_uploads || rgba.width > max_size || rgba.height > max_size) {
            ++refused;
            return lib_utils::fail("texture refused");
        }
        names.emplace_back(name);
        images.push_back(rgba);
        return lib_res::TextureId{images.size()};
    }
    void release(lib_res::TextureId id) override { released.push_back(id.value); }
    std::uint32_t max_texture_size() const override { return max_size; }

    const lib_utils::image::DynamicImage& image(lib_res::TextureId id) const { return images.at(id.value - 1); }
};

}  // namespace lib_gui::test_help
