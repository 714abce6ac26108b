// The viewport as its input modes' host: each of the host's operations is the
// viewport's own, on its parts.
#include "lib_gui/plan/viewport/viewport_mode_host.hpp"

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

ViewTransform& ViewportModeHost::view() { return vp_.view; }
const ModelHandle& ViewportModeHost::model() const { return vp_.model_; }
const SettingsHandle& ViewportModeHost::settings() const { return vp_.settings_; }
lib_model::LevelKey ViewportModeHost::level_key() const { return vp_.level_; }
double ViewportModeHost::now() const { return vp_.now; }
DrawableStateMap& ViewportModeHost::drawable_states_mut() { return vp_.drawable_states_; }
DragPreviews& ViewportModeHost::previews() { return vp_.previews_; }
InspectionState& ViewportModeHost::inspection() { return vp_.inspection; }
const Selection& ViewportModeHost::selection() const { return vp_.selection_; }
void ViewportModeHost::send(lib_model::messenger::Msg msg) { vp_.send(std::move(msg)); }

std::optional<NodeIndex> ViewportModeHost::pathpoint_at(Pos2 p, float r) { return vp_.pathpoint_by_screen_pos(p, r); }
std::optional<EdgeIndex> ViewportModeHost::pathsegment_at(Pos2 p, float r) {
    return vp_.pathsegment_by_screen_pos(p, r);
}
std::optional<SignKey> ViewportModeHost::sign_at(Pos2 p, float r) { return vp_.sign_by_screen_pos(p, r); }
bool ViewportModeHost::selection_at(Pos2 p, float r) { return vp_.selection_hit_test(p, r); }

void ViewportModeHost::select_pathpoint(NodeIndex point, bool selected) { vp_.set_pp_selected(point, selected); }
void ViewportModeHost::select_pathsegment(EdgeIndex segment, bool selected) {
    vp_.set_ps_selected(segment, selected);
}
void ViewportModeHost::select_sign(const SignKey& sign) { vp_.select_sign(sign); }
void ViewportModeHost::clear_selection(bool announce) { vp_.clear_all_selection(announce); }
void ViewportModeHost::select_at(Context& ctx, const FrameInput& input, Pos2 p, float r) {
    vp_.select_at(ctx, input, p, r);
}
void ViewportModeHost::select_in_rectangle(Pos2 a, Pos2 b, bool additive) { vp_.select_in_rectangle(a, b, additive); }
bool ViewportModeHost::start_group_drag(Pos2 press) { return vp_.start_group_drag(press); }
void ViewportModeHost::release_group_drag() { vp_.release_group_drag(); }
Vec2 ViewportModeHost::clamp_group_delta(const Rect& bounds, Vec2 delta) const {
    return vp_.clamp_group_delta(bounds, delta);
}

void ViewportModeHost::begin_input(Context& ctx, const FrameInput& input) {
    vp_.now = input.time;
    // A secondary click too: the menu it opens closes on Escape whichever view had the
    // keyboard before.
    if (input.clicked || input.secondary_clicked || (input.drag_started && input.primary_down) || input.has_focus) {
        views::set_active_scope(ctx, {views::KeyboardScope::Level{vp_.level_}});
    }
    vp_.follow_paste(ctx);
}

void ViewportModeHost::hover_at(Context& ctx, Pos2 p, float r) { vp_.hover_at(ctx, p, r); }

void ViewportModeHost::mark_hovered_pathpoint(NodeIndex point) {
    const auto model = vp_.model_.read();
    if (const auto* weight = model->paths.node_weight(point)) {
        vp_.drawable_states_.set_hovered(EntityId::path_point(weight->id), true, vp_.now);
        vp_.hovered_pathpoint = point;
    }
}

bool ViewportModeHost::close_focused_inspector(Context& ctx, const FrameInput& input) {
    return vp_.inspectors_.close_focused_with_escape(ctx, input);
}

void ViewportModeHost::close_menu_edits(Context& ctx, const context_menu::ContextMenuKind& menu) {
    widgets::NumericInput::cancel_scope(ctx, vp_.context_numeric_owner_id());
    // A comment typed into a closing path point menu is sent, not lost.
    if (const auto* point = menu.get_if<context_menu::ContextMenuKind::PathPoint>()) {
        context_menu::flush_pathpoint_comment_edit(ctx, vp_, point->point);
    }
}

void ViewportModeHost::close_calibration_edits(Context& ctx) {
    widgets::NumericInput::cancel_scope(ctx, vp_.calibration_numeric_owner_id());
}

void ViewportModeHost::abandon_unconfirmed_calibration() {
    if (!vp_.drawing_.calibration_committed()) vp_.abandon_calibration();
}

}  // namespace lib_gui::plan::viewport
