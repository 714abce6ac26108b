/*
 * Checks CSV writing from both sides: the exact text produced for given records and options, and
 * whether the reader turns that text back into the same records. The helpers carry the usual path,
 * from records through a string or byte writer into one string, and from there through a reader
 * set up to match. Expected texts are either spelled out or built field by field in the loops. The
 * later tests drive a writer directly, because they look at its state between calls: refused
 * records, the record count and text taken out early. Finishing a writer consumes it, so that call
 * comes last on each one.
 */
#include "lib_utils/csv/writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib_utils/csv/reader.hpp"

namespace csv_writer_test {

namespace csv = lib_utils::csv;

namespace {

using Records = std::vector<std::vector<std::string>>;

// Expectations here do not stop the caller. If a record or the finish fails, the failure is
// reported and the run goes on; a failed finish gives an empty string, so a caller's comparison
// with non-empty text fails as well.
std::string write_all(const Records& records, csv::WriterOptions options) {
    csv::Writer writer(options);
    for (const auto& record : records) {
        const lib_utils::Status written = writer.write_record(std::span<const std::string>(record));
        EXPECT_TRUE(written) << written.error().message;
    }
    auto text = std::move(writer).finish();
    EXPECT_TRUE(text) << text.error().message;
    return text.value_or("");
}

// The same records written straight into bytes.
std::string write_all_as_bytes(const Records& records, csv::WriterOptions options) {
    csv::ByteWriter writer(options);
    for (const auto& record : records) {
        const lib_utils::Status written = writer.write_record(std::span<const std::string>(record));
        EXPECT_TRUE(written) << written.error().message;
    }
    auto bytes = std::move(writer).finish();
    EXPECT_TRUE(bytes) << bytes.error().message;
    // The result is dereferenced only when it holds bytes. Copying them into a string lets callers
    // compare both writers against the same expected text.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Copies the fields of each record into owned strings, so the result can be compared with the
// input records and does not depend on the reader, which ends with this function.
Records read_all(std::string_view text, csv::ReaderOptions options) {
    Records out;
    csv::Reader reader(text, options);
    while (auto record = reader.next()) {
        EXPECT_TRUE(record->fields) << "row " << record->row << ": " << record->fields.error().message;
        // A record can arrive while its fields hold an error. Such a record is reported above and
        // left out, which also keeps the next line from using fields that are not there.
        if (!record->fields) continue;
        out.emplace_back(record->fields->begin(), record->fields->end());
    }
    return out;
}

// The reader options that read back what a writer with `options` wrote.
csv::ReaderOptions reader_for(const csv::WriterOptions& options) {
    // Only the delimiter and the mark are handed over. Quoting style and record ends have no
    // counterpart here, so the round trips also show that the reader copes with either choice
    // without being told.
    return {.delimiter = options.delimiter, .skip_byte_order_mark = options.byte_order_mark};
}

}  // namespace

// One hand-written file per dialect the planner writes: it is the writer's output
// byte for byte and reads back into the same records.
TEST(CsvWriter, WritesEachDialectExactly) {
    struct Dialect {
        const char* name;
        csv::WriterOptions options;
        Records records;
        std::string text;
    };
    const Dialect dialects[] = {
        {"dictionary export: quotes only where needed",
         {},
         {{"id", "kind", "msg", "weight"}, {"", "dest", "Gate A, North", "50"}, {"", "group", "say \"hi\"", "7"}},
         "id,kind,msg,weight\n,dest,\"Gate A, North\",50\n,group,\"say \"\"hi\"\"\",7\n"},
        {"dictionary export with a bar: a comma needs no quotes",
         {.delimiter = '|'},
         {{"msg", "msg_1"}, {"Gate A | 北口", "a, b"}},
         "msg|msg_1\n\"Gate A | 北口\"|a, b\n"},
        {"reports: every field quoted, byte-order mark",
         {.delimiter = ';', .quoting = csv::Quoting::Always, .byte_order_mark = true},
         {{"Sign Type", "Quantity"}, {"D01", "3"}, {"", "two\nlines"}},
         "\xEF\xBB\xBF\"Sign Type\";\"Quantity\"\n\"D01\";\"3\"\n\"\";\"two\nlines\"\n"},
        {"tab-separated copy",
         {.delimiter = '\t', .quoting = csv::Quoting::Always},
         {{"Order", "msg"}, {"1", "a\tb \"c\""}},
         "\"Order\"\t\"msg\"\n\"1\"\t\"a\tb \"\"c\"\"\"\n"},
        {"CRLF record ends",
         {.record_end = csv::RecordEnd::CrLf},
         {{"a", "b\r\nc"}, {"", ""}},
         "a,\"b\r\nc\"\r\n,\r\n"},
    };
    for (const Dialect& d : dialects) {
        EXPECT_EQ(write_all(d.records, d.options), d.text) << d.name;
        EXPECT_EQ(write_all_as_bytes(d.records, d.options), d.text) << d.name;
        // Reads the hand-written text, not the writer's output, so a writing error and a reading
        // error show up as separate failures.
        EXPECT_EQ(read_all(d.text, reader_for(d.options)), d.records) << d.name;
    }
}

// Whether a field needs quotes depends on the delimiter in use: a;b stays bare between commas but
// is quoted between semicolons. Quotes and line breaks inside a field call for quoting under
// either, and a quote inside is doubled, so a field that is one quote becomes four.
TEST(CsvWriter, QuotesExactlyTheFieldsThatNeedIt) {
    struct Case {
        std::string field;
        char delimiter;
        std::string written;
    };
    const Case cases[] = {
        {"plain", ',', "plain"},
        {"", ',', ""},
        {" spaced ", ',', " spaced "},
        {"a,b", ',', "\"a,b\""},
        {"a;b", ',', "a;b"},
        {"a;b", ';', "\"a;b\""},
        {"a\tb", '\t', "\"a\tb\""},
        {"\"", ',', "\"\"\"\""},
        {"x\"y\"", ',', "\"x\"\"y\"\"\""},
        {"line\nbreak", ';', "\"line\nbreak\""},
        {"cr\r", ';', "\"cr\r\""},
        {"مدخل", ',', "مدخل"},
    };
    for (const Case& c : cases) {
        // Two fields, so that an empty one is no blank line.
        EXPECT_EQ(write_all({{c.field, "z"}}, {.delimiter = c.delimiter}), c.written + c.delimiter + "z\n")
            << testing::PrintToString(c.field);
    }
    // A record of one empty field would read back as a blank line.
    EXPECT_EQ(write_all({{""}, {"a"}}, {}), "\"\"\na\n");
}

// Long fields are looked through several bytes at a time: a byte that needs quotes is
// found at every place of fields up to 27 bytes long, whatever the characters around
// it (ASCII, other scripts, bytes one off the special ones); fields without one stay
// bare.
TEST(CsvWriter, QuotesLongFieldsWhereverTheByteStands) {
    // The single-byte fillers sit next to bytes that matter: + is 0x2B beside the comma 0x2C, ! is
    // 0x21 between the blank and the quote, : and < enclose the semicolon, and 0x0B, 0x0C and 0x0E
    // surround the line break characters. A search that matches a neighbour by mistake would quote
    // a bare field.
    const std::vector<std::string> fillers{"x", "\xC3\xA9", "x\xE5\x8C\x97", "+", "!", "\x0B", "\x0C", "<", ":", "\x0E"};
    const auto repeated = [](const std::string& filler, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += filler;
        return text;
    };
    for (const char delimiter : {',', ';', '\t', '|', ' '}) {
        for (const std::string& filler : fillers) {
            // The limit counts bytes, not repetitions: a two-byte filler is repeated up to 13
            // times, the four-byte one up to 6 times. Adding one special byte to 26 gives the
            // longest field of 27.
            for (std::size_t count = 1; count * filler.size() <= 26; ++count) {
                const std::string bare = repeated(filler, count);
                EXPECT_EQ(write_all({{bare, "z"}}, {.delimiter = delimiter}), bare + delimiter + "z\n")
                    << testing::PrintToString(bare);
                for (const char special : {delimiter, '"', '\n', '\r'}) {
                    // Both ends are included, so the special byte also stands first and last. It
                    // goes between whole fillers, never inside a multi-byte character, so the
                    // field stays valid UTF-8.
                    for (std::size_t before = 0; before <= count; ++before) {
                        const std::string field =
                            repeated(filler, before) + special + repeated(filler, count - before);
                        std::string quoted = "\"";
                        // Builds the expected form independently of the writer: quotes inside are
                        // doubled, other bytes are copied unchanged.
                        for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                        quoted += '"';
                        EXPECT_EQ(write_all({{field, "z"}}, {.delimiter = delimiter}), quoted + delimiter + "z\n")
                            << testing::PrintToString(field);
                    }
                }
            }
        }
    }
}

// Records whose fields are mostly bare, with fields that need quotes or a check here
// and there, before and after the 64th field: each field is written as it would be
// alone, and a field that is not UTF-8 is named by its place wherever it stands.
TEST(CsvWriter, WritesLongRecordsFieldByField) {
    const std::vector<std::string> kinds{"plain", "", "a,b", "q\"uote", "é", "line\nbreak", "北口", "x;y"};
    // Writes the field with a second one after it, then cuts that off. For a,b between commas the
    // text is eight bytes long, and removing three leaves the quoted field of five. The second
    // field also keeps an empty field bare.
    const auto alone = [](const std::string& field, char delimiter) {
        const std::string text = write_all({{field, "z"}}, {.delimiter = delimiter});
        return text.substr(0, text.size() - 3);  // without the delimiter, "z" and the record end
    };
    for (const char delimiter : {',', ';'}) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{14}, std::size_t{64}, std::size_t{65}, std::size_t{90}}) {
            // Steps of 7 reach index 63, which is the 64th field, and index 70 beyond it in the
            // longest record.
            for (std::size_t odd = 0; odd < count; odd += 7) {
                for (const std::string& kind : kinds) {
                    std::vector<std::string> record(count, "f");
                    record[odd] = kind;
                    // Puts the same kind in the last field too, so a long record has special
                    // fields on both sides of the 64th, or at least one after it.
                    if (count > 64) record[count - 1] = kind;
                    std::string expected;
                    for (std::size_t i = 0; i < count; ++i) {
                        if (i > 0) expected += delimiter;
                        expected += alone(record[i], delimiter);
                    }
                    // The helper wrote the empty field beside another one and got nothing. As the
                    // sole field of a record it has to be quoted, or the line would be blank.
                    if (count == 1 && kind.empty()) expected = "\"\"";
                    // Writing the record twice shows that nothing left over from the first one
                    // changes how the second is written.
                    EXPECT_EQ(write_all({record, record}, {.delimiter = delimiter}), expected + "\n" + expected + "\n")
                        << count << " fields, " << testing::PrintToString(kind) << " at " << odd;

                    // A lead byte without its continuation byte makes this field invalid. The
                    // other fields are valid, so the error must name this place, counted from 1.
                    record[odd] = "bad \xC3";
                    csv::Writer writer({.delimiter = delimiter});
                    const lib_utils::Status refused = writer.write_record(std::span<const std::string>(record));
                    ASSERT_FALSE(refused);
                    EXPECT_EQ(refused.error().message, fmt::format("field {} of record 1 is not valid UTF-8", odd + 1));
                    // The fields ahead of the bad one must leave no trace either: a refused record
                    // adds nothing to the text.
                    EXPECT_EQ(std::move(writer).finish(), "");
                }
            }
            // The steps of 7 miss the last field for counts 14, 65 and 90, so it gets its own
            // check.
            std::vector<std::string> late(count, "f");
            late.back() = "\xFF";
            csv::Writer writer({.delimiter = delimiter});
            const lib_utils::Status refused = writer.write_record(std::span<const std::string>(late));
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().message, fmt::format("field {} of record 1 is not valid UTF-8", count));
        }
    }
}

