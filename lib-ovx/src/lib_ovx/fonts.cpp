#include "lib_ovx/fonts.hpp"

#include <cstdio>

#include <imgui.h>
#include <imgui_freetype.h>

#include "lib_utils/log.hpp"

namespace lib_ovx::fonts {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::fonts";
}  // namespace

bool install_base_fonts(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    // Inter is CFF-flavoured, which only the FreeType builder can read.
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    const std::string_view data = inter_regular();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes live in the program image
    std::snprintf(config.Name, sizeof config.Name, "%s", "Inter");
    // The atlas only reads the bytes; it never writes or frees them.
    ImFont* font = io.Fonts->AddFontFromMemoryTTF(const_cast<char*>(data.data()),
                                                  static_cast<int>(data.size()),
                                                  kBaseFontSizePx * scale, &config);
    if (font == nullptr || !io.Fonts->Build()) {
        OVX_WARN("Can't install the Inter font; using the built-in font");
        io.Fonts->Clear();
        io.Fonts->AddFontDefault();
        return false;
    }
    return true;
}

}  // namespace lib_ovx::fonts
