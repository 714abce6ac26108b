/*
 * Shows a number as a button to drag, which turns into a text field on a click or when Tab reaches
 * it. `ui` runs every frame, keeps a draft per field in the context's memory and chooses between
 * `text_mode` and `drag_mode`. The bound value is written when a typed text is committed or a drag
 * ends, not while either is going on. Unfinished edits are listed in a registry with the owner
 * current at that time, so the owner has to be set before its fields are drawn; the scope
 * functions use it to find and cancel them.
 */
#include "lib_gui/toolkit/widgets/numeric_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/keys.hpp"

namespace lib_gui::widgets {
namespace {

using lib_geometry::Vec2;
using lib_i18n::numeric::InclusiveRange;
using lib_i18n::numeric::NumericDraft;

// One fixed key, so all fields drawn with the same context share one registry.
Id registry_id() { return Id::from_text("ovx-pending-numeric-edits"); }

float round_points(float v) { return std::round(v); }

// The field as an open text field. Returns the text field's response.
Response text_mode(Context& ctx, const NumericInput& field, NumericDraft& draft, bool activate_now) {
    const Spacing& spacing = ctx.style().spacing;
    const Id text_id = NumericInput::text_field_id(field.id);
    // `drag_mode` stored this size when the field was last a button; reusing it keeps the layout
    // from jumping when the text field opens.
    const Vec2* stored_size = ctx.memory().get<Vec2>(NumericInput::size_id(field.id));
    const Vec2 size = stored_size ? *stored_size : spacing.interact_size;
    // The keyboard was handed to the text field when the button was clicked (the
    // toolkit carries such a request into the next frame); Tab hands it over at once.
    if (activate_now) ctx.memory().remove<std::uint64_t>(NumericInput::activate_id(field.id));
    if (asked_for_text_input(ctx, field.id)) take_text_input(ctx, text_id);
    std::string text = draft.text();
    const ImVec2 padding(round_points(spacing.button_padding.x), round_points(spacing.button_padding.y));
    ImGui::PushFont(ctx.font(fonts::TextStyle::Button));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
    // The frame keeps the button's size: its height from the padding and the font,
    // at least the button's; its width the button's.
    const float extra_y = std::max(0.0f, size.y - (ImGui::GetFontSize() + 2.0f * padding.y));
    // The missing height is split between top and bottom: for a button 30 high, a font of 14 and a
    // padding of 4, 8 points are missing, so the padding becomes 8 and 14 + 16 gives 30.
    if (extra_y > 0.0f) {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding.x, padding.y + extra_y * 0.5f));
    }
    // Stays above zero, because the toolkit gives a zero or negative item width another meaning.
    ImGui::SetNextItemWidth(std::max(size.x, 2.0f * padding.x + 1.0f));
    // Makes the field's id equal to `text_field_id`, on which the focus tests below and in `ui`
    // rely.
    ImGui::PushOverrideID(field.id.value);
    const bool edited = ImGui::InputText("##text", &text, ImGuiInputTextFlags_AutoSelectAll);
    ImGui::PopID();
    // The count has to match the pushes above: the second padding is pushed just when there is
    // height to fill.
    ImGui::PopStyleVar(extra_y > 0.0f ? 2 : 1);
    ImGui::PopFont();
    ctx.note_text(text);
    Response response = item_response(ctx);

    if (edited) draft.edit(text);
    ImGuiContext& g = *ctx.imgui();
    // The text field lost the keyboard in this frame if it was active in the previous one and
    // isn't now. Escape is tested first and in both cases, as the toolkit may already have closed
    // the field on that key; the edit would otherwise be committed instead of cancelled.
    const bool focused = g.ActiveId == text_id.value;
    const bool lost_focus = !focused && g.ActiveIdPreviousFrame == text_id.value;
    if ((focused || lost_focus) && key_pressed(Key::Escape)) {
        (void)draft.cancel();  // a failure leaves the draft as it was
        if (focused) ImGui::ClearActiveID();
    } else if (lost_focus) {
        // If the commit fails, the bound value stays as it was.
        if (auto committed = draft.commit(InclusiveRange{field.min, field.max})) {
            field.value = static_cast<float>(*committed);
        }
    }
    // Comes after the commit or cancel, so that an edit finished in this frame also leaves the
    // registry in it.
    NumericInput::set_pending(ctx, draft.editing(), field.id);
    return response;
}

