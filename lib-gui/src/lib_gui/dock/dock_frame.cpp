// One frame of the dock: the tree tidied and laid out, the panes drawn in their
// rectangles, the tab bars, the splitters and the tab drag with its drop preview.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_gui/dock/log_target.hpp"
#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/reports/report_panes.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::dock {
namespace {

constexpr float kDockCloseButtonSize = 12.0f;
constexpr float kDockCloseButtonMargin = 2.0f;
constexpr float kDockTabSpacing = 8.0f;
constexpr float kDockClosableExtra = 18.0f;
// Added on both sides of a splitter, so a gap 1 wide at x 100 to 101 can be grabbed from 97 to
// 104.
constexpr float kDockSplitterGrip = 3.0f;
// The share of the dock's width the level plans, the window's main view, keep before
// the sign-face pane gets the width of all its columns.
constexpr float kPlansLeastShare = 0.4f;

ImVec2 im(Pos2 p) { return ImVec2(p.x, p.y); }

// Halves alpha together with the premultiplied colours, which makes the colour half as opaque
// without changing its hue. The added 0.5 rounds to nearest, since the cast cuts off: 255 gives
// 128.
GuiColor halved(GuiColor c) {
    return GuiColor::from_premultiplied(static_cast<std::uint8_t>(c.r() * 0.5f + 0.5f),
                                        static_cast<std::uint8_t>(c.g() * 0.5f + 0.5f),
                                        static_cast<std::uint8_t>(c.b() * 0.5f + 0.5f),
                                        static_cast<std::uint8_t>(c.a() * 0.5f + 0.5f));
}

GuiColor tab_bar_color(const Visuals& visuals) {
    return visuals.dark_mode ? visuals.extreme_bg_color : visuals.panel_fill.multiply_rgb_in_linear_space(0.8f);
}

// A negative amount grows the rectangle. One smaller than twice the amount comes out with min
// beyond max, as nothing is clamped.
Rect shrink(const Rect& r, float by) { return Rect{Pos2{r.min.x + by, r.min.y + by}, Pos2{r.max.x - by, r.max.y - by}}; }

// The last pane icon serves the kinds not tested above it, the sign face among them.
std::string_view tab_icon_name(const Tree& tree, TileId id) {
    if (const Pane* pane = pane_of(tree.tiles, id)) {
        if (pane->is<Pane::PathNetwork>() || pane->is<Pane::DestinationPlannerView>()) return "route";
        if (pane->is<Pane::MessageSchedule>()) return "message-text-square-02";
        if (pane->is<Pane::DestinationDictionary>()) return "list";
        if (pane->is<Pane::SignBoq>()) return "file-05";
        return "arrows-to-center";
    }
    if (container_of(tree.tiles, id) != nullptr) return "grid-dots-outer";
    return "question-mark-square";
}

void warn_missing_tab_tile_once(TileId id) {
    // The text holds the tile's id, so each missing tile is logged once per run, although the tab
    // bars are drawn every frame.
    static std::set<std::string> logged;  // main thread only
    std::string message = fmt::format("Tile_id {} doesn't exists, but used as input for TabWidget::new", id);
    if (logged.insert(message).second) OVX_WARN("{}", message);
}

void paint_drop_preview(const Visuals& visuals, const DropTarget& target) {
    // The foreground list lies above all windows, so the panes do not cover the preview.
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImU32 outline = GuiColor::from_premultiplied(128, 128, 128, 128).to_imgui();
    const ImU32 fill = (visuals.dark_mode ? GuiColor::from_premultiplied(26, 26, 26, 26)
                                          : GuiColor::from_premultiplied(10, 10, 10, 26))
                           .to_imgui();
    // Half a pixel inwards keeps the one pixel wide outline inside the target's rectangle.
    const Rect parent = shrink(target.parent, 0.5f);
    draw->AddRect(im(parent.min), im(parent.max), outline, 1.0f, 0, 1.0f);
    const Rect preview = shrink(target.preview, 0.5f);
    draw->AddRectFilled(im(preview.min), im(preview.max), fill, 1.0f);
    draw->AddRect(im(preview.min), im(preview.max), outline, 1.0f, 0, 1.0f);
}

}  // namespace

