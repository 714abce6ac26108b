#pragma once
// Debug forms of the values that model records hold, in one place for the records'
// own `debug_text` functions: the plain values' forms ("Some(1.5)", "None", "[a, b]",
// quoted texts; lib_utils/debug_text.hpp) and those of the model's small types
// ("SignKey(…)", "[1.0 2.0]", variant names), each declared beside its type.
//
// A record with a stored-record table builds its debug form from that table
// (`stored::debug_record`, lib_utils/stored_debug.hpp). Other debug forms bring these
// into scope with `using lib_model::debug::debug_text;` and write their fields with
// `debug_text(field)`; the list and optional forms find the `debug_text` of a record
// type declared beside it by argument-dependent lookup.

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_utils/debug_text.hpp"

namespace lib_model::debug {

using lib_geometry::debug_text;
using lib_model::debug_text;
using lib_model::sign::sign_type::enums::debug_text;
using lib_utils::debug::debug_text;

}  // namespace lib_model::debug
