/*
 * Indexes the stored dictionary and a few facts of the model in lookup tables, then reads each CSV
 * record by record and turns rows into create, update or add commands. `Planner` does this: its
 * constructor fills the tables, and `run` plans destination rows before membership rows, because
 * the latter look up ids the former entered. The marks rows leave in these tables also tell the
 * sync clean-up what to keep, so it comes last. `RowItems` gathers the commands in planning order
 * and hands them out reversed. Both `plan_destination_csv_import` overloads go through
 * `plan_or_error`, which turns an error or lack of memory into a diagnostic.
 */
#include "lib_model/dest_dict/csv/import_plan.hpp"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include <fmt/core.h>

#include "lib_model/dest_dict/csv/cell_parsers.hpp"
#include "lib_model/dest_dict/csv/import_rows.hpp"
#include "lib_model/dest_dict/csv/sync_cleanup.hpp"
#include "lib_utils/stored_debug.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::dest_dict::csv {

namespace {

using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::model::ModelCmd;
using lib_utils::fail;
using lib_utils::text::trim_white_space;
using model::Destination;
using model::DestinationGroup;
using model::DestinationGroupMembership;
using model::DestinationHierarchyRow;
using model::DestinationNodeRef;
using model::MessageAtom;
using model::MessageAtomMode;
namespace dc = lib_model::dest_dict::commands;

// Names the fields `debug_text` writes, in this order. A counter added to the plan shows in that
// text once it is listed here too.
constexpr lib_utils::stored::Record kPlan{"DestinationCsvImportPlan", [](auto& f, auto& p) {
    f("command", p.command);
    f("diagnostics", p.diagnostics);
    f("destinations_created", p.destinations_created);
    f("destinations_updated", p.destinations_updated);
    f("destinations_skipped", p.destinations_skipped);
    f("groups_created", p.groups_created);
    f("groups_updated", p.groups_updated);
    f("groups_skipped", p.groups_skipped);
    f("memberships_created", p.memberships_created);
    f("memberships_skipped", p.memberships_skipped);
    f("hierarchy_rows_created", p.hierarchy_rows_created);
    f("hierarchy_rows_skipped", p.hierarchy_rows_skipped);
    f("destinations_removed", p.destinations_removed);
    f("groups_removed", p.groups_removed);
    f("memberships_removed", p.memberships_removed);
    f("hierarchy_rows_removed", p.hierarchy_rows_removed);
    f("target_bindings_cleared", p.target_bindings_cleared);
    f("manual_messages_removed", p.manual_messages_removed);
}};

// Shared by both row loops of `run`, so a stop reads the same whichever file was being planned.
constexpr std::string_view kStopped = "The import was stopped before it was planned";

// Takes the items already in list order, the last to take effect first; it does not reverse them
// itself. An empty list gives the command of an empty or failed plan.
ModelCmd batch(std::vector<CompositeItem> items) {
    return ModelCmd{ModelCmd::DestinationDictionaryBatch{
        CommandDescription::plain("history-import-destination-dictionary-csv"),
        lib_utils::Box<std::vector<CompositeItem>>(std::move(items))}};
}

// A level as a destination row names it: its key and its own code, trimmed.
struct LevelRef {
    // Kept even where the level itself was not found among the facts; only the code is then
    // missing.
    LevelKey key;
    // Empty when a bound point's level is not among the known levels.
    std::optional<std::string> code;
};

// The mode a blank mode cell takes: the stored message's, else text.
MessageAtomMode mode_of(const MessageAtom* stored) { return stored ? stored->mode : MessageAtomMode::Text; }
// Folds two cases into null: no stored record at all, and a stored record whose optional message
// is empty. Callers then need one null check for both.
const MessageAtom* optional_atom(const std::optional<MessageAtom>* stored) {
    return stored != nullptr && *stored ? &**stored : nullptr;
}

// A number cell holds only the number, so a number atom of the row that keeps the
// stored atom's number keeps its fallback text too (a text switched to number mode,
// or a level copy's offset, leaves one behind): an unchanged row then equals its
// stored record, and an update for another cell does not drop the text.
void keep_stored_fallback_text(MessageAtom& planned, const MessageAtom* stored) {
    // Both atoms must be in number mode. A row that switches a stored text to number mode, or a
    // number to text, keeps just what its own cells gave.
    if (stored == nullptr || planned.mode != MessageAtomMode::Integer || stored->mode != MessageAtomMode::Integer) {
        return;
    }
    // Stored number 5 with text "A" and a cell of 5: the text "A" is copied over and the atoms can
    // compare equal. With a cell of 7 the numbers differ and the planned text stays as parsed. The
    // first test keeps two missing numbers from counting as a match.
    if (planned.integer && planned.integer == stored->integer) planned.text = stored->text;
}
// An optional message the row leaves empty stays empty: the stored text is not brought back, so
// clearing a cell counts as a change.
void keep_stored_fallback_text(std::optional<MessageAtom>& planned, const MessageAtom* stored) {
    if (planned) keep_stored_fallback_text(*planned, stored);
}

// The three messages of a row, with the stored record's modes as defaults.
struct Messages {
    // The required message; the two below are optional and empty when the row gives none.
    MessageAtom msg;
    std::optional<MessageAtom> msg_1;
    std::optional<MessageAtom> msg_2;
};

// Serves destinations and groups alike, as both records have the fields `msg`, `msg_1` and
// `msg_2`. `stored` is null for a record about to be created, and blank mode cells then mean text.
template <class Record>
lib_utils::Result<Messages> parse_messages(std::size_t r, const DestinationCsvImportRow& row, const Record* stored) {
    // The cells are parsed in the order msg, msg_1, msg_2 and the first failure returns at once,
    // so a row with several bad messages reports the earliest one.
    auto msg = parse_required_message_atom(r, row.msg_mode, row.msg, mode_of(stored ? &stored->msg : nullptr));
    if (!msg) return std::unexpected(std::move(msg).error());
    auto msg_1 = parse_optional_message_atom(r, "msg_1", row.msg_1_mode, row.msg_1,
                                             mode_of(optional_atom(stored ? &stored->msg_1 : nullptr)));
    if (!msg_1) return std::unexpected(std::move(msg_1).error());
    auto msg_2 = parse_optional_message_atom(r, "msg_2", row.msg_2_mode, row.msg_2,
                                             mode_of(optional_atom(stored ? &stored->msg_2 : nullptr)));
    if (!msg_2) return std::unexpected(std::move(msg_2).error());
    // Runs after all three parses succeeded, since it needs the final modes and numbers. Without
    // it a stored number with a fallback text would differ from its own exported row, and the
    // import would plan an update for it.
    if (stored != nullptr) {
        keep_stored_fallback_text(*msg, &stored->msg);
        keep_stored_fallback_text(*msg_1, optional_atom(&stored->msg_1));
        keep_stored_fallback_text(*msg_2, optional_atom(&stored->msg_2));
    }
    return Messages{std::move(*msg), std::move(*msg_1), std::move(*msg_2)};
}

// The rows' items in the order planned, each kind in a list of its own size (a batch
// item is as large as the largest command of any kind), made into the batch's list at
// the end, allocated once.
class RowItems {
public:
    // The number passed here must match the `case` in `reversed_with` that reads the same list; a
    // wrong pairing would take an item from another list.
    void push(dc::DestinationCmd c) { push_to(0, destinations_, std::move(c)); }
    void push(dc::DestinationGroupCmd c) { push_to(1, groups_, std::move(c)); }
    void push(dc::DestinationMembershipCmd c) { push_to(2, memberships_, std::move(c)); }
    void push(dc::DestinationHierarchyOverrideCmd c) { push_to(3, hierarchy_rows_, std::move(c)); }

