/*
 * Keeps the project's signs in an ordered map together with two indexes derived from them: the
 * sign keys at each decision point and the numbers in use per type and level. Each change made
 * through the map's own methods updates the indexes in the same call, taking out the entry built
 * from the old sign values and adding one built from the new. Id code changes also renew the
 * stamps that let holders of derived data notice them. Lookups for numbering and for points then
 * read the indexes alone.
 */
#include "lib_model/sign/sign_map.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>
#include <vector>

#include "lib_model/kept_index_checks.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::sign {
namespace json = lib_utils::json;

const Sign* SignMap::get(const SignKey& key) const {
    const auto it = signs_.find(key);
    return it == signs_.end() ? nullptr : &it->second;
}

Sign* SignMap::get_mut(const SignKey& key) {
    const auto it = signs_.find(key);
    return it == signs_.end() ? nullptr : &it->second;
}

SignMap::SignMap(Map signs) : signs_(std::move(signs)) {
    // The indexes start empty, so they are built here from the signs taken over; the stamps are
    // not renewed.
    for (const auto& [key, sign] : signs_) {
        add_to_point(key, sign.decision_point);
        numbers_.insert(numbered(key, sign.id));
    }
}

std::optional<Sign> SignMap::insert(const SignKey& key, Sign sign) {
    // `try_emplace` leaves `sign` unmoved when the key is already there, which is why it can still
    // be moved from below.
    auto [it, inserted] = signs_.try_emplace(key, std::move(sign));
    if (inserted) {
        add_to_point(key, it->second.decision_point);
        numbers_.insert(numbered(key, it->second.id));
        codes_changed(false);
        return std::nullopt;
    }
    // The old sign is kept whole, since its point, id and code are needed to find the index
    // entries to take out.
    std::optional<Sign> replaced(std::move(it->second));
    it->second = std::move(sign);
    if (replaced->id_code != it->second.id_code) codes_changed(true);
    remove_from_point(key, replaced->decision_point);
    add_to_point(key, it->second.decision_point);
    // Erase comes before insert: if the id did not change, both name the same entry, and the other
    // order would leave the sign without one.
    numbers_.erase(numbered(key, replaced->id));
    numbers_.insert(numbered(key, it->second.id));
    return replaced;
}

std::optional<Sign> SignMap::remove(const SignKey& key) {
    // The extracted node keeps the sign alive, so its point and id can still be read for the index
    // clean-up before it is moved out.
    auto node = signs_.extract(key);
    if (node.empty()) return std::nullopt;
    remove_from_point(key, node.mapped().decision_point);
    numbers_.erase(numbered(key, node.mapped().id));
    codes_changed(true);
    return std::move(node.mapped());
}

bool SignMap::set_id(const SignKey& key, const SignId& id, std::string id_code) {
    const auto it = signs_.find(key);
    if (it == signs_.end()) return false;
    // The entry is found by the old id, so it must go before the id is overwritten.
    numbers_.erase(numbered(key, it->second.id));
    it->second.id = id;
    // Compared before the move below; setting an equal code renews no stamp.
    if (it->second.id_code != id_code) codes_changed(true);
    it->second.id_code = std::move(id_code);
    numbers_.insert(numbered(key, id));
    return true;
}

bool SignMap::set_id_code(const SignKey& key, std::string id_code) {
    const auto it = signs_.find(key);
    if (it == signs_.end()) return false;
    if (it->second.id_code != id_code) codes_changed(true);
    it->second.id_code = std::move(id_code);
    return true;
}

std::uint32_t SignMap::highest_num(const SignTypeKey& stk, const LevelKey& lk) const {
    static const SignKey kLastSignKey(lib_utils::Uuid::from_u64_pair(std::numeric_limits<std::uint64_t>::max(),
                                                                     std::numeric_limits<std::uint64_t>::max()));
    std::uint32_t highest = 0;
    // The probe is the greatest possible entry for this type and level, so the entry just before
    // the result is the highest one, if it belongs to the pair at all. With numbers 3 and 7 in
    // use, stepping back lands on 7; with none, it lands on a neighbouring pair or there is
    // nothing to step back to, and the answer is 0.
    auto it = numbers_.upper_bound({stk, lk, std::numeric_limits<std::uint32_t>::max(), kLastSignKey});
    if (it != numbers_.begin()) {
        --it;
        if (std::get<0>(*it) == stk && std::get<1>(*it) == lk) highest = std::get<2>(*it);
    }
    // An id changed past `set_id` (through `get_mut` or the mutable walk) shows here.
    assert(!kept_index_checks() || highest == walked_highest_num(stk, lk));
    return highest;
}

std::uint32_t SignMap::walked_highest_num(const SignTypeKey& stk, const LevelKey& lk) const {
    std::uint32_t highest = 0;
    for (const auto& [key, sign] : signs_) {
        if (sign.id.stk == stk && sign.id.lk == lk) highest = std::max(highest, sign.id.num);
    }
    return highest;
}

std::span<const SignKey> SignMap::keys_at_point(const PathPointId& point) const {
    const auto it = by_point_.find(point);
    if (it == by_point_.end()) return {};
    // The decision point is set only by insertion (see the header).
    assert(std::all_of(it->second.begin(), it->second.end(),
                       [&](const SignKey& key) { return signs_.at(key).decision_point == point; }));
    return it->second;
}

void SignMap::add_to_point(const SignKey& key, const PathPointId& point) {
    std::vector<SignKey>& keys = by_point_[point];
    // Inserting at the lower bound keeps the list ascending, which the binary search in
    // `remove_from_point` relies on.
    keys.insert(std::lower_bound(keys.begin(), keys.end(), key), key);
}

void SignMap::remove_from_point(const SignKey& key, const PathPointId& point) {
    const auto it = by_point_.find(point);
    if (it == by_point_.end()) return;
    std::vector<SignKey>& keys = it->second;
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key) keys.erase(at);
    // A point without signs keeps no empty list behind.
    if (keys.empty()) by_point_.erase(it);
}

lib_utils::Result<std::uint32_t> next_sign_num(const SignMap& signs, const SignTypeKey& stk, const LevelKey& lk) {
    // The highest number in use, handed on as the one id that decides the answer.
    SignId highest{};
    highest.stk = stk;
    highest.lk = lk;
    highest.num = signs.highest_num(stk, lk);
    return next_sign_num(std::span<const SignId>(&highest, 1), stk, lk);
}

json::ReadStatus from_json(const json::Value& v, SignMap& out) {
    SignMap::Map signs;
    // Read into a local map first, so a failed read leaves `out` as it was; the constructor then
    // builds the indexes.
    if (auto s = json::read_map_with_unique_keys(v, "signs", signs); !s) return s;
    out = SignMap(std::move(signs));
    return {};
}

void to_json(json::Writer& w, const SignMap& signs) { w.value(signs.iter()); }

}  // namespace lib_model::sign
