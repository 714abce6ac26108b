// Reading and writing a 40 MB project-like JSON document that is mostly one byte
// array (12 million integers, a drawing) plus some records.
//
// Figures reported as counters:
// - bytes_per_second (read and write throughput over the document's text);
// - ParseVsRapidJson/ratio: our parse time divided by a bare RapidJSON SAX pass
//   (null handler, same input stream type) over the same text, measured alternately
//   in the same run;
// - peak_heap_MB and peak_per_byte_held: the largest heap growth while reading,
//   counted by replacing the global allocator, and its ratio to the 12 MB of bytes the
//   document holds.

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "counting_allocator.hpp"
#include "lib_utils/json.hpp"

// --- The document -------------------------------------------------------------------

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// As JSON text a random byte takes about 2.6 digits and a separator, so the array alone is some 43
// MB. The constant is also the divisor of peak_per_byte_held, which leaves the signs out of the
// bytes held.
constexpr std::size_t kDrawingBytes = 12'000'000;

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};
// One field list serves both directions: from_json passes a Point to fill and to_json a const one,
// which is why the lambda takes auto&. A member left out here is neither written nor read.
constexpr stored::Record kPoint{"Point", [](auto& f, auto& p) {
    f("x", p.x);
    f("y", p.y);
}};
// Kept in the same namespace as Point, so that argument-dependent lookup finds the pair when the
// json templates meet a Point inside a Sign.
json::ReadStatus from_json(const json::Value& v, Point& out) { return json::read_record(v, kPoint, out); }
void to_json(json::Writer& w, const Point& p) { json::write_record(w, kPoint, p); }

struct Sign {
    lib_utils::Uuid key;
    std::string code;
    Point position;
    float rotation = 0;
    std::vector<std::string> messages;
    std::optional<std::string> note;
    std::uint8_t faces = 1;
};
constexpr stored::Record kSign{"Sign", [](auto& f, auto& s) {
    f("key", s.key);
    f("code", s.code);
    f("position", s.position);
    f("rotation", s.rotation);
    f("messages", s.messages);
    f("note", s.note);
    f("faces", s.faces, stored::kDefault);
}};
json::ReadStatus from_json(const json::Value& v, Sign& out) { return json::read_record(v, kSign, out); }
void to_json(json::Writer& w, const Sign& s) { json::write_record(w, kSign, s); }

struct Level {
    std::string code;
    std::vector<std::uint8_t> drawing;
    float elevation = 0;
};
constexpr stored::Record kLevel{"Level", [](auto& f, auto& l) {
    f("code", l.code);
    f("drawing", l.drawing);
    f("elevation", l.elevation);
}};
json::ReadStatus from_json(const json::Value& v, Level& out) { return json::read_record(v, kLevel, out); }
void to_json(json::Writer& w, const Level& l) { json::write_record(w, kLevel, l); }

struct Project {
    std::vector<Level> levels;
    std::vector<Sign> signs;
};
// The keys are repeated as plain strings in ParseAndReadBytesView and ReadRecords, whose find
// calls must follow a change of name here.
constexpr stored::Record kProject{"Project", [](auto& f, auto& p) {
    f("levels", p.levels);
    f("signs", p.signs);
}};
json::ReadStatus from_json(const json::Value& v, Project& out) { return json::read_record(v, kProject, out); }
void to_json(json::Writer& w, const Project& p) { json::write_record(w, kProject, p); }

const Project& project() {
    static const Project p = [] {
        Project p;
        // The fixed seed gives the same sequence on each run, so timings stay comparable. A draw
        // added or removed below shifts the values of everything built after it.
        std::mt19937 rng(7);
        Level level{"L1", {}, 3.5f};
        level.drawing.resize(kDrawingBytes);
        // Keeps the low 8 bits of each draw, so the text mixes numbers of one, two and three
        // digits.
        for (auto& b : level.drawing) b = static_cast<std::uint8_t>(rng());
        p.levels.push_back(std::move(level));
        for (int i = 0; i < 2000; ++i) {
            Sign s;
            s.key = lib_utils::Uuid::from_u64_pair(rng(), rng());
            s.code = "S-" + std::to_string(i);
            // Dividing by 7 and 3 gives long fractions, such as 10 / 7 = 1.428571, so the float
            // reading is tested on more than short decimals.
            s.position = {static_cast<float>(rng() % 100000) / 7.0f, static_cast<float>(rng() % 100000) / 3.0f};
            s.rotation = static_cast<float>(rng() % 628) / 100.0f;
            // The escaped bytes are the UTF-8 form of an arrow, which puts a multi-byte character
            // into each sign.
            s.messages = {"Reception", "Lifts \xE2\x86\x92", "Level " + std::to_string(i % 9)};
            // Set for i = 0, 3, up to 1998, so in 667 of the 2000 signs; the others exercise the
            // empty optional.
            if (i % 3 == 0) s.note = "checked";
            p.signs.push_back(std::move(s));
        }
        return p;
    }();
    return p;
}