    // The batch's list, which runs from the last item to the first: `after` (items to
    // take effect after every row's) reversed, then the rows' items reversed.
    std::vector<CompositeItem> reversed_with(std::vector<CompositeItem> after) && {
        // Two rows' items A, B and the clean-up's X, Y come out as Y, X, B, A. Run from the last
        // to the first, that is A, B, X, Y: rows in file order, then the clean-up. Items are moved
        // out, hence the `&&`: the object is spent afterwards.
        std::vector<CompositeItem> out;
        // Each planned item has exactly one entry in `order_`, so this is the exact final size and
        // the list does not grow while it is filled.
        out.reserve(after.size() + order_.size());
        for (auto item = after.rbegin(); item != after.rend(); ++item) out.push_back(std::move(*item));
        for (auto at = order_.rbegin(); at != order_.rend(); ++at) {
            // `default` stands for list 3. A fifth kind of command needs a case of its own, or its
            // items would be looked up among the hierarchy rows.
            switch (at->list) {
                case 0: out.push_back(CompositeItem{std::move(destinations_[at->index])}); break;
                case 1: out.push_back(CompositeItem{std::move(groups_[at->index])}); break;
                case 2: out.push_back(CompositeItem{std::move(memberships_[at->index])}); break;
                default: out.push_back(CompositeItem{std::move(hierarchy_rows_[at->index])}); break;
            }
        }
        return out;
    }

private:
    // Where an item lies: the number of its list and its place in it. Indexes stay right when a
    // list grows and moves its elements, which pointers would not.
    struct Position {
        std::uint32_t list;
        std::uint32_t index;
    };

    // `which` is the list's number in `reversed_with`.
    template <class Command>
    void push_to(std::uint32_t which, std::vector<Command>& list, Command command) {
        // The index is read before the command is appended: the first item of a list finds size 0
        // and gets index 0. Swapping the two lines would make every position point one past its
        // item.
        order_.push_back({which, static_cast<std::uint32_t>(list.size())});
        list.push_back(std::move(command));
    }

