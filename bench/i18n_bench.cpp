// Text lookups through UiContext, and building the bundled catalogues.
//
//   build/bench/i18n_bench
//
// BM_UiLookups runs 100,000 lookups per iteration mixing plain messages, messages
// with one to three text arguments and plural messages with FORMAT_NUMBER; the
// counter "per_lookup" is the average time of one lookup. BM_FormatNumber shows a
// display number formatted by RegionalFormatter (separators learnt once) next to
// the same number formatted by ICU's number formatter on every call. BM_FluentParse
// reads 160,000 catalogue lines that all have an error, next to as many good ones.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/fluent/parser.hpp"
#include "lib_i18n/formatting.hpp"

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
// Parsing and validating the built-in catalogue (1,069 messages), as every
// `Catalogues::bundled` call does.
BENCHMARK(BM_BundledCatalogues)->Unit(benchmark::kMicrosecond);

constexpr double kNumbers[] = {7, 1234.5, -98765.4321, 0.1 + 0.2, 12345678901.25, 1e-7, 42, -3};

void BM_FormatNumber(benchmark::State& state) {
    const auto formatter = *lib_i18n::RegionalFormatter::create("de-CH");
    for (auto _ : state) {
        for (double value : kNumbers) benchmark::DoNotOptimize(formatter.number(value));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kNumbers)));
}
BENCHMARK(BM_FormatNumber);

void BM_FormatNumberIcu(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    const auto icu_formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale::forLanguageTag("de-CH-u-nu-latn", status))
            .precision(icu::number::Precision::unlimited());
    for (auto _ : state) {
        for (double value : kNumbers) {
            std::string text;
            icu_formatter.formatDouble(value, status).toString(status).toUTF8String(text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kNumbers)));
}
BENCHMARK(BM_FormatNumberIcu);

void BM_UiContextCreation(benchmark::State& state) {
    const auto catalogues = lib_i18n::Catalogues::bundled();
    for (auto _ : state) benchmark::DoNotOptimize(catalogues.ui_with_locale("en-GB", "de-DE"));
}
BENCHMARK(BM_UiContextCreation)->Unit(benchmark::kMicrosecond);

// A catalogue of 160,000 lines, each an entry with a syntax error ("bad3 oops"),
// against the same number of well-formed entries: finding the line of every error
// must cost no more than reading the text once more.
std::string catalogue_of(const char* line_shape, int lines) {
    std::string source;
    for (int k = 0; k < lines; ++k) source += fmt::format(fmt::runtime(line_shape), k);
    return source;
}

void BM_FluentParse(benchmark::State& state, const char* line_shape) {
    const std::string source = catalogue_of(line_shape, static_cast<int>(state.range(0)));
    std::size_t errors = 0;
    for (auto _ : state) {
        const lib_i18n::fluent::ParseResult parsed = lib_i18n::fluent::parse(source);
        errors = parsed.errors.size();
        benchmark::DoNotOptimize(parsed.resource.body.data());
    }
    state.counters["errors"] = static_cast<double>(errors);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
// 40,000 lines as well, to show that the time grows with the text and no faster.
BENCHMARK_CAPTURE(BM_FluentParse, bad_lines, "bad{} oops\n")->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FluentParse, good_lines, "good{} = x\n")->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
