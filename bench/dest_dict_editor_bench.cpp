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
// - Import/Hospital: the main thread during an import into the hospital project
//   (bench/hospital_file.hpp, full size: 25,000 destinations, 3,000 groups, 247,000
//   messages), opened as the planner opens it (no views), with the editor's floating
//   window drawn headlessly frame after frame and the project's messages handled before
//   each frame, as the planner's loop does: the file picked (a scripted open panel),
//   read by the loader, planned by the dialog, Confirm clicked, the command executed by
//   the project, then frames until the editor's rows are built again. Three imports in
//   a row; the regeneration job's delay is set beyond the run (its work runs on its own
//   thread and is not the import's). Arg 0: a CSV of two new destinations; arg 1: the
//   hospital's own bundle (a ZIP of 28,000 destination and group rows and their
//   memberships, planned as no change); arg 2: a ZIP of 25,000 new destinations.
//   Reported for the first import and the longest of the later ones: the longest frame
//   from the pick to the plan shown (first_dialog_ms, later_dialog_ms), the longest
//   frame from Confirm on (first_confirm_ms, later_confirm_ms) with the longest
//   handling of the project's messages in it (first_execute_ms, later_execute_ms: the
//   command's execution, with the regeneration the batch owes when it closes), and the
//   time from the pick to the plan shown (first_plan_wait_ms, later_plan_wait_ms). The
//   peer, plan_in_frame_ms: the plan made on the main thread under the model's read
//   lock, as the dialog made it inside a frame (at its opening and again at Confirm)
//   before its plans were built off the frame.
// - Import/HospitalMillionRows: a CSV of a million new destinations, the most an import
//   reads, into the same project: picked and planned, "Create new destinations/groups
//   without IDs" unticked (a plan of a million warnings), then Cancel. Reports the
//   longest frame of each step and the plans' waits (see the benchmark).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "counting_allocator.hpp"
#include "hospital_file.hpp"
#include "hospital_model.hpp"
#include "lib_gui/editors/dest_dict_editor/dictionary_export.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_model/bus/bus.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/model/model.hpp"
#include "lib_project/project/document.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/zip_archive.hpp"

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

// --- An import into the hospital, as the main thread meets it ---------------------------

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::unique_ptr<lib_project::project::Project> open_hospital_project() {
    const std::string text = bench_large_file::file_text(bench_hospital_file::hospital_project_file());
    auto document = lib_project::project::read_project_document(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!document) return nullptr;
    // The regeneration job waits beyond the run: its work, on its own thread, is not the import's.
    document->settings.write()->user.debouncer_delay = 24ull * 3600 * 1000;
    return lib_project::project::Project::from_document(std::move(*document), std::nullopt);
}