    // The order across all four lists; the lists alone would lose how commands of different kinds
    // follow each other.
    std::vector<Position> order_;
    std::vector<dc::DestinationCmd> destinations_;
    std::vector<dc::DestinationGroupCmd> groups_;
    std::vector<dc::DestinationMembershipCmd> memberships_;
    std::vector<dc::DestinationHierarchyOverrideCmd> hierarchy_rows_;
};

// Everything planning works with; built once, then each row is a few lookups.
class Planner {
public:
    // Keeps references to all four arguments, and the tables keep pointers to the dictionary's
    // records, so the arguments must outlive the planner and the dictionary must not change while
    // it is in use.
    Planner(const model::DestinationDictionary& dictionary, const DestinationCsvImportModelFacts& facts,
            const DestinationCsvImportRequest& request, DestinationCsvImportPlan& plan)
        : dictionary_(dictionary), facts_(facts), request_(request), plan_(plan) {
        destinations_ = DestinationIdTable(dictionary.destinations.size());
        // A stored record starts with its pointer set and no mark. Ids that rows create later have
        // no pointer, which is how `plan_record` tells a create from an update.
        for (const auto& [id, record] : dictionary.destinations) destinations_.insert(id, {.stored = &record});
        groups_ = GroupIdTable(dictionary.groups.size());
        for (const auto& [id, record] : dictionary.groups) groups_.insert(id, {.stored = &record});
        memberships_ = MembershipTable(dictionary.memberships.size());
        // Keyed by the whole row, group and member together, so a repeated or stored membership is
        // found by one lookup.
        for (const auto& row : dictionary.memberships) memberships_.insert(row, {.stored = true});
        hierarchy_rows_ = HierarchyRowTable(dictionary.hierarchy_overrides.size());
        for (const auto& row : dictionary.hierarchy_overrides) hierarchy_rows_.insert(row, {.stored = true});
        // The level of every destination bound to a target point; a later point wins.
        for (const DestinationCsvImportBinding& binding : facts.bindings) {
            // Points of other kinds give no level. They still stay in the facts, which are handed
            // whole to the sync clean-up.
            if (binding.kind != path::PathPointKind::TargetPoint) continue;
            // Null when the point's level is not among the facts. The destination then still gets
            // the point's level key, but no code.
            const DestinationCsvImportLevel* level = find_level(binding.level);
            // Overwrites on purpose: with two target points bound to one destination, the level of
            // the one further on in `bindings` is kept.
            bound_levels_.insert_or_assign(
                binding.destination,
                LevelRef{binding.level,
                         level ? std::optional(std::string(trim_white_space(level->code))) : std::nullopt});
        }
        // Levels by code, trimmed and in ASCII lower case; the first of equal codes stays.
        for (const DestinationCsvImportLevel& level : facts.levels) {
            const std::string_view code = trim_white_space(level.code);
            // `try_emplace` leaves an existing entry alone, unlike the assignment above. With
            // codes " EG" and then "eg", both fold to "eg" and the first level stays; a cell "Eg"
            // then finds it and the destination stores "EG", the level's own spelling.
            level_codes_.try_emplace(lib_utils::text::ascii_lower(code), LevelRef{level.key, std::string(code)});
        }
    }

    // Meant for one call per planner: it moves the collected items out at the end, and the marks
    // from the rows stay in the tables.
    lib_utils::Result<ModelCmd> run() {
        if (!request_.destinations_csv && !request_.memberships_csv) {
            return fail("No destination dictionary CSV payloads supplied");
        }
        // Every row planned takes memory: the files' sizes are checked first.
        if (request_.destinations_csv && !import_records_within(*request_.destinations_csv, request_.max_rows)) {
            return fail("The destinations CSV has more than {} rows, the most an import reads", request_.max_rows);
        }
        if (request_.memberships_csv && !import_records_within(*request_.memberships_csv, request_.max_rows)) {
            return fail("The memberships CSV has more than {} rows, the most an import reads", request_.max_rows);
        }
        // Must come before the memberships: a group created by a row of this file is known to
        // `plan_memberships_row` only because its id was entered here. The sync checks of
        // membership rows also need the `listed` marks complete.
        if (request_.destinations_csv) {
            DestinationCsvImportReader reader(*request_.destinations_csv);
            while (auto record = reader.next()) {
                if (stopped(record->row)) return fail("{}", kStopped);
                // The message goes in as an argument of "{}" and not as the format itself, so
                // braces in it are not taken for placeholders.
                if (!record->value) return fail("{}", unreadable_record_message(record->row, record->value.error()));
                if (auto s = plan_destinations_row(record->row, *record->value); !s) return std::unexpected(s.error());
            }
        }
        // Without this file no membership rows are planned. The clean-up is told through its own
        // flag, so it can tell an absent file from one that lists nothing.
        if (request_.memberships_csv) {
            DestinationHierarchyCsvImportReader reader(*request_.memberships_csv);
            while (auto record = reader.next()) {
                if (stopped(record->row)) return fail("{}", kStopped);
                if (!record->value) return fail("{}", unreadable_record_message(record->row, record->value.error()));
                if (auto s = plan_memberships_row(record->row, *record->value); !s) return std::unexpected(s.error());
            }
        }
        std::vector<CompositeItem> cleanup;
        // Runs after both loops, because a mark missing earlier might just belong to a row not
        // read yet. The clean-up also gets whether each file was supplied, and adds its own counts
        // to the plan.
        if (request_.sync) {
            append_sync_cleanup_commands(
                SyncCleanupInputs{dictionary_, facts_, destinations_, groups_, request_.destinations_csv.has_value(),
                                  request_.memberships_csv.has_value(), memberships_, hierarchy_rows_},
                cleanup, plan_);
        }
        // The clean-up's items are passed in the order they take effect; `reversed_with` turns
        // them round and puts them ahead of the rows' items.
        return batch(std::move(items_).reversed_with(std::move(cleanup)));
    }

private:
    // Whether a stop was requested, looked at every 1,024 rows.
    bool stopped(std::size_t row) const { return row % 1024 == 0 && request_.stop.stop_requested(); }

