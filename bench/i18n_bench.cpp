// Text lookups through UiContext, and building the bundled catalogues.
//
//   build/bench/i18n_bench
//
// BM_UiLookups runs 100,000 lookups per iteration mixing plain messages, messages
// with one to three text arguments and plural messages with FORMAT_NUMBER; the
// counter "per_lookup" is the average time of one lookup.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib_i18n/catalogues.hpp"

namespace {

using lib_i18n::FluentArgs;
using lib_i18n::MessageId;

constexpr int kLookups = 100000;

struct Lookup {
    MessageId id;
    FluentArgs args;
    bool has_args;
};

std::vector<Lookup> lookup_mix() {
    const std::vector<Lookup> kinds = {
        // plain
        {"history-undo", {}, false},
        {"preferences-title", {}, false},
        {"common-cancel", {}, false},
        {"numeric-invalid-value", {}, false},
        // one to three text arguments
        {"history-create-named-destination", {{"name", "Main entrance"}}, true},
        {"sign-type-id-conflict", {{"candidate", "S-0042"}, {"existing", "S-0007"}}, true},
        {"level-caption", {{"code", "B1"}, {"elevation", "-3.50"}, {"unit", "m"}}, true},
        {"history-undo-description", {{"description", "Move sign S-0042"}}, true},
        // plural with FORMAT_NUMBER
        {"dictionary-groups-selected", {{"count", 1}}, true},
        {"overlay-route-ties", {{"count", 12}}, true},
        {"notice-message-order-migrated", {{"signs", 3}, {"faces", 1250}}, true},
        {"reenumeration-change-warning", {{"count", 1234567}, {"scope", "level B1"}}, true},
    };
    std::vector<Lookup> mix;
    mix.reserve(kLookups);
    for (int k = 0; k < kLookups; ++k) mix.push_back(kinds[static_cast<std::size_t>(k) % kinds.size()]);
    return mix;
}

void BM_UiLookups(benchmark::State& state, const char* formatting_locale) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const lib_i18n::UiContext ui = *catalogues.ui_with_locale("en-GB", formatting_locale);
    const std::vector<Lookup> mix = lookup_mix();
    for (auto _ : state) {
        for (const Lookup& lookup : mix) {
            std::string text = lookup.has_args ? ui.text(lookup.id, lookup.args) : ui.text(lookup.id);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLookups,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_UiLookups, en_GB, "en-GB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UiLookups, de_DE, "de-DE")->Unit(benchmark::kMillisecond);

// The same mix with the arguments built at the call, as interface code does.
void BM_UiLookupsBuildingArguments(benchmark::State& state) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const lib_i18n::UiContext ui = *catalogues.ui_with_locale("en-GB", "de-DE");
    const std::string name = "Main entrance";
    for (auto _ : state) {
        for (int k = 0; k < kLookups / 4; ++k) {
            benchmark::DoNotOptimize(ui.text("history-undo"));
            benchmark::DoNotOptimize(ui.text("history-create-named-destination", {{"name", name}}));
            benchmark::DoNotOptimize(ui.text("level-caption", {{"code", "B1"}, {"elevation", "-3.50"}, {"unit", "m"}}));
            benchmark::DoNotOptimize(ui.text("dictionary-groups-selected", {{"count", k}}));
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLookups,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UiLookupsBuildingArguments)->Unit(benchmark::kMillisecond);

void BM_BundledCatalogues(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lib_i18n::Catalogues::bundled());
}
BENCHMARK(BM_BundledCatalogues)->Unit(benchmark::kMicrosecond);

// A generated catalogue of the full catalogue's size and mix (1,069 messages, 152
// with arguments, 53 with FORMAT_NUMBER, 16 plural), to estimate the build time of
// the complete built-in catalogue.
std::string full_size_catalogue() {
    std::string text = "## Generated catalogue of full size.\n\n";
    for (int k = 0; k < 1069; ++k) {
        const std::string id = "area" + std::to_string(k % 56) + "-message-" + std::to_string(k);
        if (k < 16) {
            text += id + " =\n    { $count ->\n        [one] { FORMAT_NUMBER($count) } item was changed on this sign face.\n"
                         "       *[other] { FORMAT_NUMBER($count) } items were changed on this sign face.\n    }\n";
        } else if (k < 53) {
            text += id + " = Covered destinations: { FORMAT_NUMBER($count) } of { FORMAT_NUMBER($total) }\n";
        } else if (k < 152) {
            text += id + " = Set pathpoint { $name } route selection on level { $level }\n";
        } else if (k % 10 == 0) {
            text += id + " =\n    Only fields you change are applied to the selected items.\n"
                         "    Mixed fields keep their current per-item values until you edit them.\n";
        } else {
            text += id + " = Update items with signing distance enabled and matching the default\n";
        }
    }
    return text;
}

void BM_FullSizeCatalogueBuild(benchmark::State& state) {
    const std::string text = full_size_catalogue();
    const lib_i18n::CatalogueSource source{"en-GB", text};
    for (auto _ : state) benchmark::DoNotOptimize(lib_i18n::Catalogues::from_reviewed_sources(std::span(&source, 1)));
}
BENCHMARK(BM_FullSizeCatalogueBuild)->Unit(benchmark::kMicrosecond);

void BM_UiContextCreation(benchmark::State& state) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    for (auto _ : state) benchmark::DoNotOptimize(catalogues.ui_with_locale("en-GB", "de-DE"));
}
BENCHMARK(BM_UiContextCreation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
