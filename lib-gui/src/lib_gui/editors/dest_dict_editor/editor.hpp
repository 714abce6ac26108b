#pragma once
// `DestinationDictionaryEditor`: one view of the destination dictionary, drawn by one of
// two hosts: the dock's dictionary pane (`show_pane_ui`, host label "pane") and the
// floating dictionary window (`show_window`, host label "window"). It holds the view
// state (editor_state.hpp), the shared model and settings handles and its own messenger
// on the project's bus, and hands its hosts a pending destination drag and the pulse
// lists of the last single-row click.
//
// Widget identities are built from ("destination_dictionary_window", identity of the
// model handle), salted with the host label and a purpose text, so a pane editor and a
// window editor never share widget memory.
//
// `show_ui` runs once per frame in a fixed order: bus messages, the import loader's
// result, focus bookkeeping, the first width fit, the frame's model snapshot, the
// toolbar, the filter signature, the view data, the selection repair, keyboard-scope
// activation, the two tables, the shortcuts, then the three dialogs.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/attached_labels.hpp"
#include "lib_gui/editors/dest_dict_editor/editor_state.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/repaint.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/latest_build.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::commands::ModelHandle;
using lib_model::messenger::Messenger;
using lib_model::messenger::MsgDispatcher;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;
using views::KeyboardScope;

class DestinationDictionaryEditor;

// The size (destinations, groups and membership rows) from which a dictionary's rows are
// built off the frame: a frame that built them would stall.
inline constexpr std::size_t kBackgroundViewDataRecords = 20'000;

// Visible columns: 0 to 8 in the window; the pane hides messages 1 and 2.
[[nodiscard]] std::span<const std::size_t> visible_columns(bool is_pane);

// What a table is given for one frame.
struct GroupBucketArgs {
    Id id;
    float height = 0.0f;
    std::optional<std::size_t> scroll_row;
    std::span<const std::size_t> columns;
    const std::vector<GroupRow>* rows = nullptr;
    bool is_pane = false;
    std::span<const GroupTreeSelection> row_nodes;
    bool focused = false;
    // The destinations the destinations table shows (the root row's menu acts on them).
    std::span<const DestinationId> shown_destination_ids;
};
struct DestinationBucketArgs {
    Id id;
    std::optional<std::size_t> scroll_row;
    std::span<const std::size_t> columns;
    const std::vector<DestinationRow>* rows = nullptr;
    bool is_pane = false;
    std::span<const DestinationId> shown_ids;
    bool focused = false;
};

// A click on a row as the rows pass sees it.
struct RowClick {
    bool clicked = false;       // primary click or keyboard activation of the row
    bool uses_pointer = false;  // a control of the row took the click or a drag
};

class DestinationDictionaryEditor {
public:
    // Restores the collapsed groups, registers the messenger, splits at 0.45.
    static DestinationDictionaryEditor new_with_settings(ModelHandle model, SettingsHandle settings,
                                                         MsgDispatcher& dispatcher);

    // One frame in the dock's pane or the floating window; the destinations whose drag
    // out of a table started in that frame (none: no drag started), which the host hands
    // to the dock's destination drag.
    std::optional<std::vector<DestinationId>> show_pane_ui(Context& ctx);
    std::optional<std::vector<DestinationId>> show_window(Context& ctx, bool& open);
    // The per-frame driver; only the two hosts call it.
    void show_ui(Context& ctx, KeyboardScope scope, bool is_pane);

    // Identity of a surface or table: ("destination_dictionary_window", model identity)
    // salted with (host label, purpose).
    [[nodiscard]] Id widget_id(std::string_view purpose) const;
    // The window's identity (no host salt).
    [[nodiscard]] Id window_id() const;

    // --- Bus ------------------------------------------------------------------------------
    // Takes every waiting message and acts on the three the editor follows.
    void drain_messages();
    // Takes the import loader's result, when there is one.
    void poll_import_loader();