// Fills the room left in the current window. The drawing moves ImGui's cursor about, so afterwards
// it is put back and a dummy item of the same size claims the area for the window's own layout.
DockFrame DockViewCtl::show(Tree& tree, Context& ctx) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    const Rect area{Pos2{at.x, at.y}, Pos2{at.x + std::max(room.x, 0.0f), at.y + std::max(room.y, 0.0f)}};
    DockFrame frame = show_in(tree, ctx, area);
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(ImVec2(area.width(), area.height()));
    return frame;
}

// The order matters: the tree is tidied, then laid out, then drawn from that layout, and input
// that changes the tree comes last. Changes by tabs, splitters or a drop therefore show in the
// next frame's layout.
DockFrame DockViewCtl::show_in(Tree& tree, Context& ctx, const Rect& area) {
    DockFrame frame;
    // Refreshed first, because the tab titles are looked up through it.
    ui_context = i18n::context(ctx);
    level_panes_under_pointer_.clear();
    {
        // The block ends the read lock on the settings before any pane is drawn.
        const auto settings = handles_.settings.read();
        metrics_.tab_bar_height = settings->dock_tab_bar_height;
        metrics_.gap_width = settings->dock_gap_width;
    }
    // Must come before the layout, which would otherwise hand out rectangles to tiles that are
    // about to be removed.
    simplify(tree, dock_simplification_options());
    drop_unreachable_tiles(tree);
    last_layout = lay_out(tree, area);
    tree.width = area.width();
    tree.height = area.height();
    // The dragged tile may have gone with the tidying or since the last frame; the drag then ends
    // without a drop.
    if (dragged_tab_ && !tree.tiles.tiles.contains(*dragged_tab_)) dragged_tab_.reset();

    std::vector<ShownPane> shown;
    for (const TileId id : shown_tiles(tree)) {
        const Pane* pane = pane_of(tree.tiles, id);
        // Leaves out containers and tiles without a rectangle, which the at() in the drawing loop
        // below relies on.
        if (pane == nullptr || !last_layout.rects.contains(id)) continue;
        shown.push_back(ShownPane{id, *pane});
    }
    // While the panes take turns, those whose turn has come; else every pane shown.
    std::vector<TileId> turns_drawn;
    if (pane_turns_) {
        // Busy means that fonts were built since the count was last noted, or that a build is
        // still due.
        const bool atlas_busy = ctx.font_builds() != font_builds_seen_ || ctx.fonts().needs_rebuild();
        turns_drawn = panes_to_draw(*pane_turns_, shown, atlas_busy);
        ctx.request_repaint();  // the next pane's turn comes without input
    }
    // Noted before the panes are drawn, so a build they cause shows up as a difference in the next
    // frame.
    font_builds_seen_ = ctx.font_builds();
    for (const ShownPane& one : shown) {
        if (pane_turns_ && std::ranges::find(turns_drawn, one.id) == turns_drawn.end()) continue;
        draw_pane(ctx, one.id, one.pane, last_layout.rects.at(one.id), frame);
    }
    // Once all shown panes have started, the turns end for good, until take_turns_at_first_frames
    // is called again.
    if (pane_turns_ && every_pane_started(*pane_turns_, shown)) pane_turns_.reset();
    // A copy, so the loop does not depend on last_layout while the tabs react to input.
    const auto bars = last_layout.tab_bars;
    for (const auto& [tabs_id, bar] : bars) {
        if (tree.tiles.tiles.contains(tabs_id)) draw_tab_bar(tree, ctx, tabs_id, bar);
    }
    handle_splitters(tree, ctx);
    handle_tab_drag(tree, ctx);
    return frame;
}

