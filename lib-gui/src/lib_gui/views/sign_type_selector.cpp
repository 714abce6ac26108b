/*
 * Offers a combo of the model's sign types narrowed by a filter, and builds the filters to go with
 * it. In each frame the combo first settles which type to show, then draws, lets a click replace
 * that choice, and last stores the key in the GUI memory under the widget's id. The next frame can
 * fall back on that stored key when the caller's selection does not qualify.
 */
#include "lib_gui/views/sign_type_selector.hpp"

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/views/key_id.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::views {
namespace {

using lib_model::SignTypeKey;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign::sign_type::SignType;

constexpr std::string_view kLogTarget = "lib_gui::model::sign_type_editor";

// A key whose type is gone from the model fails just like an empty one, so a stale selection falls
// through to the next candidate.
bool qualifies(const lib_model::model::Model& model, const std::optional<SignTypeKey>& key,
               const SignTypeFilter& filter) {
    if (!key) return false;
    const SignType* type = model.sign_types.get(*key);
    return type != nullptr && filter(*type);
}

}  // namespace

SignTypeFilter signtypes_for_id_signs() { return signtypes_of_category(SignCategory::Identification); }

SignTypeFilter signtypes_for_dir_nav_signs() {
    return [](const SignType& type) {
        return type.category == SignCategory::Navigation || type.category == SignCategory::Direction;
    };
}

SignTypeFilter signtypes_of_category(SignCategory category) {
    // The category is captured by value, so the filter can outlive this call.
    return [category](const SignType& type) { return type.category == category; };
}

void ui_signtype_combo(Context& ctx, Id id, const lib_model::commands::ModelHandle& model,
                       std::optional<SignTypeKey>& selected, const SignTypeFilter& filter) {
    std::optional<SignTypeKey> shown;
    std::string shown_name;
    {
        // `m` lives only inside this block; the key and the name are kept outside it for drawing,
        // and the open list reads the model anew.
        auto m = model.read();
        if (qualifies(*m, selected, filter)) {
            shown = selected;
        } else if (const SignTypeKey* remembered = ctx.memory().get<SignTypeKey>(id);
                   remembered && qualifies(*m, *remembered, filter)) {
            shown = *remembered;
        } else {
            for (const auto& [key, type] : m->sign_types.ordered_iter()) {
                if (filter(*type)) {
                    shown = key;
                    break;
                }
            }
        }
        if (shown) shown_name = m->sign_types.get(*shown)->name_short();
    }
    if (!shown) {
        OVX_DEBUG("No sign type key found. Most likely the model has no sign types defined.");
        // Leaves `selected` and the remembered key as they were.
        return;
    }
    // Assigned without waiting for a click, so the caller holds the type on display from the first
    // frame.
    selected = shown;
    ctx.note_text(shown_name);
    ImGui::PushID(static_cast<int>(id.value));
    ImGui::SetNextItemWidth(150.0f);
    if (ImGui::BeginCombo("##signtype_combo", shown_name.c_str())) {
        auto m = model.read();
        for (const auto& [key, type] : m->sign_types.ordered_iter()) {
            if (!filter(*type)) continue;
            const std::string name = type->name_short();
            ctx.note_text(name);
            // The list is built anew each frame: the key's value, not its place in the
            // list, keeps the item's id from the press to the release.
            ImGui::PushID(static_cast<int>(key_id(key).value));
            if (ImGui::Selectable(name.c_str(), selected == key)) selected = key;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
    widgets::hover_text(ctx, i18n::text(ctx, "sign-type-selector-hint"));
    // Stored after the combo, so a pick made in this frame is the one remembered.
    if (selected) ctx.memory().insert(id, *selected);
}

}  // namespace lib_gui::views
