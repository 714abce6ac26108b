#pragma once
// The project model: one `Model` per open project, holding everything the project file
// carries (the project-wide defaults, levels, sign types, the path graph, signs, sign
// messages and the destination dictionary) and the few values that live only while the
// project is open (its end of the message bus, the debouncer, the state of open
// sign-message batches, the file path, the path id maps and two flags). It is plain
// data with methods; it has no lock of its own: callers hold the project's model lock
// (read lock for lookups and writing the model, write lock for changes).
//
// Stored form (JSON; lib_model/model/serialization.hpp): the 24 stored fields below,
// in declaration order, under their own names. The fields after them are never stored.
//
// No copies: the model owns its debouncer, its batch state and its bus endpoint. It moves.
//
// Operations are methods grouped by area, each area defined in its own source file
// beside this header (model.cpp, path_network_ops.cpp, signs.cpp, ...): the ones that
// keep the model's invariants. Path graph operations forward to
// lib_model/model/path_network.hpp; message queries to lib_model/sign_msg/queries.hpp.
// What is computed from the model lives above it as free functions taking the model:
// sign creation with its messages and the generation runs (lib_model/generation/
// sign_message_generation.hpp), route choices (lib_model/routing/route_choices.hpp),
// message ordering and its migration (lib_model/ordering/), the dictionary CSV import
// plan (lib_model/dest_dict/csv/import_plan.hpp).
//
// Layering: this header belongs to lib_model and includes only lib_model headers (a
// build check compiles it alone against them). It sits above every record it holds;
// the bus end, the debouncer and the journal of dictionary edits, which the edit layer
// defines, and the dictionary facts that generation keeps, it holds without including
// them (lib_model/model/announcer.hpp, lib_model/model/layer_slot.hpp).
// Nothing that the model holds, and no command value, includes it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_settings/style.hpp"

#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/message_sorting/message_order_snapshot.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/model/announcer.hpp"
#include "lib_model/model/layer_slot.hpp"
#include "lib_model/model/level_copy_types.hpp"
#include "lib_model/model/measured_values.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/model/project_creation_options.hpp"
#include "lib_model/model/sign_type_code_check.hpp"
#include "lib_model/model/signmsg_batch_state.hpp"
#include "lib_model/path/path_graph.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign/sign_map.hpp"
#include "lib_model/sign/sign_type_map.hpp"
#include "lib_model/sign/sign_enumeration.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign_msg/order_identity_validation.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_model/presentation/text_render.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/shared.hpp"

namespace lib_i18n {
class Catalogues;
}

namespace lib_model::debouncer {
class Debouncer;  // lib_model/debouncer/debouncer.hpp (lib_model_edit)
}  // namespace lib_model::debouncer

namespace lib_model::commands {
struct DictionaryEditJournal;  // lib_model/commands/dictionary_refresh.hpp (lib_model_edit)
}  // namespace lib_model::commands

namespace lib_model::model::sign_messages {
class DictionaryFactsCache;  // lib_model/generation/dictionary_facts.hpp (lib_model_generation)
class KeptRouteCandidates;   // lib_model/generation/kept_route_candidates.hpp (lib_model_generation)
}  // namespace lib_model::model::sign_messages

namespace lib_model::routing {
class KeptLevelGraphs;  // lib_model/routing/route_choices.hpp (lib_model_generation)
}  // namespace lib_model::routing

namespace lib_model::path {
class KeptLevelBounds;  // lib_model/path/level_bounds.hpp
}  // namespace lib_model::path

namespace lib_model::model {

using dest_dict::model::DestinationNodeRef;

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
    // Read it here; change it through `destination_dictionary_mut`.
    dest_dict::model::DestinationDictionary destination_dictionary;
    // The automatic sign messages may be out of date with the rest of the model.
    bool sign_msgs_state_dirty = false;

