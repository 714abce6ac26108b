/*
 * Builds the group tree as a flat list of rows from the parent-to-children map and the dictionary.
 * `build_group_tree_rows` puts a root row first, finds the groups that are nobody's child and
 * hands each to one `Walk`, which appends rows depth first to the shared output. A row is pushed
 * when its group is entered and settled when the group is left, since by then its descendants'
 * rows sit right behind it. A second pass starts from groups the top-level ones do not lead to.
 * The same `Walk` serves both passes, so visit budget and cut flag span the whole tree.
 */
#include "lib_gui/editors/dest_dict_editor/group_tree_rows.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "lib_gui/editors/dest_dict_editor/membership_labels.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

// A group row's own values (depth and tree flags are the walk's).
GroupRow group_row_values(const lib_model::dest_dict::model::DestinationGroup& group,
                          const MembershipLabels& memberships, const ViewLabels& labels) {
    GroupRow row;
    row.group_id = group.id;
    row.msg = group.msg;
    row.msg_1 = group.msg_1;
    row.msg_2 = group.msg_2;
    row.connected_level_codes = memberships.codes(group.id);
    row.attached_message_labels = labels.attached_to(DestinationNodeRef::group(group.id));
    row.signing_distance_m = group.signing_distance_m;
    row.expand_distance_m = group.expand_distance_m;
    row.weight = group.weight;
    row.is_active = group.is_active;
    row.expand_on_ambiguity_override = group.expand_on_ambiguity_override;
    return row;
}

// Where the walk's rows take their values: the dictionary's groups, each copied once
// when first met.
class GroupValues {
public:
    GroupValues(const lib_model::dest_dict::model::DestinationDictionary& dictionary,
                const MembershipLabels& memberships, const ViewLabels& labels)
        : dictionary_(dictionary), memberships_(memberships), labels_(labels) {}

    // The group's values, or nullptr when the dictionary has no such group.
    const GroupRow* find(DestinationGroupId id) {
        if (const auto it = values_.find(id); it != values_.end()) return &it->second;
        const auto* group = dictionary_.find_group(id);
        if (group == nullptr) return nullptr;
        // The pointer stays valid while later groups are added, because inserting into the map
        // does not move its elements.
        return &values_.emplace(id, group_row_values(*group, memberships_, labels_)).first->second;
    }

private:
    const lib_model::dest_dict::model::DestinationDictionary& dictionary_;
    const MembershipLabels& memberships_;
    const ViewLabels& labels_;
    std::unordered_map<DestinationGroupId, GroupRow> values_;  // node-based: found rows stay put
};

// One group on the walk's stack.
struct Frame {
    DestinationGroupId group;
    std::uint32_t depth = 0;
    std::size_t row_at = 0;      // where its row sits in the output
    std::size_t next_child = 0;  // the next child to visit
    // True in the filtered view even for a collapsed group, whose descendants must still be
    // searched for matches.
    bool visits_children = false;
    bool matches = false;
    // Points into the children map, which must outlive the walk; null when the group has no entry
    // there.
    const std::vector<DestinationGroupId>* kids = nullptr;
};

// Depth-first walk over an explicit stack. `enter` pushes a frame and its row, `leave` pops the
// frame and decides what stays of the row and those behind it. `path_` holds just the groups now
// on the stack, so a group may appear again under another parent but not below itself.
class Walk {
public:
    Walk(const GroupChildrenMap& children, GroupValues& values, std::size_t group_count, const GroupTreeInputs& inputs,
         std::vector<GroupRow>& rows)
        : children_(children),
          values_(values),
          state_(*inputs.state),
          is_pane_(inputs.is_pane),
          filtered_(reveals_group_paths(state_)),
          query_(normalized_query(state_.search_text)),
          budget_(group_tree_visit_budget(group_count)),
          rows_(rows) {}

    bool cut() const { return cut_; }

