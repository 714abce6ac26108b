// The Level Manager's detail grid: code, description and elevation of the working copy,
// in Clone mode the handling of the source level's destinations, and the level's space
// metrics. Every change is written to the working copy at once and marks the manager
// modified; nothing reaches the model before the primary button.
#include <imgui.h>

#include <string>

#include "lib_gui/editors/levels_editor/levels_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/views/geometry_input.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::levels_editor {
namespace {

using lib_model::level::levels::LevelDestinationHandling;
using lib_model::level::levels::LevelDestinationMessageTransform;
using Transform = LevelDestinationMessageTransform;
using widgets::NumericInput;

constexpr std::size_t kCodeMaxChars = 10;
constexpr float kFieldWidth = 190.0f;

void hover(Context& ctx, lib_i18n::MessageId id) { (void)widgets::hover_text(ctx, i18n::text(ctx, id)); }

// Returns true when a click changes the choice, not for a click on the option already active. The
// callers rebuild the option's data on true, so without this a second click would reset a typed
// prefix or offset.
bool radio(Context& ctx, lib_i18n::MessageId id, bool active, lib_i18n::MessageId hint) {
    const bool clicked = ImGui::RadioButton(i18n::text(ctx, id).c_str(), active);
    hover(ctx, hint);
    return clicked && !active;
}

// The vector input edits a `Vec2`, while the rectangle stores its corners as points; these two
// convert between them.
lib_geometry::Vec2 as_vec(lib_geometry::Pos2 p) { return {p.x, p.y}; }
lib_geometry::Pos2 as_pos(lib_geometry::Vec2 v) { return {v.x, v.y}; }

// Strips white space at both ends and leaves the inside alone. In "  Hall " the first kept index
// is 2 and the last is 5, so 5 - 2 + 1 = 4 characters remain. Text made of white space alone gives
// an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

}  // namespace

void LevelsEditor::code_changed() {
    // While cloning, the prefix follows the code until the user types a prefix: changing the code
    // to "L2" makes it "L2_". Once `prefix_edited_` is set, the typed text stays. With another
    // transform chosen there is no prefix to update.
    if (mode_ != LevelsEditorMode::Clone || prefix_edited_ || !working_copy_) return;
    if (auto* prefix = clone_options_.message_transform.get_if<Transform::PrefixText>()) {
        prefix->prefix_text = working_copy_->code + "_";
    }
}

