#pragma once
// The failure of the project model's sign type code check: either the code's own
// fault (`SignTypeCodeError`, whose variant the sign type editor explains), or a
// failure of the model itself while checking (a sign's level is missing, a sign's id
// code cannot be made), as a plain error.

#include <string>
#include <variant>

#include "lib_model/sign/sign_type_map.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::model {

struct SignTypeCodeCheckError {
    using Kind = std::variant<sign::sign_type_map::SignTypeCodeError, lib_utils::Error>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // The display text of the code error, or the plain error's message.
    std::string message() const;
    lib_utils::Error to_error() const { return lib_utils::Error(message()); }
};

}  // namespace lib_model::model
