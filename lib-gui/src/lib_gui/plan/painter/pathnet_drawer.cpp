/*
 * Turns the items of one plan level into shapes and hands them to a sink. The segment, sign and
 * point passes first offer an item to the kept layers under a key of its place on the screen; a
 * match is replayed, otherwise its shapes are built afresh between begin_item and end_item. The
 * segment pass has to come first because it starts the kept layers' frame, which a completed point
 * pass ends. Selected segments, selected or dragged points and queued inspection labels wait in
 * members that later passes drain, and rings still in motion set a flag that asks for another
 * frame at the end.
 */
#include "lib_gui/plan/painter/pathnet_drawer.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/plan/painter/group_highlight.hpp"
#include "lib_gui/plan/painter/inspection_labels.hpp"
#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/plan/painter/segment_shapes.hpp"
#include "lib_gui/plan/painter/sign_shapes.hpp"
#include "lib_gui/plan/painter/tool_preview.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;
using lib_geometry::Vec2;

namespace {

// Uses floor rather than truncation, so the result counts up from the integer below for negative
// values too: 2.75 gives 0.75 and -0.25 also gives 0.75.
float fract(double v) { return static_cast<float>(v - std::floor(v)); }

// An item's drawable state as the shape builders read it.
std::uint8_t state_flags(const DrawableProps& props) {
    // One bit per flag, so no two combinations share a value: hovered and dragged together give 1
    // | 4 = 5. The sign and point passes put the result in the item's key, so a change of state
    // changes the key.
    return static_cast<std::uint8_t>((props.hovered ? 1 : 0) | (props.selected ? 2 : 0) | (props.dragged ? 4 : 0));
}

// Whether a selected sign's ring is drawn at `now` (its first 0.35 s).
bool selection_ring(const DrawableProps& props, double now) {
    if (!props.selected) return false;
    // The age is negative when the selection is stamped later than `now`, and then no ring is due.
    // Selected at 10.0, a sign has its ring at 10.2 but not at 10.4.
    const double age = now - props.selected_changed_at;
    return age >= 0.0 && age <= 0.35;
}

// Looks only at whether a pulse names the sign, not at its age, so a sign is drawn afresh for as
// long as its pulse stays listed, even after the ring's 0.45 s have passed.
bool has_pulse(std::span<const plan::SignPulse> pulses, const lib_model::SignKey& sign) {
    return std::any_of(pulses.begin(), pulses.end(), [&](const plan::SignPulse& p) { return p.sign == sign; });
}

}  // namespace

// The sink and the view are held by reference, and the GUI context and item index by plain
// pointer, so they must outlive the drawer.
PathnetDrawer::PathnetDrawer(Context* gui, ShapeSink& sink, plan::PathnetOverlayContext& view,
                             float base_shape_size, double now, Visuals visuals, LevelItemIndex* items)
    : frame_{gui, now, false}, sink_(sink), view_(view), base_(base_shape_size), visuals_(std::move(visuals)),
      index_(items) {
    // Starting capacities only; the lists grow past them when a level needs more.
    sign_shapes_.reserve(30);
    preview_shapes_.reserve(30);
    point_shapes_.reserve(15);
    segment_shapes_.reserve(10);
    group_shapes_.reserve(120);
    top_layer_.reserve(85);
    pending_.reserve(8);
}

// With an index the list follows the level and the model's revision. Without one the first scan is
// kept for the drawer's whole life, so later passes use the same list and positions even if the
// model changes between their locks.
const LevelItems& PathnetDrawer::items(const lib_model::model::Model& model) {
    if (index_ != nullptr) return index_->refresh(model, view_.level_key(), view_.model().revision());
    if (!scanned_) scanned_ = scan_level_items(model, view_.level_key());
    return *scanned_;
}

