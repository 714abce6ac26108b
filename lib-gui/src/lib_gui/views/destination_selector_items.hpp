#pragma once
// The destination selector's rows and the decisions behind them, without drawing:
// the candidate items of a model (every destination, then every group, sorted), the
// filter a caller puts on them, the test that decides whether an item is offered,
// the button's text and what a click on a row does to the pick.
//
// Items are built under the model read lock the caller holds. `SelectorItemsCache`
// keeps them for one model handle while its revision has not moved, so a selector
// that stays open does not rebuild and sort the whole dictionary every frame.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui::views {

using lib_model::LevelKey;
using lib_model::dest_dict::model::DestinationNodeRef;

// One candidate row.
struct DestinationSelectorItem {
    // Destination: its own level key (none when it has none); group: the level keys
    // of its recorded members.
    std::vector<LevelKey> level_keys;
    // The main message's text, or the node's id text when that is absent or empty.
    std::string label;
    std::string msg_1_text;
    std::string msg_2_text;
    std::string sort_key;
    // Destination: the code of its level (its stored code when the level is gone or it
    // has no key); group: the one level code its members share.
    std::optional<std::string> level_label;
    DestinationNodeRef node;
    bool is_group = false;
    bool has_bound_target = false;
    bool is_active = true;
    // The lower-case forms of `label`, `msg_1_text` and `msg_2_text`, made once for
    // sorting and searching.
    std::string label_lower;
    std::string msg_1_lower;
    std::string msg_2_lower;
};

enum class DestinationSelectorKindFilter : std::uint8_t { Any, DestinationsOnly, GroupsOnly };
enum class DestinationSelectorBindingFilter : std::uint8_t { Any, BoundOnly, UnboundOnly };
enum class DestinationSelectorActivityFilter : std::uint8_t { Any, ActiveOnly, InactiveOnly };

// What a caller lets the list offer.
struct DestinationSelectorFilter {
    // When set, only nodes whose `level_keys` hold it.
    std::optional<LevelKey> level;
    DestinationSelectorKindFilter kind = DestinationSelectorKindFilter::Any;
    DestinationSelectorBindingFilter binding = DestinationSelectorBindingFilter::Any;
    DestinationSelectorActivityFilter activity = DestinationSelectorActivityFilter::Any;

    bool operator==(const DestinationSelectorFilter&) const = default;
};

using ExcludedNodes = std::unordered_set<DestinationNodeRef>;

// Every destination (in map order), then every group (in map order), sorted stably
// by sort key (bytes, a proper prefix first), then by the lower-case label (bytes).
// The caller holds the model read lock.
[[nodiscard]] std::vector<DestinationSelectorItem> collect_selector_items(const lib_model::model::Model& model);

// The search text as it is compared: trimmed of white space at both ends and in
// lower case.
[[nodiscard]] std::string normalized_search(std::string_view text);

// Whether `item` is offered: the current pick always is (when it matches the search);
// otherwise exclusions, kind, level, binding and activity reject it; then the
// normalised search must occur in the lower-case label, first or second message.
[[nodiscard]] bool selector_item_offered(const DestinationSelectorItem& item,
                                         const std::optional<DestinationNodeRef>& pick,
                                         const DestinationSelectorFilter& filter, const ExcludedNodes* excluded,
                                         std::string_view normalized);

// The indices of the offered items, in the items' order.
[[nodiscard]] std::vector<std::size_t> offered_items(std::span<const DestinationSelectorItem> items,
                                                     const std::optional<DestinationNodeRef>& pick,
                                                     const DestinationSelectorFilter& filter,
                                                     const ExcludedNodes* excluded, std::string_view search);

// The label of the item whose node is the pick, searched among all items; the
// placeholder when there is no pick or no such item.
[[nodiscard]] std::string button_text(std::span<const DestinationSelectorItem> items,
                                      const std::optional<DestinationNodeRef>& pick, std::string_view placeholder);

// A click on the row of `clicked`: the pick becomes it; true when that changed it.
bool pick_row(std::optional<DestinationNodeRef>& pick, const DestinationNodeRef& clicked);

// The items of one model handle, rebuilt only when another handle is passed or the
// handle's revision moved since they were built.
class SelectorItemsCache {
public:
    // The items of `model` now; takes the read lock only to rebuild them.
    const std::vector<DestinationSelectorItem>& items(const lib_utils::Shared<lib_model::model::Model>& model);

private:
    lib_utils::Shared<lib_model::model::Model>::Weak source_;
    bool built_ = false;
    std::uint64_t revision_ = 0;
    std::vector<DestinationSelectorItem> items_;
};

}  // namespace lib_gui::views
