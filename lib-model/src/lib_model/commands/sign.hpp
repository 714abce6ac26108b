#pragma once
// Sign commands: undoable edits of signs and of their sign messages.
//
// A command is a plain value that travels by value on the bus (`Msg::ExecuteSignCommand`)
// and as the `Sign` item of a multi command. This file holds the values, their debug
// forms, `execute` (lib_model/commands/undoable.hpp) and the sign steps other command
// sets reuse (capture and restore of a deleted sign); the message steps live in
// lib_model/commands/sign_message.hpp.
//
// Inverses: a creation's inverse deletes the sign; a deletion (`SignRemove` without data)
// captures the sign and every message of its faces and its inverse (`SignRemove` with
// the data) puts them back under the same keys; a rotation or label change swaps its two
// values, a move's inverse goes back to where the sign stood (`captured_move_origin`,
// lib_model/commands/selection_layout.hpp); a manual-message creation, update or removal alternates the same way.
// Re-enumeration and regeneration return a copy of themselves (ids and regenerated
// messages are not brought back). Removals of whole classes of messages return a restore
// command that puts every removed message back under its key (their redo removes again),
// so no user decision is lost by an undo.
//
// A type change's inverse (`SignSetTypeRestore`) gives the sign back its id, the manual
// orders and migration states of its faces and the messages of faces the other type
// lacked. Marking and visibility commands carry a copy of their message, by which they
// find it again after a regeneration gave it a new key, and the sign's message order
// from before, which their inverse puts back; order commands carry the state they
// replace and apply only while the model still holds it. The type change lives in
// lib_model/commands/sign_set_type.hpp, marking, visibility and orders in
// lib_model/commands/signmsg_display.hpp.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_geometry/plan.hpp"
#include "lib_geometry/types.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_snapshot.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign/sign_enumeration.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_utils/box.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::sign {

using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::message_sorting::SignFaceMessageOrderSnapshot;
using lib_model::message_sorting::SignMessageOrderSnapshot;
using lib_model::sign::Sign;
using lib_model::sign::SignId;
using lib_model::sign::SignIdReenumerationScope;
using lib_model::sign::SignPrototype;
using lib_model::sign_enumeration::SignEnumerationSettings;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;
using lib_model::sign_msg::SignMsgVisibilityState;

// Everything needed to bring a deleted sign back: its key, a full copy of the sign and
// every message of its faces (manual and automatic, with their keys, in key order).
struct SignRemoveData {
    SignKey sign_key;
    Sign sign;
    std::vector<std::pair<SignMsgKey, SignMsgType>> messages;

    bool operator==(const SignRemoveData&) const = default;
};