void PathnetDrawer::draw() {
    (void)lib_log::ok_or_log_trace_once(draw_hovered_destination_groups());
    (void)lib_log::ok_or_log_trace_once(draw_segments());
    (void)lib_log::ok_or_log_trace_once(draw_signs());
    (void)lib_log::ok_or_log_trace_once(draw_points());
    // Has to follow the segment and point passes, which fill the list it empties.
    draw_top_layer();
    // Paints what draw_signs queued, including the labels queued before a sign at which that pass
    // failed.
    draw_inspection_overlays();
    (void)lib_log::ok_or_log_trace_once(draw_tool_preview());
    // Asked for last, after the passes have had their chance to set the flag. Without it an
    // animated ring would stand still until something else caused a frame.
    if (frame_.wants_repaint && frame_.gui != nullptr) frame_.gui->request_repaint();
}

lib_utils::Status PathnetDrawer::draw_hovered_destination_groups() {
    {
        const auto settings = view_.settings().read();
        const auto model = view_.model().read();
        destination_group_shapes(*model, *settings, view_, base_, group_shapes_);
    }
    // Handed on outside the block above, when both read locks have been released.
    sink_.take(group_shapes_);
    return {};
}

void PathnetDrawer::begin_layers(const lib_model::model::Model& model, const lib_settings::settings::Settings&) {
    // The passes themselves test only `layers_`, so it must be set together with the sources, the
    // draw list and a GUI context; otherwise they would use layers whose frame was never started.
    // `states_` alone may be absent, and props then come from the view.
    if (layers_ == nullptr || sources_ == nullptr || layer_list_ == nullptr || frame_.gui == nullptr) return;
    const LevelItems& listed = items(model);
    // These values bear on the look of many items at once (settings, level, base size, language,
    // fonts), so they go to the layers once per frame instead of into the item keys.
    const PlanLayerFrame frame{view_.settings().revision(), view_.level_key(), base_,
                               i18n::context(*frame_.gui).active().get(), frame_.gui->font_builds()};
    // Refreshed before the layers and the states, since both are given the result.
    const auto& sources = sources_->refresh(model, listed, view_.level_key(), view_.model().revision());
    // The last argument is where the model's origin falls on the screen, a point that shifts when
    // the plan is panned.
    layers_->begin_frame(layer_list_, frame, sources, view_.model_to_screen_pos({0.0f, 0.0f}));
    if (states_ != nullptr) {
        states_->refresh(sources, view_);
        // Set only after the refresh, so props_of cannot return props left from an earlier frame.
        // The flag is not reset, as a drawer serves a single frame.
        states_current_ = true;
    }
}

// `index` must be the item's position in the same level list from which the sources were
// refreshed, and `item` must name that same item. When the states hold nothing for that position
// the view is asked instead.
DrawableProps PathnetDrawer::props_of(PlanLayer layer, std::size_t index, const EntityId& item) const {
    if (states_current_) {
        if (const auto* kept = states_->props(layer, index)) return *kept;
    }
    return view_.drawable_props(item);
}

lib_utils::Status PathnetDrawer::draw_segments() {
    const auto settings = view_.settings().read();
    const auto model = view_.model().read();
    // Must precede the loop, because replay and begin_item below need the layers' frame to be
    // started.
    begin_layers(*model, *settings);
    const LevelItems& listed = items(*model);
    const auto& segments = listed.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto edge = segments[i];
        const auto* segment = model->paths.edge_weight(edge);
        // A listed edge without a weight ends the pass with an error. Segments before it have
        // already gone to the sink and stay drawn; those after it are left out.
        if (segment == nullptr) {
            segment_shapes_.clear();
            return lib_utils::fail("No edge or its weight for index {:?} found.", edge);
        }
        const DrawableProps props = props_of(PlanLayer::Segments, i, EntityId::path_segment(segment->id));
        // A segment is drawn from where its two ends are drawn (a selected one waits in
        // the top layer, drawn every frame).
        std::optional<PlanItemKey> key;
        if (layers_ != nullptr && !props.selected) {
            // `segment_ends` runs parallel to `segments`, so the same index gives this segment's
            // two points. If either is missing from the model the segment gets no key and goes
            // straight to the shape builder.
            const auto& ends = listed.segment_ends[i];
            const auto* first = model->paths.node_weight(ends.first);
            const auto* second = model->paths.node_weight(ends.second);
            if (first != nullptr && second != nullptr) {
                key = PlanItemKey{view_.model_to_screen_pos(view_.effective_pathpoint_pos(ends.first, first->pos2)),
                                  view_.model_to_screen_pos(view_.effective_pathpoint_pos(ends.second, second->pos2))};
                if (layers_->replay(PlanLayer::Segments, i, *key)) continue;
                // From here an end_item with the same key must follow on both the success and the
                // failure path.
                layers_->begin_item();
            }
        }
        auto& target = props.selected ? top_layer_ : segment_shapes_;
        if (auto status = pathsegment_shapes(*model, edge, segment->weight, props, view_, *settings, base_, target);
            !status) {
            segment_shapes_.clear();
            // The false tells the layers that the item was not completed.
            if (key) layers_->end_item(PlanLayer::Segments, i, *key, false);
            return status;
        }
        // Taken per segment and before end_item, so that what the sink draws falls inside this
        // item's recording. The list is used again for the next segment without a clear, so it
        // relies on take leaving it empty.
        if (!props.selected) sink_.take(segment_shapes_);
        if (key) layers_->end_item(PlanLayer::Segments, i, *key, true);
    }
    return {};
}

