/*
 * Counts signs by type with two maps that change together: one remembers for each sign its type
 * and whether it was counted, the other holds the totals. A recount first takes back what the
 * remembered entry contributed, since the model no longer tells the sign's former type or level,
 * then adds the sign as it is now.
 */
#include "lib_gui/reports/sign_type_counts.hpp"

#include <algorithm>

#include "lib_model/model/model.hpp"

namespace lib_gui::reports::sign_boq {
namespace {

bool on_chosen_level(const lib_model::model::Model& model, const lib_model::sign::Sign& sign,
                     const LevelFilter& levels) {
    // No filter accepts every sign, even one without its decision point; an empty list accepts
    // none.
    if (!levels) return true;
    const auto point = model.pathpoint_by_id(sign.decision_point);
    if (!point) return false;  // a sign without its decision point stands on no level
    return std::find(levels->begin(), levels->end(), (*point)->level_key) != levels->end();
}

}  // namespace

void SignTypeCounts::count_all(const lib_model::model::Model& model, const LevelFilter& levels) {
    by_sign_.clear();
    by_type_.clear();
    by_sign_.reserve(model.signs.size());
    for (const auto& [key, sign] : model.signs) add(key, Tally{sign.id.stk, on_chosen_level(model, sign, levels)});
}

void SignTypeCounts::recount(const lib_model::model::Model& model, const lib_model::SignKey& key,
                             const LevelFilter& levels) {
    if (const auto held = by_sign_.find(key); held != by_sign_.end()) {
        if (held->second.counted) {
            const auto type = by_type_.find(held->second.type);
            // A total that reaches zero is erased, so by_type_ holds no zero entries.
            if (--type->second == 0) by_type_.erase(type);
        }
        by_sign_.erase(held);
    }
    if (const auto* sign = model.signs.get(key)) add(key, Tally{sign->id.stk, on_chosen_level(model, *sign, levels)});
}

bool SignTypeCounts::holds_every_sign_of(const lib_model::model::Model& model) const {
    // Signs off the chosen levels are held too, uncounted, so the sizes compare under any filter.
    return by_sign_.size() == model.signs.size();
}

std::uint64_t SignTypeCounts::count(const lib_model::SignTypeKey& type) const {
    const auto it = by_type_.find(type);
    return it == by_type_.end() ? 0 : it->second;
}

// The key must not be held yet: emplace would keep the old tally while the total still went up.
// count_all clears the maps first and recount erases the entry.
void SignTypeCounts::add(const lib_model::SignKey& key, Tally tally) {
    if (tally.counted) ++by_type_[tally.type];
    by_sign_.emplace(key, tally);
}

}  // namespace lib_gui::reports::sign_boq
