// Reading the CSV files of a dictionary import: the delimiter, the row records and
// the cell parsers with their diagnostics.
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "lib_model/dest_dict/csv/cell_parsers.hpp"
#include "lib_model/dest_dict/csv/diagnostics.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/import_rows.hpp"
#include "lib_utils/debug_text.hpp"

namespace dest_dict_csv_reading_test {

using namespace lib_model;
using namespace lib_model::dest_dict::model;
using namespace lib_model::dest_dict::csv;

namespace {

// The winner is the character that stands most often outside quotes on the first line holding more
// than blanks and delimiters. Every case passes the raw bytes from the start of a file, because
// the byte order mark and the line ends are part of what the detection has to handle.
TEST(DictionaryCsvReading, DetectsTheDelimiterOnTheFirstLine) {
    struct Case {
        std::string bytes;
        char expected;
    };
    // Cases are built so that a wrong rule changes the answer. In the first, line one has three
    // semicolons and line two three commas, so only line one may count. In `x"a;b;c",d` two
    // semicolons beat one comma because the quote does not open a field. In `x;y\rz,z,z` the
    // single semicolon wins only if the CR ends the line; otherwise two commas would beat it. A
    // line without any delimiter, like an empty file, gives the comma.
    const std::vector<Case> cases = {
        {"id;kind;msg_mode;msg\n,dest,t,x\n", ';'},
        {"a,b;c,d;e\n", ','},                        // a tie goes to the earlier
        {"a\tb\tc,d;e\n", '\t'},
        {"a\tb\t|c|d\n", '\t'},                      // as many bars as tabs
        {"a|b|c,d\n", '|'},
        {"\xEF\xBB\xBF\r\n\n\r\nx;y\n", ';'},       // the mark and blank lines are skipped
        {"", ','},
        {"\r\n\r\n\n", ','},
        // Empty rows above the header, as spreadsheets save them: lines of blanks and of
        // delimiters alone are passed over.
        {"   \nx;y\n", ';'},
        {",,,,\r\n , \r\nx;y\n", ';'},
        {"\xEF\xBB\xBF;;;\n\t\nx|y,z|w\n", '|'},
        // Delimiters inside quoted fields do not count, doubled quotes included; a quote
        // left open lets every one count.
        {"\"a;b;c\",d\n", ','},
        {"\"id\";\"Room, east\";\"Say \"\"a,b\"\"\"\n", ';'},
        {" \"a|b|c\" |\"d\"\n", '|'},
        {"x\"a;b;c\",d\n", ';'},                     // a quote inside a field is text
        {"\"a;b;c,d\n", ';'},
        {"kind\n", ','},
        {"x;y\rz,z,z\n", ';'},                       // CR alone ends the line
    };
    // The input bytes serve as the failure message, since the cases have no names, and EXPECT lets
    // the remaining cases run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(detect_csv_delimiter(c.bytes), c.expected) << c.bytes;
}

// Every record of a file as "row: debug form" or "row: error".
template <class Row>
std::vector<std::string> read_all(std::string_view bytes) {
    // The reader gets a view, so the text must live as long as the reading. It does here: callers
    // pass literals or a local string that outlives the call.
    CsvImportReader<Row> reader(bytes);
    std::vector<std::string> out;
    // Only the end of the data stops the loop. A record that cannot be read still comes back as a
    // record, with an error in `value`, so the rows after it are collected too.
    while (auto record = reader.next()) {
        // Good and bad records get the same row prefix, so that one list of strings checks order,
        // numbering, values and messages together. The value is dereferenced only when the record
        // holds one.
        out.push_back(fmt::format("{}: {}", record->row,
                                  record->value ? debug_text(*record->value) : record->value.error().message));
    }
    return out;
}

// Builds the expected text through the same debug_text that read_all uses, so the tests fix the
// contents of the fields and not the layout of the debug form. Fields not named here keep their
// default, which is also what a column absent from the header must leave. An empty `weight`
// therefore stands both for a missing column and for an empty cell.
std::string destination_row(std::string id, std::string kind, std::string msg, std::string weight = "") {
    DestinationCsvImportRow row;
    row.id = std::move(id);
    row.kind = std::move(kind);
    row.msg = std::move(msg);
    row.weight = std::move(weight);
    return debug_text(row);
}

// Columns are found by name, so their order is free, unknown ones such as `note` are ignored, and
// optional ones may be absent. Faults in the header have no record of their own: they show up as
// the error of the data records below it.
TEST(DictionaryCsvReading, MapsColumnsByExactTrimmedNames) {
    // Blanks around names, another order, an extra column, no weight column, BOM, CRLF.
    EXPECT_EQ(read_all<DestinationCsvImportRow>("\xEF\xBB\xBF msg ; note ;kind; id \r\n"
                                                " Hall ; anything ; dest ; 12 \r\n"),
              (std::vector<std::string>{"2: " + destination_row("12", "dest", "Hall")}));
    // Names in capitals are not the columns: `kind` is missing from every record.
    const std::string in_capitals =
        "missing field `kind`: the column names in row 1 are case-sensitive, and `KIND` is not `kind` (the columns "
        "are id, kind, level_code, msg_mode, msg, msg_1_mode, msg_1, msg_2_mode, msg_2, weight, signing_distance_m, "
        "expand_distance_m, expand_on_ambiguity_override, is_active)";
    // Both data records carry the full header message, as rows 2 and 3, because it is given per
    // record and not once per file. The header lacks `id` and `msg` in small letters as well, yet
    // only `kind` is reported.
    EXPECT_EQ(read_all<DestinationCsvImportRow>("ID,KIND,MSG\n,dest,a\n,group,b\n"),
              (std::vector<std::string>{"2: " + in_capitals, "3: " + in_capitals}));
    // The two `kind` cells agree, both being `dest`, and the record is still refused: a repeated
    // column name is an error whatever the cells hold.
    EXPECT_EQ(read_all<DestinationCsvImportRow>("kind,msg,kind\ndest,a,dest\n"),
              (std::vector<std::string>{"2: duplicate field `kind`"}));
    // Header and record both have four fields, so the error comes from the names and not from the
    // count. No column here differs from `to_kind` by case alone, hence the plainer wording than
    // for `KIND`.
    EXPECT_EQ(read_all<DestinationHierarchyCsvImportRow>("relation_kind,from_kind,from_id,to_id\nmembership,g,1,2\n"),
              (std::vector<std::string>{"2: missing field `to_kind`: row 1 names no column `to_kind` (the column "
                                        "names, case-sensitive, are relation_kind, from_kind, from_id, to_kind, "
                                        "to_id)"}));
    // Initialised by position: relation_kind, from_kind, from_id, to_kind, to_id. The first is
    // empty because the header below has no such column, and parse_relation_kind takes an empty
    // cell as a membership.
    DestinationHierarchyCsvImportRow membership{"", "group", "g1", "dest", "d1"};
    EXPECT_EQ(read_all<DestinationHierarchyCsvImportRow>("to_id|to_kind|from_id|from_kind\nd1|dest|g1|group\n"),
              (std::vector<std::string>{"2: " + debug_text(membership)}));
    // A header and nothing else, and an empty file: no records, no error.
    EXPECT_TRUE(read_all<DestinationCsvImportRow>("id,kind,msg\n\n").empty());
    // An empty file has no `kind` column either, but without a data record there is nothing to
    // carry that error.
    EXPECT_TRUE(read_all<DestinationCsvImportRow>("").empty());
}

// Row numbers count records, with the header as 1, so record i has row i + 1 and stands at index i
// - 1 of the result. Blank lines do not shift them, which means that a row number can be lower
// than the line number a text editor shows.
TEST(DictionaryCsvReading, NumbersRecordsFromTwoAndKeepsGoingPastBadOnes) {
    // Three columns, the number that the four fields of the fifth record are held against.
    std::string text = "kind,msg,weight\n";
    for (int i = 1; i <= 10; ++i) {
        if (i == 5) {
            // One field too many. The error has to stay with this record, and the sixth must be
            // read as usual.
            text += "dest,too,many,fields\n";
        } else if (i == 7) {
            // The byte 0xFF cannot occur in valid UTF-8. The comma after it also ends the hex
            // escape, which would otherwise take in any hex digits that follow.
            text += "dest,\xFF,1\n";
        } else {
            // The number appears in both the message and the weight, so a shifted or skipped
            // record would show up in the comparison.
            text += fmt::format("dest,m{},{}\n", i, i);
        }
        // Two blank lines, one ended by LF and one by CRLF, stand between the third and fourth
        // records. If they counted, m4 would be row 7 and not row 5.
        if (i == 3) text += "\n\r\n";  // blank lines take no number
    }
    const std::vector<std::string> rows = read_all<DestinationCsvImportRow>(text);
    // ASSERT, not EXPECT: the checks below index up to rows[9] and would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], "2: " + destination_row("", "dest", "m1", "1"));
    // First record after the blank lines: i = 4, index 3, row 5.
    EXPECT_EQ(rows[3], "5: " + destination_row("", "dest", "m4", "4"));
    EXPECT_EQ(rows[4], "6: the record has 4 fields, the header has 3");
    // Fields are counted from 1 in the message, so field 2 is the `msg` cell of the record with i
    // = 7.
    EXPECT_EQ(rows[6], "8: invalid UTF-8 in field 2: the file must be saved as CSV UTF-8");
    // The last record still has its proper number, so both bad records were counted and neither
    // ended the reading.
    EXPECT_EQ(rows[9], "11: " + destination_row("", "dest", "m10", "10"));
    // The reader's error text holds no row number. It comes separately and is put in front here,
    // in the same "CSV row N:" form that the cell parsers use.
    EXPECT_EQ(unreadable_record_message(6, lib_utils::Error("the record has 4 fields, the header has 3")),
              "CSV row 6: the record has 4 fields, the header has 3");
}

// A parser's result as text: the value's debug form, or the diagnostic.
template <class T>
std::string shown(const lib_utils::Result<T>& result) {
    using lib_utils::debug::debug_text;
    // Returning the message in place of the value lets accepted and refused cells share one column
    // of expected strings in the table below.
    if (!result) return result.error().message;
    // The choice must be made with `if constexpr`: a plain `if` would compile every branch for
    // every T, and `->uuid()` does not exist on a number or a flag.
    if constexpr (std::is_same_v<T, CsvNodeKind>) {
        return std::string(kind_text(*result));
    } else if constexpr (std::is_same_v<T, std::optional<AmbiguityOverride>>) {
        // An override prints without a wrapper, as `Expand`, while the optional messages and
        // distances fall through to the last branch and print as `Some(...)`. Expected strings
        // have to follow this difference.
        return *result ? debug_text(**result) : "None";
    } else if constexpr (std::is_same_v<T, std::optional<DestinationId>> ||
                         std::is_same_v<T, std::optional<DestinationGroupId>>) {
        // Ids are shown in the one form that to_string writes, so different spellings of the same
        // id can be compared with a single expected text.
        return *result ? (*result)->uuid().to_string() : "None";
    } else if constexpr (std::is_same_v<T, DestinationGroupId>) {
        return result->uuid().to_string();
    } else {
        return debug_text(*result);
    }
}

// Takes the reason from the UUID parser itself, so the tests below check that it is passed on and
// do not depend on its wording. Meant only for texts that the parser refuses, because the error is
// read without a check.
std::string uuid_reason(std::string_view text) { return lib_utils::Uuid::parse(text).error().message; }

// T and N are passed as the default mode, which applies when the mode cell is empty. In the cases,
// `-5` with an empty mode is a number under N, while `Main Hall` under T is text.
constexpr auto T = MessageAtomMode::Text;
constexpr auto N = MessageAtomMode::Integer;

// Shared rules run through all the parsers: cells are trimmed before use, words are matched
// without regard to case, and a refused cell is quoted trimmed but in its original case, as in
// `invalid from_kind 'Groups'`. The row number 7 is arbitrary and has to come back in each message
// that names a row.
TEST(DictionaryCsvReading, CellParsersGiveValuesOrTheirDiagnostics) {
    // The parsers return different Result types. Wrapping each call in a function that gives a
    // string lets them stand in one table, and puts off the parsing until the loop below runs it.
    struct Case {
        std::function<std::string()> parse;
        std::string expected;
    };
    // These are the lower-case, hyphenated forms to which the accepted spellings must lead:
    // capitals, no hyphens, braces and the `urn:uuid:` prefix. The prefix itself is
    // case-sensitive, so `URN:UUID:` is refused.
    const std::string gid = "91000000-0000-4000-8000-000000000001";
    const std::string did = "d1000000-0000-4000-8000-000000000001";
    // Digits are read from the left, and the first fault decides. `99999999999x` passes 4294967295
    // before the `x` is reached, so it is too large, not malformed; `99999999999,5` likewise gets
    // no hint about whole numbers. Distances are checked after conversion to float: `1e39` exceeds
    // the largest float and is refused as not finite, `1e-50` rounds to zero and is accepted, and
    // `-0` does not count as negative. An optional message is absent only if both its cells are
    // blank: mode `n` alone gives an atom without a number.
    const std::vector<Case> cases = {
        // kind
        {[] { return shown(parse_kind(7, "kind", "Dest")); }, "dest"},
        {[] { return shown(parse_kind(7, "kind", " G ")); }, "group"},
        {[] { return shown(parse_kind(7, "to_kind", "DESTINATION")); }, "dest"},
        {[] { return shown(parse_kind(7, "kind", "  ")); }, "CSV row 7: invalid kind ''"},
        {[] { return shown(parse_kind(7, "from_kind", " Groups ")); }, "CSV row 7: invalid from_kind 'Groups'"},
        // message modes
        {[] { return shown(parse_message_mode(7, "msg_mode", "", N)); }, "Integer"},
        {[] { return shown(parse_message_mode(7, "msg_mode", " T ", N)); }, "Text"},
        {[] { return shown(parse_message_mode(7, "msg_mode", "Number", T)); }, "Integer"},
        {[] { return shown(parse_message_mode(7, "msg_1_mode", "word", T)); }, "CSV row 7: invalid msg_1_mode 'word'"},
        // the main message
        {[] { return shown(parse_required_message_atom(7, "Number", " +12 ", T)); },
         "MessageAtom { mode: Integer, text: \"\", integer: Some(12) }"},
        {[] { return shown(parse_required_message_atom(7, "", " Main Hall ", T)); },
         "MessageAtom { mode: Text, text: \"Main Hall\", integer: None }"},
        {[] { return shown(parse_required_message_atom(7, "", "-5", N)); },
         "MessageAtom { mode: Integer, text: \"\", integer: Some(-5) }"},
        {[] { return shown(parse_required_message_atom(7, "n", "-9223372036854775808", T)); },
         "MessageAtom { mode: Integer, text: \"\", integer: Some(-9223372036854775808) }"},
        {[] { return shown(parse_required_message_atom(7, "Number", "twelve", T)); },
         "CSV row 7: invalid msg 'twelve' for number mode: invalid digit found in string"},
        {[] { return shown(parse_required_message_atom(7, "n", "9223372036854775808", T)); },
         "CSV row 7: invalid msg '9223372036854775808' for number mode: number too large to fit in target type"},
        {[] { return shown(parse_required_message_atom(7, "n", "-9223372036854775809", T)); },
         "CSV row 7: invalid msg '-9223372036854775809' for number mode: number too small to fit in target type"},
        {[] { return shown(parse_required_message_atom(7, "n", "-", T)); },
         "CSV row 7: invalid msg '-' for number mode: invalid digit found in string"},
        {[] { return shown(parse_required_message_atom(7, "", "  ", T)); }, "CSV row 7: msg is required"},
        {[] { return shown(parse_required_message_atom(7, "bad", "", T)); }, "CSV row 7: invalid msg_mode 'bad'"},
        // messages 1 and 2
        {[] { return shown(parse_optional_message_atom(7, "msg_1", "t", "", N)); },
         "Some(MessageAtom { mode: Text, text: \"\", integer: None })"},
        {[] { return shown(parse_optional_message_atom(7, "msg_1", " ", " ", T)); }, "None"},
        {[] { return shown(parse_optional_message_atom(7, "msg_2", "n", "", T)); },
         "Some(MessageAtom { mode: Integer, text: \"\", integer: None })"},
        {[] { return shown(parse_optional_message_atom(7, "msg_2", "x", "1", T)); },
         "CSV row 7: invalid msg_2_mode 'x'"},
        {[] { return shown(parse_optional_message_atom(7, "msg_1", "", "Lift", N)); },
         "CSV row 7: invalid msg_1 'Lift' for number mode: invalid digit found in string"},
        // weight
        {[] { return shown(parse_u32_with_default(7, "")); }, "50"},
        {[] { return shown(parse_u32_with_default(7, " 7 ")); }, "7"},
        {[] { return shown(parse_u32_with_default(7, "+07")); }, "7"},
        {[] { return shown(parse_u32_with_default(7, "4294967295")); }, "4294967295"},
        {[] { return shown(parse_u32_with_default(7, "-1")); },
         "CSV row 7: invalid weight '-1': invalid digit found in string"},
        {[] { return shown(parse_u32_with_default(7, "+")); },
         "CSV row 7: invalid weight '+': invalid digit found in string"},
        {[] { return shown(parse_u32_with_default(7, "1 000")); },
         "CSV row 7: invalid weight '1 000': invalid digit found in string"},
        {[] { return shown(parse_u32_with_default(7, "4294967296")); },
         "CSV row 7: invalid weight '4294967296': number too large to fit in target type"},
        {[] { return shown(parse_u32_with_default(7, "99999999999x")); },
         "CSV row 7: invalid weight '99999999999x': number too large to fit in target type"},
        // A weight written as a decimal number, with a decimal comma or point.
        {[] { return shown(parse_u32_with_default(7, "12,5")); },
         "CSV row 7: invalid weight '12,5': invalid digit found in string; a weight is a whole number (12, not 12,5)"},
        {[] { return shown(parse_u32_with_default(7, " 1,0 ")); },
         "CSV row 7: invalid weight '1,0': invalid digit found in string; a weight is a whole number (12, not 12,5)"},
        {[] { return shown(parse_u32_with_default(7, "12.5")); },
         "CSV row 7: invalid weight '12.5': invalid digit found in string; a weight is a whole number (12, not 12.5)"},
        {[] { return shown(parse_u32_with_default(7, "99999999999,5")); },
         "CSV row 7: invalid weight '99999999999,5': number too large to fit in target type"},
        // distances
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", " ")); }, "None"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "1e2")); }, "Some(100.0)"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", " 12.5 ")); }, "Some(12.5)"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "0.1")); }, "Some(0.1)"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "+.5")); }, "Some(0.5)"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "5.")); }, "Some(5.0)"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "2.5E+1")); }, "Some(25.0)"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "-0")); }, "Some(0.0)"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "1e-50")); }, "Some(0.0)"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "ten")); },
         "CSV row 7: invalid signing_distance_m 'ten': invalid float literal"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "1e")); },
         "CSV row 7: invalid signing_distance_m '1e': invalid float literal"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", ".")); },
         "CSV row 7: invalid signing_distance_m '.': invalid float literal"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "+-5")); },
         "CSV row 7: invalid signing_distance_m '+-5': invalid float literal"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "0x10")); },
         "CSV row 7: invalid signing_distance_m '0x10': invalid float literal"},
        // A decimal comma, as spreadsheets show numbers in many languages.
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "1,5")); },
         "CSV row 7: invalid signing_distance_m '1,5': invalid float literal; numbers take a decimal point (12.5, "
         "not 12,5)"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "1.234,5")); },
         "CSV row 7: invalid expand_distance_m '1.234,5': invalid float literal; numbers take a decimal point (12.5, "
         "not 12,5)"},
        // Distances that would put a negative or non-finite value into the dictionary.
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "-5")); },
         "CSV row 7: invalid signing_distance_m '-5': distance must not be negative"},
        {[] { return shown(parse_optional_f32(7, "expand_distance_m", "-1e-3")); },
         "CSV row 7: invalid expand_distance_m '-1e-3': distance must not be negative"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "NaN")); },
         "CSV row 7: invalid signing_distance_m 'NaN': distance must be a finite number"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "inf")); },
         "CSV row 7: invalid signing_distance_m 'inf': distance must be a finite number"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "-Infinity")); },
         "CSV row 7: invalid signing_distance_m '-Infinity': distance must be a finite number"},
        {[] { return shown(parse_optional_f32(7, "signing_distance_m", "1e39")); },
         "CSV row 7: invalid signing_distance_m '1e39': distance must be a finite number"},
        // active flags
        {[] { return shown(parse_bool_yes_no_with_default(7, "")); }, "true"},
        {[] { return shown(parse_bool_yes_no_with_default(7, "Off")); }, "false"},
        {[] { return shown(parse_bool_yes_no_with_default(7, "YES")); }, "true"},
        {[] { return shown(parse_bool_yes_no_with_default(7, "0")); }, "false"},
        {[] { return shown(parse_bool_yes_no_with_default(7, "maybe")); }, "CSV row 7: invalid is_active 'maybe'"},
        // ids
        {[] { return shown(parse_destination_id_optional(7, "")); }, "None"},
        {[=] { return shown(parse_destination_id_optional(7, " D1000000-0000-4000-8000-000000000001 ")); }, did},
        {[=] { return shown(parse_destination_id_optional(7, "d1000000000040008000000000000001")); }, did},
        {[] { return shown(parse_destination_id_optional(7, "1234")); },
         "CSV row 7: invalid destination id '1234': " + uuid_reason("1234")},
        {[=] { return shown(parse_group_id_optional(7, "{" + gid + "}")); }, gid},
        {[=] { return shown(parse_group_id_optional(7, "urn:uuid:" + gid)); }, gid},
        {[=] { return shown(parse_group_id_optional(7, "URN:UUID:" + gid)); },
         "CSV row 7: invalid group id 'URN:UUID:" + gid + "': " + uuid_reason("URN:UUID:" + gid)},
        {[=] { return shown(parse_group_id_required(7, "to_id", gid)); }, gid},
        // The nil UUID marks an unassigned id: rows naming it would dangle.
        {[] { return shown(parse_destination_id_optional(7, "00000000-0000-0000-0000-000000000000")); },
         "CSV row 7: invalid destination id '00000000-0000-0000-0000-000000000000': the nil UUID is not an id"},
        {[] { return shown(parse_group_id_required(7, "to_id", "00000000000000000000000000000000")); },
         "CSV row 7: invalid group id '00000000000000000000000000000000': the nil UUID is not an id"},
        {[] { return shown(parse_group_id_required(7, "from_id", " ")); },
         "CSV row 7: from_id requires a non-empty group id"},
        {[] { return shown(parse_group_id_required(7, "from_id", "zz")); },
         "CSV row 7: invalid group id 'zz': " + uuid_reason("zz")},
        // a group's ambiguity override
        {[] { return shown(parse_expand_on_ambiguity_override(7, "")); }, "None"},
        {[] { return shown(parse_expand_on_ambiguity_override(7, " EXPAND ")); }, "Expand"},
        {[] { return shown(parse_expand_on_ambiguity_override(7, "collapse")); }, "Collapse"},
        {[] { return shown(parse_expand_on_ambiguity_override(7, "Sometimes")); },
         "CSV row 7: invalid expand_on_ambiguity_override 'Sometimes'"},
    };
    // The number shown on failure is the position in the table, counted from 0.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].parse(), cases[i].expected) << "case " << i;

    using Relation = DestinationHierarchyCsvRelationKind;
    // Unlike the other parsers, parse_relation_kind returns a plain value and has no error to
    // give.
    for (const char* cell : {"override", " Hierarchy ", "O"}) EXPECT_EQ(parse_relation_kind(cell), Relation::Override);
    // Any text that is not a known word for an override becomes a membership, without a
    // diagnostic. `overrides` shows that the whole word must match, not just its beginning.
    for (const char* cell : {"membership", "", "overrides", "x"}) {
        EXPECT_EQ(parse_relation_kind(cell), Relation::Membership);
    }
}

