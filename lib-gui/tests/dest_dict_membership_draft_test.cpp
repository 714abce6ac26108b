// The properties dialog's membership draft: pending additions and removals, their
// undo, the changes handed to Apply, and the rows of the membership list.

#include <gtest/gtest.h>

#include "lib_gui/editors/dest_dict_editor/membership_draft.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace dest_dict_membership_draft_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_gui::editors::dest_dict_editor;
using Change = DestinationGroupMembershipChange;

// Writes one line per change in the order changes() returned them, so comparing the result checks
// the order too. A change that is not an Add reads as "remove", and only the destination is named,
// not the group.
std::vector<std::string> described(const Dictionary& f, const std::vector<Change>& changes) {
    std::vector<std::string> out;
    for (const Change& c : changes) {
        out.push_back(std::string(c.is<Change::Add>() ? "add " : "remove ") + f.name(c.membership().dest_id));
    }
    return out;
}

// A draft for g1's dialog in which d1 is already a member and d2 and d3 are not. Members are
// initialised in declaration order before the constructor body runs, so g1 and d1 have their ids
// when existing is filled.
struct GroupDialog : Dictionary {
    DestinationGroupId g1 = group("g1", "Wing");
    DestinationId d1 = destination("d1", "Alpha");
    DestinationId d2 = destination("d2", "Beta");
    DestinationId d3 = destination("d3", "Gamma");
    MembershipDraftState draft;
    GroupDialog() { draft.existing = {{g1, d1}}; }
};

TEST(MembershipDraft, AddAndRemoveUndoEachOther) {
    struct Step {
        bool add;
        int destination;  // 1..3
    };
    // The steps run in order on one draft. An empty changes list also means has_changes() must be
    // false.
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<std::string> changes;
        std::vector<MembershipRowState> rows;  // d1, d2, d3
    };
    using S = MembershipRowState;
    // Adding what exists or removing what does not leaves no trace, and an opposite step cancels a
    // pending one. In the last case the steps touch d3, d1, d2, but the changes come out as d1,
    // d2, d3.
    const std::vector<Case> cases{
        {"add then remove a new one", {{true, 2}, {false, 2}}, {}, {S::Unchanged, S::Unchanged, S::Unchanged}},
        {"remove then add an existing one", {{false, 1}, {true, 1}}, {}, {S::Unchanged, S::Unchanged, S::Unchanged}},
        {"remove an existing one", {{false, 1}}, {"remove d1"}, {S::Removed, S::Unchanged, S::Unchanged}},
        {"add a new one, twice", {{true, 3}, {true, 3}}, {"add d3"}, {S::Unchanged, S::Unchanged, S::Added}},
        {"add an existing one, remove one that is not there", {{true, 1}, {false, 2}}, {},
         {S::Unchanged, S::Unchanged, S::Unchanged}},
        // Changes come by id, additions and removals interleaved.
        {"add d3, remove d1, add d2", {{true, 3}, {false, 1}, {true, 2}}, {"remove d1", "add d2", "add d3"},
         {S::Removed, S::Added, S::Added}},
    };
    for (const Case& c : cases) {
        // A fresh draft for each case, so no pending change carries over.
        GroupDialog f;
        const DestinationId ids[] = {f.d1, f.d2, f.d3};
        for (const Step& step : c.steps) {
            const DestinationGroupMembership m{f.g1, ids[step.destination - 1]};
            step.add ? f.draft.add(m) : f.draft.remove(m);
        }
        EXPECT_EQ(described(f, f.draft.changes()), c.changes) << c.name;
        EXPECT_EQ(f.draft.has_changes(), !c.changes.empty()) << c.name;
        // Rows are checked for untouched destinations as well, so a step that marks the wrong row
        // is caught.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.draft.row_state({f.g1, ids[i]}), c.rows[i]) << c.name << " d" << i + 1;
    }
}

TEST(MembershipDraft, RowsAreLabelledAndListedBySortText) {
    GroupDialog f;
    // The blanks around the level code must not reach the suffix: " B2 " is expected as "[B2]".
    const auto hall = f.destination("d4", "Hall");
    f.dictionary().destinations.at(hall).level_code = " B2 ";
    const auto blank = f.destination("d5", "  ");
    // Shares the text "Alpha" with d1. Both lose their level code below, because a differing
    // suffix would decide the order before the id could.
    const auto twin = f.destination("d6", "Alpha");
    f.dictionary().destinations.at(twin).level_code = std::nullopt;
    f.dictionary().destinations.at(f.d1).level_code = std::nullopt;
    f.draft.add({f.g1, hall});
    // An unordered set gives no order of its own, so the rows must be sorted before they are
    // compared.
    const std::unordered_set<DestinationId> candidates{f.d1, hall, blank, twin};
    auto rows = destination_rows_for_group(f.dictionary(), candidates, f.g1, f.draft);
    sort_destination_rows(rows);
    std::vector<std::string> shown;
    for (const auto& row : rows) {
        // The sort text is the label plus the level suffix where there is one; "-" stands for a
        // row without a suffix.
        shown.push_back(row.sort_text + " | " + row.label + " | " + row.level_suffix.value_or("-") + " | " +
                        f.name(row.membership.dest_id) + (row.state == MembershipRowState::Added ? " added" : ""));
    }
    // A blank main message is listed under the id's text; equal texts go by id.
    const std::string id_text = fmt::format("{}", blank);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         id_text + " [L0] | " + id_text + " | [L0] | d5",
                         "Alpha | Alpha | - | d1",
                         "Alpha | Alpha | - | d6",
                         "Hall [B2] | Hall | [B2] | d4 added",
                     }));

    // A destination's dialog lists groups, without a level; without a draft all unchanged.
    const auto g2 = f.group("g2", "Annex");
    const std::unordered_set<DestinationGroupId> groups{f.g1, g2};
    // The rows come from the candidate groups passed in, so both appear although no draft is
    // given.
    auto group_rows = group_rows_for_destination(f.dictionary(), groups, f.d1, std::nullopt);
    sort_group_rows(group_rows);
    ASSERT_EQ(group_rows.size(), 2u);
    EXPECT_EQ(group_rows[0].label, "Annex");
    // The pair keeps the group first and the destination second, also when the dialog belongs to
    // the destination.
    EXPECT_EQ(group_rows[0].membership, (DestinationGroupMembership{g2, f.d1}));
    EXPECT_EQ(group_rows[1].label, "Wing");
    for (const auto& row : group_rows) {
        EXPECT_EQ(row.state, MembershipRowState::Unchanged);
        EXPECT_FALSE(row.level_suffix);
    }
}

}  // namespace

}  // namespace dest_dict_membership_draft_test
