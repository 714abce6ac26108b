#pragma once
// The project model: one `Model` per open project, holding everything the project file
// carries (the project-wide defaults, levels, sign types, the path graph, signs, sign
// messages and the destination dictionary) and the few values that live only while the
// project is open (its end of the message bus, the debouncer, the file path, the path
// id maps and two flags). It is plain data with methods; it has no lock of its own:
// callers hold the project's model lock (read lock for lookups and writing the model,
// write lock for changes).
//
// Stored form (JSON; lib_model/model/serialization.hpp): the 24 stored fields below,
// in declaration order, under their own names. The fields after them are never stored.
//
// No copies: the model owns its debouncer state and its bus endpoint. It moves.
//
// Operations are methods grouped by area, each area defined in its own source file
// beside this header (model.cpp, path_network_ops.cpp, signs.cpp, ...). Path graph
// operations forward to lib_model/model/path_network.hpp; message queries to
// lib_model/sign_msg/queries.hpp.
//
// Layering: this header sits above every record it holds, the messenger (and through
// `Msg` the command values) included. Nothing that the model holds, and no command
// value, includes it.

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/message_order_installation.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/message_sorting/message_order_snapshot.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/messenger/messenger.hpp"
#include "lib_model/model/message_ordering/level_copy_mappings.hpp"
#include "lib_model/model/ordered_messages/ordered_sign_messages.hpp"
#include "lib_model/path/path_graph.hpp"
#include "lib_model/project_presentation.hpp"
#include "lib_model/sign/sign_map.hpp"
#include "lib_model/sign/sign_type_map.hpp"
#include "lib_model/sign_enumeration.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_model/text_render.hpp"
#include "lib_model/units.hpp"

namespace lib_model::model {

// "Group": the prefix of the names proposed for new destination groups.
std::string default_group_name_prefix_default();

struct Model {
    // --- Stored (in this order) ---------------------------------------------------------
    std::string name;
    std::optional<std::string> description;  // written as null when absent
    // The mode of the main message of destinations and groups the editors create.
    dest_dict::model::MessageAtomMode default_destination_msg_mode = dest_dict::model::MessageAtomMode::Text;
    // The fallback fonts of message texts, most preferred first, each once.
    std::vector<text_render::UniversalFallbackFont> universal_font_order;
    message_sorting::MessageSortSpec message_sort_spec;
    message_sorting::DirectionPresentationSpec direction_presentation_spec;
    message_sorting::ProjectLocale project_locale;
    project_presentation::ProjectPresentation presentation;
    std::string default_group_name_prefix = default_group_name_prefix_default();
    // The `_m` fields hold metres whatever `length_unit` is; a unit change leaves them.
    float default_group_disclosure_distance_m = 0.0f;
    float default_signing_distance_m = 30.0f;
    sign_enumeration::SignEnumerationSettings sign_enumeration;
    bool auto_enable_signing_distance = false;
    float default_distance_step_m = 5.0f;
    // Copied into a path point when it becomes a decision point.
    bool default_only_keep_best_route_per_target = true;
    bool default_first_hop_consistency_aggregation_guard = false;
    level::levels::Levels levels;
    sign::sign_type_map::SignTypeMap sign_types;
    // The unit of every measurement-space value (positions, segment lengths, distances).
    units::LengthUnit length_unit = units::LengthUnit::Meter;
    path::PathGraph paths;
    sign::SignMap signs;
    sign_msg::SignMsgMap sign_messages;
    dest_dict::model::DestinationDictionary destination_dictionary;
    // The automatic sign messages may be out of date with the rest of the model.
    bool sign_msgs_state_dirty = false;

    // --- Never stored -------------------------------------------------------------------
    // The model's own end of the project's bus; detached until the project attaches one.
    messenger::Announcer messenger;
    debouncer::Debouncer debouncer;
    // The file the project was last read from or saved to.
    std::optional<std::filesystem::path> file_path;
    // Id -> graph index of every path point and segment; empty after reading until
    // `rebuild_path_id_maps`, then kept in step by the path operations.
    path::PathPointIdMap pathpoint_id_map;
    path::PathSegmentIdMap pathsegment_id_map;
    // Changes the project must treat as unsaved even without an undo entry.
    bool model_dirty = false;
    // The project window opens the new-project configurator once.
    bool open_new_project_configurator = false;

    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    Model(Model&&) = default;
    Model& operator=(Model&&) = default;
    ~Model() = default;

    // --- Model-wide (model.cpp) ---------------------------------------------------------

    // --- Path graph (path_network_ops.cpp) ----------------------------------------------

    // --- Path point removal and kind changes (path_network_ops.cpp) ---------------------

    // --- Signs (signs.cpp) ----------------------------------------------------------------

    // --- Sign types and new projects (sign_types.cpp) ------------------------------------

