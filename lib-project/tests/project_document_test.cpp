// Opening a project from a file's bytes (schema, versions, the legacy migration), the
// views' stored layout in and out, new projects, the save snapshot, the file name and
// path, and the change state a save clears.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/build_info.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/testing/files.hpp"

namespace project_document_test {

namespace {

using lib_model::LevelKey;
using lib_project::meta::Meta;
using model_fixture::SmallModel;
using lib_project::project::LevelViewportArgs;
using lib_project::project::ModelHandle;
using lib_project::project::Project;
using lib_project::project::ProjectViews;
using lib_project::project::SettingsHandle;
using lib_project::project::ViewsArgs;

// Reads the file in binary mode, so line endings and byte-order marks reach the tests unaltered. A
// file that can't be opened gives an empty string, not an error, so a missing fixture shows up as
// a failed expectation further on.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixture(int version) { return file_text(fmt::format("{}/version_{}.ovx", OVX_PROJECT_FILE_FIXTURES, version)); }

// A view of the string's own storage with no copy made: the string must outlive any use of the
// span. Passing a temporary works only within the same full expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Replaces the first occurrence alone. The text is taken by value, so the caller's fixture stays
// as it was; if `from` isn't there, the test is marked as failed and the text comes back unedited.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Folds success and failure into one string, so a table of cases can hold "(opened)" beside error
// messages. The project is opened without a path and without views, and is dropped on return.
std::string open_error(const std::string& text) {
    auto project = Project::from_bytes_json_versioned(std::nullopt, bytes_of(text));
    return project ? "(opened)" : project.error().message;
}

// What a dock sees of the project: the layout it was given, its level tabs, and the
// layout text it gives back (or its failure).
struct DockRecord {
    // One entry for each call of the factory, so its size also tells how often views were made. An
    // empty optional means the project had no stored layout.
    std::vector<std::optional<std::string>> given_layouts;
    // Levels in the order their tabs were opened.
    std::vector<LevelKey> tabs;
};

// Stands in for the real views: it writes what it is asked into a record owned by the test and
// answers with a layout fixed at construction. The record is separate because the project takes
// over the dock, while the test must still read the calls afterwards.
class RecordingDock final : public ProjectViews {
public:
    RecordingDock(DockRecord& record, lib_utils::Result<std::optional<std::string>> layout)
        : record_(record), layout_(std::move(layout)) {}
    void open_level_tab(const LevelViewportArgs& args) override { record_.tabs.push_back(args.level); }
    // Reports no tab closed and leaves the record alone.
    std::optional<std::uint64_t> close_level_tab(const LevelKey&) override { return std::nullopt; }
    // Gives a copy of the same result at each call: a layout, no layout (an empty optional), or an
    // error. These are the three answers a save has to handle.
    lib_utils::Result<std::optional<std::string>> layout_text() const override { return layout_; }

private:
    // A reference, so the record must outlive the project holding this dock. The tests declare the
    // record before the project for that reason.
    DockRecord& record_;
    lib_utils::Result<std::optional<std::string>> layout_;
};

// A dock that restores nothing: without a stored layout it opens the default level tab.
lib_project::project::ViewsFactory recording_views(DockRecord& record,
                                                   lib_utils::Result<std::optional<std::string>> layout =
                                                       std::optional<std::string>("{\"layout\":1}")) {
    // The record is captured by reference and the layout by value: the layout parameter is gone by
    // the time the factory runs, whereas the record belongs to the test.
    return [&record, layout](const ViewsArgs& args) {
        record.given_layouts.push_back(args.ui_state);
        auto dock = std::make_unique<RecordingDock>(record, layout);
        // The order matters little to the dock but much to the record: the given layout is noted
        // first, then a missing one leads to the default tab, which arrives through
        // `open_level_tab` like any other.
        if (!args.ui_state) lib_project::project::open_first_level_tab(*dock, args);
        return dock;
    };
}

// For models that are expected to build: the result is unwrapped without a check, so tests of a
// failing build call the project's functions themselves. Settings are the defaults, and without a
// factory the project has no views from the test.
std::unique_ptr<Project> build(lib_model::model::Model model, Meta meta = Meta::new_project(),
                               const lib_project::project::ViewsFactory& views = {}) {
    return std::move(*Project::build_from_model_settings_meta(ModelHandle::make(std::move(model)),
                                                              SettingsHandle::make(), std::move(meta), views));
}

TEST(ProjectOpening, TheSchemaMustBeExactlyTheProjectsAndIsCheckedAfterTheWholeFile) {
    // Key and quotes are part of the searched text, so the replacement hits the envelope's field
    // and not some other use of the same name.
    const std::string schema = "\"schema\":\"co.qeldr.ovx.project\"";
    struct Case {
        std::string schema;
        std::string error;
    };
    // The near misses are one character too long, one too short, one differing in case and one
    // with a leading space. Together they rule out a prefix match, a case-blind match and
    // trimming.
    const std::vector<Case> cases{
        {"co.qeldr.ovx.project", "(opened)"},
        {"co.qeldr.ovx.project!", "Envelope<ProjectWire> - invalid schema"},
        {"co.qeldr.ovx.projec", "Envelope<ProjectWire> - invalid schema"},
        {"Co.qeldr.ovx.project", "Envelope<ProjectWire> - invalid schema"},
        {" co.qeldr.ovx.project", "Envelope<ProjectWire> - invalid schema"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_error(replaced(fixture(4), schema, fmt::format("\"schema\":\"{}\"", c.schema))), c.error)
            << c.schema;
    }
    // A wrong schema and a broken model: the reader's error about the model wins.
    const std::string both = replaced(replaced(fixture(4), schema, "\"schema\":\"other\""), "\"name\":\"Station Hall\"",
                                      "\"name\":17");
    // Two faults in one file show the order of the checks: the model is read while the file is
    // parsed, and the schema's value is compared after that. A schema check moved to the front
    // would change this message.
    const std::string error = open_error(both);
    EXPECT_NE(error, "Envelope<ProjectWire> - invalid schema");
    EXPECT_TRUE(error.starts_with("invalid type: integer `17`, expected a string")) << error;
}

// Opening refuses what does not begin like a project before parsing anything (a file
// of zero bytes is no "EOF while parsing"), and opens a project with a byte-order mark
// in front.
TEST(ProjectOpening, WhatDoesNotBeginLikeAProjectIsRefusedAsNoProjectFile) {
    struct Case {
        std::string text;
        std::string error;
    };
    // A byte-order mark, with or without a line break after it, is passed over; the mark alone
    // holds no project. "{}" does begin like a project, so it gets past the first check and the
    // parser reports the missing field instead.
    const std::vector<Case> cases{
        {"\xEF\xBB\xBF" + fixture(4), "(opened)"},
        {"\xEF\xBB\xBF\r\n" + fixture(3), "(opened)"},
        {std::string(1 << 16, '\0'), "it is not a project file"},
        {"", "it is not a project file"},
        {"[" + fixture(4) + "]", "it is not a project file"},
        {"\xEF\xBB\xBF", "it is not a project file"},
        {"{}", "missing field `schema` at line 1 column 1"},
    };
    // Prints the first 8 characters, escaped, since the texts hold whole fixtures, zero bytes and
    // byte-order marks.
    for (const Case& c : cases) EXPECT_EQ(open_error(c.text), c.error) << testing::PrintToString(c.text.substr(0, 8));
}

// Opening a file looks at its first bytes before reading it whole; white space in front
// of a project is skipped however long it runs, past those first bytes too.
TEST(ProjectOpening, AProjectFileOpensAfterWhiteSpaceOfAnyLength) {
    const lib_utils::test_help::TempDir dir;
    // Adapts the project's start check to the loader. `whole` tells the check whether `head` is
    // the entire file, which matters for text that is blank so far: it may still turn into a
    // project if more follows, but not if the file ends there.
    const lib_utils::file_loader::HeadCheck check = [](std::span<const std::uint8_t> head, bool whole) {
        return lib_project::wire::check_project_file_start(head, whole);
    };
    std::string blanks;
    for (int i = 0; i < 20'000; ++i) blanks += " \t\r\n";  // 80,000 bytes
    struct Case {
        std::string text;
        std::string outcome;
    };
    // The last two cases are refused by the loader, which puts the file's name in front of the
    // reason. That prefix shows that the refusal came while loading and not from reading the
    // document.
    const std::vector<Case> cases{
        {std::string(70'000, ' ') + fixture(4), "(opened)"},
        {"\xEF\xBB\xBF" + blanks + fixture(3), "(opened)"},
        {blanks, "Can't read the file plan.ovx: it is not a project file"},
        {blanks + "[" + fixture(4) + "]", "Can't read the file plan.ovx: it is not a project file"},
    };
    for (const Case& c : cases) {
        // The same file is overwritten for each case. The stream lives in its own block so that it
        // is closed, and its bytes written out, before the loader opens the path.
        const auto path = dir / "plan.ovx";
        { std::ofstream(path, std::ios::binary) << c.text; }
        auto loaded = lib_utils::file_loader::load_file(path, check);
        // "(read)" is a placeholder for a loaded file; the document's result replaces it just
        // below, so a fault in either stage ends up in the one string compared.
        std::string outcome = loaded ? "(read)" : loaded.error().message;
        if (loaded) {
            auto document = lib_project::project::read_project_document(loaded->bytes);
            outcome = document ? "(opened)" : document.error().message;
        }
        EXPECT_EQ(outcome, c.outcome) << c.text.size();
    }
}

TEST(ProjectOpening, LegacyVersionsOpenChangedAndCurrentOnesUnchanged) {
    struct Case {
        int version;
        bool modified;
    };
    // Versions 1 and 2 go through the migration, so the opened project differs from its file and
    // counts as modified. Version 3 needs no migration and opens unmodified, although a save will
    // write it under label 4.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        const std::string text = fixture(c.version);
        auto project = Project::from_bytes_json_versioned(std::filesystem::path("/plans/hall.ovx"), bytes_of(text));
        ASSERT_TRUE(project) << c.version << ": " << project.error().message;
        EXPECT_EQ((*project)->is_modified(), c.modified) << c.version;
        EXPECT_EQ((*project)->file_name(), "hall.ovx");
        // The path is held by the model as well as the project, so opening has to set both.
        EXPECT_EQ((*project)->model().read()->file_path, std::filesystem::path("/plans/hall.ovx"));
        // Saved, it is written in the newest version.
        auto bytes = (*project)->save_snapshot()->to_bytes();
        ASSERT_TRUE(bytes);
        EXPECT_NE(std::string(bytes->begin(), bytes->end()).find("\"v\":\"4\""), std::string::npos);
    }
    // Labels "3" and "4" give the same project.
    const std::string four = fixture(4);
    // Just the label changes, so any difference between the two projects would come from how the
    // label is handled. Both are written under the newest label, which lets their texts be
    // compared directly.
    const std::string three = replaced(four, "\"v\":\"4\"", "\"v\":\"3\"");
    auto a = Project::from_bytes_json_versioned(std::nullopt, bytes_of(four));
    auto b = Project::from_bytes_json_versioned(std::nullopt, bytes_of(three));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*lib_project::wire::write_project_file((*a)->emit_latest()),
              *lib_project::wire::write_project_file((*b)->emit_latest()));
}

TEST(ProjectOpening, AFailedLegacyMigrationBuildsNoProject) {
    SmallModel m;
    const auto target = m.point({1, 1}, lib_model::path::PathPointKind::TargetPoint);
    (*m.model.pathpoint_mut(target))->name = "Lift";
    // The point stays in the graph, but looking it up by id now fails.
    m.model.pathpoint_id_map.clear();  // the migration cannot find the point it binds
    // One handle goes into all three envelopes below, so the refused and the accepted openings
    // start from the same model with the same emptied map.
    const auto handle = ModelHandle::make(std::move(m.model));

    for (const auto version : {lib_project::wire::ProjectVersion::V1, lib_project::wire::ProjectVersion::V2}) {
        auto envelope = lib_project::wire::latest_envelope(Meta::new_project(), handle, SettingsHandle::make());
        // `latest_envelope` gives the newest label, so it is overwritten to make `try_from` take
        // the legacy path.
        envelope.data.version = version;
        auto project = Project::try_from(std::move(envelope));
        ASSERT_FALSE(project);
        EXPECT_NE(project.error().message.find("not found"), std::string::npos) << project.error().message;
    }
    // The current versions are not migrated.
    auto current = Project::try_from(lib_project::wire::latest_envelope(Meta::new_project(), handle, SettingsHandle::make()));
    // The map is still empty here, yet the project opens: the lookup that failed above isn't made
    // for a current label.
    ASSERT_TRUE(current);
    EXPECT_FALSE((*current)->is_modified());
    EXPECT_FALSE((*current)->file_path());
}

TEST(ProjectViewsSeam, TheStoredLayoutGoesInAndTheViewsLayoutComesOutAtASave) {
    DockRecord record;
    const std::string text = fixture(4);
    auto project = Project::from_bytes_json_versioned(std::nullopt, bytes_of(text), recording_views(record));
    ASSERT_TRUE(project);
    // Checked before indexing, and it also shows that opening asks for the views once.
    ASSERT_EQ(record.given_layouts.size(), 1u);
    EXPECT_EQ(record.given_layouts[0], std::optional<std::string>("{\"root\":{\"tabs\":[\"schedule\"]}}"));
    EXPECT_TRUE(record.tabs.empty());  // the stored layout was taken

    auto snapshot = (*project)->save_snapshot();
    ASSERT_TRUE(snapshot);
    // A save puts the views' layout in two places: the metadata to be written and the project's
    // own metadata. If they differed, the open project would disagree with its file.
    EXPECT_EQ(snapshot->envelope.data.payload.meta.ui_state, std::optional<std::string>("{\"layout\":1}"));
    EXPECT_EQ((*project)->meta().ui_state, std::optional<std::string>("{\"layout\":1}"));

    // Views without a layout leave the stored one as it was.
    DockRecord none;
    // An empty optional is a success that says "no layout", unlike an error, which makes the
    // snapshot fail. The save must not take it as a reason to erase the stored layout.
    auto kept = Project::from_bytes_json_versioned(std::nullopt, bytes_of(text),
                                                   recording_views(none, std::optional<std::string>()));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)->save_snapshot()->envelope.data.payload.meta.ui_state,
              std::optional<std::string>("{\"root\":{\"tabs\":[\"schedule\"]}}"));
}

TEST(ProjectViewsSeam, TheDefaultLayoutHasATabForTheFirstLevelOnly) {
    DockRecord with_levels;
    SmallModel m;  // "L1" lies above "L0": it comes first
    // Copied out before the model is moved into the project.
    const LevelKey upper = m.upper;
    // The returned project is dropped at once; the record outlives it and still holds the tab. New
    // metadata has no stored layout, so the dock asks for the default one.
    build(std::move(m.model), Meta::new_project(), recording_views(with_levels));
    EXPECT_EQ(with_levels.tabs, std::vector<LevelKey>{upper});

    DockRecord without_levels;
    // With no level in the model there is nothing to open, and building still succeeds.
    build(lib_model::model::Model{}, Meta::new_project(), recording_views(without_levels));
    EXPECT_TRUE(without_levels.tabs.empty());
}

TEST(ProjectViewsSeam, AnUnreadableLayoutIsReportedOnce) {
    auto& capture = lib_utils::test_help::CaptureLogger::install();
    lib_project::project::warn_view_tree_rebuilt();
    // The whole list is compared, so a second warning would fail the test. The line break is
    // inside one captured entry, made of level, target and message.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"WARN|lib_project::project|The view tree was rebuilt.\n"
                                                        "To clear this warning, save the project."});
}

