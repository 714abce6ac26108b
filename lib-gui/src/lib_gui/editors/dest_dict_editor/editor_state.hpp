#pragma once
// The dictionary editor's view state: one record per editor (the dock pane's and the
// floating window's), owned by the editor and touched on the main thread only. It holds
// the selections of both tables and their Shift anchors, the two collapsed sets (the
// persistent one, kept in the settings, and the filtered-view one, never stored), the
// toolbar's filters and Find text, the column widths both tables share, the split
// between the tables, the pending scroll requests and the open dialogs (the delete
// guard, the properties dialog and the import dialog, each present while it is open).
//
// `GroupTreeSelection` names one selectable row of the group tree: the root row ("All
// destinations") or a group. The group selection is never empty after an operation:
// every path that would empty it puts `Root` back and clears the group anchor.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/delete_guard.hpp"
#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::editors::dest_dict_editor {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;

// One selectable row of the group tree; ordered and hashed by variant, then id.
struct GroupTreeSelection {
    struct Root {
        auto operator<=>(const Root&) const = default;
        bool operator==(const Root&) const = default;
    };
    struct Group {
        DestinationGroupId id;
        auto operator<=>(const Group&) const = default;
        bool operator==(const Group&) const = default;
    };
    using Kind = std::variant<Root, Group>;
    Kind kind;

    static GroupTreeSelection root() { return {Root{}}; }
    static GroupTreeSelection group(DestinationGroupId id) { return {Group{id}}; }
    OVX_VARIANT_HOLDER(kind)
    // The group's id; none for the root row.
    [[nodiscard]] std::optional<DestinationGroupId> group_id() const {
        if (const auto* g = get_if<Group>()) return g->id;
        return std::nullopt;
    }
    auto operator<=>(const GroupTreeSelection&) const = default;
    bool operator==(const GroupTreeSelection&) const = default;
};

// The toolbar's three filters, their states in cycling order.
enum class ActivityFilter : std::uint8_t { Active, Inactive, All };
enum class AttachedFilter : std::uint8_t { All, Attached, Detached };
enum class BoundedFilter : std::uint8_t { All, Bound, Unbound };

// Every filter input as applied: a change empties the filtered-view collapsed set.
struct DestinationDictionaryFilterSignature {
    std::string search;               // trimmed and lower-cased
    std::vector<std::string> levels;  // byte order
    ActivityFilter activity = ActivityFilter::All;
    AttachedFilter attached = AttachedFilter::All;
    BoundedFilter bounded = BoundedFilter::All;
    bool operator==(const DestinationDictionaryFilterSignature&) const = default;
};

// The table that receives Command+A, Delete and the arrow keys.
enum class ActiveBucket : std::uint8_t { None, Groups, Destinations };

// Columns 0 to 9: main message, level, message 1, message 2, weight, signing distance,
// expand threshold, expand on ambiguity, active, and one neither table shows.
inline constexpr std::size_t kColumnCount = 10;
using ColumnWidths = std::array<float, kColumnCount>;
inline constexpr ColumnWidths kDefaultColumnWidths = {280.0f, 84.0f, 116.0f, 116.0f, 72.0f,
                                                      118.0f, 118.0f, 126.0f, 66.0f, 92.0f};
// The widest content the cells of each column drew, across both tables: `current` for
// the frame being drawn so far, `last` for the frame drawn before it. Each cell measures
// itself, so a cell placed in the middle of its column or against its right edge counts
// the width of what it drew, not the room beside it. Only the record: table_chrome
// notes and reads it.
struct ColumnContentWidths {
    ColumnWidths current{};
    ColumnWidths last{};
    std::uint64_t frame = 0;  // the frame `current` belongs to

    // Notes `width` for `column` in frame `frame_nr`; the first note of a new frame
    // makes the one before it `last`.
    void note(std::uint64_t frame_nr, std::size_t column, float width);
    // The widths of the last frame before `frame_nr` in which a cell was drawn (zero
    // before any).
    [[nodiscard]] const ColumnWidths& before(std::uint64_t frame_nr) const {
        return frame == frame_nr ? last : current;
    }
};

// The split a new editor starts with (the record's own default is 0).
inline constexpr float kInitialSplitFraction = 0.45f;

// The import's loader result and open dialog are those of dictionary_import.hpp and
// import_dialog.hpp.
using DestinationImportLoaderResult = DestinationImportLoadResult;

struct DestinationDictionaryEditorState {
    std::optional<std::size_t> group_anchor_row;
    std::optional<std::size_t> destination_anchor_row;
    std::optional<lib_utils::Receiver<DestinationImportLoaderResult>> import_loader;
    std::optional<DestinationImportDialogState> import_dialog;
    std::string search_text;
    DestinationDictionaryFilterSignature last_filter_signature;
    std::optional<DestinationPropsEditorState> props_editor;
    std::optional<DestinationDeleteGuardState> delete_guard;
    std::set<std::string> level_filter;
    std::set<DestinationGroupId> filter_collapsed_groups;
    std::set<GroupTreeSelection> group_tree_selection{GroupTreeSelection::root()};
    std::set<DestinationId> destination_selection;
    std::set<DestinationGroupId> collapsed_groups;
    std::uint64_t last_frame_nr = 0;  // 0: never drawn
    ColumnWidths column_widths = kDefaultColumnWidths;
    ColumnWidths group_table_resize_drags{};
    ColumnWidths destination_table_resize_drags{};
    ColumnContentWidths column_content;
    float split_fraction = 0.0f;
    bool selection_focused = true;
    bool group_table_needs_reset = false;
    bool destination_table_needs_reset = false;
    std::optional<DestinationGroupId> scroll_to_group;
    std::optional<DestinationId> scroll_to_destination;
    ActivityFilter activity_filter = ActivityFilter::All;
    AttachedFilter attached_filter = AttachedFilter::All;
    BoundedFilter bounded_filter = BoundedFilter::All;
    ActiveBucket active_bucket = ActiveBucket::None;
    views::KeyboardScope keyboard_scope{views::KeyboardScope::DestinationDictionaryPane{}};

    // Only the root row is selected.
    [[nodiscard]] bool group_selection_is_root_only() const {
        return group_tree_selection.size() == 1 && group_tree_selection.begin()->is<GroupTreeSelection::Root>();
    }
    [[nodiscard]] bool group_selection_contains_root() const {
        return group_tree_selection.contains(GroupTreeSelection::root());
    }
    // The selected groups' ids, in id order.
    [[nodiscard]] std::vector<DestinationGroupId> selected_group_ids() const;
    // An empty group selection becomes the root row alone, with no anchor.
    void ensure_group_selection();
};

}  // namespace lib_gui::editors::dest_dict_editor

template <>
struct std::hash<lib_gui::editors::dest_dict_editor::GroupTreeSelection> {
    std::size_t operator()(const lib_gui::editors::dest_dict_editor::GroupTreeSelection& s) const noexcept {
        const auto id = s.group_id();
        return id ? std::hash<lib_model::DestinationGroupId>{}(*id) : 0x9e3779b9u;
    }
};
