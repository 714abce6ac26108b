#pragma once
// The numeric field, and the registry of pending numeric edits.
//
// `NumericInput` is the one numeric field of the planner. Built by its caller every
// frame, it shows its value as a draggable button: dragging changes the value by
// `speed` per point (a tenth with Shift), written to the bound value at release;
// a click opens a text field in the next frame, with its text selected, where the
// number is typed in the formatting locale. Tab and Shift+Tab stop at the button as at
// any text field, in the order the fields are drawn, and open its text field with the
// keyboard at once, so that what is typed next lands in it. The typed text is a draft
// (`lib_i18n::numeric::NumericDraft`) and reaches the bound value only when the
// field loses the keyboard (Enter, Tab, a click elsewhere) and the text reads as a
// number within `min`..`max`; otherwise the text stays as typed, the field stays
// open and the edit stays pending. Escape drops the typed text. A value that can't
// be written as a decimal (NaN, infinite) shows "numeric-invalid-value" instead. An
// outside change of the bound value (undo) discards the draft at the next frame.
// The response is "changed" exactly when the bound value changed in the call (a NaN
// that stays NaN is no change).
//
//     NumericInput{.id = Id::from_text("width"), .value = width_mm, .format = format,
//                  .suffix = " mm", .speed = 1.0, .min = 0.0f, .max = 10000.0f}.ui(ctx);
//
// Pending edits: the registry of numeric fields that hold typed, not yet committed
// text (or a drag in progress), each tagged with the scope (an owner id) that was
// current when the field was drawn.
//
// Code that must not overtake a half-typed number asks the registry first: the
// shell holds back undo while `has_pending_edits`, editors disable their confirm
// buttons while `scope_has_pending_edits` of their own scope, and views cancel their
// scope's edits when they close or change mode. The registry lives in the GUI memory
// under "ovx-pending-numeric-edits", the current owner under
// "ovx-numeric-edit-owner"; a field's draft, drag value, activation frame and
// button size live under the field's id salted "draft" (`NumericDraft`), "drag"
// (double), "activate" (std::uint64_t) and "size" (lib_geometry::Vec2).

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_i18n/numeric.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

// Field id → owner current when the field was last drawn (none outside a scope).
using PendingEdits = std::map<Id, std::optional<Id>>;

// Puts the previous owner back when it goes (also when the scoped code throws).
class RestoreOwner {
public:
    RestoreOwner(Context& ctx, std::optional<Id> previous) : ctx_(ctx), previous_(previous) {}
    ~RestoreOwner();
    RestoreOwner(const RestoreOwner&) = delete;
    RestoreOwner& operator=(const RestoreOwner&) = delete;

private:
    Context& ctx_;
    std::optional<Id> previous_;
};

struct NumericInput {
    Id id;
    float& value;  // written only on commit or at the end of a drag
    std::shared_ptr<const lib_i18n::numeric::NumericFormat> format;
    std::string prefix{};  // before the number in the button (not in the text field)
    std::string suffix{};  // after it, e.g. " mm"
    double speed = 1.0;  // value change per point of pointer movement
    float min = std::numeric_limits<float>::lowest();  // inclusive; min ≤ max, neither NaN
    float max = std::numeric_limits<float>::max();
    // A fixed width in points; none: as wide as its text (at least the interaction width).
    std::optional<float> width{};

    Response ui(Context& ctx) const;

    // The memory ids of a field's state.
    static Id draft_id(Id field) { return field.with("draft"); }
    static Id drag_id(Id field) { return field.with("drag"); }
    static Id activate_id(Id field) { return field.with("activate"); }
    static Id size_id(Id field) { return field.with("size"); }
    // The toolkit id of the field's text field.
    static Id text_field_id(Id field);

    // Runs `contents` with `owner` as the current scope owner.
    template <class F>
    static auto scope(Context& ctx, Id owner, F&& contents) {
        RestoreOwner restore(ctx, current_owner(ctx));
        set_owner(ctx, owner);
        return std::forward<F>(contents)();
    }
    static void cancel_scope(Context& ctx, Id owner);
    static bool scope_has_pending_edits(Context& ctx, Id owner);
    static bool has_pending_edits(Context& ctx);
    // Cancels every pending edit of every scope and asks for a repaint.
    static void cancel_pending_edits(Context& ctx);

    // The memory id of the current owner, for dialogs that set it by hand.
    static Id owner_id();
    static std::optional<Id> current_owner(Context& ctx);
    static void set_owner(Context& ctx, std::optional<Id> owner);

    // Removes the field's draft, drag value and activation frame.
    static void clear_draft(Context& ctx, Id field);
    // Enters the field with the current owner (pending) or removes it.
    static void set_pending(Context& ctx, bool pending, Id field);
};

// The drag value after a pointer movement of `delta` points: moving right or up adds
// (dx − dy) × speed (a tenth of it with Shift), clamped to `min`..`max`.
double dragged_value(double value, lib_geometry::Vec2 delta, double speed, bool shift, float min, float max);
// Whether a bound value changed: exact comparison, except that NaN stays NaN.
bool value_changed(float before, float after);

}  // namespace lib_gui::widgets
