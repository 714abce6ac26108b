#pragma once
// The dictionary editor's layout below the toolbar: the group tree table on top, the
// destinations table below, a 3-point splitter between them that keeps each table at
// least 120 points high while the two share 240 points or more, and the destination
// subset bar heading the lower part. Also the subset bar's label and the status tags
// that row badges use.

#include <optional>
#include <string>
#include <span>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/response.hpp"


namespace lib_gui::editors::dest_dict_editor {

inline constexpr float kSplitterHeight = 3.0f;
inline constexpr float kMinBucketHeight = 120.0f;
inline constexpr float kMinSplitTotal = 240.0f;
// The buckets' padding on their left and right.
inline constexpr float kBucketPadding = 2.0f;

// The top part's height limits for a total (available height less the splitter).
struct SplitLimits {
    float min = 0.0f;
    float max = 0.0f;
};
[[nodiscard]] SplitLimits split_limits(float total);
// The top height for the stored fraction, clamped; the fraction written back.
struct Split {
    float top = 0.0f;
    float fraction = 0.0f;
};
[[nodiscard]] Split split_for_fraction(float fraction, float total);
// The split after a splitter drag of `dy` points.
[[nodiscard]] Split split_after_drag(float fraction, float total, float dy);

struct LayoutInputs {
    const std::vector<GroupRow>* group_rows = nullptr;
    bool focused = false;
    bool is_pane = false;
    const std::vector<DestinationRow>* shown_rows = nullptr;
    float area_width = 0.0f;
    float area_height = 0.0f;
    // The group rows' nodes and the shown rows' ids, in row order.
    std::span<const GroupTreeSelection> row_nodes;
    std::span<const DestinationId> shown_ids;
};
void show_layout(Context& ctx, DestinationDictionaryEditor& editor, const LayoutInputs& inputs);

// The height the layout asks of its host (the dock) for each table part, where the
// host has room: beyond the minimum, a header, a scroll bar and a few rows.
inline constexpr float kAskedBucketHeight = 150.0f;
inline constexpr float kLayoutAskedHeight = 2.0f * kAskedBucketHeight + kSplitterHeight;
// The height the layout had the last time it was drawn in the editor's current host
// (its pane or its window); none before that.
[[nodiscard]] std::optional<float> last_layout_height(Context& ctx, const DestinationDictionaryEditor& editor);

// What the subset bar says: "All destinations", the one group's name, or the count of
// selected groups with their names (sorted, one a line) as its hover text.
struct SubsetBarLabel {
    std::string label;
    std::string hover;  // empty: none
    bool show_reset = false;
};
[[nodiscard]] SubsetBarLabel subset_bar_label(Context& ctx, const DestinationDictionaryEditor& editor);
void show_destination_subset_bar(Context& ctx, DestinationDictionaryEditor& editor);

// A framed label in tone 0 (plain), 1 (selection tint) or 2 (warning).
Response show_status_tag_with_tone(Context& ctx, std::string_view label, std::string_view hint, int tone);
// The single-line width of `text` in the current font.
[[nodiscard]] float text_width(std::string_view text);

}  // namespace lib_gui::editors::dest_dict_editor
