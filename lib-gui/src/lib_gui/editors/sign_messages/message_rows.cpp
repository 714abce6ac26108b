/*
 * Builds the inspector's table rows from the model and supplies the texts and measurements for
 * drawing them. `build_inspector_rows` resolves the scope to a sign and its faces, sorts the
 * faces, and for each one adds an optional header row followed by its messages in model order.
 * Along the way it records face capacities and the orders that reordering may start from. Rows
 * first carry plain, unlocalized number texts; `inspector_display_row` later replaces them with
 * localized ones. The functions hold no state, so the result depends just on the arguments.
 */
#include "lib_gui/editors/sign_messages/message_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "lib_gui/views/face_order.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::sign_inspector";
// The weight shown for a message that has no order provenance to take one from.
constexpr float kDefaultWeight = 50.0f;

namespace sign_msg = lib_model::sign_msg;
using lib_model::sign::sign_type::FaceConfiguration;

// Folds an optional flag into one number: 1 for marked, 0 for unmarked, and a separate value when
// there is no automatic state at all.
std::uint8_t automatic_state_of(const std::optional<sign_msg::SignMsgVisibilityState>& state) {
    if (!state) return kNoAutomaticState;
    return state->marked ? 1 : 0;
}

// The kind-dependent values of a message row.
void fill_from_message(DataRow& row, const sign_msg::SignMsgType& message) {
    const auto provenance_weight = [](const auto& provenance) {
        return provenance ? provenance->priority_weight : kDefaultWeight;
    };
    // Set before the visit, so the kinds that carry no weight, identification and manual messages,
    // keep 50.
    row.weight = kDefaultWeight;
    // There is a handler for each kind and no catch-all, so a newly added kind does not compile
    // until it is handled here.
    std::visit(lib_utils::overloaded{
                   [&](const sign_msg::SignMsgDirAuto& m) {
                       row.distance = m.distance;
                       row.weight = provenance_weight(m.order_provenance);
                       row.direction = m.direction;
                   },
                   [&](const sign_msg::SignMsgNavAuto& m) {
                       row.distance = m.distance;
                       row.weight = provenance_weight(m.order_provenance);
                   },
                   [&](const sign_msg::SignMsgIdAuto&) {},
                   [&](const sign_msg::SignMsgManual& m) {
                       row.direction = m.direction;
                       row.is_manual = true;
                   },
               },
               message.kind);
    const auto state = message.visibility_state();
    row.shown = state.marked;
    // Override details exist just for automatic messages; a manual row keeps the defaults of these
    // fields.
    if (message.is_automatic()) {
        row.overridden = state.manual_override.has_value();
        row.linked_override = state.linked_override_active;
        row.automatic_state = automatic_state_of(message.automatic_visibility_state());
    }
}

}  // namespace

SignKey SignMessageTableScope::sign_key() const {
    return std::visit(lib_utils::overloaded{[](const Sign& s) { return s.sign; }, [](const Face& f) { return f.face.sign; }},
                      kind);
}

// Counts the extension steps needed beyond the initial capacity, with the count capped at the
// maximum. For initial 4, step 3 and max 12, a count of 9 is 5 over and needs 2 steps; a count of
// 20 is treated as 12, is 8 over and needs 3. A step of 0 gives 0 and avoids a division by zero.
std::uint64_t capacity_extension_steps(const FaceMessageCapacity& capacity, std::uint64_t count) {
    const std::uint64_t c = std::min(count, capacity.max);
    if (capacity.step == 0 || c <= capacity.initial) return 0;
    const std::uint64_t over = c - capacity.initial;
    // ⌈over / step⌉ without overflowing near the largest value.
    return over / capacity.step + (over % capacity.step != 0 ? 1 : 0);
}

// Formats with one decimal and no conversion, so the value must already be in `unit`: 120 in
// metres gives "120.0 m". Inches and feet take their mark without a space.
std::string stored_distance_text(std::optional<float> distance, lib_model::units::LengthUnit unit) {
    using lib_model::units::LengthUnit;
    if (!distance) return "Unknown";
    std::string_view suffix;
    switch (unit) {
        case LengthUnit::Millimeter: suffix = " mm"; break;
        case LengthUnit::Centimeter: suffix = " cm"; break;
        case LengthUnit::Meter: suffix = " m"; break;
        case LengthUnit::Kilometer: suffix = " km"; break;
        case LengthUnit::Inch: suffix = "\""; break;
        case LengthUnit::Foot: suffix = "'"; break;
        case LengthUnit::Yard: suffix = " yd"; break;
        case LengthUnit::Mile: suffix = " mi"; break;
    }
    return fmt::format("{:.1f}{}", *distance, suffix);
}

