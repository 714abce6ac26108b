// The project's message bus under load, against a literal relay.
//
//   small/*: 100,000 small messages sent from 2 threads to 24 clients, as fast as the
//            threads can ("blast") and paced at 100,000 messages a second in all
//            ("paced"). Counters: throughput (messages relayed per second), relay_p50/
//            relay_p99/relay_max (ms from the send until the pass that put the message
//            into all 24 queues ended), frame_p99 (ms until a client draining its queue
//            at 60 Hz took it: the relay plus up to one frame).
//   large/*: one level command carrying a 48 MB drawing sent to 24 clients; the time
//            from the send until every client has taken its copy, and the peak heap.
//
// The literal relay is the plain form of the bus, step by step: it polls
// the inbox, sleeping 2 ms after every pass, and hands every receiver its own deep
// copy (a drawing's pixels included) as it relays. Ours waits on a quiet inbox,
// takes the whole inbox per pass as one batch that every receiver's queue shares
// (each receiver copies what it takes), and a drawing's pixels are shared, immutable.
//
// Run: ./build/bench/bus_bench (process peak: /usr/bin/time -v with a --benchmark_filter).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "counting_allocator.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_utils/channel.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using lib_model::messenger::Msg;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// The literal relay, with the same interface as ours.

template <class M>
class LiteralMessenger {
public:
    struct Inbox {
        M msg;
        std::uint64_t sender;
    };
    LiteralMessenger(lib_utils::Sender<Inbox> inbox, std::uint64_t id, std::shared_ptr<lib_utils::Receiver<M>> queue)
        : inbox_(std::move(inbox)), queue_(std::move(queue)), id_(id) {}
    void notify_dispatcher(M msg) const { (void)inbox_.send(Inbox{std::move(msg), id_}); }
    std::optional<M> try_recv() {
        if (!queue_) return std::nullopt;
        auto next = queue_->try_recv();
        if (!next) return std::nullopt;
        return std::move(*next);
    }

private:
    lib_utils::Sender<Inbox> inbox_;
    std::shared_ptr<lib_utils::Receiver<M>> queue_;
    std::uint64_t id_;
};

