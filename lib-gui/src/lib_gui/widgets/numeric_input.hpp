#pragma once
// Pending numeric edits: the registry of numeric fields that hold typed, not yet
// committed text (or a drag in progress), each tagged with the scope (an owner id)
// that was current when the field was drawn.
//
// Code that must not overtake a half-typed number asks the registry first: the
// shell holds back undo while `has_pending_edits`, editors disable their confirm
// buttons while `scope_has_pending_edits` of their own scope, and views cancel their
// scope's edits when they close or change mode. The registry lives in the GUI memory
// under "ovx-pending-numeric-edits", the current owner under
// "ovx-numeric-edit-owner"; a field's draft, drag value and activation frame live
// under the field's id salted "draft" (`lib_i18n::numeric::NumericDraft`), "drag"
// (double) and "activate" (std::uint64_t).
//
// (The numeric field itself builds on these functions.)

#include <map>
#include <optional>
#include <utility>

#include "lib_gui/id.hpp"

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

class NumericInput {
public:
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

}  // namespace lib_gui::widgets