void LevelsEditor::detail_grid(Context& ctx) {
    // Handled before the early return below, so the half-typed numbers are dropped even when the
    // new mode shows no grid.
    if (reset_buffer_) {
        // The working copy was reloaded by the mode change; half-typed numbers of the
        // level shown before go with it.
        NumericInput::cancel_scope(ctx, scope_id_);
        reset_buffer_ = false;
    }
    if (mode_ == LevelsEditorMode::NoSelection || !working_copy_) return;
    bool has_numeric = false;
    // The numeric check matters just for the clone options, so the other modes don't read the
    // model here. The read ends with this block, before any widget is drawn.
    if (mode_ == LevelsEditorMode::Clone && selected_) {
        auto model = model_.read();
        has_numeric = model->level_copy_clone_has_numeric_messages(*selected_);
    }
    // Taken before the widgets run, so a change made in this frame does not count in the check on
    // the code field below.
    const bool modified_at_start = modified_;
    LevelPrototype& copy = *working_copy_;
    // Derived from `scope_id_`, the same id whose pending numeric input is cancelled above.
    const Id buffer_id = scope_id_.with("id_level_buffer");

    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 5.0f));
    // The style variable must be popped on this way out too, or ImGui's style stack is left
    // unbalanced.
    if (!ImGui::BeginTable("level_detail_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return;
    }

    form_row(ctx, "level-code");
    {
        const auto response = widgets::TextField{.id_label = "##level_code",
                                                 .text = copy.code,
                                                 .max_chars = kCodeMaxChars,
                                                 .width = kFieldWidth,
                                                 .hint = i18n::text(ctx, "level-code-placeholder")}
                                  .ui(ctx);
        hover(ctx, "level-code-hint");
        // The new text is already in the working copy at this point, and `code_changed` reads it
        // from there to update the clone prefix.
        if (response.changed) {
            code_changed();
            modified_ = true;
        }
        // An empty code is replaced by the default on leaving the field, not while typing, so the
        // user can clear it and type a new one. On a form not yet modified, passing through an
        // empty field changes nothing and does not mark it.
        if (response.lost_focus && copy.code.empty() && modified_at_start) {
            copy.code = lib_model::model::Model::level_default_code();
            code_changed();
            modified_ = true;
        }
    }

    form_row(ctx, "level-description");
    {
        const auto response =
            widgets::TextField{.id_label = "##level_description", .text = copy.description, .width = kFieldWidth}.ui(
                ctx);
        hover(ctx, "level-description-hint");
        if (response.changed) {
            modified_ = true;
        } else if (response.lost_focus) {
            // Leaving the field trims it; only a text that changed marks the form.
            std::string clean = trimmed(copy.description);
            // Without this comparison, merely tabbing through the field would mark the form
            // modified.
            if (clean != copy.description) {
                copy.description = std::move(clean);
                modified_ = true;
            }
        }
    }

    form_row(ctx, "level-elevation");
    {
        const auto response = views::GeometryInput{.id = buffer_id.with("elevation"),
                                                   .value = copy.ms_elevation,
                                                   .speed = 1.0,
                                                   .unit = copy.ms_mu}
                                  .ui(ctx);
        hover(ctx, "level-elevation-hint");
        if (response.changed) modified_ = true;
    }

    // `selected_` names the source level here, while the working copy holds the new one; the
    // options write to `clone_options_`, not to the copy.
    if (mode_ == LevelsEditorMode::Clone) {
        form_row(ctx, "level-destination-handling");
        ImGui::BeginGroup();
        ui_clone_options(ctx, has_numeric);
        ImGui::EndGroup();
    }

    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    widgets::strong_text(ctx, i18n::text(ctx, "level-space-metrics"));
    ImGui::TableSetColumnIndex(1);
    ImGui::Separator();

    form_row(ctx, "level-metrics-control");
    {
        // The group makes both entries one item, so the hint after `EndGroup` covers the pair.
        // They are always disabled: they show whether the level has a drawing, and that can't be
        // switched here.
        ImGui::BeginGroup();
        ImGui::BeginDisabled(true);
        const std::string manual = i18n::text(ctx, "level-metrics-manual");
        const std::string calibration = i18n::text(ctx, "level-metrics-calibration");
        (void)ImGui::Selectable(manual.c_str(), !copy.has_drawing, 0, ImGui::CalcTextSize(manual.c_str()));
        ImGui::SameLine();
        (void)ImGui::Selectable(calibration.c_str(), copy.has_drawing, 0, ImGui::CalcTextSize(calibration.c_str()));
        ImGui::EndDisabled();
        ImGui::EndGroup();
        hover(ctx, "level-metrics-calibration-hint");
    }

    // With a drawing, the size and both corners are shown but locked.
    const bool metrics_editable = !copy.has_drawing;
    form_row(ctx, "level-size");
    add_enabled_ui_with_stable_id("level_size", mode_ != LevelsEditorMode::Clone && metrics_editable, [&] {
        // The size is worked out from the corners, not stored. A change keeps the bottom-left
        // corner and moves the other: from (10, 20) with size (100, 50), typing a width of 120
        // puts the top-right corner at (130, 70).
        lib_geometry::Vec2 size = copy.ms_rect.size();
        if (views::ui_vector_input(ctx, size, copy.ms_mu, "w: ", "h: ").changed) {
            copy.metrics_changed = true;
            copy.ms_rect.max = copy.ms_rect.min + size;
            modified_ = true;
        }
    });
    form_row(ctx, "level-bottom-left");
    add_enabled_ui_with_stable_id("level_bottom_left", mode_ != LevelsEditorMode::Clone && metrics_editable, [&] {
        // Moving this corner leaves the top-right one in place, so the size changes with it: with
        // the right edge at 110, going from x 10 to 30 shrinks the width from 100 to 80.
        lib_geometry::Vec2 corner = as_vec(copy.ms_rect.min);
        if (views::ui_vector_input(ctx, corner, copy.ms_mu, "x: ", "y: ").changed) {
            copy.metrics_changed = true;
            copy.ms_rect.min = as_pos(corner);
            modified_ = true;
        }
    });
    form_row(ctx, "level-top-right");
    add_enabled_ui_with_stable_id("level_top_right", metrics_editable, [&] {
        // The counterpart of the field above: the bottom-left corner stays, and the size shown
        // follows from the next frame on, as its row is already drawn.
        lib_geometry::Vec2 corner = as_vec(copy.ms_rect.max);
        if (views::ui_vector_input(ctx, corner, copy.ms_mu, "x: ", "y: ").changed) {
            copy.metrics_changed = true;
            copy.ms_rect.max = as_pos(corner);
            modified_ = true;
        }
    });
    form_row(ctx, "level-transform-model");
    // Can be ticked once one of the three metrics fields has set `metrics_changed`; before that
    // there is no change to carry over to the model. Ticking it marks the form modified like any
    // other edit.
    ImGui::BeginDisabled(!copy.metrics_changed);
    if (ImGui::Checkbox("##level_transform_model", &copy.metrics_should_transform_model)) modified_ = true;
    ImGui::EndDisabled();
    hover(ctx, "level-transform-model-hint");

    ImGui::EndTable();
    ImGui::PopStyleVar();
}

