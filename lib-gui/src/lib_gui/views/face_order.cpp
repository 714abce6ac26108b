/*
 * Orders the faces of a sign for listing and picks one face to stand for the sign. Both queries
 * start from the model's own face list; listing sorts it by text keys, while the pick goes by face
 * index and looks at the messages.
 */
#include "lib_gui/views/face_order.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lib_model/model/model.hpp"

namespace lib_gui::views {

using lib_model::SignFaceRef;
using lib_model::sign::sign_type::FaceConfiguration;

std::string sign_face_sort_key(const lib_model::sign::sign_type::SignType& sign_type, std::uint8_t face_index,
                               std::string_view fallback) {
    if (sign_type.face_configuration == FaceConfiguration::FingerPost && sign_type.fingerpost_config) {
        if (const auto degrees = sign_type.fingerpost_config->sector_center_angle_deg(face_index)) {
            // The padding makes byte order agree with numeric order: "045" sorts before "315",
            // whereas "45" would sort after it.
            return fmt::format("{:03}", *degrees);
        }
    }
    return std::string(fallback);
}

std::vector<SignFaceRef> sorted_sign_face_refs(const lib_model::model::Model& model, const lib_model::SignKey& sign) {
    std::vector<SignFaceRef> faces = model.sign_face_refs_for_sign(sign);
    const auto* record = model.signs.get(sign);
    const auto* type = record ? model.sign_types.get(record->id.stk) : nullptr;
    // Without a type no key can be made, so the model's order is kept.
    if (type == nullptr) return faces;
    std::vector<std::pair<std::string, SignFaceRef>> keyed;
    keyed.reserve(faces.size());
    for (const auto& face : faces) {
        // Keys are computed once per face here, so the comparisons only compare strings.
        keyed.emplace_back(sign_face_sort_key(*type, face.face_idx, type->face_suffix(face.face_idx)), face);
    }
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < faces.size(); ++i) faces[i] = keyed[i].second;
    return faces;
}

std::optional<SignFaceRef> preferred_signface_for_sign(const lib_model::model::Model& model,
                                                       const lib_model::SignKey& sign) {
    std::vector<SignFaceRef> faces = model.sign_face_refs_for_sign(sign);
    if (faces.empty()) return std::nullopt;
    std::ranges::stable_sort(faces, [](const SignFaceRef& a, const SignFaceRef& b) { return a.face_idx < b.face_idx; });
    std::optional<SignFaceRef> first_with_message;
    for (const auto& face : faces) {
        const auto entries = model.sign_messages.entries_for_face(face);
        for (const auto& entry : entries) {
            // A marked message ends the search at once, even if an earlier face had unmarked ones.
            // With face 0 unmarked and face 1 marked, face 1 is returned.
            if (entry.message->marked()) return face;
        }
        if (!first_with_message && !entries.empty()) first_with_message = face;
    }
    return first_with_message ? first_with_message : std::optional<SignFaceRef>(faces.front());
}

}  // namespace lib_gui::views
