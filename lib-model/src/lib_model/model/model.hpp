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
#include <string>
#include <vector>

#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/messenger/messenger.hpp"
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

    // --- Sign-message generation and ordering (sign_messages/) ---------------------------
};

}  // namespace lib_model::model