TEST(CsvWriter, RoundTripsEveryFieldInEveryDialect) {
    const std::vector<std::string> fields = {
        "plain", "", " spaced ", "a,b", "a;b", "tab\there", "q\"uote", "\"", "\"\"", "line\nbreak",
        "cr\rlf\r\n", "x|y", "Gate A | 北口 | مدخل", "\xEF\xBB\xBF" "mark", "\n",
    };
    const csv::WriterOptions dialects[] = {
        {},
        {.delimiter = ';', .quoting = csv::Quoting::Always, .byte_order_mark = true},
        {.delimiter = '\t', .quoting = csv::Quoting::Always},
        {.delimiter = '|', .record_end = csv::RecordEnd::CrLf},
        {.delimiter = ' ', .record_end = csv::RecordEnd::CrLf, .byte_order_mark = true},
    };
    Records records;
    // Doubling a field creates further cases: one quote becomes two, and one line feed becomes two
    // in a row. The fixed last field shows whether the reader finds its place again afterwards.
    for (const std::string& f : fields) records.push_back({f, f + f, "end"});
    records.push_back({"", "", ""});
    for (const csv::WriterOptions& options : dialects) {
        const std::string text = write_all(records, options);
        EXPECT_EQ(read_all(text, reader_for(options)), records) << testing::PrintToString(text);
    }
}