void DockViewCtl::take_turns_at_first_frames() { pane_turns_.emplace(); }

// Tries the wide sign-face pane first and falls back to its header width when a level plan gets
// too narrow. In a dock 1500 wide, a plan below 600 brings the second layout.
DockLayout DockViewCtl::lay_out(const Tree& tree, const Rect& area) const {
    const auto with = [&](float sign_face_width) {
        return layout_tree(tree, area, metrics_,
                           [&](TileId id) { return pane_minimum(tree, id, sign_face_width); });
    };
    DockLayout layout = with(sign_face_columns_width_);
    // A second layout could not give the plans more room, as the header needs at least as much as
    // the columns.
    if (sign_face_header_width_ >= sign_face_columns_width_) return layout;
    const float plans_least = kPlansLeastShare * area.width();
    for (const auto& [id, rect] : layout.rects) {
        const Pane* pane = pane_of(tree.tiles, id);
        // One narrow plan is enough. The second result is returned unchecked, so a plan can still
        // end up below the share in a small dock.
        if (pane != nullptr && pane->is<Pane::PathNetwork>() && rect.width() < plans_least) {
            return with(sign_face_header_width_);
        }
    }
    return layout;
}

Vec2 DockViewCtl::pane_minimum(const Tree& tree, TileId id, float sign_face_width) const {
    // In its tab container, a pane's tile is at least the metrics' tile size.
    const float floor = std::max(metrics_.min_tile_size - metrics_.tab_bar_height, 0.0f);
    Vec2 least{metrics_.min_tile_size, floor};
    const Pane* pane = pane_of(tree.tiles, id);
    if (pane == nullptr) return least;
    // These needs were measured by draw_pane in an earlier frame, so they lag behind the content
    // by one layout.
    if (pane->is<Pane::MessageSchedule>()) least.x = std::max(least.x, schedule_min_width_);
    if (pane->is<Pane::SignEditorVC>()) least.x = std::max(least.x, sign_face_width);
    if (pane->is<Pane::DestinationDictionary>()) least.y = std::max(least.y, dictionary_min_height_);
    return least;
}

