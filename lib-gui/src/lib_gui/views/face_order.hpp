#pragma once
// The order in which a sign's faces are listed, and the face shown when only the sign
// is known.
//
// - `sign_face_sort_key`: a fingerpost face is keyed by its sector's centre angle in
//   whole degrees, zero-padded to three digits ("000", "045", "315"); every other face
//   (and a fingerpost type without its configuration, or an index beyond its sectors)
//   by `fallback`, the face's suffix or label. Keys compare byte by byte.
// - `sort_faces_by_sort_key`: a stable sort of faces by those keys, so faces with equal
//   keys keep the order they came in (`Model::sign_face_refs_for_sign`).
// - `preferred_signface_for_sign`: of the sign's faces, by face index, the first one
//   with a shown message; else the first with any message; else the first face; none
//   for a sign without faces (or no such sign). The caller holds the model read lock.
// Used by the sign inspector, the message schedule, the reports and the plan export.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_model::sign::sign_type {
struct SignType;
}

namespace lib_gui::views {

[[nodiscard]] std::string sign_face_sort_key(const lib_model::sign::sign_type::SignType& sign_type,
                                             std::uint8_t face_index, std::string_view fallback);

// The sign's faces (of `Model::sign_face_refs_for_sign`) sorted stably by their keys
// with the face suffix as fallback; the faces unsorted when the sign or its type is
// missing.
[[nodiscard]] std::vector<lib_model::SignFaceRef> sorted_sign_face_refs(const lib_model::model::Model& model,
                                                                        const lib_model::SignKey& sign);

[[nodiscard]] std::optional<lib_model::SignFaceRef> preferred_signface_for_sign(
    const lib_model::model::Model& model, const lib_model::SignKey& sign);

}  // namespace lib_gui::views
