// Whole project files: the four versions, the written layout, what the reader refuses,
// and saving.

#include "lib_project/file/project_file.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "../../bench/hospital_model.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/testing/files.hpp"

namespace file_project_file_test {

using lib_project::wire::ProjectEnvelope;
using lib_project::wire::ProjectVersion;

namespace {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixture(int version) { return file_text(fmt::format("{}/version_{}.ovx", OVX_PROJECT_FILE_FIXTURES, version)); }

ProjectEnvelope read(const std::string& text) {
    auto envelope = lib_project::wire::read_project_file(text);
    EXPECT_TRUE(envelope) << envelope.error().message;
    return envelope ? std::move(*envelope) : ProjectEnvelope{};
}

// The file the planner writes for what was read: the newest envelope of its payload.
std::string resaved(const ProjectEnvelope& envelope) {
    const auto& payload = envelope.data.payload;
    auto text = lib_project::wire::write_project_file(
        lib_project::wire::latest_envelope(payload.meta, payload.model, payload.settings));
    EXPECT_TRUE(text) << text.error().message;
    return text ? *text : std::string();
}

std::string read_error(const std::string& text) {
    auto envelope = lib_project::wire::read_project_file(text);
    return envelope ? "(read)" : envelope.error().message;
}

// The newest fixture with one stretch of text replaced.
std::string edited(const std::string& from, const std::string& to) {
    std::string text = fixture(4);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(FileProjectFile, EveryVersionReadsAndIsSavedInTheNewestForm) {
    const std::string newest = fixture(4);
    ASSERT_FALSE(newest.empty()) << "fixtures not found";
    const ProjectVersion versions[] = {ProjectVersion::V1, ProjectVersion::V2, ProjectVersion::V3, ProjectVersion::V4};
    for (int v = 1; v <= 4; ++v) {
        const ProjectEnvelope envelope = read(fixture(v));
        EXPECT_EQ(envelope.schema, "co.qeldr.ovx.project");
        EXPECT_EQ(envelope.data.version, versions[v - 1]);
        EXPECT_EQ(lib_project::wire::is_legacy(envelope.data.version), v <= 2);
        // Legacy sign faces, slot arrays, legacy keys, members in other orders and
        // unknown members all come out as the newest file, byte for byte.
        EXPECT_EQ(resaved(envelope), newest) << "version " << v;
    }
    // The newest file written unchanged is its own bytes, under its own label too.
    EXPECT_EQ(*lib_project::wire::write_project_file(read(newest)), newest);

    // What the legacy sign face became.
    const ProjectEnvelope old = read(fixture(1));
    const auto model = old.data.payload.model.read();
    ASSERT_EQ(model->signs.size(), 1u);
    const auto& [key, sign] = *model->signs.begin();
    EXPECT_EQ(fmt::format("{:?}", key), "SignKey(53464b59-0000-4001-8000-000100000001)");
    EXPECT_EQ(sign.faces.size(), 1u);
    EXPECT_EQ(sign.rot, 90.0f);
    EXPECT_EQ(old.data.payload.meta.created_on.offset_minutes, 120);
}

TEST(FileProjectFile, WrittenFilesBeginWithTheSameSixtySevenBytes) {
    const std::string written = *lib_project::wire::write_project_file(read(fixture(2)));
    const std::string prefix = R"({"schema":"co.qeldr.ovx.project","data":{"v":"2","payload":{"meta":)";
    EXPECT_EQ(written.substr(0, prefix.size()), prefix);
    const std::string newest = resaved(read(fixture(2)));
    EXPECT_EQ(newest.substr(0, 67), R"({"schema":"co.qeldr.ovx.project","data":{"v":"4","payload":{"meta":)");
    EXPECT_EQ(newest.find('\n'), std::string::npos);
    EXPECT_EQ(newest.find(": "), std::string::npos);
    EXPECT_EQ(newest.find(", "), std::string::npos);
}

TEST(FileProjectFile, TheReaderTakesBothOrdersAndSkipsUnknownMembers) {
    // "data" before "schema", "payload" before "v" (label "3"): the same project.
    const std::string newest = fixture(4);
    const auto payload_at = newest.find(R"("payload":)");
    const std::string payload = newest.substr(payload_at, newest.size() - 2 - payload_at);
    const std::string reordered = R"({"data":{)" + payload + R"(,"v":"3","x":[]},"schema":"co.qeldr.ovx.project"})";
    const ProjectEnvelope envelope = read(reordered);
    EXPECT_EQ(envelope.data.version, ProjectVersion::V3);
    EXPECT_EQ(resaved(envelope), newest);
    // Another schema text reads here; opening a project refuses it.
    EXPECT_EQ(read(edited(R"("co.qeldr.ovx.project")", R"("Co.qeldr.ovx.project")")).schema, "Co.qeldr.ovx.project");
    // A line feed after the value is white space.
    EXPECT_EQ(read_error(newest + "\r\n\t "), "(read)");
}

TEST(FileProjectFile, RefusedFiles) {
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string newest = fixture(4);
    std::string deep = newest;
    deep.insert(1, R"("deep":)" + std::string(200, '[') + std::string(200, ']') + ",");
    const Case cases[] = {
        {edited(R"("v":"4")", R"("v":4)"), "invalid type: integer `4`, expected string or map at line 1 column 46"},
        {edited(R"("v":"4")", R"("v":"")"), "unknown variant ``, expected one of `1`, `2`, `3`, `4` at line 1 column 47"},
        {edited(R"("v":"4")", R"("v":"5")"),
         "unknown variant `5`, expected one of `1`, `2`, `3`, `4` at line 1 column 48"},
        {edited(R"("v":"4")", R"("v":"04")"),
         "unknown variant `04`, expected one of `1`, `2`, `3`, `4` at line 1 column 49"},
        {edited(R"("v":"4")", R"("v":" 4")"),
         "unknown variant ` 4`, expected one of `1`, `2`, `3`, `4` at line 1 column 49"},
        {edited(R"("v":"4")", R"("v":"4","v":"4")"), "duplicate field `v` at line 1 column 52"},
        {edited(R"("data":{)", R"("schema":"x","data":{)"), "duplicate field `schema` at line 1 column 41"},
        {edited(R"("model":{)", R"("meta":null,"model":{)"), "duplicate field `meta` at line 1 column 331"},
        {edited(R"("v":"4")", R"("v":"1")").replace(newest.find(R"({"meta":)") + 1, 7, R"("nometa":)"),
         "missing field `meta` at line 1 column 60"},
        {newest + "{}", "trailing characters at line 1 column 5613"},
        {newest + "x", "trailing characters at line 1 column 5613"},
        // A NUL byte is a character like any other, not the end of the text.
        {newest + std::string("\0x", 2), "trailing characters at line 1 column 5613"},
        {newest + std::string(" \0", 2), "trailing characters at line 1 column 5614"},
        {std::string("\0", 1) + newest, "expected value at line 1 column 1"},
        {deep, "recursion limit exceeded at line 1 column 135"},
        // A byte-order mark is read as no part of the text: positions count after it.
        {"\xEF\xBB\xBF" + newest + "x", "trailing characters at line 1 column 5613"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" + newest, "expected value at line 1 column 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error);
}

// A UTF-8 byte-order mark in front of a project (what some editors add) is no part of
// its text: the file reads as without it, white space after the mark too.
TEST(FileProjectFile, AByteOrderMarkInFrontIsRead) {
    const std::string newest = fixture(4);
    for (const std::string& text : {"\xEF\xBB\xBF" + newest, "\xEF\xBB\xBF \r\n" + newest, " " + newest}) {
        EXPECT_EQ(*lib_project::wire::write_project_file(read(text)), newest) << text.substr(0, 8);
    }
}

// Opening looks at a file's first bytes: after a byte-order mark and white space a
// project begins with an opening brace; anything else is no project file.
TEST(FileProjectFile, WhatDoesNotBeginLikeAProjectIsNoProjectFile) {
    struct Case {
        std::string head;
        bool project;
    };
    const Case cases[] = {
        {"{", true},
        {"\xEF\xBB\xBF{\"schema\"", true},
        {" \t\r\n{", true},
        {"\xEF\xBB\xBF\n {", true},
        {"", false},
        {" \n\t", false},
        {"\xEF\xBB\xBF", false},
        {std::string(4096, '\0'), false},
        {std::string("\0{", 2), false},
        {"[{}]", false},
        {"\x89PNG\r\n", false},
        {"PK\x03\x04", false},
        {"\xEF\xBB{", false},
        {"\xFE\xFF\0{", false},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{", false},
    };
    using lib_utils::file_loader::HeadVerdict;
    for (const Case& c : cases) {
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
        const auto start = lib_project::wire::check_project_file_start(bytes);
        EXPECT_EQ(start.has_value(), c.project) << testing::PrintToString(c.head.substr(0, 12));
        if (!start) {
            EXPECT_EQ(start.error().message, "it is not a project file");
        } else {
            EXPECT_EQ(*start, HeadVerdict::Accept);
        }
    }
    // The first bytes of a longer file that are only a mark and white space cannot tell.
    for (const std::string head : {" \n\t", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"}) {
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
        const auto start = lib_project::wire::check_project_file_start(bytes, false);
        ASSERT_TRUE(start.has_value()) << testing::PrintToString(head);
        EXPECT_EQ(*start, HeadVerdict::SeeMore) << testing::PrintToString(head);
    }
}

TEST(FileProjectFile, CraftedValuesCannotReachTheProject) {
    // Integers out of range, graph indices that name nothing, holes out of order, a
    // number too large for a 32-bit float, legacy faces beside signs.
    const std::string checked[] = {
        edited(R"("num":1)", R"("num":4294967296)"),
        edited(R"("num":1)", R"("num":-1)"),
        edited(R"("edges":[[0,1,)", R"("edges":[[0,7,)"),
        edited(R"("node_holes":[])", R"("node_holes":[5])"),
        edited(R"("edge_property":"undirected")", R"("edge_property":"directed")"),
        edited(R"("ms_elevation":0.0)", R"("ms_elevation":1e39)"),
        edited(R"("face_idx":0)", R"("face_idx":256)"),
        edited(R"("sign_messages":{})", R"("sign_faces":{},"sign_messages":{})"),
        edited(R"("nearby_m":0.0)", R"("nearby_m":-1)"),
        edited(R"("debouncer_delay":1800)", R"("debouncer_delay":1.5)"),
    };
    for (const std::string& text : checked) {
        EXPECT_NE(read_error(text), "(read)") << text;
    }
    EXPECT_EQ(read_error(edited(R"("nearby_m":0.0)", R"("nearby_m":-1)")),
              "Nearby must be a finite, nonnegative distance at line 1 column 334");

    // A drawing whose image header claims 30,000 × 30,000 pixels (a one-entry archive
    // of 143 bytes) is refused by its size, before anything is decoded.
    const std::string huge_image =
        R"({"image":{"DynImage":[80,75,3,4,20,0,0,0,0,0,0,0,33,88,102,242,21,104,19,0,0,0,19,0,0,0,13,0,0,0,100,)"
        R"(121,110,97,109,105,99,95,105,109,97,103,101,80,53,32,51,48,48,48,48,32,51,48,48,48,48,32,50,53,53,10,80,)"
        R"(75,1,2,20,3,20,0,0,0,0,0,0,0,33,88,102,242,21,104,19,0,0,0,19,0,0,0,13,0,0,0,0,0,0,0,0,0,0,0,164,1,0,0,)"
        R"(0,0,100,121,110,97,109,105,99,95,105,109,97,103,101,80,75,5,6,0,0,0,0,1,0,1,0,59,0,0,0,62,0,0,0,0,0]},)"
        R"("dc":null})";
    const auto drawing = lib_utils::json::from_text<lib_model::level::drawing::Drawing>(huge_image);
    ASSERT_FALSE(drawing);
    EXPECT_EQ(drawing.error().message,
              "The image is too large: 30000x30000 pixels, more than the limit of 268435456 pixels");
    // (The levels are an object, which only their current form takes, so the file's
    // error is the image's, at the image.)
    EXPECT_EQ(read_error(edited(R"("drawing":null)", R"("drawing":)" + huge_image)),
              "The image is too large: 30000x30000 pixels, more than the limit of 268435456 pixels at line 1 "
              "column 2116");
}

TEST(FileProjectFile, SavingWritesWhatReadsBackOrLeavesTheFileAlone) {
    const lib_utils::test_help::TempDir dir;
    const auto path = dir / "hall.ovx";
    const ProjectEnvelope envelope = read(fixture(4));
    ASSERT_TRUE(lib_project::wire::save_project_file(path, envelope));
    const std::string first = file_text(path);
    EXPECT_EQ(first, fixture(4));
    // Two saves of the same project are the same bytes; the saved file opens to a
    // project that saves the same bytes again.
    ASSERT_TRUE(lib_project::wire::save_project_file(path, envelope));
    EXPECT_EQ(file_text(path), first);
    const ProjectEnvelope reopened = read(file_text(path));
    EXPECT_EQ(reopened.data.payload.meta, envelope.data.payload.meta);
    EXPECT_EQ(*reopened.data.payload.settings.read(), *envelope.data.payload.settings.read());
    EXPECT_EQ(*lib_project::wire::write_project_file(reopened), first);

    // A value that could not be read back is refused before anything is written.
    auto set_elevation = [&](float elevation) {
        auto model = envelope.data.payload.model.write();
        model->levels.find_mut(model->levels.iter().begin()->first)->ms_elevation = elevation;
    };
    set_elevation(std::numeric_limits<float>::quiet_NaN());
    const auto refused = lib_project::wire::save_project_file(path, envelope);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Can't write the project's model: cannot write NaN as a JSON number (after the key \"ms_elevation\")");
    set_elevation(0.0f);
    envelope.data.payload.settings.write()->style.destination_group_radius_top = INFINITY;
    EXPECT_EQ(lib_project::wire::save_project_file(path, envelope).error().message,
              "Can't write the project's settings: cannot write inf as a JSON number (after the key "
              "\"destination_group_radius_top\")");
    auto far_future = envelope.data.payload.meta;
    far_future.updated_on = lib_project::meta::DateTime{std::chrono::sys_days(std::chrono::year{10000} / 1 / 1), 0, 0};
    EXPECT_EQ(lib_project::wire::save_project_file(
                  path, lib_project::wire::latest_envelope(far_future, envelope.data.payload.model,
                                                           envelope.data.payload.settings))
                  .error()
                  .message,
              "Can't write the project's meta: the date-time can't be written as RFC 3339: its year 10000 lies "
              "outside 0 to 9999");
    EXPECT_EQ(file_text(path), first);
    EXPECT_EQ(lib_utils::test_help::names_in(dir.path()), std::vector<std::string>{"hall.ovx"});
}

// A save the file refuses names the file (its plain name) and the system's reason in
// words; the file on disk stays as it was.
TEST(FileProjectFile, ASaveTheFileRefusesNamesTheFileAndTheReason) {
    const lib_utils::test_help::TempDir dir;
    const ProjectEnvelope envelope = read(fixture(4));
    std::filesystem::create_directory(dir / "hall.ovx.d");
    {
        std::ofstream plain(dir / "plain");
        plain << "a file, not a folder";
    }
    std::filesystem::create_symlink("loop.ovx", dir / "loop.ovx");
    std::filesystem::create_symlink(dir / "missing" / "hall.ovx", dir / "lost.ovx");
    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing" / "hall.ovx", "Can't write the file hall.ovx: No such file or directory"},
        {dir / "plain" / "Übersicht.ovx", "Can't write the file Übersicht.ovx: Not a directory"},
        {dir / "hall.ovx.d", "Can't write the file hall.ovx.d: Is a directory"},
        // Links stay links: a loop, and a link into a folder that does not exist.
        {dir / "loop.ovx", "Can't write the file loop.ovx: Too many levels of symbolic links"},
        {dir / "lost.ovx", "Can't write the file lost.ovx: No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto refused = lib_project::wire::save_project_file(c.path, envelope);
        ASSERT_FALSE(refused) << c.path;
        EXPECT_EQ(refused.error().message, c.error);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop.ovx"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "lost.ovx"));
    // A full disk, as the file size limit makes it.
    const auto path = dir / "hall.ovx";
    ASSERT_TRUE(lib_project::wire::save_project_file(path, envelope));
    const std::string saved = file_text(path);
    {
        const lib_utils::test_help::FileSizeLimit full(1024);
        ASSERT_TRUE(full.applied());
        const auto refused = lib_project::wire::save_project_file(path, envelope);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "Can't write the file hall.ovx: File too large");
    }
    EXPECT_EQ(file_text(path), saved);
}

// A project larger than the pieces a save hands to the file is saved byte for byte as
// written whole; a value refused late in the text (the settings come last), after
// pieces went to the temporary file, leaves the saved file as it was and no temporary.
TEST(FileProjectFile, SavingALargeProjectInPiecesGivesTheWholeText) {
    const lib_utils::test_help::TempDir dir;
    const auto path = dir / "hospital.ovx";
    const auto envelope = lib_project::wire::latest_envelope(
        lib_project::meta::Meta::new_project(),
        lib_utils::Shared<lib_project::wire::Model>::make(bench_hospital::make_hospital_model(
            {.levels = 4, .points = 6'000, .segments = 8'000, .removed_points = 90, .signs = 200,
             .messages_per_face = 5, .destinations = 600, .groups = 60, .members_per_group = 6,
             .hierarchy_rows = 30, .seed = 3})),
        lib_utils::Shared<lib_project::wire::Settings>::make());
    const std::string whole = *lib_project::wire::write_project_file(envelope);
    ASSERT_GT(whole.size(), 3'000'000u);
    ASSERT_TRUE(lib_project::wire::save_project_file(path, envelope));
    EXPECT_TRUE(file_text(path) == whole);

    envelope.data.payload.settings.write()->style.destination_group_radius_top = INFINITY;
    const auto refused = lib_project::wire::save_project_file(path, envelope);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Can't write the project's settings: cannot write inf as a JSON number (after the key "
              "\"destination_group_radius_top\")");
    EXPECT_TRUE(file_text(path) == whole);
    EXPECT_EQ(lib_utils::test_help::names_in(dir.path()), std::vector<std::string>{"hospital.ovx"});
}

}  // namespace file_project_file_test
