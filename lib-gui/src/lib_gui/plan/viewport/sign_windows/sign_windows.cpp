// The sign inspector windows of a level viewport: placing, opening, focusing and
// closing them, and their frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "lib_gui/plan/viewport/overlay_state/hover_targets.hpp"
#include "lib_gui/plan/viewport/sign_windows/sign_windows.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/window_order.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::sign::sign_type::FaceConfiguration;

// Compared with a squared length, so the limit on the length itself is its square root, about
// 0.000345.
constexpr float kInspectorZeroLengthSquared = 1.1920929e-7f;

// What a window's frame needs of the model, copied under the read lock.
struct InspectorSignView {
    std::string title;
    // In screen points, with a group-drag preview applied, so the leader line follows a sign while
    // it is dragged.
    Pos2 anchor;
    GuiColor color;
};

}  // namespace

Pos2 clamp_window_position(const Rect& rect, float x, float y, float w, float h) {
    // The outer `max` keeps the upper bound from falling below the lower one, which `std::clamp`
    // requires. For a rectangle from 0 to 300 and a width of 310 the bound is max(-10, 0) = 0, so
    // x becomes 0.
    const float max_x = std::max(rect.max.x - w, rect.min.x);
    const float max_y = std::max(rect.max.y - h, rect.min.y);
    return Pos2{std::clamp(x, rect.min.x, max_x), std::clamp(y, rect.min.y, max_y)};
}

float sign_inspector_offset_factor(FaceConfiguration configuration) {
    switch (configuration) {
        case FaceConfiguration::SingleSided:
        case FaceConfiguration::DoubleSidedFlat:
            return 1.8f;
        case FaceConfiguration::MultiSided:
        case FaceConfiguration::FingerPost:
            // Leaves the switch for the larger factor below, which a value outside the listed
            // cases would get too.
            break;
    }
    return 3.0f;
}

// Example: anchor (100, 100), label vector (-1, 0.5), base size 20 and factor 1.8 give the offset
// (-36, 18) and the corner (64, 118). The vector points left, so a width of 310 is taken off x,
// giving (-246, 118): the window's right edge now lies at 64, on the label's side of the sign.
Pos2 sign_inspector_top_left(Pos2 anchor, Vec2 label_rayon, float base_size, float factor, float w, float h) {
    const Vec2 offset = label_rayon * (base_size * factor);
    const float length_squared = offset.x * offset.x + offset.y * offset.y;
    // Stays positive on both axes for a near-zero offset, so tiny negative components do not flip
    // the window to the other side.
    Vec2 direction{1.0f, 1.0f};
    if (length_squared > kInspectorZeroLengthSquared) direction = offset;
    Pos2 top_left = anchor + offset;
    if (direction.x < 0.0f) top_left.x -= w;
    if (direction.y < 0.0f) top_left.y -= h;
    return top_left;
}

namespace {

// Where a w × h window of `sign` opens: beside the sign's anchor (its group-drag preview
// included) on the side its label points to, clamped into `container`; none when the
// sign or its type is missing.
std::optional<Pos2> default_sign_inspector_position(const PathnetGeometryContext& view, const SignKey& sign,
                                                    const Rect& container, float base_size, float w, float h) {
    Pos2 anchor;
    Vec2 label_rayon;
    float factor = 1.8f;
    {
        // The lock covers only the lookups; the placement below works on the copied anchor, vector
        // and factor.
        const auto model = view.model().read();
        const auto* found = model->signs.get(sign);
        if (found == nullptr) return std::nullopt;
        const auto* type = model->sign_types.get(found->id.stk);
        if (type == nullptr) return std::nullopt;
        anchor = view.model_to_screen_pos(view.effective_sign_pos(sign, found->pos2));
        label_rayon = found->label_rayon;
        factor = sign_inspector_offset_factor(type->face_configuration);
    }
    const Pos2 top_left = sign_inspector_top_left(anchor, label_rayon, base_size, factor, w, h);
    return clamp_window_position(container, top_left.x, top_left.y, w, h);
}

}  // namespace

bool SignInspectorWindows::contains(const SignKey& sign) const {
    return std::ranges::any_of(windows_, [&](const auto& window) { return window.sign == sign; });
}

// A new window goes to the end of the list, which is the top of the stacking order, and takes the
// focus. The sign is copied to `focused_` before the window is moved from.
void SignInspectorWindows::add(SignInspectorWindowState window) {
    focused_ = window.sign;
    windows_.push_back(std::move(window));
}

bool SignInspectorWindows::focus(const SignKey& sign) {
    const auto it = std::ranges::find_if(windows_, [&](const auto& window) { return window.sign == sign; });
    if (it == windows_.end()) return false;
    // Moves the window to the end and keeps the order of the others: focusing A in [A, B, C] gives
    // [B, C, A]. As this reorders the list, it must not run while the list is being iterated.
    std::rotate(it, it + 1, windows_.end());
    focused_ = sign;
    return true;
}

