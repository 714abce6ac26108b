#pragma once
// The rows of the sign inspector's message table, rebuilt from the model every frame.
//
// A table shows a whole sign or one of its faces (`SignMessageTableScope`). For each
// face in face order (`sign_face_sort_key`; one face in the face scope) the whole-sign
// view has a face header row, then every message row of the face in the face's message
// order: shown and hidden messages, the shown ones numbered by their place in that
// list (so numbers may skip hidden ones). A face whose messages cannot be ordered is
// left out with the warning "Unable to order sign-face messages: {}".
//
// Per face the rebuild also records the face's message capacity (when its type face
// has one) and, when the ordered list's shown messages are exactly the face's shown
// messages, that list as the face's authoritative order (reordering needs it).
//
// Capacity text: a fingerpost (with its configuration) "inspector-capacity" with the
// sign's `max_msg_per_sign`; a face with a capacity (initial, step, max)
// "inspector-capacity-steps" with c = min(count, max) and steps = ⌈(c − initial) /
// step⌉ (0 when step is 0 or c ≤ initial); otherwise "inspector-capacity-steps" with
// max = count and no steps.
//
// Stored texts (unlocalised): a distance with one decimal and the unit ("12.5 m",
// "40.0'", "3.0\""), or "Unknown"; a weight with one decimal ("50.0").

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib_gui/views/walking_distance.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign/sign_type.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/units.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_i18n {
class UiContext;
}

namespace lib_gui::editors::sign_messages {

using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::sign::sign_type::FaceMessageCapacity;
using lib_model::sign::sign_type::enums::Direction;

// What a table shows: a whole sign or one face.
struct SignMessageTableScope {
    struct Sign {
        SignKey sign;
        auto operator<=>(const Sign&) const = default;
    };
    struct Face {
        SignFaceRef face;
        auto operator<=>(const Face&) const = default;
    };
    std::variant<Sign, Face> kind;

    static SignMessageTableScope whole_sign(SignKey sign) { return {Sign{sign}}; }
    static SignMessageTableScope one_face(SignFaceRef face) { return {Face{face}}; }

    SignKey sign_key() const;
    bool is_whole_sign() const { return std::holds_alternative<Sign>(kind); }
    const SignFaceRef* face() const { return std::get_if<Face>(&kind) ? &std::get<Face>(kind).face : nullptr; }

    auto operator<=>(const SignMessageTableScope&) const = default;
};

// No automatic state (manual messages, header rows).
inline constexpr std::uint8_t kNoAutomaticState = 2;

struct DataRow {
    std::optional<std::uint32_t> order_number;
    std::string face_label;
    std::string face_capacity_text;
    std::string text;
    std::string distance_text;
    std::string weight_text;
    std::optional<float> distance;
    float weight = 0.0f;
    bool is_message = false;
    std::optional<SignMsgKey> message_key;
    bool sign_has_several_faces = false;
    bool shown = false;
    bool overridden = false;
    bool linked_override = false;
    bool manual_order_applied = false;
    bool is_manual = false;
    bool content_missing = false;
    // 0 hidden by the automatic selection, 1 shown by it, 2 none.
    std::uint8_t automatic_state = kNoAutomaticState;
    std::optional<Direction> direction;
    SignFaceRef face;

    bool operator==(const DataRow&) const = default;
};

// Everything one rebuild produces.
struct InspectorRows {
    std::vector<DataRow> rows;
    std::map<SignFaceRef, FaceMessageCapacity> face_capacities;
    std::map<SignFaceRef, std::vector<SignMsgKey>> authoritative_orders;
    bool offers_face_choice = false;
    bool is_fingerpost = false;
    bool shows_face_headers = false;
};

// The table's rows for `scope` (none: no rows); the caller holds the model read lock.
[[nodiscard]] InspectorRows build_inspector_rows(const lib_model::model::Model& model,
                                                 const std::optional<SignMessageTableScope>& scope,
                                                 const lib_i18n::UiContext& ui);

// Extension steps a face of capacity `capacity` needs for `count` shown messages.
[[nodiscard]] std::uint64_t capacity_extension_steps(const FaceMessageCapacity& capacity, std::uint64_t count);

// "12.5 m", "40.0'", "3.0\"" for the unit; "Unknown" without a distance.
[[nodiscard]] std::string stored_distance_text(std::optional<float> distance, lib_model::units::LengthUnit unit);
[[nodiscard]] std::string stored_weight_text(float weight);

// The row as the table shows it (its display copy): the weight with one decimal in the
// reader's regional format (as stored when that fails), the distance as a walking
// distance in the project's unit ("12.5m", "41.0ft"; `distances`), the catalogue's
// "Unknown" without one.
[[nodiscard]] DataRow inspector_display_row(DataRow row, const views::WalkingDistanceFormat& distances,
                                            const lib_i18n::UiContext& ui);

// Where a right-aligned cell text of `text_width` starts, in a cell whose content runs
// from `left` to `right` of a table shown up to `visible_right`: its right edge at the
// cell's right, or one cell `padding` inside the visible edge when that comes first
// (the last column's right padding lies beyond the table's edge); never left of `left`.
[[nodiscard]] float right_aligned_cell_text_x(float left, float right, float visible_right, float padding,
                                              float text_width);
// The content width a right-aligned column needs for its widest text: its `defined`
// width, or the text and one cell `padding` when that is more.
[[nodiscard]] float right_aligned_column_width(float defined, float widest_text, float padding);

}  // namespace lib_gui::editors::sign_messages
