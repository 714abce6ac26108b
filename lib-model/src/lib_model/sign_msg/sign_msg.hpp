#pragma once
// Sign messages as stored: the four message records and `SignMsgType`, the tagged
// value that holds one of them.
//
//   DirAuto  `SignMsgDirAuto`  an automatic direction message (arrow and route)
//   NavAuto  `SignMsgNavAuto`  an automatic navigation message (no arrow)
//   IdAuto   `SignMsgIdAuto`   an automatic identification message
//   Manual   `SignMsgManual`   a message the user entered
// The declaration order is the variant index (DirAuto 0 ... Manual 3).
//
// Stored form: {"DirAuto": {record}} etc. (exactly one member; a bare name fails).
// The member `target_point` is stored under the name "tp_idx".
// Records are objects with their members in declaration order, read in any order with
// unknown members skipped, "duplicate field `x`", "missing field `x`", the array of the
// values accepted too. Required: sfk, tp_idx, distance, path, direction, selected of
// DirAuto (NavAuto: the same without path and direction; IdAuto: sfk, tp_idx,
// selected; Manual: sfk, selected). Missing `linked_override_active` reads false,
// missing optional members read absent, a Manual message's missing `distance` reads 0.
// `order_provenance` (DirAuto, NavAuto) and `source` and `tp_idx` (Manual) are written
// only when present; the other optional members are written as null when absent. A
// Manual message's `legacy_text` is read from the member "text" and never written. A
// distance must be finite ("invalid value: floating point `1e39`, expected a finite
// f32").
// Debug form (`debug_text`): "Manual(SignMsgManual { sfk: ..., ... })"; a key with
// its message: "(SignMsgKey(…), Manual(SignMsgManual { … }))".
//
// Operations on one message (automatic = DirAuto, NavAuto, IdAuto):
// - `visibility_state()`: marked = selected, the user's override and the linked flag
//   (a manual message: no override, linked false).
// - `automatic_visibility_state()`: what the automatic selection alone shows (marked
//   = auto_selected when recorded, else selected; no override, linked false); none for
//   a manual message.
// - `message_order_identity(key)`: DirAuto/NavAuto from their provenance's covered
//   target points (`MissingOrderProvenance` without one, `EmptyCoveredTargets` when
//   it covers none), IdAuto from `target_point`, Manual from the message's own key.
// - `marked()`: whether the message is shown (`visibility_state().marked`).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_model/sign_msg/route_path.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::sign_msg {

using dest_dict::model::DestinationNodeRef;
using message_sorting::MessageOrderIdentity;
using message_sorting::RoutedMessageOrderProvenance;
using routing::RoutePath;
using sign::sign_type::enums::Direction;

struct SignMsgDirAuto {
    SignFaceRef sfk;
    PathPointId target_point;
    float distance = 0.0f;
    // The route's path points; messages of one route share them (an immutable value).
    RoutePath path{};
    Direction direction = Direction::Forward;
    std::optional<DestinationNodeRef> destination_display_ref = std::nullopt;
    bool selected = false;
    std::optional<bool> auto_selected = std::nullopt;
    std::optional<bool> manual_selected_override = std::nullopt;
    bool linked_override_active = false;
    std::optional<RoutedMessageOrderProvenance> order_provenance = std::nullopt;

    // A copy for a copied level: face, target point, route, display reference and
    // provenance from the arguments; distance, direction and display state kept.
    SignMsgDirAuto clone_for_level_copy(SignFaceRef sfk, PathPointId target_point, RoutePath path,
                                        std::optional<DestinationNodeRef> destination_display_ref,
                                        std::optional<RoutedMessageOrderProvenance> order_provenance) const {
        return {sfk,
                target_point,
                distance,
                std::move(path),
                direction,
                std::move(destination_display_ref),
                selected,
                auto_selected,
                manual_selected_override,
                linked_override_active,
                std::move(order_provenance)};
    }

    bool operator==(const SignMsgDirAuto&) const = default;
};