template <class M>
class LiteralDispatcher {
    using Inbox = typename LiteralMessenger<M>::Inbox;
    struct Entry {
        std::optional<lib_utils::Sender<M>> queue;
        std::uint64_t id;
    };
    struct Registry {
        std::mutex mutex;
        std::vector<Entry> entries;
    };
    struct Slot {
        std::mutex mutex;
        std::function<void()> callback;
    };

public:
    LiteralDispatcher() {
        auto [tx, rx] = lib_utils::channel<Inbox>();
        inbox_.emplace(std::move(tx));
        std::thread([rx = std::move(rx), registry = registry_, slot = slot_]() mutable {
            for (;;) {
                bool relayed = false;
                for (;;) {
                    auto next = rx.try_recv();
                    if (!next) {
                        if (next.error() == lib_utils::TryRecvError::Disconnected) return;
                        break;
                    }
                    std::lock_guard lock(registry->mutex);
                    for (const Entry& entry : registry->entries) {
                        if (entry.id != next->sender && entry.queue) (void)entry.queue->send(M(next->msg));
                    }
                    relayed = true;
                }
                if (relayed) {
                    std::lock_guard lock(slot->mutex);
                    if (slot->callback) slot->callback();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }).detach();
    }
    LiteralMessenger<M> add_sender() {
        auto [tx, rx] = lib_utils::channel<M>();
        std::lock_guard lock(registry_->mutex);
        const std::uint64_t id = registry_->entries.size();
        registry_->entries.push_back(Entry{std::move(tx), id});
        return LiteralMessenger<M>(*inbox_, id, std::make_shared<lib_utils::Receiver<M>>(std::move(rx)));
    }
    LiteralMessenger<M> add_send_only_sender() {
        std::lock_guard lock(registry_->mutex);
        const std::uint64_t id = registry_->entries.size();
        registry_->entries.push_back(Entry{std::nullopt, id});
        return LiteralMessenger<M>(*inbox_, id, nullptr);
    }
    void set_post_send(std::function<void()> callback) {
        std::lock_guard lock(slot_->mutex);
        slot_->callback = std::move(callback);
    }

private:
    std::optional<lib_utils::Sender<Inbox>> inbox_;
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

// ---------------------------------------------------------------------------
// Small messages.

constexpr int kClients = 24;
constexpr std::int64_t kMessages = 100'000;
constexpr std::chrono::nanoseconds kFrame{16'666'667};

double percentile_ms(std::vector<std::int64_t>& ns, double p) {
    if (ns.empty()) return 0.0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(ns.size() - 1));
    std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(at), ns.end());
    return static_cast<double>(ns[at]) / 1e6;
}

template <class Dispatcher>
void small_messages(benchmark::State& state, std::chrono::nanoseconds pace_per_sender) {
    std::vector<std::int64_t> relay_ns;
    std::vector<std::int64_t> frame_ns;
    double seconds_total = 0.0;
    for (auto _ : state) {
        Dispatcher dispatcher;
        auto probe = dispatcher.add_sender();
        std::vector<decltype(probe)> others;
        for (int i = 1; i < kClients; ++i) others.push_back(dispatcher.add_sender());
        std::vector<decltype(probe)> senders;
        for (int i = 0; i < 2; ++i) senders.push_back(dispatcher.add_send_only_sender());

        // The probe client is drained by the post-send callback: the pass that ended
        // had put each message it finds into every client's queue.
        relay_ns.clear();
        relay_ns.reserve(kMessages);
        auto [done_tx, done_rx] = lib_utils::channel<int>();
        dispatcher.set_post_send([&probe, &relay_ns, done_tx] {
            const std::int64_t now = now_ns();
            while (auto msg = probe.try_recv()) {
                relay_ns.push_back(now - static_cast<std::int64_t>(msg->template get_if<Msg::SignIdsReenumerated>()->count));
            }
            if (static_cast<std::int64_t>(relay_ns.size()) == kMessages) (void)done_tx.send(1);
        });

        // The other clients are drained once a frame, as views are.
        std::atomic<bool> stop{false};
        std::vector<std::int64_t> frame_local;
        frame_local.reserve(static_cast<std::size_t>(kMessages) * (kClients - 1));
        std::thread frames([&] {
            auto next = Clock::now();
            for (;;) {
                next += kFrame;
                std::this_thread::sleep_until(next);
                const std::int64_t now = now_ns();
                for (auto& client : others) {
                    while (auto msg = client.try_recv()) {
                        frame_local.push_back(
                            now - static_cast<std::int64_t>(msg->template get_if<Msg::SignIdsReenumerated>()->count));
                    }
                }
                if (stop.load()) return;
            }
        });

        const auto start = Clock::now();
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < 2; ++t) {
                threads.emplace_back([&, t] {
                    for (std::int64_t i = 0; i < kMessages / 2; ++i) {
                        if (pace_per_sender.count() > 0) {
                            const auto due = start + pace_per_sender * i;
                            while (Clock::now() < due) {
                            }
                        }
                        senders[t].notify_dispatcher(Msg{Msg::SignIdsReenumerated{static_cast<std::uint64_t>(now_ns())}});
                    }
                });
            }
        }
        (void)done_rx.recv();
        const auto end = Clock::now();
        dispatcher.set_post_send({});
        stop.store(true);
        frames.join();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        seconds_total += std::chrono::duration<double>(end - start).count();
        frame_ns = std::move(frame_local);
    }
    state.counters["throughput"] =
        benchmark::Counter(static_cast<double>(kMessages) * static_cast<double>(state.iterations()) / seconds_total);
    state.counters["relay_p50_ms"] = percentile_ms(relay_ns, 0.50);
    state.counters["relay_p99_ms"] = percentile_ms(relay_ns, 0.99);
    state.counters["relay_max_ms"] = percentile_ms(relay_ns, 1.0);
    state.counters["frame_p99_ms"] = percentile_ms(frame_ns, 0.99);
}