    // A binary search, so `facts_.levels` must be sorted by key; in another order it could miss a
    // level that is there.
    const DestinationCsvImportLevel* find_level(const LevelKey& key) const {
        const auto& levels = facts_.levels;
        // Gives the first level whose key is not less than `key`, which may be a later level or
        // the end. Hence the test for equality below.
        const auto at = std::lower_bound(levels.begin(), levels.end(), key,
                                         [](const DestinationCsvImportLevel& l, const LevelKey& k) { return l.key < k; });
        return at != levels.end() && at->key == key ? &*at : nullptr;
    }

    // Group and destination rows share one file and one row type; the kind cell picks the table,
    // the record type and the counters.
    lib_utils::Status plan_destinations_row(std::size_t r, const DestinationCsvImportRow& row) {
        auto kind = parse_kind(r, "kind", row.kind);
        if (!kind) return std::unexpected(std::move(kind).error());
        return *kind == CsvNodeKind::Group ? plan_group_row(r, row) : plan_destination_row(r, row);
    }

    // The id a destination or group row names, or a new one where the row names none and
    // missing records are created: its entry in `table`, marked as given when the row gave
    // it. No entry where the row is skipped (warned and counted in `skipped`); fails on a
    // malformed id or one an earlier row gave.
    template <class Id, class Value, class Hash>
    lib_utils::Result<std::pair<Id, Value*>> claim_row_id(std::size_t r, std::string_view cell,
                                                          lib_utils::Result<std::optional<Id>> given,
                                                          FlatTable<Id, Value, Hash>& table, std::string_view noun,
                                                          std::uint64_t& skipped) {
        // The caller parses the id cell, as the parser depends on the kind of id, and passes the
        // result in. A malformed id ends here, before the table is touched.
        if (!given) return std::unexpected(std::move(given).error());
        // `create_missing` matters just for rows without id. A row that gives an unknown id goes
        // on and creates the record under that id, whatever the option says.
        if (!*given && !request_.create_missing) {
            plan_.warning(r, fmt::format("{} row skipped because it has no id", noun));
            ++skipped;
            return std::pair<Id, Value*>{Id{}, nullptr};
        }
        // A generated id also goes into the table, so that the caller can mark it as listed.
        // Otherwise the sync would have no sign that the record belongs to the import.
        const Id id = *given ? **given : Id::new_v4();
        // Finds the stored entry or adds a blank one. The callers finish with the returned pointer
        // before another id is added to the same table; keep to that, since an insertion may move
        // entries.
        auto* entry = table.emplace(id).first;
        // The first row with an id finds `given` false and sets it; the second finds it true and
        // fails. A stored record does not count as a repeat, because its entry starts without the
        // mark. Generated ids skip the exchange.
        if (*given && std::exchange(entry->given, true)) {
            return fail("CSV row {}: duplicate {} id '{}'", r, noun, trim_white_space(cell));
        }
        return std::pair{id, entry};
    }

    // The command a planned record needs: a create where none is stored, an update where
    // the stored one differs, none where it is the same; each counted.
    template <class Cmd, class Id, class Record>
    void plan_record(const Id& id, const Record* stored, Record planned, std::uint64_t& created,
                     std::uint64_t& skipped, std::uint64_t& updated) {
        // Note the order of the counters: created, skipped, updated. All three have the same type,
        // so swapped arguments would compile and count wrongly.
        if (stored == nullptr) {
            items_.push(Cmd{typename Cmd::Create{std::move(planned)}});
            ++created;
        } else if (*stored == planned) {
            ++skipped;
        } else {
            // The update carries a copy of the stored record beside the new one, so the command
            // does not depend on the dictionary's record staying in place.
            items_.push(Cmd{typename Cmd::Update{id, *stored, std::move(planned)}});
            ++updated;
        }
    }