TEST(ProjectSnapshot, StampsTheMetadataAndAFailedLayoutStillLeavesTheStamps) {
    DockRecord record;
    Meta meta = Meta::new_project();
    // Cleared so that a time found after the save can have come from the snapshot alone.
    meta.updated_on = std::nullopt;
    // `meta` is copied into the project; the original is kept to compare the creation time at the
    // end.
    auto project = build(lib_model::model::Model{}, meta,
                         recording_views(record, lib_utils::Result<std::optional<std::string>>(
                                                     lib_utils::fail("layout cannot be written"))));
    // Taken after the build and before the save, it is a lower bound for the stamp. Equality is
    // allowed because the clock may not advance between the two readings.
    const auto before = lib_project::meta::DateTime::now_utc();
    auto snapshot = project->save_snapshot();
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error().message, "layout cannot be written");
    // The failed snapshot returns nothing to look at, so the stamps are read from the project
    // itself: they are set there and not rolled back when the layout fails.
    ASSERT_TRUE(project->meta().updated_on);
    EXPECT_GE(project->meta().updated_on->utc, before.utc);
    EXPECT_EQ(project->meta().updated_in, lib_utils::build_info::version_hash_date());
    EXPECT_EQ(project->meta().created_on, meta.created_on);
}

// The snapshot shares the project's model instead of copying it, and the text is made when
// `to_bytes` is called. Code that needs the state at the moment of the snapshot must therefore not
// edit the model in between.
TEST(ProjectSnapshot, AnEditBetweenTheSnapshotAndItsBytesIsInTheFile) {
    auto project = build(lib_model::model::Model{});
    auto snapshot = project->save_snapshot();
    ASSERT_TRUE(snapshot);
    project->model().write()->name = "Edited after the snapshot";
    auto bytes = snapshot->to_bytes();
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_NE(text.find("Edited after the snapshot"), std::string::npos);
    EXPECT_EQ(snapshot->envelope.data.payload.meta.updated_on, project->meta().updated_on);

    lib_utils::test_help::TempDir dir;
    ASSERT_TRUE(snapshot->write_to(dir / "a.ovx"));
    // Nothing changes between the two calls, so the file holds the same bytes that `to_bytes`
    // gave.
    EXPECT_EQ(file_text(dir / "a.ovx"), text);
}

