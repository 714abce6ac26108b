#pragma once
// The clean-up of a sync import: what the bundle no longer lists goes.
//
// A supplied destinations CSV is the complete list of destinations and groups: every
// stored record whose id no row lists is removed. A supplied memberships CSV is the
// complete list of rows: every stored membership and hierarchy row it does not hold is
// removed. Whatever names a removed record goes first, since removing a record leaves
// what names it: the path points bound to a removed destination (of any kind) are
// unbound, the manual sign messages whose source is a removed destination or group are
// removed, and so are the stored memberships and hierarchy rows that name one.
//
// Items, appended after every row's item, in the order they take effect, each kind
// sorted: unbindings by point id; manual message removals by message key; membership
// removals by group id, then destination id; hierarchy row removals by parent group id,
// then target (destinations before groups, then by id); destination removals, then
// group removals, by id. Ids compare as their 16 bytes, first most significant (the
// order of their texts). Only stored rows are looked at; the planner never adds a row
// that names a removed record.

#include <cstdint>
#include <functional>
#include <vector>

#include "lib_model/commands/multi.hpp"
#include "lib_model/dest_dict/csv/flat_table.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::dest_dict::csv {

// A hash for the dictionary's row values, for sets of rows.
struct DictionaryRowHash {
    std::size_t operator()(const model::DestinationGroupMembership& row) const noexcept;
    std::size_t operator()(const model::DestinationHierarchyRow& row) const noexcept;
};

// What the planner knows of an id: the stored record (none for one the plan creates),
// whether a row of the destinations CSV lists it, whether a row gave it.
template <class Record>
struct IdEntry {
    const Record* stored = nullptr;
    bool listed = false;
    bool given = false;
};
using DestinationIdTable = FlatTable<DestinationId, IdEntry<model::Destination>, std::hash<DestinationId>>;
using GroupIdTable = FlatTable<DestinationGroupId, IdEntry<model::DestinationGroup>, std::hash<DestinationGroupId>>;

// What the planner knows of a row: whether the dictionary holds it, whether the
// memberships CSV lists it.
struct RowEntry {
    bool stored = false;
    bool imported = false;
};
using MembershipTable = FlatTable<model::DestinationGroupMembership, RowEntry, DictionaryRowHash>;
using HierarchyRowTable = FlatTable<model::DestinationHierarchyRow, RowEntry, DictionaryRowHash>;

// What the planner gathered for the clean-up; every stored id and row is in its table.
struct SyncCleanupInputs {
    const model::DestinationDictionary& dictionary;
    const DestinationCsvImportModelFacts& facts;
    const DestinationIdTable& destinations;
    const GroupIdTable& groups;
    bool destinations_csv_supplied = false;
    bool memberships_csv_supplied = false;
    const MembershipTable& memberships;
    const HierarchyRowTable& hierarchy_rows;
};

// Appends the removals to `items` (in the order they take effect) and adds to the
// plan's removal and clean-up counters. Cannot fail.
void append_sync_cleanup_commands(const SyncCleanupInputs& inputs, std::vector<lib_model::commands::CompositeItem>& items,
                                  DestinationCsvImportPlan& plan);

}  // namespace lib_model::dest_dict::csv