struct SignMsgNavAuto {
    SignFaceRef sfk;
    PathPointId target_point;
    float distance = 0.0f;
    std::optional<DestinationNodeRef> destination_display_ref = std::nullopt;
    bool selected = false;
    std::optional<bool> auto_selected = std::nullopt;
    std::optional<bool> manual_selected_override = std::nullopt;
    bool linked_override_active = false;
    std::optional<RoutedMessageOrderProvenance> order_provenance = std::nullopt;

    // A copy for a copied level: face, target point, display reference and provenance
    // from the arguments; distance and display state kept.
    SignMsgNavAuto clone_for_level_copy(SignFaceRef sfk, PathPointId target_point,
                                        std::optional<DestinationNodeRef> destination_display_ref,
                                        std::optional<RoutedMessageOrderProvenance> order_provenance) const {
        return {sfk,
                target_point,
                distance,
                std::move(destination_display_ref),
                selected,
                auto_selected,
                manual_selected_override,
                linked_override_active,
                std::move(order_provenance)};
    }

    bool operator==(const SignMsgNavAuto&) const = default;
};

struct SignMsgIdAuto {
    SignFaceRef sfk;
    PathPointId target_point;
    bool selected = false;
    std::optional<bool> auto_selected = std::nullopt;
    std::optional<bool> manual_selected_override = std::nullopt;
    bool linked_override_active = false;

    bool operator==(const SignMsgIdAuto&) const = default;
};

struct SignMsgManual {
    SignFaceRef sfk;
    std::optional<DestinationNodeRef> source = std::nullopt;
    // The free text of a manual message of an older project; read, never written.
    std::optional<std::string> legacy_text = std::nullopt;
    std::optional<PathPointId> target_point = std::nullopt;
    float distance = 0.0f;
    std::optional<Direction> direction = std::nullopt;
    bool selected = false;

    bool operator==(const SignMsgManual&) const = default;
};

// The display state of one message as commands and the sign inspector see it.
struct SignMsgVisibilityState {
    bool marked = false;
    std::optional<bool> manual_override;
    bool linked_override_active = false;

    bool operator==(const SignMsgVisibilityState&) const = default;
};

// Why a routed message has no order identity.
enum class MessageOrderIdentityIssue : std::uint8_t { MissingOrderProvenance, EmptyCoveredTargets };

// The sign inspector's text for the issue ("inspector-order-missing",
// "inspector-order-empty-targets").
lib_i18n::MessageId message_id(MessageOrderIdentityIssue issue);

struct SignMsgType {
    using Kind = std::variant<SignMsgDirAuto, SignMsgNavAuto, SignMsgIdAuto, SignMsgManual>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // The face that carries the message.
    const SignFaceRef& sfk() const;
    // DirAuto, NavAuto or IdAuto.
    bool is_automatic() const { return !is<SignMsgManual>(); }

    SignMsgVisibilityState visibility_state() const;
    std::optional<SignMsgVisibilityState> automatic_visibility_state() const;
    // `key` is the message's own key in the map.
    std::expected<MessageOrderIdentity, MessageOrderIdentityIssue> message_order_identity(SignMsgKey key) const;
    bool marked() const { return visibility_state().marked; }

    bool operator==(const SignMsgType&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgDirAuto& out);
void to_json(lib_utils::json::Writer& w, const SignMsgDirAuto& message);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgNavAuto& out);
void to_json(lib_utils::json::Writer& w, const SignMsgNavAuto& message);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgIdAuto& out);
void to_json(lib_utils::json::Writer& w, const SignMsgIdAuto& message);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgManual& out);
void to_json(lib_utils::json::Writer& w, const SignMsgManual& message);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgType& out);
void to_json(lib_utils::json::Writer& w, const SignMsgType& message);

std::string debug_text(const SignMsgDirAuto& message);
std::string debug_text(const SignMsgNavAuto& message);
std::string debug_text(const SignMsgIdAuto& message);
std::string debug_text(const SignMsgManual& message);
std::string debug_text(const SignMsgType& message);
std::string debug_text(const SignMsgVisibilityState& state);
std::string debug_text(MessageOrderIdentityIssue issue);
// "(SignMsgKey(…), Manual(…))"
std::string debug_entry(SignMsgKey key, const SignMsgType& message);

}  // namespace lib_model::sign_msg
