/*
 * Maps two sign type enums to message ids with switches that have no default case, so a compiler
 * that warns about unhandled enumerators can point to a missing one.
 */
#include "lib_gui/views/sign_type_labels.hpp"

#include "lib_model/sign/sign_type.hpp"

namespace lib_gui::views {

using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::enums::SignCategory;

lib_i18n::MessageId category_label(SignCategory category) {
    switch (category) {
        case SignCategory::Navigation: return "category-navigation";
        case SignCategory::Direction: return "category-direction";
        case SignCategory::Identification: return "category-identification";
    }
    // A value that no case names reads as a direction sign, so the caller still gets a usable id.
    return "category-direction";
}

lib_i18n::MessageId configuration_label(FaceConfiguration configuration) {
    switch (configuration) {
        case FaceConfiguration::SingleSided: return "sign-configuration-single";
        case FaceConfiguration::DoubleSidedFlat: return "sign-configuration-double";
        case FaceConfiguration::MultiSided: return "sign-configuration-multi";
        case FaceConfiguration::FingerPost: return "sign-configuration-fingerpost";
    }
    // Likewise, an unmatched configuration reads as single-sided.
    return "sign-configuration-single";
}

}  // namespace lib_gui::views
