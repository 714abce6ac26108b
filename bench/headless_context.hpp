#pragma once
// A GUI context for benchmarks that draw without a window: the image loaders installed,
// textures taken by `bench_textures::NullTextureUploader`, a window of `width` × `height`
// and frames 1/60 s apart.
#include <memory>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_res/image_context.hpp"
#include "null_texture_uploader.hpp"

namespace bench_textures {

inline std::unique_ptr<lib_gui::Context> headless_context(float width, float height) {
    auto ctx = lib_gui::Context::create();
    ctx->install_image_loaders();
    ctx->images().set_texture_uploader(std::make_shared<NullTextureUploader>());
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    return ctx;
}

}  // namespace bench_textures
