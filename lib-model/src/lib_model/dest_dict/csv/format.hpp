#pragma once
// The destination dictionary's CSV bundle: two files that carry a dictionary to and
// from spreadsheets.
//
// - The destinations CSV: one row per destination, then one per group, fourteen
//   columns (`kDestinationColumns`). No column carries a record's scope or a
//   destination's level key; the level travels as its code.
// - The memberships CSV: one row per membership ("membership") and per hierarchy row
//   ("override"), five columns (`kHierarchyColumns`). The derived hierarchy is not
//   written.
//
// Conventions of every file of the bundle: UTF-8, optionally starting with the
// byte-order mark; one delimiter byte chosen by the caller; a field is quoted only when
// it holds the delimiter, a double quote, CR or LF, quotes inside doubled; every record
// ends with LF; the header is written with the first data record, so a file without
// data rows is empty. Written forms: kinds "dest" and "group"; message modes "t" and
// "n" ("text" and "number" in the templates); active flags "yes" and "no"; ambiguity
// overrides "Collapse" and "Expand" (empty when absent); ids as lower-case hyphenated
// UUID texts; weights as plain decimals; distances as their shortest plain decimal
// ("30", "12.5", "NaN", "inf"), empty when absent; messages as the atom's main message.
//
// File names: "{stem}{suffix}-destinations.csv" and "{stem}{suffix}-memberships.csv"
// (the project's file stem and the user's suffix, "-dd" by default); the template
// bundle adds "instructions.txt".

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib_model/dest_dict/destination.hpp"

namespace lib_model::dest_dict::csv {

inline constexpr std::array<std::string_view, 14> kDestinationColumns{
    "id",     "kind",   "level_code", "msg_mode",           "msg",               "msg_1_mode",
    "msg_1",  "msg_2_mode", "msg_2",  "weight",             "signing_distance_m", "expand_distance_m",
    "expand_on_ambiguity_override",   "is_active"};

inline constexpr std::array<std::string_view, 5> kHierarchyColumns{"relation_kind", "from_kind", "from_id", "to_kind",
                                                                   "to_id"};

inline constexpr std::string_view kInstructionsFileName = "instructions.txt";

// The kind of node a row describes or names.
enum class CsvNodeKind : std::uint8_t { Destination, Group };

// The two kinds of memberships-CSV row, in the order rows of equal ends sort.
enum class DestinationHierarchyCsvRelationKind : std::uint8_t { Membership, Override };

// A file of a bundle: its name and its bytes.
struct CsvFile {
    std::string name;
    std::string bytes;

    bool operator==(const CsvFile&) const = default;
};

// One row of the destinations CSV as written: every column as text but the weight.
struct DestinationCsvExportRow {
    std::string id;
    std::string kind;
    std::string level_code;
    std::string msg_mode;
    std::string msg;
    std::string msg_1_mode;
    std::string msg_1;
    std::string msg_2_mode;
    std::string msg_2;
    std::uint32_t weight = model::kDefaultNodeWeight;
    std::string signing_distance_m;
    std::string expand_distance_m;
    std::string expand_on_ambiguity_override;
    std::string is_active;

    bool operator==(const DestinationCsvExportRow&) const = default;
};

// One row of the memberships CSV as written.
struct DestinationHierarchyCsvExportRow {
    std::string relation_kind;
    std::string from_kind;
    std::string from_id;
    std::string to_kind;
    std::string to_id;

    bool operator==(const DestinationHierarchyCsvExportRow&) const = default;
};

// "dest" or "group".
std::string_view kind_text(CsvNodeKind kind);
// "membership" or "override".
std::string_view relation_kind_text(DestinationHierarchyCsvRelationKind kind);
// "t" or "n".
std::string_view mode_text(model::MessageAtomMode mode);
// "yes" or "no".
std::string_view active_text(bool active);
// "Collapse", "Expand", or empty.
std::string_view ambiguity_override_text(const std::optional<model::AmbiguityOverride>& choice);
// The shortest plain decimal that reads back as the same value ("30", "12.5", "0.1",
// "-5", "NaN", "inf"), never an exponent; empty when absent.
std::string distance_text(const std::optional<float>& distance_m);
// The atom's main message, or empty.
std::string message_text(const model::MessageAtom& atom);
// Room for a number's decimal text (the longest is "-9223372036854775808").
using MessageNumberText = std::array<char, 20>;
// The same text without a string of its own: a view of the atom's text, or of `number`
// where a number is written.
std::string_view message_text(const model::MessageAtom& atom, MessageNumberText& number);

std::string destinations_file_name(std::string_view stem, std::string_view suffix);
std::string memberships_file_name(std::string_view stem, std::string_view suffix);

}  // namespace lib_model::dest_dict::csv
