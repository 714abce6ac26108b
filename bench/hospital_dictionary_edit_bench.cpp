// Dictionary and level edits on the hospital project as a planner meets them: the
// project opened from its file (bench/hospital_file.hpp, full size: 120,000 path points,
// 247,000 messages, 25,000 destinations) the way the planner opens one
// (`read_project_document`, `Project::from_document`, the dictionary facts made off the
// frame), automatic updating of sign messages on and the debouncer's delay at the user
// setting's default (1.8 s), each edit in a fresh process of its own. The calling thread
// plays the planner's main thread (bench/project_frames.hpp): it sends the edit as the
// view does (the view's own functions build the request, the command goes over the bus
// on the editor's messenger and the project runs it in its next frame), then plays the
// shell's frames at 60 a second until the sign messages are current. No views are built:
// what a view draws is not in the figures (the project properties' own reads of the
// model are, for the apply from them).
//
// The edits (one benchmark each; the label names what was edited and how much):
// - signing_distance_checkbox: the Destination Dictionary's signing-distance checkbox of
//   a bound destination switched on (`update_destination_signing_distance_cmd` with the
//   cell's default, as the table's cell sends it);
// - delete_destination: "Stairs 210" (the bound one most messages lead to; another bound
//   destination when the hospital has none of that name, which the label says) deleted:
//   the delete request, its impact dialog, the confirmation (`request_delete_destinations`,
//   `confirm_delete_guard`);
// - undo_delete: that delete taken back with Ctrl+Z (`Project::undo`);
// - apply_message_text: Edit Destination › Apply of a changed main message
//   (`DestinationPropsEditorState::from_model`, `props_editor_apply_command`);
// - import_csv: a destinations CSV of 2 rows changing two destinations' texts (written as
//   the dictionary export writes it), read as the loader thread reads it (off the figures),
//   the import dialog opened on it and confirmed (`open_import_dialog`,
//   `apply_import_requests`);
// - import_zip: the hospital's whole dictionary as the export's ZIP bundle, one
//   destination in a hundred renamed, imported the same way;
// - delete_level: the Level Manager's deletion of a level from the middle of the
//   building with the dialog's default choices (`DeleteImpactCache`,
//   `build_level_delete_batch`);
// - apply_signing_distance: the project properties' default signing distance changed (its
//   own command, brought up to date before the click) and applied to all destinations
//   (`SigningDistanceEditor::apply`).
// Each edit runs twice in its process: the first, and (`again_`) a second edit of the
// same kind once the first is current (its checkbox switched off, another destination,
// the text changed again, another file, another level, another distance; the undo again
// after a redo).
//
// Counters (bench/project_frames.hpp): held_ms, the longest single step of the calling
// thread (a step of the view's own before it sends, the frame or undo that runs the edit,
// any later frame); request_ms, execute_ms and frame_ms, the longest of each kind;
// current_ms (also the time column), from the click that sends the edit until the
// messages are current; frames; rss_MB, the process's peak resident size from the edit's
// first step until its messages are current. full_ms: "regenerate all"
// (`signmsg_generate_all_result` under the write lock) of the project as the edits left
// it, the peer, with messages (after it) and full_rss_MB; open_rss_MB, the peak while
// opening; peak_rss_MB, the process's. `--benchmark_repetitions=N` runs N processes
// each.
//
// `HOSPITAL_DICTIONARY_EDIT_SCALE=0.25` runs the hospital at a quarter of its size.
// Built without assertions, as the planner is.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "hospital_file.hpp"
#include "large_project_file.hpp"
#include "lib_gui/editors/dest_dict_editor/delete_guard.hpp"
#include "lib_gui/editors/dest_dict_editor/dictionary_export.hpp"
#include "lib_gui/editors/dest_dict_editor/dictionary_import.hpp"
#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_dialog.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_gui/editors/dest_dict_editor/table_render.hpp"
#include "lib_gui/editors/levels_editor/level_delete.hpp"
#include "lib_gui/editors/project_editor/project_editor.hpp"
#include "lib_gui/editors/signing_distance_editor.hpp"
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_project/project/document.hpp"
#include "lib_project/project/project.hpp"
#include "lib_settings/user.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/zip_archive.hpp"
#include "project_frames.hpp"
#include "round_process.hpp"

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
namespace lve = lib_gui::editors::levels_editor;
namespace edits = lib_model::commands::dictionary_edits;
using bench_frames::Clock;
using bench_frames::Figures;
using bench_frames::Session;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::commands::ModelHandle;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::SigningDistanceSelection;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationDictionary;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::model::Model;
using lib_project::project::Project;

