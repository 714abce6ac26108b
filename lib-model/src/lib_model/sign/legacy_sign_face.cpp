/*
 * Reads placed signs kept in an older stored layout and turns each into a current sign. The
 * collection may be an object keyed by UUID text or an array of slots; both end in the same
 * unordered map, so stored order does not survive. to_sign converts one face without its map key,
 * which the caller has to carry over.
 */
#include "lib_model/sign/legacy_sign_face.hpp"

#include <utility>

#include "lib_geometry/stored.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::legacy_sign_face {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// The order of fields is also the order of values in the array form, so the two that may be left
// out must stay last.
constexpr stored::Record kLegacySignFace{"LegacySignFace", [](auto& f, auto& face) {
    f("id", face.id);
    f("id_code", face.id_code);
    f("dp_idx", face.decision_point);
    f("pos2", face.pos2);
    f("rot", face.rot);
    f("label_rayon", face.label_rayon, stored::kDefault);
    f("drawing_id", face.drawing_id, stored::kDefault);
}};

}  // namespace

json::ReadStatus from_json(const json::Value& v, LegacySignFaceKey& out) {
    auto id = json::read<lib_utils::Uuid>(v);
    if (!id) return std::unexpected(std::move(id).error());
    out = LegacySignFaceKey(*id);
    return {};
}

json::ReadStatus from_json(const json::Value& v, LegacySignFace& out) {
    return json::read_record(v, kLegacySignFace, out);
}

sign::Sign to_sign(LegacySignFace face) {
    sign::Sign sign;
    sign.id = face.id;
    sign.id_code = std::move(face.id_code);
    sign.decision_point = face.decision_point;
    sign.pos2 = face.pos2;
    sign.rot = face.rot;
    // The old record has no list of faces, so one default record fills position 0.
    sign.faces = {sign::SignFace{}};
    sign.label_rayon = face.label_rayon;
    sign.drawing_id = std::move(face.drawing_id);
    return sign;
}

json::ReadResult<LegacySignFaceMap> read_legacy_sign_face_map(const json::Value& v) {
    return json::read_untagged<LegacySignFaceMap>(
        v, "LegacySignFaceMapRepr", json::object_form([](const json::Value& value) -> json::ReadResult<LegacySignFaceMap> {
            LegacySignFaceMap faces;
            if (auto s = json::read_map_with_unique_keys(value, "sign_faces", faces); !s) {
                return std::unexpected(std::move(s).error());
            }
            return faces;
        }),
        json::array_form([](const json::Value& value) -> json::ReadResult<LegacySignFaceMap> {
            auto slots = json::read<legacy_keys::LegacySlotMap<LegacySignFace>>(value);
            if (!slots) return std::unexpected(std::move(slots).error());
            LegacySignFaceMap faces;
            for (auto& [key, face] :
                 legacy_keys::keyed_entries<LegacySignFaceKey>(std::move(*slots), legacy_keys::kSignFaceTag)) {
                // A later slot with the same key would replace the earlier one, whereas the object
                // form rejects a repeated key.
                faces.insert_or_assign(key, std::move(face));
            }
            return faces;
        }));
}

}  // namespace lib_model::legacy_sign_face