    // --- Collapsed groups, kept in the settings ----------------------------------------------
    [[nodiscard]] std::set<DestinationGroupId> existing_group_ids() const;
    // Prunes `collapsed_groups`; writes the sorted id texts and announces the change only
    // when they differ from the stored list.
    void persist_collapsed_group_nodes();

    // --- Frame steps (public for the tests) ---------------------------------------------------
    // The frame's filter signature step: a change empties the filtered-view collapsed set.
    void apply_filter_signature();
    // The view data under one short read lock; a cut tree is logged once per dictionary change.
    [[nodiscard]] ViewData collect_view_data(bool is_pane);
    // Repairs both selections against this frame's rows and returns the shown destination rows.
    [[nodiscard]] std::vector<DestinationRow> repair_selection(const ViewData& data);
    // The first width fit, while every width is still its default: the visible columns
    // grow in proportion to fill the available width. What the tables add around their
    // columns is taken off first: `column_chrome` per column (cell padding and border),
    // `table_chrome` once (the surface's padding and the scroll bar), so the columns fit
    // the width exactly instead of overflowing it.
    void fit_initial_widths(float available_width, bool is_pane, float column_chrome = 0.0f,
                            float table_chrome = 0.0f);
    // Level options of the toolbar: destinations' non-blank codes and groups' connected codes.
    [[nodiscard]] std::vector<std::string> level_options() const;

    // --- Selection and navigation -------------------------------------------------------------
    void apply_group_tree_row_selection(Context& ctx, std::size_t row, std::span<const GroupTreeSelection> keys,
                                        RowClick click, bool focused_at_frame_start);
    void apply_destination_row_selection(Context& ctx, std::size_t row, std::span<const DestinationId> ids,
                                         RowClick click, bool focused_at_frame_start);
    // The click rules with the modifiers given (no keyboard scope change).
    void click_group_row(std::size_t row, std::span<const GroupTreeSelection> keys, Modifiers modifiers,
                         bool focused_at_frame_start);
    void click_destination_row(std::size_t row, std::span<const DestinationId> ids, Modifiers modifiers,
                               bool focused_at_frame_start);
    void select_group_and_scroll(DestinationGroupId group);
    void select_destination_and_scroll(DestinationId destination);
    void navigate_bucket_selection_by_arrow(int delta, bool extend, std::span<const GroupTreeSelection> group_keys,
                                            std::span<const DestinationId> destination_ids);
    // Pulse lists and the inspector message for one clicked node.
    void follow_single_node(const std::optional<DestinationNodeRef>& node);

    // --- Context ids and drag payloads -------------------------------------------------------
    [[nodiscard]] std::vector<DestinationGroupId> group_ids_for_context(const GroupTreeSelection& clicked) const;
    [[nodiscard]] std::vector<DestinationId> destination_ids_for_context(DestinationId clicked) const;
    [[nodiscard]] std::vector<DestinationId> destination_drag_payload_for_row(
        DestinationId clicked, std::span<const DestinationId> shown_ids) const;
    [[nodiscard]] std::vector<DestinationId> destination_drag_payload_for_groups(DestinationGroupId clicked) const;
    [[nodiscard]] std::set<DestinationId> destination_ids_for_group_subtree(DestinationGroupId group) const;

    // --- Recursive collapse and expand ---------------------------------------------------------
    [[nodiscard]] std::set<DestinationGroupId> group_subtree_ids(std::span<const DestinationGroupId> groups) const;
    // (collapse enabled, expand enabled) against the persistent / filtered-view set.
    [[nodiscard]] std::pair<bool, bool> group_subtree_collapse_actions_enabled(
        std::span<const DestinationGroupId> groups) const;
    [[nodiscard]] std::pair<bool, bool> group_subtree_filter_collapse_actions_enabled(
        std::span<const DestinationGroupId> groups) const;
    void set_group_subtrees_collapsed_and_select_context(std::span<const DestinationGroupId> groups, bool collapsed);
    void set_group_subtrees_filter_collapsed_and_select_context(std::span<const DestinationGroupId> groups,
                                                                bool collapsed);
    void select_context_groups(std::vector<DestinationGroupId> groups);

