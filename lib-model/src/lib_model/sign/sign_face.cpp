/*
 * Reads, writes and prints a sign's face record through one field table, so the JSON form and the
 * debug text share their member names and order.
 */
#include "lib_model/sign/sign_face.hpp"

#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::sign {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {
constexpr stored::Record kSignFace{"SignFace", [](auto& f, auto& face) {
    f("face_idx", face.face_idx);
    // The two `kDefault` members may be absent when read; `face_idx` has no such mark.
    f("manual_message_order", face.manual_message_order, stored::kDefault);
    f("message_order_migration", face.message_order_migration, stored::kDefault);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, SignFace& out) { return json::read_record(v, kSignFace, out); }

void to_json(json::Writer& w, const SignFace& face) { json::write_record(w, kSignFace, face); }

std::string debug_text(const SignFace& face) { return stored::debug_record(kSignFace, face); }

}  // namespace lib_model::sign
