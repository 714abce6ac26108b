/*
 * Builds a message schedule as CSV, with one record per message of a sign face, sorted by
 * category, sign code and face. One path makes all the rows in memory, sorts an index over them
 * and returns the bytes; the other sorts light face handles, builds rows a small batch at a time
 * and passes the text to a sink in parts. Both make rows with the same helper, which looks up each
 * message's texts, and write them through the same record writer, so they share columns and
 * dialect. Without a report context the headers and terms are fixed English; with one they are
 * looked up in its language. The header must be written before the first row.
 */
#include "lib_gui/reports/message_schedule_csv.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "lib_gui/views/face_order.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_settings/user.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::reports {

namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::sign_messages::message_schedule_csv";

using lib_model::SignFaceRef;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::model::Model;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::enums::SignCategory;
namespace sign_msg = lib_model::sign_msg;

// `compatible` is written as it stands when there is no report context; `id` is looked up in the
// context when there is one.
struct DirectionName {
    std::string_view compatible;
    lib_i18n::MessageId id;
};

// In the order of `Direction`'s values.
constexpr std::array<DirectionName, 14> kDirectionNames{{
    {"Forward", "direction-forward"},
    {"Left", "direction-left"},
    {"Right", "direction-right"},
    {"UpLeft", "direction-up-left"},
    {"UpRight", "direction-up-right"},
    {"DownLeft", "direction-down-left"},
    {"DownRight", "direction-down-right"},
    {"Backward", "direction-backward"},
    {"ForwardThenRight", "direction-forward-then-right"},
    {"ForwardThenLeft", "direction-forward-then-left"},
    {"RightThenForward", "direction-right-then-forward"},
    {"LeftThenForward", "direction-left-then-forward"},
    {"UTurnCW", "direction-turn-clockwise"},
    {"UTurnCCW", "direction-turn-anticlockwise"},
}};

// A column's index is the same here, in `kLocalisedHeader` and in `ScheduleRecords::fields`, so a
// column added or moved in one must change in all three.
constexpr std::array<std::string_view, 8> kCompatibleHeader{"Sign ID", "Category", "Side",  "Order",
                                                            "Direction", "msg",   "msg_1", "msg_2"};
constexpr std::array<lib_i18n::MessageId, 8> kLocalisedHeader{
    "schedule-column-sign",      "boq-column-category", "schedule-column-side",      "schedule-column-order",
    "schedule-column-direction", "schedule-column-message", "schedule-column-message-1", "schedule-column-message-2"};

// An absent atom and an atom without a main message both give an empty text, so the column is
// still written, only blank.
std::string atom_text(const std::optional<MessageAtom>& atom) {
    if (!atom) return {};
    return atom->main_message().value_or(std::string{});
}

// The three texts of the destination or group the message shows, when it shows one.
struct NodeTexts {
    std::string msg, msg_1, msg_2;
};

// Serves destinations and groups alike, as both have these three members; `msg` is always present
// on the node while the other two are optional.
template <class Node>
NodeTexts node_texts(const Node& node) {
    return {node.msg.main_message().value_or(std::string{}), atom_text(node.msg_1), atom_text(node.msg_2)};
}

// Gives nothing when the reference does not resolve, which lets `message_node_texts` go on to the
// message's target point.
std::optional<NodeTexts> node_texts_for(const Model& model, const DestinationNodeRef& ref) {
    const auto& dictionary = model.destination_dictionary;
    if (!dictionary.node_exists(ref)) return std::nullopt;
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        if (const auto* record = dictionary.find_destination(destination->id)) return node_texts(*record);
    } else if (const auto* group = ref.get_if<DestinationNodeRef::Group>()) {
        if (const auto* record = dictionary.find_group(group->id)) return node_texts(*record);
    }
    return std::nullopt;
}

// Follows path point, then its destination id, then the dictionary record; a break at any step
// gives nothing, and the caller falls back to the display text.
std::optional<NodeTexts> target_texts(const Model& model, const lib_model::PathPointId& target) {
    auto point = model.pathpoint_by_id(target);
    if (!point || !(*point)->destination_id) return std::nullopt;
    const auto* destination = model.destination_dictionary.find_destination(*(*point)->destination_id);
    if (destination == nullptr) return std::nullopt;
    return node_texts(*destination);
}