    // --- Never stored -------------------------------------------------------------------
    // The model's own end of the project's bus; detached until the project attaches one.
    messenger::Announcer messenger;
    // The model's debouncer, made on first use by the edit layer: `debouncer->…`.
    LayerSlot<debouncer::Debouncer> debouncer;
    // What generation works out from the destination dictionary, kept while the
    // dictionary stays as it was (made on first use by generation).
    LayerSlot<sign_messages::DictionaryFactsCache> dictionary_facts;
    // The level graphs of the last sign-by-sign generation's route search, kept while
    // the path network and the dictionary stay as they were (made on first use by
    // generation).
    LayerSlot<routing::KeptLevelGraphs> kept_level_graphs;
    // The route candidates of the last few decision points sign-by-sign generation
    // planned, kept while the path network and the dictionary stay as they were (made
    // on first use by generation).
    LayerSlot<sign_messages::KeptRouteCandidates> kept_route_candidates;
    // The rectangles the levels' path points span, kept while the path network stays as
    // it was (`bounding_rect` asks them).
    LayerSlot<path::KeptLevelBounds> kept_level_bounds;
    // The sign-message batches open now and the work they put off (commands open and
    // close batches; model operations inside one only mark what they owe).
    lib_utils::Shared<SignMsgBatchState> signmsg_batch;
    // What the dictionary edits of the open batches started from, so that the batches
    // owe a refresh of the signs those edits reach (made on first use by the edit layer).
    LayerSlot<commands::DictionaryEditJournal> dictionary_edits;
    // The file the project was last read from or saved to.
    std::optional<std::filesystem::path> file_path;
    // Id -> graph index of every path point and segment; empty after reading until
    // `rebuild_path_id_maps`, then kept in step by the path operations.
    path::PathPointIdMap pathpoint_id_map;
    path::PathSegmentIdMap pathsegment_id_map;
    // Changes the project must treat as unsaved even without an undo entry.
    bool model_dirty = false;

    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    Model(Model&&) = default;
    Model& operator=(Model&&) = default;
    ~Model() = default;

    // --- Model-wide (model.cpp) ---------------------------------------------------------

    // The dictionary for a change: every change of `destination_dictionary` goes through
    // here, which gives the dictionary a new revision, so that what generation keeps from
    // the dictionary (its facts) is made again. (A project read from its file is a new
    // model, whose facts are made afresh.)
    [[nodiscard]] dest_dict::model::DestinationDictionary& destination_dictionary_mut();
    // The dictionary's revision: a new value (never one used before in the process) at
    // each `destination_dictionary_mut`, 0 until the first.
    [[nodiscard]] std::uint64_t destination_dictionary_revision() const { return destination_dictionary_revision_; }

    // Whether a sign-message batch is open (depth not 0).
    [[nodiscard]] bool is_signmsg_batch_active() const { return signmsg_batch.read()->depth != 0; }
    // Records that the sign messages need a refresh, whatever the depth; the mark stays
    // until a batch closes.
    void mark_signmsg_batch_refresh_needed() const { signmsg_batch.write()->refresh_needed = true; }

    // Converts every measurement-space value to `unit`: the levels (each from its own
    // unit), point and sign positions (x × metres per old unit ÷ metres per new unit, in
    // 32-bit floats, in that order), then every segment length from the converted
    // positions, and the distances of direction, navigation and manual messages (× the
    // ratio of the two factors). The `_m` defaults are metres and stay. The current unit
    // changes nothing. The conversion works on copies and puts them in place only when
    // everything converted: a level's error, or a value that would stop being a finite
    // number ("Positions and distances cannot be expressed in {unit}: a value would not
    // be a finite number"), leaves the whole model unchanged.
    [[nodiscard]] lib_utils::Status set_length_unit(units::LengthUnit unit);
    // Every value measured in the length unit, by owner (levels, path points, segment
    // lengths, signs, message distances), for `restore_length_unit`.
    [[nodiscard]] MeasuredValues measured_values() const;
    // Makes `unit` the length unit again with the values captured before it was left:
    // each value `values` holds is put back as it was, any other is converted as
    // `set_length_unit` converts it (also when the unit does not change, nothing is
    // converted then); on an error nothing changes.
    [[nodiscard]] lib_utils::Status restore_length_unit(units::LengthUnit unit, const MeasuredValues& values);
    // The stem of `file_path` when there is one and it is UTF-8 text, else "ovx-project".
    [[nodiscard]] std::string file_stem() const;
    // The rectangle holding the origin, every path point of `level` and the level's own
    // `ms_rect` (when `levels` holds it); a NaN coordinate yields to the other value. The
    // points' part is kept while the path network does not change (`kept_level_bounds`).
    [[nodiscard]] lib_geometry::Rect bounding_rect(const LevelKey& level) const;