TEST(ProjectSnapshot, OnlyAProjectUnchangedSinceItsSnapshotCountsAsSaved) {
    auto project = build(lib_model::model::Model{});
    // Same empty model and default settings as the first project, so what tells them apart is
    // their identity and not their contents.
    auto other = build(lib_model::model::Model{});
    const auto stamp = project->save_snapshot()->stamp;
    EXPECT_TRUE(project->unchanged_since(stamp));
    EXPECT_FALSE(other->unchanged_since(stamp));
    EXPECT_FALSE(other->is_project_of(stamp));

    project->model().write()->name = "changed";
    EXPECT_FALSE(project->unchanged_since(stamp));
    // The two questions part here: after an edit the stamp no longer matches the state, but it
    // still belongs to this project. A save that finishes late can thus tell "edited meanwhile"
    // from "another project is open now".
    EXPECT_TRUE(project->is_project_of(stamp));

    // A fresh stamp that already takes in the model edit above, so the settings change is the one
    // thing that can make it stale.
    const auto settings_stamp = project->save_snapshot()->stamp;
    project->settings().write()->user.debouncer_delay = 10;
    EXPECT_FALSE(project->unchanged_since(settings_stamp));
}

TEST(ProjectFile, FileNamesAndPaths) {
    struct Case {
        std::optional<std::filesystem::path> path;
        std::string name;
    };
    // The default name covers no path, a path with no file name ("/") and a name that isn't valid
    // UTF-8. Otherwise the name is kept as given, including spaces and an upper-case extension.
    const std::vector<Case> cases{
        {std::nullopt, "orvanta_project.ovx"},
        {std::filesystem::path("/p/Station Hall.ovx"), "Station Hall.ovx"},
        {std::filesystem::path("dropped.OVX"), "dropped.OVX"},
        {std::filesystem::path("/"), "orvanta_project.ovx"},
        {std::filesystem::path("/p/\xff\xfe.ovx"), "orvanta_project.ovx"},
    };
    auto project = build(lib_model::model::Model{});
    for (const Case& c : cases) {
        project->set_file_path(c.path);
        EXPECT_EQ(project->file_name(), c.name);
        // The path is kept unchanged even where the name falls back to the default, as with the
        // bytes \xff\xfe: the fallback is for showing, not for finding the file.
        EXPECT_EQ(project->file_path(), c.path);
        EXPECT_EQ(project->model().read()->file_path, c.path);
    }
    project->set_file_path(std::filesystem::path("/p/hall.ovx"));
    EXPECT_EQ(project->model().read()->file_stem(), "hall");
    project->set_file_path(std::nullopt);
    // Without a path, the model's stem has its own default, which is not the stem of the project's
    // default file name.
    EXPECT_EQ(project->model().read()->file_stem(), "ovx-project");
}