// Collects up to two sources from whichever kind of message this is, then tries them in a fixed
// order: the node chosen for display first, the target point's destination second.
std::optional<NodeTexts> message_node_texts(const Model& model, const sign_msg::SignMsgType& message) {
    std::optional<DestinationNodeRef> display_ref;
    std::optional<lib_model::PathPointId> target;
    std::visit(lib_utils::overloaded{
                   [&](const sign_msg::SignMsgDirAuto& m) {
                       display_ref = m.destination_display_ref;
                       target = m.target_point;
                   },
                   [&](const sign_msg::SignMsgNavAuto& m) {
                       display_ref = m.destination_display_ref;
                       target = m.target_point;
                   },
                   [&](const sign_msg::SignMsgIdAuto& m) { target = m.target_point; },
                   [&](const sign_msg::SignMsgManual& m) {
                       display_ref = m.source;
                       target = m.target_point;
                   },
               },
               message.kind);
    // A display reference that fails to resolve does not end the search: control falls through to
    // the target below.
    if (display_ref) {
        if (auto texts = node_texts_for(model, *display_ref)) return texts;
    }
    if (target) return target_texts(model, *target);
    return std::nullopt;
}

// A sign's level is that of its decision point, so a sign whose point cannot be found has no
// level.
std::optional<lib_model::LevelKey> sign_level(const Model& model, const lib_model::SignKey& sign) {
    const auto* record = model.signs.get(sign);
    if (record == nullptr) return std::nullopt;
    auto point = model.pathpoint_by_id(record->decision_point);
    if (!point) return std::nullopt;
    return (*point)->level_key;
}

lib_utils::Error from_i18n(const lib_i18n::Error& error) { return error.to_error(); }

// The bytes one field takes, quoted, with each quote inside it written twice.
std::size_t schedule_quoted_field_bytes(std::string_view field) {
    // The three bytes A"1 take 3 + 2 + 1 = 6: the text, the two enclosing quotes and one more for
    // the doubled quote.
    return field.size() + 2 + static_cast<std::size_t>(std::ranges::count(field, '"'));
}

// At least the bytes the records of one row take with the compatible texts (their
// longest direction name, every quote inside a field written twice).
std::size_t schedule_row_bytes_hint(const CsvRow& row) {
    constexpr std::size_t kScheduleRecordFrame = 7 + 1;    // delimiters and the record end
    constexpr std::size_t kScheduleLongestDirection = 16;  // "ForwardThenRight"
    // These three fields are the same in each record of the row, so they are measured once and
    // added per message.
    const std::size_t face = schedule_quoted_field_bytes(row.sign_id) + schedule_quoted_field_bytes(row.category) +
                             schedule_quoted_field_bytes(row.side);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < row.messages.size(); ++i) {
        const CsvMessageData& message = row.messages[i];
        // For sign "A1", category "Direction", side "A", the face part is 4 + 11 + 3 = 18. A first
        // message "Ward 3" with no further texts then adds 8 + 18 + 1 + 2 + 16 + 2 + 8 + 2 + 2 =
        // 59 bytes.
        bytes += kScheduleRecordFrame + face + fmt::formatted_size("{}", i + 1) + 2 + kScheduleLongestDirection + 2 +
                 schedule_quoted_field_bytes(message.msg) + schedule_quoted_field_bytes(message.msg_1) +
                 schedule_quoted_field_bytes(message.msg_2);
    }
    return bytes;
}

