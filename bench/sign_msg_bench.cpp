// The sign-message map of a hospital-scale project: 250,000 messages on 24,000 faces
// (12,000 signs of two faces), in its hardest shape: every optional member present
// where a generation run would fill it (routes of 6-20 points, provenance of 1-4
// covered targets, display references), keys random.
//
// Figures:
// - Write: bytes_per_second of the map's stored text (goal: at least 200 MB/s).
// - ReadVsRapidJson: parsing and reading the map into a `SignMsgMap` against a bare
//   RapidJSON SAX pass over the same text, alternately in the same run, with the peak
//   heap while reading (read_vs_sax.hpp: goals ratio ≤ 1.5, peak_per_text_byte ≤ 4).
// - Read: the same reading alone, as throughput, with `map_MB` the heap the map keeps.
// - ReadFromDocument: the typed reading alone, from a document parsed beforehand.
// - MessagesOfOneFace: the messages of one face through the map's face index, against
//   `ScanForOneFace`, the scan over the whole map that the index spares.
// - FirstTouch: what the machine charges for touching fresh memory of the text's size
//   (page faults), which a first save or load of this size pays on top; the other
//   benchmarks keep freed memory in the process (as a long-running planner does) and
//   run one untimed round first, so they measure the code rather than the page faults.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/json.hpp"
#include "read_vs_sax.hpp"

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
                d.target_point = target();
                d.distance = distance();
                std::vector<PathPointId> path;
                for (std::size_t p = 0, n = 6 + rng() % 15; p < n; ++p) path.push_back(target());
                d.path = lib_model::routing::RoutePath(path);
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
                n.target_point = target();
                n.distance = distance();
                n.destination_display_ref = DestinationNodeRef::destination(DestinationId(uuid()));
                n.selected = true;
                n.auto_selected = true;
                n.order_provenance = RoutedMessageOrderProvenance::create({target(), target()}, 5.0f);
                message = {n};
            } else if (kind < 9) {
                SignMsgIdAuto id;
                id.sfk = face;
                id.target_point = target();
                id.selected = true;
                id.auto_selected = true;
                message = {id};
            } else {
                SignMsgManual m;
                m.sfk = face;
                m.source = DestinationNodeRef::destination(DestinationId(uuid()));
                m.target_point = target();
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

static void RapidJsonNullHandler(benchmark::State& state) { bench_json::bare_pass(state, text()); }
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void Read(benchmark::State& state) {
    const std::string& t = text();
    benchmark::DoNotOptimize(json::from_text<SignMsgMap>(t));  // warms the heap
    std::int64_t held = 0;
    for (auto _ : state) {
        const std::int64_t before = bench_memory::live_bytes();
        auto map = json::from_text<SignMsgMap>(t);
        if (!map || map->size() != kMessages) state.SkipWithError("the map did not read back");
        benchmark::DoNotOptimize(map);
        held = bench_memory::live_bytes() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["map_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond);

static void ReadVsRapidJson(benchmark::State& state) {
    bench_json::read_vs_sax(state, text(), [](std::string_view t) { return json::parse(t); },
                            [](const json::Value& document) { return json::read<SignMsgMap>(document); });
}
BENCHMARK(ReadVsRapidJson)->Unit(benchmark::kMillisecond)->Iterations(4);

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

static void FirstTouch(benchmark::State& state) { bench_json::first_touch(state, text().size()); }
BENCHMARK(FirstTouch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench_json::main(argc, argv); }
