// Reading and writing a destination dictionary bundle at full scale: 25,000
// destination rows (14 columns) and 60,000 membership rows (5 columns), about 8 MB of
// CSV, as the spreadsheet round trip makes it.
//
// Two shapes of the same rows:
// - export: comma, quotes only where needed, LF (what the planner writes);
// - hard: semicolon, every field quoted, quotes doubled inside most messages, line
//   breaks inside some, CRLF, a byte-order mark and blank lines (the worst a
//   spreadsheet hands back), so most fields must be unescaped.
//
// The peer is a literal reference reader (one byte at a time through a small state
// machine, every field built up in its own std::string, every record a vector of
// them) doing the same work: byte-order mark and blank lines skipped, fields trimmed
// and checked for UTF-8, cells mapped by header name. The writer's peer appends one
// byte at a time. Both run in the same process on the same text. Both writers reserve
// their text up front: without that, growing an 8 MB text while the allocator hands
// freed pages back to the system between iterations costs more than the writing.
//
// Counters: items_per_second (rows), bytes_per_second (CSV text), peak_heap_MB (the
// largest heap growth while reading or writing, counted by replacing the global
// allocator; the text being read is not counted).

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "counting_allocator.hpp"
#include "lib_utils/csv/header_reader.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"
#include "lib_utils/uuid.hpp"

namespace csv = lib_utils::csv;

namespace {

// Each divisor used on row numbers in `bundle` leans on these sizes: 25,000 is a multiple of 10,
// so an index that steps by 10 still lands on a multiple of 10 after it wraps around.
constexpr std::size_t kDestinations = 25'000;
constexpr std::size_t kMemberships = 60'000;

constexpr std::array<std::string_view, 14> kDestinationNames = {
    "id", "kind", "level_code", "msg_mode", "msg", "msg_1_mode", "msg_1", "msg_2_mode", "msg_2",
    "weight", "signing_distance_m", "expand_distance_m", "expand_on_ambiguity_override", "is_active"};
constexpr std::array<std::string_view, 5> kMembershipNames = {"relation_kind", "from_kind", "from_id", "to_kind",
                                                              "to_id"};

// Builds the table at compile time from the names alone, setting the second member of
// `csv::Column` for "kind" and leaving it false for the other 13. The membership table below sets
// the same member for both of its kind columns.
constexpr std::array<csv::Column, 14> columns_of(const std::array<std::string_view, 14>& names) {
    std::array<csv::Column, 14> out{};
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = {names[i], names[i] == "kind"};
    return out;
}
constexpr auto kDestinationColumns = columns_of(kDestinationNames);
constexpr std::array<csv::Column, 5> kMembershipColumns = {
    csv::Column{"relation_kind"}, {"from_kind", true}, {"from_id"}, {"to_kind", true}, {"to_id"}};

using Record = std::vector<std::string>;

struct Bundle {
    std::vector<Record> destinations;  // header first
    std::vector<Record> memberships;
};

// Both shapes are built together on the first call, whichever one is asked for, and live until the
// program ends, so the returned reference stays valid. Callers fetch it before their timing loop,
// which keeps the building out of the figures.
const Bundle& bundle(bool hard) {
    static const std::array<Bundle, 2> bundles = [] {
        std::array<Bundle, 2> out;
        for (int shape = 0; shape < 2; ++shape) {
            const bool h = shape == 1;
            // Seeded anew for each shape, so both bundles carry the same ids and differ only in
            // their messages.
            std::mt19937_64 rng(11);
            Bundle& b = out[static_cast<std::size_t>(shape)];
            b.destinations.emplace_back(kDestinationNames.begin(), kDestinationNames.end());
            std::vector<std::string> ids;
            for (std::size_t i = 0; i < kDestinations; ++i) {
                const std::string id = fmt::format("{}", lib_utils::Uuid::from_u64_pair(rng(), rng()));
                ids.push_back(id);
                // Rows 0, 10, 20 and so on are groups, 2,500 of the 25,000. They leave level_code
                // empty and fill the two columns that other rows leave empty.
                const bool group = i % 10 == 0;
                // The export message holds a comma, so it must be quoted even where quotes are
                // written only when needed. The hard one also holds quotes that must be doubled:
                // row 100 gives `Ward 100 "3", ...`, since 100 % 97 is 3.
                std::string msg = h ? fmt::format("Ward {} \"{}\", 北口 | مدخل", i, i % 97)
                                    : fmt::format("Ward {}, {} 北口", i, i % 97);
                // A line break inside a quoted field must not end the record, and this puts one in
                // every seventh row.
                if (h && i % 7 == 0) msg += "\r\nsecond line";
                // The cells must stay in the order of `kDestinationNames`, 14 to a row, because
                // readers find them by header position. Row 30, for example, is a group with msg_1
                // "Reception", weight "30" and is_active "no".
                b.destinations.push_back({id, group ? "group" : "dest", group ? "" : fmt::format("L{}", i % 12),
                                          "t", msg, i % 3 == 0 ? "t" : "", i % 3 == 0 ? "Reception" : "", "", "",
                                          std::to_string(i % 100), "30", group ? "15" : "", group ? "Expand" : "",
                                          i % 5 == 0 ? "no" : "yes"});
            }
            b.memberships.emplace_back(kMembershipNames.begin(), kMembershipNames.end());
            for (std::size_t i = 0; i < kMemberships; ++i) {
                const bool override_row = i % 6 == 0;
                // `i * 10` modulo 25,000 is always a multiple of 10, so from_id names a group row:
                // i = 2,502 gives 25,020, which wraps to row 20.
                b.memberships.push_back({override_row ? "override" : "membership", "group", ids[(i * 10) % kDestinations],
                                         "dest", ids[(i * 7 + 3) % kDestinations]});
            }
        }
        return out;
    }();
    return bundles[hard ? 1 : 0];
}

// Our writer and the reference both take their format from here, so they write the same shape. The
// delimiter must agree with the one in `reader_options` and `read_reference`.
csv::WriterOptions writer_options(bool hard) {
    if (!hard) return {};
    return {.delimiter = ';', .quoting = csv::Quoting::Always, .record_end = csv::RecordEnd::CrLf,
            .byte_order_mark = true};
}

std::string write_file(const std::vector<Record>& records, bool hard) {
    csv::Writer writer(writer_options(hard));
    // A guess per record rather than a measured size: 25,001 destination records in the hard shape
    // reserve 4,800,192 bytes. `write_reference` reserves by the same rule, so the two peaks can
    // be compared.
    writer.reserve(records.size() * (hard ? 192 : 128));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A refused record ends the program, since timings over an incomplete text would mean
        // nothing.
        if (!writer.write_record(std::span<const std::string>(records[i]))) std::abort();
    }
    std::string text = *std::move(writer).finish();
    // The header names hold no line break, so the first CRLF found is the end of the header. This
    // needs at least one record in the text. Inserting there shifts everything behind it, work
    // that belongs to preparing input and not to a timed write.
    if (hard) {
        // Blank lines a spreadsheet leaves behind, after the header and at the end.
        text.insert(text.find("\r\n") + 2, "\r\n");
        text += "\r\n\r\n";
    }
    return text;
}