// Room for the text, made ahead of the rows in steps of an eighth of the whole (from
// the rows' hints, plus an eighth for localised texts): each row is let go once
// written, so the text grows while the rows shrink. Room for the whole text at the
// start would be held beside all the rows; growth by doubling would leave up to
// twice the text's size.
class ScheduleTextRoom {
public:
    // Reads the rows' texts, so it must run before any row is cleared. With hints of 80,896 bytes
    // the total is 81,920, plus an eighth makes 92,160, and the step is 11,520.
    explicit ScheduleTextRoom(const std::vector<CsvRow>& rows) {
        for (const CsvRow& row : rows) total_ += schedule_row_bytes_hint(row);
        total_ += total_ / 8;
        // The floor of 4096 keeps a small schedule from reserving again for nearly every row.
        step_ = std::max<std::size_t>(total_ / 8, 4096);
    }
    // Before `row` is written.
    void make_room(lib_utils::csv::ByteWriter& writer, const CsvRow& row) {
        // Counts hints, not the writer's real size, so each row must be passed once, with its
        // texts still in place, for the sum to match the constructor's.
        written_ += schedule_row_bytes_hint(row);
        if (written_ <= reserved_) return;
        // Reserves one step beyond what this row needs, so the following rows mostly return early.
        // Continuing the constructor's numbers, a first row of 500 gives 1,524 + 11,520 = 13,044
        // bytes; the cap stops the last steps from passing the total.
        reserved_ = std::min(total_, written_ + step_);
        writer.reserve(reserved_);
    }

private:
    std::size_t total_ = 1024;    // the byte-order mark and the header
    std::size_t step_ = 0;
    std::size_t written_ = 1024;
    std::size_t reserved_ = 0;
};

}  // namespace

// Texts come from the dictionary when the message leads to a node there, and otherwise from the
// model's display text, which then fills `msg` alone.
CsvMessageData build_csv_message_data(const Model& model, const sign_msg::SignMsgType& message) {
    CsvMessageData data;
    if (auto texts = message_node_texts(model, message)) {
        data.msg = std::move(texts->msg);
        data.msg_1 = std::move(texts->msg_1);
        data.msg_2 = std::move(texts->msg_2);
        // A node may have further texts but no main one; `msg` then takes the display text while
        // `msg_1` and `msg_2` keep the node's.
        if (data.msg.empty()) data.msg = model.sign_message_display_text(message);
    } else {
        data.msg = model.sign_message_display_text(message);
    }
    // Set apart from the texts: a message can have a text in `msg` and still be flagged. The
    // record writer decides whether the flag replaces that text.
    data.missing_target = !model.sign_message_content(message).has_value();
    // Only these two kinds carry a direction; for the others the field is left unset and the
    // column comes out blank.
    if (const auto* dir = message.get_if<sign_msg::SignMsgDirAuto>()) {
        data.direction = dir->direction;
    } else if (const auto* manual = message.get_if<sign_msg::SignMsgManual>()) {
        data.direction = manual->direction;
    }
    return data;
}

