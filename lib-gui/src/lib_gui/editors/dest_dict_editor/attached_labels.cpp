/*
 * Builds the sign codes shown for each source node and keeps them until the model gives a
 * different result. Collecting sorts the manual messages by sign, matches them against the sign
 * map in one forward pass, then groups the codes by source. `refresh` compares the model's stamps
 * with those of the last collection and collects only when they, and if need be the named signs,
 * cannot rule out a change.
 */
#include "lib_gui/editors/dest_dict_editor/attached_labels.hpp"

#include <algorithm>
#include <tuple>

#include "lib_model/model/model.hpp"

namespace lib_gui::editors::dest_dict_editor {

AttachedLabels collect_attached_labels(const lib_model::model::Model& model) {
    AttachedLabels result;
    // Each message's sign found by one walk over the sign map in key order beside the
    // messages sorted by sign, rather than a search of the map per message.
    struct Attached {
        lib_model::SignKey sign;
        // Held by address, so the reference given to the callback has to outlive the walk.
        const DestinationNodeRef* source;
        std::size_t order;
    };
    std::vector<Attached> found;
    model.sign_messages.for_each_manual_with_source(
        [&](const DestinationNodeRef& source, const lib_model::SignMsgKey&, const lib_model::sign_msg::SignMsgType& message) {
            const auto* manual = std::get_if<lib_model::sign_msg::SignMsgManual>(&message.kind);
            if (manual == nullptr) return;
            found.push_back({manual->sfk.sign, &source, found.size()});
        });
    std::ranges::sort(found, [](const Attached& a, const Attached& b) {
        return std::tie(a.sign, a.order) < std::tie(b.sign, b.order);
    });
    // Results go back to walk order through `order`: signs 7, 3, 7 sort to orders 1, 0, 2, and
    // each code lands in its own slot.
    std::vector<const std::string*> codes(found.size());
    std::vector<const DestinationNodeRef*> sources(found.size());
    auto sign = model.signs.begin();
    for (const Attached& entry : found) {
        while (sign != model.signs.end() && sign->first < entry.sign) ++sign;
        const bool exists = sign != model.signs.end() && sign->first == entry.sign;
        codes[entry.order] = exists ? &sign->second.id_code : nullptr;
        // Equal signs are adjacent after the sort, so comparing with the last one kept is enough
        // to list each sign once.
        if (result.signs.empty() || !(result.signs.back().sign == entry.sign)) {
            result.signs.push_back({entry.sign, exists ? std::optional<std::string>(sign->second.id_code) : std::nullopt});
        }
    }
    static const std::string kMissing("<?>");
    for (const Attached& entry : found) sources[entry.order] = entry.source;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        result.labels[*sources[i]].push_back(codes[i] != nullptr ? *codes[i] : kMissing);
    }
    for (auto& [node, labels] : result.labels) {
        // `unique` drops only neighbours, hence the sort. Two missing signs on one node leave a
        // single "<?>".
        std::ranges::sort(labels);
        labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    }
    return result;
}

bool KeptAttachedLabels::refresh(const lib_model::model::Model& model) {
    const std::uint64_t manual_sources = model.sign_messages.manual_sources_stamp();
    const std::uint64_t id_codes = model.signs.id_codes_stamp();
    const std::uint64_t held_codes = model.signs.held_codes_stamp();
    if (labels_ && manual_sources == manual_sources_stamp_) {
        if (id_codes == id_codes_stamp_) return false;
        // Signs came (none the labels name, when none was missing) or the codes changed:
        // the named signs looked up when the codes may have.
        if ((held_codes == held_codes_stamp_ && !any_missing_) || named_signs_unchanged(model)) {
            // Moving the stamps forward lets the next call return early instead of looking the
            // signs up again.
            id_codes_stamp_ = id_codes;
            held_codes_stamp_ = held_codes;
            return false;
        }
    }
    AttachedLabels collected = collect_attached_labels(model);
    manual_sources_stamp_ = manual_sources;
    id_codes_stamp_ = id_codes;
    held_codes_stamp_ = held_codes;
    signs_ = std::move(collected.signs);
    any_missing_ = std::ranges::any_of(signs_, [](const NamedSign& named) { return !named.id_code; });
    // Equal labels keep the old object, so holders of the shared pointer see no change. A real
    // change makes a new object and leaves theirs intact.
    if (labels_ && *labels_ == collected.labels) return false;
    labels_ = std::make_shared<const ViewLabels::AttachedMessages>(std::move(collected.labels));
    return true;
}

bool KeptAttachedLabels::named_signs_unchanged(const lib_model::model::Model& model) const {
    return std::ranges::all_of(signs_, [&](const NamedSign& named) {
        const auto* sign = model.signs.get(named.sign);
        // A sign missing both then and now counts as unchanged; one that came, went or changed its
        // code does not.
        return sign == nullptr ? !named.id_code : named.id_code && *named.id_code == sign->id_code;
    });
}

}  // namespace lib_gui::editors::dest_dict_editor
