/*
 * Turns a font family into text for display: a fixed word for each standard kind, the stored name
 * otherwise.
 */
#include "lib_gui/toolkit/fonts/font_id.hpp"

namespace lib_gui::fonts {

std::string FontFamily::display_name() const {
    switch (kind_) {
        case Kind::Proportional:
            return "Proportional";
        case Kind::Monospace:
            return "Monospace";
        case Kind::Named:
            break;
    }
    return name_;
}

}  // namespace lib_gui::fonts