namespace {

// How many faces are ordered together: their messages share one pass over the
// dictionary's membership rows, and the ordered messages held at once stay small.
constexpr std::size_t kCsvOrderingBatch = 512;

// A face's row from its ordered messages.
std::optional<CsvRow> build_csv_row_from_order(
    const Model& model, const SignFaceRef& face,
    const lib_utils::Result<lib_model::model::ordered_messages::OrderedSignMessages>& ordered) {
    // A face whose sign or sign type is gone gives no row rather than an error, so the rest of the
    // schedule is still made.
    const auto* sign = model.signs.get(face.sign);
    if (sign == nullptr) return std::nullopt;
    const auto* type = model.sign_types.get(sign->id.stk);
    if (type == nullptr) return std::nullopt;
    CsvRow row;
    row.is_fingerpost = type->face_configuration == FaceConfiguration::FingerPost;
    // A failed ordering costs only this face: it is logged and left out, and callers carry on with
    // the next one.
    if (!ordered) {
        OVX_WARN("Unable to order CSV message rows: {}", ordered.error().message);
        return std::nullopt;
    }
    // The face's messages in key order: each ordered message is found among them.
    const auto entries = model.sign_messages.entries_for_face(face);
    row.messages.reserve(ordered->messages.size());
    for (const auto& entry : ordered->messages) {
        // The binary search relies on `entries` being sorted by the same `SignMsgKeyOrder`. It
        // stops at the first key not less than the one sought, hence the equality test; a key that
        // is not there is skipped.
        const auto found = std::ranges::lower_bound(entries, entry.sign_msg_key, sign_msg::SignMsgKeyOrder{},
                                                    &sign_msg::SignMsgMap::Entry::key);
        if (found != entries.end() && found->key == entry.sign_msg_key) {
            row.messages.push_back(build_csv_message_data(model, *found->message));
        }
    }
    // Only an empty fingerpost face is dropped. Other faces keep a row without messages, which
    // callers of the export functions see but which writes no records.
    if (row.is_fingerpost && row.messages.empty()) return std::nullopt;
    row.side = type->face_suffix(face.face_idx);
    row.sign_id = model.sign_display_code(face.sign).value_or(std::string{});
    row.category = std::string(lib_model::sign::sign_type::enums::display_text(sign->id.category));
    // Uses `row.side`, so the side must be set before this line.
    row.face_sort_key = views::sign_face_sort_key(*type, face.face_idx, row.side);
    return row;
}

// The rows of `faces`, in their order, ordered a batch of faces at a time.
std::vector<CsvRow> csv_rows_for_faces(const Model& model, std::span<const SignFaceRef> faces) {
    // May end up shorter than `faces`, since faces that give no row are left out; a row's index is
    // therefore not its face's index.
    std::vector<CsvRow> rows;
    rows.reserve(faces.size());
    for (std::size_t start = 0; start < faces.size(); start += kCsvOrderingBatch) {
        // The last batch takes what is left: 1,000 faces make batches of 512 and 488. Without the
        // minimum, `subspan` would reach past the end.
        const auto batch = faces.subspan(start, std::min(kCsvOrderingBatch, faces.size() - start));
        const auto ordered = lib_model::model::ordered_sign_messages_for_faces(model, batch, true);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // `ordered[i]` is the result for `batch[i]`, so both must be read with the same index.
            if (auto row = build_csv_row_from_order(model, batch[i], ordered[i])) rows.push_back(std::move(*row));
        }
    }
    return rows;
}

}  // namespace

// No filter admits every face, even one whose sign has no level. With a filter, a sign without a
// level is refused, and an empty list admits nothing.
bool signface_matches_levels(const Model& model, const SignFaceRef& face,
                             const std::optional<std::vector<lib_model::LevelKey>>& levels) {
    if (!levels) return true;
    const auto level = sign_level(model, face.sign);
    if (!level) return false;
    return std::ranges::find(*levels, *level) != levels->end();
}

// Rows keep the order of `faces`; sorting is left to `write_csv_buffer_with_context`.
std::vector<CsvRow> export_for_signfaces(const Model& model, const std::vector<SignFaceRef>& faces) {
    return csv_rows_for_faces(model, faces);
}

// Rows follow the model's own face order here, not the schedule's, which is applied on writing.
std::vector<CsvRow> export_levels_with_context(const Model& model,
                                               const std::optional<std::vector<lib_model::LevelKey>>& levels) {
    std::vector<SignFaceRef> faces;
    for (const auto& [face, record] : model.sign_faces_iter()) {
        (void)record;
        if (signface_matches_levels(model, face, levels)) faces.push_back(face);
    }
    return csv_rows_for_faces(model, faces);
}

namespace {

// The header and the records of rows, in one dialect (localised with a report context).
struct ScheduleRecords {
    // Held by reference, so the writer must outlive this object and must not be finished while
    // records are still to come.
    lib_utils::csv::ByteWriter& writer;
    // Null selects the compatible dialect throughout: header, category, order number, direction
    // and missing targets.
    const lib_i18n::ReportContext* report = nullptr;
    // Reused from record to record to save allocations, so `row` must set all eight for each
    // message or a value from the one before would show.
    std::array<std::string, 8> fields;
    // The localised text that repeats, looked up once.
    std::optional<std::string> unknown_target;