// A diagnostic can name its row in two ways: in the `row` field or inside the message text.
TEST(DictionaryCsvReading, DiagnosticsCarrySeverityAndRow) {
    const auto warning = DestinationCsvImportDiagnostic::warning(4, "group row skipped because it has no id");
    EXPECT_EQ(debug_text(warning),
              "DestinationCsvImportDiagnostic { row: Some(4), message: \"group row skipped because it has no id\", "
              "severity: Warning }");
    // The row is part of the message here, put there by csv_row_message, and the `row` field stays
    // empty. Code that looks only at the field will not find row 9.
    const auto error = DestinationCsvImportDiagnostic::error(csv_row_message(9, "duplicate group id 'x'"));
    EXPECT_EQ(error, (DestinationCsvImportDiagnostic{std::nullopt, "CSV row 9: duplicate group id 'x'",
                                                     DestinationCsvImportSeverity::Error}));
}

// The node values of a row, parsed as a plan reads them (text default modes).
struct ParsedNode {
    // Kept as the text of the cell, which makes the export's spelling of an id part of the
    // comparison and gives both lists a simple sort key.
    std::string id;
    CsvNodeKind kind{};
    std::string level_code;
    MessageAtom msg;
    std::optional<MessageAtom> msg_1;
    std::optional<MessageAtom> msg_2;
    // The starting value 0 differs from the 50 that an empty weight cell yields, so a weight that
    // is never filled in is not mistaken for the default.
    std::uint32_t weight = 0;
    std::optional<float> signing_distance_m;
    std::optional<float> expand_distance_m;
    std::optional<AmbiguityOverride> expand_on_ambiguity_override;
    bool is_active = true;
    // Compares every member, the floats exactly and without tolerance. A distance must therefore
    // be written with enough digits to read back as the same float.
    bool operator==(const ParsedNode&) const = default;
};

