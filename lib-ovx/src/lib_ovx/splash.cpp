/*
 * Computes the start card's rectangles from the panel size, draws the card with ImGui and turns a
 * click into a project request. `show` gets its geometry from `splash_layout` each frame, paints
 * the background and outline, then fills two transparent child windows, the content and the
 * footer. A choice is only recorded while drawing goes on, so the ImGui begin/end and push/pop
 * pairs stay balanced. `App::show_splash_screen` receives it after the frame's card is complete
 * and passes it to `request_project_action`.
 */
#include "lib_ovx/splash.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/branded_panel.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_ovx::splash {
namespace {
using lib_geometry::Pos2;

// Callers allow for a null font: they then skip both PushFont and PopFont and draw in the current
// font.
ImFont* inter(lib_gui::Context& ctx, float size) {
    return ctx.font(lib_gui::fonts::FontId{size, lib_gui::fonts::FontFamily::named(lib_gui::fonts::kInterFamily)});
}

// ImGui reads a child size of zero as "fill the rest" and a negative one as an offset from the far
// edge, so both sides are kept at 1 or more. The caller must call EndChild whatever BeginChild
// returned.
void begin_area(const char* id, const Rect& rect, bool scroll) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
    ImGui::BeginChild(id, ImVec2(std::max(1.0f, rect.width()), std::max(1.0f, rect.height())), false,
                      scroll ? ImGuiWindowFlags_NoBackground
                             : ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
}

void copyright(lib_gui::Context& ctx) {
    const std::string text = lib_gui::i18n::text(ctx, "app-copyright");
    ctx.note_text(text);
    ImFont* font = inter(ctx, 9.0f);
    if (font) ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(160, 160, 160, 255));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
}

}  // namespace

// A 1000 x 600 panel gives a 700 x 472 card, a 400 x 300 panel one of 376 x 276. Below 224 wide or
// 184 high the lower limits win and the card extends past the panel evenly on both sides.
SplashLayout splash_layout(const Rect& panel) {
    SplashLayout layout;
    const float width = std::clamp(panel.width() - 24.0f, 200.0f, 700.0f);
    const float height = std::clamp(panel.height() - 24.0f, 160.0f, 472.0f);
    const Pos2 centre = panel.center();
    layout.card = Rect{Pos2{centre.x - width / 2.0f, centre.y - height / 2.0f},
                       Pos2{centre.x + width / 2.0f, centre.y + height / 2.0f}};
    layout.narrow = width < branded_panel::kNarrowBelow;
    layout.text_column = branded_panel::text_column_width(width);
    const float inset = layout.narrow ? 20.0f : 48.0f;
    const float footer_height = layout.narrow ? 64.0f : 16.0f;
    const Rect& card = layout.card;
    // The content is measured up from the footer, so the two cannot overlap. With a wide card 472
    // high, the footer spans 450 to 466 from the card's top and the content 48 to 438.
    const float footer_bottom = card.max.y - 6.0f;
    layout.footer = Rect{Pos2{card.min.x + 20.0f, footer_bottom - footer_height}, Pos2{card.max.x - 20.0f, footer_bottom}};
    layout.content = Rect{Pos2{card.min.x + inset, card.min.y + inset},
                          Pos2{card.min.x + layout.text_column - 8.0f, layout.footer.min.y - 12.0f}};
    return layout;
}

std::optional<SplashAction> show(lib_gui::Context& ctx, const Rect& panel, const recent_projects::RecentProjects& recent) {
    const SplashLayout layout = splash_layout(panel);
    (void)branded_panel::background(ctx, layout.card, branded_panel::kCornerRadius);
    branded_panel::outline(ctx, layout.card);
    std::optional<SplashAction> action;

    begin_area("splash_content", layout.content, true);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
    branded_panel::introduction(ctx);
    float gap = 24.0f;
    if (!layout.narrow) {
        // Wide cards aim the end of the gap at 264 below the card's top: a cursor at 200 gives 64,
        // while one at 250 leaves 14, which is raised to 24. The result is rounded to a 32nd of a
        // pixel.
        const float below = layout.card.min.y + 264.0f - ImGui::GetCursorScreenPos().y;
        gap = std::round(std::max(below, 24.0f) * 32.0f) / 32.0f;
    }
    ImGui::Dummy(ImVec2(0.0f, gap));
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    const float button = std::min(ImGui::GetContentRegionAvail().x, 240.0f);
    const auto text = [&](lib_i18n::MessageId id) {
        std::string shown = lib_gui::i18n::text(ctx, id);
        ctx.note_text(shown);
        return shown;
    };
    if (ImGui::Button(text("splash-new-project").c_str(), ImVec2(button, 24.0f))) {
        action = SplashAction{SplashAction::NewProject{}};
    }
    if (ImGui::Button(text("splash-open-project").c_str(), ImVec2(button, 24.0f))) {
        action = SplashAction{SplashAction::OpenProject{}};
    }
    ImGui::SetNextItemWidth(button);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 5.0f));
    // The taller frame padding is popped whether or not the list is open, but EndCombo may only
    // follow a BeginCombo that returned true.
    const bool open = ImGui::BeginCombo("##splash_recent_projects", text("splash-recent-projects").c_str());
    ImGui::PopStyleVar();
    if (open) {
        if (recent.empty()) ImGui::TextUnformatted(text("splash-no-recents").c_str());
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            // The index keeps the ImGui IDs apart when two recent projects share a name.
            ImGui::PushID(static_cast<int>(it - recent.rbegin()));
            ctx.note_text(it->name);
            if (ImGui::Selectable(it->name.c_str())) action = SplashAction{SplashAction::OpenRecent{it->path}};
            lib_gui::widgets::hover_text(ctx, it->path.string());
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // The combo has already added 8 of item spacing, so 10 more makes 18; the Dummy then adds its
    // own 8.
    ImGui::Dummy(ImVec2(0.0f, 18.0f - 8.0f));
    ImFont* hint_font = inter(ctx, 14.0f);
    if (hint_font) ImGui::PushFont(hint_font);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text("splash-drop-project").c_str());
    ImGui::PopTextWrapPos();
    if (hint_font) ImGui::PopFont();
    ImGui::PopStyleVar();
    ImGui::EndChild();

    begin_area("splash_footer", layout.footer, false);
    if (!layout.narrow) {
        const std::string notice = lib_gui::i18n::text(ctx, "app-copyright");
        ImFont* font = inter(ctx, 9.0f);
        const float width = font ? font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, notice.c_str()).x
                                 : ImGui::CalcTextSize(notice.c_str()).x;
        ImGui::SetCursorPosX(std::max(0.0f, layout.footer.width() - width));
    }
    copyright(ctx);
    ImGui::EndChild();
    return action;
}

}  // namespace lib_ovx::splash

namespace lib_ovx::app {

void App::show_splash_screen(lib_gui::Context& ctx, const lib_geometry::Rect& panel) {
    // The snapshot passed here is gone after this statement; the action holds its own path, so it
    // stays valid for the visit below.
    const auto action = splash::show(ctx, panel, recent_projects_snapshot());
    if (!action) return;
    std::visit(lib_utils::overloaded{
                   [&](const splash::SplashAction::NewProject&) {
                       request_project_action(ctx, PendingProjectAction{PendingProjectAction::New{}});
                   },
                   [&](const splash::SplashAction::OpenProject&) {
                       request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{}});
                   },
                   [&](const splash::SplashAction::OpenRecent& recent) {
                       request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{recent.path}});
                   },
               },
               action->kind);
}

}  // namespace lib_ovx::app
