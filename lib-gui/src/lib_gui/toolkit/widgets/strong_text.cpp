/*
 * Draws a text in the bold face at the body style's current size, with the font pushed for this
 * one item only and popped right after it.
 */
#include "lib_gui/toolkit/widgets/strong_text.hpp"

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::widgets {

void strong_text(Context& ctx, std::string_view text) {
    const fonts::FontId body = ctx.style().font(fonts::TextStyle::Body);
    ctx.note_text(text);
    ImGui::PushFont(ctx.font(fonts::FontId{body.size, fonts::FontFamily::named(fonts::kInterBoldFamily)}));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopFont();
}

}  // namespace lib_gui::widgets