    // --- Levels and level copies (levels.cpp) --------------------------------------------

    // --- Target destinations and legacy wiring (target_destinations.cpp) ----------------

    // --- Destination dictionary (destination_dictionary.cpp) -----------------------------

    // --- Message ordering, order snapshots and migration (ordered_messages/,
    //     message_ordering/) ----------------------------------------------------------------
    // A face is found by `Sign::face` (the record at position `face_idx`); a sign key
    // without a sign, or an index beyond the sign's faces, is "Sign face not found" (or
    // "Sign not found" where only the sign is asked for). Every list comes in a total
    // order that never depends on how a map holds its entries. Nothing here locks,
    // announces or logs (but the exclusion warning of the migration module).

    // The face's messages in display order over `sign_messages` (the model's own for
    // `ordered_sign_messages`): the shown messages by the project's sort rules, direction
    // presentation and locale collation, with the face's manual order merged in; with
    // `visible_only` false the hidden messages follow in automatic order.
    [[nodiscard]] lib_utils::Result<ordered_messages::OrderedSignMessages> ordered_sign_messages(
        const SignFaceRef& face, bool visible_only) const;
    [[nodiscard]] lib_utils::Result<ordered_messages::OrderedSignMessages> ordered_sign_messages_from_map(
        const sign_msg::SignMsgMap& sign_messages, const SignFaceRef& face, bool visible_only) const;
    // Merges the face's manual order into `automatic_order` (the keys of the face's
    // shown messages): each message keeps its automatic place unless a predecessor in
    // the manual order is not yet placed. Not applied while the face's identities have
    // diagnostics. Errors of `validate_signface_automatic_message_order_from_map`.
    [[nodiscard]] lib_utils::Result<ordered_messages::ReconciledFaceMessageOrder>
    reconcile_signface_message_order_from_map(const sign_msg::SignMsgMap& sign_messages, const SignFaceRef& face,
                                              std::span<const SignMsgKey> automatic_order) const;

    // The identity check of the face's shown messages over the model's messages.
    [[nodiscard]] sign_msg::FaceMessageOrderIdentityValidation signface_visible_message_order_identity_validation(
        const SignFaceRef& face) const;
    // Whether `order` may be stored as the face's manual order: "Sign not found", "Sign
    // message regeneration is unresolved", "Sign face not found", "Sign face message
    // identities are incomplete or non-unique", "Manual message order contains duplicate
    // identities", "Manual message order must be a complete permutation of visible
    // sign-face messages".
    [[nodiscard]] lib_utils::Status validate_signface_message_order_permutation(
        const SignFaceRef& face, std::span<const message_sorting::MessageOrderIdentity> order) const;
    // Checks that `order` lists each shown message of the face in `sign_messages` once
    // ("Sign face not found", "Automatic message order must include every visible
    // sign-face message", "Automatic message order contains a duplicate key",
    // "Automatic message order contains a key outside the visible sign face") and
    // returns the face's identity check over `sign_messages`.
    [[nodiscard]] lib_utils::Result<sign_msg::FaceMessageOrderIdentityValidation>
    validate_signface_automatic_message_order_from_map(const sign_msg::SignMsgMap& sign_messages,
                                                       const SignFaceRef& face,
                                                       std::span<const SignMsgKey> order) const;
    // The sign exists and is not awaiting regeneration, the face exists, its identities
    // are clean and it shows at least two messages.
    [[nodiscard]] bool can_reorder_signface_messages(const SignFaceRef& face) const;

    // Order snapshots (message_ordering/snapshots.cpp). Applying checks everything first
    // ("Message order snapshot scopes do not match", "Sign message order changed before
    // command execution", "Sign face message order changed before command execution",
    // "Sign message regeneration is unresolved", "Message order snapshot does not match
    // the sign faces") and changes nothing when a check fails.
    [[nodiscard]] lib_utils::Result<message_sorting::SignFaceMessageOrderSnapshot> message_order_snapshot(
        const SignFaceRef& face) const;
    [[nodiscard]] lib_utils::Result<message_sorting::SignMessageOrderSnapshot> message_order_snapshot_for_sign(
        const SignKey& sign) const;
    // Every sign with order state to reset, ascending by key.
    [[nodiscard]] std::vector<message_sorting::SignMessageOrderSnapshot> message_order_snapshots() const;
    [[nodiscard]] lib_utils::Status apply_message_order_snapshots(
        std::span<const message_sorting::SignMessageOrderSnapshot> before,
        std::span<const message_sorting::SignMessageOrderSnapshot> after);
    [[nodiscard]] lib_utils::Status apply_signface_message_order_snapshot(
        const message_sorting::SignFaceMessageOrderSnapshot& before,
        const message_sorting::SignFaceMessageOrderSnapshot& after, bool refuse_when_unresolved);
    [[nodiscard]] lib_utils::Status restore_message_order_snapshot_for_sign(
        const message_sorting::SignMessageOrderSnapshot& snapshot);
    [[nodiscard]] bool can_reset_sign_message_order(const SignKey& sign) const;
    [[nodiscard]] bool can_reset_signface_message_order(const SignFaceRef& face) const;
    [[nodiscard]] bool can_reset_project_message_order() const;