constexpr const char* kChildVariable = "HOSPITAL_DICTIONARY_EDIT_CHILD";
constexpr const char* kScaleVariable = "HOSPITAL_DICTIONARY_EDIT_SCALE";
// The name of the destination the delete looks for first.
constexpr std::string_view kDeletedName = "Stairs 210";

enum class Edit : std::uint8_t {
    SigningDistanceCheckbox,
    DeleteDestination,
    UndoDelete,
    ApplyMessageText,
    ImportCsv,
    ImportZip,
    DeleteLevel,
    ApplySigningDistance,
};

struct Request {
    Edit edit = Edit::SigningDistanceCheckbox;
};

struct Reply {
    int ok = 0;
    Figures first;
    Figures again;
    double full_ms = 0;
    double full_rss_mb = 0;
    double open_rss_mb = 0;
    double peak_rss_mb = 0;
    double messages = 0;
    char text[400] = {};  // the edit's specifics, or why it failed
};

// The hospital opened as the planner opens a project, with the settings of a planner
// that keeps its defaults; the dictionary facts made off the frame, as the shell has
// them made after opening, and awaited (the user edits later).
lib_utils::Result<std::unique_ptr<Session>> open_hospital(double scale) {
    const std::filesystem::path file = bench_hospital_file::hospital_project_file(scale);
    auto document = [&] {
        const std::string text = bench_large_file::file_text(file);
        return lib_project::project::read_project_document(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }();
    if (!document) return lib_utils::fail("the hospital did not open: {}", document.error().message);
    {
        const auto settings = document->settings.write();
        settings->user.debouncer_delay = lib_settings::user::UserSettings{}.debouncer_delay;
        settings->user.auto_update_sign_msgs = true;
    }
    auto session = std::make_unique<Session>(Project::from_document(std::move(*document), file));
    lib_model::model::sign_messages::make_dictionary_facts_off_thread(session->model());
    const auto facts_made = [&] {
        const auto model = session->model().read();
        return model->dictionary_facts->kept_facts(
                   model->destination_dictionary, model->destination_dictionary_revision(),
                   lib_model::model::sign_messages::facts_units_per_metre(model->length_unit)) != nullptr;
    };
    const auto deadline = Clock::now() + bench_frames::kDeadline;
    while (!facts_made()) {
        if (Clock::now() > deadline) return lib_utils::fail("the dictionary facts were not made");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Figures settling;
    if (auto settled = session->until_current(settling, Clock::now(), std::nullopt); !settled) {
        return std::unexpected(std::move(settled.error()));
    }
    return session;
}

// --- What the edits act on ---------------------------------------------------------------

// A destination bound to a target point, with the messages leading to its points.
struct BoundDestination {
    DestinationId id;
    std::string text;  // its main message
    std::size_t messages = 0;
};

// Every bound destination in id order.
std::vector<BoundDestination> bound_destinations(const Model& model) {
    std::map<PathPointId, std::size_t> per_target;
    for (const auto& [key, message] : model.sign_messages) {
        const std::optional<PathPointId> target = std::visit(
            [](const auto& m) { return std::optional<PathPointId>(m.target_point); }, message.kind);
        if (target) ++per_target[*target];
    }
    std::map<DestinationId, std::size_t> messages;
    for (const auto& [index, point] : model.paths.nodes()) {
        if (!point.destination_id) continue;
        const auto found = per_target.find(point.id);
        messages[*point.destination_id] += found == per_target.end() ? 0 : found->second;
    }
    std::vector<BoundDestination> out;
    for (const auto& [id, count] : messages) {
        const Destination* destination = model.destination_dictionary.find_destination(id);
        if (destination == nullptr) continue;
        out.push_back({id, destination->msg.text, count});
    }
    return out;
}

// The bound destinations shown as text that some message leads to and that `keep` takes.
template <class Keep>
std::vector<BoundDestination> shown_text_destinations(const Model& model, Keep&& keep) {
    std::vector<BoundDestination> out;
    for (BoundDestination& bound : bound_destinations(model)) {
        const Destination* destination = model.destination_dictionary.find_destination(bound.id);
        if (bound.messages > 0 && destination->msg.mode == MessageAtomMode::Text && keep(*destination)) {
            out.push_back(std::move(bound));
        }
    }
    return out;
}

std::optional<Destination> destination_now(const ModelHandle& model, const DestinationId& id) {
    const auto read = model.read();
    const Destination* found = read->destination_dictionary.find_destination(id);
    if (found == nullptr) return std::nullopt;
    return *found;
}

// --- The edits ---------------------------------------------------------------------------

// The cell's checkbox: on with the cell's default when the distance is absent, else off.
lib_utils::Result<Figures> toggle_signing_distance(Session& session, const DestinationId& id) {
    session.peak().restart();
    Figures figures;
    const auto start = Clock::now();
    std::optional<ModelCmd> command;
    session.request_step(figures, [&] {
        const dde::DistanceCellOptions cell = dde::distance_cell_options(session.model());
        const std::optional<Destination> current = destination_now(session.model(), id);
        if (!current) return;
        const std::optional<float> value =
            lib_gui::widgets::switched_option(!current->signing_distance_m.has_value(), cell.option);
        command = edits::update_destination_signing_distance_cmd(id, *current, value);
    });
    if (!command) return lib_utils::fail("the destination is gone");
    return session.send_and_play(figures, start, {std::move(*command)});
}

// The delete request (the impact dialog comes up), then its confirmation.
lib_utils::Result<Figures> delete_destination(Session& session, const DestinationId& id) {
    session.peak().restart();
    Figures figures;
    const std::vector<DestinationId> ids{id};
    std::optional<dde::DestinationDeleteGuardState> guard;
    session.request_step(figures, [&] {
        const auto read = session.model().read();
        guard = dde::request_delete_destinations(*read, ids).guard;
    });
    if (!guard) return lib_utils::fail("the delete asked for no confirmation");
    const auto start = Clock::now();
    std::optional<ModelCmd> command;
    session.request_step(figures, [&] {
        const auto read = session.model().read();
        command = dde::confirm_delete_guard(*read, *guard).command;
    });
    if (!command) return lib_utils::fail("the confirmed delete made no command");
    return session.send_and_play(figures, start, {std::move(*command)});
}

// The Edit menu's undo or redo (Ctrl+Z, Ctrl+Shift+Z).
lib_utils::Result<Figures> history_step(Session& session, bool undo) {
    session.peak().restart();
    Figures figures;
    const auto start = Clock::now();
    lib_utils::Status done;
    session.execute_step(figures, [&] { done = undo ? session.project().undo() : session.project().redo(); });
    if (!done) return std::unexpected(done.error());
    if (auto current = session.until_current(figures, start, std::nullopt); !current) {
        return std::unexpected(current.error());
    }
    return figures;
}

// Edit Destination opened on the destination, its main message typed anew, Apply.
lib_utils::Result<Figures> apply_message_text(Session& session, const DestinationId& id, const std::string& text) {
    session.peak().restart();
    Figures figures;
    std::optional<dde::DestinationPropsEditorState> dialog;
    session.request_step(figures, [&] {
        const auto read = session.model().read();
        dialog = dde::DestinationPropsEditorState::from_model(
            dde::DestinationPropsEditorInput{dde::DestinationPropsEditorInput::Destination{id}}, *read);
    });
    if (!dialog) return lib_utils::fail("the destination is gone");
    dialog->draft.msg.text.value = text;
    dialog->draft.msg.text.touched = true;
    if (!dialog->can_apply()) return lib_utils::fail("Apply is not offered for the new text");
    const auto start = Clock::now();
    std::optional<ModelCmd> command;
    session.request_step(figures, [&] { command = dde::props_editor_apply_command(session.model(), *dialog); });
    if (!command) return lib_utils::fail("Apply made no command");
    return session.send_and_play(figures, start, {std::move(*command)});
}

// A picked file as the loader thread reads it (off the frames, not in the figures), the
// import dialog opened on it, Confirm. `summary` gets what the plan changes.
lib_utils::Result<Figures> import_file(Session& session, const std::string& name, lib_utils::Bytes bytes,
                                       std::string& summary) {
    session.peak().restart();
    Figures figures;
    auto loaded = dde::load_destination_import(
        lib_utils::file_loader::LoadOutcome(lib_utils::file_loader::LoadedFile{name, std::move(bytes)}));
    if (!loaded) return lib_utils::fail("the import did not load: {}", loaded.error().message);
    std::optional<dde::DestinationImportDialogState> dialog;
    session.request_step(figures, [&] { dialog = dde::open_import_dialog(session.model(), std::move(*loaded)); });
    // The dialog plans off the frames: each frame takes the plan once it has arrived.
    const auto deadline = Clock::now() + std::chrono::minutes(10);
    while (!dialog->plan || dialog->planning()) {
        if (Clock::now() > deadline) return lib_utils::fail("the import plan did not arrive");
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        session.request_step(figures, [&] { (void)dde::apply_import_requests(dialog, session.model(), {}); });
    }
    if (dialog->plan->has_errors()) return lib_utils::fail("the import plan has errors");
    summary = fmt::format("{} rows updated, {} skipped", dialog->plan->destinations_updated,
                          dialog->plan->destinations_skipped + dialog->plan->groups_skipped);
    const auto start = Clock::now();
    std::optional<ModelCmd> command;
    session.request_step(figures, [&] {
        command = dde::apply_import_requests(dialog, session.model(), dde::ImportDialogRequests{false, true, false});
    });
    if (!command) return lib_utils::fail("Confirm made no command");
    return session.send_and_play(figures, start, {std::move(*command)});
}

// The Level Manager's deletion dialog opened on the level (its impact collected), then
// confirmed with the dialog's default choices.
lib_utils::Result<Figures> delete_level(Session& session, const LevelKey& level, std::size_t& bound) {
    session.peak().restart();
    Figures figures;
    lve::DeleteImpactCache impacts;
    lve::DeleteChoices choices;
    session.request_step(figures, [&] {
        const auto read = session.model().read();
        bound = impacts.get(*read, session.model().revision(), level).bound.size();
    });
    const auto start = Clock::now();
    std::optional<ModelCmd> command;
    session.request_step(figures, [&] {
        const auto read = session.model().read();
        if (read->levels.size() < 2 || !read->levels.contains(level)) return;
        const lve::LevelDeleteImpact& impact = impacts.get(*read, session.model().revision(), level);
        choices.reset_empty_rows(impact);
        command = lve::build_level_delete_batch(*read, level, impact, choices);
    });
    if (!command) return lib_utils::fail("the level cannot be deleted");
    return session.send_and_play(figures, start, {std::move(*command)});
}

// The project properties' default signing distance set to `distance_m` (sent at once, as
// the field sends it, and brought up to date first: not in the figures), then "Apply
// changes to" all destinations. `changed` gets the count the button shows.
lib_utils::Result<Figures> apply_signing_distance(Session& session, lib_gui::editors::SigningDistanceEditor& editor,
                                                  float distance_m, std::size_t& changed) {
    (void)editor.edit_distance(distance_m);
    if (auto typed = session.send_and_play(Figures{}, Clock::now(), editor.commit_commands()); !typed) {
        return std::unexpected(typed.error());
    }
    session.peak().restart();
    Figures figures;
    const auto start = Clock::now();
    std::vector<ModelCmd> commands;
    session.request_step(figures, [&] {
        const auto read = session.model().read();
        changed = editor.apply_count(*read, SigningDistanceSelection::All);
        commands = editor.apply(*read, SigningDistanceSelection::All);
    });
    if (commands.empty()) return lib_utils::fail("Apply made no command");
    return session.send_and_play(figures, start, std::move(commands));
}

// --- The import files --------------------------------------------------------------------

// The destinations file of `dictionary` and, with `zip`, the bundle of both files, as the
// dictionary's export writes them with the project's settings: the file's name and bytes.
lib_utils::Result<std::pair<std::string, lib_utils::Bytes>> exported(const Session& session,
                                                                     const DestinationDictionary& dictionary,
                                                                     bool zip) {
    namespace csv = lib_model::dest_dict::csv;
    std::string suffix;
    char delimiter = ',';
    bool bom = true;
    {
        const auto settings = session.settings().read();
        suffix = lib_utils::sanitize_file_name_part(settings->user.destination_dictionary_suffix);
        delimiter = static_cast<char>(settings->user.csv_delimiter);
        bom = settings->user.csv_include_utf8_bom;
    }
    std::string stem;
    lib_utils::Result<std::vector<csv::CsvFile>> files;
    {
        const auto model = session.model().read();
        stem = lib_utils::sanitize_file_name_part(model->file_stem());
        files = csv::destination_dictionary_export_files(dictionary, model->levels, stem, suffix, delimiter, bom);
    }
    if (!files) return lib_utils::fail("the export failed: {}", files.error().message);
    if (!zip) {
        csv::CsvFile& file = files->front();
        return std::pair{file.name, lib_utils::Bytes(file.bytes.begin(), file.bytes.end())};
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    auto archive = dde::zip_dictionary_export(std::move(*files), lib_utils::zip::dos_date_time_utc(now),
                                              dde::DictionaryExportKind::Bundle);
    if (!archive) return lib_utils::fail("the archive failed: {}", archive.error().message);
    return std::pair{stem + suffix + ".zip", std::move(*archive)};
}

// The 2-row file: the two destinations with their main messages followed by `tail`.
lib_utils::Result<std::pair<std::string, lib_utils::Bytes>> two_row_csv(const Session& session,
                                                                        const std::vector<BoundDestination>& chosen,
                                                                        std::string_view tail) {
    DestinationDictionary two;
    {
        const auto model = session.model().read();
        for (const BoundDestination& bound : chosen) {
            Destination destination = *model->destination_dictionary.find_destination(bound.id);
            destination.msg.text = bound.text + std::string(tail);
            two.destinations.emplace(bound.id, std::move(destination));
        }
    }
    return exported(session, two, false);
}

// The whole dictionary as the ZIP bundle, every `every`-th destination shown as text
// renamed with `tail`; `renamed` gets how many.
lib_utils::Result<std::pair<std::string, lib_utils::Bytes>> renamed_bundle(const Session& session,
                                                                           std::size_t every, std::string_view tail,
                                                                           std::size_t& renamed, std::size_t& rows) {
    DestinationDictionary copy;
    {
        const auto model = session.model().read();
        copy = model->destination_dictionary;
    }
    renamed = 0;
    std::size_t position = 0;
    for (auto& [id, destination] : copy.destinations) {
        if (position++ % every != 0 || destination.msg.mode != MessageAtomMode::Text) continue;
        destination.msg.text += tail;
        ++renamed;
    }
    rows = copy.destinations.size() + copy.groups.size();
    return exported(session, copy, true);
}

// --- One process's edit ------------------------------------------------------------------

// The edit's two runs and what they acted on (the label).
struct EditOutcome {
    Figures first;
    Figures again;
    std::string text;
};

// Runs `run(0)`, then once it succeeded `run(1)`, into the outcome's two figures.
template <class Run>
lib_utils::Status run_twice(EditOutcome& out, Run&& run) {
    for (const int round : {0, 1}) {
        auto figures = run(round);
        if (!figures) return std::unexpected(std::move(figures.error()));
        (round == 0 ? out.first : out.again) = *figures;
    }
    return lib_utils::ok();
}

// The bound destinations shown as text that messages lead to and that `keep` takes, read
// under the read lock.
template <class Keep>
std::vector<BoundDestination> destinations_now(const Session& session, Keep&& keep) {
    const auto model = session.model().read();
    return shown_text_destinations(*model, std::forward<Keep>(keep));
}

const auto kAny = [](const Destination&) { return true; };

// The tails added to the renamed texts, first and again.
constexpr std::string_view kTails[] = {" (East Wing)", " (West Wing)"};

lib_utils::Result<EditOutcome> signing_distance_checkbox(Session& session) {
    const auto candidates =
        destinations_now(session, [](const Destination& d) { return !d.signing_distance_m.has_value(); });
    if (candidates.empty()) return lib_utils::fail("no bound destination without a signing distance");
    const BoundDestination& chosen = candidates.front();
    EditOutcome out;
    if (auto done = run_twice(out, [&](int) { return toggle_signing_distance(session, chosen.id); }); !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("\"{}\" ({} messages lead to it): on, again off", chosen.text, chosen.messages);
    return out;
}

// The deleted destination: the bound "Stairs 210" most messages lead to, else the bound
// destination most messages lead to; then another one for the second delete.
std::pair<BoundDestination, BoundDestination> destinations_to_delete(const Session& session, bool& named_found) {
    auto named = destinations_now(session, [](const Destination& d) { return d.msg.text == kDeletedName; });
    auto bound = destinations_now(session, kAny);
    const auto by_messages = [](const BoundDestination& a, const BoundDestination& b) { return a.messages > b.messages; };
    std::stable_sort(named.begin(), named.end(), by_messages);
    std::stable_sort(bound.begin(), bound.end(), by_messages);
    named_found = !named.empty();
    const BoundDestination first = named_found ? named.front() : bound.at(0);
    BoundDestination second = named.size() > 1 ? named[1] : bound.at(0);
    if (second.id == first.id) second = bound.at(1);
    return {first, second};
}

lib_utils::Result<EditOutcome> delete_destination_edit(Session& session) {
    bool named = false;
    const auto [first, second] = destinations_to_delete(session, named);
    EditOutcome out;
    if (auto done = run_twice(out, [&](int round) { return delete_destination(session, round == 0 ? first.id : second.id); });
        !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("{}\"{}\" ({} messages lead to it) deleted, again \"{}\" ({})",
                           named ? "" : "no bound \"Stairs 210\": ", first.text, first.messages, second.text,
                           second.messages);
    return out;
}

lib_utils::Result<EditOutcome> undo_delete_edit(Session& session) {
    bool named = false;
    const BoundDestination deleted = destinations_to_delete(session, named).first;
    if (auto done = delete_destination(session, deleted.id); !done) return std::unexpected(done.error());
    EditOutcome out;
    // The second undo comes after a redo.
    if (auto done = run_twice(out, [&](int round) -> lib_utils::Result<Figures> {
            if (round == 1) {
                if (auto redone = history_step(session, false); !redone) return std::unexpected(redone.error());
            }
            return history_step(session, true);
        });
        !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("{}undo of the delete of \"{}\" ({} messages lead to it), again after a redo",
                           named ? "" : "no bound \"Stairs 210\": ", deleted.text, deleted.messages);
    return out;
}

lib_utils::Result<EditOutcome> apply_message_text_edit(Session& session) {
    const auto candidates = destinations_now(session, kAny);
    if (candidates.empty()) return lib_utils::fail("no bound destination");
    const BoundDestination& chosen = candidates.front();
    EditOutcome out;
    if (auto done = run_twice(out, [&](int round) {
            return apply_message_text(session, chosen.id, chosen.text + std::string(kTails[round]));
        });
        !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("\"{}\" ({} messages lead to it) renamed, again renamed", chosen.text, chosen.messages);
    return out;
}

lib_utils::Result<EditOutcome> import_csv_edit(Session& session) {
    auto chosen = destinations_now(session, kAny);
    if (chosen.size() < 2) return lib_utils::fail("fewer than two bound destinations");
    chosen.resize(2);
    std::string summary;
    EditOutcome out;
    if (auto done = run_twice(out, [&](int round) -> lib_utils::Result<Figures> {
            auto file = two_row_csv(session, chosen, kTails[round]);
            if (!file) return std::unexpected(file.error());
            return import_file(session, file->first, std::move(file->second), summary);
        });
        !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("\"{}\" and \"{}\" renamed by a 2-row CSV ({}), again by another", chosen[0].text,
                           chosen[1].text, summary);
    return out;
}

lib_utils::Result<EditOutcome> import_zip_edit(Session& session) {
    std::size_t renamed = 0;
    std::size_t rows = 0;
    std::string summary;
    EditOutcome out;
    if (auto done = run_twice(out, [&](int round) -> lib_utils::Result<Figures> {
            auto file = renamed_bundle(session, 100, kTails[round], renamed, rows);
            if (!file) return std::unexpected(file.error());
            return import_file(session, file->first, std::move(file->second), summary);
        });
        !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("ZIP of the dictionary ({} destination and group rows), {} destinations renamed ({}), "
                           "again renamed",
                           rows, renamed, summary);
    return out;
}

lib_utils::Result<EditOutcome> delete_level_edit(Session& session) {
    std::vector<std::pair<LevelKey, std::string>> levels;
    {
        const auto model = session.model().read();
        for (const auto* entry : model->levels.ordered_iter()) levels.emplace_back(entry->first, entry->second.code);
    }
    if (levels.size() < 3) return lib_utils::fail("fewer than three levels");
    // Two levels from the middle of the building.
    const std::pair<LevelKey, std::string> deleted[] = {levels[levels.size() / 2], levels[levels.size() / 2 + 1]};
    std::size_t bound[2] = {0, 0};
    EditOutcome out;
    if (auto done = run_twice(out, [&](int round) { return delete_level(session, deleted[round].first, bound[round]); });
        !done) {
        return std::unexpected(done.error());
    }
    out.text = fmt::format("level {} of {} ({} target points bound), again level {} ({})", deleted[0].second,
                           levels.size(), bound[0], deleted[1].second, bound[1]);
    return out;
}

lib_utils::Result<EditOutcome> apply_signing_distance_edit(Session& session) {
    lib_gui::editors::SigningDistanceEditor editor;
    float default_m = 0.0f;
    {
        const auto model = session.model().read();
        editor = lib_gui::editors::SigningDistanceEditor::from_model(*model);
        default_m = model->default_signing_distance_m;
    }
    // The project properties stay open: in every frame they list the decision points whose
    // own flags differ from the project's defaults, and their signing-distance block
    // follows the model when its revision moves and shows its three counts.
    std::optional<std::uint64_t> followed;
    session.view = [&](const Model& model, std::uint64_t revision) {
        if (followed != revision) {
            followed = revision;
            editor.follow(model);
        }
        benchmark::DoNotOptimize(lib_gui::editors::project_editor::decision_point_best_route_resets(model));
        benchmark::DoNotOptimize(lib_gui::editors::project_editor::decision_point_aggregation_guard_resets(model));
        for (const auto selection :
             {SigningDistanceSelection::All, SigningDistanceSelection::Enabled, SigningDistanceSelection::Matching}) {
            benchmark::DoNotOptimize(editor.apply_count_cached(model, revision, selection));
        }
    };
    const float distances[] = {default_m + 10.0f, default_m + 25.0f};
    std::size_t changed[2] = {0, 0};
    EditOutcome out;
    const lib_utils::Status done = run_twice(
        out, [&](int round) { return apply_signing_distance(session, editor, distances[round], changed[round]); });
    session.view = nullptr;
    if (!done) return std::unexpected(done.error());
    out.text = fmt::format("default {:.1f} m set to {:.1f} m and applied to all {} destinations, again {:.1f} m ({})",
                           default_m, distances[0], changed[0], distances[1], changed[1]);
    return out;
}

lib_utils::Result<EditOutcome> run_edit(Session& session, Edit edit) {
    switch (edit) {
        case Edit::SigningDistanceCheckbox: return signing_distance_checkbox(session);
        case Edit::DeleteDestination: return delete_destination_edit(session);
        case Edit::UndoDelete: return undo_delete_edit(session);
        case Edit::ApplyMessageText: return apply_message_text_edit(session);
        case Edit::ImportCsv: return import_csv_edit(session);
        case Edit::ImportZip: return import_zip_edit(session);
        case Edit::DeleteLevel: return delete_level_edit(session);
        case Edit::ApplySigningDistance: return apply_signing_distance_edit(session);
    }
    return lib_utils::fail("unknown edit");
}

void write_text(Reply& reply, const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof reply.text - 1);
    std::memcpy(reply.text, text.data(), n);
    reply.text[n] = '\0';
}

Reply run_child(double scale, const Request& request) {
    Reply reply;
    auto session = open_hospital(scale);
    reply.open_rss_mb = bench_frames::ResidentPeak::since_restart_mb();
    if (!session) {
        write_text(reply, session.error().message);
        return reply;
    }
    auto outcome = run_edit(**session, request.edit);
    if (!outcome) {
        write_text(reply, outcome.error().message);
        return reply;
    }
    reply.first = outcome->first;
    reply.again = outcome->again;
    write_text(reply, outcome->text);
    // The peer: "regenerate all" of the project as the edits left it.
    (*session)->peak().restart();
    const auto start = Clock::now();
    bool generated = false;
    {
        const auto model = (*session)->model().write();
        generated = lib_model::model::signmsg_generate_all_result(*model, true, true).has_value();
        reply.messages = static_cast<double>(model->sign_messages.size());
    }
    reply.full_ms = bench_frames::ms_between(start, Clock::now());
    reply.full_rss_mb = bench_frames::ResidentPeak::since_restart_mb();
    reply.peak_rss_mb = (*session)->peak().process_mb();
    if (!generated) {
        write_text(reply, "the full regeneration failed");
        return reply;
    }
    reply.ok = 1;
    return reply;
}

double scale_setting() {
    const char* text = std::getenv(kScaleVariable);
    return text == nullptr ? 1.0 : std::strtod(text, nullptr);
}

// --- The benchmarks ----------------------------------------------------------------------

void put_figures(benchmark::State& state, const std::string& prefix, const Figures& f) {
    state.counters[prefix + "held_ms"] = f.held_ms;
    state.counters[prefix + "current_ms"] = f.current_ms;
    state.counters[prefix + "request_ms"] = f.request_ms;
    state.counters[prefix + "execute_ms"] = f.execute_ms;
    state.counters[prefix + "frame_ms"] = f.frame_ms;
    state.counters[prefix + "frames"] = f.frames;
    state.counters[prefix + "rss_MB"] = f.rss_mb;
}

void DictionaryEdit(benchmark::State& state, Edit edit) {
    Reply reply;
    for (auto _ : state) {
        // A fresh process for every run: its heap holds only its own project.
        bench_rounds::RoundProcess child("/proc/self/exe", kChildVariable, fmt::format("{}", scale_setting()));
        const std::optional<Reply> got = child.round<Request, Reply>(Request{edit});
        if (!got) {
            state.SkipWithError("the process ended");
            return;
        }
        reply = *got;
        if (reply.ok != 1) {
            state.SkipWithError(reply.text);
            return;
        }
        state.SetIterationTime(reply.first.current_ms / 1e3);
    }
    put_figures(state, "", reply.first);
    put_figures(state, "again_", reply.again);
    state.counters["full_ms"] = reply.full_ms;
    state.counters["messages"] = reply.messages;
    state.counters["full_rss_MB"] = reply.full_rss_mb;
    state.counters["open_rss_MB"] = reply.open_rss_mb;
    state.counters["peak_rss_MB"] = reply.peak_rss_mb;
    state.SetLabel(reply.text);
}

#define OVX_DICTIONARY_EDIT(name, edit) \
    BENCHMARK_CAPTURE(DictionaryEdit, name, edit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

OVX_DICTIONARY_EDIT(signing_distance_checkbox, Edit::SigningDistanceCheckbox);
OVX_DICTIONARY_EDIT(delete_destination, Edit::DeleteDestination);
OVX_DICTIONARY_EDIT(undo_delete, Edit::UndoDelete);
OVX_DICTIONARY_EDIT(apply_message_text, Edit::ApplyMessageText);
OVX_DICTIONARY_EDIT(import_csv, Edit::ImportCsv);
OVX_DICTIONARY_EDIT(import_zip, Edit::ImportZip);
OVX_DICTIONARY_EDIT(delete_level, Edit::DeleteLevel);
OVX_DICTIONARY_EDIT(apply_signing_distance, Edit::ApplySigningDistance);

}  // namespace

int main(int argc, char** argv) {
    if (const char* setting = std::getenv(kChildVariable)) {
        lib_utils::mark_main_thread();
        const int status = bench_rounds::serve<Request, Reply>(
            setting, [](const std::string& scale, const Request& r) { return run_child(std::stod(scale), r); });
        // The project of several gigabytes is not taken apart: the process ends here.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    // The file is made before anything is timed.
    (void)bench_hospital_file::hospital_project_file(scale_setting());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
