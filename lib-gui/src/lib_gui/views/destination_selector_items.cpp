/*
 * Turns the model's destinations and groups into one sorted list of selector rows and decides
 * which of them to offer. `collect_selector_items` does the costly part, including the lower-case
 * forms used for searching, and `SelectorItemsCache` keeps its result until the model changes.
 * `offered_items` then applies the filter and the search to that list and answers with indices, so
 * no row is copied. The pick is held as a node and not as a position, so it survives a rebuild of
 * the list.
 */
#include "lib_gui/views/destination_selector_items.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "lib_i18n/text_utils.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::views {
namespace {

using lib_model::DestinationId;
using lib_model::dest_dict::model::MembershipIndex;
using lib_model::dest_dict::model::MessageAtom;

// A missing atom and an atom without a main message both become empty text, which no non-empty
// search matches.
std::string atom_text(const std::optional<MessageAtom>& atom) {
    if (!atom) return {};
    return atom->main_message().value_or(std::string());
}

// An empty text counts as missing, so a nameless entry shows its id instead of a blank row and can
// be searched by it.
template <class Id>
std::string label_or_id(const std::optional<std::string>& text, const Id& id) {
    if (text && !text->empty()) return *text;
    return fmt::format("{}", id.uuid());
}

// Must run after the label and both message texts are set, since later changes to them would not
// reach the search.
void fill_search_forms(DestinationSelectorItem& item) {
    item.label_lower = lib_i18n::text_utils::to_lowercase(item.label);
    item.msg_1_lower = lib_i18n::text_utils::to_lowercase(item.msg_1_text);
    item.msg_2_lower = lib_i18n::text_utils::to_lowercase(item.msg_2_text);
}

}  // namespace

std::vector<DestinationSelectorItem> collect_selector_items(const lib_model::model::Model& model) {
    const auto& dictionary = model.destination_dictionary;
    // Gathered once up front, so that each destination and group member below needs only a set
    // lookup. Points of other kinds do not count, even when they carry a destination.
    std::unordered_set<DestinationId> bound;
    for (const auto& [index, point] : model.paths.nodes()) {
        if (point.kind == lib_model::path::PathPointKind::TargetPoint && point.destination_id) {
            bound.insert(*point.destination_id);
        }
    }

    std::vector<DestinationSelectorItem> items;
    items.reserve(dictionary.destinations.size() + dictionary.groups.size());
    for (const auto& [id, destination] : dictionary.destinations) {
        DestinationSelectorItem item;
        if (destination.level_key) item.level_keys.push_back(*destination.level_key);
        item.label = label_or_id(destination.display_text(), id);
        item.msg_1_text = atom_text(destination.msg_1);
        item.msg_2_text = atom_text(destination.msg_2);
        item.sort_key = destination.sort_key();
        const auto* level = destination.level_key ? model.levels.find(*destination.level_key) : nullptr;
        // The code of the level found in the model wins. The code stored with the destination
        // serves only when there is no key or the key finds no level.
        item.level_label = level != nullptr ? std::optional<std::string>(level->code) : destination.level_code;
        item.node = DestinationNodeRef::destination(id);
        item.has_bound_target = bound.contains(id);
        item.is_active = destination.is_active;
        fill_search_forms(item);
        items.push_back(std::move(item));
    }
    // The membership index is built only when there are groups to look up in it.
    if (!dictionary.groups.empty()) {
        const MembershipIndex memberships(dictionary);
        for (const auto& [id, group] : dictionary.groups) {
            DestinationSelectorItem item;
            const auto keys = memberships.connected_level_keys_for_group(id);
            item.level_keys.assign(keys.begin(), keys.end());
            item.label = label_or_id(group.display_text(), id);
            item.msg_1_text = atom_text(group.msg_1);
            item.msg_2_text = atom_text(group.msg_2);
            item.sort_key = group.sort_key();
            auto codes = memberships.connected_level_codes_for_group(id);
            // A group shows a level only when its connections give exactly one code: with L1 alone
            // it reads L1, with L1 and L2 it shows none.
            if (codes.size() == 1) item.level_label = std::move(codes.front());
            item.node = DestinationNodeRef::group(id);
            const auto members = memberships.destination_ids_for_group(id);
            item.is_group = true;
            // One bound member is enough to make the group bound, and a group without members is
            // unbound.
            item.has_bound_target =
                std::any_of(members.begin(), members.end(), [&](const DestinationId& d) { return bound.contains(d); });
            item.is_active = group.is_active;
            fill_search_forms(item);
            items.push_back(std::move(item));
        }
    }
    // The sort key decides first, then the label regardless of case. Full ties keep the order of
    // collection, with destinations before groups.
    std::stable_sort(items.begin(), items.end(), [](const DestinationSelectorItem& a, const DestinationSelectorItem& b) {
        if (a.sort_key != b.sort_key) return a.sort_key < b.sort_key;
        return a.label_lower < b.label_lower;
    });
    return items;
}