struct SignCmd {
    // Creates the signs, numbering them per sign type and level in the project's
    // enumeration order; each pair gives the key the sign gets.
    struct SignCreateBatch {
        static constexpr std::string_view kName = "SignCreateBatch";
        std::vector<std::pair<SignPrototype, SignKey>> signs;
        bool operator==(const SignCreateBatch&) const = default;
    };
    // Creates one sign under the key, or (absent) under a new random key.
    struct SignCreate {
        static constexpr std::string_view kName = "SignCreate";
        SignPrototype prototype;
        std::optional<SignKey> key;
        bool operator==(const SignCreate&) const = default;
    };
    // Absent data: deletes the sign; present: restores it from the data. Either way the
    // signs beside it (at its decision point) end with the message-order states
    // `beside_orders` when given: what they held before the step this one takes back (a
    // creation, whose generation may have resolved their migrations); otherwise they keep
    // theirs. The inverse carries the states they held before this step.
    struct SignRemove {
        static constexpr std::string_view kName = "SignRemove";
        SignKey sign;
        std::optional<lib_utils::Box<SignRemoveData>> restore;
        std::vector<SignMessageOrderSnapshot> beside_orders = {};
        bool operator==(const SignRemove&) const = default;
    };
    struct SignMove {
        static constexpr std::string_view kName = "SignMove";
        SignKey sign;
        lib_geometry::Pos2 before;
        lib_geometry::Pos2 after;
        bool operator==(const SignMove&) const = default;
    };
    struct SignRotate {
        static constexpr std::string_view kName = "SignRotate";
        SignKey sign;
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const SignRotate&) const = default;
    };
    // Gives the sign the new type: a new id of that type, as many fresh faces as the
    // type has (messages of faces beyond them are deleted); the manual orders go into
    // the migration seed that the next regeneration applies.
    struct SignSetType {
        static constexpr std::string_view kName = "SignSetType";
        SignKey sign;
        SignTypeKey before;
        SignTypeKey after;
        bool operator==(const SignSetType&) const = default;
    };
    // Gives the sign `new_sign_type` with the id, the message order and the messages it
    // had under it (the undo and redo of a type change). `restored_messages` are the
    // messages the change to `old_sign_type` deleted, put back under their keys;
    // `restored_id_code`, when carried, is the id code the sign had (otherwise it is made
    // from the id).
    struct SignSetTypeRestore {
        static constexpr std::string_view kName = "SignSetTypeRestore";
        SignKey sign_key;
        SignTypeKey old_sign_type;
        SignTypeKey new_sign_type;
        lib_utils::Box<SignId> restored_id;
        lib_utils::Box<SignMessageOrderSnapshot> restored_message_order;
        std::vector<std::pair<SignMsgKey, SignMsgType>> restored_messages;
        std::optional<lib_utils::Box<std::string>> restored_id_code = std::nullopt;
        bool operator==(const SignSetTypeRestore&) const = default;
    };
    // The sign's label direction before the change, and the new position.
    struct SignSetLabelPosition {
        static constexpr std::string_view kName = "SignSetLabelPosition";
        SignKey sign;
        lib_geometry::Vec2 before;
        lib_geometry::LabelPosition after = lib_geometry::LabelPosition::NorthEast;
        bool operator==(const SignSetLabelPosition&) const = default;
    };
    // Renumbers the signs of the scope with the project's enumeration settings.
    struct SignIdReEnumerate {
        static constexpr std::string_view kName = "SignIdReEnumerate";
        SignIdReenumerationScope scope;
        bool operator==(const SignIdReEnumerate&) const = default;
    };
    // The same with the given settings.
    struct SignIdReEnumerateWithSettings {
        static constexpr std::string_view kName = "SignIdReEnumerateWithSettings";
        SignIdReenumerationScope scope;
        SignEnumerationSettings settings;
        bool operator==(const SignIdReEnumerateWithSettings&) const = default;
    };
    // Regenerate the automatic messages keeping marked states and manual messages,
    // after the debounce delay: of one sign, or (absent) of all signs.
    struct SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced {
        static constexpr std::string_view kName = "SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced";
        std::optional<SignKey> sign;
        bool operator==(const SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced&) const = default;
    };
    // The same for all signs, at once.
    struct SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate {
        static constexpr std::string_view kName = "SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate";
        bool operator==(const SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate&) const = default;
    };
    struct SignMsgGenerateForSign {
        static constexpr std::string_view kName = "SignMsgGenerateForSign";
        SignKey sign;
        bool operator==(const SignMsgGenerateForSign&) const = default;
    };
    struct SignMsgRemoveAllAndRegenerate {
        static constexpr std::string_view kName = "SignMsgRemoveAllAndRegenerate";
        bool operator==(const SignMsgRemoveAllAndRegenerate&) const = default;
    };
    struct SignMsgRemoveAllAutomatic {
        static constexpr std::string_view kName = "SignMsgRemoveAllAutomatic";
        bool operator==(const SignMsgRemoveAllAutomatic&) const = default;
    };
    struct SignMsgRemoveAllManual {
        static constexpr std::string_view kName = "SignMsgRemoveAllManual";
        bool operator==(const SignMsgRemoveAllManual&) const = default;
    };
    struct SignMsgRemoveAll {
        static constexpr std::string_view kName = "SignMsgRemoveAll";
        bool operator==(const SignMsgRemoveAll&) const = default;
    };
    // Creates the manual message under the key, or (absent) under a new random key.
    struct SignMsgManualCreate {
        static constexpr std::string_view kName = "SignMsgManualCreate";
        lib_utils::Box<SignMsgManual> message;
        std::optional<SignMsgKey> key;
        bool operator==(const SignMsgManualCreate&) const = default;
    };
    struct SignMsgManualUpdate {
        static constexpr std::string_view kName = "SignMsgManualUpdate";
        SignMsgKey key;
        lib_utils::Box<SignMsgManual> before;
        lib_utils::Box<SignMsgManual> after;
        bool operator==(const SignMsgManualUpdate&) const = default;
    };
    // Absent message: deletes the manual message; present: re-creates it under the key.
    struct SignMsgManualRemove {
        static constexpr std::string_view kName = "SignMsgManualRemove";
        SignMsgKey key;
        std::optional<lib_utils::Box<SignMsgManual>> restore;
        bool operator==(const SignMsgManualRemove&) const = default;
    };

    // Sets the message's marked state (a message that stops being shown leaves the
    // manual orders of its sign). The inverse marks it as it was (not as `before` says).
    struct SignMsgSetMarked {
        static constexpr std::string_view kName = "SignMsgSetMarked";
        SignMsgKey key;
        bool before = false;
        bool after = false;
        bool operator==(const SignMsgSetMarked&) const = default;
    };
    // The same for the message `reference` was a copy of (found again under a new key
    // after a regeneration), then puts back the sign's message order when one is carried,
    // and the orders of the signs beside it (at its decision point, which a manual
    // message's regeneration also regenerates) when those are carried.
    struct SignMsgSetMarkedResolved {
        static constexpr std::string_view kName = "SignMsgSetMarkedResolved";
        SignMsgKey key;
        bool before = false;
        bool after = false;
        lib_utils::Box<SignMsgType> reference;
        std::optional<lib_utils::Box<SignMessageOrderSnapshot>> restore_message_order;
        std::vector<SignMessageOrderSnapshot> restore_beside_orders = {};
        bool operator==(const SignMsgSetMarkedResolved&) const = default;
    };
    // Sets the whole visibility state of the message `reference` was a copy of, while it
    // still has the state `before` (an inverse, which carries an order, sets it whatever
    // the state: lib_model/commands/signmsg_display.hpp); then puts back the carried
    // message orders as above.
    struct SignMsgSetVisibilityStateResolved {
        static constexpr std::string_view kName = "SignMsgSetVisibilityStateResolved";
        SignMsgKey sign_msg_key;
        SignMsgVisibilityState before;
        SignMsgVisibilityState after;
        lib_utils::Box<SignMsgType> reference;
        std::optional<lib_utils::Box<SignMessageOrderSnapshot>> restore_message_order;
        std::vector<SignMessageOrderSnapshot> restore_beside_orders = {};
        bool operator==(const SignMsgSetVisibilityStateResolved&) const = default;
    };
    // Gives one face the order `after` while it holds `before`.
    struct SetSignFaceMessageOrder {
        static constexpr std::string_view kName = "SetSignFaceMessageOrder";
        lib_utils::Box<SignFaceMessageOrderSnapshot> before;
        lib_utils::Box<SignFaceMessageOrderSnapshot> after;
        bool operator==(const SetSignFaceMessageOrder&) const = default;
    };
    // Gives the sign the order state `after` while it holds `before`.
    struct ResetSignMessageOrder {
        static constexpr std::string_view kName = "ResetSignMessageOrder";
        SignKey sign_key;
        lib_utils::Box<SignMessageOrderSnapshot> before;
        lib_utils::Box<SignMessageOrderSnapshot> after;
        bool operator==(const ResetSignMessageOrder&) const = default;
    };

    using Kind = std::variant<SignCreateBatch, SignCreate, SignRemove, SignMove, SignRotate, SignSetType,
                              SignSetTypeRestore, SignSetLabelPosition, SignIdReEnumerate,
                              SignIdReEnumerateWithSettings, SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced,
                              SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate, SignMsgGenerateForSign,
                              SignMsgRemoveAllAndRegenerate, SignMsgRemoveAllAutomatic, SignMsgRemoveAllManual,
                              SignMsgRemoveAll, SignMsgManualCreate, SignMsgManualUpdate, SignMsgManualRemove,
                              SignMsgSetMarked, SignMsgSetMarkedResolved, SignMsgSetVisibilityStateResolved,
                              SetSignFaceMessageOrder, ResetSignMessageOrder>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // The description of the variant without names: "history-create-signs" for the
    // batch, the sign variants' message with the name "?", the message variants' own.
    [[nodiscard]] static CommandDescription description(const SignCmd& command);

    // Applies the change without undo (no inverse, no description) and marks the model
    // modified on success. For a move the level viewport makes without an undo entry,
    // and for the confirmed re-enumeration with chosen settings.
    [[nodiscard]] static lib_utils::Status exec(const SignCmd& command, ModelHandle model,
                                                const UserSettings& user_settings);

    // Builders of the order and visibility commands from the current model (the caller
    // holds a model lock); none changes the model (lib_model/commands/signmsg_display.cpp).
    // "Sign not found", "Sign has no manual message order or migration intent".
    [[nodiscard]] static lib_utils::Result<SignCmd> reset_sign_message_order(const lib_model::model::Model& model,
                                                                             const SignKey& sign);
    // "Sign not found", "Sign message regeneration is unresolved", "Sign face has no
    // manual message order or suspended migration intent".
    [[nodiscard]] static lib_utils::Result<SignCmd> reset_sign_face_message_order(const lib_model::model::Model& model,
                                                                                  const SignFaceRef& face);
    // The order must name every shown message of the face once (the model's check).
    [[nodiscard]] static lib_utils::Result<SignCmd> set_sign_face_message_order(const lib_model::model::Model& model,
                                                                                const SignFaceRef& face,
                                                                                std::vector<MessageOrderIdentity> order);
    // The identities taken out of the sign's orders and seeds; none when none of them
    // takes part in one.
    [[nodiscard]] static lib_utils::Result<std::optional<SignCmd>> reset_sign_message_order_identities(
        const lib_model::model::Model& model, const SignKey& sign,
        const std::vector<std::pair<SignFaceRef, MessageOrderIdentity>>& entries);
    // "SignMsg with key {:?} not found", "Sign message visibility is unchanged".
    [[nodiscard]] static lib_utils::Result<SignCmd> set_sign_message_visibility(const lib_model::model::Model& model,
                                                                                const SignMsgKey& key, bool visible);
    // Back to the automatic marked state; "SignMsg with key {:?} not found", "Manual
    // messages have no visibility override", "Sign message has no visibility override".
    [[nodiscard]] static lib_utils::Result<SignCmd> reset_sign_message_visibility_override(
        const lib_model::model::Model& model, const SignMsgKey& key);

    bool operator==(const SignCmd&) const = default;
};

