#include "lib_utils/csv/reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/csv/header_line.hpp"
#include "lib_utils/csv/header_reader.hpp"

namespace csv_reader_test {

namespace csv = lib_utils::csv;

namespace {

// One record as read: its row and line, and its fields or its error text.
struct Read {
    std::size_t row = 0;
    std::size_t line = 0;
    std::vector<std::string> fields;
    std::string error;
    bool operator==(const Read&) const = default;
};

void PrintTo(const Read& r, std::ostream* os) {
    *os << "{row " << r.row << ", line " << r.line << ", ";
    if (!r.error.empty()) {
        *os << "error \"" << r.error << "\"}";
        return;
    }
    *os << "[";
    for (const std::string& f : r.fields) *os << testing::PrintToString(f) << " ";
    *os << "]}";
}

Read ok(std::size_t row, std::size_t line, std::vector<std::string> fields) { return {row, line, std::move(fields), {}}; }
Read error(std::size_t row, std::size_t line, std::string text) { return {row, line, {}, std::move(text)}; }
Read not_utf8(std::size_t row, std::size_t line, int field) {
    return error(row, line, "invalid UTF-8 in field " + std::to_string(field) + ": the file must be saved as CSV UTF-8");
}

template <class Source>
std::vector<Read> read_all(Source& source) {
    std::vector<Read> out;
    while (auto record = source.next()) {
        Read r{record->row, record->line, {}, {}};
        if (record->fields) {
            for (std::string_view f : *record->fields) r.fields.emplace_back(f);
        } else {
            r.error = record->fields.error().message;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<Read> read_all(std::string_view text, csv::ReaderOptions options) {
    csv::Reader reader(text, options);
    return read_all(reader);
}

// The options a file made by a spreadsheet is read with.
constexpr csv::ReaderOptions lenient(char delimiter = ',') {
    return {.delimiter = delimiter, .skip_byte_order_mark = true, .skip_blank_lines = true, .trim = true};
}

struct Case {
    const char* name;
    std::string text;
    csv::ReaderOptions options;
    std::vector<Read> records;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(read_all(c.text, c.options), c.records) << c.name;
}

}  // namespace

TEST(CsvReader, ReadsTheStrictFormByDefault) {
    check({
        {"LF ends", "a,b\nc,d\n", {}, {ok(1, 1, {"a", "b"}), ok(2, 2, {"c", "d"})}},
        {"no end after the last record", "a,b\nc,d", {}, {ok(1, 1, {"a", "b"}), ok(2, 2, {"c", "d"})}},
        {"CRLF, CR and LF mixed", "a\r\nb\rc\nd", {}, {ok(1, 1, {"a"}), ok(2, 2, {"b"}), ok(3, 3, {"c"}), ok(4, 4, {"d"})}},
        {"quoted delimiter and doubled quotes", "\"a,b\",\"say \"\"hi\"\"\",\"\"\"\"\n", {},
         {ok(1, 1, {"a,b", "say \"hi\"", "\""})}},
        {"quoted line breaks keep the row and move the line", "\"x\ny\",\"p\r\nq\rr\"\nnext\n", {},
         {ok(1, 1, {"x\ny", "p\r\nq\rr"}), ok(2, 5, {"next"})}},
        {"empty fields", ",,\n\"\"\n,\n", {}, {ok(1, 1, {"", "", ""}), ok(2, 2, {""}), ok(3, 3, {"", ""})}},
        {"a delimiter at the very end", "a,", {}, {ok(1, 1, {"a", ""})}},
        {"an empty line is a record", "a\n\r\n\nb\n", {}, {ok(1, 1, {"a"}), ok(2, 2, {""}), ok(3, 3, {""}), ok(4, 4, {"b"})}},
        {"a quote inside an unquoted field", "12\" screen,a\"b\"\n", {}, {ok(1, 1, {"12\" screen", "a\"b\""})}},
        {"white space and the byte-order mark are kept", "\xEF\xBB\xBF" "id , \" b\" \n", {},
         {ok(1, 1, {"\xEF\xBB\xBF" "id ", " \" b\" "})}},
        {"empty text", "", {}, {}},
        {"UTF-8 fields", "北口,\"مدخل, A\"\n", {}, {ok(1, 1, {"北口", "مدخل, A"})}},
        {"semicolon", "a,b;c\n", {.delimiter = ';'}, {ok(1, 1, {"a,b", "c"})}},
        {"tab", "a b\t\"c\td\"\t\n", {.delimiter = '\t'}, {ok(1, 1, {"a b", "c\td", ""})}},
        {"bar", "Gate A|\"x | y\"\n", {.delimiter = '|'}, {ok(1, 1, {"Gate A", "x | y"})}},
    });
}

TEST(CsvReader, OptionsSkipTheMarkAndBlankLinesAndTrimFields) {
    check({
        {"mark, blank lines, trimmed fields",
         "\xEF\xBB\xBF\r\n\r\n id , kind\t\r\n\n x ,\" y \"\n\n", lenient(),
         {ok(1, 3, {"id", "kind"}), ok(2, 5, {"x", "y"})}},
        {"blanks around quotes", "a, \"b,c\" \t,d\n", lenient(), {ok(1, 1, {"a", "b,c", "d"})}},
        {"Unicode white space", "\u00A0a\u3000,\u2003\n", lenient(), {ok(1, 1, {"a", ""})}},
        {"a line of blanks is a record", "a\n  \nb\n", lenient(), {ok(1, 1, {"a"}), ok(2, 2, {""}), ok(3, 3, {"b"})}},
        {"the tab delimiter is no blank", "a\t\t b \n", lenient('\t'), {ok(1, 1, {"a", "", "b"})}},
        {"only the first mark is skipped", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", lenient(), {ok(1, 1, {"\xEF\xBB\xBF" "a"})}},
        {"only line ends", "\r\n\n\r", lenient(), {}},
        {"blank lines take no row", "h\n\n\na\r\n\r\nb", lenient(), {ok(1, 1, {"h"}), ok(2, 4, {"a"}), ok(3, 6, {"b"})}},
    });
}

TEST(CsvReader, RecordsOfEmptyFieldsCanBeSkippedAsBlankLines) {
    // What spreadsheets write below their data: rows of delimiters alone.
    csv::ReaderOptions skipping = lenient(';');
    skipping.skip_empty_records = true;
    check({
        {"delimiters alone below the data", "h;i\na;b\n;\n;;;;;;\n", skipping, {ok(1, 1, {"h", "i"}), ok(2, 2, {"a", "b"})}},
        {"between records they take no row", "h;i\n;\na;b\n \t; \n\"\";\"\"\nc;d\n", skipping,
         {ok(1, 1, {"h", "i"}), ok(2, 3, {"a", "b"}), ok(3, 6, {"c", "d"})}},
        {"a record with one field written is kept", "h;i\n;x\n", skipping, {ok(1, 1, {"h", "i"}), ok(2, 2, {"", "x"})}},
        {"a bad record is no empty one", "h;i\n;\xFF\n", skipping,
         {ok(1, 1, {"h", "i"}), not_utf8(2, 2, 2)}},
        {"without the option they are records", "h;i\n;\n", lenient(';'), {ok(1, 1, {"h", "i"}), ok(2, 2, {"", ""})}},
    });
}

// A header line's delimiter: the most frequent candidate outside quoted fields, as the
// reader reads those fields.
TEST(CsvDelimiter, MostFrequentOutsideQuotedFields) {
    struct Case {
        const char* line;
        char expected;
    };
    const Case cases[] = {
        {"id;kind;msg_mode;msg", ';'},
        {"a,b;c", ','},                                     // a tie goes to the earlier
        {"a\tb|c|d\te\t", '\t'},
        {"", ','},
        {"one", ','},
        // Quoted fields, as "quote all text cells" writes them.
        {"\"Room; east\",\"Level; floor\",\"x\"", ','},
        {"\"id\";\"a,b,c\";\"Say \"\"x,y\"\"\"", ';'},    // doubled quotes stay inside
        {"  \"a|b|c\"  ;\"d\"", ';'},                       // blanks before the quote
        {"\"a\"|\"b,c,d\"|\"e\"", '|'},                        // a quote after any candidate
        // A quote inside an unquoted field is text; a quote left open counts all.
        {"x\"a;b;c\",d", ';'},
        {"\"a;b;c,d", ';'},
    };
    for (const Case& c : cases) EXPECT_EQ(csv::most_frequent_delimiter(c.line), c.expected) << c.line;
}

// Spreadsheets' "Unicode text" is UTF-16: the one record says how to save the file. A
// zero byte in other bytes says the file is no text at all.
TEST(CsvReader, RefusesUtf16AndBinaryTextAsAWhole) {
    const Read utf16 = error(1, 1, "the file is UTF-16 text: save it as CSV UTF-8");
    const Read binary = error(1, 1, "the file is not a text file: save it as CSV UTF-8");
    check({
        {"little-endian with its mark", std::string("\xFF\xFE" "i\0d\0,\0k\0\n\0", 12), lenient(), {utf16}},
        {"big-endian with its mark", std::string("\xFE\xFF\0i\0d\0\n", 8), {}, {utf16}},
        {"little-endian without a mark", std::string("i\0d\0;\0k\0\n\0", 10), lenient(), {utf16}},
        {"big-endian without a mark", std::string("\0i\0d\0;\0k\0\n", 10), lenient(), {utf16}},
        {"an odd last byte", std::string("i\0d\0\n", 5), lenient(), {utf16}},
        // Zero bytes without the pattern: both bytes of a pair zero, or on either side
        // in turn.
        {"zeros in binary data", std::string("PK\x03\x04\x14\0\0\0\x08\0\xC3\x9Fx", 13), lenient(), {binary}},
        {"zeros on both sides in turn", std::string("a\0\0b", 4), lenient(), {binary}},
        {"a lone zero", std::string("id,kind\n\0", 9), lenient(), {binary}},
        // A zero byte past the first KiB is a character of its field.
        {"a zero past the first KiB", std::string(1024, 'x') + std::string("\0", 1), {},
         {ok(1, 1, {std::string(1024, 'x') + std::string("\0", 1)})}},
    });
}

// A spreadsheet's file read with the delimiter of its header line: blank lines and
// lines of delimiters alone above it make no record, whatever delimiter they use.
TEST(CsvReader, DetectsTheDelimiterOnTheHeaderLine) {
    csv::ReaderOptions detecting = lenient();
    detecting.skip_empty_records = true;
    detecting.detect_delimiter = true;
    const std::vector<Read> records{ok(1, 3, {"id", "kind"}), ok(2, 4, {"", "dest"})};
    check({
        {"a line of blanks", "\n   \nid;kind\n;dest\n", detecting, records},
        {"delimiters alone", ";;;\n;\nid;kind\n;dest\n", detecting, records},
        {"delimiters of another kind", ",,,\n |\t\nid;kind\n;dest\n", detecting, records},
        {"commas below and above", ",,\n,\nid,kind\n,dest\n,,\n", detecting, records},
        {"CRLF", " ; \r\n\r\nid;kind\r\n;dest\r\n", detecting, {ok(1, 3, {"id", "kind"}), ok(2, 4, {"", "dest"})}},
        {"a mark, then a blank line", "\xEF\xBB\xBF \r\n\nid\tkind\n\tdest\n", detecting, records},
        {"CR alone", ";;\r\r\"id\";kind\r;dest", detecting, records},
        {"Unicode white space", "\u00A0;\u3000\n\nid|kind\n|dest\n", detecting, records},
        {"nothing but empty rows", " ;\n,,\n\t\n", detecting, {}},
        {"empty text", "", detecting, {}},
        {"the header on the first line", "id;kind\n;dest\n", detecting, {ok(1, 1, {"id", "kind"}), ok(2, 2, {"", "dest"})}},
    });
    csv::Reader reader(std::string_view(",,\n\nid|kind\n"), detecting);
    EXPECT_EQ(reader.delimiter(), '|');
    csv::Reader given(std::string_view("id|kind\n"), lenient(';'));
    EXPECT_EQ(given.delimiter(), ';');
}

TEST(CsvHeaderLine, FirstLineHoldingMoreThanBlanksAndDelimiters) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t offset;
        std::size_t line;
        std::string line_text;
        char delimiter;
    };
    const Case cases[] = {
        {"first line", "a;b\nc", 0, 1, "a;b", ';'},
        {"blank lines and delimiters", "\r\n \t\r;,|\nx|y\r\n", 9, 4, "x|y", '|'},
        // Rows of quoted blanks, as spreadsheets write an empty row with quoting on; a
        // quoted blank may hold a line break, and the row is passed over whole.
        {"quoted blanks are nothing", ";;\n\"\";\" \u00A0\"\n\"\"\"\",x\n", 12, 3, "\"\"\"\",x", ','},
        {"a quoted line break", "\" \r\n \",\"\"\r\n\nid;kind\n", 12, 4, "id;kind", ';'},
        {"a quoted blank's delimiter is its line's", "\"\"|\"\"\na|b\n", 6, 2, "a|b", '|'},
        {"quoted text is something", "\"\",\" x \"\n", 0, 1, "\"\",\" x \"", ','},
        {"a quote never closed is something", ";\n\" ;\n", 2, 2, "\" ;", ';'},
        {"text after a closing quote is something", "\"\" ,\"\"x\n", 0, 1, "\"\" ,\"\"x", ','},
        {"a blank before a quote is no space of the reader's", "\u00A0\"\"\n", 0, 1, "\u00A0\"\"", ','},
        {"a byte-order mark is something", "\xEF\xBB\xBF\na", 0, 1, "\xEF\xBB\xBF", ','},
        {"nothing", ";;\n \n", 5, 3, "", ','},
        {"empty", "", 0, 1, "", ','},
    };
    for (const Case& c : cases) {
        const csv::HeaderLine found = csv::header_line(c.text);
        EXPECT_EQ(found.offset, c.offset) << c.name;
        EXPECT_EQ(found.line, c.line) << c.name;
        EXPECT_EQ(found.text, c.line_text) << c.name;
        EXPECT_EQ(found.delimiter, c.delimiter) << c.name;
    }
    // A row of more quoted blanks than a record may have is something: the reader
    // refuses it rather than passing it over, and passing it over would keep its fields.
    const std::string blanks = "\"\",\"\",\"\",\"\"\nid\n";
    EXPECT_EQ(csv::header_line(blanks).line, 2u);
    EXPECT_EQ(csv::header_line(blanks, 3).line, 1u);
    csv::ReaderOptions bounded = lenient();
    bounded.skip_empty_records = true;
    bounded.detect_delimiter = true;
    bounded.max_fields = 3;
    EXPECT_EQ(read_all(blanks, bounded),
              (std::vector<Read>{error(1, 1, "the record has more than 3 fields"), ok(2, 2, {"id"})}));
}

// The lines above the header that recognition passes over (`header_line`) are those the
// row reader passes over as it reads a spreadsheet's file, and the header line holds the
// reader's first record: random texts made of the pieces such files are made of, with
// fixed seeds.
TEST(CsvHeaderLine, AgreesWithTheReaderOnEveryLineItPassesOver) {
    const std::vector<std::string> pieces = {
        ",", ";", "\t", "|", " ", "\"", "\"\"", "\" \"", "\r", "\n", "\r\n", "\u00A0", "\u3000", "\xEF\xBB\xBF",
        "\xFF", "a", "id", "x y",
    };
    csv::ReaderOptions spreadsheet = lenient();
    spreadsheet.skip_empty_records = true;
    spreadsheet.detect_delimiter = true;
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        const auto below = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
        for (int round = 0; round < 3000; ++round) {
            std::string text = below(4) == 0 ? "\xEF\xBB\xBF" : "";
            // Mostly blanks, quotes, delimiters and line ends: the header comes late.
            for (std::size_t i = 0, n = below(14); i < n; ++i) {
                const std::size_t piece = below(4) == 0 ? below(pieces.size()) : below(pieces.size() - 3);
                text += pieces[piece];
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", text " << testing::PrintToString(text));
            const std::string_view after_mark =
                std::string_view(text).substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
            const csv::HeaderLine found = csv::header_line(after_mark);
            csv::Reader reader(text, spreadsheet);
            const std::optional<csv::Record> first = reader.next();
            if (found.text.empty()) {
                EXPECT_FALSE(first.has_value()) << "the reader found a record on line " << first->line;
                continue;
            }
            ASSERT_TRUE(first.has_value()) << "the reader passed over line " << found.line << " and all after it";
            ASSERT_EQ(first->line, found.line);
            EXPECT_EQ(reader.delimiter(), found.delimiter);
            // The header line read alone, as recognition reads it, gives the first record's
            // fields (a record running over lines aside: its first line alone has a quote
            // left open).
            csv::Reader line_alone(found.text, {.delimiter = found.delimiter, .trim = true});
            const std::optional<csv::Record> alone = line_alone.next();
            ASSERT_TRUE(alone.has_value());
            if (first->fields && alone->fields) {
                EXPECT_EQ(std::vector<std::string_view>(first->fields->begin(), first->fields->end()),
                          std::vector<std::string_view>(alone->fields->begin(), alone->fields->end()));
            }
        }
        if (HasFailure()) return;
    }
}

TEST(CsvReader, ReportsEachBadRecordWithItsRowAndGoesOn) {
    check({
        {"unterminated quote", "a,b\n\"open,x\ny\n", {},
         {ok(1, 1, {"a", "b"}), error(2, 2, "unterminated quoted field starting on line 2")}},
        {"unterminated quote after a quoted line break", "\"a\nb\",c\nd,e\"f,\"g\nh\n", {},
         {ok(1, 1, {"a\nb", "c"}), error(2, 3, "unterminated quoted field starting on line 3")}},
        {"text after the closing quote", "\"a\"b,c\nd,\"e\" x\nf\n", {},
         {error(1, 1, "unexpected text after the closing quote of field 1 on line 1"),
          error(2, 2, "unexpected text after the closing quote of field 2 on line 2"), ok(3, 3, {"f"})}},
        {"blanks after a closing quote are text in the strict form", "\"a\" \n", {},
         {error(1, 1, "unexpected text after the closing quote of field 1 on line 1")}},
        {"bytes that are not UTF-8", "a,b\nok,\xC3(\nc,d\n", {},
         {ok(1, 1, {"a", "b"}), not_utf8(2, 2, 2), ok(3, 3, {"c", "d"})}},
        {"not UTF-8 inside an unescaped field", "\"x\"\"\xFF\"\n", {}, {not_utf8(1, 1, 1)}},
        {"not UTF-8 at the end of a field", "\"\xE2\x82\",b\n", {}, {not_utf8(1, 1, 1)}},
        {"failures keep their rows between blank lines", "h\n\na\n\xFF\n\nb\n", lenient(),
         {ok(1, 1, {"h"}), ok(2, 3, {"a"}), not_utf8(3, 4, 1), ok(4, 6, {"b"})}},
        {"the quote as delimiter", "a\"b\n", {.delimiter = '"'}, {error(1, 1, "the byte 0x22 cannot separate CSV fields")}},
        {"LF as delimiter", "a\n", {.delimiter = '\n'}, {error(1, 1, "the byte 0x0a cannot separate CSV fields")}},
        {"a byte past ASCII", "a\n", {.delimiter = '\xC3'}, {error(1, 1, "the byte 0xc3 cannot separate CSV fields")}},
    });
}

// A record may be given a most number of fields: one with more fails, and reading goes
// on with the next record.
TEST(CsvReader, ARecordOfMoreFieldsThanTheLimitFails) {
    const csv::ReaderOptions three{.max_fields = 3};
    const std::string too_many = "the record has more than 3 fields";
    check({
        {"as many as the limit", "a,b,c\n,,\n", three, {ok(1, 1, {"a", "b", "c"}), ok(2, 2, {"", "", ""})}},
        {"one more", "a,b,c,d\nx\n", three, {error(1, 1, too_many), ok(2, 2, {"x"})}},
        {"quoted fields past the limit are read over", "a,b,c,\"d\ne\",\"\"\"\"\nx\n", three,
         {error(1, 1, too_many), ok(2, 3, {"x"})}},
        {"the first fault is told", "a,\"b\"x,c,d\n", three,
         {error(1, 1, "unexpected text after the closing quote of field 2 on line 1")}},
        {"no limit", std::string(100'000, ','), {}, {ok(1, 1, std::vector<std::string>(100'001))}},
    });
}