void DockViewCtl::draw_pane(Context& ctx, TileId id, const Pane& pane, const Rect& rect, DockFrame& frame) {
    // ImGui reads a child size of zero as all the remaining room, so an empty pane must not get as
    // far as BeginChild.
    if (rect.width() <= 0.0f || rect.height() <= 0.0f) return;
    ImGui::SetCursorScreenPos(im(rect.min));
    // All panes use the same child name; the tile's id keeps their windows and widgets apart.
    ImGui::PushID(static_cast<int>(id));
    const bool level = pane.is<Pane::PathNetwork>();
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    // Keeps the child window from scrolling with the wheel over a plan.
    if (level) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild("dock_pane", ImVec2(rect.width(), rect.height()), false, flags)) {
        if (const auto* network = pane.get_if<Pane::PathNetwork>()) {
            // No window or popup above the pane holds the pointer, whatever item is held.
            if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
                level_panes_under_pointer_.insert(id);
            }
            // A level without a viewport leaves its pane empty.
            if (plan::viewport::LevelViewport* viewport = level_viewport_for_level_key(network->level)) {
                Response response;
                {
                    // Set before ui(), so that the viewport already draws with this frame's drag
                    // state.
                    viewport->destination_drop().set_drag_active(destination_drag_active());
                    plan::viewport::LevelViewportFrame shown = viewport->ui(ctx);
                    response = shown.response;
                    // Copied only when present, so a level drawn later does not wipe out an
                    // earlier one's dialog.
                    if (shown.report_dialog) frame.level_plan_export = shown.report_dialog;
                }
                views::activate_scope_from_response(ctx, response,
                                                    views::KeyboardScope{views::KeyboardScope::Level{network->level}});
                // Pointing at a plan is not enough: it takes a click, a drag or the focus to make
                // its level the last active one.
                if (response.clicked || response.drag_started || response.has_focus) {
                    last_active_level = network->level;
                }
            }
        } else if (pane.is<Pane::MessageSchedule>()) {
            message_schedule_->show_ui(ctx);
            // A changed need is laid out in the next frame.
            const float needed = message_schedule_->minimum_width();
            // The exchange stores the new width and compares the old one in one step. A repaint is
            // asked for only on a change, otherwise the dock would redraw without end.
            if (std::exchange(schedule_min_width_, needed) != needed) ctx.request_repaint();
            views::activate_scope_on_primary_press_in_rect(
                ctx, rect, views::KeyboardScope{views::KeyboardScope::MessageSchedulePane{}});
        } else if (pane.is<Pane::SignBoq>()) {
            sign_boq_->show_ui(ctx);
        } else if (pane.is<Pane::DestinationDictionary>()) {
            // The pane returns the destinations when a drag begins in it, and the dock runs the
            // drag from there, since it crosses into the level panes.
            if (auto drag = dictionary_editor_.show_pane_ui(ctx)) start_destination_drag(std::move(*drag));
            if (const auto height = editors::dest_dict_editor::last_layout_height(ctx, dictionary_editor_)) {
                // The pane's height less the layout's is what the rest of the pane takes up. A
                // pane 400 high that leaves 250 to the layout needs 150 plus kLayoutAskedHeight,
                // rounded up to a whole number.
                const float needed = std::ceil(rect.height() - *height + editors::dest_dict_editor::kLayoutAskedHeight);
                if (std::exchange(dictionary_min_height_, needed) != needed) ctx.request_repaint();
            }
            views::activate_scope_on_primary_press_in_rect(
                ctx, rect, views::KeyboardScope{views::KeyboardScope::DestinationDictionaryPane{}});
            // Runs after the pane's own drawing, so pulses queued in this frame go out at once.
            // Level panes may already be drawn by then, hence the repaint.
            if (deliver_dictionary_pulses(ImGui::GetTime())) ctx.request_repaint();
        } else if (pane.is<Pane::SignEditorVC>()) {
            sign_face_.show_ui(ctx);
            // A changed need is laid out in the next frame.
            const float columns = sign_face_.columns_width();
            const float header = sign_face_.header_width();
            // Two separate statements, because joining the exchanges with || would skip storing
            // the header width whenever the columns had changed.
            const bool columns_changed = std::exchange(sign_face_columns_width_, columns) != columns;
            const bool header_changed = std::exchange(sign_face_header_width_, header) != header;
            if (columns_changed || header_changed) ctx.request_repaint();
        }
    }
    // ImGui wants EndChild even when BeginChild returned false, so it stands outside the if.
    ImGui::EndChild();
    ImGui::PopID();
}