lib_utils::Status PathnetDrawer::draw_signs() {
    const double now = frame_.now;
    const auto sign_overlay = view_.active_sign_overlay_data();
    const auto target_overlay = view_.active_target_message_overlay_data();
    const std::vector<plan::SignPulse> pulses(view_.destination_sign_pulses().begin(),
                                              view_.destination_sign_pulses().end());
    std::unordered_map<lib_model::SignKey, std::size_t> target_signs;
    if (target_overlay) {
        // Maps a sign to its place in the overlay's list. If a sign is listed twice, the later
        // place wins.
        for (std::size_t i = 0; i < target_overlay->signs.size(); ++i) target_signs[target_overlay->signs[i].sign] = i;
    }
    // The target overlay's two rings, half a period apart.
    const float f = fract(0.9 * now);
    // The cycle lasts 1 / 0.9, about 1.11 s. At now = 10.5, 0.9 * now is 9.45, so the phases are
    // 0.45 and 0.95; at f = 0.7 the second wraps round to 0.2.
    const float phases[2] = {fract(f), fract(static_cast<double>(f) + 0.5)};

    // Collected while the locks are held and written to the drawable states only after they are
    // released.
    std::vector<std::pair<lib_model::SignKey, Pos2>> anchors;
    bool pulsed = false;
    // Holds success until a sign fails; the loop then breaks, so the locks are released before the
    // error is returned.
    lib_utils::Status failure;
    {
        const auto settings = view_.settings().read();
        const auto model = view_.model().read();
        const LevelItems& listed = items(*model);
        const auto& level_signs = listed.signs;
        anchors.reserve(level_signs.size());
        // Read once for the whole pass, without a formatter; draw_inspection_overlays fills that
        // in when it paints the labels.
        const views::WalkingDistanceFormat distances = views::walking_distance_format(*model, nullptr);
        for (std::size_t i = 0; i < level_signs.size(); ++i) {
            const auto& key = level_signs[i];
            const auto* sign = listed.sign_values[i];
            const DrawableProps props = props_of(PlanLayer::Signs, i, EntityId::sign(key));
            const bool highlighted = props.dragged || props.hovered || props.selected;
            const auto* type = model->sign_types.empty() ? nullptr : model->sign_types.get(sign->id.stk);
            if (type == nullptr) {
                // Logged once; the other signs are still drawn and keep their anchors.
                (void)lib_log::ok_or_log_trace_once(lib_utils::Status(lib_utils::fail("SignType not found")));
                continue;
            }
            const Pos2 screen = view_.model_to_screen_pos(view_.effective_sign_pos(key, sign->pos2));
            const bool in_sign_overlay = sign_overlay && sign_overlay->sign == key;
            const auto in_target = target_signs.find(key);
            const bool in_target_overlay = in_target != target_signs.end();
            const GuiColor color = display_color(*type, highlighted);
            const float rotation = view_.model_to_screen_angle(view_.effective_sign_rotation(key, sign->rot));
            const auto dp_index = &listed.sign_decision_points[i];
            auto dp = model->pathpoint(*dp_index);
            if (!dp) {
                failure = std::unexpected(dp.error());
                break;
            }
            const Pos2 dp_screen = view_.model_to_screen_pos(view_.effective_pathpoint_pos(*dp_index, (*dp)->pos2));
            // A sign with an overlay label, a pulse or the selection's ring is drawn
            // afresh every frame; any other is drawn from its place, angle and state.
            std::optional<PlanItemKey> item;
            if (layers_ != nullptr && !in_sign_overlay && !in_target_overlay && !selection_ring(props, now) &&
                !has_pulse(pulses, key)) {
                item = PlanItemKey{screen, dp_screen, rotation, state_flags(props)};
                Pos2 kept_anchor;
                // A replay also gives back the anchor stored by end_item, so a copied sign still
                // has its anchor written below though sign_shapes did not run.
                if (layers_->replay(PlanLayer::Signs, i, *item, &kept_anchor)) {
                    anchors.emplace_back(key, kept_anchor);
                    continue;
                }
                layers_->begin_item();
            }
            std::string label;
            // A sign in either overlay keeps an empty label here, because its inspection label is
            // queued further down. For other signs a failing display code ends the pass.
            if (!in_sign_overlay && !in_target_overlay) {
                auto code = model->sign_display_code(key);
                if (!code) {
                    failure = std::unexpected(code.error());
                    if (item) layers_->end_item(PlanLayer::Signs, i, *item, false);
                    break;
                }
                label = std::move(*code);
            }
            const Pos2 anchor = sign_shapes(frame_.gui, *settings, *type, highlighted, label, sign->label_rayon, base_,
                                            screen, rotation, dp_screen, sign_shapes_);

            if (in_target_overlay) {
                const auto& data = target_overlay->signs[in_target->second];
                bool any_shown = false;
                // The rings appear only if at least one row in any section is selected; otherwise
                // the sign still gets its label but no rings.
                for (const auto& face : data.sections) {
                    for (const auto& row : face.rows) any_shown = any_shown || row.selected;
                }
                if (any_shown) {
                    std::vector<Shape> rings;
                    for (const float phase : phases) {
                        const float alpha = pulse_alpha_factor(phase, 150.0f);
                        // The radius grows from 1.8 to 3.5 base sizes over a cycle: at phase 0.5
                        // it is (0.85 + 1.8) = 2.65 times the base.
                        rings.push_back(CircleShape{screen, (phase * 1.7f + 1.8f) * base_, GuiColor::transparent(),
                                                    Stroke{1.4f, faded(color, alpha)}});
                    }
                    // Under the sign's own shapes, which wait in the sign list.
                    sink_.take(rings);
                    pulsed = true;
                }
            }
            const float k = label_distance_factor(type->face_configuration);
            // The sign's label offset scaled by the face configuration's factor and the base size:
            // an x of 2 with k = 1.5 and a base of 10 gives 30.
            const Vec2 offset{sign->label_rayon.x * k * base_, sign->label_rayon.y * k * base_};
            const float font_size = settings->project.label_size_factor * base_;
            // A sign in both overlays queues two entries, the target one first, and they are
            // painted in that order.
            if (in_target_overlay) {
                PendingInspectionOverlay entry;
                entry.kind = PendingInspectionOverlay::Kind::Target;
                entry.sign = key;
                entry.target = target_overlay->target;
                // Shares ownership of the whole overlay while pointing at one of its signs, so the
                // entry stays valid after the local `target_overlay` is gone.
                entry.target_data = std::shared_ptr<const views::inspection::TargetMessageOverlaySignData>(
                    target_overlay, &target_overlay->signs[in_target->second]);
                entry.anchor = screen;
                entry.offset = offset;
                entry.font_size = font_size;
                entry.color = color;
                entry.distances = distances;
                pending_.push_back(std::move(entry));
            }
            if (in_sign_overlay) {
                PendingInspectionOverlay entry;
                entry.kind = PendingInspectionOverlay::Kind::Sign;
                entry.sign = key;
                entry.sign_data = *sign_overlay;
                entry.anchor = screen;
                entry.offset = offset;
                entry.font_size = font_size;
                entry.color = color;
                entry.distances = distances;
                pending_.push_back(std::move(entry));
            }
            if (props.selected) {
                const double age = now - props.selected_changed_at;
                if (age >= 0.0 && age <= 0.35) {
                    // Runs from 0 to 1 over the 0.35 s, taking the radius from 1.6 to 3.0 base
                    // sizes: at an age of 0.175 s, t is 0.5 and the radius 2.3 times the base.
                    // Appended after sign_shapes, so the ring lies over the sign.
                    const float t = static_cast<float>(age / 0.35);
                    sign_shapes_.push_back(CircleShape{screen, (t * 1.4f + 1.6f) * base_, GuiColor::transparent(),
                                                       Stroke{1.5f, faded(GuiColor::from_straight(type->color),
                                                                          pulse_alpha_factor(t, 180.0f))}});
                    pulsed = true;
                }
            }
            for (const auto& pulse : pulses) {
                if (pulse.sign != key) continue;
                const float d = static_cast<float>(now - pulse.started);
                // Written as a negated range so that a NaN age is skipped as well. Halfway, at d =
                // 0.225, t is 0.5 and the radius 2.45 times the base; several pulses on one sign
                // give a ring apiece.
                if (!(d >= 0.0f && d <= 0.45f)) continue;
                const float t = d / 0.45f;
                sign_shapes_.push_back(CircleShape{screen, (t * 1.5f + 1.7f) * base_, GuiColor::transparent(),
                                                   Stroke{1.8f, faded(color, pulse_alpha_factor(t, 190.0f))}});
                pulsed = true;
            }
            sink_.take(sign_shapes_);
            // The anchor is stored with the item for the frames that replay it.
            if (item) layers_->end_item(PlanLayer::Signs, i, *item, true, anchor);
            anchors.emplace_back(key, anchor);
        }
    }
    sign_shapes_.clear();
    // A failed pass returns before the anchors gathered so far are written, so the drawable states
    // keep the ones they had, and its rings ask for no repaint.
    if (!failure) return failure;
    // Both locks are released: the anchors go into the drawable states.
    auto& states = view_.drawable_states_mut();
    for (const auto& [key, anchor] : anchors) states.set_drag_pos(EntityId::sign(key), anchor);
    if (pulsed) frame_.wants_repaint = true;
    return {};
}

