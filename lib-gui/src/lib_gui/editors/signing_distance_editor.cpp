/*
 * Keeps a pair of project defaults in step between the input fields, the model and a batch that
 * carries a change over to existing entries. An edit first saves the old draft in `previous`, then
 * changes the draft; `commit_commands` turns the gap between committed and draft values into
 * commands. `change` joins `previous`, the draft and the two scope flags into the request that
 * both the counts and `apply` are built from. `show_signing_distance_ui` runs this path within a
 * frame but doesn't call `follow`, which has to run separately for changes made elsewhere to reach
 * the fields.
 */
#include "lib_gui/editors/signing_distance_editor.hpp"

#include <imgui.h>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_i18n/args.hpp"
#include "lib_model/presentation/project_presentation.hpp"

namespace lib_gui::editors {
namespace {

using lib_model::messenger::Msg;
using lib_model::project_presentation::WalkingDistanceUnit;

// With a NaN on either side this is true, even for NaN against NaN, so such a distance counts as a
// change each time; `same_value` is the variant for spotting movement in the model.
bool differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }
// The same value, a NaN being the same as a NaN.
bool same_value(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

lib_i18n::MessageId selection_label(SigningDistanceSelection selection) {
    switch (selection) {
        case SigningDistanceSelection::All: return "project-apply-all";
        case SigningDistanceSelection::Enabled: return "project-apply-enabled";
        case SigningDistanceSelection::Matching: return "project-apply-matching";
    }
    return "project-apply-all";
}

lib_i18n::MessageId selection_hint(SigningDistanceSelection selection, bool destinations, bool groups) {
    // With both scopes off the selection has nothing to act on, so the hint asks for a scope
    // whichever button it belongs to.
    if (!destinations && !groups) return "project-apply-select-scope-hint";
    switch (selection) {
        case SigningDistanceSelection::All:
            if (destinations && groups) return "project-apply-all-hint";
            if (destinations) return "project-apply-all-destinations-hint";
            return "project-apply-all-groups-hint";
        case SigningDistanceSelection::Enabled: return "project-apply-enabled-hint";
        case SigningDistanceSelection::Matching: return "project-apply-matching-hint";
    }
    return "project-apply-select-scope-hint";
}

}  // namespace

SigningDistanceEditor SigningDistanceEditor::from_model(const lib_model::model::Model& model) {
    SigningDistanceEditor editor;
    editor.committed_distance_m = editor.draft_distance_m = model.default_signing_distance_m;
    editor.committed_auto_enable = editor.draft_auto_enable = model.auto_enable_signing_distance;
    editor.seen = {model.default_signing_distance_m, model.auto_enable_signing_distance};
    return editor;
}

// Example: the draft goes from 50 to 60 and is sent, so committed is 60 while seen is 50. When the
// model shows 60 it matches the committed value and nothing reloads. An undo back to 50 then
// differs from both seen and committed, so the fields reload.
void SigningDistanceEditor::follow(const lib_model::model::Model& model) {
    const SigningDistanceDefaults now{model.default_signing_distance_m, model.auto_enable_signing_distance};
    // A default that moved in the model to a value the editor did not send.
    const bool distance_from_elsewhere =
        !same_value(now.distance_m, seen.distance_m) && !same_value(now.distance_m, committed_distance_m);
    const bool flag_from_elsewhere = now.auto_enable != seen.auto_enable && now.auto_enable != committed_auto_enable;
    // Stored before the early return, so that a movement is judged once and not compared again on
    // later calls.
    seen = now;
    if (!distance_from_elsewhere && !flag_from_elsewhere) return;
    committed_distance_m = draft_distance_m = now.distance_m;
    committed_auto_enable = draft_auto_enable = now.auto_enable;
    previous.reset();
    applied = false;
    ++reloads;
}

// Has to run before the draft is overwritten. With edits from 50 to 60 to 70, `previous` stays 50;
// after an Apply the next edit to 80 replaces it with 70, so a new run starts from the values
// already applied.
void SigningDistanceEditor::take_snapshot() {
    if (!previous || applied) previous = SigningDistanceDefaults{draft_distance_m, draft_auto_enable};
    applied = false;
}

bool SigningDistanceEditor::edit_distance(float distance_m) {
    const float value = std::max(distance_m, 0.0f);
    if (!differs(value, draft_distance_m)) return false;
    take_snapshot();
    draft_distance_m = value;
    return true;
}

bool SigningDistanceEditor::edit_auto_enable(bool auto_enable) {
    if (auto_enable == draft_auto_enable) return false;
    take_snapshot();
    draft_auto_enable = auto_enable;
    return true;
}

std::vector<ModelCmd> SigningDistanceEditor::commit_commands() {
    std::vector<ModelCmd> commands;
    if (differs(committed_distance_m, draft_distance_m)) {
        commands.push_back(ModelCmd{ModelCmd::UpdateDefaultSigningDistanceM{committed_distance_m, draft_distance_m}});
    }
    if (committed_auto_enable != draft_auto_enable) {
        commands.push_back(
            ModelCmd{ModelCmd::UpdateAutoEnableSigningDistance{committed_auto_enable, draft_auto_enable}});
    }
    // Marks the values as sent before the model has them; `follow` relies on this to recognise
    // their arrival, and a second call finds nothing left to send unless the distance is NaN.
    committed_distance_m = draft_distance_m;
    committed_auto_enable = draft_auto_enable;
    return commands;
}

// Going from 50 to 60 and back to 50 leaves `previous` set but nothing pending. An Apply doesn't
// clear `previous`, so the same change can go to another selection afterwards.
bool SigningDistanceEditor::change_pending() const {
    return previous && (differs(previous->distance_m, draft_distance_m) || previous->auto_enable != draft_auto_enable);
}

std::optional<ModelCmd::SigningDistanceDefaults> SigningDistanceEditor::change(
    SigningDistanceSelection selection) const {
    if (!previous) return std::nullopt;
    // The fields are filled by position, flags first and distances later, so the order must match
    // the command's struct; two swapped flags or distances would still compile.
    return ModelCmd::SigningDistanceDefaults{previous->auto_enable, draft_auto_enable,      apply_to_destinations,
                                             apply_to_groups,       previous->distance_m, draft_distance_m,
                                             selection};
}

std::size_t SigningDistanceEditor::apply_count(const lib_model::model::Model& model,
                                               SigningDistanceSelection selection) const {
    const auto defaults = change(selection);
    if (!defaults) return 0;
    const auto built = ModelCmd::apply_signing_distance_defaults(model, *defaults);
    return built ? built->first : 0;
}

std::size_t SigningDistanceEditor::apply_count_cached(const lib_model::model::Model& model, std::uint64_t revision,
                                                      SigningDistanceSelection selection) {
    const auto defaults = change(selection);
    const auto same = [](const std::optional<ModelCmd::SigningDistanceDefaults>& a,
                         const std::optional<ModelCmd::SigningDistanceDefaults>& b) {
        if (a.has_value() != b.has_value()) return false;
        if (!a) return true;
        // Bitwise for the distances: a NaN default is the same change as itself.
        return a->previous_enabled == b->previous_enabled && a->new_enabled == b->new_enabled &&
               a->to_destinations == b->to_destinations && a->to_groups == b->to_groups &&
               std::bit_cast<std::uint32_t>(a->previous_default_m) == std::bit_cast<std::uint32_t>(b->previous_default_m) &&
               std::bit_cast<std::uint32_t>(a->new_default_m) == std::bit_cast<std::uint32_t>(b->new_default_m) &&
               a->selection == b->selection;
    };
    // One slot per selection, so the three buttons don't evict each other within a frame; the
    // remainder keeps the index inside the array.
    auto& memo = apply_count_memo[static_cast<std::size_t>(selection) % apply_count_memo.size()];
    // Ticking a scope box alters the change without a new revision, so both are compared. The
    // model itself isn't part of the key: one editor must stay with one model.
    if (!memo || memo->revision != revision || !same(memo->change, defaults)) {
        memo = ApplyCountMemo{revision, defaults, apply_count(model, selection)};
    }
    return memo->count;
}

std::vector<ModelCmd> SigningDistanceEditor::apply(const lib_model::model::Model& model,
                                                   SigningDistanceSelection selection) {
    const auto defaults = change(selection);
    if (!defaults) return {};
    // Built before `commit_commands`, so that an empty result returns with the committed values
    // and `applied` untouched.
    auto built = ModelCmd::apply_signing_distance_defaults(model, *defaults);
    if (!built) return {};
    std::vector<ModelCmd> commands = commit_commands();
    commands.push_back(std::move(built->second));
    applied = true;
    return commands;
}

void show_signing_distance_ui(Context& ctx, SigningDistanceEditor& editor, const lib_model::commands::ModelHandle& model,
                              lib_model::messenger::Messenger& messenger, float distance_step_m) {
    const auto send_all = [&](std::vector<ModelCmd> commands) {
        for (ModelCmd& command : commands) messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(command)}});
    };
    WalkingDistanceUnit unit = WalkingDistanceUnit::Metres;
    {
        // Only the unit is copied out, so the read lock ends before the fields are drawn and
        // before a command is sent.
        auto read = model.read();
        unit = read->presentation.walking_distance_unit;
    }
    ImGui::PushID("signing_distance_m");
    ImGui::PushID(static_cast<int>(editor.reloads));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
    ImGui::BeginGroup();

    // The widget writes to a copy; bound to the draft itself, `edit_distance` would find old and
    // new equal and take no snapshot.
    float distance = editor.draft_distance_m;
    if (views::MeasurementInput{.speed = distance_step_m,
                                .id = Id{ImGui::GetID("default_signing_distance")},
                                .value = distance,
                                .min = 0.0f,
                                .max = std::numeric_limits<float>::max(),
                                .decimals = 1,
                                .unit = unit}
            .ui(ctx)
            .changed) {
        (void)editor.edit_distance(distance);
        send_all(editor.commit_commands());
    }
    ImGui::SameLine();
    bool auto_enable = editor.draft_auto_enable;
    if (ImGui::Checkbox(i18n::text(ctx, "project-enable-on-creation").c_str(), &auto_enable)) {
        (void)editor.edit_auto_enable(auto_enable);
        send_all(editor.commit_commands());
    }
    (void)widgets::hover_text(ctx, i18n::text(ctx, "project-enable-on-creation-hint"));

    const bool pending = editor.change_pending();
    const float shown_m = pending ? editor.previous->distance_m : editor.draft_distance_m;
    // Metres per displayed unit: 30.48 m divided by 0.3048 shows as 100.0 ft.
    const double scale = unit == WalkingDistanceUnit::Feet ? 0.3048 : 1.0;
    lib_i18n::FluentArgs args;
    args.set("distance", std::isfinite(shown_m) ? fmt::format("{:.1f}", shown_m / scale) : std::string("\u2014"));
    args.set("unit", unit == WalkingDistanceUnit::Feet ? "ft" : "m");

    ImGui::BeginDisabled(!pending);
    const std::string apply_to = i18n::text(ctx, "project-apply-changes-to");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(apply_to.data(), apply_to.data() + apply_to.size());
    ImGui::SameLine();
    ImGui::Checkbox(i18n::text(ctx, "project-destinations").c_str(), &editor.apply_to_destinations);
    ImGui::SameLine();
    ImGui::Checkbox(i18n::text(ctx, "project-destination-groups").c_str(), &editor.apply_to_groups);
    ImGui::SameLine();
    ImGui::TextUnformatted("|");
    // A click is only noted in the loop and acted on after it, so all three buttons are drawn from
    // the same state.
    std::optional<SigningDistanceSelection> clicked;
    for (const SigningDistanceSelection selection :
         {SigningDistanceSelection::All, SigningDistanceSelection::Enabled, SigningDistanceSelection::Matching}) {
        std::size_t count = 0;
        {
            // The revision is read while the lock is held, so the memo files the count under the
            // state it was computed from.
            auto read = model.read();
            count = editor.apply_count_cached(*read, model.revision(), selection);
        }
        ImGui::SameLine();
        const std::string label = fmt::format("{} ({})", i18n::text(ctx, selection_label(selection), args), count);
        // Nested in the outer disabled block: the button needs both a pending change and a count
        // above 0.
        ImGui::BeginDisabled(count == 0);
        if (ImGui::Button(label.c_str())) clicked = selection;
        ImGui::EndDisabled();
        (void)widgets::hover_text(
            ctx, i18n::text(ctx, selection_hint(selection, editor.apply_to_destinations, editor.apply_to_groups), args));
    }
    ImGui::EndDisabled();
    if (clicked) {
        std::vector<ModelCmd> commands;
        {
            // The commands are built under the read lock and sent after it is released, so the
            // messenger isn't called while this function holds it.
            auto read = model.read();
            commands = editor.apply(*read, *clicked);
        }
        send_all(std::move(commands));
    }

    ImGui::EndGroup();
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::PopID();
}

}  // namespace lib_gui::editors