// Lays the tabs out from left to right, each as wide as its title needs, and handles clicks, close
// requests and the start of a drag. Tabs are not shortened or wrapped when they run past the bar's
// end.
void DockViewCtl::draw_tab_bar(Tree& tree, Context& ctx, TileId tabs_id, const Rect& bar) {
    const Visuals& visuals = ctx.visuals();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(im(bar.min), im(bar.max), tab_bar_color(visuals).to_imgui());
    draw->AddLine(ImVec2(bar.min.x, bar.max.y - 0.5f), ImVec2(bar.max.x, bar.max.y - 0.5f),
                  visuals.widgets.noninteractive.bg_stroke.color.to_imgui(), 1.0f);
    const std::vector<TileId> children = children_of(tree.tiles, tabs_id);
    const float s = ImGui::GetFrameHeight();
    float x = bar.min.x;
    ImGui::PushID(static_cast<int>(tabs_id));
    for (const TileId child : children) {
        // Looked up anew for each tab, so a click on an earlier tab is already seen in the active
        // state of the later ones.
        const Container* container = container_of(tree.tiles, tabs_id);
        const Tabs* tabs = container ? container->get_if<Tabs>() : nullptr;
        if (tabs == nullptr) break;
        // A missing tile still gets a tab, with the fallback title and icon.
        if (!tree.tiles.tiles.contains(child)) warn_missing_tab_tile_once(child);
        const bool active = tabs->active == child;
        const bool closable = is_tab_closable(tree, child);
        const bool dragged = dragged_tab_ == child;
        const std::string title = tile_title(tree, child);
        ctx.note_text(title);
        const float title_width = ImGui::CalcTextSize(title.c_str()).x;
        // Room for the close button, the title, the icon with its gap, and the spacing at both
        // ends. A closable tab with a title 60 wide and a frame height of 20 takes 18 + 60 + 24 +
        // 16 = 118.
        const float width = kDockClosableExtra * (closable ? 1.0f : 0.0f) + title_width + (4.0f + s) + 16.0f;
        const Rect rect{Pos2{x, bar.min.y}, Pos2{x + width, bar.max.y}};
        x += width;
        ImGui::PushID(static_cast<int>(child));
        const Rect inner = shrink(rect, kDockTabSpacing);
        // The middle stays right even in a bar lower than twice the spacing, where the inner
        // rectangle turns upside down.
        const float mid = (inner.min.y + inner.max.y) / 2.0f;
        const Rect close{Pos2{inner.max.x - kDockCloseButtonSize, mid - kDockCloseButtonSize / 2.0f},
                         Pos2{inner.max.x, mid + kDockCloseButtonSize / 2.0f}};
        // The close button goes first, so that it takes the pointer from the tab under it.
        const bool visible = ImGui::IsRectVisible(im(rect.min), im(rect.max));
        std::optional<Response> close_response;
        bool close_held = false;
        if (closable && visible && !dragged) {
            ImGui::SetCursorScreenPos(im(close.min));
            ImGui::PushID("tab_close_btn");
            ImGui::InvisibleButton("close", ImVec2(kDockCloseButtonSize, kDockCloseButtonSize));
            ImGui::PopID();
            // Both answers are about the last item, so they must be read before the tab's own
            // button is placed.
            close_response = item_response(ctx);
            close_held = ImGui::IsItemActive();
        }
        ImGui::SetCursorScreenPos(im(rect.min));
        // Placed even when the tab is dragged or out of sight, so ImGui keeps the held item alive;
        // only the painting is skipped.
        ImGui::InvisibleButton("dock_tab", ImVec2(std::max(width, 1.0f), std::max(rect.height(), 1.0f)));
        const Response response = item_response(ctx);
        if (response.hovered) ctx.set_cursor(CursorIcon::Grab);
        if (visible && !dragged) {
            if (active) {
                const Rect fill = shrink(rect, 0.5f);
                draw->AddRectFilled(im(fill.min), im(fill.max), visuals.panel_fill.to_imgui());
                draw->AddRect(im(fill.min), im(fill.max), visuals.widgets.active.bg_fill.to_imgui(), 0.0f, 0, 1.0f);
                // Paints over the bar's bottom line, so the active tab runs into the pane below
                // it.
                draw->AddLine(ImVec2(rect.min.x, rect.max.y), ImVec2(rect.max.x, rect.max.y),
                              visuals.panel_fill.to_imgui(), 2.0f);
            }
            const Rect icon_rect = shrink(Rect{Pos2{inner.min.x, mid - s / 2.0f}, Pos2{inner.min.x + s, mid + s / 2.0f}}, 2.0f);
            paint_image(ctx, icon(tab_icon_name(tree, child)), icon_rect, visuals.widgets.active.fg_stroke.color);
            const GuiColor text = active ? visuals.widgets.active.fg_stroke.color : visuals.widgets.noninteractive.fg_stroke.color;
            draw->AddText(ImVec2(inner.min.x + 4.0f + s, mid - ImGui::GetTextLineHeight() / 2.0f), text.to_imgui(),
                          title.c_str());
        }
        // The cross is painted after the tab's background, which would otherwise hide it, although
        // its button was placed first.
        if (close_response) {
            const WidgetVisuals& state = close_held                 ? visuals.widgets.active
                                         : close_response->hovered ? visuals.widgets.hovered
                                                                   : visuals.widgets.inactive;
            if (close_response->hovered) ctx.set_cursor(CursorIcon::Arrow);
            // The state's expansion makes the cross larger: a margin of 2 with an expansion of 1
            // leaves a cross 10 wide in the button of 12.
            const Rect cross = shrink(close, kDockCloseButtonMargin - state.expansion);
            draw->AddLine(im(cross.min), im(cross.max), state.fg_stroke.color.to_imgui(), state.fg_stroke.width);
            draw->AddLine(ImVec2(cross.min.x, cross.max.y), ImVec2(cross.max.x, cross.min.y),
                          state.fg_stroke.color.to_imgui(), state.fg_stroke.width);
            if (close_response->clicked) {
                OVX_DEBUG("Tab close requested for tile: {}", child);
                // Only a request, which leaves the tree as it is, so the loop can go on with the
                // same tiles.
                on_tab_close(tree, child);
                OVX_DEBUG("Implementation denied close request for tile: {}", child);
            }
        }
        ImGui::PopID();
        if (response.clicked) {
            // The lookup above has shown that this tile is a tab container, so at() and both
            // get_if calls succeed.
            auto* mutable_tabs = tree.tiles.tiles.at(tabs_id).get_if<Container>()->get_if<Tabs>();
            mutable_tabs->active = child;
        }
        if (response.clicked || (response.drag_started && ImGui::IsMouseDown(ImGuiMouseButton_Left)) ||
            response.has_focus) {
            note_level_used(tree, child);
        }
        // The left button must still be down. Otherwise handle_tab_drag, which runs later in the
        // same frame, would take the drag as released and drop the tab at once.
        if (response.drag_started && ImGui::IsMouseDown(ImGuiMouseButton_Left)) dragged_tab_ = child;
    }
    ImGui::PopID();
}

