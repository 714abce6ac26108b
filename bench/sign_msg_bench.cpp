// The sign-message map of a hospital-scale project: 250,000 messages on 24,000 faces
// (12,000 signs of two faces), in its hardest shape: every optional member present
// where a generation run would fill it (routes of 6-20 points, provenance of 1-4
// covered targets, display references), keys random.
//
// Figures:
// - Write: bytes_per_second of the map's stored text (goal: at least 200 MB/s).
// - ReadVsRapidJson: parsing and reading the map into a `SignMsgMap` against a bare
//   RapidJSON SAX pass (null handler) over the same text, alternately in the same run;
//   `ratio` is ours divided by the bare pass (goal: at most 1.5), with `parse_share`
//   the part spent building the document and `peak_heap_MB` the largest heap growth,
//   counted by replacing the global allocator.
// - Read: the same reading alone, as throughput, with `map_MB` the heap the map keeps.
// - ReadFromDocument: the typed reading alone, from a document parsed beforehand.
// - MessagesOfOneFace: the messages of one face through the map's face index, against
//   `ScanForOneFace`, the scan over the whole map that the index spares.
// - FirstTouch: what the machine charges for touching fresh memory of the text's size
//   (page faults), which a first save or load of this size pays on top; the other
//   benchmarks keep freed memory in the process (as a long-running planner does) and
//   run one untimed round first, so they measure the code rather than the page faults.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/json.hpp"

// --- A counting allocator ----------------------------------------------------------

namespace {
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void note_alloc(std::size_t size) {
    const std::int64_t live = g_live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}
}  // namespace

// The replacements hand memory from malloc to operator delete, which frees it: the
// pairing is deliberate.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    note_alloc(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

// --- The map --------------------------------------------------------------------------

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::sign_msg;
using lib_model::sign::sign_type::enums::Direction;

namespace {

constexpr std::size_t kMessages = 250'000;
constexpr std::size_t kSigns = 12'000;
constexpr std::size_t kFacesPerSign = 2;

struct Fixture {
    SignMsgMap map;
    std::vector<SignFaceRef> faces;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture f;
        std::mt19937_64 rng(2024);
        auto uuid = [&] { return lib_utils::Uuid::from_u64_pair(rng(), rng()); };
        std::vector<PathPointId> targets(4000);
        for (auto& t : targets) t = PathPointId(uuid());
        for (std::size_t s = 0; s < kSigns; ++s) {
            const SignKey sign(uuid());
            for (std::size_t i = 0; i < kFacesPerSign; ++i) f.faces.push_back({sign, static_cast<std::uint8_t>(i)});
        }
        auto target = [&] { return targets[rng() % targets.size()]; };
        auto distance = [&] { return static_cast<float>(rng() % 400'000) / 7.0f; };
        for (std::size_t i = 0; i < kMessages; ++i) {
            const SignFaceRef face = f.faces[i % f.faces.size()];
            const unsigned kind = static_cast<unsigned>(rng() % 10);
            SignMsgType message;
            if (kind < 6) {
                SignMsgDirAuto d;
                d.sfk = face;
                d.tp_idx = target();
                d.distance = distance();
                for (std::size_t p = 0, n = 6 + rng() % 15; p < n; ++p) d.path.push_back(target());
                d.direction = static_cast<Direction>(rng() % 4);
                if (rng() % 2 == 0) d.destination_display_ref = DestinationNodeRef::group(DestinationGroupId(uuid()));
                d.selected = rng() % 2 == 0;
                d.auto_selected = d.selected;
                if (rng() % 8 == 0) d.manual_selected_override = !d.selected;
                std::vector<PathPointId> covered;
                for (std::size_t c = 0, n = 1 + rng() % 4; c < n; ++c) covered.push_back(target());
                d.order_provenance = RoutedMessageOrderProvenance::create(std::move(covered), static_cast<float>(rng() % 100) / 3.0f);
                message = {d};
            } else if (kind < 8) {
                SignMsgNavAuto n;
                n.sfk = face;
                n.tp_idx = target();
                n.distance = distance();
                n.destination_display_ref = DestinationNodeRef::destination(DestinationId(uuid()));
                n.selected = true;
                n.auto_selected = true;
                n.order_provenance = RoutedMessageOrderProvenance::create({target(), target()}, 5.0f);
                message = {n};
            } else if (kind < 9) {
                SignMsgIdAuto id;
                id.sfk = face;
                id.tp_idx = target();
                id.selected = true;
                id.auto_selected = true;
                message = {id};
            } else {
                SignMsgManual m;
                m.sfk = face;
                m.source = DestinationNodeRef::destination(DestinationId(uuid()));
                m.tp_idx = target();
                m.distance = distance();
                m.direction = Direction::Left;
                m.selected = true;
                message = {m};
            }
            (void)f.map.insert(SignMsgKey(uuid()), std::move(message));
        }
        return f;
    }();
    return f;
}

const std::string& text() {
    static const std::string t = *json::to_text(fixture().map);
    return t;
}

struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};

void rapidjson_pass(const std::string& t) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(t.data(), t.size());
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(result);
}

}  // namespace