    // --- Path graph (path_network_ops.cpp) ----------------------------------------------
    // Each forwards to the function of the same name in lib_model/model/path_network.hpp
    // (errors and steps there), over this model's graph and id maps.

    // The graph and both id maps, borrowed for one path network operation.
    [[nodiscard]] path_network::PathNetwork network();

    [[nodiscard]] lib_utils::Result<const path::PathPoint*> pathpoint(graph::NodeIndex index) const;
    [[nodiscard]] lib_utils::Result<path::PathPoint*> pathpoint_mut(graph::NodeIndex index);
    [[nodiscard]] lib_utils::Result<const path::PathSegment*> pathsegment(graph::EdgeIndex index) const;
    [[nodiscard]] lib_utils::Result<path::PathSegment*> pathsegment_mut(graph::EdgeIndex index);
    [[nodiscard]] lib_utils::Result<graph::NodeIndex> pathpoint_index_by_id(const PathPointId& id) const;
    [[nodiscard]] lib_utils::Result<const path::PathPoint*> pathpoint_by_id(const PathPointId& id) const;
    [[nodiscard]] lib_utils::Result<graph::EdgeIndex> pathsegment_index_by_id(const PathSegmentId& id) const;
    [[nodiscard]] lib_utils::Result<path_network::SegmentEnds> pathsegment_endpoints(graph::EdgeIndex index) const;
    // The points on `level` with their indices, in ascending index.
    [[nodiscard]] std::vector<std::pair<graph::NodeIndex, const path::PathPoint*>> pathpoint_iter_for_level(
        const LevelKey& level) const;

    [[nodiscard]] lib_utils::Result<graph::NodeIndex> add_pathpoint(path::PathPoint point);
    [[nodiscard]] lib_utils::Result<PathPointId> add_pathpoint_at_level_pos2_id(const LevelKey& level,
                                                                               std::optional<PathPointId> id,
                                                                               lib_geometry::Pos2 pos);
    [[nodiscard]] lib_utils::Result<graph::NodeIndex> move_pathpoint(graph::NodeIndex index, lib_geometry::Pos2 pos);
    // Also moves the destination bound to a target point to `level` (its key and the
    // level's code) when the dictionary holds it.
    [[nodiscard]] lib_utils::Result<LevelKey> set_pathpoint_level_key(const PathPointId& id, const LevelKey& level);
    [[nodiscard]] lib_utils::Result<graph::EdgeIndex> add_pathsegment(graph::NodeIndex first, graph::NodeIndex second);
    [[nodiscard]] lib_utils::Result<PathSegmentId> add_pathsegment_with_data(const PathPointId& first,
                                                                            const PathPointId& second,
                                                                            path::PathSegment segment);
    std::optional<path::PathSegment> remove_pathsegment(graph::EdgeIndex index);
    [[nodiscard]] lib_utils::Status update_all_pathsegment_length();
    void rebuild_path_id_maps();

    // --- Path point removal and kind changes (path_network_ops.cpp) ---------------------

    // Removes the signs standing at the point (with their messages; the first error is
    // returned, signs removed before it stay removed), then the point with its segments
    // and their id map entries; returns the point. Lookup errors as `pathpoint`;
    // "Error removing pathpoint {}" when the graph holds no node there.
    [[nodiscard]] lib_utils::Result<path::PathPoint> remove_pathpoint(graph::NodeIndex index);
    // Sets the point's kind and returns the previous one (the same kind changes nothing).
    // Leaving a decision or target point removes the signs standing at it first;
    // becoming a decision point takes the model's two route defaults; becoming or
    // leaving a target point clears `name`; leaving one unbinds its destination (which
    // stays in the dictionary).
    [[nodiscard]] lib_utils::Result<path::PathPointKind> set_pathpoint_kind(graph::NodeIndex index,
                                                                           path::PathPointKind kind);

    // --- Signs (signs.cpp) ----------------------------------------------------------------
    // A sign stands on the level of its decision point; lists come in key order (signs),
    // faces in face order. Queries never fail: missing keys and points give none or
    // empty lists.