    lib_utils::Status plan_group_row(std::size_t r, const DestinationCsvImportRow& row) {
        auto claimed = claim_row_id(r, row.id, parse_group_id_optional(r, row.id), groups_, "group",
                                    plan_.groups_skipped);
        if (!claimed) return std::unexpected(std::move(claimed).error());
        // A skipped row is no error: `claim_row_id` has already warned and counted it, and the
        // import goes on with the next row.
        if (claimed->second == nullptr) return {};
        const DestinationGroupId id = claimed->first;
        auto& entry = *claimed->second;
        // Only warned about, not refused: the row is still planned, without the code.
        if (const std::string_view code = trim_white_space(row.level_code); !code.empty()) {
            plan_.warning(r, fmt::format("group level_code '{}' ignored; group levels are derived from members", code));
        }
        // Tells the sync to keep this group. It is set even when the record turns out equal to the
        // stored one, since an unchanged group is still listed.
        entry.listed = true;
        const DestinationGroup* stored = entry.stored;

        // From here the cells are parsed in a fixed order and the first bad one ends the whole
        // import, so this order decides which error a row with several is reported for.
        auto messages = parse_messages(r, row, stored);
        if (!messages) return std::unexpected(std::move(messages).error());
        auto weight = parse_u32_with_default(r, row.weight);
        if (!weight) return std::unexpected(std::move(weight).error());
        auto signing = parse_optional_f32(r, "signing_distance_m", row.signing_distance_m);
        if (!signing) return std::unexpected(std::move(signing).error());
        auto expand = parse_optional_f32(r, "expand_distance_m", row.expand_distance_m);
        if (!expand) return std::unexpected(std::move(expand).error());
        auto ambiguity = parse_expand_on_ambiguity_override(r, row.expand_on_ambiguity_override);
        if (!ambiguity) return std::unexpected(std::move(ambiguity).error());
        auto active = parse_bool_yes_no_with_default(r, row.is_active);
        if (!active) return std::unexpected(std::move(active).error());

        // Built from the row's cells alone, except the scope, which no cell supplies and which is
        // taken from the stored record. Without that, a stored group with a scope would differ
        // from its unchanged row and lose the scope in the update.
        DestinationGroup planned{.id = id,
                                 .msg = std::move(messages->msg),
                                 .msg_1 = std::move(messages->msg_1),
                                 .msg_2 = std::move(messages->msg_2),
                                 .weight = *weight,
                                 .signing_distance_m = *signing,
                                 .expand_distance_m = *expand,
                                 .expand_on_ambiguity_override = *ambiguity,
                                 .is_active = *active,
                                 .scope = stored ? stored->scope : std::nullopt};
        // `planned` must be complete by now, because it is compared field for field with the
        // stored record here.
        plan_record<dc::DestinationGroupCmd>(id, stored, std::move(planned), plan_.groups_created,
                                             plan_.groups_skipped, plan_.groups_updated);
        return {};
    }

    lib_utils::Status plan_destination_row(std::size_t r, const DestinationCsvImportRow& row) {
        auto claimed = claim_row_id(r, row.id, parse_destination_id_optional(r, row.id), destinations_,
                                    "destination", plan_.destinations_skipped);
        if (!claimed) return std::unexpected(std::move(claimed).error());
        if (claimed->second == nullptr) return {};
        const DestinationId id = claimed->first;
        auto& entry = *claimed->second;
        // These two columns belong to groups. White space alone counts as blank; anything else is
        // an error here, while a level code on a group row is just a warning.
        if (!trim_white_space(row.expand_distance_m).empty()) {
            return fail("CSV row {}: expand_distance_m is only valid for group rows", r);
        }
        if (!trim_white_space(row.expand_on_ambiguity_override).empty()) {
            return fail("CSV row {}: expand_on_ambiguity_override is only valid for group rows", r);
        }
        // Marked for created, updated and unchanged destinations alike: `removed_by_sync` takes a
        // destination without this mark for one the sync removes.
        entry.listed = true;
        const Destination* stored = entry.stored;

        auto messages = parse_messages(r, row, stored);
        if (!messages) return std::unexpected(std::move(messages).error());
        auto weight = parse_u32_with_default(r, row.weight);
        if (!weight) return std::unexpected(std::move(weight).error());
        auto signing = parse_optional_f32(r, "signing_distance_m", row.signing_distance_m);
        if (!signing) return std::unexpected(std::move(signing).error());
        auto active = parse_bool_yes_no_with_default(r, row.is_active);
        if (!active) return std::unexpected(std::move(active).error());

        // The level fields are not carried over from the stored record. `set_level` fills them
        // next, so clearing the level cell of an unbound destination takes its level away.
        Destination planned{.id = id,
                            .msg = std::move(messages->msg),
                            .msg_1 = std::move(messages->msg_1),
                            .msg_2 = std::move(messages->msg_2),
                            .weight = *weight,
                            .signing_distance_m = *signing,
                            .is_active = *active,
                            .scope = stored ? stored->scope : std::nullopt};
        // Has to run before `plan_record`: a record compared without its level would look changed
        // whenever the stored one has a level.
        set_level(planned, row.level_code);
        plan_record<dc::DestinationCmd>(id, stored, std::move(planned), plan_.destinations_created,
                                        plan_.destinations_skipped, plan_.destinations_updated);
        return {};
    }

