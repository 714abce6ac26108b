#pragma once
// Which context menu of the plan is open, with where it was asked for: the menu of a
// group of selected items, of one path point, path segment or sign, or of the level
// itself (the empty plan). Positions are screen positions of the secondary click;
// the level's menu also keeps the click's model position.

#include <variant>

#include "lib_geometry/types.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::plan::context_menu {

struct ContextMenuKind {
    struct Group {
        lib_geometry::Pos2 pos;
        bool operator==(const Group&) const = default;
    };
    struct PathPoint {
        lib_model::graph::NodeIndex point;
        lib_geometry::Pos2 pos;
        bool operator==(const PathPoint&) const = default;
    };
    struct PathSegment {
        lib_model::graph::EdgeIndex segment;
        lib_geometry::Pos2 pos;
        bool operator==(const PathSegment&) const = default;
    };
    struct Level {
        lib_geometry::Pos2 pos;
        lib_geometry::Pos2 model_pos;
        bool operator==(const Level&) const = default;
    };
    struct Sign {
        lib_geometry::Pos2 pos;
        lib_model::SignKey sign;
        bool operator==(const Sign&) const = default;
    };

    using Kind = std::variant<Group, PathPoint, PathSegment, Level, Sign>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const ContextMenuKind&) const = default;
};

}  // namespace lib_gui::plan::context_menu
