/*
 * Draws the About window as an ImGui modal pop-up, anew in each frame while the caller's flag is
 * set. The geometry is worked out first, by a function that depends only on the given area, and
 * the drawing then places its child regions and buttons at those rectangles. The ways to close it
 * only set a local flag; one block at the end acts on it, so that the ImGui begin and end calls
 * stay paired whichever way was used. The beta notice is a function of its own that draws at the
 * current cursor, here inside the text column.
 */
#include "lib_ovx/about.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/branded_panel.hpp"
#include "lib_utils/build_info.hpp"

namespace lib_ovx::about {
namespace {
using lib_geometry::Pos2;
// Opening, querying and beginning the pop-up must all use this same string, since ImGui finds a
// pop-up by the hash of its name.
constexpr const char* kAboutId = "About";

// The result can be null; callers then push nothing and keep the current font.
ImFont* inter(lib_gui::Context& ctx, float size) {
    return ctx.font(lib_gui::fonts::FontId{size, lib_gui::fonts::FontFamily::named(lib_gui::fonts::kInterFamily)});
}

// A wrap position of 0 wraps at the right edge of the current window, here the child region. The
// text goes out unformatted, so a percent sign in a translation is not taken for a format. Each
// pop repeats the condition of its push, or ImGui's stacks would go out of balance.
void line(lib_gui::Context& ctx, const std::string& text, float size, std::optional<ImU32> colour = std::nullopt) {
    ctx.note_text(text);
    ImFont* font = inter(ctx, size);
    if (font) ImGui::PushFont(font);
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    if (colour) ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
}

// Sizes are kept to at least 1 because ImGui reads 0 as "the remaining space" and a negative size
// as a distance from the far edge. The caller has to call EndChild, whatever BeginChild returned.
void place_child(const char* id, const Rect& rect, ImGuiWindowFlags flags) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
    ImGui::BeginChild(id, ImVec2(std::max(1.0f, rect.width()), std::max(1.0f, rect.height())), false,
                      flags | ImGuiWindowFlags_NoBackground);
}

}  // namespace

// For an area of 800 by 600 at the origin the card is 700 by 472, from (50, 64) to (750, 536); the
// text runs from y 96 to 480 and the footer from 504 to 528. An area under 24 in either direction
// gives a card of size 0 there, not a negative one.
AboutLayout about_layout(const Rect& area) {
    AboutLayout layout;
    const float width = std::clamp(area.width() - 24.0f, 0.0f, 700.0f);
    const float height = std::clamp(area.height() - 24.0f, 0.0f, 472.0f);
    const Pos2 centre = area.center();
    layout.card = Rect{Pos2{centre.x - width / 2.0f, centre.y - height / 2.0f},
                       Pos2{centre.x + width / 2.0f, centre.y + height / 2.0f}};
    const Rect& card = layout.card;
    layout.compact = height < 200.0f || width < 360.0f;
    layout.left_inset = width >= branded_panel::kNarrowBelow ? 48.0f : 20.0f;
    layout.top_inset = height >= 240.0f ? 32.0f : 12.0f;
    // The footer begins 32 above the card's bottom edge, so either inset keeps the text clear of
    // it, by 8 or by 24.
    layout.bottom_inset = layout.compact ? 40.0f : 56.0f;
    const float column = branded_panel::text_column_width(width);
    layout.text = Rect{Pos2{card.min.x + layout.left_inset, card.min.y + layout.top_inset},
                       Pos2{card.min.x + column - 8.0f, card.max.y - layout.bottom_inset}};
    layout.close_box = Rect{Pos2{card.max.x - 26.0f, card.min.y + 10.0f}, Pos2{card.max.x - 8.0f, card.min.y + 28.0f}};
    layout.footer = Rect{Pos2{card.min.x + layout.left_inset, card.max.y - 32.0f}, Pos2{card.max.x - 16.0f, card.max.y - 8.0f}};
    return layout;
}

