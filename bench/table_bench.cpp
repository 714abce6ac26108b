// The sortable table at the size of a large project: 18,000 rows.
//
//   build/bench/table_bench
//
// BM_SortThreeKeys: `sort_data` over 18,000 rows by three keys (category ascending,
// weight descending, code ascending), the hardest shape for the passes: three
// category texts and weights with many ties (and not-a-number values), so every
// pass reorders much and the codes (unique, with long shared prefixes) decide
// last. Each pass computes every row's value once, then sorts positions. Peer
// BM_SortThreeKeysLiteral: the same passes with a comparator that looks up both rows
// and computes both values at every comparison.
//
// BM_TableFrame: one headless frame (toolkit frame begun and ended, no renderer) of
// a window holding the table: toolbar, header, and a body of 18,000 rows of one
// height with six columns (texts, a number formatted for the locale, a count, a
// check-box icon, an optional text), drawn through the clipped body, so only the
// rows in view are laid out. Peer BM_TableFrameBareToolkit: the toolkit's own table
// with a list clipper drawing the same six texts per row, already formatted.
//
// Peak memory: run one benchmark under /usr/bin/time -v with --benchmark_filter;
// the sort benchmarks also report the heap the sort itself takes ("peak_kib").

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "counting_allocator.hpp"
#include "headless_context.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"

namespace {

using lib_gui::sorted_table::ColumnDataType;
using lib_gui::sorted_table::ColumnDef;
using lib_gui::sorted_table::HAlign;
using lib_gui::sorted_table::SortKey;
using lib_gui::sorted_table::TableBody;
using lib_gui::sorted_table::TableRow;
using V = ColumnDataType;

constexpr std::size_t kRows = 18000;

struct Row {
    std::string code;
    std::string category;
    double weight = 0.0;
    std::uint64_t count = 0;
    bool visible = false;
    std::optional<std::string> note;
};

std::vector<Row> make_rows() {
    static const char* const kCategories[] = {"Navigation", "Direction", "Identification"};
    std::mt19937 random(20240611u);
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        Row r;
        r.code = fmt::format("Level {:02} / Sign {:05}", i % 12, i);
        r.category = kCategories[random() % 3];
        r.weight = random() % 50 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                      : static_cast<double>(random() % 100) / 2.0;
        r.count = random() % 40;
        r.visible = random() % 2 == 0;
        if (random() % 3 != 0) r.note = fmt::format("note {}", random() % 1000);
        rows.push_back(std::move(r));
    }
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

class RowSource : public lib_gui::sorted_table::SortedTableDataSource<Row> {
public:
    explicit RowSource(std::vector<Row> rows) : rows_(std::move(rows)) {
        ColumnDef<Row> code;
        code.label = "Code";
        code.cell_value = [](const Row& r) { return V::Text{r.code}; };
        ColumnDef<Row> category;
        category.label = "Category";
        category.cell_value = [](const Row& r) { return V::Text{r.category}; };
        ColumnDef<Row> weight;
        weight.label = "Weight";
        weight.cell_value = [](const Row& r) { return V::Float{r.weight}; };
        ColumnDef<Row> count;
        count.label = "Count";
        count.cell_value = [](const Row& r) { return V::Count{r.count}; };
        ColumnDef<Row> visible;
        visible.label = "Visible";
        visible.cell_value = [](const Row& r) { return V::Bool{r.visible}; };
        ColumnDef<Row> note;
        note.label = "Note";
        note.cell_value = [](const Row& r) { return V::OptionalText{r.note}; };
        columns_ = {code, category, weight, count, visible, note};
    }

    const std::vector<ColumnDef<Row>>& columns() const { return columns_; }
    std::vector<std::size_t> column_order() const { return {0, 1, 2, 3, 4, 5}; }
    std::size_t row_count() const { return rows_.size(); }
    const Row* row(std::size_t i) const { return i < rows_.size() ? &rows_[i] : nullptr; }
    bool take_data_changed() { return false; }
    bool show_toolbar() const { return true; }
    bool show_export_controls() const { return true; }
    std::vector<SortKey> default_sort_keys() const { return kKeys; }

