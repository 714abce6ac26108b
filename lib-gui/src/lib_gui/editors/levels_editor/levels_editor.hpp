#pragma once
// The Level Manager: the floating window in which the planner lists the project's levels
// (in the order of `Levels::ordered_iter`), adds a level, clones one, edits the code,
// description, elevation and space metrics of one (the detail grid, detail_grid.cpp) and
// deletes one through the deletion dialog (level_delete.cpp).
//
// It never writes the model: it reads it under the read lock while a frame is built,
// keeps the level being edited as a `LevelPrototype` working copy, and changes the model
// only by sending level and model commands on its own messenger. It follows changes made
// elsewhere (undo, redo, the level viewport, other windows) through the bus.
//
// The manager's scope id, "level_manager_window" paired with the model handle's identity,
// is its window id and the id of its numeric-input scope. The working copy belongs to the
// manager object itself, so two managers (a project's and the new-project configurator's)
// never share a draft. While the working copy holds unsaved edits (or a numeric field a
// half-typed number) the list is disabled: the planner saves or cancels first.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "lib_gui/editors/levels_editor/level_delete.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/level/levels.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::levels_editor {

using lib_model::LevelKey;
using lib_model::commands::ModelHandle;
using lib_model::level::levels::LevelDestinationCloneOptions;
using lib_model::level::levels::LevelPrototype;
using lib_model::messenger::Messenger;
using lib_model::messenger::MsgDispatcher;

// What the right column shows.
enum class LevelsEditorMode : std::uint8_t { Edit, Create, Clone, NoSelection };

class LevelsEditor {
public:
    // Registers the manager's messenger and shows the first level.
    LevelsEditor(ModelHandle model, MsgDispatcher& dispatcher);

    // The window while `open`.
    void show_window(Context& ctx, bool& open);
    // The body: takes the bus messages, the deletion dialog while it is open, the list
    // and the details.
    void show_ui(Context& ctx);

    // The only way the mode changes: loads the values the working copy starts from and
    // drops unsaved edits.
    void set_mode(LevelsEditorMode mode, std::optional<LevelKey> level);
    // Sends the command of the primary button (nothing without a working copy).
    void save_changes();
    // Cancel: drops the scope's half-typed numbers and shows the selected level again.
    void cancel(Context& ctx);

    // Takes every waiting bus message and acts on those that concern the manager.
    void drain_messages();

    // Whether the deletion dialog is open.
    bool delete_modal_open() const { return delete_modal_open_; }
    // Sends the deletion of the selected level with the current choices, when the
    // project has more than one level; then shows the first of the other levels in the
    // list's order (the deletion runs later, so the deleted level is still in the model
    // and must not be taken). False when nothing was sent.
    bool confirm_delete();
    // Whether the selected level may be deleted now (the project keeps one level).
    bool delete_enabled() const;

    LevelsEditorMode mode() const { return mode_; }
    const std::optional<LevelKey>& selected() const { return selected_; }
    const std::optional<LevelPrototype>& loaded() const { return loaded_; }
    const LevelDestinationCloneOptions& clone_options() const { return clone_options_; }
    bool modified() const { return modified_; }
    bool prefix_edited() const { return prefix_edited_; }
    // Whether the list and its buttons take input (no unsaved edit, not creating, no
    // half-typed number in the scope).
    bool list_enabled(Context& ctx) const;

    // Places `contents` under a child id made of the current id and `id_text` (not the
    // automatic id counter) and disables it when `enabled` is false: enabling a block
    // never changes the ids of the widgets inside.
    static void add_enabled_ui_with_stable_id(std::string_view id_text, bool enabled,
                                              const std::function<void()>& contents);

private:
    // The code field's rule for the clone prefix: a changed code becomes the prefix
    // (code + "_") while the planner has not typed a prefix of their own.
    void code_changed();
    void show_body(Context& ctx);
    void ui_levels_list(Context& ctx);
    void ui_details(Context& ctx);
    void ui_detail_grid(Context& ctx);
    void detail_grid(Context& ctx);
    void ui_clone_options(Context& ctx, bool has_numeric);
    void level_delete_modal(Context& ctx);
    // The selected level (edited, or the source of a clone) gone from the model (an undo,
    // another window): the details let go of it and nothing is selected.
    void let_go_of_vanished_level();
    void no_level_found(const std::optional<LevelKey>& key);
    void send_level(lib_model::commands::level::LevelCmd command);

    Messenger messenger_;
    std::optional<LevelPrototype> loaded_;
    std::optional<LevelPrototype> working_copy_;
    LevelDestinationCloneOptions clone_options_;
    ModelHandle model_;
    Id scope_id_;
    std::optional<LevelKey> selected_;
    bool modified_ = false;
    bool reset_buffer_ = true;
    bool prefix_edited_ = false;
    bool delete_modal_open_ = false;
    DeleteChoices delete_choices_;
    LevelsEditorMode mode_ = LevelsEditorMode::NoSelection;
    DeleteImpactCache impact_cache_;
};

}  // namespace lib_gui::editors::levels_editor