// Fields drawn from the characters that matter, in every order and at every place.
TEST(CsvWriter, RoundTripsRandomFields) {
    const std::string_view fragments[] = {"a", ",", ";", "\t", "|", " ", "\"", "\"\"", "\r", "\n", "\r\n", "é", "北"};
    // The seed is fixed and the numbers are reduced with plain remainders, not a library
    // distribution, so the same fields come up on every run and platform.
    std::mt19937 rng(2024);
    Records records;
    for (int r = 0; r < 400; ++r) {
        std::vector<std::string> record;
        for (int f = 0; f < 4; ++f) {
            std::string field;
            // Between zero and five fragments are joined, so empty fields occur too, and
            // neighbours can combine, such as a carriage return followed by a line feed.
            for (auto n = rng() % 6; n > 0; --n) field += fragments[rng() % std::size(fragments)];
            record.push_back(std::move(field));
        }
        records.push_back(std::move(record));
    }
    for (const char delimiter : {',', ';', '\t', '|', ' '}) {
        for (const auto quoting : {csv::Quoting::WhenNeeded, csv::Quoting::Always}) {
            for (const auto end : {csv::RecordEnd::Lf, csv::RecordEnd::CrLf}) {
                const csv::WriterOptions options{.delimiter = delimiter, .quoting = quoting, .record_end = end};
                const std::string text = write_all(records, options);
                EXPECT_EQ(read_all(text, reader_for(options)), records)
                    << testing::PrintToString(delimiter) << static_cast<int>(quoting) << static_cast<int>(end);
                EXPECT_EQ(write_all_as_bytes(records, options), text);
            }
        }
    }
}

