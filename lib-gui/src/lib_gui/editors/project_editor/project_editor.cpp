/*
 * Draws the project's general settings as a two-column form and turns edits into commands sent
 * through the messenger; the model itself is only read here. The texts, the sign enumeration and
 * the signing distance keep drafts that live across frames, while the other rows start each frame
 * from values copied out of the model. A frame first lets the drafts follow the model, then copies
 * what the rows need, then draws them and sends what changed. A text draft is committed once its
 * field loses focus, or earlier through commit_pending.
 */
#include "lib_gui/editors/project_editor/project_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "lib_gui/editors/project_editor/project_presentation_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_gui/views/sign_enumeration.hpp"
#include "lib_model/commands/measurement_preset.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors::project_editor {
namespace {

using lib_model::messenger::Msg;
using lib_model::path::PathPointKind;
using widgets::NumericInput;

constexpr std::string_view kLogTarget = "lib_gui::model::project_editor";
// Also caps the group-name prefix field, not just the project name.
constexpr std::size_t kNameMaxChars = 100;
constexpr std::size_t kDescriptionMaxChars = 500;
constexpr float kMinWidth = 720.0f;

// Strips ASCII white space at both ends and keeps it inside. For "  ab " first is 2 and last is 3,
// so 3 - 2 + 1 = 2 characters remain. Text of white space alone gives an empty string, and past
// that check last is sure to be found.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

// Shared by both route flags through a pointer to member. With a default of true and decision
// points holding true, false and false, the result has two changes, each going from false to true;
// path points of other kinds are skipped.
template <class Flag>
std::vector<DecisionPointChange> resets(const lib_model::model::Model& model, bool project_default, Flag flag) {
    std::vector<DecisionPointChange> changes;
    for (const auto& [index, point] : model.paths.nodes()) {
        if (point.kind != PathPointKind::DecisionPoint) continue;
        const bool own = point.*flag;
        // The point's present value goes in beside the new one, so the command made from the list
        // carries both.
        if (own != project_default) changes.push_back({point.id, own, project_default});
    }
    return changes;
}

}  // namespace

// The result is both the content of the reset command and the test for its button: an empty list
// means every decision point already agrees with the default.
std::vector<DecisionPointChange> decision_point_best_route_resets(const lib_model::model::Model& model) {
    return resets(model, model.default_only_keep_best_route_per_target,
                  &lib_model::path::PathPoint::only_keep_best_route_per_target);
}

std::vector<DecisionPointChange> decision_point_aggregation_guard_resets(const lib_model::model::Model& model) {
    return resets(model, model.default_first_hop_consistency_aggregation_guard,
                  &lib_model::path::PathPoint::first_hop_consistency_aggregation_guard);
}

// When the model cannot prepare the input, the failure is logged and the prefix already in the
// model comes back. commit_group_prefix then finds nothing changed, sends no command and puts the
// old prefix back in the field.
std::string normalize_group_name_prefix_input(std::string_view input, const lib_model::model::Model& model,
                                              const lib_i18n::Catalogues& catalogues) {
    auto prepared = model.prepare_group_name_prefix(input, catalogues);
    if (prepared) return std::move(*prepared);
    OVX_LOG(lib_utils::log::Level::Error, kLogTarget, "Unable to prepare the project group-name prefix: {}",
            prepared.error().message);
    return model.default_group_name_prefix;
}

// The body reads through model_ because the parameter has been moved from. Every draft starts
// equal to the model, and the enumeration draft equals its baseline, so Apply begins disabled.
ProjectEditor::ProjectEditor(ModelHandle model, MsgDispatcher& dispatcher)
    : messenger_(dispatcher.add_sender()), catalogues_(lib_i18n::Catalogues::bundled()), model_(std::move(model)) {
    auto read = model_.read();
    name_draft_ = read->name;
    description_draft_ = read->description.value_or("");
    group_prefix_draft_ = read->default_group_name_prefix;
    signing_distance_ = editors::SigningDistanceEditor::from_model(*read);
    enumeration_baseline_ = enumeration_draft_ = read->sign_enumeration;
}

void ProjectEditor::send(ModelCmd command) {
    messenger_.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(command)}});
}

// Compares revisions first, so a frame in which the model did not change costs no read.
void ProjectEditor::follow_signing_distance() {
    const std::uint64_t revision = model_.revision();
    if (signing_distance_seen_revision_ == revision) return;
    // Noted before the read starts: a change that lands between the two has a newer revision and
    // is followed again next frame.
    signing_distance_seen_revision_ = revision;
    auto read = model_.read();
    signing_distance_.follow(*read);
}

