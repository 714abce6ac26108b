/*
 * Edits an 8-bit colour through ImGui's float colour picker, converting to floats and back.
 */
#include "lib_gui/toolkit/widgets/color_button.hpp"

#include <imgui.h>

#include <cmath>
#include <string>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::widgets {

bool color_button(Context&, std::string_view id_label, lib_geometry::Color32& color) {
    float rgba[4];
    for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>(color.rgba[static_cast<std::size_t>(i)]) / 255.0f;
    const std::string label(id_label);
    if (!ImGui::ColorEdit4(label.c_str(), rgba,
                           ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaBar |
                               ImGuiColorEditFlags_AlphaPreviewHalf | ImGuiColorEditFlags_NoLabel)) {
        return false;
    }
    lib_geometry::Color32 edited;
    for (int i = 0; i < 4; ++i) {
        // Clamping first keeps the cast within a byte, and rounding lets an untouched channel
        // return to its exact value.
        const float v = std::round(std::fmin(std::fmax(rgba[i], 0.0f), 1.0f) * 255.0f);
        edited.rgba[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    // A picker movement smaller than one 8-bit step rounds to the same colour and is not reported
    // as a change.
    if (edited == color) return false;
    color = edited;
    return true;
}

}  // namespace lib_gui::widgets