struct Texts {
    std::string destinations;
    std::string memberships;
    std::size_t size() const { return destinations.size() + memberships.size(); }
};

// Written once for both shapes and kept, so every read benchmark, ours and the reference, parses
// the very same bytes.
const Texts& texts(bool hard) {
    static const std::array<Texts, 2> out = {
        Texts{write_file(bundle(false).destinations, false), write_file(bundle(false).memberships, false)},
        Texts{write_file(bundle(true).destinations, true), write_file(bundle(true).memberships, true)}};
    return out[hard ? 1 : 0];
}

csv::ReaderOptions reader_options(bool hard) {
    return {.delimiter = hard ? ';' : ',', .skip_byte_order_mark = true, .skip_blank_lines = true, .trim = true};
}

// Reads one file with our reader; gives the rows read and the bytes of their cells.
template <std::size_t N>
std::pair<std::size_t, std::size_t> read_ours(std::string_view text, bool hard,
                                              const std::array<csv::Column, N>& columns) {
    csv::HeaderReader reader(text, reader_options(hard), columns);
    std::size_t rows = 0;
    std::size_t bytes = 0;
    // The loop ends when the reader has no further record. A record that comes without fields is
    // an error and aborts, so a bad parse cannot pass for a fast one.
    while (auto record = reader.next()) {
        if (!record->fields) std::abort();
        // Touching every cell's size makes the reader deliver all the fields, and the sum is
        // comparable with the one `read_reference` returns.
        for (std::string_view cell : *record->fields) bytes += cell.size();
        ++rows;
    }
    return {rows, bytes};
}

// --- The literal reference ------------------------------------------------------------

