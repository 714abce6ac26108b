#pragma once
// The message schedule: every shown message of sign faces as CSV text, one record per
// message, for the sign window's export and copy and for the report bundle.
//
// The file: a header record, then per face (ordered by the sign's category text, its
// display code and the face's sort key, each compared byte by byte, stably) one record
// per shown message in the face's display order. Eight fields, every one enclosed in
// double quotes (a quote inside written twice), records ending with LF; with the
// user's byte-order-mark setting on and no delimiter override, the text starts with
// EF BB BF (so a tab-separated copy never has it).
//
//   Sign ID | Category | Side | Order | Direction | msg | msg_1 | msg_2
//
// Two dialects: the compatible one (English header names, the category's English
// name, the order in decimal digits, direction names such as "UTurnCW") and the
// localised one, with a report context: header, category and direction texts from the
// context's catalogue, the order formatted regionally and "report-unknown-target" in
// place of a message without content. Direction stays empty on fingerpost faces and
// for navigation and identification messages.
//
// A face whose messages cannot be ordered is left out with the warning "Unable to
// order CSV message rows: {}"; a fingerpost face without shown messages gives no row;
// any other face gives a row, contributing no record when it has no shown message.
// The caller holds the settings and model read locks for the whole call.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_settings::user {
struct UserSettings;
}
namespace lib_i18n {
class ReportContext;
}

namespace lib_gui::reports {

using lib_model::sign::sign_type::enums::Direction;

// One message of a face.
struct CsvMessageData {
    std::string msg;
    std::string msg_1;  // empty when there is none
    std::string msg_2;  // empty when there is none
    // The message has no content (its target resolves to nothing).
    bool missing_target = false;
    // None for navigation and identification messages.
    std::optional<Direction> direction;

    bool operator==(const CsvMessageData&) const = default;
};

// One face with its shown messages.
struct CsvRow {
    std::string sign_id;       // the sign's display code; empty when that fails
    std::string category;      // "Navigation", "Direction" or "Identification"
    std::string side;          // the face's suffix
    std::string face_sort_key;
    std::vector<CsvMessageData> messages;  // in display order
    bool is_fingerpost = false;

    bool operator==(const CsvRow&) const = default;
};

[[nodiscard]] CsvMessageData build_csv_message_data(const lib_model::model::Model& model,
                                                    const lib_model::sign_msg::SignMsgType& message);
[[nodiscard]] bool signface_matches_levels(const lib_model::model::Model& model, const lib_model::SignFaceRef& face,
                                           const std::optional<std::vector<lib_model::LevelKey>>& levels);
// The rows of the faces in the given order, faces without a row left out.
[[nodiscard]] std::vector<CsvRow> export_for_signfaces(const lib_model::model::Model& model,
                                                       const std::vector<lib_model::SignFaceRef>& faces);
// Every face of the model on the levels (all faces for none).
[[nodiscard]] std::vector<CsvRow> export_levels_with_context(
    const lib_model::model::Model& model, const std::optional<std::vector<lib_model::LevelKey>>& levels);
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> write_csv_buffer_with_context(
    const lib_settings::user::UserSettings& settings, std::vector<CsvRow> rows, std::optional<char> delimiter_override,
    const lib_i18n::ReportContext* report);

// The compatible schedule of one sign's faces; "Sign not found", "Sign type not found".
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> export_for_sign(const lib_model::model::Model& model,
                                                                  const lib_settings::user::UserSettings& settings,
                                                                  const lib_model::SignKey& sign,
                                                                  std::optional<char> delimiter_override);

// The schedule of the faces on `levels` (all for none): localised with a report
// context, else compatible. The report bundle passes no delimiter override.
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> message_schedule_csv(
    const lib_model::model::Model& model, const lib_settings::user::UserSettings& settings,
    const std::optional<std::vector<lib_model::LevelKey>>& levels, const lib_i18n::ReportContext* report,
    std::optional<char> delimiter_override);

// The bytes `message_schedule_csv` makes, handed to `sink` a part at a time as they are
// written (about 64 KiB at once, the rest at the end), for an archive entry that takes
// them as they come: the faces are sorted by their keys first, and each face's row is
// made and written in that order, so that neither all the rows nor the whole text is
// ever held. A failure (of the texts or of `sink`) ends the writing with it.
using ScheduleTextSink = std::function<lib_utils::Status(std::span<const std::uint8_t>)>;
[[nodiscard]] lib_utils::Status write_message_schedule_csv(
    const lib_model::model::Model& model, const lib_settings::user::UserSettings& settings,
    const std::optional<std::vector<lib_model::LevelKey>>& levels, const lib_i18n::ReportContext* report,
    std::optional<char> delimiter_override, const ScheduleTextSink& sink);

// At least one face of the sign shows a message (a face whose ordering fails counts
// as empty); false for a missing sign or sign type.
[[nodiscard]] bool sign_has_visible_messages(const lib_model::model::Model& model, const lib_model::SignKey& sign);

// "{file stem}{message_schedule_suffix}.csv" (Hospital-msg-schedule.csv).
[[nodiscard]] std::string csv_file_name(const lib_model::model::Model& model,
                                        const lib_settings::user::UserSettings& settings);

}  // namespace lib_gui::reports