    void table_body(lib_gui::Context& ctx, std::span<const std::size_t> order, TableBody& body) {
        body.rows(20.0f, order.size(), [&](std::size_t position, TableRow& row) {
            const Row& r = rows_[order[position]];
            for (const ColumnDef<Row>& column : columns_) {
                if (row.next_cell()) column.cell_value(r).ui(ctx, HAlign::Start);
            }
        });
    }

    lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t>, std::optional<char>) const {
        return lib_utils::Bytes{};
    }

    static inline const std::vector<SortKey> kKeys{{1, true}, {2, false}, {0, true}};

private:
    std::vector<Row> rows_;
    std::vector<ColumnDef<Row>> columns_;
};

using RowTable = lib_gui::sorted_table::SortedTable<RowSource>;

void BM_SortThreeKeys(benchmark::State& state) {
    RowTable table{RowSource(make_rows())};
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        table.sort_data();
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(table.display_order().data());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SortThreeKeys)->Unit(benchmark::kMillisecond);

// The passes written out literally: both rows looked up and both values computed at
// every comparison.
void BM_SortThreeKeysLiteral(benchmark::State& state) {
    const RowSource source(make_rows());
    std::vector<std::size_t> order;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        order.resize(source.row_count());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        for (auto key = RowSource::kKeys.rbegin(); key != RowSource::kKeys.rend(); ++key) {
            const auto& value = source.columns()[key->column].cell_value;
            const bool ascending = key->ascending;
            std::vector<std::size_t> sorted = order;
            std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
                const Row* ra = source.row(a);
                const Row* rb = source.row(b);
                if (ra == nullptr || rb == nullptr) return false;
                const std::weak_ordering o = V::cmp(value(*ra), value(*rb));
                return ascending ? o < 0 : o > 0;
            });
            order = std::move(sorted);
        }
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SortThreeKeysLiteral)->Unit(benchmark::kMillisecond);

// This benchmark's headless context: a 1280 × 800 window (fonts and icons made by the
// first frames each benchmark draws untimed).
std::unique_ptr<lib_gui::Context> headless_context() { return bench_textures::headless_context(1280.0f, 800.0f); }

template <class Draw>
void frame(lib_gui::Context& ctx, Draw&& draw) {
    ctx.prepare_frame();
    ctx.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
    ctx.end_frame();
}

void BM_TableFrame(benchmark::State& state) {
    auto ctx = headless_context();
    RowTable table{RowSource(make_rows())};
    const auto draw = [&] { table.show_ui(*ctx); };
    for (int i = 0; i < 3; ++i) frame(*ctx, draw);  // sorted, fonts and icons ready
    for (auto _ : state) frame(*ctx, draw);
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMicrosecond);

void BM_TableFrameBareToolkit(benchmark::State& state) {
    auto ctx = headless_context();
    std::vector<std::array<std::string, 6>> cells;
    for (const Row& r : make_rows()) {
        cells.push_back({r.code, r.category, fmt::format("{:.1f}", r.weight), std::to_string(r.count),
                         r.visible ? "yes" : "no", r.note.value_or("")});
    }
    const auto draw = [&] {
        if (!ImGui::BeginTable("bare", 6, ImGuiTableFlags_ScrollY | ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg)) {
            return;
        }
        ImGui::TableSetupScrollFreeze(0, 1);
        for (const char* label : {"Code", "Category", "Weight", "Count", "Visible", "Note"}) {
            ImGui::TableSetupColumn(label, ImGuiTableColumnFlags_WidthFixed, 100.0f);
        }
        ImGui::TableHeadersRow();
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(cells.size()), 20.0f);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                ImGui::TableNextRow(0, 20.0f);
                for (const std::string& text : cells[static_cast<std::size_t>(i)]) {
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(text.data(), text.data() + text.size());
                }
            }
        }
        ImGui::EndTable();
    };
    for (int i = 0; i < 3; ++i) frame(*ctx, draw);
    for (auto _ : state) frame(*ctx, draw);
}
BENCHMARK(BM_TableFrameBareToolkit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
