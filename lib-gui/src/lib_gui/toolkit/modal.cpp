#include "lib_gui/toolkit/modal.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/layout.hpp"

namespace lib_gui {
namespace {

// What the dialog saw in its previous frame.
struct ModalHistory {
    std::uint64_t frame = 0;
    bool popup_above = false;
    ImVec2 size{0.0f, 0.0f};  // the dialog's size in its previous frame
};

// The height the body's contents took in the previous frame.
struct BodyHistory {
    float height = 0.0f;
};

ImVec2 content_area() { return ImGui::GetMainViewport()->WorkSize; }

constexpr int kShadowSteps = 6;

// Paints the shadow behind the current window: drawn into the window's own draw
// list, then moved in front of its commands (the toolkit later puts the dimming of
// the background in front of everything, so the shadow lies over the dimming and
// under the window).
void paint_window_shadow(const Shadow& shadow, float radius) {
    if (shadow.color.a() == 0) return;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* list = window->DrawList;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    if (list->CmdBuffer.Size == 0) list->AddDrawCmd();
    list->PushClipRect(ImVec2(viewport->Pos.x - 1.0f, viewport->Pos.y - 1.0f),
                       ImVec2(viewport->Pos.x + viewport->Size.x + 1.0f, viewport->Pos.y + viewport->Size.y + 1.0f),
                       false);
    const lib_geometry::Rect rect{lib_geometry::Pos2{window->Pos.x, window->Pos.y},
                                  lib_geometry::Pos2{window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}};
    for (const ShadowLayer& layer : shadow_layers(rect, shadow, radius)) {
        list->AddRectFilled(ImVec2(layer.rect.min.x, layer.rect.min.y), ImVec2(layer.rect.max.x, layer.rect.max.y),
                            layer.color.to_imgui(), layer.corner_radius);
    }
    const ImDrawCmd cmd = list->CmdBuffer.back();
    list->CmdBuffer.pop_back();
    list->CmdBuffer.push_front(cmd);
    list->PopClipRect();
    list->AddDrawCmd();  // the next drawing must not join the moved command
}

}  // namespace

void paint_current_window_shadow(const Shadow& shadow, float radius) { paint_window_shadow(shadow, radius); }

float section_gap_for(float item_spacing) { return round_to_32nds(std::max(0.0f, 19.2f - item_spacing)); }

float footer_gap_for(float item_spacing) {
    return round_to_32nds(std::max(0.0f, 24.0f - item_spacing - 3.0f));
}

float body_max_height(float content_height) { return std::max(60.0f, content_height - 180.0f); }

std::vector<ShadowLayer> shadow_layers(const lib_geometry::Rect& rect, const Shadow& shadow, float radius) {
    const lib_geometry::Rect base{rect.min + shadow.offset - lib_geometry::Vec2{shadow.spread, shadow.spread},
                                  rect.max + shadow.offset + lib_geometry::Vec2{shadow.spread, shadow.spread}};
    if (shadow.blur <= 0.0f) return {ShadowLayer{base, radius + shadow.spread, shadow.color}};
    // Each layer carries an equal share; where all overlap their sum is the colour.
    const GuiColor share = shadow.color.gamma_multiply(1.0f / static_cast<float>(kShadowSteps));
    std::vector<ShadowLayer> layers;
    for (int i = kShadowSteps; i >= 1; --i) {
        const float grow = shadow.blur * static_cast<float>(i) / static_cast<float>(kShadowSteps) * 0.5f;
        const lib_geometry::Vec2 g{grow, grow};
        layers.push_back(ShadowLayer{lib_geometry::Rect{base.min - g, base.max + g},
                                     radius + shadow.spread + grow, share});
    }
    return layers;
}

float width(float desired) { return std::min(desired, std::max(180.0f, content_area().x - 60.0f)); }

Outcome Modal::show(const std::function<void()>& contents) {
    ImGuiContext& g = *ctx_.imgui();
    const Visuals& visuals = ctx_.visuals();
    const Id id = Id::from_text(id_);
    ModalHistory& history = ctx_.memory().get_or_default<ModalHistory>(id);
    const std::uint64_t frame = ctx_.frame_number();
    const bool shown_before = history.frame + 1 == frame;

    ImGui::PushOverrideID(id.value);
    if (!ImGui::IsPopupOpen(id_.c_str())) ImGui::OpenPopup(id_.c_str());
    const ImVec2 area = content_area();
    const ImVec2 origin = ImGui::GetMainViewport()->WorkPos;
    ImGui::SetNextWindowPos(ImVec2(origin.x + area.x * 0.5f, origin.y + area.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(15.0f, 15.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, visuals.window_corner_radius);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, visuals.window_stroke.width);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, visuals.window_fill.to_imgui());
    ImGui::PushStyleColor(ImGuiCol_Border, visuals.window_stroke.color.to_imgui());
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, visuals.modal_backdrop.to_imgui());
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
    Outcome outcome;
    if (ImGui::BeginPopupModal(id_.c_str(), nullptr, kFlags)) {
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar(3);
        outcome.shown = true;
        paint_window_shadow(visuals.window_shadow, visuals.window_corner_radius);
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // The dialog fits itself to its contents one frame late: while it is new or its
        // size still moves, another frame follows at once, so it never waits for input
        // with a wrong size.
        if (!shown_before || window->Size.x != history.size.x || window->Size.y != history.size.y) {
            ctx_.request_repaint();
        }
        history.size = window->Size;
        if (width_ > 0.0f) {
            // The content width: texts wrap at it, and the window grows to it.
            window->DC.CursorMaxPos.x =
                std::max(window->DC.CursorMaxPos.x, window->DC.CursorStartPos.x + width_);
            ImGui::PushTextWrapPos(window->DC.CursorStartPos.x - window->Pos.x + width_);
        }
        if (contents) contents();
        if (width_ > 0.0f) ImGui::PopTextWrapPos();

        // Is a popup (combo list, menu) open above this dialog?
        bool popup_above = false;
        for (int n = 0; n < g.OpenPopupStack.Size; ++n) {
            if (g.OpenPopupStack[n].Window == window) {
                popup_above = n + 1 < g.OpenPopupStack.Size;
                break;
            }
        }
        const bool calm = shown_before && !popup_above && !history.popup_above;
        const bool backdrop_click =
            ImGui::IsMouseClicked(ImGuiMouseButton_Left) && g.HoveredWindow == nullptr;
        const bool escape = key_pressed(Key::Escape);
        outcome.should_close = calm && (backdrop_click || escape);
        if (outcome.should_close || close_requested_) ImGui::CloseCurrentPopup();
        history.popup_above = popup_above;
        ImGui::EndPopup();
    } else {
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar(3);
    }
    ImGui::PopID();
    history.frame = frame;
    return outcome;
}