// Calls value() on each result without looking at the error, so it is fit only for rows whose
// cells all parse, as those written by the export must.
ParsedNode parse_row(std::size_t r, const DestinationCsvImportRow& row) {
    ParsedNode node;
    node.id = row.id;
    node.kind = parse_kind(r, "kind", row.kind).value();
    node.level_code = row.level_code;
    // The default mode is Text, so a number comes back as an Integer atom only if the export wrote
    // its mode into the mode cell.
    node.msg = parse_required_message_atom(r, row.msg_mode, row.msg, T).value();
    node.msg_1 = parse_optional_message_atom(r, "msg_1", row.msg_1_mode, row.msg_1, T).value();
    node.msg_2 = parse_optional_message_atom(r, "msg_2", row.msg_2_mode, row.msg_2, T).value();
    node.weight = parse_u32_with_default(r, row.weight).value();
    node.signing_distance_m = parse_optional_f32(r, "signing_distance_m", row.signing_distance_m).value();
    node.expand_distance_m = parse_optional_f32(r, "expand_distance_m", row.expand_distance_m).value();
    node.expand_on_ambiguity_override =
        parse_expand_on_ambiguity_override(r, row.expand_on_ambiguity_override).value();
    node.is_active = parse_bool_yes_no_with_default(r, row.is_active).value();
    return node;
}

