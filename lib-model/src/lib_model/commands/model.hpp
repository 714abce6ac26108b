#pragma once
// Model commands: undoable edits of the project as a whole (its presentation, sign
// enumeration, length unit, name, description and the defaults new elements take) and the
// batches that run commands of several kinds as one step.
//
// A command is a plain value that travels by value on the bus. Every variant with
// a previous and a new value applies the second; its inverse carries the two
// exchanged. Execution (`execute`, `changes_measurement_units`, the live batches) is
// declared at the end of this file and defined in model_execute.cpp.
//
// The sign type update and its restore run in lib_model/commands/sign_type_update.hpp;
// the project-wide message order and sorting variants run in
// lib_model/commands/project_message_order.hpp, the destination drops in
// destination_drop.hpp and the selection layout in selection_layout.hpp; the builders
// of whole commands from the model (`update_message_sorting`,
// `apply_signing_distance_defaults`) sit on `ModelCmd` below.
//
// The batches hold `CompositeItem`s (lib_model/commands/multi.hpp), which hold model
// commands again: the items sit in a `Box`, so this header only declares
// `CompositeItem`; code that builds or reads a batch's items includes multi.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/description.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_geometry/types.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_snapshot.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/model/measured_values.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/sign/sign_type.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_model/sign/sign_enumeration.hpp"
#include "lib_model/presentation/text_render.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/box.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands {
struct CompositeItem;
}  // namespace lib_model::commands