// Whichever window closes, the focus passes to the last one left, which is the topmost, or to
// none.
void SignInspectorWindows::close(const SignKey& sign) {
    std::erase_if(windows_, [&](const auto& window) { return window.sign == sign; });
    // Must come after the erase: the Escape path passes a reference to the value inside
    // `focused_`, so resetting first would destroy the key still being compared.
    focused_.reset();
    if (!windows_.empty()) focused_ = windows_.back().sign;
}

void SignInspectorWindows::open(const SignKey& sign, const PathnetGeometryContext& view, const Rect& plan,
                                float base_size, const lib_model::messenger::Messenger& messenger) {
    // A sign that already has a window gets it raised instead of a second one, and its position
    // and size stay as they are.
    if (focus(sign)) return;
    const auto position = default_sign_inspector_position(view, sign, plan, base_size, kSignInspectorWindowSize.x,
                                                          kSignInspectorWindowSize.y);
    if (!position) return;
    add(SignInspectorWindowState{
        editors::sign_messages::new_table_view(view.model(), view.settings(), messenger.duplicate(), sign), sign,
        *position, kSignInspectorWindowSize});
}

void SignInspectorWindows::select_messages_for_target(const PathPointId& target) {
    for (auto& window : windows_) window.table.source().select_messages_for_target(target);
}

void SignInspectorWindows::select_messages_for_destination(const lib_model::dest_dict::model::DestinationNodeRef& node) {
    for (auto& window : windows_) window.table.source().select_messages_for_destination_ref(node);
}

bool SignInspectorWindows::close_focused_with_escape(Context& ctx, const FrameInput& input) {
    // Escape is left alone while a text input, a popup or a modal has the better claim to it.
    if (!focused_ || input.wants_keyboard_input || input.popup_open || input.modal_on_top) return false;
    if (!input.escape_pressed || key_used(ctx, Key::Escape) || !(input.modifiers == Modifiers::none())) return false;
    // Marking the key used keeps later handlers that check `key_used` from acting on the same
    // press, so one Escape does not also trigger something else.
    mark_key_used(ctx, Key::Escape);
    close(*focused_);
    return true;
}

