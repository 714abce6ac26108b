/*
 * Joins separately sanitized name parts and the format's extension into a file name; a hyphen is
 * put between stem and level code but not before the suffix, which must bring its own separator.
 */
#include "lib_gui/pathnet/context_menu/level_plan_export.hpp"

#include <fmt/format.h>

#include "lib_utils/file_names.hpp"

namespace lib_gui::pathnet::context_menu {

std::string location_plan_file_name(std::string_view stem, std::string_view level_code, std::string_view suffix,
                                    PlanFileFormat format) {
    return fmt::format("{}-{}{}.{}", lib_utils::sanitize_file_name_part(stem),
                       lib_utils::sanitize_file_name_part(level_code), lib_utils::sanitize_file_name_part(suffix),
                       format == PlanFileFormat::Pdf ? "pdf" : "svg");
}

}  // namespace lib_gui::pathnet::context_menu