    // The rows of `top` and its shown descendants, appended to the output.
    void append(DestinationGroupId top) {
        if (!enter(top, 0)) return;
        while (!stack_.empty()) {
            // This reference is valid only until `enter` pushes, which may reallocate the stack.
            // The child index and depth are therefore taken from the frame before that call.
            Frame& frame = stack_.back();
            if (frame.visits_children && frame.kids != nullptr && frame.next_child < frame.kids->size()) {
                const DestinationGroupId child = (*frame.kids)[frame.next_child++];
                const std::uint32_t depth = frame.depth + 1;
                // With a limit of 64 the deepest row has depth 63. The child index has already
                // moved on, so the loop runs through the remaining children and then leaves the
                // group.
                if (depth >= kMaxGroupTreeDepth) {
                    cut_ = true;
                    continue;
                }
                (void)enter(child, depth);
                continue;
            }
            leave();
        }
    }

private:
    // Pushes the group (its row placed at the output's end); false when it is not entered.
    bool enter(DestinationGroupId group, std::uint32_t depth) {
        // The count runs across all top-level groups: 10 groups allow 1024 + 4 * 10 = 1064 visits
        // for the whole tree.
        if (visits_ >= budget_) {
            cut_ = true;
            return false;
        }
        if (!path_.insert(group).second) return false;  // its own ancestor: the cycle ends here
        ++visits_;
        const GroupRow* copied = values_.find(group);
        if (copied == nullptr) {
            // No frame is pushed for this group, so no `leave` will take it off the path; it has
            // to go here.
            path_.erase(group);
            return false;
        }
        GroupRow row = *copied;
        row.group_id = group;
        row.depth = depth;
        const auto kids = children_.find(group);
        row.has_children = kids != children_.end() && !kids->second.empty();
        row.is_expanded = !state_.collapsed_groups.contains(group);
        row.in_filtered_view = filtered_;
        row.filter_collapsed = filtered_ && state_.filter_collapsed_groups.contains(group);
        // Judges the group's own values only. Whether a descendant matches is not known until
        // `leave`.
        row.matches_filters = group_row_matches_filters(row, state_, query_, is_pane_);
        Frame frame{group, depth, rows_.size(), 0, filtered_ || row.is_expanded, row.matches_filters,
                    kids == children_.end() ? nullptr : &kids->second};
        rows_.push_back(std::move(row));
        stack_.push_back(frame);
        return true;
    }

    // Settles the top frame's row: kept with its children, kept alone, or dropped.
    void leave() {
        // Copied, because popping the stack destroys the frame that is still needed below.
        const Frame frame = stack_.back();
        stack_.pop_back();
        path_.erase(frame.group);
        // Descendants that were dropped have already removed their rows, so anything left behind
        // this row was kept. With the row at 5 and 9 rows in all, three child rows remain.
        const bool has_child_rows = rows_.size() > frame.row_at + 1;
        GroupRow& row = rows_[frame.row_at];
        row.has_matching_descendants = has_child_rows;
        row.shows_children = frame.visits_children && !row.filter_collapsed && (row.is_expanded || has_child_rows);
        if (!has_child_rows && !frame.matches) {
            rows_.resize(frame.row_at);
            return;
        }
        // A filter-collapsed group is walked first, so that matches below it are known, and only
        // then loses its descendants' rows. Its own row still counts for its parent.
        if (!frame.visits_children || row.filter_collapsed) rows_.resize(frame.row_at + 1);
    }

    const GroupChildrenMap& children_;
    GroupValues& values_;
    const DestinationDictionaryEditorState& state_;
    bool is_pane_;
    bool filtered_;
    std::string query_;
    std::size_t budget_;
    std::size_t visits_ = 0;
    bool cut_ = false;
    std::vector<GroupRow>& rows_;
    std::vector<Frame> stack_;
    std::unordered_set<DestinationGroupId> path_;
};

}  // namespace