const std::string& text() {
    // Built on the first call and kept. The benchmarks fetch it before their loops, so neither
    // project() nor this writing is timed.
    static const std::string t = *json::to_text(project());
    return t;
}

// The base class answers each event with a default that returns true, so the parse runs to the end
// and stores nothing.
struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};

void rapidjson_pass(const std::string& t) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(t.data(), t.size());
    // The flag adds the check of UTF-8 inside strings; without it the baseline would do less work
    // and the ratio would rise.
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(result);
}

}  // namespace

// --- Benchmarks -------------------------------------------------------------------

static void RapidJsonNullHandler(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) rapidjson_pass(t);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void Parse(benchmark::State& state) {
    const std::string& t = text();
    std::int64_t peak = 0;
    for (auto _ : state) {
        // Opened before the parse and read while doc is still alive, so the peak covers the
        // working memory and the finished document together.
        const bench_memory::PeakScope memory;
        auto doc = json::parse(t);
        benchmark::DoNotOptimize(doc);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    // A peak of 30 MB gives 2.5; a value of 1 would mean growth equal to the drawing's own 12 MB.
    state.counters["peak_per_byte_held"] = static_cast<double>(peak) / static_cast<double>(kDrawingBytes);
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond);

// Parsing and reading the typed records, the drawing viewed without a copy.
static void ParseAndReadBytesView(benchmark::State& state) {
    const std::string& t = text();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto doc = json::parse(t);
        // project() makes a single level, so index 0 is the one with the drawing. The view relies
        // on doc, which has to outlive it.
        auto levels = json::bytes_view(*doc->find("levels")->operator[](0).find("drawing"));
        auto signs = json::read<std::vector<Sign>>(*doc->find("signs"));
        benchmark::DoNotOptimize(levels);
        benchmark::DoNotOptimize(signs);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_byte_held"] = static_cast<double>(peak) / static_cast<double>(kDrawingBytes);
}
BENCHMARK(ParseAndReadBytesView)->Unit(benchmark::kMillisecond);

// Parsing and reading everything into the typed records (the drawing copied out).
static void ParseAndReadRecords(benchmark::State& state) {
    const std::string& t = text();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto project = json::from_text<Project>(t);
        benchmark::DoNotOptimize(project);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_byte_held"] = static_cast<double>(peak) / static_cast<double>(kDrawingBytes);
}
BENCHMARK(ParseAndReadRecords)->Unit(benchmark::kMillisecond);

// Our parse and the bare RapidJSON pass, alternately, in the same run.
static void ParseVsRapidJson(benchmark::State& state) {
    const std::string& t = text();
    using Clock = std::chrono::steady_clock;
    // The braces matter: a duration left without an initialiser would start from an indeterminate
    // count.
    Clock::duration ours{};
    Clock::duration bare{};
    for (auto _ : state) {
        const auto a = Clock::now();
        rapidjson_pass(t);
        const auto b = Clock::now();
        auto doc = json::parse(t);
        benchmark::DoNotOptimize(doc);
        // Taken before doc goes out of scope, so freeing the document is left out of our time,
        // unlike in Parse, where the library's timer covers it.
        const auto c = Clock::now();
        bare += b - a;
        ours += c - b;
    }
    // Divides the totals of all iterations and does not average single ratios: 300 ms against 200
    // ms gives 1.5.
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(bare);
}
BENCHMARK(ParseVsRapidJson)->Unit(benchmark::kMillisecond);

static void Write(benchmark::State& state) {
    const Project& p = project();
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = json::to_text(p);
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

// Reading typed records from a parsed document (the 2000 signs).
static void ReadRecords(benchmark::State& state) {
    auto doc = json::parse(text());
    // Refers into doc, which therefore stays in scope for the whole loop; the parse itself is not
    // timed.
    const json::Value& signs = *doc->find("signs");
    for (auto _ : state) {
        auto read = json::read<std::vector<Sign>>(signs);
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * signs.size()));
}
BENCHMARK(ReadRecords)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
