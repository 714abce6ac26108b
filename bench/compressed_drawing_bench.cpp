// Refusing a compressed drawing that inflates past the cap while its gzip trailer states
// a length of 1,000 bytes: about 640 KB of data whose content, a drawing's elements
// amid blank space, runs past the 512 MiB cap (kMaxSvgBytes), so only inflating it to
// the cap shows that it is too large ("data_KB": its size).
//
//   build/bench/compressed_drawing_bench
//
// Each sample is a new process (the first run, nothing warmed up) that builds the data
// and times one step: its processor time ("_ms", min and median over the samples; wall
// times beside as "_wall_ms") and its peak resident size ("_rss_MB", the whole process,
// and "_rss_growth_MB", how far the step raised it). The steps take turns, so that each
// meets the machine in the same state.
// - Zlib: the peer, zlib's `inflate` run over the data through a 64 KiB buffer until
//   the content reaches the cap.
// - Inflate: `inflate_gzip`, which every reader of drawings goes through.
// - Rasterize: `rasterize_svg`, the drawing import's check that the drawing's image
//   can be made.
// Goals: Inflate and Rasterize refuse the data within twice the peer's time
// ("inflate_ratio", "rasterize_ratio": medians), holding no more than the cap.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "lib_utils/bytes.hpp"
#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "round_process.hpp"

namespace {

namespace img = lib_utils::image;

constexpr const char* kChildVariable = "OVX_COMPRESSED_DRAWING_BENCH_CHILD";
constexpr std::uint32_t kStatedLength = 1000;

// One deflate stream of `text` from a fresh compressor ending on a byte boundary: with
// `last`, the final block; otherwise a block that refers to nothing before it, so that
// it can be repeated.
lib_utils::Bytes deflated(std::string_view text, bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    lib_utils::Bytes out(deflateBound(&stream, text.size()) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t crc_of(std::string_view text) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// A drawing of 620 MiB, path elements spaced widely, as one gzip member (its true
// checksum) whose trailer states kStatedLength bytes.
lib_utils::Bytes lying_drawing() {
    constexpr std::string_view kOpen = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    constexpr std::string_view kClose = "</svg>";
    constexpr std::string_view kElement = R"(<path d="M0 0h1v1h-1z" fill="none" stroke="#000"/>)";
    constexpr std::size_t kRuns = 620;
    // Each mebibyte an element and blank space: runs of one byte are what inflates
    // slowest and compresses most.
    std::string run(kElement);
    run.resize(std::size_t{1} << 20, ' ');

    lib_utils::Bytes out{0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    const auto append = [&out](const lib_utils::Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(deflated(kOpen, false));
    const lib_utils::Bytes block = deflated(run, false);
    for (std::size_t i = 0; i < kRuns; ++i) append(block);
    append(deflated(kClose, true));

    uLong crc = crc_of(kOpen);
    for (std::size_t i = 0; i < kRuns; ++i) crc = crc32_combine(crc, crc_of(run), static_cast<z_off_t>(run.size()));
    crc = crc32_combine(crc, crc_of(kClose), static_cast<z_off_t>(kClose.size()));
    for (const std::uint32_t value : {static_cast<std::uint32_t>(crc), kStatedLength}) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return out;
}

// The peer: the content inflated through one 64 KiB buffer until it reaches the cap.
bool zlib_reaches_cap(const lib_utils::Bytes& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
    std::vector<std::uint8_t> buffer(img::kGzipPieceBytes);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status == Z_OK && stream.total_out < img::kMaxSvgBytes) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const bool reached = stream.total_out >= img::kMaxSvgBytes;
    inflateEnd(&stream);
    return reached;
}

enum class Step : std::uint8_t { Zlib, Inflate, Rasterize };
constexpr std::string_view kStepNames[] = {"zlib", "inflate", "rasterize"};

struct Request {
    Step step = Step::Zlib;
};
struct Reply {
    bool refused = false;  // the peer: reached the cap
    double cpu_s = 0;
    double wall_s = 0;
    long rss_kb = 0;
    long rss_before_kb = 0;
};

// The process's processor time so far (user and system) and its peak resident size.
struct Usage {
    double cpu_s = 0;
    long peak_rss_kb = 0;
};

Usage usage_so_far() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

Reply run_step(const std::string&, const Request& request) {
    const lib_utils::Bytes data = lying_drawing();
    Reply reply;
    const Usage before = usage_so_far();
    const auto wall = std::chrono::steady_clock::now();
    switch (request.step) {
        case Step::Zlib: reply.refused = zlib_reaches_cap(data); break;
        case Step::Inflate: reply.refused = !img::inflate_gzip(data).has_value(); break;
        case Step::Rasterize: reply.refused = !img::rasterize_svg(data, img::SvgFit{}).has_value(); break;
    }
    const Usage after = usage_so_far();
    reply.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    reply.cpu_s = after.cpu_s - before.cpu_s;
    reply.rss_kb = after.peak_rss_kb;
    reply.rss_before_kb = before.peak_rss_kb;
    return reply;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_LyingTrailerRefusal(benchmark::State& state) {
    constexpr Step kSteps[] = {Step::Zlib, Step::Inflate, Step::Rasterize};
    std::vector<double> cpu[3], wall[3], rss[3], growth[3];
    int sample = 0;
    for (auto _ : state) {
        // The order turns with each sample.
        for (int k = 0; k < 3; ++k) {
            const Step step = kSteps[(k + sample) % 3];
            const auto at = static_cast<std::size_t>(step);
            bench_rounds::RoundProcess child("/proc/self/exe", kChildVariable, "");
            const std::optional<Reply> reply = child.round<Request, Reply>(Request{step});
            if (!reply || !reply->refused) {
                const std::string what = "the " + std::string(kStepNames[at]) + " step did not refuse the data";
                state.SkipWithError(what.c_str());
                return;
            }
            cpu[at].push_back(reply->cpu_s * 1e3);
            wall[at].push_back(reply->wall_s * 1e3);
            rss[at].push_back(static_cast<double>(reply->rss_kb) / 1024.0);
            growth[at].push_back(static_cast<double>(reply->rss_kb - reply->rss_before_kb) / 1024.0);
        }
        state.SetIterationTime(cpu[static_cast<std::size_t>(Step::Inflate)].back() / 1e3);
        ++sample;
    }
    for (std::size_t at = 0; at < 3; ++at) {
        const std::string name(kStepNames[at]);
        state.counters[name + "_ms"] = median(cpu[at]);
        state.counters[name + "_min_ms"] = *std::min_element(cpu[at].begin(), cpu[at].end());
        state.counters[name + "_wall_ms"] = median(wall[at]);
        state.counters[name + "_rss_MB"] = *std::max_element(rss[at].begin(), rss[at].end());
        state.counters[name + "_rss_growth_MB"] = *std::max_element(growth[at].begin(), growth[at].end());
    }
    state.counters["data_KB"] = static_cast<double>(lying_drawing().size()) / 1024.0;
    const double peer = median(cpu[0]);
    state.counters["inflate_ratio"] = median(cpu[1]) / peer;
    state.counters["rasterize_ratio"] = median(cpu[2]) / peer;
}
BENCHMARK(BM_LyingTrailerRefusal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (const char* setting = std::getenv(kChildVariable)) {
        return bench_rounds::serve<Request, Reply>(setting, run_step);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
