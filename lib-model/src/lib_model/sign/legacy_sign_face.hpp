#pragma once
// Legacy sign faces: how project files of an older model form kept the placed signs
// (the model's "sign_faces" entry, in place of today's "signs"). Read only; never
// written.
//
// - `LegacySignFace` {id, id_code, dp_idx, pos2, rot, label_rayon, drawing_id}: one
//   placed sign (the member `decision_point` is stored as "dp_idx"). Read from an
//   object (unknown members skipped, "duplicate field `x`",
//   the first missing of id, id_code, dp_idx, pos2, rot: "missing field `x`";
//   label_rayon missing: (0.70710677, 0.70710677); drawing_id missing: "") or from the
//   array of five to seven values. pos2, rot and label_rayon must be finite.
// - `LegacySignFaceKey`: a face's key, read from UUID text only.
// - `LegacySignFaceMap`: the collection, read from either form, tried in order:
//   1. an object {key text: face, ...} (a key given twice, in any of its text forms,
//      fails with "duplicate key `<key>` in `sign_faces`");
//   2. a legacy slot array [{"value": face or null, "version": n}, ...]: slot 0 is
//      dropped, every occupied slot i gives the key uuid_from_legacy("SFKY", i,
//      version) (the key a legacy `SignFaceRef` names its sign by).
//   An object that does not read fails with the first form's error, an array with the
//   second's; any other value: "data did not match any variant of untagged enum
//   LegacySignFaceMapRepr".
// - `to_sign`: the sign a legacy face becomes (the model's reader turns every face into
//   a sign under the same key): its id, id code, decision point, position, rotation,
//   label vector and drawing id, one face (index 0, no manual order), both message-order
//   migration states empty.

#include <string>
#include <string_view>
#include <unordered_map>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign.hpp"

namespace lib_model::legacy_sign_face {

struct LegacySignFaceKeyTag {
    static constexpr std::string_view kName = "LegacySignFaceKey";
    static constexpr bool kParenthesised = true;
};
using LegacySignFaceKey = Key<LegacySignFaceKeyTag>;

struct LegacySignFace {
    sign::SignId id;
    std::string id_code;
    PathPointId decision_point;
    lib_geometry::Pos2 pos2;
    float rot = 0.0f;
    lib_geometry::Vec2 label_rayon = sign::kDefaultLabelRayon;
    std::string drawing_id;

    bool operator==(const LegacySignFace&) const = default;
};

using LegacySignFaceMap = std::unordered_map<LegacySignFaceKey, LegacySignFace>;

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, LegacySignFaceKey& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, LegacySignFace& out);
sign::Sign to_sign(LegacySignFace face);

// The collection in either form (see the banner).
lib_utils::stored::ReadResult<LegacySignFaceMap> read_legacy_sign_face_map(const lib_utils::json::Value& v);

}  // namespace lib_model::legacy_sign_face