TEST(ProjectBuilding, TheDebouncerDelayComesFromTheUserSettings) {
    // Settings count in milliseconds and the debouncer in nanoseconds: 1800 ms times 1,000,000 is
    // 1,800,000,000 ns. Zero is a valid delay and isn't replaced by a default.
    for (const auto& [ms, delay] : {std::pair{1800ull, std::chrono::nanoseconds(1'800'000'000)},
                                   std::pair{0ull, std::chrono::nanoseconds(0)}}) {
        lib_settings::settings::Settings settings;
        settings.user.debouncer_delay = ms;
        // Calls the project directly because the `build` helper gives no way to pass settings.
        auto project = std::move(*Project::build_from_model_settings_meta(
            ModelHandle::make(), SettingsHandle::make(std::move(settings)), Meta::new_project()));
        EXPECT_EQ(project->model().read()->debouncer->delay, delay) << ms;
        EXPECT_EQ(project->status_text(), "Ready");
        EXPECT_FALSE(project->is_modified());
    }
}

TEST(ProjectBuilding, ThePathIdMapsAreRebuiltByTheBuildOrByReadingTheDocument) {
    SmallModel m;
    m.point({1, 1});
    m.point({2, 2});
    // Emptied so that the 2 entries found after the build must have been made by it.
    m.model.pathpoint_id_map.clear();
    auto built = build(std::move(m.model));
    EXPECT_EQ(built->model().read()->pathpoint_id_map.size(), 2u);

    // A document read has them already; building takes them as they are.
    const std::string text = fixture(4);
    auto document = lib_project::project::read_project_document(bytes_of(text));
    ASSERT_TRUE(document);
    // Counted now, since the document is moved into the project below. The map is compared with
    // this number before and after building.
    const std::size_t points = document->model.read()->paths.node_count();
    EXPECT_EQ(document->model.read()->pathpoint_id_map.size(), points);
    auto opened = Project::from_document(std::move(*document), std::nullopt);
    EXPECT_EQ(opened->model().read()->pathpoint_id_map.size(), points);
}

// Reading a file builds the path id maps once: a point saved without an id and a
// segment whose id another one holds are found under the ids reading gave them, and
// every element under its own id.
TEST(ProjectBuilding, AReadDocumentsPathIdMapsFindEveryElementUnderItsOwnId) {
    SmallModel m;
    const auto a = m.point({1, 1});
    const auto b = m.point({2, 2});
    const auto c = m.point({3, 1});
    const auto ab = m.join(a, b);
    const auto bc = m.join(b, c);
    (*m.model.pathpoint_mut(a))->id = lib_model::PathPointId();
    (*m.model.pathsegment_mut(bc))->id = (*m.model.pathsegment(ab))->id;
    // Writing and reading back is the point of the test: the nil id and the shared id have to go
    // through the file so that reading is what repairs them.
    const std::string text = *lib_project::wire::write_project_file(
        lib_project::wire::latest_envelope(Meta::new_project(), ModelHandle::make(std::move(m.model)),
                                           SettingsHandle::make()));
    auto document = lib_project::project::read_project_document(bytes_of(text));
    ASSERT_TRUE(document);
    const auto read = document->model.read();
    std::vector<lib_model::PathSegmentId> segment_ids;
    for (const auto& [index, point] : read->paths.nodes()) {
        EXPECT_FALSE(point.id.is_nil());
        const auto found = read->pathpoint_index_by_id(point.id);
        // Looks up the id the element has now and expects its own index back. This fails if the
        // map was built before the ids were repaired, or if two elements share an id, as one entry
        // can't lead to both.
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, index);
    }
    for (const auto& edge : read->paths.edges()) {
        const auto found = read->pathsegment_index_by_id(edge.weight.id);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, edge.index);
        segment_ids.push_back(edge.weight.id);
    }
    ASSERT_EQ(segment_ids.size(), 2u);
    EXPECT_NE(segment_ids[0], segment_ids[1]);
    // Full counts show that no entry was lost: 3 points and 2 segments. Had both segments kept one
    // id, the second map would have a single entry.
    EXPECT_EQ(read->pathpoint_id_map.size(), 3u);
    EXPECT_EQ(read->pathsegment_id_map.size(), 2u);
}

