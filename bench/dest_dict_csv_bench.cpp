// The destination dictionary's CSV bundle at full scale: 22,000 destinations on 30
// levels and 3,000 groups (25,000 destination rows), 58,000 memberships and 2,000
// hierarchy rows (60,000 membership rows), about 8 MB of CSV.
//
// - Export/Ours: both files of `destination_dictionary_export_files` (rows ordered by
//   level, sort key and id; ids, distances and weights formatted) with the byte-order
//   mark. Export/BareWriter, the peer: the CSV writer alone writing the same rows from
//   ready-made texts, the floor of any export.
// - Read/Ours: both files read into row records (delimiter detection, header mapping)
//   and every cell parsed as the import plan parses it, reader failures and parser
//   errors gathered as diagnostics (none are expected; the count is reported). Shapes:
//   `export` (as written above) and `hard` (the worst a spreadsheet hands back:
//   semicolons, every field quoted, CRLF, a byte-order mark). Read/BareReader, the
//   peer: the header reader alone over the same text, cells as views, nothing parsed.
// - Plan/Ours: the whole import plan of both files with sync on (reading, parsing,
//   matching every row, the clean-up), in both shapes, against the dictionary the
//   bundle came from (`same`: every row matched and compared, nothing changes) and
//   against an empty dictionary with the same levels (`empty`: every row becomes an
//   item, the memberships naming records the bundle creates). Its peer is Read/Ours,
//   the reading and parsing alone.
//
// - Refused/HugeBundle: a bundle made to exhaust the planner, a ZIP of under a megabyte
//   holding a destinations CSV of 22 million rows (419 MB, within the import's limit of
//   512 MiB for an archive's CSV entries): the entry read as the import reads it
//   (inflated whole, at most 512 MiB) and planned, which refuses it at the row limit
//   (`kMaxImportRows`) after reading the rows up to it. Its peak heap counts the entry's
//   inflated bytes; `diagnostics` is 1, the refusal.
//
// Counters: rows, text_MB, peak_heap_MB (the largest heap growth during one pass,
// counted by replacing the global allocator; the text being read is not counted).

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "counting_allocator.hpp"
#include "read_vs_sax.hpp"
#include "lib_model/dest_dict/csv/cell_parsers.hpp"
#include "lib_model/dest_dict/csv/diagnostics.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/dest_dict/csv/import_rows.hpp"
#include "lib_utils/csv/header_reader.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/zip_archive.hpp"

using namespace lib_model;
using namespace lib_model::dest_dict::model;
using namespace lib_model::dest_dict::csv;
using lib_model::level::levels::Level;

