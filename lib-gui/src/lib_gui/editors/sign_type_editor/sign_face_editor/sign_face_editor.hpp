#pragma once
// The sign face editor: the faces section of the Sign Type Manager's details, editing
// the faces of the manager's working copy in place. On the left the face preview
// (preview.hpp) with, for multi-sided types, "Add face" and "Delete face"; on the right
// the properties: per face the message capacity, the acceptable directions (Direction
// types) and, for a multi-sided type's selected face, its label, rotation and offset;
// for a fingerpost the configuration its faces are made from. It never sends a
// command: it changes the working copy and raises the manager's changed flag.
//
// A face label is made unique (unique_face_name) when its edit is committed (Enter or
// leaving the field), so labels with inner blanks or shared beginnings can be typed.

#include <cstddef>
#include <optional>
#include <vector>

#include "lib_gui/editors/sign_type_editor/sign_face_editor/faces.hpp"
#include "lib_gui/editors/sign_type_editor/sign_face_editor/preview.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::sign_type_editor::sign_face_editor {

using lib_model::message_sorting::DirectionPresentation;

class SignFaceEditor {
public:
    std::optional<std::size_t> selected_face;
    FaceDrag drag;
    // Where the preview was drawn last (screen points).
    Rect preview_rect;

    // One frame of the editor over `sign_type`; `directions` is the project's direction
    // presentation (copied under the model lock by the caller). `changed` is only set.
    void show(Context& ctx, SignType& sign_type, const std::vector<DirectionPresentation>& directions,
              bool& changed);

private:
    void ui_preview(Context& ctx, SignType& sign_type, bool& changed);
    void ui_buttons(Context& ctx, SignType& sign_type, bool& changed);
    void ui_face_properties(Context& ctx, SignType& sign_type, const std::vector<DirectionPresentation>& directions,
                            bool& changed);
    void ui_active_face_grid(Context& ctx, SignType& sign_type, const std::vector<SignTypeFace>& snapshot,
                             std::size_t index, bool& changed);
};

void ui_fingerpost_controls(Context& ctx, SignType& sign_type, bool& changed);
void ui_face_message_capacity(Context& ctx, SignTypeFace& face, bool& changed);
void ui_acceptable_directions(Context& ctx, SignTypeFace& face, const std::vector<DirectionPresentation>& directions,
                              bool& changed);

}  // namespace lib_gui::editors::sign_type_editor::sign_face_editor
