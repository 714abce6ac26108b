#pragma once
// The membership section of the properties dialog, beside the fields of one destination
// ("Member of groups") or one group ("Member destinations"). Every row action and Add
// only change the dialog's membership draft; Apply writes it.
//
// What the section shows is worked out anew at every draw, under one read lock
// (`membership_section_view`): the rows of the current members and of every member the
// draft adds or removes, sorted by their text byte by byte, then by the listed id; the
// nodes the add selector leaves out (everything listed); and whether anything is left
// to add. Nodes gone from the dictionary get no row and are not offered.

#include <optional>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/membership_draft.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_gui/views/destination_selector_items.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

class DestinationDictionaryEditor;

struct MembershipSectionView {
    // A group's dialog (its member destinations), else a destination's (its groups).
    bool for_group = false;
    std::vector<MembershipListRow> rows;
    views::ExcludedNodes excluded;
    bool can_add = false;
};

// None for inputs other than one destination or one group.
[[nodiscard]] std::optional<MembershipSectionView> membership_section_view(const lib_model::model::Model& model,
                                                                           const DestinationPropsEditorState& state);

// A click on a row's button: Remove on an unchanged row, Undo on an added or removed
// one. Nothing without a draft.
void click_membership_row(DestinationPropsEditorState& state, const MembershipListRow& row);
// The node taken by Add, when the draft exists and the node is of the listed kind.
void add_membership_node(DestinationPropsEditorState& state, const DestinationNodeRef& node);

// The list block's height for the granted height: at least 160, less the add row, and
// the hint line's allowance when nothing can be added.
[[nodiscard]] float membership_list_height(float height, float interaction_height, float small_text_height,
                                           bool can_add);
// The rows area's height within a list block `list_height` high so that whole rows show.
[[nodiscard]] float membership_scroll_height(float list_height, float stroke_width, float body_text_height,
                                             float interaction_height);

// Draws the section in `height` points (the dialog's properties block height).
void show_destination_props_editor_membership_section(Context& ctx, DestinationDictionaryEditor& editor,
                                                      DestinationPropsEditorState& state, float height);

}  // namespace lib_gui::editors::dest_dict_editor
