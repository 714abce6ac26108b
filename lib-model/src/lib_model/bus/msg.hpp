#pragma once
// The values that travel on an open project's message bus (lib_model/bus/bus.hpp).
//
// `Msg` is what one component tells the others: a change of the model after it
// happened (`SignUpdated`, `LevelCreated`, ...), a request to select or reveal
// something (`SignSelected`, `SelectDestinationNodeInDictionary`, ...), the two
// brackets of a long-running model operation (`ModelEnteredState`/`ModelExitedState`
// carrying a `ModelState`), and the requests to execute an edit as an undoable command
// (`ExecuteSignCommand`, ..., with the brackets of a model command batch). Messages
// never leave the process and have no stored form.
//
// Each variant is a nested struct with its name (`kName`) and at most one payload
// member; build messages by value: `Msg{Msg::SignCreated{key}}`.
//
// The variants keep one fixed order (the order of the variant's index, 0 to 38). The
// ten command requests are indices 16 to 25, between `SignTypeSelected` and
// `LevelDeleted`. Only the project reacts to them; a view that receives one drops it.
//
// Copies: every receiver gets a copy of its own and owns it, so copies must stay
// independent. Payloads that may be large hold their big buffers as shared immutable
// values (a drawing's pixels and SVG bytes, lib_model/level/drawing.hpp), so a copy
// shares them instead of duplicating megabytes for every receiver, and no copy can
// change what another sees. A payload type that adds a large buffer holds it the same
// way.
//
// Debug form (`debug_text`, `{:?}`): the variant name, then the payload's debug form
// in parentheses when there is one: "SignSelected(Some(SignKey(…)))",
// "SignMessageOrderChanged", "ModelExitedState(DeletingSignMessages(12))".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "lib_model/commands/description.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/model/announcer.hpp"
#include "lib_model/printing.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::messenger {

using dest_dict::model::DestinationNodeRef;
using units::LengthUnit;

// A long-running model operation, announced by the two messages that bracket it.
struct ModelState {
    // No operation under way.
    struct Ready {
        static constexpr std::string_view kName = "Ready";
        bool operator==(const Ready&) const = default;
    };
    // Sign messages are being generated: for the one sign, or (absent) for several or all.
    struct RegeneratingSignMsgs {
        static constexpr std::string_view kName = "RegeneratingSignMsgs";
        std::optional<SignKey> sign;
        bool operator==(const RegeneratingSignMsgs&) const = default;
    };
    // Sign messages are being removed: 0 when the removal starts, the number removed
    // when it has ended.
    struct DeletingSignMessages {
        static constexpr std::string_view kName = "DeletingSignMessages";
        std::uint64_t count = 0;
        bool operator==(const DeletingSignMessages&) const = default;
    };
    // The path network of a level is being changed.
    struct PathnetLevelChanged {
        static constexpr std::string_view kName = "PathnetLevelChanged";
        bool operator==(const PathnetLevelChanged&) const = default;
    };

    using Kind = std::variant<Ready, RegeneratingSignMsgs, DeletingSignMessages, PathnetLevelChanged>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const ModelState&) const = default;
};

struct Msg {
    // Change notifications are sent after the change is in the model; selection
    // requests change no model data.

