// The message schedule CSV: literal bytes of both dialects over a small signed model.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_gui/views/face_order.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_settings/user.hpp"
#include "sign_messages_fixture.hpp"

namespace message_schedule_csv_test {

namespace {

using namespace sign_messages_fixture;
namespace csv = lib_gui::reports;

std::string text_of(const lib_utils::Result<lib_utils::Bytes>& bytes) {
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string{};
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Three signs: a one-sided direction sign with two manual messages (one with a quote
// and the delimiter in its text), a fingerpost with one message on its 90° face, an
// identification sign whose message's destination has no main message, and a hidden
// message that must not appear.
struct Schedule : SignedModel {
    SignKey direction_sign = sign(at, single);
    SignKey post = sign(at, fingerpost);
    SignKey id_sign = sign(at, identification);
    lib_settings::user::UserSettings settings;

    Schedule() {
        manual({direction_sign, 0}, destination("Reception", "Main building"), Direction::Left);
        manual({direction_sign, 0}, destination("Say \"hi\", now"), Direction::TurnAroundClockwise);
        manual({direction_sign, 0}, destination("Hidden"), Direction::Right, 0.0f, false);
        manual({post, 2}, destination("Wards"), Direction::Right);
        identification_message({id_sign, 0}, target(5.0f, destination("", "Floor 2", "West")));
    }
};

const std::string kCompatibleBody =
    "\"Sign ID\",\"Category\",\"Side\",\"Order\",\"Direction\",\"msg\",\"msg_1\",\"msg_2\"\n"
    "\"D01-L0.01\",\"Direction\",\"\",\"1\",\"Left\",\"Reception\",\"Main building\",\"\"\n"
    "\"D01-L0.01\",\"Direction\",\"\",\"2\",\"UTurnCW\",\"Say \"\"hi\"\", now\",\"\",\"\"\n"
    "\"D04-L0.01\",\"Direction\",\"90°\",\"1\",\"\",\"Wards\",\"\",\"\"\n"
    "\"I01-L0.01\",\"Identification\",\"\",\"1\",\"\",\"Unknown target point\",\"Floor 2\",\"West\"\n";

TEST(MessageScheduleCsv, CompatibleDialectIsByteExact) {
    Schedule s;
    EXPECT_EQ(text_of(csv::message_schedule_csv(s.model, s.settings, std::nullopt, nullptr, std::nullopt)),
              std::string(kBom) + kCompatibleBody);
}

TEST(MessageScheduleCsv, LocalisedDialectUsesTheCatalogueAndUnknownTarget) {
    Schedule s;
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto report = *catalogues.report_with_locale("en-GB", "en-GB");
    s.settings.csv_include_utf8_bom = false;
    EXPECT_EQ(text_of(csv::message_schedule_csv(s.model, s.settings, std::nullopt, &report, std::nullopt)),
              "\"Sign ID\",\"Category\",\"Side\",\"Order\",\"Direction\",\"Main message\",\"Message 1\",\"Message 2\"\n"
              "\"D01-L0.01\",\"Direction\",\"\",\"1\",\"Left\",\"Reception\",\"Main building\",\"\"\n"
              "\"D01-L0.01\",\"Direction\",\"\",\"2\",\"U-turn (clockwise)\",\"Say \"\"hi\"\", now\",\"\",\"\"\n"
              "\"D04-L0.01\",\"Direction\",\"90°\",\"1\",\"\",\"Wards\",\"\",\"\"\n"
              "\"I01-L0.01\",\"Identification\",\"\",\"1\",\"\",\"Unknown target point\",\"Floor 2\",\"West\"\n");
}

// The byte-order mark comes with the setting, and never with a delimiter override.
TEST(MessageScheduleCsv, ByteOrderMarkOnlyWithoutDelimiterOverride) {
    struct Case {
        bool bom_setting;
        std::optional<char> override_delimiter;
        bool expect_bom;
    };
    for (const Case c : {Case{true, std::nullopt, true}, Case{false, std::nullopt, false}, Case{true, '\t', false},
                         Case{false, '\t', false}}) {
        Schedule s;
        s.settings.csv_include_utf8_bom = c.bom_setting;
        const auto text = text_of(csv::export_for_sign(s.model, s.settings, s.direction_sign, c.override_delimiter));
        EXPECT_EQ(text.starts_with(kBom), c.expect_bom) << c.bom_setting << " " << c.override_delimiter.has_value();
        if (c.override_delimiter) {
            EXPECT_TRUE(text.starts_with("\"Sign ID\"\t\"Category\"\t")) << text;
        }
    }
}

TEST(MessageScheduleCsv, DelimiterFromSettings) {
    Schedule s;
    s.settings.csv_delimiter = ';';
    s.settings.csv_include_utf8_bom = false;
    EXPECT_EQ(text_of(csv::export_for_sign(s.model, s.settings, s.post, std::nullopt)),
              "\"Sign ID\";\"Category\";\"Side\";\"Order\";\"Direction\";\"msg\";\"msg_1\";\"msg_2\"\n"
              "\"D04-L0.01\";\"Direction\";\"90°\";\"1\";\"\";\"Wards\";\"\";\"\"\n");
}

// No face on the given levels: the header alone (with the mark when it is on).
TEST(MessageScheduleCsv, EmptyLevelListGivesHeaderOnly) {
    Schedule s;
    const std::vector<lib_model::LevelKey> none;
    const std::vector<lib_model::LevelKey> upper_only{s.upper};
    const std::vector<lib_model::LevelKey> ground_only{s.ground};
    const std::string header = "\"Sign ID\",\"Category\",\"Side\",\"Order\",\"Direction\",\"msg\",\"msg_1\",\"msg_2\"\n";
    EXPECT_EQ(text_of(csv::message_schedule_csv(s.model, s.settings, none, nullptr, std::nullopt)),
              std::string(kBom) + header);
    EXPECT_EQ(text_of(csv::message_schedule_csv(s.model, s.settings, upper_only, nullptr, std::nullopt)),
              std::string(kBom) + header);
    EXPECT_EQ(text_of(csv::message_schedule_csv(s.model, s.settings, ground_only, nullptr, std::nullopt)),
              std::string(kBom) + kCompatibleBody);
}

TEST(MessageScheduleCsv, ExportForSignRefusesMissingSignOrType) {
    Schedule s;
    auto missing = csv::export_for_sign(s.model, s.settings, SignKey::new_v4(), std::nullopt);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "Sign not found");
    s.model.sign_types.remove(s.single);
    auto untyped = csv::export_for_sign(s.model, s.settings, s.direction_sign, std::nullopt);
    ASSERT_FALSE(untyped.has_value());
    EXPECT_EQ(untyped.error().message, "Sign type not found");
}

// A non-fingerpost face without shown messages still has a row (no records); a
// fingerpost face without one has none.
TEST(MessageScheduleCsv, RowsOfFacesWithoutShownMessages) {
    Schedule s;
    const auto rows = [&](SignFaceRef face) { return csv::export_for_signfaces(s.model, {face}); };
    EXPECT_EQ(rows({s.direction_sign, 0}).size(), 1u);
    const SignKey empty_single = s.sign(s.at, s.single);
    const auto row = rows({empty_single, 0});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_TRUE(row[0].messages.empty());
    EXPECT_TRUE(rows({s.post, 0}).empty());
    EXPECT_EQ(rows({s.post, 2}).size(), 1u);
    EXPECT_TRUE(rows({SignKey::new_v4(), 0}).empty());
}

// Many faces are ordered a batch at a time: the rows of a long face list (faces
// repeated, missing and empty ones among them, across several batches) are each
// face's own row, in the list's order.
TEST(MessageScheduleCsv, RowsOfALongFaceListAreEachFacesOwnRow) {
    Schedule s;
    const SignKey empty_single = s.sign(s.at, s.single);
    const std::vector<SignFaceRef> some = {{s.direction_sign, 0}, {s.post, 2}, {s.post, 0}, {s.id_sign, 0},
                                           {empty_single, 0},     {SignKey::new_v4(), 0}};
    std::vector<SignFaceRef> faces;
    for (std::size_t i = 0; i < 1'300; ++i) faces.push_back(some[(i * 7 + i / 5) % some.size()]);
    std::vector<csv::CsvRow> expected;
    for (const auto& face : faces) {
        for (auto& row : csv::export_for_signfaces(s.model, {face})) expected.push_back(std::move(row));
    }
    ASSERT_GT(expected.size(), 800u);
    EXPECT_EQ(csv::export_for_signfaces(s.model, faces), expected);
}

TEST(MessageScheduleCsv, VisibleMessagesAndFileName) {
    Schedule s;
    EXPECT_TRUE(csv::sign_has_visible_messages(s.model, s.direction_sign));
    EXPECT_FALSE(csv::sign_has_visible_messages(s.model, s.sign(s.at, s.double_sided)));
    EXPECT_FALSE(csv::sign_has_visible_messages(s.model, SignKey::new_v4()));
    EXPECT_EQ(csv::csv_file_name(s.model, s.settings), "ovx-project-msg-schedule.csv");
    s.model.file_path = "/tmp/projects/Hospital.ovx";
    EXPECT_EQ(csv::csv_file_name(s.model, s.settings), "Hospital-msg-schedule.csv");
}

// Rows are ordered by category, display code and face key as bytes, stably: a code
// ending in 10 before one ending in 9, and faces with equal keys keep their order.
TEST(MessageScheduleCsv, RowOrderComparesBytes) {
    auto row = [](std::string category, std::string sign_id, std::string key, std::string msg) {
        csv::CsvRow r;
        r.category = std::move(category);
        r.sign_id = std::move(sign_id);
        r.face_sort_key = std::move(key);
        csv::CsvMessageData data;
        data.msg = std::move(msg);
        r.messages.push_back(std::move(data));
        return r;
    };
    lib_settings::user::UserSettings settings;
    settings.csv_include_utf8_bom = false;
    std::vector<csv::CsvRow> rows{row("Navigation", "N01-L0.01", "", "n"), row("Direction", "D01-L0.9", "", "nine"),
                                  row("Direction", "D01-L0.10", "B", "ten-b"), row("Direction", "D01-L0.10", "A", "ten-a"),
                                  row("Direction", "D01-L0.10", "A", "ten-a2"), row("Identification", "I01-L0.01", "", "i")};
    const auto text = text_of(csv::write_csv_buffer_with_context(settings, rows, '|', nullptr));
    std::vector<std::string> messages;
    std::size_t start = text.find('\n') + 1;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const auto line = text.substr(start, end - start);
        std::size_t field_start = 0;
        for (int field = 0; field < 5; ++field) field_start = line.find('|', field_start) + 1;
        const auto field_end = line.find('|', field_start);
        messages.push_back(line.substr(field_start + 1, field_end - field_start - 2));
        start = end + 1;
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"ten-a", "ten-a2", "ten-b", "nine", "i", "n"}));
}

// The schedule written a part at a time (as the report bundle writes it into its
// entry) holds the same bytes as the schedule made whole, in every dialect, byte-order
// mark and delimiter setting and for every level choice; a schedule of many faces (more
// than one ordering batch, more text than one part) is handed over in several parts.
TEST(MessageScheduleCsv, WrittenInPartsSameBytesAsMadeWhole) {
    Schedule s;
    // Many more faces, in an order their keys do not follow, some without messages.
    for (int i = 0; i < 700; ++i) {
        const SignKey more = s.sign(s.at, i % 3 == 0 ? s.identification : s.single);
        if (i % 7 == 3) continue;
        const std::string text = "Ward " + std::to_string((i * 389) % 701) + std::string(90, 'x') + "\"q\"";
        s.manual({more, 0}, s.destination(text, i % 2 ? "East wing" : ""), Direction::Right);
        s.manual({more, 0}, s.destination("Exit " + std::to_string(i)), std::nullopt);
    }
    // Faces of one sign are ordered by their own keys: double-sided signs and a
    // fingerpost with messages on several faces.
    for (int i = 0; i < 20; ++i) {
        const SignKey two = s.sign(s.at, s.double_sided);
        s.manual({two, 1}, s.destination("Back " + std::to_string(i)), Direction::Left);
        s.manual({two, 0}, s.destination("Front " + std::to_string(i)), Direction::Forward);
    }
    for (const std::uint64_t face : {5u, 0u, 2u, 7u}) {
        s.manual({s.post, static_cast<std::uint8_t>(face)}, s.destination("Sector " + std::to_string(face)),
                 Direction::Right);
    }
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto report = *catalogues.report_with_locale("en-GB", "en-GB");
    using Levels = std::optional<std::vector<lib_model::LevelKey>>;
    const std::vector<Levels> level_choices{std::nullopt, std::vector<lib_model::LevelKey>{},
                                            std::vector{s.ground}, std::vector{s.upper}};
    for (const bool localised : {false, true}) {
        for (const bool bom : {true, false}) {
            for (const std::optional<char> delimiter : {std::optional<char>{}, std::optional<char>{';'}}) {
                for (std::size_t l = 0; l < level_choices.size(); ++l) {
                    SCOPED_TRACE(testing::Message() << "localised " << localised << ", mark " << bom << ", delimiter "
                                                    << delimiter.has_value() << ", levels " << l);
                    s.settings.csv_include_utf8_bom = bom;
                    const auto* context = localised ? &report : nullptr;
                    const auto whole =
                        csv::message_schedule_csv(s.model, s.settings, level_choices[l], context, delimiter);
                    ASSERT_TRUE(whole.has_value());
                    lib_utils::Bytes parts;
                    int handed = 0;
                    const auto written = csv::write_message_schedule_csv(
                        s.model, s.settings, level_choices[l], context, delimiter,
                        [&](std::span<const std::uint8_t> text) {
                            parts.insert(parts.end(), text.begin(), text.end());
                            ++handed;
                            return lib_utils::ok();
                        });
                    ASSERT_TRUE(written.has_value()) << written.error().message;
                    EXPECT_TRUE(parts == *whole) << std::string(parts.begin(), parts.end()).substr(0, 400);
                    if (l != 3 && l != 1) {
                        EXPECT_GT(whole->size(), 64u << 10);
                        EXPECT_GT(handed, 1);
                    }
                }
            }
        }
    }
}

// A part the receiver refuses ends the writing with its failure.
TEST(MessageScheduleCsv, WritingInPartsStopsAtTheReceiversFailure) {
    Schedule s;
    int handed = 0;
    const auto written = csv::write_message_schedule_csv(s.model, s.settings, std::nullopt, nullptr, std::nullopt,
                                                         [&](std::span<const std::uint8_t>) -> lib_utils::Status {
                                                             ++handed;
                                                             return lib_utils::fail("No space left on device");
                                                         });
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "No space left on device");
    EXPECT_EQ(handed, 1);
}

}  // namespace

}  // namespace message_schedule_csv_test
