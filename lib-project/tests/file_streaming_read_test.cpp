// Opening project files straight from their text (`read_project_file`) against reading
// them through the file's document (`json::parse`, then `json::read`): every fixture
// and large generated projects open to the same project, written again byte for byte;
// refused files give the same errors, at the same places.

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "../../bench/hospital_model.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_utils/json.hpp"

namespace file_streaming_read_test {

namespace json = lib_utils::json;
namespace wire = lib_project::wire;
using lib_project::wire::ProjectEnvelope;
using lib_utils::Result;

namespace {

std::string fixture(int version) {
    std::ifstream in(fmt::format("{}/version_{}.ovx", OVX_PROJECT_FILE_FIXTURES, version), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Result<ProjectEnvelope> through_document(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return std::unexpected(lib_utils::Error(document.error()));
    auto envelope = json::read<ProjectEnvelope>(*document);
    if (!envelope) return std::unexpected(lib_utils::Error(envelope.error()));
    return std::move(*envelope);
}

// What opening gave: the project written again under its own label, or the error.
std::string outcome(const Result<ProjectEnvelope>& opened) {
    if (!opened) return "error: " + opened.error().message;
    auto text = wire::write_project_file(*opened);
    return text ? *text : "unwritable: " + text.error().message;
}

// Both readers give the same outcome; returns it.
std::string same_outcome(const std::string& text) {
    const std::string streamed = outcome(wire::read_project_file(text));
    const std::string documented = outcome(through_document(text));
    EXPECT_TRUE(streamed == documented) << "streamed: " << streamed.substr(0, 300)
                                        << "\ndocument: " << documented.substr(0, 300);
    return streamed;
}

std::string generated_project(const bench_hospital::HospitalOptions& options) {
    const auto envelope = wire::latest_envelope(
        lib_project::meta::Meta::new_project(),
        lib_utils::Shared<wire::Model>::make(bench_hospital::make_hospital_model(options)),
        lib_utils::Shared<wire::Settings>::make());
    return *wire::write_project_file(envelope);
}

// The newest fixture with one stretch of text replaced.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    const auto at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

}  // namespace

TEST(FileStreamingRead, EveryFixtureOpensAsThroughItsDocument) {
    const std::string newest = fixture(4);
    ASSERT_FALSE(newest.empty()) << "fixtures not found";
    for (int v = 1; v <= 4; ++v) {
        const std::string text = fixture(v);
        const std::string opened = same_outcome(text);
        EXPECT_EQ(opened.substr(0, 6), "{\"sche") << opened;
        // Under the newest label, every version is the newest fixture byte for byte.
        const auto envelope = *wire::read_project_file(text);
        const auto& payload = envelope.data.payload;
        EXPECT_EQ(*wire::write_project_file(wire::latest_envelope(payload.meta, payload.model, payload.settings)),
                  newest)
            << "version " << v;
    }
    EXPECT_EQ(same_outcome(newest), newest);
}

TEST(FileStreamingRead, LargeGeneratedProjectsOpenAndSaveByteForByte) {
    const bench_hospital::HospitalOptions shapes[] = {
        {.levels = 4, .points = 3'000, .segments = 4'200, .removed_points = 90, .signs = 120, .messages_per_face = 5,
         .destinations = 600, .groups = 60, .members_per_group = 6, .hierarchy_rows = 30, .seed = 3},
        {.levels = 7, .points = 6'000, .segments = 7'000, .removed_points = 400, .signs = 200, .messages_per_face = 3,
         .destinations = 900, .groups = 120, .members_per_group = 4, .hierarchy_rows = 80, .seed = 19},
    };
    for (const auto& shape : shapes) {
        const std::string text = generated_project(shape);
        ASSERT_GT(text.size(), 1'000'000u);
        EXPECT_TRUE(same_outcome(text) == text) << "seed " << shape.seed;
        // The members of every record in another order, unknown members among them:
        // the same project.
        const std::string reordered =
            edited(edited(text, R"({"schema":"co.qeldr.ovx.project","data":{"v":"4","payload":)", R"({"data":{"x":[{}],"payload":)"),
                   R"("settings":)", R"("unknown":{"nested":[1,2,{"a":null}]},"settings":)");
        const std::size_t end = reordered.rfind('}');
        const std::string moved = reordered.substr(0, end - 1) + R"(,"v":"4"},"schema":"co.qeldr.ovx.project"})";
        EXPECT_TRUE(same_outcome(moved) == text) << "seed " << shape.seed;
    }
}

TEST(FileStreamingRead, RefusedFilesGiveTheirErrors) {
    const std::string newest = fixture(4);
    const std::string project = generated_project({.levels = 2, .points = 200, .segments = 260, .removed_points = 12,
                                                   .signs = 12, .messages_per_face = 3, .destinations = 40,
                                                   .groups = 6, .members_per_group = 3, .hierarchy_rows = 4,
                                                   .seed = 5});
    // Stretches of the generated project: its first sign message (key and value) and
    // its first destination's key.
    const auto document = *json::parse(project);
    const json::Member& first_message =
        document.find("data")->find("payload")->find("model")->find("sign_messages")->members()[0];
    const std::string message = std::string(first_message.key);
    const std::string message_member = "\"" + message + "\":" + *json::to_text(first_message.value);
    const std::string destination = std::string(
        document.find("data")->find("payload")->find("model")->find("destination_dictionary")->find("destinations")
            ->members()[0].key);
    // The label after the payload, the payload's metadata unreadable.
    const auto label_last = [&](const std::string& label) {
        std::string text = edited(edited(newest, R"("v":"4",)", ""), R"("created_on":"2024-03-01T08:30:00+02:00")",
                                  R"("created_on":"March")");
        return text.substr(0, text.size() - 2) + R"(,"v":")" + label + R"("}})";
    };
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        // The envelope and the versioned payload.
        {edited(newest, R"("v":"4")", R"("v":"7")"),
         "unknown variant `7`, expected one of `1`, `2`, `3`, `4` at line 1 column 48"},
        {edited(newest, R"("v":"4","payload":{)", R"("payload":{"meta":null,)"),
         "missing field `v` at line 1 column 41"},
        // The label's fault comes before the payload's, wherever the label stands.
        {label_last("9"), "unknown variant `9`, expected one of `1`, `2`, `3`, `4` at line 1 column 5590"},
        {label_last("4"), "invalid value: string \"March\", expected an RFC 3339 date-time at line 1 column 80"},
        {edited(newest, R"("v":"4")", R"("v":"4","payload":1)"), "duplicate field `payload` at line 1 column 70"},
        // The path graph.
        {edited(newest, R"("edges":[[0,1,)", R"("edges":[[0,5,)"),
         "invalid value: node index `5` does not exist in graph with node bound 2 at line 1 column 3593"},
        {edited(newest, R"("edges":[[0,1,)", R"("edges":[[1,1,)"),
         "invalid value: edge index `0` joins node index `1` to itself at line 1 column 3593"},
        {edited(newest, R"("node_holes":[])", R"("node_holes":[0])"),
         "invalid value: node index `0` does not exist in graph with node bound 3 at line 1 column 3594"},
        {edited(newest, R"("node_holes":[])", R"("node_holes":[3])"),
         "invalid value: node hole `3` is not allowed. at line 1 column 3552"},
        {edited(newest, R"("edge_property":"undirected")", R"("edge_property":"directed")"),
         "graph edge property mismatch, expected undirected, found directed at line 1 column 3580"},
        {edited(newest, R"("node_holes":[],)", R"("node_holes":[],"nodes":[],)"),
         "duplicate field `nodes` at line 1 column 3561"},
        {edited(newest, R"("edges":[[0,1,{"id")", R"("edges":[[0,1,{"x":0},{"id")"),
         "invalid length 4, expected fewer elements in array at line 1 column 3593"},
        {edited(newest, R"("edges":[[0,1,{)",
                R"("edges":[null,[1,0,{"id":"50534944-0000-4001-8000-000000000009","length":1.0,"idx":0}],[0,1,{)"),
         "invalid value: edge index `2` joins node index `0` and node index `1` already joined by edge index `1` at "
         "line 1 column 3671"},
        // Sign messages: a key given twice (its own fault), a float out of range (its own
        // fault), any other fault in the map (neither of the map's forms reads it). Columns in
        // the generated project are counted from it: its creation time varies in length.
        {edited(project, "\"sign_messages\":{", "\"sign_messages\":{" + message_member + ","),
         "duplicate key `" + message + "` in `sign_messages` at line 1 column " +
             std::to_string(project.find("\"sign_messages\":{") + 17 + message_member.size() + 1 + 38)},
        {edited(project, "\"" + message + "\":{\"", "\"" + message + "\":{\"Other\":null,\""),
         "data did not match any variant of untagged enum SignMsgRepr at line 1 column " +
             std::to_string(project.find("\"" + message + "\":{\""))},
        // The dictionary (the fault's column is the one just past the edited id's closing quote).
        {edited(project, "\"destinations\":{\"" + destination + "\":{\"id\":\"",
                "\"destinations\":{\"" + destination + "\":{\"id\":\"0"),
         "UUID parsing failed: invalid UUID length 37: expected the hyphenated form (36 characters), 32 hexadecimal "
         "digits, the braced form or the urn:uuid: form at line 1 column " +
             std::to_string(project.find("\"destinations\":{\"" + destination + "\":{\"id\":\"") + 16 +
                            destination.size() + 9 + 37 + 2)},
        // Syntax comes first, wherever it is.
        {edited(newest, R"("v":"4")", R"("v":4)").substr(0, newest.size() - 3),
         "EOF while parsing an object at line 1 column 5609"},
        {newest + ",", "trailing characters at line 1 column 5613"},
    };
    for (const auto& c : cases) {
        const std::string streamed = same_outcome(c.text);
        EXPECT_EQ(streamed, "error: " + c.error) << c.text.substr(0, 200);
    }
}

TEST(FileStreamingRead, EditedFilesOpenAsThroughTheirDocument) {
    // Random edits of every fixture and of a generated project: deleted, inserted and
    // replaced characters, and stretches copied elsewhere (repeated members, misplaced
    // values); both readers give the same project or the same error.
    std::string texts[] = {fixture(1), fixture(2), fixture(3), fixture(4),
                           generated_project({.levels = 2, .points = 200, .segments = 260, .removed_points = 12,
                                              .signs = 8, .messages_per_face = 2, .destinations = 20, .groups = 4,
                                              .members_per_group = 3, .hierarchy_rows = 3, .seed = 9})};
    std::mt19937 rng(771);
    const std::string alphabet = "{}[]\":,0123456789-.eE tfnul\\ax";
    for (const std::string& text : texts) {
        for (int round = 0; round < 300; ++round) {
            std::string edited_text = text;
            const std::size_t at = rng() % edited_text.size();
            switch (rng() % 4) {
            case 0: edited_text.erase(at, 1 + rng() % 3); break;
            case 1: edited_text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 2: edited_text[at] = alphabet[rng() % alphabet.size()]; break;
            default: {
                const std::size_t from = rng() % edited_text.size();
                const std::size_t length = std::min<std::size_t>(1 + rng() % 40, edited_text.size() - from);
                edited_text.insert(at, edited_text.substr(from, length));
                break;
            }
            }
            (void)same_outcome(edited_text);
            if (HasFailure()) return;
        }
    }
}

}  // namespace file_streaming_read_test
