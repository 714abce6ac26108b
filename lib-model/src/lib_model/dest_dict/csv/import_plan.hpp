#pragma once
// Planning a destination dictionary CSV import: the bundle (a destinations CSV, a
// memberships CSV or both) becomes one undoable command that holds every change, with
// the diagnostics met on the way and counters of what would be created, updated,
// skipped, removed and cleaned up. Planning only reads; nothing changes until the
// plan's command runs, and then the whole import is one undo step.
//
// Matching. Every destinations row is matched by id against the dictionary: a stored
// record equal in every field is skipped, a different one updated, an unknown id
// created. A row without id is skipped with a warning, or with `create_missing`
// created under a fresh random id. A number cell holds only the number: a message in
// number mode whose number equals the stored one keeps the stored message's text (the
// fallback shown without a number), so an exported dictionary imports as no change.
// A destination bound to a target point keeps that point's level whatever its
// `level_code` cell says; otherwise the cell is matched to a level's code without
// regard to surrounding white space and ASCII letter case (the level's own trimmed
// code is stored), and a code that matches no level is stored as written, trimmed,
// without level. Memberships rows name known records: stored ones
// and those created under given ids earlier in the same plan. Rows already stored or
// repeated in the file are skipped.
//
// Sync. With `sync`, a supplied destinations CSV is the complete list of records and
// a supplied memberships CSV the complete list of rows: the clean-up
// (sync_cleanup.hpp) removes what the bundle no longer lists, after every row's item.
// A memberships row that names a record the sync removes is skipped with a warning
// ("membership row skipped because the sync removes destination {id}", "… destination
// group {id}"; "hierarchy row skipped because …"), so the import never leaves a row
// pointing at a record it removed.
//
// Items and their order. The items take effect in this order: the destinations CSV's
// rows in file order, then the memberships CSV's rows in file order, then the
// clean-up's. The batch runs its list from the last item to the first, so the
// command holds them reversed; `items_in_order` gives them in the order they take
// effect.
//
// Diagnostics. Planning raises warnings, each with its row, and ends at the first
// error, which becomes the plan's one error diagnostic (no row; the row's number is in
// the text, "CSV row {}: …") after the warnings raised before it. The command is then
// the empty batch, and the counters keep what the rows before the error added. Texts
// of the planner's own errors:
//   "No destination dictionary CSV payloads supplied"
//   "The destinations CSV has more than {limit} rows, the most an import reads", "The
//   memberships CSV …"                                  before any row is planned
//   "Not enough memory to plan the destination dictionary import"   (nothing planned)
//   "CSV row {}: {reader's error}"                      a record that cannot be read
//   "CSV row {}: duplicate group id '{cell}'", "… duplicate destination id '{cell}'"
//   "CSV row {}: expand_distance_m is only valid for group rows"
//   "CSV row {}: expand_on_ambiguity_override is only valid for group rows"
//   "CSV row {}: from_kind must reference a group"
//   "CSV row {}: unknown destination group id '{cell}'", "… unknown destination id '{cell}'"
//   "CSV row {}: membership rows must target destinations"
//   "CSV row {}: to_id requires a non-empty destination id"
// and every cell parser's own text (cell_parsers.hpp). Warnings: "group row skipped
// because it has no id", "destination row skipped because it has no id", "group
// level_code '{cell}' ignored; group levels are derived from members".
//
// Planning reads the model's dictionary, the levels' codes, the path points bound to a
// destination and the manual sign messages that name a source. It reads them either in
// the model, whose read lock the caller then holds for the whole call, or in a copy
// made under that lock (`copy_import_source`, a few tens of milliseconds at hospital
// scale), which a plan built on another thread reads without the lock: the two plans
// are the same. The plan shares nothing with the model. A plan whose request is
// stopped ends with the error "The import was stopped before it was planned", which
// nobody is meant to see.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/dest_dict/csv/diagnostics.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/path/path_graph.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

struct DestinationCsvImportPlan {
    // Always a `DestinationDictionaryBatch` described "history-import-destination-dictionary-csv";
    // its items are empty when planning failed.
    lib_model::commands::model::ModelCmd command;
    // In the order raised.
    std::vector<DestinationCsvImportDiagnostic> diagnostics;
    // Destination rows that create, change or leave a record (no id without
    // `create_missing`, or equal to the stored record).
    std::uint64_t destinations_created = 0;
    std::uint64_t destinations_updated = 0;
    std::uint64_t destinations_skipped = 0;
    std::uint64_t groups_created = 0;
    std::uint64_t groups_updated = 0;
    std::uint64_t groups_skipped = 0;
    // Membership rows that add a row, or are skipped (already stored, repeated in the
    // file, or naming a record the sync removes).
    std::uint64_t memberships_created = 0;
    std::uint64_t memberships_skipped = 0;
    std::uint64_t hierarchy_rows_created = 0;
    std::uint64_t hierarchy_rows_skipped = 0;
    // Set by the sync clean-up.
    std::uint64_t destinations_removed = 0;
    std::uint64_t groups_removed = 0;
    std::uint64_t memberships_removed = 0;
    std::uint64_t hierarchy_rows_removed = 0;
    std::uint64_t target_bindings_cleared = 0;
    // Manual sign messages whose source is a removed record: they are removed with it.
    std::uint64_t manual_messages_removed = 0;