    // Removes the sign and every message of its faces, announces SignRemoved and returns
    // the sign's face refs in face order; "Sign not found".
    [[nodiscard]] lib_utils::Result<std::vector<SignFaceRef>> sign_remove(const SignKey& key);
    // The id of a new sign of the type on the level (one more than the highest number
    // of that type and level) and its id code. "Can't get SignCategory for SignType {}".
    [[nodiscard]] lib_utils::Result<std::pair<sign::SignId, std::string>> sign_make_id(const SignTypeKey& stk,
                                                                                      const LevelKey& lk) const;
    // "{type code}-{level code}.{num:02}"; "Can't get SignType with key {}", "Can't get
    // Level with key {}".
    [[nodiscard]] lib_utils::Result<std::string> sign_id_code(const sign::SignId& id) const;
    // The sign's cached id code; "Sign not found".
    [[nodiscard]] lib_utils::Result<std::string> sign_display_code(const SignKey& key) const;
    // The id code followed by the face's suffix; "Sign not found", "SignType not found".
    [[nodiscard]] lib_utils::Result<std::string> signface_display_code_with_suffix(const SignFaceRef& face) const;
    [[nodiscard]] std::optional<LevelKey> sign_level_key(const SignKey& key) const;
    [[nodiscard]] std::vector<SignKey> sign_keys_for_level(const LevelKey& level) const;
    [[nodiscard]] std::vector<SignKey> sign_keys_for_pathpoint(const PathPointId& point) const;
    [[nodiscard]] std::vector<SignFaceRef> sign_face_refs_for_sign(const SignKey& key) const;
    [[nodiscard]] std::vector<SignFaceRef> signface_refs_for_pathpoint(const PathPointId& point) const;
    // Every face of every sign (of the signs on `level`), pointers into the sign map,
    // valid until the signs change.
    [[nodiscard]] std::vector<std::pair<SignFaceRef, const sign::SignFace*>> sign_faces_iter() const;
    [[nodiscard]] std::vector<std::pair<SignFaceRef, const sign::SignFace*>> sign_faces_iter_for_level(
        const LevelKey& level) const;
    [[nodiscard]] std::vector<std::pair<SignKey, const sign::Sign*>> signs_iter_for_level(const LevelKey& level) const;
    // The level a sign counts on when signs are renumbered: its decision point's level,
    // or the level of its id when the point cannot be found.
    [[nodiscard]] LevelKey sign_enumeration_level_key(const sign::Sign& sign) const;
    // The number of signs a renumbering of `scope` covers (by that level rule).
    [[nodiscard]] std::size_t sign_reenumerate_count(const sign::SignIdReenumerationScope& scope) const;
    // Renumbers the signs of `scope`, per (sign type, level) group from 1 in the
    // reading order of `settings` (`SignEnumerationSettings::sort` in this model's unit):
    // each gets the id of its type, category, group level and number and its id code;
    // every selected sign is rewritten, also when its number stays. Then announces
    // SignUpdated per sign in renumbering order and one SignIdsReenumerated with the
    // count, which it returns. Fails, changing nothing, with the settings' check, then
    // per selected sign "SignType not found for sign {key}" or "Level not found for sign
    // {key}". A scope without signs returns 0 and announces nothing.
    [[nodiscard]] lib_utils::Result<std::size_t> sign_reenumerate_ids_with_settings(
        const sign::SignIdReenumerationScope& scope, const sign_enumeration::SignEnumerationSettings& settings);

    // The shown text of a dictionary node's main message; none when it is missing or
    // has no main message.
    [[nodiscard]] std::optional<std::string> destination_node_label(const DestinationNodeRef& ref) const;
    // A target point's text: its bound destination's label, else its trimmed name, else
    // none (also for a point that does not exist).
    [[nodiscard]] std::optional<std::string> signmsg_target_content(const PathPointId& point) const;
    [[nodiscard]] std::optional<std::string> sign_message_content(const sign_msg::SignMsgType& message) const;
    // The content, or "Unknown target point".
    [[nodiscard]] std::string sign_message_display_text(const sign_msg::SignMsgType& message) const;

    // --- Sign types and new projects (sign_types.cpp) ------------------------------------