// Works on the splitters of this frame's layout. A drag changes the container's shares in the
// tree, and the panes follow with the next layout.
void DockViewCtl::handle_splitters(Tree& tree, Context& ctx) {
    const Visuals& visuals = ctx.visuals();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const Splitter& splitter : last_layout.splitters) {
        const bool horizontal = splitter.dir == LinearDir::Horizontal;
        const Rect grip = horizontal ? Rect{Pos2{splitter.rect.min.x - kDockSplitterGrip, splitter.rect.min.y},
                                            Pos2{splitter.rect.max.x + kDockSplitterGrip, splitter.rect.max.y}}
                                     : Rect{Pos2{splitter.rect.min.x, splitter.rect.min.y - kDockSplitterGrip},
                                            Pos2{splitter.rect.max.x, splitter.rect.max.y + kDockSplitterGrip}};
        // A container with several children has several splitters, so its id alone would not be
        // unique.
        ImGui::PushID(static_cast<int>(splitter.container));
        ImGui::PushID(static_cast<int>(splitter.index));
        ImGui::SetCursorScreenPos(im(grip.min));
        ImGui::InvisibleButton("dock_splitter", ImVec2(std::max(grip.width(), 1.0f), std::max(grip.height(), 1.0f)));
        const bool hovered = ImGui::IsItemHovered();
        const bool held = ImGui::IsItemActive();
        ImGui::PopID();
        ImGui::PopID();
        if (hovered || held) ctx.set_cursor(horizontal ? CursorIcon::ResizeHorizontal : CursorIcon::ResizeVertical);
        // At rest the line fills the gap in the tab bar's colour.
        const Stroke stroke = held      ? visuals.widgets.active.fg_stroke
                              : hovered ? visuals.widgets.hovered.fg_stroke
                                        : Stroke{metrics_.gap_width, tab_bar_color(visuals)};
        const Pos2 mid = splitter.rect.center();
        if (horizontal) {
            draw->AddLine(ImVec2(mid.x, splitter.rect.min.y), ImVec2(mid.x, splitter.rect.max.y), stroke.color.to_imgui(),
                          stroke.width);
        } else {
            draw->AddLine(ImVec2(splitter.rect.min.x, mid.y), ImVec2(splitter.rect.max.x, mid.y), stroke.color.to_imgui(),
                          stroke.width);
        }
        if (!held) continue;
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        const float along = horizontal ? delta.x : delta.y;
        if (along == 0.0f) continue;
        // The container is looked up by id and its kind checked, since a splitter only describes
        // the layout and holds no pointer into the tree.
        auto found = tree.tiles.tiles.find(splitter.container);
        Linear* linear = found == tree.tiles.tiles.end() || !found->second.is<Container>()
                             ? nullptr
                             : found->second.get_if<Container>()->get_if<Linear>();
        if (linear == nullptr) continue;
        std::vector<float> sizes;
        for (const TileId child : linear->children) {
            const auto rect = last_layout.rects.find(child);
            // A child without a rectangle counts as 0 and is not skipped, so that the sizes stay
            // in step with the children and the splitter's index fits both.
            sizes.push_back(rect == last_layout.rects.end() ? 0.0f
                                                            : (horizontal ? rect->second.width() : rect->second.height()));
        }
        // The shares are worked out from the sizes on screen, moved by this frame's pointer step,
        // with the least tile size passed along as the limit.
        drag_splitter(*linear, sizes, splitter.index, along, metrics_.min_tile_size);
        ctx.request_repaint();
    }
}