// Brings the typed text into the same lower-case form as the items: " Lobby " becomes "lobby", and
// blanks alone become an empty search.
std::string normalized_search(std::string_view text) {
    return lib_i18n::text_utils::to_lowercase(lib_utils::text::trim_white_space(text));
}

bool selector_item_offered(const DestinationSelectorItem& item, const std::optional<DestinationNodeRef>& pick,
                           const DestinationSelectorFilter& filter, const ExcludedNodes* excluded,
                           std::string_view normalized) {
    // The current pick skips the exclusions and all filters, so it stays on offer even when it no
    // longer fits them. The search below still applies to it.
    if (!(pick && *pick == item.node)) {
        if (excluded != nullptr && excluded->contains(item.node)) return false;
        if (filter.kind == DestinationSelectorKindFilter::DestinationsOnly && item.is_group) return false;
        if (filter.kind == DestinationSelectorKindFilter::GroupsOnly && !item.is_group) return false;
        // An item passes when any of its levels is the wanted one, so an item without levels is
        // dropped as soon as a level is set.
        if (filter.level &&
            std::find(item.level_keys.begin(), item.level_keys.end(), *filter.level) == item.level_keys.end()) {
            return false;
        }
        if (filter.binding == DestinationSelectorBindingFilter::BoundOnly && !item.has_bound_target) return false;
        if (filter.binding == DestinationSelectorBindingFilter::UnboundOnly && item.has_bound_target) return false;
        if (filter.activity == DestinationSelectorActivityFilter::ActiveOnly && !item.is_active) return false;
        if (filter.activity == DestinationSelectorActivityFilter::InactiveOnly && item.is_active) return false;
    }
    if (normalized.empty()) return true;
    return item.label_lower.find(normalized) != std::string::npos ||
           item.msg_1_lower.find(normalized) != std::string::npos ||
           item.msg_2_lower.find(normalized) != std::string::npos;
}

// The search text is normalized once for all items. The indices come out in ascending order, which
// keeps the sorting, and hold only for the list passed in.
std::vector<std::size_t> offered_items(std::span<const DestinationSelectorItem> items,
                                       const std::optional<DestinationNodeRef>& pick,
                                       const DestinationSelectorFilter& filter, const ExcludedNodes* excluded,
                                       std::string_view search) {
    const std::string normalized = normalized_search(search);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (selector_item_offered(items[i], pick, filter, excluded, normalized)) out.push_back(i);
    }
    return out;
}

// A pick that is no longer in the list shows the placeholder, but the pick itself is left as it
// is.
std::string button_text(std::span<const DestinationSelectorItem> items, const std::optional<DestinationNodeRef>& pick,
                        std::string_view placeholder) {
    if (pick) {
        for (const DestinationSelectorItem& item : items) {
            if (item.node == *pick) return item.label;
        }
    }
    return std::string(placeholder);
}

// The return value says whether the pick changed, so clicking the current pick again reports
// nothing.
bool pick_row(std::optional<DestinationNodeRef>& pick, const DestinationNodeRef& clicked) {
    if (pick && *pick == clicked) return false;
    pick = clicked;
    return true;
}

const std::vector<DestinationSelectorItem>& SelectorItemsCache::items(
    const lib_utils::Shared<lib_model::model::Model>& model) {
    // Read before the items are collected. If the model changes in between, the newer list is
    // stored under the older revision and is merely rebuilt at the next call; the reverse order
    // could keep an outdated list.
    const std::uint64_t revision = model.revision();
    const auto source = source_.upgrade();
    // The revision alone is not enough, since another model may have the same number; the source
    // must also still exist and be this very model. The returned reference shows new contents
    // after a rebuild, so indices into it should not be kept across calls.
    if (built_ && source && source->ptr_eq(model) && revision == revision_) return items_;
    {
        auto read = model.read();
        items_ = collect_selector_items(*read);
    }
    source_ = model.downgrade();
    revision_ = revision;
    built_ = true;
    return items_;
}

}  // namespace lib_gui::views