void header(Context& ctx, std::string_view title) {
    ImGui::PushFont(ctx.font(fonts::TextStyle::Heading));
    ctx.note_text(title);
    ImGui::TextUnformatted(title.data(), title.data() + title.size());
    ImGui::PopFont();
    separator(ctx);
    add_space(8.0f);
}

void scroll_body(Context& ctx, ScrollDirections scroll, const std::function<void()>& contents) {
    scroll_body(ctx, scroll, body_max_height(content_area().y), contents);
}

void scroll_body(Context& ctx, ScrollDirections scroll, float max_height, const std::function<void()>& contents) {
    const Id id = Id{ImGui::GetID("modal_body")};
    BodyHistory& last = ctx.memory().get_or_default<BodyHistory>(id);
    const float available = ImGui::GetContentRegionAvail().x;
    // The toolkit's child areas keep the size they are given. The body is as wide as
    // the dialog offers (so what it holds can measure its room against that width),
    // and as high as its contents were in the previous frame, within the limit.
    const ImVec2 size(std::max(available, 1.0f), std::min(std::max(last.height, 1.0f), max_height));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    if (scroll.horizontal) flags |= ImGuiWindowFlags_HorizontalScrollbar;
    if (!scroll.vertical) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::BeginChild(id.value, size, false, flags);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 9.0f));
    // Texts wrap at the width the dialog offers.
    ImGui::PushTextWrapPos(std::max(available, 1.0f));
    if (contents) contents();
    ImGui::PopTextWrapPos();
    ImGui::PopStyleVar();
    ImGuiWindow* body = ImGui::GetCurrentWindow();
    const float content_h = body->DC.CursorMaxPos.y - body->DC.CursorStartPos.y;
    ImGui::EndChild();
    if (content_h != last.height) {
        last.height = content_h;
        ctx.request_repaint();
    }
}

void vertical_body(Context& ctx, const std::function<void()>& contents) {
    scroll_body(ctx, ScrollDirections{false, true}, contents);
}

void section_gap() { add_space(section_gap_for(ImGui::GetStyle().ItemSpacing.y)); }

void footer(Context& ctx) {
    add_space(footer_gap_for(ImGui::GetStyle().ItemSpacing.y));
    separator(ctx, 6.0f);
    add_space(8.0f);
}

bool right_button(const std::string& label) {
    const float width = ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine();
    const float free = ImGui::GetContentRegionAvail().x - width;
    if (free > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free);
    return ImGui::Button(label.c_str());
}

bool close_row(Context& ctx) {
    const std::string label = i18n::text(ctx, "common-close");
    ctx.note_text(label);
    const float width = ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float available = ImGui::GetContentRegionAvail().x;
    if (available > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + available - width);
    return ImGui::Button((label + "##close_row").c_str());
}

}  // namespace lib_gui
