#pragma once
// The location plan export a level menu asks for: which level, in which format. The
// viewport keeps the latest request in its `report_dialog` slot (a new one replaces
// it); the report dialog that the shell shows for it exports that level's plan only.
//
// The file name suggested for such a plan is "{stem}-{level code}{suffix}.svg" (or
// ".pdf"): the project file's stem, the level's code and the user's location plan
// suffix, each made one safe file name part.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib_model/keys.hpp"

namespace lib_gui::pathnet::context_menu {

enum class PlanFileFormat : std::uint8_t { Svg, Pdf };

struct LevelPlanExportRequest {
    lib_model::LevelKey level;
    PlanFileFormat format = PlanFileFormat::Svg;
    bool operator==(const LevelPlanExportRequest&) const = default;
};

std::string location_plan_file_name(std::string_view stem, std::string_view level_code, std::string_view suffix,
                                    PlanFileFormat format);

}  // namespace lib_gui::pathnet::context_menu
