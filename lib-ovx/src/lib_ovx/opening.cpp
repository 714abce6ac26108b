// Opening projects.
//
// The loader thread only reads the file and parses it into a document
// (lib_project/project/document.hpp); it hands the outcome to the main thread as a task.
// There the project is built with its bus and views and installed in the open-project
// list: GUI memory and views are main-thread only; the dictionary facts
// generation keeps are then made off the frame. The frame installing the project draws
// only the dock's tabs, its panes then take turns at their first frame
// (lib_gui/dock/pane_turns.hpp). When the open project
// changed while the file was read, the install goes back through the gate, which asks
// about those changes first. A file is read whole only once its first bytes look like a
// project's (`check_project_file_start`); an error names the file and says why.

#include <span>
#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/font_data.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";

// The wait marker of an open in flight (in the GUI memory).
lib_gui::Id wait_marker() { return lib_gui::Id::from_text("project_pick_and_load_from_file_cursor"); }

std::string display(const std::filesystem::path& path) { return lib_utils::lossy_utf8(path.string()); }

// The open project as an open started: which one, and its change counters then.
using OpenStamp = std::optional<lib_project::project::SnapshotStamp>;

OpenStamp open_project_stamp(const ProjectList& projects) {
    if (projects.empty()) return std::nullopt;
    const Project& project = *projects.front();
    return lib_project::project::SnapshotStamp{project.revisions(), project.model().downgrade()};
}

void end_wait(lib_gui::Context& ctx) {
    ctx.memory().remove<std::string>(wait_marker());
    ctx.request_repaint();
}

// Only what begins like a project is read whole.
const lib_utils::file_loader::HeadCheck kProjectStart = [](std::span<const std::uint8_t> head, bool whole) {
    return lib_project::wire::check_project_file_start(head, whole);
};

// The file could not be had. For a file asked for by path `error` is the reason alone
// (the text names the path), otherwise the loader's text, which names the file.
void open_failed(App& app, lib_gui::Context& ctx, const std::optional<std::filesystem::path>& requested,
                 const std::string& error) {
    if (requested) {
        recent_projects::remove_recent_project(app.recent_projects, *requested);
        OVX_ERROR("Could not read the file at {}: {}", display(*requested), error);
    } else {
        OVX_ERROR("{}", error);
    }
    end_wait(ctx);
}

void parse_failed(App& app, const std::filesystem::path& path, const std::string& error) {
    recent_projects::remove_recent_project(app.recent_projects, path);
    OVX_ERROR("Failed to load the project from {}: {}", display(path), error);
}

void loaded(App& app, lib_gui::Context& ctx, const OpenStamp& stamp, std::filesystem::path path,
            lib_utils::Result<lib_project::project::ProjectDocument> document) {
    if (!document) {
        parse_failed(app, path, document.error().message);
        end_wait(ctx);
        return;
    }
    auto loaded = std::make_shared<project_action::LoadedProject>(
        project_action::LoadedProject{std::move(path), std::move(*document)});
    // Changes made to the open project while the file was read are asked about again.
    bool ask_again = false;
    if (!app.projects.empty()) {
        const Project& open = *app.projects.front();
        ask_again = open.is_modified() && !(stamp && open.unchanged_since(*stamp));
    }
    end_wait(ctx);
    PendingProjectAction install{PendingProjectAction::InstallLoaded{std::move(loaded)}};
    if (app.new_project_session) {
        OVX_DEBUG("A project was opened while a new one awaits its configuration; it is not installed");
    } else if (ask_again) {
        app.request_project_action(ctx, std::move(install));
    } else {
        app.execute_project_action(ctx, std::move(install));
    }
}

// On the loader thread: parse what was read and hand the outcome to the main thread.
void hand_over(const main_thread::TaskPoster& poster, const OpenStamp& stamp,
               const std::optional<std::filesystem::path>& requested, lib_utils::file_loader::LoadOutcome outcome) {
    if (!outcome) {
        std::string error = outcome.error().message;
        (void)poster.post([requested, error = std::move(error)](App& app, lib_gui::Context& ctx) {
            open_failed(app, ctx, requested, error);
        });
        return;
    }
    auto document = lib_project::project::read_project_document(outcome->bytes);
    if (document) {
        // The fallback fonts the project names are read here too (once per process), so
        // that installing them does not hold up a frame.
        std::vector<lib_gui::fonts::UniversalFallbackFont> fonts;
        {
            const auto model = document->model.read();
            fonts = lib_gui::views::toolkit_fonts(model->universal_font_order);
        }
        for (const auto font : fonts) (void)lib_gui::fonts::fallback_font(font);  // failures show when installed
        // The English texts the views fall back on are read here too (once per process).
        (void)lib_gui::i18n::fallback_context();
    }
    (void)poster.post([stamp, path = std::move(outcome->path), document = std::move(document)](
                          App& app, lib_gui::Context& ctx) mutable {
        loaded(app, ctx, stamp, std::move(path), std::move(document));
    });
}