lib_utils::Status PathnetDrawer::draw_points() {
    const auto settings = view_.settings().read();
    const auto model = view_.model().read();
    const auto drag_target = view_.destination_drag_hover_target();
    const auto pulses = view_.destination_drag_pulses();
    const auto& points = items(*model).points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto node = points[i];
        const auto* stored = model->paths.node_weight(node);
        // Unlike a missing segment, a missing point is just skipped and the pass goes on.
        if (stored == nullptr) continue;
        const Pos2 position = view_.effective_pathpoint_pos(node, stored->pos2);
        const DrawableProps props = props_of(PlanLayer::Points, i, EntityId::path_point(stored->id));
        const bool on_top = props.selected || props.dragged;
        // A point with rings (a destination dragged onto it, a message naming it, a
        // pulse) is drawn afresh every frame; any other from its place and state.
        std::optional<PlanItemKey> item;
        if (layers_ != nullptr && !on_top && !(drag_target && *drag_target == stored->id) &&
            !view_.sign_message_hover_target_contains(stored->id) &&
            std::none_of(pulses.begin(), pulses.end(), [&](const PointPulse& p) { return p.point == stored->id; })) {
            const Pos2 screen = view_.model_to_screen_pos(position);
            // A point has a single place and no angle, so the key's second position repeats the
            // first and the rotation is zero.
            item = PlanItemKey{screen, screen, 0.0f, state_flags(props)};
            if (layers_->replay(PlanLayer::Points, i, *item)) continue;
            layers_->begin_item();
        }
        // Works on a copy, so the shapes are built at the effective position while the model keeps
        // the stored one.
        lib_model::path::PathPoint point = *stored;
        point.pos2 = position;
        // Points bound for the top layer have no key, as the condition above excludes them, so
        // nothing is recorded for them.
        auto& target = on_top ? top_layer_ : point_shapes_;
        if (auto status = pathpoint_shapes(*model, point, props, view_, frame_, *settings, base_, target); !status) {
            point_shapes_.clear();
            if (item) layers_->end_item(PlanLayer::Points, i, *item, false);
            return status;
        }
        if (!on_top) sink_.take(point_shapes_);
        if (item) layers_->end_item(PlanLayer::Points, i, *item, true);
    }
    // Points are the last of the kept passes, so the layers' frame can be closed here.
    if (layers_ != nullptr) layers_->end_frame();
    return {};
}