    // A bound destination keeps its point's level; otherwise the cell names a level by
    // its code, or is kept as written when it names none.
    void set_level(Destination& destination, std::string_view cell) const {
        // Tested first, so the cell of a bound destination is not even read, and an edited code
        // there has no effect and raises no warning.
        if (const auto bound = bound_levels_.find(destination.id); bound != bound_levels_.end()) {
            destination.level_key = bound->second.key;
            destination.level_code = bound->second.code;
            return;
        }
        const std::string_view code = trim_white_space(cell);
        // A blank cell leaves the destination without level key and code, as `planned` started.
        if (code.empty()) return;
        // The cell must be folded just as the constructor folded the map's keys, trimmed and then
        // in lower case, or equal codes would not meet.
        if (const auto level = level_codes_.find(lib_utils::text::ascii_lower(code)); level != level_codes_.end()) {
            destination.level_key = level->second.key;
            destination.level_code = level->second.code;
        } else {
            // No key is set here, so the destination carries a code that belongs to no level.
            destination.level_code = std::string(code);
        }
    }

    // Also true for a stored group the sync is about to remove. A row naming such a group is thus
    // not an unknown id, but is left to the checks in `add_membership` and `add_hierarchy_row`.
    bool known_group(const DestinationGroupId& id) const { return groups_.contains(id); }
    bool known_destination(const DestinationId& id) const { return destinations_.contains(id); }
    // Whether the sync clean-up will remove the stored record: the destinations CSV is
    // complete and does not list it.
    template <class Table, class Id>
    bool removed_by_sync(const Table& table, const Id& id) const {
        // Without a destinations CSV there is no complete list to judge by: a sync of memberships
        // alone counts no destination or group as removed.
        if (!request_.sync || !request_.destinations_csv) return false;
        const auto* entry = table.find(id);
        // Meaningful once all destination rows have been read, as every listed record has its mark
        // by then. Records the plan creates are listed too, so they do not count as removed.
        return entry == nullptr || !entry->listed;
    }

    lib_utils::Status plan_memberships_row(std::size_t r, const DestinationHierarchyCsvImportRow& row) {
        // Whatever is not read as an override is treated as a membership; no error is raised at
        // this point.
        const bool is_override = parse_relation_kind(row.relation_kind) == DestinationHierarchyCsvRelationKind::Override;
        auto from_kind = parse_kind(r, "from_kind", row.from_kind);
        if (!from_kind) return std::unexpected(std::move(from_kind).error());
        // Both relations start at a group, so this holds before the relation kind matters.
        if (*from_kind != CsvNodeKind::Group) return fail("CSV row {}: from_kind must reference a group", r);
        auto from = parse_group_id_required(r, "from_id", row.from_id);
        if (!from) return std::unexpected(std::move(from).error());
        if (!known_group(*from)) {
            return fail("CSV row {}: unknown destination group id '{}'", r, trim_white_space(row.from_id));
        }
        auto to_kind = parse_kind(r, "to_kind", row.to_kind);
        if (!to_kind) return std::unexpected(std::move(to_kind).error());

        // A group can be the target of an override row only. The id is looked up first, so a
        // membership row naming an unknown group is reported for the id, not for its relation
        // kind.
        if (*to_kind == CsvNodeKind::Group) {
            auto to = parse_group_id_required(r, "to_id", row.to_id);
            if (!to) return std::unexpected(std::move(to).error());
            if (!known_group(*to)) {
                return fail("CSV row {}: unknown destination group id '{}'", r, trim_white_space(row.to_id));
            }
            if (!is_override) return fail("CSV row {}: membership rows must target destinations", r);
            add_hierarchy_row(r, DestinationHierarchyRow{*from, DestinationNodeRef::group(*to)});
            return {};
        }
        // The parser returns no value for a blank cell without failing, so the required id is
        // enforced by the check after it.
        auto to = parse_destination_id_optional(r, row.to_id);
        if (!to) return std::unexpected(std::move(to).error());
        if (!*to) return fail("CSV row {}: {} requires a non-empty destination id", r, "to_id");
        if (!known_destination(**to)) {
            return fail("CSV row {}: unknown destination id '{}'", r, trim_white_space(row.to_id));
        }
        if (is_override) {
            add_hierarchy_row(r, DestinationHierarchyRow{*from, DestinationNodeRef::destination(**to)});
        } else {
            add_membership(r, DestinationGroupMembership{*from, **to});
        }
        return {};
    }