constexpr std::chrono::nanoseconds kBlast{0};
constexpr std::chrono::nanoseconds kPaced{20'000};  // per sender: 100,000 messages a second in all

void small_ours_blast(benchmark::State& s) { small_messages<lib_model::messenger::MsgDispatcher>(s, kBlast); }
void small_literal_blast(benchmark::State& s) { small_messages<LiteralDispatcher<Msg>>(s, kBlast); }
void small_ours_paced(benchmark::State& s) { small_messages<lib_model::messenger::MsgDispatcher>(s, kPaced); }
void small_literal_paced(benchmark::State& s) { small_messages<LiteralDispatcher<Msg>>(s, kPaced); }

BENCHMARK(small_ours_blast)->Name("small/ours/blast")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(small_literal_blast)->Name("small/literal/blast")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(small_ours_paced)->Name("small/ours/paced")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(small_literal_paced)->Name("small/literal/paced")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// One large message.

using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;  // 4000 × 3000 RGBA: 48,000,000 bytes

// The same drawing as a literal deep copy would carry it: its own pixels.
struct DeepDrawingMessage {
    DynamicImage image;
};

// A level command carrying the drawing, as the level manager sends it.
Msg level_command_with_drawing() {
    using lib_model::commands::level::LevelCmd;
    using lib_model::level::drawing::Drawing;
    using lib_model::level::drawing::DrawingImage;
    return Msg{Msg::ExecuteLevelCommand{LevelCmd{LevelCmd::DrawingRemove{
        lib_model::LevelKey::new_v4(),
        Drawing{DrawingImage::dyn_image(DynamicImage::blank(kWidth, kHeight, PixelLayout::Rgba8)), std::nullopt}}}}};
}

// `quiet`: each send comes after the relay's pause has run out (a lone command on an
// idle bus); otherwise right after the previous pass, inside its pause. Counter
// peak_heap_mb: the most heap in use beyond the prototype while one message went round.
template <class Dispatcher, class Message>
void large_message(benchmark::State& state, const Message& prototype, bool quiet) {
    Dispatcher dispatcher;
    auto sender = dispatcher.add_send_only_sender();
    std::vector<decltype(dispatcher.add_sender())> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(dispatcher.add_sender());
    auto [done_tx, done_rx] = lib_utils::channel<int>();
    dispatcher.set_post_send([done_tx] { (void)done_tx.send(1); });
    std::int64_t peak = 0;
    for (auto _ : state) {
        Message message = prototype;  // made before the clock starts
        if (quiet) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bench_memory::PeakScope scope;
        const auto start = Clock::now();
        sender.notify_dispatcher(std::move(message));
        (void)done_rx.recv();
        // Every client takes its own copy and drops it, as a view that ignores it does.
        std::size_t drained = 0;
        for (auto& client : clients) {
            while (auto msg = client.try_recv()) ++drained;
        }
        const auto end = Clock::now();
        peak = std::max(peak, scope.peak_bytes());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(drained);
    }
    dispatcher.set_post_send({});
    state.counters["peak_heap_mb"] = static_cast<double>(peak) / 1e6;
}

void large_ours(benchmark::State& s, bool quiet) {
    const Msg prototype = level_command_with_drawing();
    large_message<lib_model::messenger::MsgDispatcher>(s, prototype, quiet);
}
void large_literal(benchmark::State& s, bool quiet) {
    const DeepDrawingMessage prototype{DynamicImage::blank(kWidth, kHeight, PixelLayout::Rgba8)};
    large_message<LiteralDispatcher<DeepDrawingMessage>>(s, prototype, quiet);
}

BENCHMARK_CAPTURE(large_ours, quiet, true)->Name("large/ours/quiet")->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(large_ours, back_to_back, false)->Name("large/ours/back_to_back")->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(large_literal, quiet, true)->Name("large/literal/quiet")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
