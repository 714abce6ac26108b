#pragma once
// The values a project measures in its length unit, captured by owner so that a change
// of the unit can be taken back by putting them back rather than by converting again
// (a conversion there and back is not exact in 32-bit floats).
//
// `Model::measured_values()` captures them; `Model::restore_length_unit(unit, values)`
// puts them back (lib_model/model/model.hpp).

#include <map>
#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/units.hpp"

namespace lib_model::model {

struct MeasuredValues {
    // A drawing's calibration: its unit and the fields measured in it.
    struct Calibration {
        units::LengthUnit ms_c_mu = units::LengthUnit::Meter;
        lib_geometry::Rect ms_rect;
        lib_geometry::Vec2 ms_origin_offset;
        lib_geometry::Vec2 ms_c_rect_size;
        bool operator==(const Calibration&) const = default;
    };
    struct Level {
        units::LengthUnit ms_mu = units::LengthUnit::Meter;
        lib_geometry::Rect ms_rect;
        lib_geometry::Vec2 ms_origin_offset;
        float ms_elevation = 0.0f;
        std::optional<Calibration> calibration;  // of a drawing that has one
        bool operator==(const Level&) const = default;
    };

    std::map<LevelKey, Level> levels;
    std::map<PathPointId, lib_geometry::Pos2> pathpoints;
    std::map<PathSegmentId, float> pathsegment_lengths;
    std::map<SignKey, lib_geometry::Pos2> signs;
    std::map<SignMsgKey, float> message_distances;  // of the messages that have a distance

    bool operator==(const MeasuredValues&) const = default;
};

}  // namespace lib_model::model