    // --- Delete requests, unbind, detach and grouping (delete_requests.cpp) ------------------
    // A delete that unbinds a target point or detaches a manual message waits in
    // `delete_guard` (replacing a pending one); any other runs at once. Ids that no longer
    // exist drop out; a request left with none does nothing.
    void request_delete_destinations(std::vector<DestinationId> ids);
    void request_delete_groups(std::vector<DestinationGroupId> ids, GroupDeleteScope scope);
    // The selected destinations and the selected groups with their members.
    void request_delete_selected_mixed();
    void request_delete_selected_groups();
    void request_delete_selected_destinations();
    void execute_unbind_for_destinations(std::vector<DestinationId> ids);
    void execute_unbind_for_groups(std::vector<DestinationGroupId> ids);
    void execute_detach_for_destinations(std::vector<DestinationId> ids);
    void execute_detach_for_groups(std::vector<DestinationGroupId> ids, GroupDeleteScope scope);
    // A new group of the destinations, or the selection of the group that already has
    // exactly these members (with an information notice).
    void execute_create_group_for_destinations(std::vector<DestinationId> ids);
    // Deleted destinations and groups leave the selections; the root row comes back when
    // no group row is left.
    void apply_post_delete_selection(const dictionary_edits::DestinationSelectionImpact& impact);

    // --- Dialogs (props_editor_dialog.cpp, delete_requests.cpp, import hooks) ----------------
    // Opens the properties dialog for `input`, replacing an open one; none is opened when
    // every id of the input is gone.
    void open_destination_props_editor(DestinationPropsEditorInput input);
    void show_destination_props_editor_dialog(Context& ctx);
    void show_delete_guard_dialog(Context& ctx);
    void show_import_dialog(Context& ctx);
    // Shows the open panel for a CSV file or a ZIP bundle; the loader's result opens the
    // import dialog in a later frame.
    void start_destination_import(Context& ctx);

    // --- Toolbar exports (dictionary_export.cpp) ----------------------------------------------
    // The dictionary's CSV files, or their empty templates, as a ZIP archive through the
    // save panel; failures are logged.
    void export_csv_bundle(Context& ctx);
    void export_csv_template(Context& ctx);

    // --- Shortcuts -----------------------------------------------------------------------------
    void handle_shortcuts(Context& ctx, bool is_pane, std::span<const GroupTreeSelection> group_keys,
                          std::span<const DestinationId> destination_ids);

    DestinationDictionaryEditorState state;
    Messenger messenger;
    std::vector<PathPointId> pending_target_point_pulses;
    std::vector<SignKey> pending_sign_pulses;
    // Set by the rows when a drag starts on them; the frame's host gets it from
    // `show_pane_ui` or `show_window`, which leave none.
    std::optional<std::vector<DestinationId>> pending_destination_drag;
    ModelHandle model;
    SettingsHandle settings;
    std::string_view host_label = "window";
    // A cut group tree was logged since the dictionary last changed.
    bool tree_cut_logged = false;
    // The frames' repaint request (a build off the frame asks for the frame that shows it).
    std::shared_ptr<Repaint> repaint;