// The field as a draggable button. Returns the button's response.
Response drag_mode(Context& ctx, const NumericInput& field, const NumericDraft& draft, float start) {
    const Spacing& spacing = ctx.style().spacing;
    const Id drag_key = NumericInput::drag_id(field.id);
    // While a drag is going on its value lives in memory and the bound value stays untouched;
    // otherwise the button shows the bound value.
    const double* stored_drag = ctx.memory().get<double>(drag_key);
    const double drag_value = stored_drag ? *stored_drag : static_cast<double>(start);
    // A temporary draft, made just to format the number being dragged; if it can't be made, the
    // text of the field's own draft is shown.
    auto shown_draft = NumericDraft::create(field.format, drag_value);
    const std::string label = field.prefix + (shown_draft ? shown_draft->text() : draft.text()) + field.suffix;

    const fonts::FontId font = ctx.style().font(fonts::TextStyle::Button);
    ImFont* im_font = ctx.font(font);
    ctx.note_text(label);
    const ImVec2 text = im_font->CalcTextSizeA(font.size, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
    // A fixed width is used even if the text is wider, but never below 1 point. Otherwise a text
    // of 30 with a padding of 4 gives 38, or the interactive width if that is larger.
    const Vec2 size{field.width ? std::max(*field.width, 1.0f)
                                : std::max(text.x + 2.0f * spacing.button_padding.x, spacing.interact_size.x),
                    std::max(text.y + 2.0f * spacing.button_padding.y, spacing.interact_size.y)};
    Sense sense = Sense::click_and_drag();
    // Lets Tab reach the button, upon which `ui` opens the text field.
    sense.tab_stop = true;
    Response response = allocate_exact_size(ctx, field.id, size, sense);

    // The frame and the number, as the toolkit draws its buttons.
    const ImRect bb(ImVec2(response.rect.min.x, response.rect.min.y), ImVec2(response.rect.max.x, response.rect.max.y));
    const bool held = ImGui::IsItemActive();
    const ImU32 fill = ImGui::GetColorU32(held ? ImGuiCol_ButtonActive
                                               : response.hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
    ImGui::RenderNavHighlight(bb, field.id.value);
    ImGui::RenderFrame(bb.Min, bb.Max, fill, true, ImGui::GetStyle().FrameRounding);
    const ImVec2 at(bb.Min.x + (bb.GetWidth() - text.x) * 0.5f, bb.Min.y + (bb.GetHeight() - text.y) * 0.5f);
    ImGui::GetWindowDrawList()->AddText(im_font, font.size, at, ImGui::GetColorU32(ImGuiCol_Text), label.data(),
                                        label.data() + label.size());

    if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // Stored for `text_mode`, which takes over the button's size.
    ctx.memory().insert(NumericInput::size_id(field.id), size);

    if (response.clicked) {
        // A click in frame 100 stores 101, and `ui` compares for equality, so a request that isn't
        // met in the very next frame lapses.
        ctx.memory().insert<std::uint64_t>(NumericInput::activate_id(field.id), ctx.frame_number() + 1);
        // The text field opens in the next frame with the keyboard and its text selected.
        ImGuiContext& g = *ctx.imgui();
        g.NavNextActivateId = NumericInput::text_field_id(field.id).value;
        g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        // The text field opens in the next frame, so one has to be asked for even if no further
        // input arrives.
        ctx.request_repaint();
    }
    if (response.dragged) {
        const double moved = dragged_value(drag_value, response.drag_delta, field.speed, ImGui::GetIO().KeyShift,
                                           field.min, field.max);
        // Kept as an unrounded double, so that moves too small to show in the label still add up
        // over the frames.
        ctx.memory().insert(drag_key, moved);
        // Repeated for each move, since `ui` takes a field whose draft isn't being edited off the
        // registry at the start of every frame.
        NumericInput::set_pending(ctx, true, field.id);
    } else if (response.drag_stopped) {
        // Writes the value stored by the last move. Clearing then drops the draft as well, so the
        // next frame starts from the new value; neither this function nor `ui` may use the draft
        // after this.
        field.value = static_cast<float>(drag_value);
        NumericInput::clear_draft(ctx, field.id);
        NumericInput::set_pending(ctx, false, field.id);
    }
    return response;
}

// Forgets the field's edit and takes the keyboard (or a drag) away from it.
void cancel_field(Context& ctx, Id field) {
    NumericInput::clear_draft(ctx, field);
    NumericInput::set_pending(ctx, false, field);
    ImGuiContext& g = *ctx.imgui();
    // Just this field's button or text field is deactivated; an item active elsewhere keeps the
    // keyboard.
    if (g.ActiveId != 0 && (g.ActiveId == field.value || g.ActiveId == NumericInput::text_field_id(field).value)) {
        ImGui::ClearActiveID();
    }
}

}  // namespace

double dragged_value(double value, Vec2 delta, double speed, bool shift, float min, float max) {
    const double k = shift ? 0.1 : 1.0;
    const double moved = value + (static_cast<double>(delta.x) - static_cast<double>(delta.y)) * speed * k;
    return std::clamp(moved, static_cast<double>(min), static_cast<double>(max));
}

bool value_changed(float before, float after) {
    // NaN is unequal to itself, so without this a value that stays NaN would be reported as
    // changed in every frame.
    if (std::isnan(before) && std::isnan(after)) return false;
    return !(before == after);
}

// The text field is drawn under the field's id as "##text".
Id NumericInput::text_field_id(Id field) { return Id{ImHashStr("##text", 0, field.value)}; }

Response NumericInput::ui(Context& ctx) const {
    // Taken before either mode can write the value; the comparison at the end needs it.
    const float start = value;
    const Id draft_key = draft_id(id);
    NumericDraft* draft = ctx.memory().get<NumericDraft>(draft_key);
    // A float converts to double exactly, so a draft made from the current value compares equal
    // and is kept.
    if (!draft || draft->value() != static_cast<double>(start)) {
        auto fresh = NumericDraft::create(format, start);
        // A value for which no draft can be made is shown as a message, with no means to edit it,
        // and the field gives up its entry in the registry.
        if (!fresh) {
            ctx.memory().remove<NumericDraft>(draft_key);
            set_pending(ctx, false, id);
            const std::string invalid = i18n::text(ctx, "numeric-invalid-value");
            ImGui::TextUnformatted(invalid.data(), invalid.data() + invalid.size());
            Response response = item_response(ctx);
            response.changed = false;
            return response;
        }
        // A draft that no longer matches the value (changed elsewhere, e.g. by undo)
        // is dropped, and an open text field with it.
        if (draft && ctx.imgui()->ActiveId == text_field_id(id).value) ImGui::ClearActiveID();
        // Points to the draft in memory from here on, as `fresh` ends with this block.
        draft = &ctx.memory().insert(draft_key, std::move(*fresh));
    }
    (void)draft->set_format(format);  // refused while editing: the old format stays until the edit ends
    // Also renews the owner of a field being edited, should it be drawn in another scope now.
    set_pending(ctx, draft->editing(), id);

    ImGuiContext& g = *ctx.imgui();
    const Id text_id = text_field_id(id);
    const std::uint64_t frame = ctx.frame_number();
    const std::uint64_t* activate = ctx.memory().get<std::uint64_t>(activate_id(id));
    // Worked out before `text_mode` removes the stored frame number.
    const bool activate_now = activate && *activate == frame;
    // Tab or Shift+Tab reached the button: the text field opens with the keyboard now,
    // so that what is typed next lands in it.
    const bool text = draft->editing() || activate_now || asked_for_text_input(ctx, id) ||
                      g.ActiveId == text_id.value || g.ActiveIdPreviousFrame == text_id.value;
    // The frame in which the text field has just lost the keyboard still counts as text mode,
    // because `text_mode` commits the edit there.
    Response response = text ? text_mode(ctx, *this, *draft, activate_now) : drag_mode(ctx, *this, *draft, start);
    // Typing or dragging alone reports no change, and neither does a commit that gives the same
    // value.
    response.changed = value_changed(start, value);
    return response;
}

// Puts back the owner that was set before, or none, so that nested scopes unwind in order. The
// context has to outlive this object.
RestoreOwner::~RestoreOwner() { NumericInput::set_owner(ctx_, previous_); }

Id NumericInput::owner_id() { return Id::from_text("ovx-numeric-edit-owner"); }

std::optional<Id> NumericInput::current_owner(Context& ctx) {
    if (const Id* owner = ctx.memory().get<Id>(owner_id())) return *owner;
    return std::nullopt;
}

// Having no owner is stored as a missing entry, which `current_owner` reads as none.
void NumericInput::set_owner(Context& ctx, std::optional<Id> owner) {
    if (owner) {
        ctx.memory().insert(owner_id(), *owner);
    } else {
        ctx.memory().remove<Id>(owner_id());
    }
}

// Drops the draft, the value of a drag and a request to open the text field. Pointers to the
// field's draft are invalid afterwards.
void NumericInput::clear_draft(Context& ctx, Id field) {
    ctx.memory().remove<lib_i18n::numeric::NumericDraft>(field.with("draft"));
    ctx.memory().remove<double>(field.with("drag"));
    ctx.memory().remove<std::uint64_t>(field.with("activate"));
}

void NumericInput::set_pending(Context& ctx, bool pending, Id field) {
    // The field is filed under the owner current at this call, replacing an earlier one. Taking
    // off a field that isn't listed does nothing.
    const std::optional<Id> owner = current_owner(ctx);
    auto& registry = ctx.memory().get_or_default<PendingEdits>(registry_id());
    if (pending) {
        registry.insert_or_assign(field, owner);
    } else {
        registry.erase(field);
    }
}

bool NumericInput::has_pending_edits(Context& ctx) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    return registry && !registry->empty();
}

bool NumericInput::scope_has_pending_edits(Context& ctx, Id owner) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    if (!registry) return false;
    for (const auto& [field, field_owner] : *registry) {
        // A field filed without an owner equals no id, so it belongs to no scope.
        if (field_owner == owner) return true;
    }
    return false;
}

void NumericInput::cancel_scope(Context& ctx, Id owner) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    if (!registry) return;
    // `cancel_field` erases entries from the registry, which would break a loop over the registry
    // itself; hence the copy. The bound values keep what they had before the edits.
    const PendingEdits copy = *registry;
    for (const auto& [field, field_owner] : copy) {
        if (field_owner == owner) cancel_field(ctx, field);
    }
    ctx.request_repaint();
}

void NumericInput::cancel_pending_edits(Context& ctx) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    if (!registry) return;
    const PendingEdits removed = *registry;
    // Removed before the loop; `cancel_field` then creates an empty registry again through
    // `set_pending`, so no edit is pending afterwards. Unlike `cancel_scope`, this also covers
    // fields without an owner.
    ctx.memory().remove<PendingEdits>(registry_id());
    for (const auto& [field, owner] : removed) cancel_field(ctx, field);
    ctx.request_repaint();
}

}  // namespace lib_gui::widgets