    // The empty plan: the empty batch, no diagnostics, every counter 0.
    static DestinationCsvImportPlan empty();

    // Whether a diagnostic has severity Error; such a plan must not be applied.
    [[nodiscard]] bool has_errors() const;
    // Appends a warning at the row.
    void warning(std::size_t row, std::string message);

    // The batch's items in the order they take effect (the command holds them reversed).
    [[nodiscard]] std::vector<lib_model::commands::CompositeItem> items_in_order() const;

    bool operator==(const DestinationCsvImportPlan&) const = default;
};

// What planning reads of the model.
struct DestinationCsvImportSource {
    const model::DestinationDictionary& dictionary;
    const level::levels::Levels& levels;
    const path::PathGraph& paths;
    const sign_msg::SignMsgMap& sign_messages;
};

// A level as planning reads it: its key and its own code.
struct DestinationCsvImportLevel {
    LevelKey key;
    std::string code;

    bool operator==(const DestinationCsvImportLevel&) const = default;
};

// A path point bound to a destination (of any kind: the sync unbinds them all; a
// target point also gives its destination its level).
struct DestinationCsvImportBinding {
    PathPointId point;
    path::PathPointKind kind = path::PathPointKind::PathPoint;
    LevelKey level;
    DestinationId destination;

    bool operator==(const DestinationCsvImportBinding&) const = default;
};

// A manual sign message that names a destination or group as its source.
struct DestinationCsvImportManualSource {
    SignMsgKey key;
    model::DestinationNodeRef source;

    bool operator==(const DestinationCsvImportManualSource&) const = default;
};

// What planning reads of the model besides the dictionary, gathered in one pass each.
struct DestinationCsvImportModelFacts {
    // In key order.
    std::vector<DestinationCsvImportLevel> levels;
    // In the path graph's node order (a later target point's level wins).
    std::vector<DestinationCsvImportBinding> bindings;
    // In message key order.
    std::vector<DestinationCsvImportManualSource> manual_sources;

    bool operator==(const DestinationCsvImportModelFacts&) const = default;
};

[[nodiscard]] DestinationCsvImportModelFacts import_model_facts(const DestinationCsvImportSource& source);

// What planning reads of the model, copied: planning from it needs no lock.
struct DestinationCsvImportModelCopy {
    model::DestinationDictionary dictionary;
    DestinationCsvImportModelFacts facts;
};

// The copy; the caller holds the model's read lock.
[[nodiscard]] DestinationCsvImportModelCopy copy_import_source(const DestinationCsvImportSource& source);

// The most records after its header a file of an import may hold: far above any real
// dictionary (a hospital's has some 25,000 destinations and 60,000 memberships), and
// low enough that the plan of a file within it stays under a gigabyte (a planned row
// takes some 700 bytes).
inline constexpr std::size_t kMaxImportRows = 1'000'000;

// The CSV files of a bundle as raw bytes (a UTF-8 byte-order mark allowed), each
// optional, and the two options.
struct DestinationCsvImportRequest {
    std::optional<std::string_view> destinations_csv;
    std::optional<std::string_view> memberships_csv;
    bool create_missing = true;
    bool sync = false;
    // Each file's records are counted before any row is planned, reading no further than
    // the record past this limit; a file with more is refused.
    std::size_t max_rows = kMaxImportRows;
    // Planning ends early, with an error, once a stop is requested here (the dialog that
    // asked for the plan was closed, or asked again with other options).
    std::stop_token stop{};
};

// The plan; never fails (a failure is the plan's error diagnostic, running out of
// memory included: nothing is then planned).
[[nodiscard]] DestinationCsvImportPlan plan_destination_csv_import(const DestinationCsvImportSource& source,
                                                                   const DestinationCsvImportRequest& request);
// The same plan from a copy of the model.
[[nodiscard]] DestinationCsvImportPlan plan_destination_csv_import(const DestinationCsvImportModelCopy& copy,
                                                                   const DestinationCsvImportRequest& request);

// The planner itself: adds warnings and counts to `plan` as it goes and returns the
// batch (items reversed, see the banner), or the first error; what it added before
// an error stays in the plan.
[[nodiscard]] lib_utils::Result<lib_model::commands::model::ModelCmd> build_destination_csv_import_cmd_with_options(
    const DestinationCsvImportSource& source, const DestinationCsvImportRequest& request,
    DestinationCsvImportPlan& plan);

// "DestinationCsvImportPlan { command: …, diagnostics: […], destinations_created: 0, … }".
std::string debug_text(const DestinationCsvImportPlan& plan);

}  // namespace lib_model::dest_dict::csv