    // Stops at the first column text that cannot be looked up, before anything has been written.
    lib_utils::Status header() {
        if (report != nullptr) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                auto text = report->text(kLocalisedHeader[i]);
                if (!text) return std::unexpected(from_i18n(text.error()));
                fields[i] = std::move(*text);
            }
        } else {
            for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = std::string(kCompatibleHeader[i]);
        }
        return writer.write_record(std::span<const std::string>(fields));
    }

    // One record per message of the row.
    lib_utils::Status row(const CsvRow& row) {
        std::string category = row.category;
        if (report != nullptr) {
            // The id is picked by comparing with the English category text, so a change to those
            // display texts must be matched here. Any other category fails the whole export when
            // localised, even for a row without messages, while the compatible dialect writes it
            // unchanged.
            lib_i18n::MessageId id = "category-navigation";
            if (row.category == "Navigation") {
                id = "category-navigation";
            } else if (row.category == "Direction") {
                id = "category-direction";
            } else if (row.category == "Identification") {
                id = "category-identification";
            } else {
                return lib_utils::fail("Unknown report sign category");
            }
            auto text = report->text(id);
            if (!text) return std::unexpected(from_i18n(text.error()));
            category = std::move(*text);
        }
        // Restarts at 1 for each face and counts the messages in the row, so the numbers have no
        // gaps where an ordered message was not found.
        std::size_t position = 1;
        for (const auto& message : row.messages) {
            fields[0] = row.sign_id;
            fields[1] = category;
            fields[2] = row.side;
            if (report != nullptr) {
                auto number = report->formatter()->number(static_cast<double>(position));
                if (!number) return std::unexpected(from_i18n(number.error()));
                fields[3] = std::move(*number);
            } else {
                fields[3] = fmt::format("{}", position);
            }
            // Cleared first because the branch below may leave it alone; otherwise a message
            // without a direction would show the previous one's.
            fields[4].clear();
            if (!row.is_fingerpost && message.direction) {
                // The enum's value is the index, so 3 reads "UpLeft". A new or moved `Direction`
                // value needs the same change in the table.
                const auto& name = kDirectionNames[static_cast<std::size_t>(*message.direction)];
                if (report != nullptr) {
                    auto text = report->text(name.id);
                    if (!text) return std::unexpected(from_i18n(text.error()));
                    fields[4] = std::move(*text);
                } else {
                    fields[4] = std::string(name.compatible);
                }
            }
            // Only a localised schedule names the missing target in words; the compatible one
            // keeps whatever text the message has. The two further texts are written either way.
            if (report != nullptr && message.missing_target) {
                // Looked up on first need, so a schedule without missing targets never asks for
                // this text and cannot fail on it.
                if (!unknown_target) {
                    auto text = report->text("report-unknown-target");
                    if (!text) return std::unexpected(from_i18n(text.error()));
                    unknown_target = std::move(*text);
                }
                fields[5] = *unknown_target;
            } else {
                fields[5] = message.msg;
            }
            fields[6] = message.msg_1;
            fields[7] = message.msg_2;
            if (auto written = writer.write_record(std::span<const std::string>(fields)); !written) return written;
            ++position;
        }
        return lib_utils::ok();
    }
};

lib_utils::csv::WriterOptions schedule_writer_options(const lib_settings::user::UserSettings& settings,
                                                      std::optional<char> delimiter_override) {
    lib_utils::csv::WriterOptions options;
    options.delimiter = delimiter_override ? *delimiter_override : static_cast<char>(settings.csv_delimiter);
    options.quoting = lib_utils::csv::Quoting::Always;
    options.record_end = lib_utils::csv::RecordEnd::Lf;
    // An override of the delimiter also drops the byte-order mark, whatever the setting says.
    options.byte_order_mark = settings.csv_include_utf8_bom && !delimiter_override;
    return options;
}

// The schedule's text handed on when this much of it is written.
constexpr std::size_t kScheduleSinkBytes = std::size_t{64} << 10;
// How many faces the schedule written in parts orders together: fewer than the rows
// made whole do, so that the ordered messages held at once stay small beside the text.
constexpr std::size_t kScheduleStreamOrderingBatch = 128;

}  // namespace