    // Migration of manual orders (message_ordering/migration.cpp). Capture changes
    // nothing; preparation stores the capture as the sign's pending seed and marks the
    // sign unresolved ("Sign not found").
    [[nodiscard]] lib_utils::Result<message_order_migration::SignMessageOrderMigrationCapture>
    capture_sign_message_order_migration(const SignKey& sign) const;
    [[nodiscard]] lib_utils::Result<message_order_migration::SignMessageOrderMigrationCapture>
    prepare_sign_message_order_migration(const SignKey& sign);
    // The sign is unresolved or a face of it holds a suspended seed: an installation of
    // its regenerated messages has migration work to do.
    [[nodiscard]] bool sign_has_message_order_migration_work(const SignKey& sign) const;
    // The automatic orders of every face of each of `installed_signs` that has migration
    // work, over the new map: signs ascending by key, faces in face order. Signs without
    // work (or missing) are left out; the first ordering error is returned.
    [[nodiscard]] lib_utils::Result<std::vector<message_order_migration::SignFaceAutomaticMessageOrder>>
    automatic_message_orders_for_installation(const sign_msg::SignMsgMap& messages,
                                              std::span<const SignKey> installed_signs) const;
    // Applies pending and suspended seeds to the listed faces (all faces of each listed
    // sign) over the new map and returns the summary; on any error nothing changed
    // ("Message-order installation contains a duplicate sign face", "Sign not found",
    // "Message-order installation must include every current face of each sign", and
    // the validation and snapshot errors).
    [[nodiscard]] lib_utils::Result<message_order_migration::MessageOrderMigrationInstallationSummary>
    process_message_order_migration_installation_from_map(
        const sign_msg::SignMsgMap& messages,
        std::span<const message_order_migration::SignFaceAutomaticMessageOrder> automatic_orders);

    // Level copies (message_ordering/level_copy.cpp): identities, seeds and manual
    // orders of a source sign carried over to its copy. A stale id (its object is gone)
    // is dropped; a live one without a copy fails ("Can't clone message ordering: ...").
    // `source_face` none: only routed and identification identities can translate.
    [[nodiscard]] lib_utils::Result<std::optional<message_sorting::MessageOrderIdentity>> remap_level_copy_message_order_identity(
        const message_sorting::MessageOrderIdentity& identity, const std::optional<SignFaceRef>& source_face,
        const LevelCopyPointMapping& point_mapping, const LevelCopyManualKeyMapping& manual_key_mapping) const;
    // `face_context` none (a sign's pending seed): a manual identity takes the face of
    // the message it names when that message is on the source sign.
    [[nodiscard]] lib_utils::Result<message_order_migration::MessageOrderMigrationSeed>
    remap_level_copy_message_order_seed(const message_order_migration::MessageOrderMigrationSeed& seed,
                                        const SignKey& source_sign, const std::optional<SignFaceRef>& face_context,
                                        const LevelCopyPointMapping& point_mapping,
                                        const LevelCopyManualKeyMapping& manual_key_mapping) const;
    // The identities of the source sign's automatic messages (of face `face_idx` when
    // given).
    [[nodiscard]] std::set<message_sorting::MessageOrderIdentity> level_copy_live_automatic_message_order_identities(
        const SignKey& source_sign, std::optional<std::uint8_t> face_idx) const;
    [[nodiscard]] lib_utils::Result<std::vector<message_sorting::MessageOrderIdentity>> remap_level_copy_message_order_sequence(
        std::span<const message_sorting::MessageOrderIdentity> sequence, const SignFaceRef& source_face,
        const std::set<message_sorting::MessageOrderIdentity>& live_identities, const LevelCopyPointMapping& point_mapping,
        const LevelCopyManualKeyMapping& manual_key_mapping) const;
    // The order state the copy `copy_sign` of `source_sign` gets (its pending seed and,
    // per face of the source, manual order, suspended seed and terminal diagnostic), as
    // a snapshot of the copy for `restore_message_order_snapshot_for_sign`; the first
    // remapping error, or "Sign not found".
    [[nodiscard]] lib_utils::Result<message_sorting::SignMessageOrderSnapshot> level_copy_message_order_snapshot(
        const SignKey& source_sign, const SignKey& copy_sign, const LevelCopyPointMapping& point_mapping,
        const LevelCopyManualKeyMapping& manual_key_mapping) const;

    // --- Sign-message generation and ordering (sign_messages/) ---------------------------
};

}  // namespace lib_model::model
