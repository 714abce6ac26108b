#pragma once
// The project-wide settings as one grid: name, description, measurement preset, geometry
// unit, presentation and reports, sign-ID enumeration defaults, default group prefix and
// disclosure distance, signing-distance defaults, distance step, and the two route
// options of decision points with their resets. The "Project Properties" dialog and the
// new-project configurator's General tab show it.
//
// It never writes the model: every change leaves as a model command on the bus, each its
// own undo step. Text fields (name, description, prefix) are committed when they lose the
// keyboard or when the host calls `commit_pending`; other controls send in the frame in
// which they change. Drafts of the text fields follow the model while not being edited.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_gui/editors/signing_distance_editor.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::project_editor {

using lib_model::commands::ModelHandle;
using lib_model::commands::model::DecisionPointChange;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::MsgDispatcher;
using lib_model::sign_enumeration::SignEnumerationSettings;

// The decision points whose own flag differs from the project default, in node order,
// each with its flag and the default.
std::vector<DecisionPointChange> decision_point_best_route_resets(const lib_model::model::Model& model);
std::vector<DecisionPointChange> decision_point_aggregation_guard_resets(const lib_model::model::Model& model);

// The prefix the model prepares from `input`, or (logged) the model's current prefix.
std::string normalize_group_name_prefix_input(std::string_view input, const lib_model::model::Model& model,
                                              const lib_i18n::Catalogues& catalogues);

class ProjectEditor {
public:
    ProjectEditor(ModelHandle model, MsgDispatcher& dispatcher);

    void show_ui(Context& ctx);
    void show_general_ui_with_group_spacing(Context& ctx, bool group_spacing);
    // Commits the dirty text fields and the signing-distance draft.
    void commit_pending();
    // The signing-distance block follows the model's defaults (reloaded when something
    // else changed them: an undo or redo); looked at when the model's revision moved.
    // The grid does it itself every frame.
    void follow_signing_distance();

    std::string& name_draft() { return name_draft_; }
    std::string& description_draft() { return description_draft_; }
    std::string& group_prefix_draft() { return group_prefix_draft_; }
    editors::SigningDistanceEditor& signing_distance() { return signing_distance_; }
    SignEnumerationSettings& enumeration_draft() { return enumeration_draft_; }

private:
    // Whether the enumeration "Apply" is enabled (a valid draft other than the baseline).
    bool enumeration_apply_enabled() const;
    // Picks up changed model enumeration settings (discarding an unapplied draft).
    void follow_enumeration();
    void apply_enumeration();
    void follow_texts();
    void commit_name();
    void commit_description();
    void commit_group_prefix();
    void send(ModelCmd command);

    Messenger messenger_;
    std::string name_draft_;
    std::string description_draft_;
    std::string group_prefix_draft_;
    editors::SigningDistanceEditor signing_distance_;
    // The model's revision when the signing-distance block last looked at it.
    std::optional<std::uint64_t> signing_distance_seen_revision_;
    SignEnumerationSettings enumeration_baseline_;
    SignEnumerationSettings enumeration_draft_;
    lib_i18n::Catalogues catalogues_;
    ModelHandle model_;
    bool name_dirty_ = false;
    bool description_dirty_ = false;
    bool group_prefix_dirty_ = false;
};

}  // namespace lib_gui::editors::project_editor