lib_utils::Result<lib_utils::Bytes> write_csv_buffer_with_context(const lib_settings::user::UserSettings& settings,
                                                                  std::vector<CsvRow> rows,
                                                                  std::optional<char> delimiter_override,
                                                                  const lib_i18n::ReportContext* report) {
    // The rows stay where they are; their order is sorted (a sort of the rows
    // themselves would hold a second set of them for a while).
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so rows with equal keys keep the order they came in. It must finish before the loop
    // below starts to clear rows, as the comparison reads their texts.
    std::ranges::stable_sort(order, [&rows](std::size_t ia, std::size_t ib) {
        const CsvRow& a = rows[ia];
        const CsvRow& b = rows[ib];
        // Compares the English category even for a localised schedule, so the order of records is
        // the same in each language.
        if (a.category != b.category) return a.category < b.category;
        if (a.sign_id != b.sign_id) return a.sign_id < b.sign_id;
        return a.face_sort_key < b.face_sort_key;
    });

    // The file's bytes are built here once and handed over as they are.
    lib_utils::csv::ByteWriter writer(schedule_writer_options(settings, delimiter_override));
    ScheduleTextRoom room(rows);
    ScheduleRecords records{writer, report, {}, std::nullopt};
    if (auto written = records.header(); !written) return std::unexpected(written.error());
    for (const std::size_t index : order) {
        CsvRow& row = rows[index];
        // Must come before the row is written and cleared: the hint is measured from the row's
        // texts.
        room.make_room(writer, row);
        if (auto written = records.row(row); !written) return std::unexpected(written.error());
        // `order` holds each index once, so a cleared row is not read again.
        row = CsvRow{};  // written: its texts are not needed any more
    }

    return std::move(writer).finish();
}

// The sink may already have received parts when a later step fails, so on an error the caller must
// treat what it has as incomplete.
lib_utils::Status write_message_schedule_csv(const Model& model, const lib_settings::user::UserSettings& settings,
                                             const std::optional<std::vector<lib_model::LevelKey>>& levels,
                                             const lib_i18n::ReportContext* report,
                                             std::optional<char> delimiter_override, const ScheduleTextSink& sink) {
    // The faces in the file's order, sorted by their keys alone (as the rows are). The
    // keys are held compactly: the category's text is static, a sign's display code is
    // held once for its faces in a row, and a face's own key is made only to order two
    // faces of equal signs' keys; the order is sorted, not the faces.
    struct ScheduleSignKey {
        std::string_view category;
        std::string sign_id;
    };
    struct ScheduleFace {
        SignFaceRef face;
        std::uint32_t sign = 0;  // its sign's key in `sign_keys`
    };
    std::vector<ScheduleSignKey> sign_keys;
    std::vector<ScheduleFace> faces;
    {
        const auto all = model.sign_faces_iter();
        faces.reserve(all.size());
        for (const auto& [face, record] : all) {
            (void)record;
            if (!signface_matches_levels(model, face, levels)) continue;
            const auto* sign = model.signs.get(face.sign);
            // This test is also what lets `face_key` below dereference the sign and its type
            // without checking them again.
            if (sign == nullptr || model.sign_types.get(sign->id.stk) == nullptr) continue;
            // A key is added when the sign differs from that of the last face kept. Two faces of
            // one sign and then one of another give two keys and indexes 0, 0, 1. Were a sign's
            // faces not adjacent, its key would only be repeated, since the sort compares values,
            // not indexes.
            if (faces.empty() || faces.back().face.sign != face.sign) {
                sign_keys.push_back({lib_model::sign::sign_type::enums::display_text(sign->id.category),
                                     model.sign_display_code(face.sign).value_or(std::string{})});
            }
            faces.push_back({face, static_cast<std::uint32_t>(sign_keys.size() - 1)});
        }
    }
    const auto face_key = [&model](const SignFaceRef& face) {
        const auto* type = model.sign_types.get(model.signs.get(face.sign)->id.stk);
        return views::sign_face_sort_key(*type, face.face_idx, type->face_suffix(face.face_idx));
    };
    std::vector<std::uint32_t> order(faces.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    // The same three comparisons as in `write_csv_buffer_with_context`; the two must change
    // together or the streamed and buffered schedules would differ in order.
    std::ranges::stable_sort(order, [&](std::uint32_t ia, std::uint32_t ib) {
        const ScheduleSignKey& a = sign_keys[faces[ia].sign];
        const ScheduleSignKey& b = sign_keys[faces[ib].sign];
        if (a.category != b.category) return a.category < b.category;
        // Codes compare as plain text, so "A10" comes before "A2".
        if (a.sign_id != b.sign_id) return a.sign_id < b.sign_id;
        return face_key(faces[ia].face) < face_key(faces[ib].face);
    });

    lib_utils::csv::ByteWriter writer(schedule_writer_options(settings, delimiter_override));
    ScheduleRecords records{writer, report, {}, std::nullopt};
    if (auto written = records.header(); !written) return written;
    std::vector<SignFaceRef> batch;
    for (std::size_t start = 0; start < order.size(); start += kScheduleStreamOrderingBatch) {
        batch.clear();
        // Takes the faces through `order`, so batches run in file order: 300 faces make batches of
        // 128, 128 and 44.
        for (std::size_t i = start; i < std::min(order.size(), start + kScheduleStreamOrderingBatch); ++i) {
            batch.push_back(faces[order[i]].face);
        }
        const auto ordered = lib_model::model::ordered_sign_messages_for_faces(model, batch, true);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const auto row = build_csv_row_from_order(model, batch[i], ordered[i]);
            if (!row) continue;
            if (auto written = records.row(*row); !written) return written;
            // Tested after a whole row, so each part ends at the end of a record and can exceed
            // 65,536 bytes by up to nearly one row's records.
            if (writer.written().size() >= kScheduleSinkBytes) {
                if (auto handed = sink(writer.written()); !handed) return handed;
                // Done only after the sink has returned, as the sink is given the writer's own
                // text. A sink that needs the bytes later must copy them.
                writer.clear_written();
            }
        }
    }
    auto rest = std::move(writer).finish();
    if (!rest) return std::unexpected(rest.error());
    // Nothing is left when the last row written triggered a hand-over; the sink is then not called
    // with an empty part. A schedule without rows still delivers its header here.
    if (rest->empty()) return lib_utils::ok();
    return sink(*rest);
}