// Builds the same ParsedNode from a dictionary record that parse_row builds from a CSV row. A
// field added to the export needs a line in both, or the round trip will not check it.
template <class Record>
ParsedNode expected_node(const Record& record, CsvNodeKind kind) {
    ParsedNode node;
    node.id = record.id.uuid().to_string();
    node.kind = kind;
    node.msg = record.msg;
    node.msg_1 = record.msg_1;
    node.msg_2 = record.msg_2;
    node.weight = record.weight;
    node.signing_distance_m = record.signing_distance_m;
    node.is_active = record.is_active;
    // The two record types share most fields. Override and expand distance are taken from groups
    // alone and the level from destinations alone; the other kind keeps the empty defaults, so its
    // cells must be written empty.
    if constexpr (std::is_same_v<Record, DestinationGroup>) {
        node.expand_distance_m = record.expand_distance_m;
        node.expand_on_ambiguity_override = record.expand_on_ambiguity_override;
    } else {
        // A CSV cell cannot tell an absent level from an empty one, so both are expected as empty
        // text.
        node.level_code = record.level_code.value_or("");
    }
    return node;
}

// Texts that need quoting under one delimiter or another.
MessageAtom random_atom(std::mt19937& rng) {
    // Between them the texts hold all four delimiters, double quotes, a line break and letters
    // outside ASCII. None is empty, because an empty main message is refused on reading.
    const char* const texts[] = {"Hall", "Gate A | \u5317\u53e3", "Say \"hi\"", "a,b;c", "Two\nlines", "Tab\there",
                                 "\u0645\u062f\u062e\u0644"};
    if (rng() % 3 == 0) {
        // The generator gives 0 to 4294967295. Widening to 64 bits before subtracting 2147483648
        // yields -2147483648 to 2147483647; in unsigned arithmetic the negative half would wrap
        // around.
        return {MessageAtomMode::Integer, "", static_cast<std::int64_t>(rng()) - (1ll << 31)};
    }
    // The 7 must equal the number of texts above.
    return {MessageAtomMode::Text, texts[rng() % 7], std::nullopt};
}