    // The warning for a row that names a record the sync removes, if it does.
    std::optional<std::string> removed_record_named(const DestinationGroupId& from, const DestinationNodeRef& to) const {
        if (removed_by_sync(groups_, from)) return fmt::format("destination group {}", from);
        if (const auto* d = to.get_if<DestinationNodeRef::Destination>(); d && removed_by_sync(destinations_, d->id)) {
            return fmt::format("destination {}", d->id);
        }
        if (const auto* g = to.get_if<DestinationNodeRef::Group>(); g && removed_by_sync(groups_, g->id)) {
            return fmt::format("destination group {}", g->id);
        }
        return std::nullopt;
    }

    void add_hierarchy_row(std::size_t r, const DestinationHierarchyRow& row) {
        // One entry per distinct row, whether it is stored, read earlier or new.
        RowEntry& entry = *hierarchy_rows_.emplace(row).first;
        // Set before the outcome is known, so even a row skipped below is remembered. If the same
        // row naming a removed record comes twice, the first gives the warning and the second is
        // counted as skipped in silence.
        const bool repeated = std::exchange(entry.imported, true);
        // A stored row needs no command, so it is skipped here without a look at what the sync
        // removes. The `imported` mark set above still tells the clean-up that the file lists it.
        if (repeated || entry.stored) {
            ++plan_.hierarchy_rows_skipped;
        } else if (const auto removed = removed_record_named(row.from_group_id, row.to_ref)) {
            plan_.warning(r, fmt::format("hierarchy row skipped because the sync removes {}", *removed));
            ++plan_.hierarchy_rows_skipped;
        } else {
            items_.push(dc::DestinationHierarchyOverrideCmd{dc::DestinationHierarchyOverrideCmd::Add{row}});
            ++plan_.hierarchy_rows_created;
        }
    }

    void add_membership(std::size_t r, const DestinationGroupMembership& row) {
        // Follows the same steps as `add_hierarchy_row`, with the memberships' table and counters;
        // a change to the rules for one usually belongs in both.
        RowEntry& entry = *memberships_.emplace(row).first;
        const bool repeated = std::exchange(entry.imported, true);
        if (repeated || entry.stored) {
            // Example: a file lists a new membership twice. The first adds an item and counts as
            // created, the second finds `imported` set and counts here, so the batch adds the row
            // once.
            ++plan_.memberships_skipped;
        } else if (const auto removed =
                       removed_record_named(row.group_id, DestinationNodeRef::destination(row.dest_id))) {
            plan_.warning(r, fmt::format("membership row skipped because the sync removes {}", *removed));
            ++plan_.memberships_skipped;
        } else {
            items_.push(dc::DestinationMembershipCmd{dc::DestinationMembershipCmd::Add{row}});
            ++plan_.memberships_created;
        }
    }

    // Held by reference, not copied: the planner is built and run within one expression, while its
    // arguments are still alive.
    const model::DestinationDictionary& dictionary_;
    const DestinationCsvImportModelFacts& facts_;
    const DestinationCsvImportRequest& request_;
    DestinationCsvImportPlan& plan_;

    // Filled from target points in the constructor and read by `set_level`, where it takes
    // precedence over the level cell.
    std::unordered_map<DestinationId, LevelRef> bound_levels_;
    // The keys are folded codes, the values keep the level's own trimmed spelling.
    std::unordered_map<std::string, LevelRef> level_codes_;
    // The known ids (stored ones with their record, those the plan creates without),
    // each marked when a row lists it (generated ids included: what the sync keeps) and
    // when a row gave it (to find repeats).
    DestinationIdTable destinations_;
    GroupIdTable groups_;
    // The stored rows and those the memberships CSV lists (what the sync keeps).
    MembershipTable memberships_;
    HierarchyRowTable hierarchy_rows_;
    // Emptied by `run` when it builds the batch.
    RowItems items_;
};

}  // namespace

// Every counter takes its default of 0. The command is a real batch without items, so code that
// expects that kind of command also works on an empty plan.
DestinationCsvImportPlan DestinationCsvImportPlan::empty() { return DestinationCsvImportPlan{batch({}), {}}; }

// Warnings do not count: a plan with skipped rows can still be applied.
bool DestinationCsvImportPlan::has_errors() const {
    return std::ranges::any_of(diagnostics, [](const DestinationCsvImportDiagnostic& d) {
        return d.severity == DestinationCsvImportSeverity::Error;
    });
}

void DestinationCsvImportPlan::warning(std::size_t row, std::string message) {
    diagnostics.push_back(DestinationCsvImportDiagnostic::warning(row, std::move(message)));
}