std::string stored_weight_text(float weight) { return fmt::format("{:.1f}", weight); }

// Takes the row by value and returns it with localized texts. Without a formatter, or when
// formatting fails, the weight keeps its plain text; the distance text is replaced in both the
// known and the unknown case.
DataRow inspector_display_row(DataRow row, const views::WalkingDistanceFormat& distances, const lib_i18n::UiContext& ui) {
    if (const auto& formatter = ui.formatter()) {
        if (auto weight = formatter->editor_number_at_precision(row.weight, 1)) row.weight_text = std::move(*weight);
    }
    row.distance_text =
        row.distance ? views::walking_distance_text(*row.distance, distances) : ui.text("inspector-distance-unknown");
    return row;
}

// Aligns to the cell's right edge or to the padded visible edge, whichever comes first. With left
// 100, right 160, visible right 150, padding 4 and a text of 30, the edge is 146 and the text
// starts at 116. A text of 60 would start at 86, so it is held at 100 and its beginning stays
// readable.
float right_aligned_cell_text_x(float left, float right, float visible_right, float padding, float text_width) {
    const float edge = std::min(right, visible_right - padding);
    return std::max(left, edge - text_width);
}

// Widens the column when its widest text needs more room: a defined 58 with a text of 57.3 and
// padding 4 becomes 62.
float right_aligned_column_width(float defined, float widest_text, float padding) {
    return std::max(defined, std::ceil(widest_text + padding));
}

