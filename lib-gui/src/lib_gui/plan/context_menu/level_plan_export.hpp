#pragma once
// The location plan export a level menu asks for: which level, in which format. The
// menu returns it from the frame it was asked in, and the viewport's frame, the dock's
// frame and the shell hand it on in turn (`report_dialog` of the viewport's frame); the
// report dialog that the shell opens for it (replacing one that was open) exports that
// level's plan only,
// under the plan files' own name (the project's stem, the level's code and the user's
// location plan suffix, each made a safe file name part).

#include <cstdint>

#include "lib_model/keys.hpp"

namespace lib_gui::plan::context_menu {

enum class PlanFileFormat : std::uint8_t { Svg, Pdf };

struct LevelPlanExportRequest {
    lib_model::LevelKey level;
    PlanFileFormat format = PlanFileFormat::Svg;
    bool operator==(const LevelPlanExportRequest&) const = default;
};

}  // namespace lib_gui::plan::context_menu