void collect_group_subtree_ids(DestinationGroupId group, const GroupChildrenMap& children,
                               std::set<DestinationGroupId>& reached) {
    std::vector<DestinationGroupId> pending{group};
    while (!pending.empty()) {
        const DestinationGroupId next = pending.back();
        pending.pop_back();
        // A group already reached is not expanded again, which ends cycles and keeps shared
        // sub-trees from being walked twice.
        if (!reached.insert(next).second) continue;
        const auto kids = children.find(next);
        if (kids == children.end()) continue;
        // Reversed, so the children are taken in list order.
        for (auto it = kids->second.rbegin(); it != kids->second.rend(); ++it) pending.push_back(*it);
    }
}

// Tests run in turn and the first failure decides: state filters, Find text, then level filter.
bool group_row_matches_filters(const GroupRow& row, const DestinationDictionaryEditorState& state,
                               std::string_view query, bool is_pane) {
    if (!passes_state_filters(state, row.is_active, !row.attached_message_labels.empty())) return false;
    std::string level_text;
    // The codes are joined with spaces into one text, so the Find text is matched against them
    // along with the messages.
    for (const auto& code : row.connected_level_codes) {
        if (!level_text.empty()) level_text += ' ';
        level_text += code;
    }
    // In a pane the second and third messages are passed as null, so they take no part in the
    // search.
    const MessageAtom* msg_1 = !is_pane && row.msg_1 ? &*row.msg_1 : nullptr;
    const MessageAtom* msg_2 = !is_pane && row.msg_2 ? &*row.msg_2 : nullptr;
    if (!message_rows_match_query(query, row.msg, msg_1, msg_2, level_text)) return false;
    if (!state.level_filter.empty()) {
        // One listed code is enough. A group without codes fails as soon as a level filter is set.
        return std::ranges::any_of(row.connected_level_codes,
                                   [&](const std::string& code) { return state.level_filter.contains(code); });
    }
    return true;
}

GroupTreeRows build_group_tree_rows(const GroupChildrenMap& children,
                                    const lib_model::dest_dict::model::DestinationDictionary& dictionary,
                                    const MembershipLabels& memberships, const ViewLabels& labels,
                                    const GroupTreeInputs& inputs) {
    GroupTreeRows out;
    GroupRow root;
    // The root row has no group id; its children are the destination rows that pass, not the
    // groups.
    root.has_children = inputs.passing_destination_rows != 0;
    out.rows.push_back(std::move(root));

    std::unordered_set<DestinationGroupId> child_set;
    for (const auto& [parent, kids] : children) child_set.insert(kids.begin(), kids.end());

    // Top-level groups by sort key bytes, then id bytes.
    struct Top {
        std::string key;
        DestinationGroupId id;
    };
    std::vector<Top> tops;
    for (const auto& [id, group] : dictionary.iter_groups()) {
        // A group listed as a child anywhere is not top-level, even if it is also in a cycle.
        if (!child_set.contains(id)) tops.push_back({group.sort_key(), id});
    }
    std::ranges::stable_sort(tops,
                             [](const Top& a, const Top& b) { return std::tie(a.key, a.id) < std::tie(b.key, b.id); });

    // Gathered from the hierarchy alone, not from the rows, so a group hidden below a collapsed
    // parent is not mistaken for one that only a cycle leads to.
    std::set<DestinationGroupId> reached;
    for (const auto& top : tops) collect_group_subtree_ids(top.id, children, reached);

    GroupValues values(dictionary, memberships, labels);
    Walk walk(children, values, dictionary.iter_groups().size(), inputs, out.rows);
    for (const auto& top : tops) walk.append(top.id);

    // Groups reachable only through a cycle, in the dictionary's fixed order.
    std::set<DestinationGroupId> covered;
    for (const auto& [group, record] : dictionary.iter_groups()) {
        // For a cycle A to B to A, the one met first, say A, becomes a top row with B below it. B
        // is then covered and does not start a second tree.
        if (reached.contains(group) || covered.contains(group)) continue;
        collect_group_subtree_ids(group, children, covered);
        walk.append(group);
    }
    out.cut = walk.cut();
    return out;
}

}  // namespace lib_gui::editors::dest_dict_editor
