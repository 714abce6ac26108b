/*
 * Gives the input modes access to a level viewport through the abstract ModeHost, so mode code
 * depends on that interface and not on the viewport class. The modes read the view, model and
 * selection, ask what lies under a position, and then select, drag, hover or send through the same
 * object. The host keeps no state of its own: whatever must last between calls lives in the
 * viewport or the modes.
 */
#pragma once
// The viewport as its input modes' host (input/mode_host.hpp): private to the
// viewport's sources, made for each call into the modes.

#include "lib_gui/plan/viewport/input/mode_host.hpp"

namespace lib_gui::plan::viewport {

class LevelViewport;

class ViewportModeHost final : public ModeHost {
public:
    explicit ViewportModeHost(LevelViewport& viewport) : vp_(viewport) {}

    // Returned by reference to the viewport's own transform, so a later pan_by shows through it;
    // copy it to compare before and after. The same holds for selection().
    const ViewTransform& view() const override;
    void pan_by(Vec2 delta) override;
    const ModelHandle& model() const override;
    const SettingsHandle& settings() const override;
    lib_model::LevelKey level_key() const override;
    double now() const override;
    void set_dragged(const EntityId& item, bool dragged) override;
    const Selection& selection() const override;
    void send(lib_model::messenger::Msg msg) override;

    std::optional<lib_model::graph::NodeIndex> pathpoint_at(Pos2 p, float r) override;
    std::optional<lib_model::graph::EdgeIndex> pathsegment_at(Pos2 p, float r) override;
    std::optional<lib_model::SignKey> sign_at(Pos2 p, float r) override;
    bool selection_at(Pos2 p, float r) override;

    void select_pathpoint(lib_model::graph::NodeIndex point, bool selected) override;
    void select_pathsegment(lib_model::graph::EdgeIndex segment, bool selected) override;
    void select_sign(const lib_model::SignKey& sign) override;
    void clear_selection(bool announce) override;
    void select_at(Context& ctx, const FrameInput& input, Pos2 p, float r) override;
    void select_in_rectangle(Pos2 a, Pos2 b, bool additive) override;
    bool start_group_drag(Pos2 press) override;
    void release_group_drag() override;
    Vec2 clamp_group_delta(const Rect& bounds, Vec2 delta) const override;

    void suppress_inspection(bool suppressed) override;
    void reset_inspection_hover() override;
    void end_inspection_hover() override;
    void hover_at(Context& ctx, Pos2 p, float r) override;
    void mark_hovered_pathpoint(lib_model::graph::NodeIndex point) override;
    bool close_focused_inspector(Context& ctx, const FrameInput& input) override;

    void close_menu_edits(Context& ctx, const context_menu::ContextMenuKind& menu) override;
    void close_calibration_edits(Context& ctx) override;
    void abandon_unconfirmed_calibration() override;

private:
    // Not owned: the host must not outlive the viewport. Constness does not pass through a
    // reference, so the compiler will not stop a const method here from changing the viewport.
    LevelViewport& vp_;
};

}  // namespace lib_gui::plan::viewport
