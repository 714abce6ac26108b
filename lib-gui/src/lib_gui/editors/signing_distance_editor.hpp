#pragma once
// The project's signing-distance defaults as the project properties grid edits them:
// the default distance and "Enable on creation", each change sent at once as its own
// model command, and the "Apply changes to" line that carries a change of defaults over
// to existing destinations and groups in one batch.
//
// The editor remembers the defaults as they were before the current run of edits
// (`previous`), the values last sent (`committed`) and the values shown (`draft`). It
// follows the model: a default that changes there to a value other than the one the
// editor sent (an undo or redo, another view) reloads all three from the model, so no
// later command carries a stale "before"; the editor's own change arriving does not.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors {

using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::SigningDistanceSelection;

struct SigningDistanceDefaults {
    float distance_m = 0.0f;
    bool auto_enable = false;
    bool operator==(const SigningDistanceDefaults&) const = default;
};

struct SigningDistanceEditor {
    float committed_distance_m = 0.0f;
    bool committed_auto_enable = false;
    float draft_distance_m = 0.0f;
    bool draft_auto_enable = false;
    std::optional<SigningDistanceDefaults> previous;
    // The model's defaults when the editor last looked.
    SigningDistanceDefaults seen;
    // How often the block reloaded from the model: its fields' ids change with it, so a
    // field being typed in starts again from the reloaded value.
    std::uint64_t reloads = 0;
    bool apply_to_destinations = true;
    bool apply_to_groups = false;
    bool applied = false;

    // Committed, draft and seen from the model, no previous.
    static SigningDistanceEditor from_model(const lib_model::model::Model& model);

    // Looks at the model's defaults: when one changed since the last look to a value
    // other than the committed one, reloads committed and draft from the model and
    // forgets the previous defaults (a NaN is the same as a NaN here).
    void follow(const lib_model::model::Model& model);
    // The draft edits (negative distances become 0); each remembers the defaults before
    // the run of edits. True when the draft changed.
    bool edit_distance(float distance_m);
    bool edit_auto_enable(bool auto_enable);
    // The commands that bring the model to the draft (the distance, then the flag, each
    // only when it differs; a NaN always differs); the draft becomes the committed pair.
    std::vector<ModelCmd> commit_commands();
    // A previous default that differs from the draft.
    bool change_pending() const;
    // How many destinations and groups an Apply with `selection` would change.
    std::size_t apply_count(const lib_model::model::Model& model, SigningDistanceSelection selection) const;
    // The same, kept while the model's `revision` and the pending change stay as they
    // were (the Apply line shows all three counts in every frame).
    std::size_t apply_count_cached(const lib_model::model::Model& model, std::uint64_t revision,
                                   SigningDistanceSelection selection);

    // The counts kept by `apply_count_cached`, one per selection.
    struct ApplyCountMemo {
        std::uint64_t revision = 0;
        std::optional<ModelCmd::SigningDistanceDefaults> change;
        std::size_t count = 0;
    };
    std::array<std::optional<ApplyCountMemo>, 3> apply_count_memo;
    // The commands of an Apply: the pending default commands, then the batch; empty when
    // the batch would change nothing.
    std::vector<ModelCmd> apply(const lib_model::model::Model& model, SigningDistanceSelection selection);

private:
    void take_snapshot();
    std::optional<ModelCmd::SigningDistanceDefaults> change(SigningDistanceSelection selection) const;
};

// The block of the project properties grid: the first line (distance, flag) and the
// Apply line. `distance_step_m` is the drag speed. Sends over `messenger`.
void show_signing_distance_ui(Context& ctx, SigningDistanceEditor& editor, const lib_model::commands::ModelHandle& model,
                              lib_model::messenger::Messenger& messenger, float distance_step_m);

}  // namespace lib_gui::editors
