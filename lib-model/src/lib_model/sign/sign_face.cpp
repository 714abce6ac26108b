#include "lib_model/sign/sign_face.hpp"

#include <fmt/core.h>

#include "lib_model/debug_text.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::sign {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_model::debug::debug_text;
using message_order_migration::debug_text;

namespace {
constexpr stored::Record kSignFace{"SignFace", [](auto& f, auto& face) {
    f("face_idx", face.face_idx);
    f("manual_message_order", face.manual_message_order, stored::kDefault);
    f("message_order_migration", face.message_order_migration, stored::kDefault);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, SignFace& out) { return json::read_record(v, kSignFace, out); }

void to_json(json::Writer& w, const SignFace& face) { json::write_record(w, kSignFace, face); }

std::string debug_text(const SignFace& face) {
    return fmt::format("SignFace {{ face_idx: {}, manual_message_order: {}, message_order_migration: {} }}",
                       debug_text(face.face_idx), debug_text(face.manual_message_order),
                       debug_text(face.message_order_migration));
}

}  // namespace lib_model::sign