    // A new project: the seven starter sign types (I01, I02, D01, D02, D03, N01, D04),
    // the level "L0" (elevation 0.5 m in the options' unit), empty paths, signs, messages
    // and dictionary, and the new-project defaults. Starter names come from the catalogue
    // of the presentation's output language and formatting locale, stored without
    // isolation marks; a language without a catalogue, or a failed lookup, is the error.
    // The configurator flag is set; no messenger, no file path.
    [[nodiscard]] static lib_utils::Result<Model> new_project_with_options(ProjectCreationOptions options,
                                                                         const lib_i18n::Catalogues& catalogues);
    // Checks a sign type code for the type `edited` (none: a new type) and returns it
    // trimmed: control characters, blank, a code equal ignoring case to another type's,
    // then (only with `edited`) a sign id of the type's signs that would equal another
    // sign's id ignoring case. A `SignTypeCodeError` (the variant kept), or "Sign level
    // not found" / the id code errors of other signs as plain texts.
    [[nodiscard]] lib_utils::Expected<std::string, SignTypeCodeCheckError> validate_sign_type_code(
        std::optional<SignTypeKey> edited, std::string_view code) const;
    // Gives every sign type still marked as needing a colour its category's colour from
    // the style settings and clears the mark.
    void initialize_sign_type_colors(const lib_settings::style::StyleSettings& style);
    // The trimmed prefix, or when blank the catalogue's "starter-group-prefix" in the
    // project's output language (its lookup errors).
    [[nodiscard]] lib_utils::Result<std::string> prepare_group_name_prefix(std::string_view prefix,
                                                                           const lib_i18n::Catalogues& catalogues) const;
    // Replaces the sign type (its code checked and stored trimmed; nothing changes on a
    // refused code); when the code changed, re-derives every id code of the type's signs
    // (all codes made first: a failure leaves the type and every sign as they were) and
    // announces SignUpdated for each. "SignType with key {} not found".
    [[nodiscard]] lib_utils::Expected<void, SignTypeCodeCheckError> signtype_update(const SignTypeKey& key,
                                                                                   sign::sign_type::SignType type);

    // --- Levels and level copies (levels.cpp, level_copy*.cpp) ---------------------------

    // "L_".
    [[nodiscard]] static std::string level_default_code();
    // The default level ("L_", the English "New Level", the model's unit and its default
    // extent, elevation 0), with the prototype applied when one is given.
    [[nodiscard]] level::levels::Level level_default_or_from_prototype(
        const std::optional<level::levels::LevelPrototype>& prototype) const;
    // The prototype of a copy of `source` ("{code}_clone", "Clone of {code}. {description}")
    // or, without source, of a new level, texts in the project's output language.
    // "Level not found"; the catalogue's errors.
    [[nodiscard]] lib_utils::Result<level::levels::LevelPrototype> level_creation_prototype(
        const std::optional<LevelKey>& source, const lib_i18n::Catalogues& catalogues) const;
    // Applies the prototype to the level: the duplicate check, then (when asked) moves the
    // level's points and signs from the old extent to the new one, then the level's
    // values; a changed code re-derives the level's sign ids and the level code of
    // destinations recorded with the old code. Refused up front, changing nothing, when
    // a move would have no extent to scale from or to, or would give a position that is
    // not a finite number.
    [[nodiscard]] lib_utils::Status level_update_from_prototype(const LevelKey& key,
                                                                const level::levels::LevelPrototype& prototype);
    // Every destination recorded with the level code `old_code` gets `new_code`.
    void update_destination_level_codes(const std::string& old_code, const std::string& new_code);
    // Calibrates the level's drawing from the input; when it was calibrated before, its
    // points and signs follow the new scale and origin. Any failure changes nothing.
    [[nodiscard]] lib_utils::Status recalibrate_level_space(const LevelKey& key,
                                                            const level::levels::CalibrationInput& input);
    // Replaces the level's drawing; "No current level set".
    [[nodiscard]] lib_utils::Status level_set_drawing(const LevelKey& key,
                                                      std::optional<level::levels::Drawing> drawing);
    // Removes the level with its signs (and their messages) and its path points (and
    // their segments); nothing is announced. "Level not found or some other error
    // occurred" (nothing changed).
    [[nodiscard]] lib_utils::Status level_remove(const LevelKey& key);