// The variant's name.
std::string_view variant_name(const SignCmd& command);
// The variant name, then its fields in parentheses: "SignMove(SignKey(…), [1.0 2.0], [3.0 4.0])",
// "SignMsgRemoveAllAndRegenerate".
std::string debug_text(const SignCmd& command);
// "SignRemoveData { sign_key: …, sign: …, messages: [(…, …)] }".
std::string debug_text(const SignRemoveData& data);

// `SignCmd` as a command; it never changes the measurement units.
[[nodiscard]] ExecuteResult execute(const SignCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const SignCmd& command, const lib_model::model::Model& model);

// A description with `message` and the argument "name": `name` when present and not
// empty, else "?".
[[nodiscard]] CommandDescription sign_description(lib_i18n::MessageId message, const std::optional<std::string>& name);

// --- Sign steps shared with the level and path point commands -----------------------------

// Creates the sign (under `key`, else a new random key) under the write lock, then
// announces `SignSelected` with it; the model operation's errors, nothing inserted.
[[nodiscard]] lib_utils::Result<SignKey> apply_sign_create(const ModelHandle& model, const SignPrototype& prototype,
                                                           const std::optional<SignKey>& key);
// Removes the sign and its messages under the write lock; "Sign not found".
[[nodiscard]] lib_utils::Status apply_sign_remove(const ModelHandle& model, const SignKey& key);
// The sign and every message of its faces; "Sign not found". The caller holds a lock.
[[nodiscard]] lib_utils::Result<SignRemoveData> capture_sign_remove_data_from_model(const lib_model::model::Model& model,
                                                                                     const SignKey& key);
// The same under the read lock.
[[nodiscard]] lib_utils::Result<SignRemoveData> capture_sign_remove_data(const ModelHandle& model,
                                                                         const SignKey& key);
// Puts the sign and its messages back under their keys (replacing what is there) under
// one write lock, then brings the sign's automatic messages up to date and puts back the
// manual orders and migration state the sign came back with (inside an open sign-message
// batch: marks the messages outdated and the batch as owing a refresh) and announces
// `SignCreated`. Running it again after a failure puts the same state back.
[[nodiscard]] lib_utils::Status restore_sign_with_msgs(const ModelHandle& model, const SignKey& key, const Sign& sign,
                                                       const std::vector<std::pair<SignMsgKey, SignMsgType>>& messages);

}  // namespace lib_model::commands::sign

template <>
struct fmt::formatter<lib_model::commands::sign::SignCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::sign::SignCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::sign::debug_text(command));
    }
};
