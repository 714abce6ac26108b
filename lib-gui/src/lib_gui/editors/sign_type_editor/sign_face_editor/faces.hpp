#pragma once
// The face editor's rules, free of drawing: the faces a type gets by default, unique
// face labels, the acceptable-direction set, the normalisation that runs before the
// faces are shown, and the fingerpost configuration the controls store.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib_model/sign/sign_type.hpp"

namespace lib_gui::editors::sign_type_editor::sign_face_editor {

using lib_model::sign::sign_type::Direction;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::FaceMessageCapacity;
using lib_model::sign::sign_type::FingerpostConfig;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign::sign_type::SignType;
using lib_model::sign::sign_type::SignTypeFace;

// The face a type gets at `index`: the letter name, Forward/Left/Right for Direction
// types (no direction otherwise), no turn, no offset, capacity 255 / 0 / 255.
SignTypeFace default_face_for_idx(std::size_t index, SignCategory category);

// The face "Add face" appends to a multi-sided type: the next letter name made unique,
// the category's directions, turned 45°, no offset, capacity 255 / 0 / 255.
SignTypeFace added_face(const std::vector<SignTypeFace>& faces, SignCategory category);

// A face label that no other face has: `candidate` trimmed (a blank one becomes the
// default letter name of `own_index`), else that base with "-2", "-3", … appended.
// The other faces' labels count trimmed, a blank one as its default letter name;
// comparison is exact.
std::string unique_face_name(std::string_view candidate, const std::vector<SignTypeFace>& faces,
                             std::size_t own_index);

// Puts `direction` into the set or takes it out; whether the set changed.
bool set_direction_selected(std::set<Direction>& set, Direction direction, bool selected);

// Brings the working copy into a shape the editor can show, before it is drawn: a
// fingerpost gets its configuration and ring (the type's own normalisation); a type
// without faces gets a first face (which becomes the selection); a double-sided type
// gets its second face; the selection stays within the faces. Whether the type changed.
bool normalize_for_editing(SignType& type, std::optional<std::size_t>& selected_face);

// The capacity after an edit of its three values: initial and max at least 1, then
// max at least initial.
FaceMessageCapacity edited_capacity(std::uint64_t initial, std::uint64_t step, std::uint64_t max);

// The fingerpost configuration the controls store after an edit (normalised).
FingerpostConfig edited_fingerpost(FingerpostConfig edited);

// Removes face `index` of a type that keeps at least one; the new selection (none when
// nothing was removed).
std::optional<std::size_t> remove_face(std::vector<SignTypeFace>& faces, std::size_t index);

}  // namespace lib_gui::editors::sign_type_editor::sign_face_editor