TEST(ProjectBuilding, ANewProjectHasDefaultSettingsAndNoFile) {
    lib_model::model::ProjectCreationOptions options;
    DockRecord record;
    auto project = Project::new_with_options(options, lib_i18n::Catalogues::bundled(), recording_views(record));
    ASSERT_TRUE(project) << project.error().message;
    EXPECT_FALSE((*project)->is_modified());
    EXPECT_FALSE((*project)->file_path());
    EXPECT_EQ((*project)->file_name(), "orvanta_project.ovx");
    // A new project has a creation time but no save time until its first snapshot.
    EXPECT_FALSE((*project)->meta().updated_on);
    EXPECT_FALSE((*project)->meta().ui_state);
    // A new model comes with one level, and no layout is stored, so the default tab is opened for
    // it.
    EXPECT_EQ(record.tabs.size(), 1u);  // the starter level
    lib_settings::settings::Settings defaults;
    EXPECT_EQ(*(*project)->settings().read(), defaults);

    // An output language without a catalogue is the model's error.
    options.presentation.output_language = "xx-ZZ";
    // The other options are those that succeeded above, so the refusal is down to the language.
    EXPECT_FALSE(Project::new_with_options(options, lib_i18n::Catalogues::bundled()));
}

TEST(ProjectChangeState, EachFlagMakesTheProjectModifiedAndClearingThemAllMakesItClean) {
    auto project = build(lib_model::model::Model{});
    EXPECT_FALSE(project->is_modified());
    project->mark_settings_dirty();
    EXPECT_TRUE(project->is_modified());
    project->clear_settings_dirty();
    EXPECT_FALSE(project->is_modified());
    // The settings flag has been cleared by now, so the model's flag alone must make the project
    // modified. Each flag is raised and cleared on its own to show that neither depends on the
    // other.
    project->model().write()->model_dirty = true;
    EXPECT_TRUE(project->is_modified());
    project->clear_model_dirty();
    EXPECT_FALSE(project->is_modified());
}

}  // namespace

}  // namespace project_document_test
