// The dictionary editor's per-frame view data: the destination rows with their labels
// and the group tree rows, built every frame the editor is shown.
//
// - ViewData/Hospital5k: 5,000 destinations, 800 groups nested up to six deep of which
//   one in ten also sits inside an unrelated group (several parents), about 11,000
//   memberships, on a 5,000-point model with its signs and messages. `Ours` builds the
//   label indexes once per frame (one pass over the points, one over the messages);
//   `PerDestinationScan` is the peer that looks up each destination's bound points and
//   attached messages with a scan of its own. Both give the same rows (checked once).
// - ViewData/Hospital25k: the same at 25,000 destinations, 3,000 groups and 60,000
//   memberships on a 120,000-point model (reported).
// - ViewData/Diamond20: twenty layers of two groups, each inside both groups of the
//   layer above (2^20 paths through the tree): the walk stops at its row budget.
// - EditorFrame/Hospital5k: one headless frame of the editor's window over the 5k
//   dictionary, with its rows kept from the last frame (`Cached`, the steady frame) and
//   built again (`Rebuilt`, a frame after a dictionary change).
// Each reports the peak heap of one frame (peak_heap_MB) and the rows built.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/bus/bus.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/model/model.hpp"

namespace {

using lib_gui::editors::dest_dict_editor::DestinationDictionaryEditorState;
using lib_gui::editors::dest_dict_editor::DestinationRow;
using lib_gui::editors::dest_dict_editor::ViewData;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::model::Model;

// One group in ten also becomes part of an unrelated group: its members join that group.
void add_second_parents(Model& model) {
    auto& dictionary = model.destination_dictionary_mut();
    std::vector<DestinationGroupId> groups;
    for (const auto& [id, group] : dictionary.groups) groups.push_back(id);
    const auto memberships = dictionary.memberships;
    for (std::size_t i = 0; i < groups.size(); i += 10) {
        const DestinationGroupId other = groups[(i + groups.size() / 2 + 1) % groups.size()];
        for (const auto& row : memberships) {
            if (row.group_id == groups[i]) dictionary.add_membership({other, row.dest_id});
        }
    }
}

Model make_hospital_5k() {
    {
        bench_hospital::HospitalOptions o;
        o.points = 5'000;
        o.segments = 6'000;
        o.removed_points = 50;
        o.signs = 600;
        o.destinations = 5'000;
        o.groups = 800;
        o.group_depth = 6;
        o.members_per_group = 12;
        o.hierarchy_rows = 0;
        o.manual_names_destinations = true;
        Model model = bench_hospital::make_hospital_model(o);
        add_second_parents(model);
        return model;
    }
}

const Model& hospital_5k() {
    static const Model m = make_hospital_5k();
    return m;
}

const Model& hospital_25k() {
    static const Model m = [] {
        bench_hospital::HospitalOptions o;
        o.points = 120'000;
        o.segments = 150'000;
        o.bound_targets = 8'000;
        o.destinations = 25'000;
        o.groups = 3'000;
        o.group_depth = 4;
        o.members_per_group = 20;
        o.hierarchy_rows = 0;
        o.signs = 8'000;
        o.manual_names_destinations = true;
        return bench_hospital::make_hospital_model(o);
    }();
    return m;
}

// Twenty layers: layer k holds X_k and Y_k, each its layer's own destination plus every
// destination of the layers below, so both groups of a layer lie inside both groups of
// the layer above; a top group holds them all.
const Model& diamond() {
    static const Model m = [] {
        Model model;
        auto& dictionary = model.destination_dictionary_mut();
        std::uint64_t next = 1;
        const auto destination = [&] {
            lib_model::dest_dict::model::Destination d;
            d.id = DestinationId(lib_utils::Uuid::from_u64_pair(0x4000, 0x8000'0000'0000'0000ull | next));
            d.msg.text = fmt::format("Room {}", next++);
            return dictionary.insert_destination(std::move(d));
        };
        const auto group = [&](const std::string& name) {
            lib_model::dest_dict::model::DestinationGroup g;
            g.id = DestinationGroupId(lib_utils::Uuid::from_u64_pair(0x4000, 0x8000'0000'0000'0000ull | next++));
            g.msg.text = name;
            return dictionary.insert_group(std::move(g));
        };
        std::vector<DestinationId> below = {destination()};
        const DestinationGroupId top = group("Top");
        for (int layer = 19; layer >= 0; --layer) {
            const DestinationId own_x = destination();
            const DestinationId own_y = destination();
            const DestinationGroupId x = group(fmt::format("X{}", layer));
            const DestinationGroupId y = group(fmt::format("Y{}", layer));
            for (const auto& d : below) {
                dictionary.add_membership({x, d});
                dictionary.add_membership({y, d});
            }
            dictionary.add_membership({x, own_x});
            dictionary.add_membership({y, own_y});
            below.push_back(own_x);
            below.push_back(own_y);
        }
        for (const auto& d : below) dictionary.add_membership({top, d});
        dictionary.add_membership({top, destination()});
        return model;
    }();
    return m;
}

// The peer: each destination's labels found with scans of its own.
std::vector<DestinationRow> rows_per_destination_scan(const Model& model) {
    std::vector<DestinationRow> rows;
    for (const auto& [id, destination] : model.destination_dictionary.destinations) {
        DestinationRow row;
        row.id = id;
        row.msg = destination.msg;
        row.level_code = destination.level_code.value_or(std::string());
        for (const auto& [index, point] : model.paths.nodes()) {
            if (point.destination_id == id) row.bound_target_labels.push_back(fmt::format("P{:02}", point.idx));
        }
        std::ranges::sort(row.bound_target_labels);
        const auto node = DestinationNodeRef::destination(id);
        for (const auto& [key, message] : model.sign_messages) {
            const auto* manual = std::get_if<lib_model::sign_msg::SignMsgManual>(&message.kind);
            if (manual == nullptr || manual->source != node) continue;
            const auto* sign = model.signs.get(manual->sfk.sign);
            row.attached_message_labels.push_back(sign != nullptr ? sign->id_code : std::string("<?>"));
        }
        std::ranges::sort(row.attached_message_labels);
        row.attached_message_labels.erase(std::unique(row.attached_message_labels.begin(), row.attached_message_labels.end()),
                                          row.attached_message_labels.end());
        rows.push_back(std::move(row));
    }
    return rows;
}

void report(benchmark::State& state, const ViewData& data, std::int64_t peak) {
    state.counters["destination_rows"] = static_cast<double>(data.destination_rows.size());
    state.counters["group_rows"] = static_cast<double>(data.group_rows.size());
    state.counters["tree_cut"] = data.group_tree_cut ? 1.0 : 0.0;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void run_ours(benchmark::State& state, const Model& model) {
    const DestinationDictionaryEditorState editor_state;
    std::int64_t peak = 0;
    ViewData data;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        data = lib_gui::editors::dest_dict_editor::collect_view_data(model, editor_state, false);
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(data);
    }
    report(state, data, peak);
}

void ViewData_Hospital5k_Ours(benchmark::State& state) { run_ours(state, hospital_5k()); }
BENCHMARK(ViewData_Hospital5k_Ours)->Unit(benchmark::kMillisecond);

void ViewData_Hospital5k_PerDestinationScan(benchmark::State& state) {
    const Model& model = hospital_5k();
    for (auto _ : state) {
        auto rows = rows_per_destination_scan(model);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(ViewData_Hospital5k_PerDestinationScan)->Unit(benchmark::kMillisecond)->Iterations(2);

// The labels of both agree (checked once, not timed).
void ViewData_Hospital5k_SameLabels(benchmark::State& state) {
    const Model& model = hospital_5k();
    for (auto _ : state) {
        const auto ours = lib_gui::editors::dest_dict_editor::collect_view_data(model, {}, false).destination_rows;
        const auto peer = rows_per_destination_scan(model);
        std::size_t same = 0;
        for (const auto& row : ours) {
            const auto it = std::ranges::find_if(peer, [&](const DestinationRow& p) { return p.id == row.id; });
            if (it != peer.end() && it->bound_target_labels == row.bound_target_labels &&
                it->attached_message_labels == row.attached_message_labels) {
                ++same;
            }
        }
        if (same != ours.size() || ours.size() != peer.size()) state.SkipWithError("the labels differ");
        state.counters["rows"] = static_cast<double>(same);
    }
}
BENCHMARK(ViewData_Hospital5k_SameLabels)->Unit(benchmark::kMillisecond)->Iterations(1);

// The parts of a frame that the model answers: the derived hierarchy and the membership
// index (both inside `Ours`).
void ViewData_Hospital5k_DerivedHierarchyAlone(benchmark::State& state) {
    const Model& model = hospital_5k();
    for (auto _ : state) benchmark::DoNotOptimize(model.destination_dictionary.derived_hierarchy());
}
BENCHMARK(ViewData_Hospital5k_DerivedHierarchyAlone)->Unit(benchmark::kMillisecond);

void ViewData_Hospital5k_MembershipIndexAlone(benchmark::State& state) {
    const Model& model = hospital_5k();
    for (auto _ : state) {
        const lib_model::dest_dict::model::MembershipIndex index(model.destination_dictionary);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(ViewData_Hospital5k_MembershipIndexAlone)->Unit(benchmark::kMillisecond);

void ViewData_Hospital25k_Ours(benchmark::State& state) { run_ours(state, hospital_25k()); }
BENCHMARK(ViewData_Hospital25k_Ours)->Unit(benchmark::kMillisecond);

void ViewData_Diamond20_Ours(benchmark::State& state) { run_ours(state, diamond()); }
BENCHMARK(ViewData_Diamond20_Ours)->Unit(benchmark::kMillisecond);

// One frame of the editor in its floating window, headless, over the 5,000-destination
// dictionary: `Cached` is the steady frame, whose rows were built at the model's
// revision and are reused; `Rebuilt` builds them again in every frame (as a frame after
// a dictionary change does).
void run_editor_frames(benchmark::State& state, bool rebuild) {
    lib_gui::testing::Headless gui{ImVec2(1600, 1000)};
    lib_model::messenger::MsgDispatcher dispatcher;
    auto model = lib_gui::editors::dest_dict_editor::ModelHandle::make(make_hospital_5k());
    auto settings = lib_gui::editors::dest_dict_editor::SettingsHandle::make(lib_settings::settings::Settings{});
    auto editor = lib_gui::editors::dest_dict_editor::DestinationDictionaryEditor::new_with_settings(model, settings,
                                                                                                     dispatcher);
    bool open = true;
    const auto draw = [&] { editor.show_window(gui.ctx(), open); };
    for (int i = 0; i < 3; ++i) gui.frame(draw);
    std::int64_t peak = 0;
    for (auto _ : state) {
        if (rebuild) editor.frame_cache.revision.reset();
        const auto scope = bench_memory::PeakScope();
        gui.frame(draw);
        peak = std::max(peak, scope.peak_bytes());
    }
    report(state, editor.frame_cache.data, peak);
}

void EditorFrame_Hospital5k_Cached(benchmark::State& state) { run_editor_frames(state, false); }
BENCHMARK(EditorFrame_Hospital5k_Cached)->Unit(benchmark::kMillisecond);
void EditorFrame_Hospital5k_Rebuilt(benchmark::State& state) { run_editor_frames(state, true); }
BENCHMARK(EditorFrame_Hospital5k_Rebuilt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