TEST(DictionaryCsvReading, ReadsBackWhatTheExportWrites) {
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    DestinationDictionary d;
    // The different divisors (2, 3, 4 and 5) mix present and absent fields in many combinations
    // instead of switching them all together.
    for (int i = 0; i < 60; ++i) {
        Destination dest;
        dest.msg = random_atom(rng);
        if (i % 2 == 0) dest.msg_1 = random_atom(rng);
        // An Integer atom without a number leaves only its mode to be written. If that cell were
        // left empty too, the message would read back as absent.
        if (i % 5 == 0) dest.msg_2 = MessageAtom{MessageAtomMode::Integer, "", std::nullopt};
        dest.level_code = i % 3 == 0 ? std::optional<std::string>(fmt::format("L{}", i % 4)) : std::nullopt;
        dest.weight = static_cast<std::uint32_t>(rng());
        // Dividing by 7 mostly gives values with no short decimal form, which tests whether enough
        // digits are written.
        if (i % 2 == 1) dest.signing_distance_m = static_cast<float>(rng() % 100000) / 7.0f;
        dest.is_active = i % 4 != 0;
        d.insert_destination(dest);
    }
    for (int i = 0; i < 20; ++i) {
        DestinationGroup group;
        group.msg = random_atom(rng);
        if (i % 3 == 0) group.msg_2 = random_atom(rng);
        // Gives 0 for i = 0 and then tiny values such as 2e-7, which a fixed small number of
        // decimals would turn into zero.
        if (i % 2 == 0) group.expand_distance_m = 1e-7f * static_cast<float>(i);
        // With the next line this covers all three states: remainder 0 leaves the override unset,
        // 1 expands and 2 collapses.
        if (i % 3 == 1) group.expand_on_ambiguity_override = AmbiguityOverride::Expand;
        if (i % 3 == 2) group.expand_on_ambiguity_override = AmbiguityOverride::Collapse;
        d.insert_group(group);
    }
    // Filled from the stored records and not from the local variables above, whose ids were never
    // set here.
    std::vector<ParsedNode> expected;
    for (const auto& [id, dest] : d.destinations) expected.push_back(expected_node(dest, CsvNodeKind::Destination));
    for (const auto& [id, group] : d.groups) expected.push_back(expected_node(group, CsvNodeKind::Group));
    // Both sides are sorted by id, so the test does not depend on the order in which the export
    // writes its rows.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.id < b.id; });

    // Each delimiter is tried with and without the byte order mark, eight exports in all, and
    // every one must give back the same nodes.
    for (const char delimiter : {',', ';', '\t', '|'}) {
        for (const bool bom : {false, true}) {
            const auto files = destination_dictionary_export_files(d, {}, "P", "-dd", delimiter, bom);
            ASSERT_TRUE(files);
            DestinationCsvImportReader reader((*files)[0].bytes);
            // The reader is not told the delimiter. It has to find it from the exported header,
            // also behind a byte order mark.
            EXPECT_EQ(reader.delimiter(), delimiter);
            std::vector<ParsedNode> read;
            // The header is row 1. A cell such as `Two\nlines` spreads over two lines of the file
            // but must raise the number by one only.
            std::size_t expected_row = 2;
            while (auto record = reader.next()) {
                ASSERT_EQ(record->row, expected_row++);
                ASSERT_TRUE(record->value) << record->value.error().message;
                read.push_back(parse_row(record->row, *record->value));
            }
            std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
            EXPECT_EQ(read, expected) << "delimiter " << delimiter;
        }
    }
}

}  // namespace

}  // namespace dest_dict_csv_reading_test