// Needs a working copy, since the prefix is built from its code; `detail_grid` returns early
// without one.
void LevelsEditor::ui_clone_options(Context& ctx, bool has_numeric) {
    auto& options = clone_options_;
    if (radio(ctx, "level-no-destination-action", options.handling == LevelDestinationHandling::NoDestinationAction,
              "level-no-destination-action-hint")) {
        options.handling = LevelDestinationHandling::NoDestinationAction;
        modified_ = true;
    }
    if (radio(ctx, "level-clone-destinations", options.handling == LevelDestinationHandling::CloneDestinations,
              "level-clone-destinations-hint")) {
        options.handling = LevelDestinationHandling::CloneDestinations;
        modified_ = true;
    }
    // The message transform concerns cloned destinations, so it is hidden otherwise. It is kept in
    // the options, and switching back to cloning shows the earlier choice.
    if (options.handling != LevelDestinationHandling::CloneDestinations) return;
    add_space(4.0f);
    const std::string title = i18n::text(ctx, "level-message-transform");
    ImGui::TextUnformatted(title.data(), title.data() + title.size());
    Transform& transform = options.message_transform;
    if (radio(ctx, "level-keep-messages", transform.is<Transform::None>(), "level-keep-messages-hint")) {
        transform = Transform{Transform::None{}};
        modified_ = true;
    }
    if (radio(ctx, "level-prefix-messages", transform.is<Transform::PrefixText>(), "level-prefix-messages-hint")) {
        // Builds the prefix afresh from the current code, so a text typed before switching to
        // another transform does not come back.
        transform = Transform{Transform::PrefixText{working_copy_->code + "_"}};
        modified_ = true;
    }
    // Asked after the radio buttons, so the field appears in the frame the prefix is chosen. The
    // pointer leads into `transform` and must not outlive this block, because the offset choice
    // below may replace the value.
    if (auto* prefix = transform.get_if<Transform::PrefixText>()) {
        if (widgets::TextField{.id_label = "##level_prefix",
                               .text = prefix->prefix_text,
                               .width = kFieldWidth,
                               .hint = i18n::text(ctx, "level-prefix-placeholder")}
                .ui(ctx)
                .changed) {
            // From here on `code_changed` leaves the prefix alone; otherwise the next edit of the
            // code would overwrite what the user typed.
            prefix_edited_ = true;
            modified_ = true;
        }
        hover(ctx, "level-prefix-hint");
    }
    // Offered just when the source level has numeric messages for an offset to act on.
    if (has_numeric) {
        if (radio(ctx, "level-offset-messages", transform.is<Transform::OffsetNumeric>(),
                  "level-offset-messages-hint")) {
            // Starts at 1, so choosing the option already has an effect; an offset of 0 would
            // leave the numbers as they are.
            transform = Transform{Transform::OffsetNumeric{1}};
            modified_ = true;
        }
        if (auto* offset = transform.get_if<Transform::OffsetNumeric>()) {
            ImGui::SetNextItemWidth(kFieldWidth);
            // ImGui writes through an untyped pointer, so `delta` must stay a signed 64-bit
            // integer to match `ImGuiDataType_S64`. Dragging changes it by 1 per pixel.
            if (ImGui::DragScalar("##level_offset", ImGuiDataType_S64, &offset->delta, 1.0f)) modified_ = true;
            hover(ctx, "level-offset-value-hint");
        }
    }
}

}  // namespace lib_gui::editors::levels_editor