void ui_show_about_window(lib_gui::Context& ctx, bool& show) {
    if (!show) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const Rect area{Pos2{viewport->WorkPos.x, viewport->WorkPos.y},
                    Pos2{viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y}};
    const AboutLayout layout = about_layout(area);
    // The show flag decides: if the pop-up was closed by other means while it is still set, it is
    // opened again here.
    if (!ImGui::IsPopupOpen(kAboutId)) ImGui::OpenPopup(kAboutId);
    // The pop-up's id where it is opened: inside the pop-up the same name gives another.
    const ImGuiID about_id = ImGui::GetID(kAboutId);
    // Set in every frame, so the card stays centred when the main window is resized.
    ImGui::SetNextWindowPos(ImVec2(layout.card.min.x, layout.card.min.y));
    ImGui::SetNextWindowSize(ImVec2(layout.card.width(), layout.card.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool open = ImGui::BeginPopupModal(kAboutId, nullptr,
                                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    // Popped before the early return, which would otherwise leave two entries on the style stack.
    // EndPopup may be called only when BeginPopupModal returned true.
    ImGui::PopStyleVar(2);
    if (!open) return;
    bool close = false;
    (void)branded_panel::background(ctx, layout.card, branded_panel::kCornerRadius);
    branded_panel::outline(ctx, layout.card);

    place_child("about_text", layout.text, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
    branded_panel::introduction(ctx);
    ImGui::Dummy(ImVec2(0.0f, 24.0f));
    line(ctx, lib_utils::build_info::version_and_hash(), 12.0f);
    line(ctx, lib_gui::i18n::text(ctx, "about-built", lib_i18n::FluentArgs{{"timestamp", lib_utils::build_info::built_time()}}),
         12.0f);
    if (lib_utils::build_info::is_beta_version()) {
        ImGui::Dummy(ImVec2(0.0f, 24.0f));
        beta_warning::show_beta_warning(ctx);
    }
    if (layout.compact) line(ctx, lib_gui::i18n::text(ctx, "app-copyright"), 9.0f, IM_COL32(160, 160, 160, 255));
    ImGui::PopStyleVar();
    ImGui::EndChild();

    const std::string close_text = lib_gui::i18n::text(ctx, "common-close");
    ctx.note_text(close_text);
    ImGui::SetCursorScreenPos(ImVec2(layout.close_box.min.x, layout.close_box.min.y));
    ctx.note_text("\u00d7");
    // ImGui shows the label only up to the ## but hashes all of it for the id, which is why the
    // sign alone is noted above.
    if (ImGui::Button("\u00d7##about_close", ImVec2(18.0f, 18.0f))) close = true;
    lib_gui::widgets::hover_text(ctx, close_text);

    place_child("about_footer", layout.footer, ImGuiWindowFlags_NoScrollbar);
    if (!layout.compact) {
        ImGui::SetCursorPosY(std::max(0.0f, (24.0f - ImGui::GetTextLineHeight()) / 2.0f));
        line(ctx, lib_gui::i18n::text(ctx, "app-copyright"), 9.0f, IM_COL32(160, 160, 160, 255));
    }
    const float button = ImGui::CalcTextSize(close_text.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    // Aligns the button to the right: a footer 600 wide and a button of 60 put it at x 540. The
    // position is relative to the child region, unlike the screen positions used above, and stays
    // at 0 when the footer is narrower than the button.
    ImGui::SetCursorPos(ImVec2(std::max(0.0f, layout.footer.width() - button), 0.0f));
    if (ImGui::Button(close_text.c_str(), ImVec2(button, 24.0f))) close = true;
    ImGui::EndChild();

    // The backdrop: a click outside the card; Escape with no pop-up open above.
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // IsMouseClicked reports a press anywhere, so the position is tested by hand; the card's edges
    // count as inside.
    const bool outside = mouse.x < layout.card.min.x || mouse.x > layout.card.max.x || mouse.y < layout.card.min.y ||
                         mouse.y > layout.card.max.y;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && outside) close = true;
    // A pop-up opened above the card is last in the stack, and Escape is then left to it. The
    // window comparison works only after both EndChild calls, when the pop-up itself is current
    // again.
    const bool topmost = GImGui->OpenPopupStack.Size > 0 &&
                         GImGui->OpenPopupStack.back().PopupId == about_id &&
                         GImGui->OpenPopupStack.back().Window == ImGui::GetCurrentWindow();
    if (topmost && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) close = true;
    // Both steps are needed: with the flag still set the next frame would reopen the pop-up, and
    // CloseCurrentPopup has to come before EndPopup.
    if (close) {
        show = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace lib_ovx::about

namespace lib_ovx::beta_warning {

// The colour spans sign and text, while each font is pushed around its own text only, and only
// when it could be had.
void show_beta_warning(lib_gui::Context& ctx) {
    const lib_gui::GuiColor colour = lib_gui::themed_color(ctx, lib_gui::GuiColor::from_rgb(255, 127, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, colour.to_imgui());
    const std::string sign = "\u26a0";
    ctx.note_text(sign);
    ImFont* large = ctx.font(lib_gui::fonts::FontId{26.0f, lib_gui::fonts::FontFamily::proportional()});
    if (large) ImGui::PushFont(large);
    ImGui::TextUnformatted(sign.c_str());
    if (large) ImGui::PopFont();
    ImGui::SameLine(0.0f, 4.0f);
    const std::string text = lib_gui::i18n::text(ctx, "app-beta-warning");
    ctx.note_text(text);
    ImFont* small = ctx.font(lib_gui::fonts::FontId{14.0f, lib_gui::fonts::FontFamily::proportional()});
    if (small) ImGui::PushFont(small);
    ImGui::TextUnformatted(text.c_str());
    if (small) ImGui::PopFont();
    ImGui::PopStyleColor();
}

}  // namespace lib_ovx::beta_warning

namespace lib_ovx::app {

// Passes the member by reference, so closing the window clears it in the application object.
void App::show_about_window(lib_gui::Context& ctx) { about::ui_show_about_window(ctx, show_about); }

}  // namespace lib_ovx::app