// Runs in each frame from the start of the drag to the release. The tree is left alone until the
// button goes up.
void DockViewCtl::handle_tab_drag(Tree& tree, Context& ctx) {
    if (!dragged_tab_) return;
    const Visuals& visuals = ctx.visuals();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const Pos2 pointer{mouse.x, mouse.y};
    ctx.set_cursor(CursorIcon::Grab);
    // Dims the dragged tile in its old place. A tile without a rectangle, such as a tab behind
    // another, has nothing to dim.
    if (const auto rect = last_layout.rects.find(*dragged_tab_); rect != last_layout.rects.end()) {
        ImGui::GetForegroundDrawList()->AddRectFilled(im(rect->second.min), im(rect->second.max),
                                                      halved(visuals.panel_fill).to_imgui());
    }
    // Found before the release is tested, so the drop uses the same target as the preview painted
    // in that frame.
    const auto target = drop_target_at(tree, last_layout, metrics_, *dragged_tab_, pointer);
    if (target) paint_drop_preview(visuals, *target);
    // The title follows the pointer in a small frame.
    const std::string title = tile_title(tree, *dragged_tab_);
    ctx.note_text(title);
    const ImVec2 size = ImGui::CalcTextSize(title.c_str());
    const ImVec2 label_min(mouse.x + 12.0f, mouse.y + 12.0f);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddRectFilled(label_min, ImVec2(label_min.x + size.x + 12.0f, label_min.y + size.y + 8.0f),
                        halved(visuals.window_fill).to_imgui(), 3.0f);
    draw->AddText(ImVec2(label_min.x + 6.0f, label_min.y + 4.0f), visuals.text_color().to_imgui(), title.c_str());
    ctx.request_repaint();
    // While the button is held, the frame ends here; what follows runs once, on release.
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) return;
    // Released where there is no target, the tab stays where it was.
    if (target) apply_drop(tree, *dragged_tab_, *target);
    dragged_tab_.reset();
    // Moving a tile out can leave its old container empty or with a single child, so the tree is
    // tidied before the caller sees it.
    simplify(tree, dock_simplification_options());
}

}  // namespace lib_gui::dock
