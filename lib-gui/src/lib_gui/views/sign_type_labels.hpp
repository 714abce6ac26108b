#pragma once
// The names of a sign type's category and face configuration in the interface's
// language, as message ids.

#include <cstdint>

#include "lib_i18n/message_id.hpp"
#include "lib_model/sign/sign_type/enums.hpp"

namespace lib_model::sign::sign_type {
enum class FaceConfiguration : std::uint8_t;
}

namespace lib_gui::views {

// "category-navigation", "category-direction" or "category-identification".
[[nodiscard]] lib_i18n::MessageId category_label(lib_model::sign::sign_type::enums::SignCategory category);

// "sign-configuration-single", "-double", "-multi" or "-fingerpost".
[[nodiscard]] lib_i18n::MessageId configuration_label(lib_model::sign::sign_type::FaceConfiguration configuration);

}  // namespace lib_gui::views