// --- Benchmarks -------------------------------------------------------------------

static void Write(benchmark::State& state) {
    const SignMsgMap& map = fixture().map;
    benchmark::DoNotOptimize(json::to_text(map));  // warms the heap
    std::size_t size = 0;
    for (auto _ : state) {
        json::Writer w(text().size() + 64);
        to_json(w, map);
        auto out = std::move(w).finish();
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
    state.counters["messages"] = static_cast<double>(map.size());
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Writing with a writer that starts small, as a save of the whole model does.
static void WriteGrowing(benchmark::State& state) {
    const SignMsgMap& map = fixture().map;
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = json::to_text(map);
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(WriteGrowing)->Unit(benchmark::kMillisecond)->MinTime(3.0);

static void RapidJsonNullHandler(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) rapidjson_pass(t);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void Read(benchmark::State& state) {
    const std::string& t = text();
    benchmark::DoNotOptimize(json::from_text<SignMsgMap>(t));  // warms the heap
    std::int64_t peak = 0;
    std::int64_t held = 0;
    for (auto _ : state) {
        const std::int64_t before = g_live.load();
        g_peak.store(before);
        auto map = json::from_text<SignMsgMap>(t);
        if (!map || map->size() != kMessages) state.SkipWithError("the map did not read back");
        benchmark::DoNotOptimize(map);
        peak = std::max(peak, g_peak.load() - before);
        held = g_live.load() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["map_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond);

// Our read and the bare RapidJSON pass, alternately, in the same run.
static void ReadVsRapidJson(benchmark::State& state) {
    const std::string& t = text();
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{};
    Clock::duration parse{};
    Clock::duration records{};
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        rapidjson_pass(t);
        const auto b = Clock::now();
        const std::int64_t before = g_live.load();
        g_peak.store(before);
        auto document = json::parse(t);
        const auto c = Clock::now();
        auto map = json::read<SignMsgMap>(*document);
        const auto d = Clock::now();
        peak = std::max(peak, g_peak.load() - before);
        benchmark::DoNotOptimize(map);
        bare += b - a;
        parse += c - b;
        records += d - c;
    }
    const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    state.counters["ratio"] = (seconds(parse) + seconds(records)) / seconds(bare);
    state.counters["parse_share"] = seconds(parse) / (seconds(parse) + seconds(records));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["text_MB"] = static_cast<double>(t.size()) / 1e6;
}
BENCHMARK(ReadVsRapidJson)->Unit(benchmark::kMillisecond)->Iterations(3);

// The typed reading alone, from a document parsed beforehand.
static void ReadFromDocument(benchmark::State& state) {
    const auto document = json::parse(text());
    for (auto _ : state) {
        auto map = json::read<SignMsgMap>(*document);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMessages));
}
BENCHMARK(ReadFromDocument)->Unit(benchmark::kMillisecond)->Iterations(4);

static void MessagesOfOneFace(benchmark::State& state) {
    const Fixture& f = fixture();
    std::size_t i = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto entries = f.map.entries_for_face(f.faces[i++ % f.faces.size()]);
        found += entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["messages_per_face"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(MessagesOfOneFace);

static void ScanForOneFace(benchmark::State& state) {
    const Fixture& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        const SignFaceRef face = f.faces[i++ % f.faces.size()];
        std::vector<SignMsgKey> keys;
        for (const auto& [key, message] : f.map) {
            if (message.sfk() == face) keys.push_back(key);
        }
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(ScanForOneFace)->Unit(benchmark::kMillisecond);

static void FirstTouch(benchmark::State& state) {
    const std::size_t size = text().size();
    for (auto _ : state) {
        void* fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::memset(fresh, 1, size);
        benchmark::ClobberMemory();
        munmap(fresh, size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(FirstTouch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Freed memory stays in the process: later rounds reuse it instead of faulting in
    // fresh pages (see FirstTouch for that cost).
    if (std::getenv("OVX_BENCH_FRESH_MEMORY") == nullptr) mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