namespace lib_model::commands::model {

// One decision point's route option before and after a change made on many points.
struct DecisionPointChange {
    PathPointId point;
    bool before = false;
    bool after = false;
    bool operator==(const DecisionPointChange&) const = default;
};

// One element of a selection layout: where it stood and where it goes.
struct PathPointLayoutMove {
    PathPointId point;
    lib_geometry::Pos2 from;
    lib_geometry::Pos2 to;
    bool operator==(const PathPointLayoutMove&) const = default;
};
struct SignLayoutMove {
    SignKey sign;
    lib_geometry::Pos2 from;
    lib_geometry::Pos2 to;
    bool operator==(const SignLayoutMove&) const = default;
};

// The target point a destination drop created: its level and position.
struct CreatedDropTarget {
    LevelKey level;
    lib_geometry::Pos2 pos;
    bool operator==(const CreatedDropTarget&) const = default;
};

// How far a change of the signing-distance defaults reaches.
enum class SigningDistanceSelection : std::uint8_t {
    All,      // every destination (group), also those without a signing distance
    Enabled,  // those with a signing distance
    Matching  // those whose distance equals the previous default to a tenth of a metre
};

struct ModelCmd {
    struct SetProjectPresentation {
        project_presentation::ProjectPresentation presentation;  // the new presentation
        bool operator==(const SetProjectPresentation&) const = default;
    };
    struct SetSignEnumeration {
        sign_enumeration::SignEnumerationSettings settings;  // the new settings
        bool operator==(const SetSignEnumeration&) const = default;
    };
    // Converts every measured value to `after`. With `restore` (undo and redo) the values
    // captured when the project was last in `after` are put back instead of converted, so
    // a change there and back leaves every value as it was.
    struct SetLengthUnit {
        units::LengthUnit before;
        units::LengthUnit after;
        std::optional<lib_utils::Box<lib_model::model::MeasuredValues>> restore = std::nullopt;
        bool operator==(const SetLengthUnit&) const = default;
    };
    struct UpdateName {
        std::string before;
        std::string after;
        bool operator==(const UpdateName&) const = default;
    };
    struct UpdateDescription {
        std::optional<std::string> before;
        std::optional<std::string> after;
        bool operator==(const UpdateDescription&) const = default;
    };
    struct UpdateDefaultDestinationMainMessageMode {
        dest_dict::model::MessageAtomMode before = dest_dict::model::MessageAtomMode::Text;
        dest_dict::model::MessageAtomMode after = dest_dict::model::MessageAtomMode::Text;
        bool operator==(const UpdateDefaultDestinationMainMessageMode&) const = default;
    };
    // Both lists as carried (not passed through `ordered_unique`).
    struct UpdateUniversalFontOrder {
        std::vector<text_render::UniversalFallbackFont> before;
        std::vector<text_render::UniversalFallbackFont> after;
        bool operator==(const UpdateUniversalFontOrder&) const = default;
    };
    struct UpdateDefaultGroupNamePrefix {
        std::string before;
        std::string after;
        bool operator==(const UpdateDefaultGroupNamePrefix&) const = default;
    };
    struct UpdateDefaultGroupDisclosureDistanceM {
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const UpdateDefaultGroupDisclosureDistanceM&) const = default;
    };
    struct UpdateDefaultSigningDistanceM {
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const UpdateDefaultSigningDistanceM&) const = default;
    };
    struct UpdateAutoEnableSigningDistance {
        bool before = false;
        bool after = false;
        bool operator==(const UpdateAutoEnableSigningDistance&) const = default;
    };
    struct UpdateDefaultDistanceStepM {
        float before = 0.0f;
        float after = 0.0f;
        bool operator==(const UpdateDefaultDistanceStepM&) const = default;
    };
    struct UpdateDefaultOnlyKeepBestRoutePerTarget {
        bool before = false;
        bool after = false;
        bool operator==(const UpdateDefaultOnlyKeepBestRoutePerTarget&) const = default;
    };
    struct SetDecisionPointsOnlyKeepBestRoutePerTarget {
        std::vector<DecisionPointChange> points;
        bool operator==(const SetDecisionPointsOnlyKeepBestRoutePerTarget&) const = default;
    };
    struct UpdateDefaultFirstHopConsistencyAggregationGuard {
        bool before = false;
        bool after = false;
        bool operator==(const UpdateDefaultFirstHopConsistencyAggregationGuard&) const = default;
    };
    struct SetDecisionPointsFirstHopConsistencyAggregationGuard {
        std::vector<DecisionPointChange> points;
        bool operator==(const SetDecisionPointsFirstHopConsistencyAggregationGuard&) const = default;
    };
    // Changes the manual message orders of the listed signs from `before` to `after`
    // (each list one snapshot per sign, the same signs); refused unless every sign
    // still holds its `before` snapshot.
    struct ResetProjectMessageOrder {
        std::vector<message_sorting::SignMessageOrderSnapshot> before;
        std::vector<message_sorting::SignMessageOrderSnapshot> after;
        bool operator==(const ResetProjectMessageOrder&) const = default;
    };
    // The project's message display (sort rules, direction presentation, locale), its
    // universal font order and, when a reset was asked for, the manual orders of the
    // signs that had one (`before_message_order`, cleared in `after_message_order`).
    // Refused unless the model still holds every `before` value.
    struct UpdateMessageSorting {
        lib_utils::Box<message_sorting::ProjectMessageSorting> before;
        lib_utils::Box<message_sorting::ProjectMessageSorting> after;
        std::vector<text_render::UniversalFallbackFont> before_font_order;
        std::vector<text_render::UniversalFallbackFont> after_font_order;  // normalised
        std::vector<message_sorting::SignMessageOrderSnapshot> before_message_order;
        std::vector<message_sorting::SignMessageOrderSnapshot> after_message_order;
        bool operator==(const UpdateMessageSorting&) const = default;
    };
    // Binds the destination to an existing target point (it leaves the point it was
    // bound to).
    struct DestinationDropOntoTarget {
        DestinationId destination;
        PathPointId target;
        bool operator==(const DestinationDropOntoTarget&) const = default;
    };
    // Creates a target point under `target` (the sender's id) at `pos` on `level` and
    // binds the destination to it.
    struct DestinationDropCreateTarget {
        DestinationId destination;
        LevelKey level;
        lib_geometry::Pos2 pos;
        PathPointId target;
        bool operator==(const DestinationDropCreateTarget&) const = default;
    };
    // Undoes a drop: what the drop found, captured by the drop. Its own inverse is the
    // drop again.
    struct RestoreDestinationDrop {
        DestinationId destination_id;
        // The point the destination was bound to before, when another than the target.
        std::optional<PathPointId> previous_target_id;
        PathPointId destination_target_id;
        // The destination the target held before (never one for a created point).
        std::optional<DestinationId> destination_previous_destination;
        std::optional<LevelKey> previous_level_key;
        std::optional<std::string> previous_level_code;
        std::optional<CreatedDropTarget> created_target;
        // The target's free-text name, which binding a destination empties.
        std::optional<std::string> previous_target_name;
        bool operator==(const RestoreDestinationDrop&) const = default;
    };
    // Moves many path points and signs as one step (one write lock, at most one
    // refresh of the messages); moves whose two points are the same do nothing. All
    // elements are found before the first moves, so a failing batch changes nothing; the
    // inverse puts back the positions the elements held (selection_layout.hpp).
    struct SelectionLayoutBatch {
        lib_utils::Box<CommandDescription> description;
        std::vector<PathPointLayoutMove> pathpoint_moves;
        std::vector<SignLayoutMove> sign_moves;
        bool operator==(const SelectionLayoutBatch&) const = default;
    };
    // The commands of one interaction as one undo step, run inside a sign-message batch
    // (the messages are brought up to date once, when the batch ends); the items run
    // from the last to the first. Never changes the measurement units' answer.
    struct SelectionBatch {
        CommandDescription description;
        lib_utils::Box<std::vector<CompositeItem>> commands;
        bool operator==(const SelectionBatch&) const = default;
    };
    // As SelectionBatch, for the dictionary editor's batches; answers
    // `changes_measurement_units` as its model items do.
    struct DestinationDictionaryBatch {
        CommandDescription description;
        lib_utils::Box<std::vector<CompositeItem>> commands;
        bool operator==(const DestinationDictionaryBatch&) const = default;
    };
    // A new sign type with the checked code and the colour (lib_model/commands/sign_type.hpp).
    struct SignTypeCreate {
        ::lib_model::sign::sign_type::SignCategory category = ::lib_model::sign::sign_type::SignCategory::Direction;
        std::string code;
        ::lib_model::sign::sign_type::FaceConfiguration face_configuration =
            ::lib_model::sign::sign_type::FaceConfiguration::SingleSided;
        lib_geometry::Color32 color;
        bool operator==(const SignTypeCreate&) const = default;
    };
    // A copy of the sign type under a new key with a new proposed code.
    struct SignTypeDuplicate {
        SignTypeKey source;
        bool operator==(const SignTypeDuplicate&) const = default;
    };
    // Installs the new definition (lib_model/commands/sign_type_update.hpp); the inverse
    // is a SignTypeUpdatedRestore back to the previous one.
    struct SignTypeUpdated {
        SignTypeKey sign_type;
        lib_utils::Box<::lib_model::sign::sign_type::SignType> before;
        lib_utils::Box<::lib_model::sign::sign_type::SignType> after;
        bool operator==(const SignTypeUpdated&) const = default;
    };
    // Installs `new_sign_type` and puts back the order state of the type's signs
    // captured before the change it reverses (undo and redo of an update).
    struct SignTypeUpdatedRestore {
        SignTypeKey sign_type_key;
        lib_utils::Box<::lib_model::sign::sign_type::SignType> old_sign_type;
        lib_utils::Box<::lib_model::sign::sign_type::SignType> new_sign_type;
        std::vector<message_sorting::SignMessageOrderSnapshot> restored_message_order;
        // The messages of faces the signs lost when the definition was last changed,
        // put back with the faces.
        std::vector<std::pair<SignMsgKey, sign_msg::SignMsgType>> restored_messages = {};
        bool operator==(const SignTypeUpdatedRestore&) const = default;
    };
    // A definition with an empty code removes the type under the key (refused while a
    // sign uses it); a non-empty one puts the definition back under the key.
    struct SignTypeRemoved {
        SignTypeKey sign_type;
        lib_utils::Box<::lib_model::sign::sign_type::SignType> definition;
        bool operator==(const SignTypeRemoved&) const = default;
    };

    using Kind = std::variant<SetProjectPresentation, SetSignEnumeration, SetLengthUnit, UpdateName, UpdateDescription,
                              UpdateDefaultDestinationMainMessageMode, UpdateUniversalFontOrder,
                              UpdateDefaultGroupNamePrefix, UpdateDefaultGroupDisclosureDistanceM,
                              UpdateDefaultSigningDistanceM, UpdateAutoEnableSigningDistance,
                              UpdateDefaultDistanceStepM, UpdateDefaultOnlyKeepBestRoutePerTarget,
                              SetDecisionPointsOnlyKeepBestRoutePerTarget,
                              UpdateDefaultFirstHopConsistencyAggregationGuard,
                              SetDecisionPointsFirstHopConsistencyAggregationGuard, ResetProjectMessageOrder,
                              UpdateMessageSorting, DestinationDropOntoTarget, DestinationDropCreateTarget,
                              RestoreDestinationDrop, SelectionLayoutBatch, SelectionBatch,
                              DestinationDictionaryBatch, SignTypeCreate, SignTypeDuplicate, SignTypeUpdated,
                              SignTypeUpdatedRestore, SignTypeRemoved>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // The description of the command without executing it: a plain "history-…" id
    // ("history-set-length-unit", ...), for the batches a copy of their own.
    static CommandDescription description(const ModelCmd& command);

    // The message display editor's command: the project's current display settings and
    // font order as `before`, the given ones (the font order normalised) as `after`; with
    // `reset_manual_orders`, the order snapshots of every sign whose manual order can be
    // reset (signs in key order) and the same cleared. "Project message display is
    // unchanged" when nothing would change. Runs under the caller's model read lock.
    [[nodiscard]] static lib_utils::Result<ModelCmd> update_message_sorting(
        const lib_model::model::Model& model, const message_sorting::MessageSortSpec& sort_spec,
        const message_sorting::DirectionPresentationSpec& direction_spec,
        const message_sorting::ProjectLocale& locale, const std::vector<text_render::UniversalFallbackFont>& font_order,
        bool reset_manual_orders);

    // What a changed default signing distance (or its automatic enabling) means for the
    // dictionary: a `DestinationDictionaryBatch` of destination (then group) updates,
    // with the number of updates; none when nothing changes. Runs under the caller's
    // model read lock.
    struct SigningDistanceDefaults {
        bool previous_enabled = false;
        bool new_enabled = false;
        bool to_destinations = true;
        bool to_groups = true;
        float previous_default_m = 0.0f;
        float new_default_m = 0.0f;
        SigningDistanceSelection selection = SigningDistanceSelection::All;
    };
    [[nodiscard]] static std::optional<std::pair<std::size_t, ModelCmd>> apply_signing_distance_defaults(
        const lib_model::model::Model& model, const SigningDistanceDefaults& change);

    // The sign inspector's actions on selected messages, each a `SelectionBatch` of sign
    // commands (lib_model/commands/signmsg_selection.cpp). The keys are taken in
    // ascending order, each once; a key without a message fails with "SignMsg with key
    // {:?} not found", and an error of a sign command's builder fails the whole builder.
    // Messages that already show as asked are left out ("Selected messages already have
    // the requested visibility" when none is left).
    [[nodiscard]] static lib_utils::Result<ModelCmd> set_sign_messages_visibility(
        const lib_model::model::Model& model, const std::vector<SignMsgKey>& keys, bool visible);
    // One order reset per sign, signs in key order, for the messages that have an order
    // identity; "Selected messages have no manual ordering intent" when none takes part
    // in an order.
    [[nodiscard]] static lib_utils::Result<ModelCmd> reset_sign_messages_manual_order(
        const lib_model::model::Model& model, const std::vector<SignMsgKey>& keys);
    // The automatic messages whose shown state is not the automatic one's back to it;
    // "Selected messages have no visibility override" when there is none.
    [[nodiscard]] static lib_utils::Result<ModelCmd> reset_sign_message_visibility_overrides(
        const lib_model::model::Model& model, const std::vector<SignMsgKey>& keys);

    // Live model batches, opened and closed by the project around the commands of one
    // gesture (destination drops): `begin_live_batch` opens a sign-message batch on the
    // model; `execute_in_live_batch` runs one command inside it and returns its inverse as
    // a value (only the destination drops may run there: every other variant fails with
    // "{label} cannot be executed inside a live model batch", nothing executed);
    // `finish_live_batch` closes that sign-message batch, bringing the messages up to
    // date once. Each begin is paired with exactly one finish.
    static void begin_live_batch(const ModelHandle& model);
    [[nodiscard]] static lib_utils::Result<ExecutedValue<ModelCmd>> execute_in_live_batch(
        const ModelCmd& command, ModelHandle model, const UserSettings& user_settings);
    [[nodiscard]] static lib_utils::Status finish_live_batch(ModelHandle model, const UserSettings& user_settings);

    bool operator==(const ModelCmd&) const = default;
};