    // Copies the source level's drawing, points, segments, signs (with their orders), the
    // manual messages and the automatic ones the user decided on, to a new level made from
    // the prototype; with `CloneDestinations` the bound destinations and their groups are
    // cloned (transformed as asked) and the copied target points bound to the clones.
    // Every error leaves the model unchanged (all checks run before anything changes).
    [[nodiscard]] lib_utils::Result<LevelCopyOutcome> level_insert_by_copying(
        const LevelKey& source, const level::levels::LevelPrototype& prototype,
        const level::levels::LevelDestinationCloneOptions& options);
    // The automatic messages of the copied signs that carry the user's selection
    // override (and whose target point was copied), onto the copies under new keys.
    void clone_level_auto_sign_message_overrides(const LevelCopySignKeyMap& sign_key_map,
                                                 const LevelCopyPointIdMap& point_id_map,
                                                 const LevelCopyDestinationIdMap& destination_id_map,
                                                 const LevelCopyGroupIdMap& group_id_map);
    // The manual messages of the copied signs, under the keys of `message_key_map`.
    void clone_level_manual_sign_messages(const LevelCopySignKeyMap& sign_key_map,
                                          const LevelCopyMessageKeyMap& message_key_map,
                                          const LevelCopyPointIdMap& point_id_map,
                                          const LevelCopyDestinationIdMap& destination_id_map,
                                          const LevelCopyGroupIdMap& group_id_map);
    // Whether a copy of `source` that clones destinations would clone a number-mode main
    // message (destinations bound on it, or their connected groups).
    [[nodiscard]] bool level_copy_clone_has_numeric_messages(const LevelKey& source) const;

    // --- Target destinations and legacy wiring (target_destinations.cpp) ----------------

    // Binds a target point to a destination (or clears any point's binding) and returns
    // the previous binding; binding empties a target point's name and gives the
    // destination the point's level and level code, clearing leaves the name as it is. Errors (nothing changed): the point
    // lookup's, "Only TargetPoint can be bound to destination", "Destination {} not
    // found", "Destination level must match target point level", "Destination is already
    // bound to another target point".
    [[nodiscard]] lib_utils::Result<std::optional<DestinationId>> set_pathpoint_destination_id(
        const PathPointId& point, std::optional<DestinationId> destination);
    // The level's code when it exists.
    [[nodiscard]] std::optional<std::string> legacy_destination_level_code(const std::optional<LevelKey>& level) const;
    // Inserts a destination made from an old free-text name (text main message, weight 50,
    // active, the level and its code) under a new id and returns the id.
    DestinationId create_legacy_destination(const std::string& name, const std::optional<LevelKey>& level);
    // Turns the free-text names of target points and manual messages of older projects
    // into dictionary destinations and bindings; true when anything was migrated.
    [[nodiscard]] lib_utils::Result<bool> migrate_legacy_v1_v2_destination_wiring_to_v3();

    // --- Message orders: identities, snapshots and level copies (message_order_*.cpp,
    //     level_copy_order_remap.cpp) ----------------------------------------------------
    // A face is found by `Sign::face` (the record at position `face_idx`); a sign key
    // without a sign, or an index beyond the sign's faces, is "Sign face not found" (or
    // "Sign not found" where only the sign is asked for). Every list comes in a total
    // order that never depends on how a map holds its entries. Nothing here locks,
    // announces or logs. The display order of a face's messages and the migration of
    // manual orders are computed above the model (lib_model/ordering/).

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