template <std::size_t N>
std::pair<std::size_t, std::size_t> read_reference(std::string_view text, bool hard,
                                                   const std::array<csv::Column, N>& columns) {
    const char delimiter = hard ? ';' : ',';
    // Left in place, the three bytes would stick to the first header name. In the hard shape they
    // would also stand before its opening quote, which would then be taken as plain content, and
    // "id" would not be found.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // `QuoteInQuoted` means that a quote was just met inside a quoted field. Only the next byte
    // tells what it was: another quote makes it one literal quote, while a delimiter or line break
    // makes it the closing one.
    enum class State { StartOfField, Unquoted, Quoted, QuoteInQuoted };
    State state = State::StartOfField;
    std::vector<std::string> record;
    std::string field;
    // For each wanted column, its place in the file's header, or `std::size_t(-1)` if the header
    // lacks it.
    std::vector<std::size_t> positions;
    bool header = true;
    std::size_t rows = 0;
    std::size_t bytes = 0;
    // UTF-8 is checked on the whole unescaped field, before trimming. Splitting byte by byte
    // cannot cut a character in two, because the delimiters, quotes and line breaks are ASCII and
    // no byte of a multi-byte UTF-8 character is.
    auto end_field = [&] {
        if (!lib_utils::is_valid_utf8(field)) std::abort();
        record.emplace_back(lib_utils::text::trim_white_space(field));
        field.clear();
    };
    // The last field of a record has no delimiter after it, so it is closed here first. The first
    // record only fills `positions`; it is not counted as a row.
    auto end_record = [&] {
        end_field();
        if (header) {
            header = false;
            for (const csv::Column& c : columns) {
                const auto at = std::find(record.begin(), record.end(), c.name);
                positions.push_back(at == record.end() ? std::size_t(-1) : static_cast<std::size_t>(at - record.begin()));
            }
        } else {
            // A new set of strings for each row, copied out of `record`; a column missing from the
            // header stays empty. Indexing relies on rows being as wide as the header, as `bundle`
            // makes them.
            std::array<std::string, N> cells;
            for (std::size_t c = 0; c < N; ++c) {
                if (positions[c] != std::size_t(-1)) cells[c] = record[positions[c]];
                bytes += cells[c].size();
            }
            ++rows;
        }
        record.clear();
    };
    bool at_record_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Skips both the second half of a CRLF and blank lines. In "\r\n\r\n" after a record, the
        // first CR ends the record and the three bytes that follow are passed over here, so no
        // empty row is counted.
        if (at_record_start && (c == '\r' || c == '\n')) continue;
        at_record_start = false;
        switch (state) {
            case State::StartOfField:
            case State::Unquoted:
                // A quote opens a quoted field only as its first byte; further on in an unquoted
                // field it is kept as content.
                if (c == '"' && state == State::StartOfField) {
                    state = State::Quoted;
                } else if (c == delimiter) {
                    end_field();
                    state = State::StartOfField;
                } else if (c == '\r' || c == '\n') {
                    end_record();
                    state = State::StartOfField;
                    at_record_start = true;
                } else {
                    field.push_back(c);
                    state = State::Unquoted;
                }
                break;
            // Delimiters and line breaks are plain content here, which is what carries the
            // two-line messages through whole.
            case State::Quoted:
                if (c == '"') {
                    state = State::QuoteInQuoted;
                } else {
                    field.push_back(c);
                }
                break;
            case State::QuoteInQuoted:
                // The text `""3""` inside a quoted field thus comes out as `"3"`: each first quote
                // switches state, each second one adds a single quote and switches back.
                if (c == '"') {
                    field.push_back('"');
                    state = State::Quoted;
                } else if (c == delimiter) {
                    end_field();
                    state = State::StartOfField;
                } else if (c == '\r' || c == '\n') {
                    end_record();
                    state = State::StartOfField;
                    at_record_start = true;
                } else {
                    // Nothing but a quote, delimiter or line break may follow a closing quote. The
                    // generated texts hold no such case.
                    std::abort();
                }
                break;
        }
    }
    // Closes a last record that has no line break after it. After a final line break the flag is
    // still set, so no extra row appears.
    if (!at_record_start) end_record();
    return {rows, bytes};
}

