// The viewport as its input modes' host: each of the host's operations is the
// viewport's own, on its parts.
#include "lib_gui/plan/viewport/viewport_mode_host.hpp"

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/viewport/drawing/calibration_view.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

const ViewTransform& ViewportModeHost::view() const { return vp_.view_; }
// The sum is tested, not the delta, so an overflow of two finite values is dropped as well. A
// refused pan leaves the offset as it was instead of spoiling every later conversion between
// screen and model.
void ViewportModeHost::pan_by(Vec2 delta) {
    const Vec2 offset = vp_.view_.pan_offset + delta;
    if (offset.is_finite()) vp_.view_.pan_offset = offset;
}
const ModelHandle& ViewportModeHost::model() const { return vp_.model_; }
const SettingsHandle& ViewportModeHost::settings() const { return vp_.settings_; }
lib_model::LevelKey ViewportModeHost::level_key() const { return vp_.level_; }
double ViewportModeHost::now() const { return vp_.now_; }
// Stamped with the viewport's time of the latest handled input, not a clock read here, so all
// flags changed while handling one frame carry the same time.
void ViewportModeHost::set_dragged(const EntityId& item, bool dragged) {
    vp_.drawable_states_.set_dragged(item, dragged, vp_.now_);
}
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

void ViewportModeHost::suppress_inspection(bool suppressed) { vp_.inspection_.inspection_suppressed = suppressed; }
void ViewportModeHost::reset_inspection_hover() { vp_.inspection_.reset_hover(); }
// Reports to both hover trackers, signs and targets, that nothing is under the pointer at the
// current input time. Their results are dropped because no caller of this operation waits for an
// answer.
void ViewportModeHost::end_inspection_hover() {
    (void)vp_.inspection_.update_sign_hover(std::nullopt, vp_.now_, false);
    (void)vp_.inspection_.update_target_hover(std::nullopt, vp_.now_);
}

void ViewportModeHost::hover_at(Context& ctx, Pos2 p, float r) { vp_.hover_at(ctx, p, r); }

// The index may no longer name a point in the current model; then neither the flag nor the
// viewport's hovered point changes. The flag is stored under the point's id while the viewport
// keeps the index, so both have to be set together. The model handle stays in scope because the
// weight points into it.
void ViewportModeHost::mark_hovered_pathpoint(NodeIndex point) {
    const auto model = vp_.model_.read();
    if (const auto* weight = model->paths.node_weight(point)) {
        vp_.drawable_states_.set_hovered(EntityId::path_point(weight->id), true, vp_.now_);
        vp_.hovered_pathpoint_ = point;
    }
}

bool ViewportModeHost::close_focused_inspector(Context& ctx, const FrameInput& input) {
    return vp_.inspectors_.close_focused_with_escape(ctx, input);
}

// Two kinds of unfinished edit end differently here: number fields owned by the context menu are
// cancelled for every kind of menu, while a comment is flushed for a path point menu alone. The
// menu is passed in so that its point is still known while it closes.
void ViewportModeHost::close_menu_edits(Context& ctx, const context_menu::ContextMenuKind& menu) {
    widgets::NumericInput::cancel_scope(ctx, vp_.context_numeric_owner_id());
    // A comment typed into a closing path point menu is sent, not lost.
    if (const auto* point = menu.get_if<context_menu::ContextMenuKind::PathPoint>()) {
        context_menu::flush_pathpoint_comment_edit(ctx, vp_, point->point);
    }
}

// Uses the calibration's own owner id, so number fields under the context menu's id are left to
// close_menu_edits.
void ViewportModeHost::close_calibration_edits(Context& ctx) {
    widgets::NumericInput::cancel_scope(ctx, vp_.calibration_numeric_owner_id());
}

// A committed calibration is left untouched. Otherwise the drawing part may answer with a level
// command, which is sent through the viewport like any other message; without a command nothing is
// sent.
void ViewportModeHost::abandon_unconfirmed_calibration() {
    if (vp_.drawing_.calibration_committed()) return;
    if (auto command = abandon_calibration(vp_.drawing_, vp_.model_, vp_.level_)) {
        vp_.send(lib_model::messenger::Msg{lib_model::messenger::Msg::ExecuteLevelCommand{std::move(*command)}});
    }
}

}  // namespace lib_gui::plan::viewport