// Without a scope, or when the sign or its type is not in the model, the result is empty with its
// default flags, which callers get instead of an error.
InspectorRows build_inspector_rows(const lib_model::model::Model& model,
                                   const std::optional<SignMessageTableScope>& scope, const lib_i18n::UiContext& ui) {
    InspectorRows out;
    if (!scope) return out;
    const SignKey sign_key = scope->sign_key();
    const auto* sign = model.signs.get(sign_key);
    if (sign == nullptr) return out;
    const auto* type = model.sign_types.get(sign->id.stk);
    if (type == nullptr) return out;

    std::vector<SignFaceRef> faces = model.sign_face_refs_for_sign(sign_key);
    if (const SignFaceRef* only = scope->face()) {
        // A face that the sign no longer has leaves the list empty, and so no rows.
        std::erase_if(faces, [&](const SignFaceRef& f) { return f != *only; });
    }
    if (faces.size() > 1) {
        // Each sort key is built once and kept beside its face, not rebuilt in every comparison.
        // The stable sort leaves faces with equal keys in the model's order.
        std::vector<std::pair<std::string, SignFaceRef>> keyed;
        keyed.reserve(faces.size());
        for (const auto& f : faces) keyed.emplace_back(views::sign_face_sort_key(*type, f.face_idx, type->face_suffix(f.face_idx)), f);
        std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < faces.size(); ++i) faces[i] = keyed[i].second;
    }

    out.is_fingerpost = type->face_configuration == FaceConfiguration::FingerPost;
    out.shows_face_headers = scope->is_whole_sign() && !faces.empty();
    // A fingerpost offers the face choice even with a single face; other signs need at least two.
    out.offers_face_choice = scope->is_whole_sign() && (faces.size() >= 2 || out.is_fingerpost);
    const bool several_faces = faces.size() >= 2;

    // Every face's order at once: their messages share one weight look-up.
    auto ordered_faces = lib_model::model::ordered_sign_messages_for_faces(model, faces, false);
    // Runs by index because `ordered_faces` is parallel to `faces`; the faces must therefore be
    // sorted before the orders are requested.
    for (std::size_t face_at = 0; face_at < faces.size(); ++face_at) {
        const SignFaceRef& face = faces[face_at];
        const std::string face_label = type->face_suffix(face.face_idx);
        std::optional<FaceMessageCapacity> capacity;
        // The face index is checked against the type's list before use. The capacity is recorded
        // ahead of the ordering, so it is there even for a face whose messages cannot be ordered.
        if (face.face_idx < type->faces.size() && type->faces[face.face_idx].message_capacity) {
            capacity = type->faces[face.face_idx].message_capacity;
            out.face_capacities.emplace(face, *capacity);
        }
        // The face's messages in key order.
        const auto entries = model.sign_messages.entries_for_face(face);
        std::set<SignMsgKey> shown_keys;
        for (const auto& entry : entries) {
            if (entry.message->marked()) shown_keys.insert(entry.key);
        }
        auto& ordered = ordered_faces[face_at];
        // A failure costs just this face its header and rows; the loop goes on with the others.
        if (!ordered) {
            OVX_WARN("Unable to order sign-face messages: {}", ordered.error().message);
            continue;
        }
        std::vector<SignMsgKey> authoritative;
        for (const auto& m : ordered->messages) {
            if (m.selected) authoritative.push_back(m.sign_msg_key);
        }
        // Taken before the list is moved away below, since the capacity texts still need the
        // number.
        const std::uint64_t count = authoritative.size();
        // The order is published just when it covers exactly the marked messages: same count, and
        // each key among them. On a mismatch the face has no entry in `authoritative_orders`,
        // though its rows are still built.
        if (count == shown_keys.size() &&
            std::ranges::all_of(authoritative, [&](const SignMsgKey& k) { return shown_keys.contains(k); })) {
            out.authoritative_orders.emplace(face, std::move(authoritative));
        }

        std::string capacity_text;
        // A fingerpost is limited per sign and has no extension steps, so its text names just
        // count and maximum.
        if (out.is_fingerpost && type->fingerpost_config) {
            capacity_text = ui.text("inspector-capacity",
                                    {{"count", static_cast<double>(count)},
                                     {"max", static_cast<double>(type->fingerpost_config->max_msg_per_sign)}});
        } else if (capacity) {
            capacity_text = ui.text("inspector-capacity-steps",
                                    {{"count", static_cast<double>(count)},
                                     {"max", static_cast<double>(capacity->max)},
                                     {"steps", static_cast<double>(capacity_extension_steps(*capacity, count))}});
        } else {
            // Without a stated capacity the count serves as its own maximum, so 5 messages read as
            // 5 of 5 with 0 steps.
            capacity_text = ui.text("inspector-capacity-steps", {{"count", static_cast<double>(count)},
                                                                 {"max", static_cast<double>(count)},
                                                                 {"steps", 0.0}});
        }

        // The header goes in before the messages and also for a face that has none. It does not
        // set `is_message`, which tells it apart from message rows.
        if (out.shows_face_headers) {
            DataRow header;
            header.face_label = face_label;
            header.face_capacity_text = capacity_text;
            header.sign_has_several_faces = several_faces;
            header.face = face;
            out.rows.push_back(std::move(header));
        }
        for (const auto& m : ordered->messages) {
            // The binary search relies on the entries being sorted by the same key order. It
            // returns the first key that is not smaller, which may be a different one, hence the
            // equality test that follows; a message without an entry gets no row.
            const auto entry = std::ranges::lower_bound(entries, m.sign_msg_key, sign_msg::SignMsgKeyOrder{},
                                                        &sign_msg::SignMsgMap::Entry::key);
            if (entry == entries.end() || entry->key != m.sign_msg_key) continue;
            const sign_msg::SignMsgType* message = entry->message;
            DataRow row;
            row.face_label = face_label;
            row.face_capacity_text = capacity_text;
            row.text = m.content;
            row.is_message = true;
            row.message_key = m.sign_msg_key;
            row.sign_has_several_faces = several_faces;
            row.manual_order_applied = ordered->manual_order_applied;
            row.face = face;
            fill_from_message(row, *message);
            // Hidden messages stay in the table but get no order number.
            if (row.shown) row.order_number = static_cast<std::uint32_t>(m.position);
            // Plain texts in the model's unit, which also serve as the fallback when a row is not
            // localized later.
            row.distance_text = stored_distance_text(row.distance, model.length_unit);
            row.weight_text = stored_weight_text(row.weight);
            row.content_missing = !model.sign_message_content(*message).has_value();
            out.rows.push_back(std::move(row));
        }
    }
    return out;
}

}  // namespace lib_gui::editors::sign_messages