TEST(CsvWriter, RefusesWholeRecordsAndKeepsWhatWasWritten) {
    csv::Writer writer;
    // The first accepted record sets the field count, here two, that later records are held to.
    ASSERT_TRUE(writer.write_record({"a", "b"}));
    struct Case {
        std::vector<std::string_view> record;
        const char* error;
    };
    const Case cases[] = {
        {{"ok", "caf\xE9"}, "field 2 of record 2 is not valid UTF-8"},
        {{"\xC3", "b"}, "field 1 of record 2 is not valid UTF-8"},
        {{"a"}, "record 2 has 1 field, the first record has 2"},
        {{"a", "b", "c"}, "record 2 has 3 fields, the first record has 2"},
        {{}, "record 2 has no fields"},
    };
    // Each refusal names record 2, since a refused record is not counted and the next attempt
    // takes the same number.
    for (const Case& c : cases) {
        const lib_utils::Status written = writer.write_record(std::span<const std::string_view>(c.record));
        ASSERT_FALSE(written) << c.error;
        EXPECT_EQ(written.error().message, c.error);
    }
    // After five refusals the writer still accepts a fitting record, which becomes the second one.
    ASSERT_TRUE(writer.write_record({"c", "d"}));
    EXPECT_EQ(writer.records(), 2u);
    EXPECT_EQ(std::move(writer).finish(), "a,b\nc,d\n");
}