// Always in the compatible dialect. A missing sign or type is reported as an error, as otherwise
// the result would be a file with only a header, the same as for a sign without messages.
lib_utils::Result<lib_utils::Bytes> export_for_sign(const Model& model,
                                                    const lib_settings::user::UserSettings& settings,
                                                    const lib_model::SignKey& sign,
                                                    std::optional<char> delimiter_override) {
    const auto* record = model.signs.get(sign);
    if (record == nullptr) return lib_utils::fail("Sign not found");
    if (model.sign_types.get(record->id.stk) == nullptr) return lib_utils::fail("Sign type not found");
    return write_csv_buffer_with_context(settings, export_for_signfaces(model, model.sign_face_refs_for_sign(sign)),
                                         delimiter_override, nullptr);
}

// Holds all the rows at once before writing; `write_message_schedule_csv` takes the same filter
// and dialect without doing so.
lib_utils::Result<lib_utils::Bytes> message_schedule_csv(const Model& model,
                                                         const lib_settings::user::UserSettings& settings,
                                                         const std::optional<std::vector<lib_model::LevelKey>>& levels,
                                                         const lib_i18n::ReportContext* report,
                                                         std::optional<char> delimiter_override) {
    return write_csv_buffer_with_context(settings, export_levels_with_context(model, levels), delimiter_override,
                                         report);
}

// Stops at the first face with a message. A face whose ordering fails counts as having none, in
// line with the schedule, which leaves such a face out.
bool sign_has_visible_messages(const Model& model, const lib_model::SignKey& sign) {
    const auto* record = model.signs.get(sign);
    if (record == nullptr || model.sign_types.get(record->id.stk) == nullptr) return false;
    for (const auto& face : model.sign_face_refs_for_sign(sign)) {
        auto ordered = lib_model::model::ordered_sign_messages(model, face, true);
        if (ordered && !ordered->messages.empty()) return true;
    }
    return false;
}

std::string csv_file_name(const Model& model, const lib_settings::user::UserSettings& settings) {
    // The suffix follows the stem directly, so any separator must be part of the setting: "Site"
    // and "-messages" give "Site-messages.csv".
    return fmt::format("{}{}.csv", model.file_stem(), settings.message_schedule_suffix);
}

}  // namespace lib_gui::reports