// Each pass of the loop reads the model under a short lock, draws the window, applies dragging and
// clamping, then collects hover, focus and close results. Focus and close requests are only marked
// there and carried out after the loop, because both change the list being iterated. The hover
// sets combine the hovered rows of all windows, while the returned row is that of the last window
// in the list reporting one. Must be called while the plan's own window is current, since the draw
// list and window reference are taken from it.
std::optional<views::inspection::SignOverlayRow> SignInspectorWindows::show(Context& ctx,
                                                                            const PathnetGeometryContext& view,
                                                                            const lib_utils::Uuid& viewport,
                                                                            const Rect& plan) {
    // Without this reset, the highlights of a row hovered in the last window would outlive that
    // window.
    if (windows_.empty()) {
        hover_targets_.clear();
        hover_groups_.clear();
        hovered_message_.reset();
        return std::nullopt;
    }
    const LevelKey level = view.level_key();
    ImDrawList* plan_list = ImGui::GetWindowDrawList();
    const WindowRef plan_window = current_top_window();
    const ImGuiStyle& style = ImGui::GetStyle();
    // With a border of 1 this is 1100 - 2 × (1 + 3) = 1092. The lower bound keeps the maximum from
    // dropping below the initial width, which would contradict the size constraints set below.
    const float max_width =
        std::max(kSignInspectorWindowSize.x, kSignInspectorMaxFramedWidth - 2.0f * (style.WindowBorderSize + 3.0f));
    std::optional<SignKey> focus_mark;
    std::set<SignKey> close_marks;
    std::set<PathPointId> hover_targets;
    std::set<lib_model::DestinationGroupId> hover_groups;
    std::optional<views::inspection::SignOverlayRow> hovered_row;
    std::optional<lib_model::SignMsgKey> hovered_row_message;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const views::KeyboardScope inspector_scope{views::KeyboardScope::LevelInspector{level}};
    // A local copy that a press further down updates, so the keyboard test in the same pass
    // already sees the new scope.
    bool inspector_scope_active = views::active_scope(ctx) == inspector_scope;
    const bool primary_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool any_pressed = primary_pressed || ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
                             ImGui::IsMouseClicked(ImGuiMouseButton_Middle);

    for (auto& window : windows_) {
        std::optional<InspectorSignView> shown;
        {
            // The lock ends with this block, before the table is drawn, so it is not held during
            // the interface calls.
            const auto model = view.model().read();
            const auto* sign = model->signs.get(window.sign);
            const auto* type = sign != nullptr ? model->sign_types.get(sign->id.stk) : nullptr;
            auto code = sign != nullptr ? model->sign_display_code(window.sign) : lib_utils::Result<std::string>();
            auto point_index = sign != nullptr ? model->pathpoint_index_by_id(sign->decision_point)
                                               : lib_utils::Result<lib_model::graph::NodeIndex>();
            const auto* point = point_index ? model->paths.node_weight(*point_index) : nullptr;
            // `type` is non-null only when the sign was found, so testing it first also guards the
            // uses of `sign` and rules out the default results made for a missing sign.
            if (type != nullptr && code && point != nullptr && point->level_key == level) {
                shown = InspectorSignView{*code, view.model_to_screen_pos(view.effective_sign_pos(window.sign, sign->pos2)),
                                          GuiColor::from_straight(type->color)};
            }
        }
        if (!shown) {
            // Reached when the sign or its type is gone, its display code cannot be made, or its
            // point is missing or on another level. Skipping here comes before the style push, so
            // the ImGui stacks stay balanced.
            close_marks.insert(window.sign);
            continue;
        }

        // Contains both viewport and sign, so the same sign inspected in two viewports has two
        // separate windows and drag states.
        const Id window_id = Id::from_text(fmt::format("sign_inspector_window_{}_{}", viewport, window.sign));
        // Never narrower than its table's columns need (it would scroll sideways).
        const float table_room = window.table.columns_width() + 2.0f * (kSignInspectorInnerMargin + style.WindowBorderSize);
        // Example: columns of 400 with a border of 1 need 400 + 2 × (3 + 1) = 408, so a width of
        // 310 grows to 408. The result is stored, so the window does not narrow again when the
        // columns shrink.
        window.size.x = std::min(std::max(window.size.x, std::ceil(table_room)), max_width);
        // The position is imposed every frame from `window.position`; a drag works by changing
        // that value, which takes effect at the next frame's `Begin`.
        ImGui::SetNextWindowPos(ImVec2(window.position.x, window.position.y), ImGuiCond_Always);
        // Applied only when the window appears, so a size the user drags it to is kept by ImGui.
        // The constraints below then use the stored size as the minimum, which also widens an open
        // window when its table needs more room.
        ImGui::SetNextWindowSize(ImVec2(window.size.x, window.size.y), ImGuiCond_Appearing);
        ImGui::SetNextWindowSizeConstraints(ImVec2(window.size.x, window.size.y), ImVec2(max_width, FLT_MAX));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kSignInspectorInnerMargin, kSignInspectorInnerMargin));
        const std::string name = fmt::format("##sign_inspector_window_{}", window_id.value);
        bool close_clicked = false;
        // Stays empty when `Begin` returns false; the size used further down then falls back to
        // the stored one.
        Rect outer{};
        if (ImGui::Begin(name.c_str(), nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoFocusOnAppearing)) {
            ImGuiWindow* imgui_window = ImGui::GetCurrentWindow();
            // Above the plan; the list's order is the stacking order, the last on top.
            float_above(ctx, plan_window, FloatLayer::Window);
            outer = Rect{{imgui_window->Pos.x, imgui_window->Pos.y},
                         {imgui_window->Pos.x + imgui_window->Size.x, imgui_window->Pos.y + imgui_window->Size.y}};

            // Title strip: its fill from the frame's inner edges down to 22 below the
            // content's top, the display code, and the close button at its right end.
            const ImVec2 content = ImGui::GetCursorScreenPos();
            // The fill lies inside the border, so its corner radius is smaller by the border: a
            // rounding of 8 with a border of 1 gives 7.
            const float rounding = std::max(0.0f, std::round(style.WindowRounding - style.WindowBorderSize));
            imgui_window->DrawList->AddRectFilled(
                ImVec2(outer.min.x + style.WindowBorderSize, outer.min.y + style.WindowBorderSize),
                ImVec2(outer.max.x - style.WindowBorderSize, content.y + kSignInspectorTitleHeight),
                ImGui::GetColorU32(ImGuiCol_TitleBgActive), rounding, ImDrawFlags_RoundCornersTop);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(shown->title.data(), shown->title.data() + shown->title.size());
            const float close_width = ImGui::GetFrameHeight();
            ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - close_width));
            close_clicked = ImGui::Button("\xC3\x97##sign_inspector_close", ImVec2(close_width, 0.0f));
            const float strip_bottom = content.y + kSignInspectorTitleHeight;
            // Only moves the cursor down: a title row shorter than the strip is padded to its
            // bottom, while a taller one keeps the body below it.
            if (ImGui::GetCursorScreenPos().y < strip_bottom) ImGui::SetCursorScreenPos(ImVec2(content.x, strip_bottom));

            // The table scrolls inside the body; the title strip stays in place.
            if (ImGui::BeginChild("##inspector_body", ImVec2(0.0f, 0.0f), false,
                                  ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground)) {
                window.table.show_ui(ctx);
            }
            // ImGui needs this call whatever `BeginChild` returned, just as `End` below is needed
            // after a false `Begin`.
            ImGui::EndChild();

            // Moving: a press on the window's own surface (not a control) starts it.
            const Id drag_id = window_id.with("drag_pointer_offset");
            // Without child flags `IsWindowHovered` is false over the table's child window, so a
            // press in the body does not start a move.
            const bool surface = ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() && !ImGui::IsAnyItemActive();
            if (!close_clicked && primary_pressed && surface) {
                // Storing where the window was grabbed keeps it from jumping to the pointer. A
                // press at (120, 60) on a window at (100, 50) stores (20, 10); with the pointer at
                // (150, 80) the window goes to (130, 70).
                ctx.memory().insert(drag_id, Vec2{mouse.x - outer.min.x, mouse.y - outer.min.y});
            }
            // The stored offset is itself the drag state: the move goes on after the pointer
            // leaves the surface, until the button is up and the entry is removed.
            if (const auto* offset = ctx.memory().get<Vec2>(drag_id)) {
                if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
                    window.position = clamp_window_position(plan, mouse.x - offset->x, mouse.y - offset->y,
                                                            outer.width(), outer.height());
                    ctx.request_repaint();
                } else {
                    ctx.memory().remove<Vec2>(drag_id);
                }
            }
        }
        ImGui::End();
        ImGui::PopStyleVar();

        // Windows follow a shrinking viewport.
        const float w = outer.width() > 0.0f ? outer.width() : window.size.x;
        const float h = outer.height() > 0.0f ? outer.height() : window.size.y;
        // Runs for windows that are not being dragged too, and before the leader line and hit
        // test, which use the corrected position.
        window.position = clamp_window_position(plan, window.position.x, window.position.y, w, h);

        // Row hover: the message's targets and groups, and its row for the highlight.
        std::optional<lib_model::SignMsgKey> hovered = window.table.source().hovered_message();
        // Asked after the table was drawn in this pass. The message is looked up again under a new
        // lock, and a row whose message is no longer in the model adds no highlight.
        if (hovered) {
            const auto model = view.model().read();
            if (const auto* message = model->sign_messages.find(*hovered)) {
                auto [targets, groups] = sign_message_hover_targets_for_level(*model, level, *message);
                hover_targets.insert(targets.begin(), targets.end());
                hover_groups.insert(groups.begin(), groups.end());
                hovered_row = views::inspection::build_sign_overlay_row(*model, *message);
                hovered_row_message = *hovered;
            }
        }

        // Leader line from the sign to the window's centre, under the windows.
        const Pos2 centre{window.position.x + w * 0.5f, window.position.y + h * 0.5f};
        plan_list->AddLine(ImVec2(shown->anchor.x, shown->anchor.y), ImVec2(centre.x, centre.y),
                           shown->color.to_imgui(), kSignInspectorLeaderWidth);

        const Rect frame_rect{window.position, {window.position.x + w, window.position.y + h}};
        // A plain rectangle test that ignores overlap, so it can hold for several stacked windows
        // at once.
        const bool pointer_over = frame_rect.contains(Pos2{mouse.x, mouse.y});
        if (pointer_over && primary_pressed) {
            views::set_active_scope(ctx, inspector_scope);
            inspector_scope_active = true;
        }
        // Delete is the table's while the pointer is over the window, or while the
        // focused window holds the keyboard (the last press went into one of this
        // level's windows). A press on the plan gives the keys back to the plan, so a
        // window that merely stays focused does not keep Delete from the selection.
        const bool holds_keyboard = focused_ == window.sign && inspector_scope_active;
        if (pointer_over || holds_keyboard) suppress_level_viewport_delete(ctx);
        // Where windows overlap, the later one overwrites the mark; it is higher in the stack, so
        // the press focuses the topmost.
        if (pointer_over && any_pressed) focus_mark = window.sign;
        if (close_clicked) close_marks.insert(window.sign);
    }

    // Focus goes first, so a window just raised is last in the list and keeps the focus when
    // `close` hands it to the last one left.
    if (focus_mark) (void)focus(*focus_mark);
    for (const SignKey& sign : close_marks) close(sign);
    // Replaced as a whole each frame, so highlights vanish once no row is hovered.
    hover_targets_ = std::move(hover_targets);
    hover_groups_ = std::move(hover_groups);
    hovered_message_ = hovered_row_message;
    return hovered_row;
}

}  // namespace lib_gui::plan::viewport