// A draft without unsent typing takes the model's value, for example after an undo. A dirty one is
// left alone, or the user's text would vanish while being typed. A missing description counts as
// empty text.
void ProjectEditor::follow_texts() {
    auto read = model_.read();
    if (!name_dirty_ && name_draft_ != read->name) name_draft_ = read->name;
    const std::string description = read->description.value_or("");
    if (!description_dirty_ && description_draft_ != description) description_draft_ = description;
    if (!group_prefix_dirty_ && group_prefix_draft_ != read->default_group_name_prefix) {
        group_prefix_draft_ = read->default_group_name_prefix;
    }
}

void ProjectEditor::commit_name() {
    std::string before;
    {
        // The inner scope ends the read before the command is sent; the other commit methods do
        // the same.
        auto read = model_.read();
        before = read->name;
    }
    std::string after = trimmed(name_draft_);
    // The comparison uses the trimmed text, so adding only a trailing space to a name sends
    // nothing and the field drops the space again.
    if (after != before) send(ModelCmd{ModelCmd::UpdateName{before, after}});
    name_draft_ = std::move(after);
    name_dirty_ = false;
}

void ProjectEditor::commit_description() {
    std::optional<std::string> before;
    {
        auto read = model_.read();
        before = read->description;
    }
    std::string text = trimmed(description_draft_);
    // Clearing the field removes the description instead of storing an empty one.
    const std::optional<std::string> after = text.empty() ? std::nullopt : std::optional<std::string>(text);
    if (after != before) send(ModelCmd{ModelCmd::UpdateDescription{before, after}});
    description_draft_ = std::move(text);
    description_dirty_ = false;
}

void ProjectEditor::commit_group_prefix() {
    std::string before;
    std::string after;
    {
        auto read = model_.read();
        before = read->default_group_name_prefix;
        // Normalising needs the model, so it happens under the same read that supplies the old
        // prefix; both values then come from one state.
        after = normalize_group_name_prefix_input(group_prefix_draft_, *read, catalogues_);
    }
    if (after != before) send(ModelCmd{ModelCmd::UpdateDefaultGroupNamePrefix{before, after}});
    group_prefix_draft_ = std::move(after);
    group_prefix_dirty_ = false;
}

// Flushes edits that have not yet met a loss of focus, each as its own command. Clean texts are
// skipped, so calling it again straight away sends no text twice.
void ProjectEditor::commit_pending() {
    if (name_dirty_) commit_name();
    if (description_dirty_) commit_description();
    if (group_prefix_dirty_) commit_group_prefix();
    for (ModelCmd& command : signing_distance_.commit_commands()) send(std::move(command));
}

// Compares the model with the baseline, not with the draft, so unrelated model changes leave a
// pending draft alone. A change to the enumeration itself replaces both and drops unapplied edits.
// After an Apply this is also what makes the two equal again and disables the button.
void ProjectEditor::follow_enumeration() {
    auto read = model_.read();
    if (read->sign_enumeration != enumeration_baseline_) {
        enumeration_baseline_ = enumeration_draft_ = read->sign_enumeration;
    }
}

bool ProjectEditor::enumeration_apply_enabled() const {
    return enumeration_draft_ != enumeration_baseline_ && SignEnumerationSettings::validate(enumeration_draft_);
}

// Checks again by itself, so a call from elsewhere than the button cannot send an unchanged or
// invalid enumeration.
void ProjectEditor::apply_enumeration() {
    if (enumeration_apply_enabled()) send(ModelCmd{ModelCmd::SetSignEnumeration{enumeration_draft_}});
}

void ProjectEditor::show_ui(Context& ctx) { show_general_ui_with_group_spacing(ctx, true); }

