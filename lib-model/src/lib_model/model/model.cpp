/*
 * Moves a model between length units, and also supplies its project file stem, its level bounds
 * and its dictionary revisions. Changing the unit and restoring it share one routine, which builds
 * converted copies of the levels, paths, signs and messages and puts them into the model only once
 * they have all succeeded. To undo a change exactly, the measured values must be captured before
 * it and passed to the restore together with the unit they were captured in. Dictionary revisions
 * come from a counter shared by all models in the process.
 */
#include "lib_model/model/model.hpp"

#include <atomic>
#include <cmath>
#include <utility>
#include <variant>

#include "lib_model/path/level_bounds.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_model::model {
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_utils::fail;
using lib_utils::Status;
using units::LengthUnit;

namespace {

constexpr std::string_view kUnsavedStem = "ovx-project";

// The last dictionary revision handed out in the process (by any model).
std::atomic<std::uint64_t> model_last_dictionary_revision{0};

bool finite(Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// `p` converted as every measurement-space position is: x × metres per `from` ÷
// metres per `to`, in 32-bit floats.
Pos2 convert(Pos2 p, LengthUnit from, LengthUnit to) {
    return {units::convert(p.x, from, to), units::convert(p.y, from, to)};
}

// The value captured for `key`, or null.
template <class Map, class Key>
const typename Map::mapped_type* find_captured(const Map& captured, const Key& key) {
    // The pointer leads into the captured map, so it is good only while that map lives unchanged.
    const auto it = captured.find(key);
    return it == captured.end() ? nullptr : &it->second;
}

std::unexpected<lib_utils::Error> not_finite_in(LengthUnit unit) {
    return fail("Positions and distances cannot be expressed in {}: a value would not be a finite number",
                units::name(unit));
}

// `set_length_unit` and `restore_length_unit`: a value is put back when `restore` holds it,
// otherwise converted (the current unit keeps it as it is).
Status convert_length_unit(Model& model, LengthUnit unit, const MeasuredValues* restore) {
    const LengthUnit from = model.length_unit;
    // Null means either that nothing is being restored or that this item was not captured. Both
    // cases fall through to conversion, so items added since the capture are still carried into
    // the new unit.
    const auto captured = [restore](const auto& member, const auto& key) {
        return restore == nullptr ? nullptr : find_captured(restore->*member, key);
    };

    // Everything is converted into copies first, so a failure changes nothing.
    level::levels::Levels converted_levels;
    for (const auto& [key, level] : model.levels.iter()) {
        level::levels::Level copy = level;
        if (const MeasuredValues::Level* back = captured(&MeasuredValues::levels, key)) {
            copy.ms_mu = back->ms_mu;
            copy.ms_rect = back->ms_rect;
            copy.ms_origin_offset = back->ms_origin_offset;
            copy.ms_elevation = back->ms_elevation;
            // The calibration is put back only when both the drawing and the capture have one.
            // Otherwise the drawing is converted by itself, since the level's own fields already
            // hold their captured values.
            if (copy.drawing && copy.drawing->dc && back->calibration) {
                auto& dc = *copy.drawing->dc;
                dc.ms_c_mu = back->calibration->ms_c_mu;
                dc.ms_rect = back->calibration->ms_rect;
                dc.ms_origin_offset = back->calibration->ms_origin_offset;
                dc.ms_c_rect_size = back->calibration->ms_c_rect_size;
            } else if (copy.drawing) {
                if (auto s = copy.drawing->set_length_unit(unit); !s) return s;
            }
        } else if (auto s = copy.set_length_unit(unit); !s) {
            return s;
        }
        converted_levels.insert_with_key(key, std::move(copy));
    }

    path::PathGraph converted_paths = model.paths;
    for (auto node : converted_paths.nodes_mut()) {
        Pos2& pos = node.weight.pos2;
        if (const Pos2* back = captured(&MeasuredValues::pathpoints, node.weight.id)) {
            pos = *back;
        } else if (unit != from) {
            const Pos2 to = convert(pos, from, unit);
            // Only a value that was finite and stops being so is an error; one that was already
            // infinite or NaN passes through. For example, 1e36 in a unit 1000 times the target
            // would become 1e39, beyond the 32-bit float limit of about 3.4e38.
            if (finite(pos) && !finite(to)) return not_finite_in(unit);
            pos = to;
        }
    }
    // The update has to follow the new positions and precede the loop below, which lays the
    // captured lengths over its results. In the other order the exact captured lengths could be
    // overwritten.
    if (auto s = path_network::update_all_pathsegment_length(converted_paths); !s) return s;
    for (auto edge : converted_paths.edges_mut()) {
        if (const float* back = captured(&MeasuredValues::pathsegment_lengths, edge.weight.id)) {
            edge.weight.length = *back;
        } else if (!std::isfinite(edge.weight.length)) {
            return not_finite_in(unit);
        }
    }

    sign::SignMap converted_signs = model.signs;
    for (auto& [key, sign] : converted_signs) {
        if (const Pos2* back = captured(&MeasuredValues::signs, key)) {
            sign.pos2 = *back;
        } else if (unit != from) {
            const Pos2 to = convert(sign.pos2, from, unit);
            if (finite(sign.pos2) && !finite(to)) return not_finite_in(unit);
            sign.pos2 = to;
        }
    }

    // Going from a unit of 1000 metres to one of 1 metre gives 1000, so a distance of 2 becomes
    // 2000. Dividing first can round differently from the positions, which are multiplied before
    // they are divided.
    const float ratio = units::meters_per_unit(from) / units::meters_per_unit(unit);
    sign_msg::SignMsgMap converted_messages = model.sign_messages;
    // The callback returns nothing, so an overflow is noted in this flag and becomes an error
    // after the pass.
    bool messages_finite = true;
    converted_messages.modify_each([&](const SignMsgKey& key, sign_msg::SignMsgType& message) {
        std::visit(lib_utils::overloaded{
                       [](sign_msg::SignMsgIdAuto&) {},  // no distance
                       [&](auto& m) {
                           if (const float* back = captured(&MeasuredValues::message_distances, key)) {
                               m.distance = *back;
                           } else if (unit != from) {
                               const float to = m.distance * ratio;
                               if (std::isfinite(m.distance) && !std::isfinite(to)) messages_finite = false;
                               m.distance = to;
                           }
                       },
                   },
                   message.kind);
    });
    if (!messages_finite) return not_finite_in(unit);

    // No check that can return an error remains from here on, so the values and the unit they are
    // measured in change together.
    model.levels = std::move(converted_levels);
    model.paths = std::move(converted_paths);
    model.signs = std::move(converted_signs);
    model.sign_messages = std::move(converted_messages);
    model.length_unit = unit;
    return {};
}

}  // namespace

std::string default_group_name_prefix_default() { return "Group"; }

// The revision is raised when access is given, before the caller writes anything, and even if
// nothing is written. A caller that keeps the reference and writes again later gets no new
// revision for that write.
dest_dict::model::DestinationDictionary& Model::destination_dictionary_mut() {
    // fetch_add returns the old count, so the first revision handed out is 1. Relaxed order is
    // enough because only the uniqueness of the number matters, not the order of other memory
    // accesses.
    destination_dictionary_revision_ = model_last_dictionary_revision.fetch_add(1, std::memory_order_relaxed) + 1;
    return destination_dictionary;
}

// Asking for the current unit leaves everything untouched. Restoring has no such shortcut, because
// captured values may differ from the present ones even when the unit is the same.
Status Model::set_length_unit(LengthUnit unit) {
    if (unit == length_unit) return {};
    return convert_length_unit(*this, unit, nullptr);
}

MeasuredValues Model::measured_values() const {
    MeasuredValues values;
    for (const auto& [key, level] : levels.iter()) {
        MeasuredValues::Level& captured = values.levels[key];
        captured.ms_mu = level.ms_mu;
        captured.ms_rect = level.ms_rect;
        captured.ms_origin_offset = level.ms_origin_offset;
        captured.ms_elevation = level.ms_elevation;
        if (level.drawing && level.drawing->dc) {
            const auto& dc = *level.drawing->dc;
            // The fields are filled by position and must follow the order declared in Calibration.
            // The last two have the same type, so swapping them would still compile.
            captured.calibration = MeasuredValues::Calibration{dc.ms_c_mu, dc.ms_rect, dc.ms_origin_offset, dc.ms_c_rect_size};
        }
    }
    for (const auto& node : paths.nodes()) values.pathpoints.emplace(node.weight.id, node.weight.pos2);
    for (const auto& edge : paths.edges()) values.pathsegment_lengths.emplace(edge.weight.id, edge.weight.length);
    for (const auto& [key, sign] : signs) values.signs.emplace(key, sign.pos2);
    for (const auto& [key, message] : sign_messages) {
        std::visit(lib_utils::overloaded{
                       [](const sign_msg::SignMsgIdAuto&) {},  // no distance
                       [&](const auto& m) { values.message_distances.emplace(key, m.distance); },
                   },
                   message.kind);
    }
    return values;
}

// The unit must be the one in force when the values were captured; nothing here compares the two.
// Captured entries whose owner is no longer in the model are ignored.
Status Model::restore_length_unit(LengthUnit unit, const MeasuredValues& values) {
    return convert_length_unit(*this, unit, &values);
}

// Only the last extension is dropped, so "plan.v2.json" gives "plan.v2". A path without a usable
// file name, such as one ending in a separator, gets the unsaved stem, as does a stem that is not
// valid UTF-8.
std::string Model::file_stem() const {
    if (!file_path) return std::string(kUnsavedStem);
    const std::filesystem::path name = file_path->filename();
    if (name.empty() || name == "." || name == "..") return std::string(kUnsavedStem);
    std::string stem = name.stem().string();
    if (stem.empty() || !lib_utils::is_valid_utf8(stem)) return std::string(kUnsavedStem);
    return stem;
}

// Starts from the rectangle of the level's path points and widens it by two corners of the level's
// own rectangle. For an unknown level the points' rectangle is returned as it is.
Rect Model::bounding_rect(const LevelKey& level) const {
    Rect rect = kept_level_bounds->points_rect(paths, level);
    if (const auto* found = levels.find(level)) {
        path::widen_rect(rect, found->ms_rect.min);
        path::widen_rect(rect, found->ms_rect.max);
    }
    return rect;
}

}  // namespace lib_model::model