TEST(CsvReader, FieldsNeedingNoUnescapingAreViewsOfTheText) {
    const std::string text = "plain,\"quoted\",\"dou\"\"bled\"\n";
    csv::Reader reader(text);
    const auto record = reader.next();
    ASSERT_TRUE(record && record->fields);
    const csv::Fields fields = *record->fields;
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].data(), text.data());
    EXPECT_EQ(fields[1].data(), text.data() + 7);
    EXPECT_EQ(fields[2], "dou\"bled");
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.next());
}

namespace {

// The dictionary's destination columns, shortened.
constexpr csv::Column kColumns[] = {{"id"}, {"kind", true}, {"msg"}};

// A missing column says that names are case-sensitive and which names are read.
constexpr const char* kKindInCapitals =
    "missing field `kind`: the column names in row 1 are case-sensitive, and `KIND` is not `kind` (the columns are "
    "id, kind, msg)";
constexpr const char* kNoKind =
    "missing field `kind`: row 1 names no column `kind` (the column names, case-sensitive, are id, kind, msg)";

std::vector<Read> read_mapped(std::string_view text, csv::ReaderOptions options = lenient()) {
    csv::HeaderReader reader(text, options, kColumns);
    return read_all(reader);
}

}  // namespace

TEST(CsvHeaderReader, MapsCellsByExactHeaderNames) {
    struct MappedCase {
        const char* name;
        std::string text;
        std::vector<Read> records;
        char delimiter = ',';
    };
    const MappedCase cases[] = {
        {"any order, extra and absent columns", "msg;extra;kind\nhello;zz;dest\n",
         {ok(2, 2, {"", "dest", "hello"})}, ';'},
        {"names trimmed", "\xEF\xBB\xBF kind ,\tid\n g , 7\n", {ok(2, 2, {"7", "g", ""})}},
        {"capitals are other names", "ID,KIND\n1,dest\n2,group\n",
         {error(2, 2, kKindInCapitals), error(3, 3, kKindInCapitals)}},
        {"a required name missing", "id,msg\n1,a\n", {error(2, 2, kNoKind)}},
        {"a known name twice", "kind,id,kind\na,b,c\n", {error(2, 2, "duplicate field `kind`")}},
        {"an unknown name twice is ignored", "kind,x,x\na,b,c\n", {ok(2, 2, {"", "a", ""})}},
        {"field counts", "id,kind\n1\n1,2,3\n1,2\n",
         {error(2, 2, "the record has 1 field, the header has 2"),
          error(3, 3, "the record has 3 fields, the header has 2"), ok(4, 4, {"1", "2", ""})}},
        {"only the header", "id,kind\r\n\r\n", {}},
        {"a header with a missing field but no records", "id\n", {}},
        {"empty text", "", {}},
        {"an unreadable header is row 1 and ends the reading", "id,kind\xFF\nx,y\n",
         {not_utf8(1, 1, 2)}},
        {"an unterminated quote in the header", "\"id,kind\nx,y\n",
         {error(1, 1, "unterminated quoted field starting on line 1")}},
        {"a bad record before the header's own fault", "id\n\"x\n", {error(2, 2, "unterminated quoted field starting on line 2")}},
    };
    for (const MappedCase& c : cases) EXPECT_EQ(read_mapped(c.text, lenient(c.delimiter)), c.records) << c.name;
}

TEST(CsvHeaderReader, RowsCountRecordsNotLines) {
    // Ten records after the header; the fifth cannot be read, blank lines and a quoted
    // line break change no number.
    std::string text = "kind,msg\n";
    for (int i = 1; i <= 10; ++i) {
        if (i == 3) text += "\n\n";
        if (i == 5) {
            text += "dest,\xC0\n";
        } else if (i == 7) {
            text += "dest,\"two\nlines\"\n";
        } else {
            text += "dest,m" + std::to_string(i) + "\n";
        }
    }
    const std::vector<Read> records = read_mapped(text);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[0], ok(2, 2, {"", "dest", "m1"}));
    EXPECT_EQ(records[4], not_utf8(6, 8, 2));
    EXPECT_EQ(records[6], ok(8, 10, {"", "dest", "two\nlines"}));
    EXPECT_EQ(records[9], ok(11, 14, {"", "dest", "m10"}));
}

}  // namespace csv_reader_test