void ProjectEditor::show_general_ui_with_group_spacing(Context& ctx, bool group_spacing) {
    follow_texts();
    follow_enumeration();
    follow_signing_distance();
    // Copies taken under one short read, so the rows agree with each other and the read is over
    // before widgets draw and commands go out. They also serve as the old values in those
    // commands.
    std::vector<DecisionPointChange> best_route_resets;
    std::vector<DecisionPointChange> guard_resets;
    lib_model::units::LengthUnit length_unit;
    lib_model::project_presentation::ProjectPresentation presentation;
    std::string locale;
    float disclosure_m = 0.0f;
    float step_m = 0.0f;
    bool best_route = false;
    bool guard = false;
    {
        auto read = model_.read();
        best_route_resets = decision_point_best_route_resets(*read);
        guard_resets = decision_point_aggregation_guard_resets(*read);
        length_unit = read->length_unit;
        presentation = read->presentation;
        locale = std::string(read->project_locale.bcp47_tag());
        disclosure_m = read->default_group_disclosure_distance_m;
        step_m = read->default_distance_step_m;
        best_route = read->default_only_keep_best_route_per_target;
        guard = read->default_first_hop_consistency_aggregation_guard;
    }
    // Asked once, before any widget runs, so the preset and the unit rows are locked alike for the
    // whole frame. Changing units while a number is half typed would change what that number
    // means.
    const bool pending = NumericInput::has_pending_edits(ctx);
    // A zero-height item that keeps the content at least kMinWidth wide: with 500 available it
    // takes 720, with 900 it takes 900.
    ImGui::Dummy(ImVec2(std::max(kMinWidth, ImGui::GetContentRegionAvail().x), 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 8.0f));
    // ImGui wants EndTable only after a BeginTable that returned true, but the style push must be
    // undone on both paths.
    if (!ImGui::BeginTable("project_general_settings_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return;
    }

    form_row(ctx, "project-name");
    {
        const auto response =
            widgets::TextField{.id_label = "##project_name", .text = name_draft_, .max_chars = kNameMaxChars, .width = 400.0f}
                .ui(ctx);
        if (response.changed) name_dirty_ = true;
        // Waiting for focus to leave gives one command per edit and not one per key. The commit
        // clears the flag, so later frames do not repeat it.
        if (name_dirty_ && !response.has_focus) commit_name();
    }
    form_row(ctx, "project-description");
    {
        const auto response = widgets::MultilineTextField{.id_label = "##project_description",
                                                          .text = description_draft_,
                                                          .max_chars = kDescriptionMaxChars,
                                                          .width = 400.0f,
                                                          .rows = 6,
                                                          .placeholder = i18n::text(ctx, "project-description-hint")}
                                  .ui(ctx);
        if (response.changed) description_dirty_ = true;
        if (description_dirty_ && !response.has_focus) commit_description();
    }
    form_row(ctx, "project-measurement-preset");
    {
        ImGui::BeginDisabled(pending);
        std::optional<lib_model::project_presentation::MeasurementPreset> choice;
        project_editor::controls(ctx, lib_model::project_presentation::from_units(length_unit, presentation),
                                 choice);
        ImGui::EndDisabled();
        if (choice) {
            // A choice may yield no command, and then nothing is sent. Otherwise the preset goes
            // out as one composite command, past send, which wraps single commands only.
            if (auto command = lib_model::project_presentation::command(*choice, length_unit, presentation)) {
                messenger_.notify_dispatcher(Msg{Msg::ExecuteCompositeCommand{std::move(*command)}});
            }
        }
    }
    form_row(ctx, "project-geometry-unit");
    {
        ImGui::BeginDisabled(pending);
        lib_model::units::LengthUnit unit = length_unit;
        if (project_editor::ui_length_units_combo(ctx, unit)) {
            send(ModelCmd{ModelCmd::SetLengthUnit{length_unit, unit}});
        }
        ImGui::EndDisabled();
    }
    form_row(ctx, "project-presentation");
    {
        // The row edits copies, and each is compared with its original afterwards, so changing
        // just the locale sends no presentation command and the reverse.
        lib_model::project_presentation::ProjectPresentation draft = presentation;
        std::string locale_draft = locale;
        const bool changed = project_editor::ProjectPresentationEditor{
            .presentation = draft, .catalogues = catalogues_, .message_ordering_locale = &locale_draft,
            .row_spacing = group_spacing ? 9.0f : 8.0f}
                                 .ui(ctx);
        if (changed) {
            if (draft != presentation) send(ModelCmd{ModelCmd::SetProjectPresentation{draft}});
            if (locale_draft != locale) {
                // A tag that is not accepted is dropped, and the next frame shows the model's
                // locale again.
                if (const auto accepted = lib_model::message_sorting::ProjectLocale::from_bcp47_tag(locale_draft)) {
                    auto read = model_.read();
                    // The locale is part of the message sorting settings, so the sort rules,
                    // directions and font order are passed back just as the model holds them.
                    auto command = ModelCmd::update_message_sorting(
                        *read, read->message_sort_spec, read->direction_presentation_spec, *accepted,
                        read->universal_font_order, false);
                    if (command) send(std::move(*command));  // sending takes no lock
                }
            }
        }
    }
    form_row(ctx, "project-sign-enumeration");
    {
        // Edits go straight into the draft and stay there until Apply.
        views::controls(ctx, enumeration_draft_, length_unit);
        ImGui::SameLine();
        ImGui::TextDisabled("(?)");
        (void)widgets::hover_text(ctx, i18n::text(ctx, "enumeration-defaults-hint"));
        ImGui::SameLine();
        ImGui::BeginDisabled(!enumeration_apply_enabled());
        if (ImGui::Button(i18n::text(ctx, "common-apply").c_str())) apply_enumeration();
        ImGui::EndDisabled();
    }
    {
        static constexpr lib_i18n::MessageId kHint = "project-group-prefix-hint";
        form_row(ctx, "project-group-prefix", &kHint);
    }
    {
        const auto response = widgets::TextField{.id_label = "##project_group_prefix",
                                                 .text = group_prefix_draft_,
                                                 .max_chars = kNameMaxChars,
                                                 .width = 240.0f}
                                  .ui(ctx);
        (void)widgets::hover_text(ctx, i18n::text(ctx, "project-group-prefix-hint"));
        if (response.changed) group_prefix_dirty_ = true;
        if (group_prefix_dirty_ && !response.has_focus) commit_group_prefix();
    }
    {
        static constexpr lib_i18n::MessageId kHint = "project-group-disclosure-hint";
        form_row(ctx, "project-group-disclosure-distance", &kHint);
    }
    {
        float value = disclosure_m;
        if (views::MeasurementInput{.speed = 1.0,
                                    .id = Id{ImGui::GetID("default_group_disclosure_distance")},
                                    .value = value,
                                    .min = 0.0f,
                                    .max = std::numeric_limits<float>::max(),
                                    .decimals = 0,
                                    .unit = presentation.walking_distance_unit}
                .ui(ctx)
                .changed) {
            // The floor is applied again to the returned value: -3 becomes 0, and if the model
            // already holds 0 no command follows.
            value = std::max(value, 0.0f);
            if (value != disclosure_m) send(ModelCmd{ModelCmd::UpdateDefaultGroupDisclosureDistanceM{disclosure_m, value}});
        }
        (void)widgets::hover_text(ctx, i18n::text(ctx, "project-group-disclosure-hint"));
    }
    {
        static constexpr lib_i18n::MessageId kHint = "project-signing-distance-hint";
        form_row(ctx, "project-signing-distance", &kHint);
    }
    editors::show_signing_distance_ui(ctx, signing_distance_, model_, messenger_, step_m);
    {
        static constexpr lib_i18n::MessageId kHint = "project-distance-step-hint";
        form_row(ctx, "project-distance-step", &kHint);
    }
    {
        float value = step_m;
        if (views::MeasurementInput{.speed = 0.5,
                                    .id = Id{ImGui::GetID("default_distance_step")},
                                    .value = value,
                                    .min = 0.1f,
                                    .max = std::numeric_limits<float>::max(),
                                    .decimals = 1,
                                    .unit = presentation.walking_distance_unit}
                .ui(ctx)
                .changed) {
            // An entry of 0.04 becomes 0.1, so the step sent is never zero or negative.
            value = std::max(value, 0.1f);
            if (value != step_m) send(ModelCmd{ModelCmd::UpdateDefaultDistanceStepM{step_m, value}});
        }
        (void)widgets::hover_text(ctx, i18n::text(ctx, "project-distance-step-hint"));
    }
    // Draws one default flag with its reset button. The checkbox changes only the default for the
    // project; the button brings differing decision points into line with it.
    const auto route_row = [&](lib_i18n::MessageId label, lib_i18n::MessageId hint, lib_i18n::MessageId box,
                               bool flag, const std::vector<DecisionPointChange>& list, auto make_update,
                               auto make_reset) {
        form_row(ctx, label, &hint);
        // Both rows use the same button label, so each needs its own ID scope or ImGui would take
        // the two buttons for one. The end pointer is passed because a view need not be
        // null-terminated.
        ImGui::PushID(label.view().data(), label.view().data() + label.view().size());
        bool value = flag;
        if (ImGui::Checkbox(i18n::text(ctx, box).c_str(), &value)) send(make_update(flag, value));
        (void)widgets::hover_text(ctx, i18n::text(ctx, hint));
        ImGui::SameLine();
        ImGui::BeginDisabled(list.empty());
        // Sends the list built at the start of this frame, old values included.
        if (ImGui::Button(i18n::text(ctx, "project-reset-decision-points").c_str())) send(make_reset(list));
        ImGui::EndDisabled();
        if (!list.empty()) (void)widgets::hover_text(ctx, i18n::text(ctx, "project-reset-decision-points-hint"));
        ImGui::PopID();
    };
    // If three decision points hold true and the default goes from true to false, their own flags
    // stay; once the model has the new default, the list holds all three and the button becomes
    // usable.
    route_row(
        "project-route-pruning", "project-route-pruning-hint", "project-shortest-route", best_route, best_route_resets,
        [](bool before, bool after) { return ModelCmd{ModelCmd::UpdateDefaultOnlyKeepBestRoutePerTarget{before, after}}; },
        [](const auto& list) { return ModelCmd{ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{list}}; });
    route_row(
        "project-aggregation-guard", "project-aggregation-guard-hint", "project-sync-expansion", guard, guard_resets,
        [](bool before, bool after) {
            return ModelCmd{ModelCmd::UpdateDefaultFirstHopConsistencyAggregationGuard{before, after}};
        },
        [](const auto& list) { return ModelCmd{ModelCmd::SetDecisionPointsFirstHopConsistencyAggregationGuard{list}}; });
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

}  // namespace lib_gui::editors::project_editor
