/*
 * Tracks which numeric fields hold uncommitted input, with all state in the GUI memory: a registry
 * from field to owner, the current owner, and a few entries per field. The owner has to be set
 * before a field is marked pending, because the mark records whichever owner is current at that
 * moment. Cancelling a field clears its entries, its registry row and its keyboard focus together.
 */
#include "lib_gui/widgets/numeric_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

#include "lib_gui/context.hpp"
#include "lib_i18n/numeric.hpp"

namespace lib_gui::widgets {
namespace {

Id registry_id() { return Id::from_text("ovx-pending-numeric-edits"); }

// Forgets the field's edit and takes the keyboard away from it.
void cancel_field(Context& ctx, Id field) {
    NumericInput::clear_draft(ctx, field);
    NumericInput::set_pending(ctx, false, field);
    ImGuiContext& g = *ctx.imgui();
    // Checked first so that another field in use keeps its active state.
    if (g.ActiveId == field.value) ImGui::ClearActiveID();
}

}  // namespace

// With no previous owner this removes the entry; in nested scopes it brings back the outer one.
RestoreOwner::~RestoreOwner() { NumericInput::set_owner(ctx_, previous_); }

Id NumericInput::owner_id() { return Id::from_text("ovx-numeric-edit-owner"); }

std::optional<Id> NumericInput::current_owner(Context& ctx) {
    if (const Id* owner = ctx.memory().get<Id>(owner_id())) return *owner;
    return std::nullopt;
}

void NumericInput::set_owner(Context& ctx, std::optional<Id> owner) {
    if (owner) {
        ctx.memory().insert(owner_id(), *owner);
    } else {
        ctx.memory().remove<Id>(owner_id());
    }
}

void NumericInput::clear_draft(Context& ctx, Id field) {
    ctx.memory().remove<lib_i18n::numeric::NumericDraft>(field.with("draft"));
    ctx.memory().remove<double>(field.with("drag"));
    ctx.memory().remove<std::uint64_t>(field.with("activate"));
}

void NumericInput::set_pending(Context& ctx, bool pending, Id field) {
    const std::optional<Id> owner = current_owner(ctx);
    auto& registry = ctx.memory().get_or_default<PendingEdits>(registry_id());
    if (pending) {
        // Overwrites an earlier row, so a field drawn under another owner moves to that scope.
        registry.insert_or_assign(field, owner);
    } else {
        registry.erase(field);
    }
}

bool NumericInput::has_pending_edits(Context& ctx) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    // Erasing the last field leaves an empty registry behind, so its mere presence does not mean
    // an edit is pending.
    return registry && !registry->empty();
}

bool NumericInput::scope_has_pending_edits(Context& ctx, Id owner) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    if (!registry) return false;
    for (const auto& [field, field_owner] : *registry) {
        // A field registered without an owner matches no scope.
        if (field_owner == owner) return true;
    }
    return false;
}

void NumericInput::cancel_scope(Context& ctx, Id owner) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    if (!registry) return;
    // `cancel_field` erases from the registry through `set_pending`, which would invalidate the
    // iterator of a loop running over it directly, so the loop walks a copy.
    const PendingEdits copy = *registry;
    for (const auto& [field, field_owner] : copy) {
        if (field_owner == owner) cancel_field(ctx, field);
    }
    ctx.request_repaint();
}

void NumericInput::cancel_pending_edits(Context& ctx) {
    const PendingEdits* registry = ctx.memory().get<PendingEdits>(registry_id());
    if (!registry) return;
    // Copied before the removal, because `registry` points at the very entry that the next line
    // removes.
    const PendingEdits removed = *registry;
    ctx.memory().remove<PendingEdits>(registry_id());
    for (const auto& [field, owner] : removed) cancel_field(ctx, field);
    ctx.request_repaint();
}

}  // namespace lib_gui::widgets
