/*
 * Wraps the toolkit's text inputs with a limit counted in characters. Each `ui` copies the text
 * before the input runs and hands the copy to a callback, which puts it back when an edit grows
 * too long. `finish` then turns the toolkit's item state into the response. The multi-line field
 * also paints its own placeholder over the empty box.
 */
#include "lib_gui/toolkit/widgets/text_field.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "lib_gui/toolkit/context.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::widgets {
namespace {

// The byte length of the first `max_chars` characters.
std::size_t prefix_bytes(std::string_view text, std::size_t max_chars) {
    std::size_t offset = 0;
    // Moves by whole characters, so a cut at the returned offset never splits a multi-byte one.
    for (std::size_t n = 0; n < max_chars && offset < text.size(); ++n) (void)lib_utils::next_code_point(text, offset);
    return offset;
}

// Points into the local variables of the calling `ui`, so it is valid only while the input call
// runs.
struct Limit {
    const std::string* before = nullptr;
    std::size_t max_chars = 0;
};

// Runs after the toolkit changed the text in this frame.
int limit_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    const auto& limit = *static_cast<const Limit*>(data->UserData);
    const std::string_view edited(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (char_count(edited) <= limit.max_chars) return 0;
    const std::string kept = limit_edit(*limit.before, edited, limit.max_chars);
    // The cursor goes back by what the refused edit added.
    const int grown = data->BufTextLen - static_cast<int>(kept.size());
    // Typing x after "ab" in a full "abcd" gives "abxcd" with the cursor at 3; one byte is
    // refused, so it returns to 2. The clamp keeps it inside the kept text.
    const int cursor = std::clamp(data->CursorPos - grown, 0, static_cast<int>(kept.size()));
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, kept.data(), kept.data() + kept.size());
    // Set last, since the insertion moves the cursor itself; the selection is collapsed because
    // its old ends may lie beyond the kept text.
    data->CursorPos = data->SelectionStart = data->SelectionEnd = cursor;
    return 0;
}

// Must directly follow the input call: the queries below refer to the last item drawn.
Response finish(Context& ctx, const std::string& text) {
    ctx.note_text(text);
    Response response = item_response(ctx);
    response.changed = ImGui::IsItemEdited();
    response.lost_focus = ImGui::IsItemDeactivated();
    return response;
}

}  // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) (void)lib_utils::next_code_point(text, offset);
    return count;
}

// The last case is for a text that was already too long when the field got it: with a limit of 4,
// deleting one of 7 characters leaves the first 4, not 6.
std::string limit_edit(std::string_view before, std::string_view edited, std::size_t max_chars) {
    if (char_count(edited) <= max_chars) return std::string(edited);
    if (char_count(before) <= max_chars) return std::string(before);
    return std::string(edited.substr(0, prefix_bytes(edited, max_chars)));
}

Response TextField::ui(Context& ctx) const {
    // Copied before the input call, which writes to `text` itself. Without a limit no callback is
    // installed, and the copy stays empty.
    const std::string before = max_chars ? text : std::string();
    Limit limit{&before, max_chars.value_or(0)};
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    const ImGuiInputTextFlags flags = max_chars ? ImGuiInputTextFlags_CallbackEdit : ImGuiInputTextFlags_None;
    ctx.note_text(hint);
    if (hint.empty()) {
        ImGui::InputText(id_label.c_str(), &text, flags, max_chars ? limit_callback : nullptr, &limit);
    } else {
        ImGui::InputTextWithHint(id_label.c_str(), hint.c_str(), &text, flags, max_chars ? limit_callback : nullptr,
                                 &limit);
    }
    return finish(ctx, text);
}

Response MultilineTextField::ui(Context& ctx) const {
    const std::string before = max_chars ? text : std::string();
    Limit limit{&before, max_chars.value_or(0)};
    // Resolved to a real width here because the placeholder's wrapping below needs it too.
    const float w = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetTextLineHeight() * static_cast<float>(std::max(rows, 1)) + style.FramePadding.y * 2.0f;
    const ImGuiInputTextFlags flags = max_chars ? ImGuiInputTextFlags_CallbackEdit : ImGuiInputTextFlags_None;
    ImGui::InputTextMultiline(id_label.c_str(), &text, ImVec2(w, h), flags, max_chars ? limit_callback : nullptr,
                              &limit);
    // Asked while the input is still the last item; the placeholder hides as soon as the field is
    // active, even if empty.
    const bool active = ImGui::IsItemActive();
    Response response = finish(ctx, text);
    if (text.empty() && !active && !placeholder.empty()) {
        ctx.note_text(placeholder);
        const ImVec2 at(response.rect.min.x + style.FramePadding.x, response.rect.min.y + style.FramePadding.y);
        // Intersected with the current clip rectangle, so a partly scrolled-out field doesn't
        // paint its placeholder outside the visible area.
        ImGui::GetWindowDrawList()->PushClipRect(ImVec2(response.rect.min.x, response.rect.min.y),
                                                 ImVec2(response.rect.max.x, response.rect.max.y), true);
        ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at,
                                            ImGui::GetColorU32(ImGuiCol_TextDisabled), placeholder.data(),
                                            placeholder.data() + placeholder.size(), w - style.FramePadding.x * 2.0f);
        ImGui::GetWindowDrawList()->PopClipRect();
    }
    return response;
}

}  // namespace lib_gui::widgets