// Copies the items, as the plan stays usable, and walks the batch backwards to undo the reversal.
// A command of another kind gives an empty list.
std::vector<CompositeItem> DestinationCsvImportPlan::items_in_order() const {
    const auto* batch = command.get_if<ModelCmd::DestinationDictionaryBatch>();
    if (batch == nullptr) return {};
    return {batch->commands->rbegin(), batch->commands->rend()};
}

// Copies keys, codes and ids out of the model, so the result holds no reference to it and can be
// used after the source is gone.
DestinationCsvImportModelFacts import_model_facts(const DestinationCsvImportSource& source) {
    DestinationCsvImportModelFacts facts;
    facts.levels.reserve(source.levels.iter().size());
    // The levels are taken in the order the container gives and are not sorted here, yet
    // `find_level` needs them by key. A container with another order would call for a sort.
    for (const auto& [key, level] : source.levels.iter()) facts.levels.push_back({key, level.code});
    for (const auto& node : source.paths.nodes()) {
        const path::PathPoint& point = node.weight;
        // Points of any kind are taken, provided they name a destination; the planner's
        // constructor picks out the target points itself.
        if (point.destination_id) facts.bindings.push_back({point.id, point.kind, point.level_key, *point.destination_id});
    }
    // The index of manual messages by source holds exactly those with a source.
    source.sign_messages.for_each_manual_with_source(
        [&](const model::DestinationNodeRef& from, const SignMsgKey& key, const auto&) {
            facts.manual_sources.push_back({key, from});
        });
    // Puts the sources in key order whatever order the callback was called in.
    std::sort(facts.manual_sources.begin(), facts.manual_sources.end(),
              [](const auto& a, const auto& b) { return a.key < b.key; });
    return facts;
}

// Both parts own their data, so planning from the copy reads nothing of the model.
DestinationCsvImportModelCopy copy_import_source(const DestinationCsvImportSource& source) {
    return {source.dictionary, import_model_facts(source)};
}

// Errors come back as the result here and are not added to the plan's diagnostics; `plan_or_error`
// does that for its callers. Running out of memory leaves as an exception.
lib_utils::Result<ModelCmd> build_destination_csv_import_cmd_with_options(const DestinationCsvImportSource& source,
                                                                           const DestinationCsvImportRequest& request,
                                                                           DestinationCsvImportPlan& plan) {
    // A local that outlives the planner made in the next line, which refers to it. The returned
    // command holds its own data.
    const DestinationCsvImportModelFacts facts = import_model_facts(source);
    return Planner(source.dictionary, facts, request, plan).run();
}

namespace {

// The plan, or its error; running out of memory refuses the plan (the files come from
// outside: a plan the process cannot hold is refused, not fatal).
template <class Build>
DestinationCsvImportPlan plan_or_error(Build&& build) {
    try {
        // Made inside the `try`, so a plan half filled when memory runs out is destroyed before
        // the handler starts and its memory is free again.
        DestinationCsvImportPlan plan = DestinationCsvImportPlan::empty();
        auto command = build(plan);
        // On failure the command is left as the empty batch from the start, while warnings and
        // counts that `build` added stay beside the error.
        if (command) {
            plan.command = std::move(*command);
        } else {
            plan.diagnostics.push_back(DestinationCsvImportDiagnostic::error(std::move(command).error().message));
        }
        return plan;
    } catch (const std::bad_alloc&) {
        // A fresh plan, so no counts or warnings of the abandoned one remain. Other kinds of
        // exception are not caught and reach the caller.
        DestinationCsvImportPlan plan = DestinationCsvImportPlan::empty();
        plan.diagnostics.push_back(
            DestinationCsvImportDiagnostic::error("Not enough memory to plan the destination dictionary import"));
        return plan;
    }
}

}  // namespace

// Gathers the facts from the model inside the guarded call, so running out of memory while reading
// them is reported the same way as during planning.
DestinationCsvImportPlan plan_destination_csv_import(const DestinationCsvImportSource& source,
                                                     const DestinationCsvImportRequest& request) {
    return plan_or_error([&](DestinationCsvImportPlan& plan) {
        return build_destination_csv_import_cmd_with_options(source, request, plan);
    });
}

// The facts were gathered when the copy was made, so this goes straight to the planner. The copy
// must stay alive and unchanged until the call returns.
DestinationCsvImportPlan plan_destination_csv_import(const DestinationCsvImportModelCopy& copy,
                                                     const DestinationCsvImportRequest& request) {
    return plan_or_error([&](DestinationCsvImportPlan& plan) {
        return Planner(copy.dictionary, copy.facts, request, plan).run();
    });
}

std::string debug_text(const DestinationCsvImportPlan& plan) { return lib_utils::stored::debug_record(kPlan, plan); }

}  // namespace lib_model::dest_dict::csv
