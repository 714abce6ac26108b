// The signs one edit of the destination dictionary reaches, worked out on the hospital
// project (bench/hospital_model.hpp at `kHospital`: 40 levels, 120,000 path points,
// 13,300 signs, 25,000 destinations, 3,000 groups in 45,000 memberships), against
// regenerating every sign. The project's messages are generated once first (untimed),
// and the dictionary's facts are made, as after any regeneration. Built without
// assertions, as the planner is.
//
// - Reach/<edit>: `signs_reached_by_dictionary_edits` after one edit of a destination
//   bound to a target point, each round another one (the edit taken back and its signs
//   regenerated again, untimed): its main message's text, its weight, its signing
//   distance (none becoming 20 m and 20 m or more becoming none), or a membership row of
//   it added. The time is the whole call: the two dictionaries compared, and unless
//   planning reads the same of both, the facts of the edited dictionary made and
//   compared with those from before and the search from the destination's targets.
//   Figures, medians over the rounds: reach_ms (the call), facts_ms (making the facts
//   alone, which the regeneration that follows takes as they are: for the edits that
//   make them, the reach's own work is the difference), signs (the signs reached) and
//   reached_regeneration_ms (those signs regenerated as the regeneration job
//   regenerates them).
// - Whole/threads:N: the whole regeneration (`signmsg_generate_all_result`, keeping
//   marked states and manual messages) on N threads, median over the rounds
//   (whole_ms).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "hospital_model.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/generation/dictionary_reach.hpp"
#include "lib_model/generation/sign_message_generation.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using lib_model::DestinationId;
using lib_model::model::Model;
namespace sm = lib_model::model::sign_messages;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::shared_ptr<const sm::DictionaryFacts> facts_now(const Model& model) {
    return model.dictionary_facts->facts(model.destination_dictionary, model.destination_dictionary_revision(),
                                         sm::facts_units_per_metre(model.length_unit));
}

// The hospital with its messages generated, and the destinations bound to target points
// in a fixed random order (the rounds' edits).
struct Hospital {
    Model model;
    std::vector<DestinationId> bound;
};

Hospital& hospital() {
    static std::unique_ptr<Hospital> made;
    if (!made) {
        made = std::make_unique<Hospital>(Hospital{bench_hospital::make_hospital_model(bench_hospital::kHospital), {}});
        if (!lib_model::model::signmsg_generate_all_result(made->model, true, true)) std::abort();
        for (const auto& [index, point] : made->model.paths.nodes()) {
            if (point.kind == lib_model::path::PathPointKind::TargetPoint && point.destination_id &&
                made->model.destination_dictionary.find_destination(*point.destination_id) != nullptr) {
                made->bound.push_back(*point.destination_id);
            }
        }
        std::sort(made->bound.begin(), made->bound.end());
        made->bound.erase(std::unique(made->bound.begin(), made->bound.end()), made->bound.end());
        std::shuffle(made->bound.begin(), made->bound.end(), std::mt19937_64(7));
        (void)facts_now(made->model);
    }
    return *made;
}

enum class Edit { Text, Weight, SigningDistance, Membership };

// Edits the destination as `edit` says; gives back what takes the edit back.
std::function<void(Model&)> apply(Model& model, Edit edit, const DestinationId& id) {
    auto& dictionary = model.destination_dictionary_mut();
    auto& record = dictionary.destinations.at(id);
    switch (edit) {
        case Edit::Text: {
            const std::string was = record.msg.text;
            record.msg.text = was + " (new)";
            return [id, was](Model& m) { m.destination_dictionary_mut().destinations.at(id).msg.text = was; };
        }
        case Edit::Weight: {
            const std::uint32_t was = record.weight;
            record.weight = was % 100 + 1;
            return [id, was](Model& m) { m.destination_dictionary_mut().destinations.at(id).weight = was; };
        }
        case Edit::SigningDistance: {
            const std::optional<float> was = record.signing_distance_m;
            record.signing_distance_m = was && *was >= 20.0f ? std::nullopt : std::optional(20.0f);
            return [id, was](Model& m) { m.destination_dictionary_mut().destinations.at(id).signing_distance_m = was; };
        }
        case Edit::Membership: {
            // The first group it is not a member of.
            lib_model::dest_dict::model::DestinationGroupMembership row{dictionary.groups.begin()->first, id};
            for (const auto& [group, record_of_group] : dictionary.groups) {
                row.group_id = group;
                if (std::find(dictionary.memberships.begin(), dictionary.memberships.end(), row) ==
                    dictionary.memberships.end()) {
                    break;
                }
            }
            dictionary.memberships.push_back(row);
            return [row](Model& m) { std::erase(m.destination_dictionary_mut().memberships, row); };
        }
    }
    return [](Model&) {};
}

void Reach(benchmark::State& state, Edit edit) {
    Hospital& h = hospital();
    Model& model = h.model;
    std::vector<double> reach_ms, facts_ms, signs, regeneration_ms;
    std::size_t round = 0;
    for (auto _ : state) {
        const DestinationId& id = h.bound[round++ % h.bound.size()];
        const sm::DictionaryEditsStart start = sm::dictionary_edits_start(model);
        const auto take_back = apply(model, edit, id);

        auto started = Clock::now();
        const auto reached = sm::signs_reached_by_dictionary_edits(model, start);
        const double reach = ms_since(started);
        if (!reached) {
            state.SkipWithError("the reach was not bounded");
            return;
        }
        // The facts alone, made again for a dictionary of a new revision.
        (void)model.destination_dictionary_mut();
        started = Clock::now();
        (void)facts_now(model);
        const double facts = ms_since(started);

        started = Clock::now();
        if (!lib_model::model::signmsg_generate_for_signs_with_marked_state(model, *reached, true)) std::abort();
        const double regeneration = ms_since(started);
        state.SetIterationTime(reach / 1e3);

        take_back(model);
        (void)facts_now(model);
        if (!lib_model::model::signmsg_generate_for_signs_with_marked_state(model, *reached, true)) std::abort();

        reach_ms.push_back(reach);
        facts_ms.push_back(facts);
        signs.push_back(static_cast<double>(reached->size()));
        regeneration_ms.push_back(regeneration);
    }
    state.counters["reach_ms"] = median(reach_ms);
    state.counters["facts_ms"] = median(facts_ms);
    state.counters["signs"] = median(signs);
    state.counters["reached_regeneration_ms"] = median(regeneration_ms);
    state.counters["all_signs"] = static_cast<double>(model.signs.size());
}
BENCHMARK_CAPTURE(Reach, text, Edit::Text)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reach, weight, Edit::Weight)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reach, signing_distance, Edit::SigningDistance)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reach, membership, Edit::Membership)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void Whole(benchmark::State& state) {
    Model& model = hospital().model;
    const auto threads = static_cast<std::size_t>(state.range(0));
    std::vector<double> whole_ms;
    for (auto _ : state) {
        const auto started = Clock::now();
        if (!lib_model::model::signmsg_generate_all_result(model, true, true, threads)) std::abort();
        whole_ms.push_back(ms_since(started));
        state.SetIterationTime(whole_ms.back() / 1e3);
    }
    state.counters["whole_ms"] = median(whole_ms);
}
BENCHMARK(Whole)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
