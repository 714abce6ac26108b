/*
 * Draws the face section of the sign type editor and writes the user's edits straight into the
 * sign type. show first repairs the type, then draws the preview with its buttons on the left and
 * the controls for the current face configuration on the right. The selected face and the running
 * drag persist in the editor between frames, and the preview, buttons and property fields share
 * the selection. Edits are reported by setting `changed` to true; it is not set back to false
 * here, so the caller can collect changes from several places. Preview input and the add and
 * delete buttons are held back while a numeric field has a pending edit.
 */
#include "lib_gui/editors/sign_type_editor/sign_face_editor/sign_face_editor.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/widgets/group_frame.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/shown_angle.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_gui/views/sign_type_labels.hpp"
#include "lib_i18n/args.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_gui::editors::sign_type_editor::sign_face_editor {
namespace {

using lib_i18n::numeric::NumericFormat;
using widgets::NumericInput;

constexpr float kRotationPi = std::numbers::pi_v<float>;
// The width of the editor: the Sign Type Manager's details column.
constexpr float kEditorWidth = 520.0f;

// A face label being typed, kept until the edit is committed.
struct FaceLabelDraft {
    std::string text;
};

void text(Context& ctx, lib_i18n::MessageId id) {
    const std::string t = i18n::text(ctx, id);
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
}

void strong(Context& ctx, const std::string& t) { widgets::strong_text(ctx, t); }

// A printf format that shows `prefix` literally, then the number, then `suffix`.
std::string number_format(const std::string& prefix, const char* number, const std::string& suffix = {}) {
    // The result is handed to ImGui as a printf format, so a percent sign in a translated text has
    // to be doubled: "50% " becomes "50%% " and is shown as typed.
    std::string out;
    for (char c : prefix) out += c == '%' ? std::string("%%") : std::string(1, c);
    out += number;
    for (char c : suffix) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

// The width of a `drag_u64` field showing `prefix`, `max` and `suffix`.
float drag_u64_width(const std::string& prefix, const std::string& suffix = {}) {
    // Measures the format text and adds 40 points of room. The value plays no part, so the field
    // keeps its width while the number is dragged.
    const std::string format = number_format(prefix, "%llu", suffix);
    return ImGui::CalcTextSize(format.c_str()).x + 40.0f;
}

// Goes on beside the last item when `width` more fits before the right edge of the
// region (a table's cell, a window's content), else on the next line.
void same_line_if_room(float width) {
    // Works out where the next item would end if it stood on this line, from the item drawn last;
    // it must be called directly after that item.
    const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width;
    if (right <= ImGui::GetContentRegionMaxAbs().x) ImGui::SameLine();
}

bool drag_u64(Context& ctx, const char* id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
              const std::string& prefix, const std::string& suffix = {}) {
    ctx.note_text(prefix);
    const std::string format = number_format(prefix, "%llu", suffix);
    ImGui::SetNextItemWidth(drag_u64_width(prefix, suffix));
    // AlwaysClamp applies the limits to typed values too, not just to dragged ones. The callers
    // that narrow the result to a smaller integer type depend on this.
    return ImGui::DragScalar(id, ImGuiDataType_U64, &value, 0.2f, &min, &max, format.c_str(),
                             ImGuiSliderFlags_AlwaysClamp);
}

// The scale is the stored size of one shown unit: π/180 for an angle kept in radians and shown in
// degrees, 1 for sign units. The result is null when no format can be made.
std::shared_ptr<const NumericFormat> format_with_scale(Context& ctx, double scale) {
    auto format = NumericFormat::with_formatter(i18n::context(ctx).formatter(), scale, 1);
    if (!format) return nullptr;
    return std::make_shared<const NumericFormat>(std::move(*format));
}

// Drops what an offset field holds typed or dragged and takes the keyboard away.
void cancel_field(Context& ctx, Id field) {
    NumericInput::clear_draft(ctx, field);
    NumericInput::set_pending(ctx, false, field);
    ImGuiContext& g = *ctx.imgui();
    // The keyboard is released only if this field holds it, either as the drag field or as its
    // text field, so that another active widget is left alone.
    if (g.ActiveId != 0 && (g.ActiveId == field.value || g.ActiveId == NumericInput::text_field_id(field).value)) {
        ImGui::ClearActiveID();
    }
    ctx.request_repaint();
}

}  // namespace

void SignFaceEditor::show(Context& ctx, SignType& sign_type, const std::vector<DirectionPresentation>& directions,
                          bool& changed) {
    // Has to come first: the drawing below indexes the faces, and a selection left from a longer
    // list would be out of range.
    if (normalize_for_editing(sign_type, selected_face)) changed = true;

    add_space(12.0f);
    lib_i18n::FluentArgs args;
    args.set("configuration", i18n::text(ctx, views::configuration_label(sign_type.face_configuration)));
    strong(ctx, i18n::text(ctx, "sign-face-title", args));
    separator(ctx, 6.0f, kEditorWidth);
    add_space(8.0f);

    ImGui::PushID("sign_face_editor");
    ImGui::BeginGroup();
    ui_preview(ctx, sign_type, changed);
    add_space(4.0f);
    if (sign_type.face_configuration == FaceConfiguration::MultiSided) {
        // Adding or deleting changes the selected face and may shift indices, while the numeric
        // fields' ids carry the face index, so the buttons wait until a pending edit is finished.
        ImGui::BeginDisabled(NumericInput::has_pending_edits(ctx));
        ui_buttons(ctx, sign_type, changed);
        ImGui::EndDisabled();
    }
    add_space(8.0f);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorScreenPos().y;
    // An empty item that keeps the right column at least 240 points wide, however narrow its
    // controls are.
    ImGui::Dummy(ImVec2(240.0f, 0.0f));
    if (sign_type.face_configuration == FaceConfiguration::FingerPost) {
        ui_fingerpost_controls(ctx, sign_type, changed);
        add_space(4.0f);
    }
    ui_face_properties(ctx, sign_type, directions, changed);
    const float used = ImGui::GetCursorScreenPos().y - top;
    // Fills the right column up to the height of the preview, so the section does not shrink below
    // it: 180 points used adds 50.
    if (used < kPreviewSide) ImGui::Dummy(ImVec2(0.0f, kPreviewSide - used));
    ImGui::EndGroup();
    ImGui::PopID();
}

void SignFaceEditor::ui_preview(Context& ctx, SignType& sign_type, bool& changed) {
    const bool multi = sign_type.face_configuration == FaceConfiguration::MultiSided;
    // Only multi-sided types can be edited in the preview. While a numeric edit is pending the
    // area senses hovering alone, so a drag cannot alter the face being typed into.
    const bool interactive = multi && !NumericInput::has_pending_edits(ctx);
    const Response response = allocate_exact_size(ctx, Id{ImGui::GetID("preview")}, Vec2{kPreviewSide, kPreviewSide},
                                                  interactive ? Sense::click_and_drag() : Sense::hover());
    preview_rect = response.rect;
    const PreviewGeometry geometry = preview_geometry(response.rect);
    // Runs in each frame, even when the preview takes no input, because the offset fields accept
    // values outside the area. The other configurations draw without using the offsets, so theirs
    // are left as stored.
    if (multi && clamp_faces_to_rect(sign_type.faces, response.rect, geometry.scale)) changed = true;
    std::vector<Pos2> positions = face_positions(geometry, sign_type.faces);
    if (multi && interactive) {
        const ImGuiIO& io = ImGui::GetIO();
        PreviewInput input;
        input.drag_started = response.drag_started;
        // ImGui keeps the position of the left button's press, which can differ from the current
        // one, as a drag is recognised after some movement.
        if (response.drag_started) input.press_origin = Pos2{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
        input.dragged = response.dragged;
        // ImGui marks an unavailable mouse with an invalid position; the pointer then stays empty,
        // and handle_input neither moves nor picks a face.
        if (ImGui::IsMousePosValid(&io.MousePos)) input.pointer = Pos2{io.MousePos.x, io.MousePos.y};
        input.drag_stopped = response.drag_stopped;
        input.clicked = response.clicked;
        input.shift_only = io.KeyShift && !io.KeyCtrl && !io.KeySuper;
        // The keys are taken only over the preview, so that Delete and Backspace keep their use in
        // text fields elsewhere. Backspace is not consumed when Delete already was.
        if (response.hovered) {
            input.delete_pressed = consume_key(ctx, Modifiers::none(), Key::Delete) ||
                                   consume_key(ctx, Modifiers::none(), Key::Backspace);
        }
        if (handle_input(selected_face, drag, sign_type.faces, input, positions, geometry)) changed = true;
        // Input may have moved or erased a face; drawing with the old positions would show faces
        // in the wrong place for this frame.
        positions = face_positions(geometry, sign_type.faces);
    }
    const std::vector<Shape> shapes =
        preview_shapes(ctx, sign_type, selected_face, geometry, positions, preview_colours(ctx));
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Grid lines may reach past the area and need cutting; passing true also keeps them within the
    // window's current clip rectangle.
    list->PushClipRect(ImVec2(response.rect.min.x, response.rect.min.y),
                       ImVec2(response.rect.max.x, response.rect.max.y), true);
    Painter(ctx, list).add(shapes);
    list->PopClipRect();
}

void SignFaceEditor::ui_buttons(Context& ctx, SignType& sign_type, bool& changed) {
    if (ImGui::Button(i18n::text(ctx, "sign-face-add").c_str())) {
        sign_type.faces.push_back(added_face(sign_type.faces, sign_type.category));
        // Selects the new face, so the property fields drawn later in this frame already show it.
        selected_face = sign_type.faces.size() - 1;
        changed = true;
    }
    ImGui::SameLine(0.0f, 4.0f);
    // A type keeps at least one face, and without a selection there is nothing to delete;
    // remove_face checks the count and the index again.
    ImGui::BeginDisabled(!(sign_type.faces.size() >= 2 && selected_face));
    if (ImGui::Button(i18n::text(ctx, "sign-face-delete").c_str()) && selected_face) {
        if (auto next = remove_face(sign_type.faces, *selected_face)) {
            selected_face = next;
            // The indices after the removed face have shifted, so a drag kept from before could
            // act on another face.
            drag = {};
            changed = true;
        }
    }
    ImGui::EndDisabled();
}

void SignFaceEditor::ui_face_properties(Context& ctx, SignType& sign_type,
                                        const std::vector<DirectionPresentation>& directions, bool& changed) {
    const bool direction = sign_type.category == SignCategory::Direction;
    // Draws the capacity and, for Direction types, the accepted directions of one face. The index
    // goes onto the ID stack because sides A and B use the same widget labels, which would
    // otherwise share one ImGui ID.
    const auto side = [&](std::size_t index, const char* name, float gap) {
        ImGui::PushID(static_cast<int>(index));
        if (name) {
            lib_i18n::FluentArgs args;
            args.set("name", std::string(name));
            strong(ctx, i18n::text(ctx, "sign-face-side", args));
        }
        text(ctx, "sign-face-capacity");
        ui_face_message_capacity(ctx, sign_type.faces[index], changed);
        if (direction) {
            add_space(gap);
            text(ctx, "sign-face-directions");
            ui_acceptable_directions(ctx, sign_type.faces[index], directions, changed);
        }
        ImGui::PopID();
    };
    switch (sign_type.face_configuration) {
        case FaceConfiguration::SingleSided:
            if (!sign_type.faces.empty()) side(0, nullptr, 8.0f);
            break;
        case FaceConfiguration::DoubleSidedFlat:
            if (!sign_type.faces.empty()) side(0, "A", 4.0f);
            add_space(8.0f);
            if (sign_type.faces.size() > 1) side(1, "B", 4.0f);
            break;
        case FaceConfiguration::MultiSided: {
            strong(ctx, i18n::text(ctx, "sign-face-active"));
            if (sign_type.faces.empty()) {
                add_space(4.0f);
                text(ctx, "sign-face-add-first");
                break;
            }
            // Falls back to the first face, so the fields have something to edit. A click on empty
            // ground in the preview therefore clears the selection only until this point, and the
            // next frame highlights face 0.
            if (!selected_face || *selected_face >= sign_type.faces.size()) selected_face = 0;
            const std::size_t index = *selected_face;
            // Names are compared with this copy, while the grid writes to the face in the live
            // list.
            const std::vector<SignTypeFace> snapshot = sign_type.faces;
            ui_active_face_grid(ctx, sign_type, snapshot, index, changed);
            // Gives the widgets below a separate ImGui ID per face, so a field's drag or text
            // state does not carry over when another face is selected.
            ImGui::PushID(static_cast<int>(index));
            add_space(8.0f);
            text(ctx, "sign-face-capacity");
            ui_face_message_capacity(ctx, sign_type.faces[index], changed);
            if (direction) {
                add_space(8.0f);
                text(ctx, "sign-face-directions");
                ui_acceptable_directions(ctx, sign_type.faces[index], directions, changed);
            }
            ImGui::PopID();
            break;
        }
        // A fingerpost has no settings per face here; ui_fingerpost_controls edits them together.
        case FaceConfiguration::FingerPost:
            break;
    }
}

void SignFaceEditor::ui_active_face_grid(Context& ctx, SignType& sign_type, const std::vector<SignTypeFace>& snapshot,
                                         std::size_t index, bool& changed) {
    SignTypeFace& face = sign_type.faces[index];
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 4.0f));
    if (!ImGui::BeginTable("signtype_faces_editor_grid", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
        // EndTable may be called only after BeginTable returned true, but the style pushed before
        // it has to be popped on either path.
        ImGui::PopStyleVar();
        return;
    }
    // Label: typed into a draft, made unique when the edit is committed.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    text(ctx, "sign-face-label");
    ImGui::TableNextColumn();
    // The face index is part of the ID, so each face has its own draft and its own text field
    // state.
    const Id label_id = Id{ImGui::GetID("face_label")}.with_number(index);
    // The pointer is read here and afterwards only tested for null, since the insert below may
    // replace what it points to.
    const FaceLabelDraft* draft = ctx.memory().get<FaceLabelDraft>(label_id);
    std::string label = draft ? draft->text : face.face_name;
    ImGui::SetNextItemWidth(50.0f);
    ImGui::PushOverrideID(label_id.value);
    const bool edited = ImGui::InputText("##label", &label);
    ImGui::PopID();
    ctx.note_text(label);
    // Keeps the typed text across frames while face_name stays as it was; making it unique at each
    // key press would alter the text under the cursor.
    if (edited) ctx.memory().insert(label_id, FaceLabelDraft{label});
    if (ImGui::IsItemDeactivated()) {
        // Typing "A" for face 1 while face 0 is called "A" stores "A-2"; a blank text gives the
        // default name for the index.
        const std::string unique = unique_face_name(label, snapshot, index);
        if (unique != face.face_name) {
            face.face_name = unique;
            changed = true;
        }
        ctx.memory().remove<FaceLabelDraft>(label_id);
    } else if (draft && !ImGui::IsItemActive()) {
        // Clears a draft whose field is no longer active, for instance because another face was
        // selected during typing, so the stored name is shown again from the next frame.
        ctx.memory().remove<FaceLabelDraft>(label_id);
    }

    // Rotation, shown in degrees.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    text(ctx, "sign-face-rotation");
    ImGui::TableNextColumn();
    // Shown within (−180°, 180°] without a negative zero; kept as it is until edited.
    float rotation = widgets::shown_angle(face.rot_relative, 1);
    // Remembers what the field was given. shown_angle may differ from the stored value, and
    // comparing with the stored one would report an edit without any input.
    const float shown_rotation = rotation;
    // Edits the local copy in radians within ±π, shown as ±180°; the speed of π/360 equals half a
    // degree.
    NumericInput{.id = Id{ImGui::GetID("face_rotation")}.with_number(index), .value = rotation,
                 .format = format_with_scale(ctx, static_cast<double>(kRotationPi) / 180.0), .prefix = {}, .suffix = "°",
                 .speed = static_cast<double>(kRotationPi) / 360.0, .min = -kRotationPi, .max = kRotationPi}
        .ui(ctx);
    if (widgets::value_changed(shown_rotation, rotation)) {
        face.rot_relative = rotation;
        changed = true;
    }

    // Offset, in sign units.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    text(ctx, "sign-face-offset");
    widgets::hover_text(ctx, i18n::text(ctx, "sign-face-offset-hint"));
    ImGui::TableNextColumn();
    const Id x_id = Id{ImGui::GetID("face_offset_x")}.with_number(index);
    const Id y_id = Id{ImGui::GetID("face_offset_y")}.with_number(index);
    const auto units = format_with_scale(ctx, 1.0);
    // A copy from before the fields run, as both of them write into face.offset directly.
    const Vec2 offset = face.offset;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("x:");
    ImGui::SameLine();
    // No limit is set here because ui_preview pulls the offset back inside the area in the next
    // frame: in the 230 point preview a typed 10 ends at about 2.77.
    NumericInput{.id = x_id, .value = face.offset.x, .format = units, .prefix = {}, .suffix = {}, .speed = 0.1,
                 .min = std::numeric_limits<float>::lowest(), .max = std::numeric_limits<float>::max()}
        .ui(ctx);
    ImGui::SameLine();
    ImGui::TextUnformatted("y:");
    ImGui::SameLine();
    NumericInput{.id = y_id, .value = face.offset.y, .format = units, .prefix = {}, .suffix = {}, .speed = 0.1,
                 .min = std::numeric_limits<float>::lowest(), .max = std::numeric_limits<float>::max()}
        .ui(ctx);
    if (widgets::value_changed(offset.x, face.offset.x) || widgets::value_changed(offset.y, face.offset.y)) {
        changed = true;
    }
    ImGui::SameLine();
    // The reset button's arrow (the interface fonts have no U+27F2; U+21BA is the same
    // open circle arrow).
    ctx.note_text("\xE2\x86\xBA");
    if (ImGui::Button("\xE2\x86\xBA##reset_offset")) {
        // Both fields are cancelled before the offset is set, since a draft or a pending drag
        // could otherwise write its old value over the zero.
        cancel_field(ctx, x_id);
        cancel_field(ctx, y_id);
        face.offset = Vec2{0.0f, 0.0f};
        changed = true;
    }
    widgets::hover_text(ctx, i18n::text(ctx, "sign-face-reset-offset"));
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

void ui_face_message_capacity(Context& ctx, SignTypeFace& face, bool& changed) {
    // The same values as in default_face_for_idx, so a face stored without a capacity shows what a
    // new one would have.
    if (!face.message_capacity) face.message_capacity = FaceMessageCapacity{255, 0, 255};
    FaceMessageCapacity values = *face.message_capacity;
    bool edited = false;
    // Side by side while they fit, the next one on a new line otherwise (never over the
    // window's edge).
    const std::string initial = i18n::text(ctx, "sign-face-capacity-initial") + " ";
    const std::string step = i18n::text(ctx, "sign-face-capacity-step") + " ";
    const std::string max = i18n::text(ctx, "sign-face-capacity-max") + " ";
    // The |= operator evaluates its right side even when `edited` is already true, so the later
    // fields are still drawn after an edit; || would skip them for that frame.
    edited |= drag_u64(ctx, "##capacity_initial", values.initial, 1, 1024, initial);
    // Passes the width of the field that comes next, worked out by the same function that drag_u64
    // uses to size it.
    same_line_if_room(drag_u64_width(step));
    edited |= drag_u64(ctx, "##capacity_step", values.step, 0, 512, step);
    same_line_if_room(drag_u64_width(max));
    edited |= drag_u64(ctx, "##capacity_max", values.max, 1, 2048, max);
    if (edited) {
        // Each field limits its own value only; edited_capacity brings the three into agreement
        // with one another.
        face.message_capacity = edited_capacity(values.initial, values.step, values.max);
        changed = true;
    }
}

void ui_acceptable_directions(Context& ctx, SignTypeFace& face, const std::vector<DirectionPresentation>& directions,
                              bool& changed) {
    std::vector<DirectionPresentation> shown;
    for (const DirectionPresentation& entry : directions) {
        // Relies on the order of the Direction enumeration: entries up to and including Backward
        // are offered, later ones are left out.
        if (static_cast<int>(entry.direction) <= static_cast<int>(Direction::Backward)) shown.push_back(entry);
    }
    const GuiColor tint = ctx.visuals().widgets.noninteractive.fg_stroke.color;
    widgets::group_frame(ctx, 6.0f, [&] {
        // Fills columns of four from top to bottom: six entries put 0 to 3 in the first column and
        // 4 and 5 in the second. An empty list draws no column.
        for (std::size_t column = 0; column * 4 < shown.size(); ++column) {
            if (column > 0) ImGui::SameLine(0.0f, 8.0f);
            ImGui::BeginGroup();
            for (std::size_t k = column * 4; k < std::min(shown.size(), column * 4 + 4); ++k) {
                const DirectionPresentation& entry = shown[k];
                // The checkboxes share one label, so the direction's number keeps their IDs apart.
                ImGui::PushID(static_cast<int>(entry.direction));
                bool checked = face.acceptable_directions.contains(entry.direction);
                // The checkbox changes a temporary flag; the set is updated through
                // set_direction_selected, which confirms that its content really changed.
                if (ImGui::Checkbox("##accepted", &checked) &&
                    set_direction_selected(face.acceptable_directions, entry.direction, checked)) {
                    changed = true;
                }
                ImGui::SameLine();
                (void)paint_icon_with_tint(ctx, icon(views::direction_icon_name(entry.icon)), tint);
                ImGui::SameLine();
                text(ctx, views::direction_message_id(entry.direction));
                ImGui::PopID();
            }
            ImGui::EndGroup();
        }
    });
}

void ui_fingerpost_controls(Context& ctx, SignType& sign_type, bool& changed) {
    FingerpostConfig config = sign_type.fingerpost_config.value_or(FingerpostConfig{});
    text(ctx, "sign-face-fingerpost-settings");
    bool edited = false;
    // SliderInt needs an int, while the configuration holds a narrower type; the value is clamped
    // before it is cast back.
    int sensitivity = config.sensitivity_deg;
    const std::string sensitivity_label = i18n::text(ctx, "sign-face-sensitivity");
    ImGui::SetNextItemWidth(150.0f);
    if (ImGui::SliderInt(("##sensitivity"), &sensitivity, 15, 360, "%d", ImGuiSliderFlags_AlwaysClamp)) {
        // Stepped to 15° with the rest of the configuration below.
        config.sensitivity_deg = static_cast<std::uint16_t>(std::clamp(sensitivity, 15, 360));
        edited = true;
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(sensitivity_label.c_str());
    // Widened to 64 bits for drag_u64 and narrowed again afterwards, which loses nothing because
    // the field is limited to 360.
    std::uint64_t tolerance = config.same_direction_tolerance_deg;
    if (drag_u64(ctx, "##tolerance", tolerance, 2, 360, i18n::text(ctx, "sign-face-tolerance") + " ", "°")) {
        config.same_direction_tolerance_deg = static_cast<std::uint16_t>(tolerance);
        edited = true;
    }
    std::uint64_t count = config.num_dir_max;
    if (drag_u64(ctx, "##direction_count", count, 1, 24, i18n::text(ctx, "sign-face-direction-count") + " ")) {
        // The limit of 24 fits into 8 bits.
        config.num_dir_max = static_cast<std::uint8_t>(count);
        edited = true;
    }
    // The two message limits are passed by reference and edited in the local configuration
    // directly, without a wider copy.
    edited |= drag_u64(ctx, "##sign_capacity", config.max_msg_per_sign, 1, 128,
                       i18n::text(ctx, "sign-face-sign-capacity") + " ");
    edited |= drag_u64(ctx, "##direction_capacity", config.max_msg_per_dir, 1, 64,
                       i18n::text(ctx, "sign-face-direction-capacity") + " ");
    if (edited) {
        // Stored before the rebuild, which takes no arguments and so has only the type itself to
        // work from. If the number of faces shrinks, normalize_for_editing brings the selection
        // back into range in the next frame.
        sign_type.fingerpost_config = edited_fingerpost(config);
        sign_type.fingerpost_rebuild_faces();
        changed = true;
    }
}

}  // namespace lib_gui::editors::sign_type_editor::sign_face_editor
