/*
 * Replaces the project's message display settings and its universal font order in one step, with
 * an optional reset of manual message orders. `ModelCmd::update_message_sorting` reads the model
 * and records the present state beside the wanted one. `apply_model_update_message_sorting` later
 * compares that record with the live model under the write lock, installs the new state and
 * announces it once the lock is released.
 */
#include "lib_model/commands/project_message_order.hpp"

#include <utility>

#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::model {

namespace {

using lib_model::model::Model;
using message_sorting::SignMessageOrderSnapshot;
using messenger::Msg;

// Writes the same three fields that `project_message_sorting` reads. A setting added to one
// belongs in the other too, or the staleness check and the change would cover different settings.
// The parameter is a copy, so moving out of it leaves the command intact.
void set_project_message_sorting(Model& project, message_sorting::ProjectMessageSorting sorting) {
    project.message_sort_spec = std::move(sorting.message_sort_spec);
    project.direction_presentation_spec = std::move(sorting.direction_presentation_spec);
    project.project_locale = std::move(sorting.project_locale);
}

void announce_order_changed(const ModelHandle& model) {
    model.read()->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
}

}  // namespace

message_sorting::ProjectMessageSorting project_message_sorting(const Model& model) {
    return {model.message_sort_spec, model.direction_presentation_spec, model.project_locale};
}

lib_utils::Status apply_model_update_message_sorting(const ModelHandle& model, const ModelCmd::UpdateMessageSorting& c) {
    if (c.before == c.after && c.before_font_order == c.after_font_order &&
        c.before_message_order == c.after_message_order) {
        return lib_utils::fail("Project message display is unchanged");
    }
    {
        const auto project = model.write();
        if (project_message_sorting(*project) != *c.before) {
            return lib_utils::fail("Project message display changed before command execution");
        }
        if (project->universal_font_order != c.before_font_order) {
            return lib_utils::fail("Universal font order changed before command execution");
        }
        // Last step that can fail, placed ahead of the settings and fonts so that its refusal
        // leaves both as they were.
        if (auto s = project->apply_message_order_snapshots(c.before_message_order, c.after_message_order); !s) {
            return s;
        }
        set_project_message_sorting(*project, c.after);
        std::vector<text_render::UniversalFallbackFont> fonts = text_render::ordered_unique(c.after_font_order);
        if (fonts != project->universal_font_order) project->universal_font_order = std::move(fonts);
        project->model_dirty = true;
    }
    announce_order_changed(model);
    return {};
}

lib_utils::Result<ModelCmd> ModelCmd::update_message_sorting(
    const Model& model, const message_sorting::MessageSortSpec& sort_spec,
    const message_sorting::DirectionPresentationSpec& direction_spec, const message_sorting::ProjectLocale& locale,
    const std::vector<text_render::UniversalFallbackFont>& font_order, bool reset_manual_orders) {
    UpdateMessageSorting change;
    change.before = project_message_sorting(model);
    change.after = message_sorting::ProjectMessageSorting::create(sort_spec, direction_spec, locale);
    if (reset_manual_orders) {
        for (const auto& [key, sign] : model.signs) {
            // Signs that report nothing to reset stay out of the command, so they neither take
            // part in the later check nor count as a change.
            if (!model.can_reset_sign_message_order(key)) continue;
            // A sign whose snapshot cannot be taken is left as it is.
            if (auto snapshot = model.message_order_snapshot_for_sign(key)) {
                change.before_message_order.push_back(std::move(*snapshot));
            }
        }
    }
    change.before_font_order = model.universal_font_order;
    change.after_font_order = text_render::ordered_unique(font_order);
    // One captured order is enough for a command: with equal settings and fonts but two captured
    // signs, it carries two snapshots before and two after.
    if (change.after == change.before && change.after_font_order == change.before_font_order &&
        change.before_message_order.empty()) {
        return lib_utils::fail("Project message display is unchanged");
    }
    change.after_message_order.reserve(change.before_message_order.size());
    // Built in the same sequence as the list before, so entry i of both lists belongs to the same
    // sign.
    for (const SignMessageOrderSnapshot& snapshot : change.before_message_order) {
        change.after_message_order.push_back(snapshot.cleared());
    }
    return ModelCmd{std::move(change)};
}

}  // namespace lib_model::commands::model