// `ModelCmd` as a command (lib_model/commands/undoable.hpp). `changes_measurement_units`:
// a presentation whose walking-distance or sign-dimension unit differs from the model's,
// a length unit other than the model's, a `DestinationDictionaryBatch` with a model item
// that answers true; false otherwise, for a `SelectionBatch` whatever it holds. The two
// batches are made of several steps.
[[nodiscard]] ExecuteResult execute(const ModelCmd& command, ModelHandle model, const UserSettings& user_settings);
[[nodiscard]] bool changes_measurement_units(const ModelCmd& command, const lib_model::model::Model& model);
[[nodiscard]] bool is_multi_step(const ModelCmd& command);

// A description with `message` and the one argument "name": the given name when it
// is present and not empty, otherwise "?". Used by the sign type commands.
CommandDescription signtype_description(lib_i18n::MessageId message, std::optional<std::string_view> name);

// "(PathPointId(…), true, false)", "(SignKey(…), [1.0 2.0], [3.0 4.0])".
std::string debug_text(const DecisionPointChange& change);
std::string debug_text(const PathPointLayoutMove& move);
std::string debug_text(const SignLayoutMove& move);
// "(LevelKey(…), [1.0 2.0])".
std::string debug_text(const CreatedDropTarget& target);
std::string debug_text(SigningDistanceSelection selection);

// The debug form: the variant name and its fields in order, e.g.
// `SetLengthUnit(Meter, Foot)`, `UpdateDescription(Some("a"), None)`,
// `SetDecisionPointsOnlyKeepBestRoutePerTarget([(PathPointId(…), true, false)])`,
// `SelectionBatch { description: CommandDescription {…}, commands: [Model(…)] }`.
std::string debug_text(const ModelCmd& command);

}  // namespace lib_model::commands::model

template <>
struct fmt::formatter<lib_model::commands::model::ModelCmd> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_model::commands::model::ModelCmd& command, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::commands::model::debug_text(command));
    }
};