// The file an import picks: 0, two new destinations (a CSV file); 1, the project's own
// bundle (a ZIP); 2, 25,000 new destinations (a ZIP).
std::filesystem::path import_file(const lib_project::project::Project& project, std::int64_t kind) {
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("ovx-import-bench-{}", ::getpid());
    std::filesystem::create_directories(folder);
    if (kind == 0) {
        const auto path = folder / "destinations.csv";
        std::ofstream(path, std::ios::binary) << "id,kind,msg_mode,msg\n,d,t,Imported room\n,d,t,Imported desk\n";
        return path;
    }
    const auto path = folder / fmt::format("hospital-destinations-{}.zip", kind);
    namespace dde = lib_gui::editors::dest_dict_editor;
    std::vector<lib_model::dest_dict::csv::CsvFile> files;
    if (kind == 1) {
        auto collected = dde::collect_dictionary_export(*project.model().read(), *project.settings().read(),
                                                        dde::DictionaryExportKind::Bundle);
        if (!collected) return {};
        files = std::move(collected->files);
    } else {
        std::string rows = "id,kind,msg_mode,msg\n";
        for (int i = 0; i < 25'000; ++i) rows += fmt::format(",d,t,Imported room {}\n", i);
        files.push_back({"destinations.csv", std::move(rows)});
    }
    auto zipped = dde::zip_dictionary_export(std::move(files),
                                             lib_utils::zip::dos_date_time_utc(std::time_t{1'767'225'600}),
                                             dde::DictionaryExportKind::Bundle);
    if (!zipped) return {};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zipped->data()),
                                                static_cast<std::streamsize>(zipped->size()));
    return path;
}

struct ImportRun {
    double dialog_ms = 0.0;     // the longest frame from the pick to the plan shown
    double confirm_ms = 0.0;    // the longest frame from Confirm on
    double plan_wait_ms = 0.0;  // from the pick to the plan shown
    double execute_ms = 0.0;    // the longest handling of the project's messages from Confirm on
    bool done = false;
};

namespace dde = lib_gui::editors::dest_dict_editor;

const std::unique_ptr<lib_project::project::Project>& hospital_project() {
    static const std::unique_ptr<lib_project::project::Project> project = open_hospital_project();
    return project;
}

// The dictionary editor's window over the hospital project, drawn headlessly frame
// after frame as the planner's loop draws it, with the open panel scripted.
struct ImportDriver {
    lib_project::project::Project& project;
    std::shared_ptr<lib_utils::file_dialog::ScriptedFileDialogs> dialogs =
        std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_gui::testing::Headless gui{ImVec2(1600, 1000)};
    dde::DestinationDictionaryEditor editor;
    bool open = true;
    bool start = false;
    ImVec2 pointer{-100.0f, -100.0f};
    // The longest handling of the project's messages since it was last set to 0.
    double messages_ms = 0.0;

    explicit ImportDriver(lib_project::project::Project& p)
        : project(p),
          editor(dde::DestinationDictionaryEditor::new_with_settings(p.model(), p.settings(), p.dispatcher())) {
        lib_utils::file_dialog::install_file_dialogs(dialogs);
        // The editor shown, its font atlas built and its rows made.
        double ignored = 0.0;
        (void)frames_until([&] { return gui.ctx().font_builds() > 0 && !editor.view_data_builds.busy(); }, ignored);
    }

    void draw() {
        editor.show_window(gui.ctx(), open);
        if (std::exchange(start, false)) editor.start_destination_import(gui.ctx());
    }
    // One frame of the planner's loop, timed: the project's messages, then the frame.
    double frame(const lib_gui::testing::Input& input = {}) {
        const auto begin = Clock::now();
        project.check_and_handle_messages();
        messages_ms = std::max(messages_ms, ms_between(begin, Clock::now()));
        gui.frame([&] { draw(); }, input);
        return ms_between(begin, Clock::now());
    }
    // Frames until `done` holds (the loop sleeps until a repaint is asked; here a
    // millisecond between frames), the longest one's time kept in `longest`; false
    // after two minutes.
    bool frames_until(const std::function<bool()>& done, double& longest) {
        const auto deadline = Clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            longest = std::max(longest, frame());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The file picked: frames until its plan is shown; whether it was.
    bool pick(const std::filesystem::path& path, double& longest) {
        dialogs->answer(path);
        start = true;
        longest = std::max(longest, frame());
        return frames_until([&] { return editor.state.import_dialog && !editor.state.import_dialog->planning(); },
                            longest);
    }
    // The pointer on the text, frames until it stays under it, then a click (the longest
    // frame before the click in `before`, of the click in `clicked`); whether it was there.
    bool click(std::string_view text, double& before, double& clicked) {
        const bool under_pointer = frames_until(
            [&] {
                const auto found = lib_gui::testing::find_drawn_text(text, {}, false);
                if (!found || !found->enabled()) return false;
                if (found->rect.contains(lib_geometry::Pos2{pointer.x, pointer.y})) return true;
                pointer = ImVec2(found->center().x, found->center().y);
                before = std::max(before, frame({pointer, false}));
                return false;
            },
            before);
        if (!under_pointer) return false;
        clicked = std::max({clicked, frame({pointer, true}), frame({pointer, false})});
        return true;
    }
};

// The peer: the plan of `path` made on the main thread under the model's read lock, as
// the dialog made it in a frame (at the opening, and again at Confirm) before its plans
// were built off the frame, timed on the project as it now is.
void plan_in_frame(benchmark::State& state, const lib_project::project::Project& project, const std::filesystem::path& path) {
    const auto loaded = dde::load_destination_import(lib_utils::file_loader::load_file(path));
    if (!loaded) return;
    const auto begin = Clock::now();
    auto plan = dde::build_import_plan(*project.model().read(), *loaded, true, false);
    state.counters["plan_in_frame_ms"] = ms_between(begin, Clock::now());
    benchmark::DoNotOptimize(plan);
}

void Import_Hospital(benchmark::State& state) {
    const auto& project = hospital_project();
    if (!project) {
        state.SkipWithError("the hospital project did not open");
        return;
    }
    const auto path = import_file(*project, state.range(0));
    if (path.empty()) {
        state.SkipWithError("no file to import");
        return;
    }
    ImportDriver d(*project);
    std::vector<ImportRun> runs;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            ImportRun run;
            const std::size_t steps = project->undo_manager().undo_stack().size();
            const auto picked = Clock::now();
            const bool shown = d.pick(path, run.dialog_ms);
            run.plan_wait_ms = ms_between(picked, Clock::now());
            if (!shown || !d.editor.state.import_dialog->plan || d.editor.state.import_dialog->plan->has_errors()) {
                state.SkipWithError("no plan to confirm");
                return;
            }
            d.messages_ms = 0.0;
            if (!d.click("Confirm import", run.dialog_ms, run.confirm_ms)) {
                state.SkipWithError("no Confirm to click");
                return;
            }
            run.done = d.frames_until(
                [&] {
                    return !d.editor.state.import_dialog && project->undo_manager().undo_stack().size() > steps &&
                           !d.editor.view_data_builds.busy();
                },
                run.confirm_ms);
            run.execute_ms = d.messages_ms;
            runs.push_back(run);
        }
    }
    if (runs.size() < 3 || !std::ranges::all_of(runs, &ImportRun::done)) {
        state.SkipWithError("a confirmed import did not finish");
        return;
    }
    state.counters["first_dialog_ms"] = runs[0].dialog_ms;
    state.counters["first_confirm_ms"] = runs[0].confirm_ms;
    state.counters["first_plan_wait_ms"] = runs[0].plan_wait_ms;
    state.counters["first_execute_ms"] = runs[0].execute_ms;
    double later_dialog = 0.0, later_confirm = 0.0, later_wait = 0.0, later_execute = 0.0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        later_dialog = std::max(later_dialog, runs[i].dialog_ms);
        later_confirm = std::max(later_confirm, runs[i].confirm_ms);
        later_wait = std::max(later_wait, runs[i].plan_wait_ms);
        later_execute = std::max(later_execute, runs[i].execute_ms);
    }
    state.counters["later_dialog_ms"] = later_dialog;
    state.counters["later_confirm_ms"] = later_confirm;
    state.counters["later_plan_wait_ms"] = later_wait;
    state.counters["later_execute_ms"] = later_execute;
    plan_in_frame(state, *project, path);
}
BENCHMARK(Import_Hospital)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// A CSV file of a million new destinations, the most an import reads: picked and
// planned (longest frame open_ms, the wait plan_wait_ms), "Create new destinations/groups
// without IDs" unticked (as its check box asks), which plans every row as skipped with a
// warning (toggle_ms: the longest frame until that plan is shown and while it is,
// replan_wait_ms), then Cancel (cancel_ms: the longest frame from the click until the
// frames after it). Peer plan_in_frame_ms: the first plan made on the main thread.
void Import_HospitalMillionRows(benchmark::State& state) {
    const auto& project = hospital_project();
    if (!project) {
        state.SkipWithError("the hospital project did not open");
        return;
    }
    const auto path = std::filesystem::temp_directory_path() / fmt::format("ovx-import-bench-{}", ::getpid()) /
                      "million-destinations.csv";
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << "id,kind,msg_mode,msg\n";
        for (std::size_t i = 0; i < lib_model::dest_dict::csv::kMaxImportRows; ++i) out << ",d,t,Imported room " << i << "\n";
    }
    ImportDriver d(*project);
    double open_ms = 0.0, plan_wait_ms = 0.0, toggle_ms = 0.0, replan_wait_ms = 0.0, cancel_ms = 0.0;
    for (auto _ : state) {
        auto begin = Clock::now();
        if (!d.pick(path, open_ms)) {
            state.SkipWithError("no plan");
            return;
        }
        plan_wait_ms = ms_between(begin, Clock::now());
        // The option unticked as its check box does: the frame's rebuild request, timed
        // with the frame.
        begin = Clock::now();
        d.editor.state.import_dialog->create_missing = false;
        (void)dde::apply_import_requests(d.editor.state.import_dialog, project->model(), {.rebuild = true});
        toggle_ms = std::max(toggle_ms, ms_between(begin, Clock::now()) + d.frame());
        if (!d.frames_until([&] { return !d.editor.state.import_dialog->planning(); }, toggle_ms)) {
            state.SkipWithError("no second plan");
            return;
        }
        replan_wait_ms = ms_between(begin, Clock::now());
        // A few frames of the plan shown: the pointer resting on the dialog.
        double shown_ms = 0.0;
        if (!d.click("Cancel", shown_ms, cancel_ms)) {
            state.SkipWithError("no Cancel to click");
            return;
        }
        toggle_ms = std::max(toggle_ms, shown_ms);
        state.counters["shown_ms"] = shown_ms;
        int after = 0;
        (void)d.frames_until([&] { return ++after > 3; }, cancel_ms);
    }
    state.counters["open_ms"] = open_ms;
    state.counters["plan_wait_ms"] = plan_wait_ms;
    state.counters["toggle_ms"] = toggle_ms;
    state.counters["replan_wait_ms"] = replan_wait_ms;
    state.counters["cancel_ms"] = cancel_ms;
    plan_in_frame(state, *project, path);
}
BENCHMARK(Import_HospitalMillionRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