    // A path point's name was set or its kind restored.
    struct PathPointNameUpdated {
        static constexpr std::string_view kName = "PathPointNameUpdated";
        PathPointId point;
        bool operator==(const PathPointNameUpdated&) const = default;
    };
    // The texts sign messages are made of changed.
    struct SignMsgTextSourceUpdated {
        static constexpr std::string_view kName = "SignMsgTextSourceUpdated";
        bool operator==(const SignMsgTextSourceUpdated&) const = default;
    };
    struct DestinationDictionaryChanged {
        static constexpr std::string_view kName = "DestinationDictionaryChanged";
        bool operator==(const DestinationDictionaryChanged&) const = default;
    };
    // The dictionary editor stored its collapsed groups in the settings.
    struct DestinationDictionaryUiStateChanged {
        static constexpr std::string_view kName = "DestinationDictionaryUiStateChanged";
        bool operator==(const DestinationDictionaryUiStateChanged&) const = default;
    };
    struct SelectDestinationNodeInDictionary {
        static constexpr std::string_view kName = "SelectDestinationNodeInDictionary";
        DestinationNodeRef node;
        bool operator==(const SelectDestinationNodeInDictionary&) const = default;
    };
    struct SelectSignInspectorMessagesForDestination {
        static constexpr std::string_view kName = "SelectSignInspectorMessagesForDestination";
        DestinationNodeRef node;
        bool operator==(const SelectSignInspectorMessagesForDestination&) const = default;
    };
    struct SelectSignInspectorMessagesForTarget {
        static constexpr std::string_view kName = "SelectSignInspectorMessagesForTarget";
        PathPointId target;
        bool operator==(const SelectSignInspectorMessagesForTarget&) const = default;
    };
    // The model's own announcements (lib_model/model/announcer.hpp: a sign made or
    // restored, updated, removed; the number of signs whose id changed, each announced
    // by `SignUpdated` first), the same types here.
    using SignCreated = messenger::SignCreated;
    using SignUpdated = messenger::SignUpdated;
    using SignRemoved = messenger::SignRemoved;
    using SignIdsReenumerated = messenger::SignIdsReenumerated;
    // Absent: no sign selected.
    struct SignSelected {
        static constexpr std::string_view kName = "SignSelected";
        std::optional<SignKey> sign;
        bool operator==(const SignSelected&) const = default;
    };
    struct SignFaceSelected {
        static constexpr std::string_view kName = "SignFaceSelected";
        std::optional<SignFaceRef> face;
        bool operator==(const SignFaceSelected&) const = default;
    };
    struct SignMessageHovered {
        static constexpr std::string_view kName = "SignMessageHovered";
        std::optional<SignMsgKey> message;
        bool operator==(const SignMessageHovered&) const = default;
    };
    // New sign messages were installed, or their order, marking or visibility changed
    // (announced by the model too).
    using SignMessageOrderChanged = messenger::SignMessageOrderChanged;
    struct SignTypeSelected {
        static constexpr std::string_view kName = "SignTypeSelected";
        std::optional<SignTypeKey> sign_type;
        bool operator==(const SignTypeSelected&) const = default;
    };

    // Command requests: the project executes the carried command on the main thread as
    // one undo step (Execute…), or as part of the open model command batch (…InBatch;
    // an undo step of its own when no batch is open). `BeginModelCommandBatch` opens a
    // batch labelled with its description (closing one still open first) and
    // `FinishModelCommandBatch` closes it as one undo step.
    struct ExecutePathPointCommand {
        static constexpr std::string_view kName = "ExecutePathPointCommand";
        commands::path_point::PathPointCmd command;
        bool operator==(const ExecutePathPointCommand&) const = default;
    };
    struct ExecutePathSegmentCommand {
        static constexpr std::string_view kName = "ExecutePathSegmentCommand";
        commands::path_segment::PathSegmentCmd command;
        bool operator==(const ExecutePathSegmentCommand&) const = default;
    };
    struct ExecutePathSegmentCommandInBatch {
        static constexpr std::string_view kName = "ExecutePathSegmentCommandInBatch";
        commands::path_segment::PathSegmentCmd command;
        bool operator==(const ExecutePathSegmentCommandInBatch&) const = default;
    };
    struct ExecuteSignCommand {
        static constexpr std::string_view kName = "ExecuteSignCommand";
        commands::sign::SignCmd command;
        bool operator==(const ExecuteSignCommand&) const = default;
    };
    // Level commands may carry drawings: their pixels are shared, never copied per receiver.
    struct ExecuteLevelCommand {
        static constexpr std::string_view kName = "ExecuteLevelCommand";
        commands::level::LevelCmd command;
        bool operator==(const ExecuteLevelCommand&) const = default;
    };
    struct ExecuteModelCommand {
        static constexpr std::string_view kName = "ExecuteModelCommand";
        commands::model::ModelCmd command;
        bool operator==(const ExecuteModelCommand&) const = default;
    };
    // The undo description of the whole batch ("history-…").
    struct BeginModelCommandBatch {
        static constexpr std::string_view kName = "BeginModelCommandBatch";
        commands::CommandDescription description;
        bool operator==(const BeginModelCommandBatch&) const = default;
    };
    struct ExecuteModelCommandInBatch {
        static constexpr std::string_view kName = "ExecuteModelCommandInBatch";
        commands::model::ModelCmd command;
        bool operator==(const ExecuteModelCommandInBatch&) const = default;
    };
    struct FinishModelCommandBatch {
        static constexpr std::string_view kName = "FinishModelCommandBatch";
        bool operator==(const FinishModelCommandBatch&) const = default;
    };
    struct ExecuteCompositeCommand {
        static constexpr std::string_view kName = "ExecuteCompositeCommand";
        commands::MultiCmd command;
        bool operator==(const ExecuteCompositeCommand&) const = default;
    };