    // What the rows are built from: the model's part (the dictionary, by its revision,
    // and the labels beside it) and the view's inputs.
    struct ViewInputs {
        std::uint64_t dictionary_revision = 0;
        std::uint64_t labels_version = 0;          // which labels (compared instead of them)
        std::shared_ptr<const ViewLabels> labels;  // those labels
        bool is_pane = false;
        DestinationDictionaryFilterSignature signature;
        std::string search_text;
        std::set<DestinationGroupId> collapsed_groups;
        std::set<DestinationGroupId> filter_collapsed_groups;
        bool operator==(const ViewInputs& other) const;
    };
    // Rows built off the frame, with what they were built from (the dictionary's
    // revision as the build read it).
    struct BuiltViewData {
        ViewInputs inputs;
        ViewData data;
        std::vector<std::string> level_options;
    };
    // What the frames built from the model and the view's inputs, kept while neither
    // changes. The model's part is taken again when the model's revision moves: the
    // dictionary's revision (every change of the dictionary gives it a new one) and the
    // labels beside it (`ViewLabels`: the bound targets made again only when the path
    // network changed, the attached messages only when the manual messages with a source
    // or the id codes of their signs changed, `KeptAttachedLabels`), so an edit of signs
    // or paths that leaves both alone rebuilds no row. The rows of a large
    // dictionary (`background_build_records`) are built off the frame: the frames show
    // the rows they had (none at first) until the new ones arrive.
    struct FrameCache {
        std::optional<std::uint64_t> revision;  // the model's revision the model's part was taken at; none: nothing built
        std::uint64_t dictionary_revision = 0;
        std::uint64_t paths_revision = 0;
        std::shared_ptr<const ViewLabels> labels;
        std::uint64_t labels_version = 0;  // moves whenever `labels` differ from the ones before
        KeptAttachedLabels attached;       // the attached part of `labels`, with what it was made of
        bool dictionary_large = false;
        std::optional<ViewInputs> built;      // what `data` was built from
        std::optional<ViewInputs> requested;  // what the build off the frame was asked for
        ViewData data;
        std::vector<std::string> level_options;
        bool dictionary_not_empty = false;
        // With the kept index checks on: the dictionary at `dictionary_revision`, so that
        // a change that skipped the revision stops the program.
        std::shared_ptr<const lib_model::dest_dict::model::DestinationDictionary> checked_dictionary;
        // The destination rows of `shown_for`, valid while `shown_valid`.
        bool shown_valid = false;
        std::set<GroupTreeSelection> shown_for;
        std::vector<DestinationRow> shown;
        std::vector<DestinationId> shown_ids;  // sorted
        // In row order, made with `shown`: the shown rows' ids and the group rows' nodes.
        std::vector<DestinationId> shown_ids_in_order;
        std::vector<GroupTreeSelection> group_nodes;
    };
    // The model's part at the model's current revision: the dictionary's revision and
    // not-empty flag, the labels, and (for a dictionary built in the frame) the level
    // options; a finished build off the frame is taken first.
    void refresh_model_snapshot();
    // The view data for this frame's inputs (rebuilt only when they or the model's part
    // changed; for a large dictionary, the rows last built while new ones are built).
    [[nodiscard]] const ViewData& cached_view_data(bool is_pane);
    // `repair_selection` over the cached rows; the shown rows stay cached until the view
    // data or the group selection changes.
    [[nodiscard]] const std::vector<DestinationRow>& repair_selection_cached();
    // Logs a cut group tree once per dictionary change.
    void log_cut_group_tree(const ViewData& data);
    FrameCache frame_cache;
    lib_utils::LatestBuild<BuiltViewData> view_data_builds;
    // A dictionary of at least this many records (destinations, groups and membership
    // rows together) has its rows built off the frame.
    std::size_t background_build_records = kBackgroundViewDataRecords;

private:
    DestinationDictionaryEditor(ModelHandle model, SettingsHandle settings, Messenger messenger);
    void show_content_frame(Context& ctx, KeyboardScope scope, bool is_pane);
};

// The stored list turned back into a set: texts that parse as group ids of existing
// groups, the rest skipped.
[[nodiscard]] std::set<DestinationGroupId> restored_collapsed_group_nodes(const ModelHandle& model,
                                                                        const SettingsHandle& settings);
void prune_collapsed_group_nodes_to_existing_groups(std::set<DestinationGroupId>& set,
                                                    const std::set<DestinationGroupId>& existing);

}  // namespace lib_gui::editors::dest_dict_editor
