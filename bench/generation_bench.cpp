// Sign-message planning of a large building (bench/large_building_model.hpp): route
// choices at every decision point and the plans of every sign face, single-threaded.
//
// - Plan/Whole: everything a generation run plans, from a fresh context (route choices,
//   route candidates per face, the planner with its capacity steps, the fingerpost
//   limit and the selection overrides) for every decision point. Goal: at most 0.5 s.
// - Plan/RouteChoices: the route choices of every decision point alone (routes counted in
//   the `faces` column).
// - Plan/RouteCandidates: the faces' route candidates alone, from the route choices.
// - Plan/Planning: the plans of every sign from the route choices (candidates
//   included), overrides included.
// - Literal/Whole: the same planning by the literal reference of the tests
//   (lib-model/tests/literal_generation.hpp: a search per route, a planner per face and
//   capacity step), run once.
// - Plan/OneLevel and Literal/OneLevel: both on a one-level building (1,000 points, 110
//   direction signs), and a check that they give the same plans there.
// Every benchmark reports the peak heap of one run (peak_heap_MB, counted by replacing
// the global allocator) and the number of planned faces.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "large_building_model.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/generation/auto_select.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "literal_generation.hpp"

namespace {

namespace sm = lib_model::model::sign_messages;
using bench_large_building::Building;
using lib_model::routing::RouteChoiceCandidate;

const Building& building() {
    static const Building b = bench_large_building::make_large_building();
    return b;
}

const Building& one_level() {
    static const Building b = bench_large_building::make_large_building({.levels = 1});
    return b;
}

std::int64_t plan_everything(const Building& b) {
    sm::GenerationContext context(b.model);
    std::int64_t faces = 0;
    for (const auto index : b.decision_points) {
        const auto signs = sm::route_aggregation_plans_for_signs_at_decision_point(context, index);
        if (!signs) std::abort();
        for (const auto& entry : *signs) faces += static_cast<std::int64_t>(entry.plans.size());
    }
    return faces;
}

template <class Step>
void run(benchmark::State& state, Step&& step) {
    std::int64_t peak = 0;
    std::int64_t faces = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        faces = step();
        peak = std::max(peak, memory.peak_bytes());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["faces"] = static_cast<double>(faces);
}

void Plan_Whole(benchmark::State& state) {
    const Building& b = building();
    run(state, [&] { return plan_everything(b); });
}
BENCHMARK(Plan_Whole)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The route choices of every decision point, kept for the later stages.
std::vector<std::vector<RouteChoiceCandidate>> all_route_choices(sm::GenerationContext& context, const Building& b) {
    std::vector<std::vector<RouteChoiceCandidate>> all;
    all.reserve(b.decision_points.size());
    for (const auto index : b.decision_points) {
        auto candidates = context.routes().available_route_choice_candidates_for_dp(index);
        if (!candidates) std::abort();
        all.push_back(std::move(*candidates));
    }
    return all;
}

void Plan_RouteChoices(benchmark::State& state) {
    const Building& b = building();
    run(state, [&] {
        // As a run meets them: one decision point's routes at a time.
        sm::GenerationContext context(b.model);
        std::int64_t routes = 0;
        for (const auto index : b.decision_points) {
            const auto candidates = context.routes().available_route_choice_candidates_for_dp(index);
            if (!candidates) std::abort();
            routes += static_cast<std::int64_t>(candidates->size());
        }
        return routes;
    });
}
BENCHMARK(Plan_RouteChoices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Plan_RouteCandidates(benchmark::State& state) {
    const Building& b = building();
    sm::GenerationContext context(b.model);
    const auto routes = all_route_choices(context, b);
    run(state, [&] {
        std::int64_t faces = 0;
        for (std::size_t i = 0; i < b.decision_points.size(); ++i) {
            const auto& point = **b.model.pathpoint(b.decision_points[i]);
            for (const auto& key : context.sign_keys_for_pathpoint(point.id)) {
                const auto& sign = *b.model.signs.get(key);
                auto resolved = sm::resolved_route_candidates_for_sign_from_available_candidates(
                    context, key, routes[i], sign, point.pos2);
                if (!resolved) std::abort();
                faces += static_cast<std::int64_t>(resolved->size());
            }
        }
        return faces;
    });
}
BENCHMARK(Plan_RouteCandidates)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Plan_Planning(benchmark::State& state) {
    const Building& b = building();
    sm::GenerationContext routes_context(b.model);
    const auto routes = all_route_choices(routes_context, b);
    run(state, [&] {
        sm::GenerationContext context(b.model);
        std::int64_t faces = 0;
        for (std::size_t i = 0; i < b.decision_points.size(); ++i) {
            const auto& point = **b.model.pathpoint(b.decision_points[i]);
            auto direction_signs =
                sm::route_aggregation_plans_for_direction_signs_at_decision_point_from_available_candidates(
                    context, point.id, routes[i], point.pos2);
            if (!direction_signs) std::abort();
            for (auto& entry : *direction_signs) {
                sm::apply_auto_selection_overrides_for_sign(context, entry.sign, entry.plans);
                faces += static_cast<std::int64_t>(entry.plans.size());
            }
        }
        return faces;
    });
}
BENCHMARK(Plan_Planning)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Plan_OneLevel(benchmark::State& state) {
    const Building& b = one_level();
    run(state, [&] { return plan_everything(b); });
}
BENCHMARK(Plan_OneLevel)->Unit(benchmark::kMillisecond);

std::int64_t plan_everything_literally(const Building& b) {
    std::int64_t faces = 0;
    for (const auto index : b.decision_points) {
        const auto signs = literal_generation::route_aggregation_plans_for_signs_at_decision_point(b.model, index);
        if (!signs) std::abort();
        for (const auto& entry : *signs) faces += static_cast<std::int64_t>(entry.plans.size());
    }
    return faces;
}

void Literal_Whole(benchmark::State& state) {
    const Building& b = building();
    run(state, [&] { return plan_everything_literally(b); });
}
BENCHMARK(Literal_Whole)->Unit(benchmark::kMillisecond)->Iterations(1);

void Literal_OneLevel(benchmark::State& state) {
    const Building& b = one_level();
    run(state, [&] { return plan_everything_literally(b); });
}
BENCHMARK(Literal_OneLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both give the same plans on the one-level building (checked once, not timed).
void Literal_SameAnswers(benchmark::State& state) {
    const Building& b = one_level();
    sm::GenerationContext context(b.model);
    bool same = true;
    for (auto _ : state) {
        for (const auto index : b.decision_points) {
            same = same && sm::route_aggregation_plans_for_signs_at_decision_point(context, index) ==
                               literal_generation::route_aggregation_plans_for_signs_at_decision_point(b.model, index);
        }
    }
    state.counters["same"] = same ? 1.0 : 0.0;
}
BENCHMARK(Literal_SameAnswers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