    // Order snapshots (message_order_snapshots.cpp). Applying checks everything first
    // ("Message order snapshot scopes do not match", "Sign message order changed before
    // command execution", "Sign face message order changed before command execution",
    // "Sign message regeneration is unresolved", "Message order snapshot does not match
    // the sign faces") and changes nothing when a check fails.
    [[nodiscard]] lib_utils::Result<message_sorting::SignFaceMessageOrderSnapshot> message_order_snapshot(
        const SignFaceRef& face) const;
    [[nodiscard]] lib_utils::Result<message_sorting::SignMessageOrderSnapshot> message_order_snapshot_for_sign(
        const SignKey& sign) const;
    // The sign's snapshot, then those of the other signs standing at its decision point
    // (in the point's order), from one look-up of the sign ("Sign not found").
    [[nodiscard]] lib_utils::Result<std::vector<message_sorting::SignMessageOrderSnapshot>>
    message_order_snapshots_with_beside(const SignKey& sign) const;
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
    // Takes `identity` out of the order state of `face` and of its sign: the same as
    // applying the pair (the sign's snapshot, that snapshot `without_identity`), with
    // its errors, from one look-up of the sign.
    [[nodiscard]] lib_utils::Status remove_message_order_identity(const SignFaceRef& face,
                                                                  const message_sorting::MessageOrderIdentity& identity);
    // The order state of every sign standing at the point, ascending by key: what an
    // immediate generation of one of them may change for all of them.
    [[nodiscard]] std::vector<message_sorting::SignMessageOrderSnapshot> message_order_snapshots_at_pathpoint(
        const PathPointId& point) const;
    // Puts each snapshot back as `restore_message_order_snapshot_for_sign` does, after
    // checking them all ("Sign not found", "Message order snapshot does not match the
    // sign faces"): a failure changes nothing.
    [[nodiscard]] lib_utils::Status restore_message_order_snapshots(
        std::span<const message_sorting::SignMessageOrderSnapshot> snapshots);
    [[nodiscard]] bool can_reset_sign_message_order(const SignKey& sign) const;
    [[nodiscard]] bool can_reset_signface_message_order(const SignFaceRef& face) const;
    [[nodiscard]] bool can_reset_project_message_order() const;

    // Level copies (level_copy_order_remap.cpp): identities, seeds and manual
    // orders of a source sign carried over to its copy. A stale id (its object is gone)
    // is dropped; a live one without a copy fails ("Can't clone message ordering: ...").
    // `source_face` none: only routed and identification identities can translate.
    [[nodiscard]] lib_utils::Result<std::optional<message_sorting::MessageOrderIdentity>> remap_level_copy_message_order_identity(
        const message_sorting::MessageOrderIdentity& identity, const std::optional<SignFaceRef>& source_face,
        const LevelCopyPointIdMap& point_mapping, const LevelCopyMessageKeyMap& manual_key_mapping) const;
    // `face_context` none (a sign's pending seed): a manual identity takes the face of
    // the message it names when that message is on the source sign.
    [[nodiscard]] lib_utils::Result<message_order_migration::MessageOrderMigrationSeed>
    remap_level_copy_message_order_seed(const message_order_migration::MessageOrderMigrationSeed& seed,
                                        const SignKey& source_sign, const std::optional<SignFaceRef>& face_context,
                                        const LevelCopyPointIdMap& point_mapping,
                                        const LevelCopyMessageKeyMap& manual_key_mapping) const;
    // The identities of the source sign's automatic messages (of face `face_idx` when
    // given).
    [[nodiscard]] std::set<message_sorting::MessageOrderIdentity> level_copy_live_automatic_message_order_identities(
        const SignKey& source_sign, std::optional<std::uint8_t> face_idx) const;
    [[nodiscard]] lib_utils::Result<std::vector<message_sorting::MessageOrderIdentity>> remap_level_copy_message_order_sequence(
        std::span<const message_sorting::MessageOrderIdentity> sequence, const SignFaceRef& source_face,
        const std::set<message_sorting::MessageOrderIdentity>& live_identities, const LevelCopyPointIdMap& point_mapping,
        const LevelCopyMessageKeyMap& manual_key_mapping) const;
    // The order state the copy `copy_sign` of `source_sign` gets (its pending seed and,
    // per face of the source, manual order, suspended seed and terminal diagnostic), as
    // a snapshot of the copy (the level copy writes it into the copied sign, each face
    // snapshot into the face with its `face_idx`); the first remapping error, or
    // "Source sign SignKey(…) disappeared during level copy".
    [[nodiscard]] lib_utils::Result<message_sorting::SignMessageOrderSnapshot> level_copy_message_order_snapshot(
        const SignKey& source_sign, const SignKey& copy_sign, const LevelCopyPointIdMap& point_mapping,
        const LevelCopyMessageKeyMap& manual_key_mapping) const;

private:
    std::uint64_t destination_dictionary_revision_ = 0;
};

}  // namespace lib_model::model