void PathnetDrawer::draw_top_layer() { sink_.take(top_layer_); }

void PathnetDrawer::draw_inspection_overlays() {
    std::vector<PendingInspectionOverlay> pending;
    // Swapping leaves the member empty, so an entry is painted once even if this pass runs again.
    pending.swap(pending_);
    std::vector<fonts::UniversalFallbackFont> font_order;
    if (!pending.empty()) {
        // The model is locked only when labels are queued, and only while the font order is read;
        // the painting below runs without this lock.
        const auto model = view_.model().read();
        font_order = views::toolkit_fonts(model->universal_font_order);
    }
    std::shared_ptr<const lib_i18n::formatting::RegionalFormatter> formatter;
    if (!pending.empty() && frame_.gui != nullptr) formatter = i18n::context(*frame_.gui).formatter();
    std::optional<InspectionLabelReport> sign_report;
    std::optional<InspectionLabelReport> target_report;
    std::optional<lib_model::SignKey> sign_painted;
    std::optional<lib_model::PathPointId> target_painted;
    // The labels float above the plan: laid out and sensed first, their shapes handed on
    // after the route highlight of a hovered row, which goes under them.
    RecordingShapeSink labels;
    for (const auto& entry : pending) {
        InspectionLabelStyle style{InspectionLabelMetrics::of(entry.font_size, entry.color, visuals_), entry.distances,
                                   font_order};
        // Supplies the formatter that the sign pass left out. It stays null without a GUI context.
        style.distances.formatter = formatter;
        const InspectionLabelPlace place{entry.anchor, entry.offset, frame_.canvas};
        if (entry.kind == PendingInspectionOverlay::Kind::Sign && entry.sign_data) {
            sign_report = paint_sign_inspection_label(frame_.gui, labels, frame_.pointer, *entry.sign_data, place, style,
                                                      visuals_);
            sign_painted = entry.sign;
        } else if (entry.kind == PendingInspectionOverlay::Kind::Target && entry.target_data && entry.target) {
            const auto report =
                paint_target_inspection_label(frame_.gui, labels, frame_.pointer, *entry.target_data, place, style);
            // Over any of the overlay's labels holds it; the last hovered row wins.
            if (!target_report) target_report = InspectionLabelReport{};
            target_report->hovered = target_report->hovered || report.hovered;
            if (report.hovered_row) target_report->hovered_row = report.hovered_row;
            target_painted = entry.target;
        }
    }

    // Holds pointers into the two reports and `external`, so none of the three may be reassigned
    // until the highlights are painted.
    std::vector<const views::inspection::SignOverlayRow*> highlighted;
    if (sign_report && sign_report->hovered_row) highlighted.push_back(&*sign_report->hovered_row);
    if (target_report && target_report->hovered_row) highlighted.push_back(&*target_report->hovered_row);
    // Declared outside the branch so that the pointer taken to it stays valid in the painting
    // loop.
    std::optional<views::inspection::SignOverlayRow> external;
    if (highlighted.empty()) {
        external = view_.externally_hovered_sign_row();
        if (external) highlighted.push_back(&*external);
    }
    // A painter is made only inside a running ImGui frame. Elsewhere the highlight is skipped, but
    // the view is still told about the painted labels below.
    if (!highlighted.empty() && frame_.gui != nullptr && ImGui::GetCurrentContext() != nullptr &&
        ImGui::GetCurrentContext()->WithinFrameScope) {
        Painter painter(*frame_.gui);
        for (const auto* row : highlighted) view_.paint_sign_overlay_row_highlight(painter, *row, base_);
    }
    sink_.take(labels.shapes);

    // `sign_painted` is set right after `sign_report`, so the report is present whenever this
    // branch runs. The last argument is true only while the button is held over the label.
    if (sign_painted) {
        view_.finalize_sign_overlay_frame(*sign_painted, sign_report->hovered, sign_report->hovered && frame_.pointer_down);
    }
    // Called once for the whole target overlay, with the hover state merged from its labels, not
    // once per label.
    if (target_painted) {
        view_.finalize_target_message_overlay_frame(*target_painted, target_report->hovered,
                                                    target_report->hovered && frame_.pointer_down);
    }
}

