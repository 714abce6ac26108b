/*
 * Creates, names, removes and repairs the faces of a sign type, working on plain data with no
 * drawing. New faces start from default_face_for_idx, which both added_face and
 * normalize_for_editing use; added_face then makes the name unique and turns the face.
 * normalize_for_editing has to run before code that indexes the faces, because it ensures a first
 * face, a second one for double-sided types and a selection in range. No state is kept between
 * calls.
 */
#include "lib_gui/editors/sign_type_editor/sign_face_editor/faces.hpp"

#include <algorithm>
#include <numbers>

#include <fmt/format.h>

#include "lib_utils/text.hpp"

namespace lib_gui::editors::sign_type_editor::sign_face_editor {
namespace {

std::set<Direction> default_directions(SignCategory category) {
    if (category == SignCategory::Direction) return {Direction::Forward, Direction::Left, Direction::Right};
    return {};
}

std::string label_of(const SignTypeFace& face, std::size_t index) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(face.face_name);
    if (trimmed.empty()) return SignType::default_face_name_for_idx(index);
    return std::string(trimmed);
}

}  // namespace

SignTypeFace default_face_for_idx(std::size_t index, SignCategory category) {
    SignTypeFace face;
    face.face_name = SignType::default_face_name_for_idx(index);
    face.acceptable_directions = default_directions(category);
    face.message_capacity = FaceMessageCapacity{255, 0, 255};
    return face;
}

SignTypeFace added_face(const std::vector<SignTypeFace>& faces, SignCategory category) {
    SignTypeFace face = default_face_for_idx(faces.size(), category);
    face.face_name = unique_face_name(face.face_name, faces, faces.size());
    face.rot_relative = std::numbers::pi_v<float> / 4.0f;
    return face;
}

std::string unique_face_name(std::string_view candidate, const std::vector<SignTypeFace>& faces,
                             std::size_t own_index) {
    std::string base(lib_utils::text::trim_white_space(candidate));
    if (base.empty()) base = SignType::default_face_name_for_idx(own_index);
    std::set<std::string> taken;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // The face being named is left out, so keeping its own name is no clash; added_face passes
        // faces.size(), which leaves out none.
        if (i != own_index) taken.insert(label_of(faces[i], i));
    }
    if (!taken.contains(base)) return base;
    // Ends at the first free number, since the set is finite: with "A" and "A-2" taken, "A"
    // becomes "A-3".
    for (std::size_t n = 2;; ++n) {
        std::string numbered = fmt::format("{}-{}", base, n);
        if (!taken.contains(numbered)) return numbered;
    }
}

bool set_direction_selected(std::set<Direction>& set, Direction direction, bool selected) {
    if (selected) return set.insert(direction).second;
    return set.erase(direction) > 0;
}

bool normalize_for_editing(SignType& type, std::optional<std::size_t>& selected_face) {
    bool changed = false;
    if (type.face_configuration == FaceConfiguration::FingerPost) {
        // Works on a copy so that the type is replaced, and a change reported, only when
        // normalising made a difference; otherwise every call would count as an edit.
        SignType normalized = type;
        normalized.normalize_for_face_configuration();
        if (!(normalized == type)) {
            type = std::move(normalized);
            changed = true;
        }
    }
    if (type.faces.empty()) {
        type.faces.push_back(default_face_for_idx(0, type.category));
        selected_face = 0;
        changed = true;
    }
    if (type.face_configuration == FaceConfiguration::DoubleSidedFlat) {
        while (type.faces.size() < 2) {
            type.faces.push_back(default_face_for_idx(type.faces.size(), type.category));
            changed = true;
        }
    }
    if (selected_face && *selected_face >= type.faces.size()) {
        selected_face = type.faces.empty() ? std::nullopt : std::optional<std::size_t>(type.faces.size() - 1);
    }
    return changed;
}

FaceMessageCapacity edited_capacity(std::uint64_t initial, std::uint64_t step, std::uint64_t max) {
    FaceMessageCapacity capacity{std::max<std::uint64_t>(initial, 1), step, std::max<std::uint64_t>(max, 1)};
    capacity.normalize();
    return capacity;
}

FingerpostConfig edited_fingerpost(FingerpostConfig edited) { return edited.normalized(); }

std::optional<std::size_t> remove_face(std::vector<SignTypeFace>& faces, std::size_t index) {
    if (faces.size() < 2 || index >= faces.size()) return std::nullopt;
    faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(index));
    // Selects the face that moved into the gap, or the new last one: removing 2 from faces 0 to 2
    // gives 1, removing 0 gives 0.
    return std::min(index, faces.size() - 1);
}

}  // namespace lib_gui::editors::sign_type_editor::sign_face_editor