TEST(CsvWriter, RefusesADelimiterThatCannotSeparateFields) {
    // The constructor itself reports nothing for such a delimiter. The refusal appears at the
    // first write, and finishing fails as well instead of returning an empty text.
    for (const char delimiter : {'"', '\r', '\n', '\x80'}) {
        csv::Writer writer({.delimiter = delimiter});
        const lib_utils::Status written = writer.write_record({"a"});
        ASSERT_FALSE(written);
        // The cast matters where char is signed: 0x80 would otherwise be formatted as a negative
        // number.
        EXPECT_EQ(written.error().message, fmt::format("the byte {:#04x} cannot separate CSV fields",
                                                       static_cast<unsigned char>(delimiter)));
        EXPECT_FALSE(std::move(writer).finish());
    }
}

// No write has happened here, so the mark must come from the writer itself and not depend on a
// first record.
TEST(CsvWriter, WithoutRecordsTheTextIsEmptyOrTheMark) {
    EXPECT_EQ(csv::Writer().finish(), "");
    EXPECT_EQ(csv::Writer({.byte_order_mark = true}).finish(), "\xEF\xBB\xBF");
    EXPECT_EQ(csv::ByteWriter().finish(), lib_utils::Bytes{});
    EXPECT_EQ(csv::ByteWriter({.byte_order_mark = true}).finish(), (lib_utils::Bytes{0xEF, 0xBB, 0xBF}));
}

// Text taken out part by part while records are written (the mark in the first part),
// then the rest from `finish`, is the text written whole; the record count and the
// field-count check carry on across the parts.
TEST(CsvWriter, TextTakenInPartsIsTheWholeText) {
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark);
        const csv::WriterOptions options{.quoting = csv::Quoting::Always, .byte_order_mark = mark};
        csv::ByteWriter whole(options);
        csv::ByteWriter parts(options);
        lib_utils::Bytes taken;
        for (int i = 0; i < 7; ++i) {
            const std::string field = "row " + std::to_string(i);
            ASSERT_TRUE(whole.write_record({field, "x,y"}));
            ASSERT_TRUE(parts.write_record({field, "x,y"}));
            // True for i = 1 and 4, so text is taken after the second and fifth records, and the
            // last two are left for the finish.
            if (i % 3 == 1) {
                taken.insert(taken.end(), parts.written().begin(), parts.written().end());
                // Clearing comes after the copy, because the text taken so far would otherwise be
                // lost.
                parts.clear_written();
                EXPECT_TRUE(parts.written().empty());
            }
        }
        // The number 8 and the expected two fields can't come from the text still held, which has
        // just two records; they must outlast the clearing.
        const lib_utils::Status refused = parts.write_record({"one field"});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "record 8 has 1 field, the first record has 2");
        EXPECT_EQ(parts.records(), 7u);
        auto rest = std::move(parts).finish();
        ASSERT_TRUE(rest.has_value());
        taken.insert(taken.end(), rest->begin(), rest->end());
        EXPECT_EQ(taken, std::move(whole).finish());
    }
}

}  // namespace csv_writer_test