lib_utils::Status PathnetDrawer::draw_tool_preview() {
    // Without a GUI context no mode is asked for, and the preview builder receives an empty one.
    const std::optional<plan::UiMode> mode =
        frame_.gui != nullptr ? view_.ui_mode() : std::optional<plan::UiMode>{};
    lib_utils::Status status;
    {
        const auto settings = view_.settings().read();
        const auto model = view_.model().read();
        status = tool_preview_shapes(*model, *settings, view_, frame_.gui, visuals_, mode, base_, preview_shapes_);
    }
    // Drops shapes built before the failure, so no partial preview reaches the sink.
    if (!status) {
        preview_shapes_.clear();
        return status;
    }
    sink_.take(preview_shapes_);
    return {};
}

namespace {

// Takes every shape and keeps none.
class DroppingShapeSink final : public ShapeSink {
protected:
    void put(Shape&&) override {}
};

}  // namespace

void PathnetPlanPainter::draw(Context& ctx, float base_shape_size, const lib_geometry::Rect& canvas,
                              plan::PathnetOverlayContext& view) {
    ImGuiContext* imgui = ImGui::GetCurrentContext();
    // Without an ImGui context there is no clock, so time stands at zero.
    const double now = imgui != nullptr ? ImGui::GetTime() : 0.0;
    // GetWindowDrawList needs a current window inside a started frame, so both conditions are
    // tested before it is called.
    if (imgui != nullptr && imgui->WithinFrameScope) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        ToolkitShapeSink sink(ctx, list);
        PathnetDrawer drawer(&ctx, sink, view, base_shape_size, now, ctx.visuals(), items_.get());
        if (keep_layers_) {
            // The kept data belongs to this painter and outlasts the drawer, which is how one
            // frame can copy from the one before. The sink must draw on the same `list` that is
            // passed here.
            drawer.keep_layers(&layers_, &sources_, &states_, list);
            sink.note_texts_in(&layers_);
            drawer.keep_target_labels(&target_labels_);
        }
        std::optional<lib_geometry::Pos2> pointer;
        // The flag keeps the pointer over the plan while an active item holds the mouse, as during
        // a drag. With the mouse position invalid or the window not hovered, `pointer` stays empty
        // and the labels sense no hover.
        if (ImGui::IsMousePosValid() && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
            const ImVec2 at = ImGui::GetIO().MousePos;
            pointer = lib_geometry::Pos2{at.x, at.y};
        }
        // Pointer and canvas must be set before draw, since the label pass reads both. The button
        // state is passed on even when there is no pointer.
        drawer.set_pointer(pointer, ImGui::IsMouseDown(ImGuiMouseButton_Left));
        drawer.set_canvas(canvas);
        drawer.draw();
        return;
    }
    DroppingShapeSink sink;
    // No layers, pointer or canvas are set here, so the items are built afresh and no label can be
    // hovered.
    PathnetDrawer(&ctx, sink, view, base_shape_size, now, ctx.visuals(), items_.get()).draw();
}

}  // namespace lib_gui::plan::painter
