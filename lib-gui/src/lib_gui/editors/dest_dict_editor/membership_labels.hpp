#pragma once
// The membership answers the dictionary editor's rows need, from one pass over the
// membership rows: each destination's recorded groups in listing order (by the group's
// sort key, then id) and each group's connected level codes. Only the groups' sort keys
// are worked out.

#include <string>
#include <unordered_map>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/view_data.hpp"

namespace lib_gui::editors::dest_dict_editor {

struct MembershipLabels {
    std::unordered_map<DestinationId, std::vector<DestinationGroupId>> groups_of;
    std::unordered_map<DestinationGroupId, std::vector<std::string>> level_codes;

    explicit MembershipLabels(const lib_model::dest_dict::model::DestinationDictionary& dictionary);

    [[nodiscard]] std::vector<std::string> codes(DestinationGroupId group) const;
};

}  // namespace lib_gui::editors::dest_dict_editor