namespace {

constexpr int kLevels = 30;
constexpr int kDestinations = 22000;
constexpr int kGroups = 3000;
constexpr int kMemberships = 58000;
constexpr int kOverrides = 2000;

lib_utils::Uuid random_uuid(std::mt19937_64& rng) {
    const auto high = (rng() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x4000ull;
    const auto low = (rng() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
    return lib_utils::Uuid::from_u64_pair(high, low);
}

struct Project {
    DestinationDictionary dictionary;
    Levels levels;
};

const Project& project() {
    static const Project p = [] {
        Project p;
        std::mt19937_64 rng(3);
        std::vector<LevelKey> levels;
        for (int i = 0; i < kLevels; ++i) {
            levels.emplace_back(random_uuid(rng));
            p.levels.insert_with_key(levels.back(), Level::new_level(fmt::format("L{}", i), "",
                                                                     units::LengthUnit::Meter,
                                                                     static_cast<float>(i) * 4.0f));
        }
        const char* const kinds[] = {"Ward", "Clinic", "Café, east", "Theatre \"B\"", "Radiology", "Pharmacy",
                                     "Lift", "\u5317\u53e3 Gate"};
        std::vector<DestinationId> ids;
        for (int i = 0; i < kDestinations; ++i) {
            Destination dest;
            dest.id = DestinationId(random_uuid(rng));
            dest.level_key = levels[static_cast<std::size_t>(i % kLevels)];
            dest.level_code = fmt::format("L{}", i % kLevels);
            if (i % 10 == 0) {
                dest.msg = {MessageAtomMode::Integer, "", static_cast<std::int64_t>(rng() % 900) - 100};
            } else {
                dest.msg.text = fmt::format("{} {}", kinds[rng() % 8], rng() % 500);
            }
            if (i % 4 == 0) dest.msg_1 = MessageAtom{MessageAtomMode::Text, fmt::format("Block {}", i % 12), {}};
            if (i % 9 == 0) dest.msg_2 = MessageAtom{MessageAtomMode::Integer, "", static_cast<std::int64_t>(i)};
            dest.weight = static_cast<std::uint32_t>(rng() % 100);
            if (i % 3 == 0) dest.signing_distance_m = static_cast<float>(rng() % 4000) / 16.0f;
            dest.is_active = i % 17 != 0;
            ids.push_back(p.dictionary.insert_destination(std::move(dest)));
        }
        std::vector<DestinationGroupId> groups;
        for (int g = 0; g < kGroups; ++g) {
            DestinationGroup group;
            group.id = DestinationGroupId(random_uuid(rng));
            group.msg.text = fmt::format("Zone {}", rng() % 300);
            if (g % 5 == 0) group.expand_distance_m = 12.5f;
            if (g % 9 == 0) group.expand_on_ambiguity_override = AmbiguityOverride::Expand;
            groups.push_back(p.dictionary.insert_group(std::move(group)));
        }
        for (int m = 0; m < kMemberships; ++m) {
            p.dictionary.memberships.push_back(
                {groups[static_cast<std::size_t>(m) % groups.size()], ids[rng() % ids.size()]});
        }
        for (int o = 0; o < kOverrides; ++o) {
            p.dictionary.hierarchy_overrides.push_back(
                {groups[rng() % groups.size()], DestinationNodeRef::group(groups[rng() % groups.size()])});
        }
        return p;
    }();
    return p;
}

const std::vector<CsvFile>& exported() {
    static const std::vector<CsvFile> files =
        destination_dictionary_export_files(project().dictionary, project().levels, "Hospital", "-dd", ',', true)
            .value();
    return files;
}

// The same rows as a spreadsheet hands them back: ";", every field quoted, CRLF.
std::string hard_shape(const std::string& text) {
    lib_utils::csv::Reader reader(text, {.skip_byte_order_mark = true});
    lib_utils::csv::Writer writer({.delimiter = ';',
                                   .quoting = lib_utils::csv::Quoting::Always,
                                   .record_end = lib_utils::csv::RecordEnd::CrLf,
                                   .byte_order_mark = true});
    while (auto record = reader.next()) {
        if (!writer.write_record(record->fields.value())) return {};
    }
    return std::move(writer).finish().value();
}

const std::vector<std::string>& shape(int which) {
    static const std::vector<std::string> plain{exported()[0].bytes, exported()[1].bytes};
    static const std::vector<std::string> hard{hard_shape(exported()[0].bytes), hard_shape(exported()[1].bytes)};
    return which == 0 ? plain : hard;
}

// What one pass of reading found.
struct ReadSummary {
    std::size_t rows = 0;
    std::vector<DestinationCsvImportDiagnostic> diagnostics;
};

template <class T>
bool take(const lib_utils::Result<T>& result, ReadSummary& summary) {
    if (result) return true;
    summary.diagnostics.push_back(DestinationCsvImportDiagnostic::error(result.error().message));
    return false;
}

// Every cell of a destinations row through its parser, as the plan reads a row.
void parse_destination_row(std::size_t r, const DestinationCsvImportRow& row, ReadSummary& s) {
    const auto kind = parse_kind(r, "kind", row.kind);
    if (!take(kind, s)) return;
    const bool group = *kind == CsvNodeKind::Group;
    if (group) {
        if (!take(parse_group_id_optional(r, row.id), s)) return;
    } else if (!take(parse_destination_id_optional(r, row.id), s)) {
        return;
    }
    const auto text = MessageAtomMode::Text;
    if (!take(parse_required_message_atom(r, row.msg_mode, row.msg, text), s)) return;
    if (!take(parse_optional_message_atom(r, "msg_1", row.msg_1_mode, row.msg_1, text), s)) return;
    if (!take(parse_optional_message_atom(r, "msg_2", row.msg_2_mode, row.msg_2, text), s)) return;
    if (!take(parse_u32_with_default(r, row.weight), s)) return;
    if (!take(parse_optional_f32(r, "signing_distance_m", row.signing_distance_m), s)) return;
    if (group) {
        if (!take(parse_optional_f32(r, "expand_distance_m", row.expand_distance_m), s)) return;
        if (!take(parse_expand_on_ambiguity_override(r, row.expand_on_ambiguity_override), s)) return;
    }
    (void)take(parse_bool_yes_no_with_default(r, row.is_active), s);
}

void parse_hierarchy_row(std::size_t r, const DestinationHierarchyCsvImportRow& row, ReadSummary& s) {
    benchmark::DoNotOptimize(parse_relation_kind(row.relation_kind));
    if (!take(parse_kind(r, "from_kind", row.from_kind), s)) return;
    if (!take(parse_group_id_required(r, "from_id", row.from_id), s)) return;
    const auto to_kind = parse_kind(r, "to_kind", row.to_kind);
    if (!take(to_kind, s)) return;
    if (*to_kind == CsvNodeKind::Group) {
        (void)take(parse_group_id_required(r, "to_id", row.to_id), s);
    } else {
        (void)take(parse_destination_id_optional(r, row.to_id), s);
    }
}

template <class Row, class Parse>
void read_file(const std::string& bytes, ReadSummary& summary, Parse parse) {
    CsvImportReader<Row> reader(bytes);
    while (auto record = reader.next()) {
        ++summary.rows;
        if (!record->value) {
            summary.diagnostics.push_back(
                DestinationCsvImportDiagnostic::error(unreadable_record_message(record->row, record->value.error())));
            continue;
        }
        parse(record->row, *record->value, summary);
    }
}

}  // namespace

static void Export_Ours(benchmark::State& state) {
    const Project& p = project();
    std::int64_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto files = destination_dictionary_export_files(p.dictionary, p.levels, "Hospital", "-dd", ',', true);
        bytes = files->at(0).bytes.size() + files->at(1).bytes.size();
        benchmark::DoNotOptimize(files);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Export_Ours)->Unit(benchmark::kMillisecond);

static void Export_BareWriter(benchmark::State& state) {
    const auto destinations = destination_csv_export_rows(project().dictionary, project().levels);
    const auto memberships = hierarchy_csv_export_rows(project().dictionary);
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        lib_utils::csv::Writer a({.byte_order_mark = true});
        a.reserve(exported()[0].bytes.size());
        for (const auto& r : destinations) {
            const std::string weight = std::to_string(r.weight);
            (void)a.write_record({r.id, r.kind, r.level_code, r.msg_mode, r.msg, r.msg_1_mode, r.msg_1, r.msg_2_mode,
                                  r.msg_2, weight, r.signing_distance_m, r.expand_distance_m,
                                  r.expand_on_ambiguity_override, r.is_active});
        }
        lib_utils::csv::Writer b({.byte_order_mark = true});
        b.reserve(exported()[1].bytes.size());
        for (const auto& r : memberships) {
            (void)b.write_record({r.relation_kind, r.from_kind, r.from_id, r.to_kind, r.to_id});
        }
        auto ta = std::move(a).finish();
        auto tb = std::move(b).finish();
        benchmark::DoNotOptimize(ta);
        benchmark::DoNotOptimize(tb);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Export_BareWriter)->Unit(benchmark::kMillisecond);

static void Read_Ours(benchmark::State& state) {
    const std::vector<std::string>& files = shape(static_cast<int>(state.range(0)));
    std::int64_t peak = 0;
    ReadSummary last;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        ReadSummary summary;
        read_file<DestinationCsvImportRow>(files[0], summary, parse_destination_row);
        read_file<DestinationHierarchyCsvImportRow>(files[1], summary, parse_hierarchy_row);
        peak = std::max(peak, memory.peak_bytes());
        last = std::move(summary);
    }
    state.SetLabel(state.range(0) == 0 ? "export" : "hard");
    state.counters["rows"] = static_cast<double>(last.rows);
    state.counters["diagnostics"] = static_cast<double>(last.diagnostics.size());
    state.counters["text_MB"] = static_cast<double>(files[0].size() + files[1].size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Read_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void Read_BareReader(benchmark::State& state) {
    const std::vector<std::string>& files = shape(static_cast<int>(state.range(0)));
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        std::size_t cells = 0;
        for (std::size_t f = 0; f < 2; ++f) {
            static constexpr lib_utils::csv::Column kDestinationColumns[] = {
                {"id"}, {"kind", true}, {"level_code"}, {"msg_mode"}, {"msg"}, {"msg_1_mode"}, {"msg_1"},
                {"msg_2_mode"}, {"msg_2"}, {"weight"}, {"signing_distance_m"}, {"expand_distance_m"},
                {"expand_on_ambiguity_override"}, {"is_active"}};
            static constexpr lib_utils::csv::Column kHierarchyColumns[] = {
                {"relation_kind"}, {"from_kind", true}, {"from_id"}, {"to_kind", true}, {"to_id"}};
            const std::span<const lib_utils::csv::Column> columns =
                f == 0 ? std::span<const lib_utils::csv::Column>(kDestinationColumns)
                       : std::span<const lib_utils::csv::Column>(kHierarchyColumns);
            lib_utils::csv::HeaderReader reader(
                files[f],
                {.delimiter = detect_csv_delimiter(files[f]),
                 .skip_byte_order_mark = true,
                 .skip_blank_lines = true,
                 .trim = true},
                columns);
            while (auto record = reader.next()) cells += record->fields ? record->fields->size() : 0;
        }
        benchmark::DoNotOptimize(cells);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.SetLabel(state.range(0) == 0 ? "export" : "hard");
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Read_BareReader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void Plan_Ours(benchmark::State& state) {
    const std::vector<std::string>& files = shape(static_cast<int>(state.range(0)));
    const bool same = state.range(1) == 0;
    static const DestinationDictionary kEmpty;
    static const lib_model::path::PathGraph kNoPaths;
    static const lib_model::sign_msg::SignMsgMap kNoMessages;
    const DestinationCsvImportSource source{same ? project().dictionary : kEmpty, project().levels, kNoPaths,
                                            kNoMessages};
    const DestinationCsvImportRequest request{files[0], files[1], true, true};
    std::int64_t peak = 0;
    std::size_t items = 0;
    std::size_t diagnostics = 0;
    benchmark::DoNotOptimize(plan_destination_csv_import(source, request));  // one untimed round
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        DestinationCsvImportPlan plan = plan_destination_csv_import(source, request);
        peak = std::max(peak, memory.peak_bytes());
        items = plan.command.get_if<lib_model::commands::model::ModelCmd::DestinationDictionaryBatch>()
                    ->commands->size();
        diagnostics = plan.diagnostics.size();
        benchmark::DoNotOptimize(plan);
    }
    state.SetLabel(fmt::format("{}, {}", state.range(0) == 0 ? "export" : "hard", same ? "same" : "empty"));
    state.counters["items"] = static_cast<double>(items);
    state.counters["diagnostics"] = static_cast<double>(diagnostics);
    state.counters["text_MB"] = static_cast<double>(files[0].size() + files[1].size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Plan_Ours)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

constexpr std::size_t kHugeRows = 22'000'000;

// The archive of Refused/HugeBundle: every row a destination without id (each would be
// created), 19 bytes a row.
const lib_utils::Bytes& huge_bundle() {
    static const lib_utils::Bytes archive = [] {
        const std::string_view header = "id,kind,msg_mode,msg\n";
        const std::string_view row = ",d,t,Patient rooms\n";
        lib_utils::Bytes text;
        text.reserve(header.size() + row.size() * kHugeRows);
        text.insert(text.end(), header.begin(), header.end());
        for (std::size_t i = 0; i < kHugeRows; ++i) text.insert(text.end(), row.begin(), row.end());
        lib_utils::zip::ZipWriter writer;
        if (!writer.start_entry("destinations.csv") || !writer.write(std::move(text))) return lib_utils::Bytes{};
        return std::move(writer).finish().value_or(lib_utils::Bytes{});
    }();
    return archive;
}

static void Refused_HugeBundle(benchmark::State& state) {
    const lib_utils::Bytes& archive = huge_bundle();
    static const Levels kNoLevels;
    static const DestinationDictionary kEmpty;
    static const lib_model::path::PathGraph kNoPaths;
    static const lib_model::sign_msg::SignMsgMap kNoMessages;
    std::int64_t peak = 0;
    std::size_t entry_bytes = 0;
    std::vector<DestinationCsvImportDiagnostic> diagnostics;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto reader = lib_utils::zip::ZipReader::open(archive);
        auto entry = reader->read(0, std::uint64_t{512} << 20);
        if (!entry) {
            state.SkipWithError(entry.error().message.c_str());
            return;
        }
        entry_bytes = entry->size();
        const std::string_view text(reinterpret_cast<const char*>(entry->data()), entry->size());
        DestinationCsvImportPlan plan =
            plan_destination_csv_import({kEmpty, kNoLevels, kNoPaths, kNoMessages}, {text, std::nullopt, true, false});
        peak = std::max(peak, memory.peak_bytes());
        diagnostics = std::move(plan.diagnostics);
    }
    state.SetLabel(diagnostics.empty() ? "planned" : diagnostics.front().message);
    state.counters["archive_MB"] = static_cast<double>(archive.size()) / 1e6;
    state.counters["rows"] = static_cast<double>(kHugeRows);
    state.counters["text_MB"] = static_cast<double>(entry_bytes) / 1e6;
    state.counters["diagnostics"] = static_cast<double>(diagnostics.size());
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Refused_HugeBundle)->Iterations(3)->Unit(benchmark::kMillisecond);

// The first touch of fresh memory the size of the `empty` plan's batch (its items are
// as large as the largest command of any kind), which the plan pays when its memory
// is fresh (OVX_BENCH_FRESH_MEMORY=1).
static void Plan_FirstTouchOfTheBatch(benchmark::State& state) {
    bench_json::first_touch(state, 84'986 * sizeof(lib_model::commands::CompositeItem));
}
BENCHMARK(Plan_FirstTouchOfTheBatch)->Unit(benchmark::kMillisecond);

// Freed memory stays in the process, as in a planner that has been running, so the
// figures measure the code rather than the first touch of fresh pages (this machine's
// virtual memory makes each costly); OVX_BENCH_FRESH_MEMORY=1 gives it back instead.
int main(int argc, char** argv) { return bench_json::main(argc, argv); }
