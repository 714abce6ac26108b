/*
 * Walks the parsed XML tree depth first and hands the text nodes found below a "text" element to
 * validate_text, stopping at the first status that is not a success.
 */
#include "lib_gui/report/drawing_fonts.hpp"

#include "lib_gui/report/fonts.hpp"
#include "lib_utils/image/svg_drawing_cleanup.hpp"

namespace lib_gui::report::fonts {
namespace {

lib_utils::Status validate_drawing_element_texts(const lib_utils::image::XmlNode& element, bool inside_text) {
    // Once true, the flag holds for the whole subtree, so text in an element nested in "text" is
    // checked too.
    const bool in_text = inside_text || element.local_name() == "text";
    for (const auto& child : element.children) {
        if (child.is_element()) {
            if (auto status = validate_drawing_element_texts(child, in_text); !status) return status;
        } else if (in_text) {
            if (auto status = validate_text(child.text); !status) return status;
        }
    }
    return {};
}

}  // namespace

lib_utils::Status validate_drawing(std::span<const std::uint8_t> drawing) {
    auto root = lib_utils::image::read_svg_drawing_xml(drawing);
    if (!root) return std::unexpected(root.error());
    return validate_drawing_element_texts(*root, false);
}

}  // namespace lib_gui::report::fonts