std::string write_reference(const std::vector<Record>& records, bool hard) {
    const csv::WriterOptions options = writer_options(hard);
    std::string out;
    out.reserve(records.size() * (hard ? 192 : 128));
    if (options.byte_order_mark) out += "\xEF\xBB\xBF";
    for (const Record& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (!lib_utils::is_valid_utf8(record[i])) std::abort();
            if (i > 0) out.push_back(options.delimiter);
            // A field needs quotes if it holds the delimiter, a quote, CR or LF. In the export
            // shape "Ward 3, 3 ..." is quoted for its comma, while "30" is written bare.
            const bool quote = options.quoting == csv::Quoting::Always ||
                               record[i].find_first_of(std::string{options.delimiter, '"', '\r', '\n'}) != std::string::npos;
            if (quote) out.push_back('"');
            for (const char c : record[i]) {
                if (c == '"') out.push_back('"');
                out.push_back(c);
            }
            if (quote) out.push_back('"');
        }
        out += options.record_end == csv::RecordEnd::CrLf ? "\r\n" : "\n";
    }
    return out;
}

// --- Benchmarks -------------------------------------------------------------------

template <class Read>
void run_read(benchmark::State& state, bool hard, Read read) {
    // Fetched before the loop, so that neither building the rows nor writing the text is timed.
    const Texts& t = texts(hard);
    std::int64_t peak = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        // A new scope for each iteration counts only growth from here on, which leaves out the
        // text and the bundles already in memory. Each reader frees its memory on return, so the
        // peak is that of the larger read, not the sum of both.
        const bench_memory::PeakScope scope;
        const auto d = read(t.destinations, hard, kDestinationColumns);
        const auto m = read(t.memberships, hard, kMembershipColumns);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(m);
        rows = d.first + m.first;
        peak = std::max(peak, scope.peak_bytes());
    }
    // Checks for 85,000 data rows, headers excluded, so a reader that drops or splits rows reports
    // an error in place of a speed.
    if (rows != kDestinations + kMemberships) state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["MB"] = static_cast<double>(t.size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

template <class Write>
void run_write(benchmark::State& state, bool hard, Write write) {
    const Bundle& b = bundle(hard);
    std::int64_t peak = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        // The first text is still alive while the second is written, so the peak covers both,
        // unlike in `run_read`.
        const std::string d = write(b.destinations, hard);
        const std::string m = write(b.memberships, hard);
        size = d.size() + m.size();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kDestinations + kMemberships)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

template <std::size_t N>
std::pair<std::size_t, std::size_t> ours(std::string_view text, bool hard, const std::array<csv::Column, N>& columns) {
    return read_ours(text, hard, columns);
}
template <std::size_t N>
std::pair<std::size_t, std::size_t> reference(std::string_view text, bool hard,
                                              const std::array<csv::Column, N>& columns) {
    return read_reference(text, hard, columns);
}

// `run_read` calls its reader with tables of 14 and of 5 columns. One function instance has a
// single N, so it is handed an object whose call operator is a template and can take both.
struct ReadOurs {
    template <std::size_t N>
    auto operator()(std::string_view t, bool h, const std::array<csv::Column, N>& c) const { return ours(t, h, c); }
};
struct ReadReference {
    template <std::size_t N>
    auto operator()(std::string_view t, bool h, const std::array<csv::Column, N>& c) const {
        return reference(t, h, c);
    }
};

}  // namespace

static void ReadExport(benchmark::State& state) { run_read(state, false, ReadOurs{}); }
static void ReadExportReference(benchmark::State& state) { run_read(state, false, ReadReference{}); }
static void ReadHard(benchmark::State& state) { run_read(state, true, ReadOurs{}); }
static void ReadHardReference(benchmark::State& state) { run_read(state, true, ReadReference{}); }
// With `hard` false, `write_file` adds no blank lines, so it does the same work as the reference
// and can be timed directly.
static void WriteExport(benchmark::State& state) { run_write(state, false, write_file); }
static void WriteExportReference(benchmark::State& state) { run_write(state, false, write_reference); }
static void WriteHard(benchmark::State& state) {
    // Not `write_file`, which would add the blank lines, a step `write_reference` does not have,
    // and so time more than the writing. The second argument is ignored because this benchmark is
    // always the hard shape.
    run_write(state, true, [](const std::vector<Record>& r, bool) {
        csv::Writer writer(writer_options(true));
        writer.reserve(r.size() * 192);
        for (const Record& record : r) {
            if (!writer.write_record(std::span<const std::string>(record))) std::abort();
        }
        return *std::move(writer).finish();
    });
}
static void WriteHardReference(benchmark::State& state) { run_write(state, true, write_reference); }

// No iteration count is fixed, so the library may call a benchmark function several times to
// settle on one. The static bundles and texts are built only once even so.
BENCHMARK(ReadExport)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadExportReference)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadHard)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadHardReference)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteExport)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteExportReference)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteHard)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteHardReference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
