#pragma once
// `SignMap`: all signs of a project, by `SignKey`.
//
// Lookup, insertion (a second insertion under one key replaces the earlier sign),
// removal and iteration over (key, sign) pairs. Iteration is in key order (the 16
// bytes, first most significant: the order of the UUID texts), so every list made
// from the map, and its stored form, is the same whatever the history of the map.
//
// Stored form: one JSON object, member name = the key's UUID text, member value = the
// `Sign` (lib_model/sign/sign.hpp), in key order. Reading: a member name that is
// not UUID text fails the read; a key given twice, in any of its text forms (capitals
// or not), fails with "duplicate key `<key>` in `signs`", so no sign is dropped.
//
// The map also keeps the keys of the signs standing at each decision point, so the
// signs of one point are found without a walk over all signs, and the numbers in use
// of each sign type on each level, so a new sign's number is found without one either.
// A sign's `decision_point` is set when it is inserted: a sign that stands somewhere
// else is inserted again. Its `id` changes only through insertion or `set_id`, its
// `id_code` only through those and `set_id_code`. `get_mut` and the mutable walk may
// change anything else (with the kept index checks on, lib_model/kept_index_checks.hpp,
// `highest_num` compares its answer with a walk).
//
// `id_codes_stamp` names the id code of every sign (key and code): it moves when a sign
// comes or goes or its id code changes, and at no other change. `held_codes_stamp`
// moves only when a sign goes or its id code changes, and a copy takes a new one: seen
// again, every sign held when it was first seen is still held with the same code. A
// view of the codes of some signs looks at them again only when it moved, or when
// `id_codes_stamp` moved and one of them was missing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "lib_model/change_stamp.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::sign {

class SignMap {
public:
    using Map = std::map<SignKey, Sign>;

    SignMap() = default;
    // The signs of `signs` (as inserting each in turn gives), taking its nodes over.
    explicit SignMap(Map signs);

    const Sign* get(const SignKey& key) const;
    Sign* get_mut(const SignKey& key);
    bool contains(const SignKey& key) const { return signs_.contains(key); }

    // Inserts `sign` under `key`; returns the sign it replaced, if any.
    std::optional<Sign> insert(const SignKey& key, Sign sign);
    // Removes the sign under `key`; returns it, if there was one.
    std::optional<Sign> remove(const SignKey& key);
    void clear() {
        if (!signs_.empty()) codes_changed(true);
        signs_.clear();
        by_point_.clear();
        numbers_.clear();
    }
    // Gives the sign under `key` a new id and id code; false when there is no such sign.
    bool set_id(const SignKey& key, const SignId& id, std::string id_code);
    // Gives the sign under `key` a new id code alone; false when there is no such sign.
    bool set_id_code(const SignKey& key, std::string id_code);
    // Names the id code of every sign (see above).
    std::uint64_t id_codes_stamp() const { return id_codes_stamp_.value(); }
    // Moves when a sign goes or takes another id code (see above).
    std::uint64_t held_codes_stamp() const { return held_codes_stamp_.value(); }

    // The highest `num` of the signs of type `stk` on level `lk`, 0 when there is none.
    std::uint32_t highest_num(const SignTypeKey& stk, const LevelKey& lk) const;

    // The keys of the signs standing at `point`, ascending; valid until the next
    // insertion or removal.
    std::span<const SignKey> keys_at_point(const PathPointId& point) const;

    std::size_t size() const { return signs_.size(); }
    bool empty() const { return signs_.empty(); }

    // (key, sign) pairs in key order: `for (const auto& [key, sign] : map.iter())`.
    const Map& iter() const { return signs_; }
    Map::const_iterator begin() const { return signs_.begin(); }
    Map::const_iterator end() const { return signs_.end(); }
    Map::iterator begin() { return signs_.begin(); }
    Map::iterator end() { return signs_.end(); }

    bool operator==(const SignMap& other) const { return signs_ == other.signs_; }

private:
    void add_to_point(const SignKey& key, const PathPointId& point);
    void remove_from_point(const SignKey& key, const PathPointId& point);
    std::uint32_t walked_highest_num(const SignTypeKey& stk, const LevelKey& lk) const;
    // A sign came (`held` false), or went or took another code (`held` true).
    void codes_changed(bool held) {
        id_codes_stamp_.renew();
        if (held) held_codes_stamp_.renew();
    }

    // Type, level and number of a sign's id, then its key: the signs of one type and
    // level are neighbours, the highest number last among them.
    using NumberedSign = std::tuple<SignTypeKey, LevelKey, std::uint32_t, SignKey>;
    static NumberedSign numbered(const SignKey& key, const SignId& id) { return {id.stk, id.lk, id.num, key}; }

    Map signs_;
    std::unordered_map<PathPointId, std::vector<SignKey>> by_point_;  // each ascending
    std::set<NumberedSign> numbers_;                                  // one entry per sign
    ChangeStamp id_codes_stamp_;
    OwnChangeStamp held_codes_stamp_;
};

// `next_sign_num` for the signs in `signs`, from their highest number (no walk).
lib_utils::Result<std::uint32_t> next_sign_num(const SignMap& signs, const SignTypeKey& stk, const LevelKey& lk);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMap& out);
void to_json(lib_utils::json::Writer& w, const SignMap& signs);

}  // namespace lib_model::sign