    struct LevelDeleted {
        static constexpr std::string_view kName = "LevelDeleted";
        LevelKey level;
        bool operator==(const LevelDeleted&) const = default;
    };
    // A level was inserted, copied or restored.
    struct LevelCreated {
        static constexpr std::string_view kName = "LevelCreated";
        LevelKey level;
        bool operator==(const LevelCreated&) const = default;
    };
    struct LevelUpdated {
        static constexpr std::string_view kName = "LevelUpdated";
        LevelKey level;
        bool operator==(const LevelUpdated&) const = default;
    };
    struct LevelDrawingCalibrated {
        static constexpr std::string_view kName = "LevelDrawingCalibrated";
        LevelKey level;
        bool operator==(const LevelDrawingCalibrated&) const = default;
    };
    struct LevelDrawingRemoved {
        static constexpr std::string_view kName = "LevelDrawingRemoved";
        LevelKey level;
        bool operator==(const LevelDrawingRemoved&) const = default;
    };
    struct LevelDrawingRestored {
        static constexpr std::string_view kName = "LevelDrawingRestored";
        LevelKey level;
        bool operator==(const LevelDrawingRestored&) const = default;
    };
    // The user closed a level tab.
    struct LevelViewportCloseRequested {
        static constexpr std::string_view kName = "LevelViewportCloseRequested";
        LevelKey level;
        bool operator==(const LevelViewportCloseRequested&) const = default;
    };
    struct ModelEnteredState {
        static constexpr std::string_view kName = "ModelEnteredState";
        ModelState state;
        bool operator==(const ModelEnteredState&) const = default;
    };
    struct ModelExitedState {
        static constexpr std::string_view kName = "ModelExitedState";
        ModelState state;
        bool operator==(const ModelExitedState&) const = default;
    };
    // The project's new length unit.
    struct ModelLengthUnitChanged {
        static constexpr std::string_view kName = "ModelLengthUnitChanged";
        LengthUnit unit = LengthUnit::Meter;
        bool operator==(const ModelLengthUnitChanged&) const = default;
    };
    struct ModelSignTypeUpdated {
        static constexpr std::string_view kName = "ModelSignTypeUpdated";
        SignTypeKey sign_type;
        bool operator==(const ModelSignTypeUpdated&) const = default;
    };
    // A sign type was created or duplicated.
    struct ModelSignTypeCreated {
        static constexpr std::string_view kName = "ModelSignTypeCreated";
        SignTypeKey sign_type;
        bool operator==(const ModelSignTypeCreated&) const = default;
    };
    struct ModelSignTypeRemoved {
        static constexpr std::string_view kName = "ModelSignTypeRemoved";
        SignTypeKey sign_type;
        bool operator==(const ModelSignTypeRemoved&) const = default;
    };

    using Kind = std::variant<
        PathPointNameUpdated, SignMsgTextSourceUpdated, DestinationDictionaryChanged,
        DestinationDictionaryUiStateChanged, SelectDestinationNodeInDictionary,
        SelectSignInspectorMessagesForDestination, SelectSignInspectorMessagesForTarget, SignCreated,
        SignUpdated, SignRemoved, SignIdsReenumerated, SignSelected, SignFaceSelected, SignMessageHovered,
        SignMessageOrderChanged, SignTypeSelected, ExecutePathPointCommand, ExecutePathSegmentCommand,
        ExecutePathSegmentCommandInBatch, ExecuteSignCommand, ExecuteLevelCommand, ExecuteModelCommand,
        BeginModelCommandBatch, ExecuteModelCommandInBatch, FinishModelCommandBatch, ExecuteCompositeCommand,
        LevelDeleted, LevelCreated, LevelUpdated, LevelDrawingCalibrated, LevelDrawingRemoved,
        LevelDrawingRestored, LevelViewportCloseRequested, ModelEnteredState, ModelExitedState,
        ModelLengthUnitChanged, ModelSignTypeUpdated, ModelSignTypeCreated, ModelSignTypeRemoved>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const Msg&) const = default;
};

// The variant's name: "Ready", "SignCreated", ...
std::string_view variant_name(const ModelState& state);
std::string_view variant_name(const Msg& msg);

// "DeletingSignMessages(12)", "RegeneratingSignMsgs(None)", "Ready".
std::string debug_text(const ModelState& state);
// "LevelCreated(LevelKey(…))", "ModelEnteredState(Ready)", "SignMsgTextSourceUpdated".
std::string debug_text(const Msg& msg);

}  // namespace lib_model::messenger

template <>
struct fmt::formatter<lib_model::messenger::ModelState> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(const lib_model::messenger::ModelState& state, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::messenger::debug_text(state));
    }
};

template <>
struct fmt::formatter<lib_model::messenger::Msg> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(const lib_model::messenger::Msg& msg, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::messenger::debug_text(msg));
    }
};
