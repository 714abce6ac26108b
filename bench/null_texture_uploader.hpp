#pragma once
// A texture uploader for benchmarks that draw without a window: every image is taken
// and given a new texture number, nothing is kept.
#include <cstdint>
#include <string_view>

#include "lib_res/image_context.hpp"

namespace bench_textures {

struct NullTextureUploader final : lib_res::TextureUploader {
    std::uint64_t next = 1;
    lib_utils::Result<lib_res::TextureId> upload(std::string_view, const lib_utils::image::DynamicImage&) override {
        return lib_res::TextureId{next++};
    }
    void release(lib_res::TextureId) override {}
    std::uint32_t max_texture_size() const override { return 16384; }
};

}  // namespace bench_textures