// Builds the project and makes it the open one; gives its file name.
std::string install(App& app, lib_gui::Context& ctx, lib_project::project::ProjectDocument document,
                    std::optional<std::filesystem::path> path) {
    OpenProject replaced;
    std::string name;
    {
        const project_window::WindowMaker windows;
        OpenProject project = windows.open(Project::from_document(std::move(document), std::move(path), windows.factory()));
        // The frame installing it draws the dock's tabs; the panes follow a frame each.
        if (project.window != nullptr) project.window->dock().dock().take_turns_at_first_frames();
        project->set_repaint_request([repaint = ctx.repaint()] { repaint->request(); });
        name = project->file_name();
        // What generation keeps from the dictionary is made off the frame now, so that the
        // first sign placed does not wait for it.
        lib_model::model::sign_messages::make_dictionary_facts_off_thread(project->model());
        if (!app.projects.empty()) replaced = std::move(app.projects.front());
        app.projects.clear();
        app.projects.push_back(std::move(project));
    }
    replaced.project.reset();
    ctx.reset_project_ui();
    app.update_viewport_title(ctx);
    return name;
}

}  // namespace

bool App::project_open_running(lib_gui::Context& ctx) { return ctx.memory().get<std::string>(wait_marker()) != nullptr; }

void App::project_pick_and_load_from_file(lib_gui::Context& ctx, std::optional<std::filesystem::path> path) {
    // The wait cursor comes with the window's cursor requests; the marker is its note.
    ctx.memory().insert(wait_marker(), std::string("opening a project"));
    ctx.request_repaint();
    const OpenStamp stamp = open_project_stamp(projects);
    main_thread::TaskPoster poster = services.tasks->poster();
    if (!path) {
        auto picked = lib_utils::file_loader::pick_open_path(lib_gui::i18n::text(ctx, "project-file-filter"), {"ovx"});
        if (!picked) {
            // A cancelled panel is no error for the user: nothing is read.
            OVX_DEBUG("No file path provided.");
            end_wait(ctx);
            return;
        }
        lib_utils::file_loader::load_file_in_background(
            std::move(picked),
            [poster, stamp](lib_utils::file_loader::LoadOutcome outcome) {
                hand_over(poster, stamp, std::nullopt, std::move(outcome));
            },
            kProjectStart);
        return;
    }
    auto started = lib_utils::spawn_detached([poster, stamp, path = std::move(*path)] {
        auto read = lib_utils::file_loader::read_file(path, kProjectStart);
        lib_utils::file_loader::LoadOutcome outcome =
            read ? lib_utils::file_loader::LoadOutcome(std::move(*read))
                 : lib_utils::file_loader::LoadOutcome(lib_utils::fail(read.error().reason));
        hand_over(poster, stamp, path, std::move(outcome));
    });
    if (!started) lib_utils::fatal_error("failed to spawn thread");
}

void App::install_loaded_project(lib_gui::Context& ctx, project_action::LoadedProject& loaded) {
    if (!loaded.document) return;  // installed already
    lib_project::project::ProjectDocument document = std::move(*loaded.document);
    loaded.document.reset();
    const std::string name = install(*this, ctx, std::move(document), loaded.path);
    lib_log::Notice("notice-project-loaded").with_argument("name", name).emit(lib_utils::log::Level::Info);
    recent_projects::add_recent_project(recent_projects, loaded.path);
    ctx.request_repaint();
}

void App::open_project_bytes(lib_gui::Context& ctx, const std::filesystem::path& path,
                             const lib_utils::SharedBytes& bytes) {
    auto document = lib_project::project::read_project_document(lib_utils::as_span(bytes));
    if (!document) {
        parse_failed(*this, path, document.error().message);
        return;
    }
    // Only its name came with the file: it opens as never saved, and a save asks where.
    (void)install(*this, ctx, std::move(*document), std::nullopt);
    lib_log::Notice("notice-project-loaded").with_argument("name", display(path)).emit(lib_utils::log::Level::Info);
    ctx.request_repaint();
}

}  // namespace lib_ovx::app
