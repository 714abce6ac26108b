#pragma once
// The default hierarchy of the destination groups, derived from their member sets.
//
// Groups are not nested by hand: group G sits below group P when G's member set is a
// proper subset of P's (never when the two sets are equal), and directly below it
// when no third group's set lies strictly between the two by inclusion and size. A
// group's member set is the set of `dest_id`s its membership rows name, recorded or
// not; only groups of `groups` take part, and the hierarchy rows play no part (the
// users that honour them apply them to this result).
//
// Each recorded group's list holds its direct child groups (larger member set first,
// then by the group's sort key in byte order, then by id), followed by the members no
// direct child holds (ids without a record first, then by the destination's sort key,
// then by id: the listing order of the membership queries). A group without members
// has an empty list and is nobody's child. A destination shared by two overlapping
// children is listed under both of them and not under the parent.
//
// Cost: one pass over the rows, then per group a count over the groups of its members
// (which groups lie wholly inside it) and a check of each such group against the
// direct children found so far; nothing is kept between calls.

#include "lib_model/dest_dict/dictionary.hpp"

namespace lib_model::dest_dict::hierarchy {

using model::DerivedHierarchy;

// The derived hierarchy: an entry for every group of `dictionary.groups`.
[[nodiscard]] DerivedHierarchy derive_default_hierarchy(const model::DestinationDictionary& dictionary);

}  // namespace lib_model::dest_dict::hierarchy
