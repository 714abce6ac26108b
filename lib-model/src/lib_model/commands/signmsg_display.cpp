#include "lib_model/commands/signmsg_display.hpp"

#include <utility>

#include <fmt/core.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/sign_message.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::sign {

using messenger::Msg;
using C = SignCmd;

namespace {

lib_utils::Error message_not_found(const SignMsgKey& key) {
    return lib_utils::Error{fmt::format("SignMsg with key {} not found", lib_model::debug_text(key))};
}

// The automatic marked state of an automatic message (what the automatic selection
// chose, else its marked state); none for a manual message.
std::optional<bool> automatic_marked(const SignMsgType& message) {
    const auto state = message.automatic_visibility_state();
    if (!state) return std::nullopt;
    return state->marked;
}

// The state marking gives: an override kept only where it differs from the automatic
// state or where a linked override was in force; the linked flag cleared.
SignMsgVisibilityState marked_state(const SignMsgType& message, bool marked) {
    const auto automatic = automatic_marked(message);
    if (!automatic) return {marked, std::nullopt, false};
    const bool keep_override = message.visibility_state().linked_override_active || marked != *automatic;
    return {marked, keep_override ? std::optional<bool>(marked) : std::nullopt, false};
}

// The common steps of marking and of setting a visibility state: `state_for` gives the
// state to write from the message found under the write lock.
template <class StateFor>
lib_utils::Result<SignFaceRef> apply_display_change(const ModelHandle& model, const UserSettings& user_settings,
                                                    const SignMsgKey& key, StateFor&& state_for) {
    SignFaceRef face;
    bool manual = false;
    {
        const auto project = model.write();
        // Found under the write lock (a regeneration may have replaced the message since
        // the caller looked), and changed where it stands: one look-up of the message.
        lib_utils::Status changed;
        const bool found = project->sign_messages.modify(key, [&](SignMsgType& message) {
            face = message.sfk();
            manual = !message.is_automatic();
            const SignMsgVisibilityState state = state_for(std::as_const(message));
            if (!state.marked) {
                // A message that is not shown takes no place in an order.
                if (auto identity = message.message_order_identity(key)) {
                    changed = project->remove_message_order_identity(face, *identity);
                    if (!changed) return;
                }
            }
            write_signmsg_visibility(message, state);
        });
        if (!found) return std::unexpected(message_not_found(key));
        if (!changed) return std::unexpected(std::move(changed.error()));
    }
    if (auto refreshed = refresh_after_signmsg_visibility_change(model, user_settings, face.sign, manual); !refreshed) {
        return std::unexpected(std::move(refreshed.error()));
    }
    {
        const auto project = model.read();
        project->messenger.announce(Msg{Msg::SignUpdated{face.sign}});
        project->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
    }
    return face;
}

// Puts back the orders a resolved command carries (its sign's, then those of the signs
// beside it): the model is marked modified and the change announced.
lib_utils::Status restore_carried_order(const ModelHandle& model, const std::optional<SignMessageOrderSnapshot>& order,
                                        const std::vector<SignMessageOrderSnapshot>& beside) {
    if (!order && beside.empty()) return {};
    {
        const auto project = model.write();
        if (order) {
            if (auto restored = project->restore_message_order_snapshot_for_sign(*order); !restored) return restored;
        }
        if (auto restored = project->restore_message_order_snapshots(beside); !restored) return restored;
        project->model_dirty = true;
    }
    model.read()->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
    return {};
}

// The orders of the signs at the sign's decision point other than the sign itself: a
// manual message's change regenerates them along with its sign.
std::vector<SignMessageOrderSnapshot> beside_orders(const lib_model::model::Model& project, const SignKey& sign) {
    auto orders = project.message_order_snapshots_with_beside(sign);
    if (!orders) return {};
    orders->erase(orders->begin());
    return std::move(*orders);
}

// Under the read lock: the key a resolved command acts on (none: a restoring command
// whose message is gone) and its sign's order now, with the orders of the signs beside
// it.
struct Resolved {
    std::optional<SignMsgKey> key;
    SignMessageOrderSnapshot order_before;
    std::vector<SignMessageOrderSnapshot> beside_before;
};

// A resolved command that carries an order to put back is an undo or a redo (or the
// taking back of a step that failed part-way): it puts back the display state it
// captured, as every inverse puts back what it captured, whatever a regeneration did to
// the message in between (none compares `before`); and when no message is left to
// change (the sign's automatic messages were made again without an equivalent one),
// only the orders are put back. A command a view built (no order) acts only on its
// message as the view saw it.
bool restoring(const std::optional<lib_utils::Box<SignMessageOrderSnapshot>>& carried_order) {
    return carried_order.has_value();
}

lib_utils::Result<Resolved> resolve(const ModelHandle& model, const SignMsgKey& key, const SignMsgType& reference,
                                    const std::optional<SignMsgVisibilityState>& expected, bool restores) {
    const auto project = model.read();
    // The message under its own key is found once; only a missing one is looked for
    // among its face's messages.
    const SignMsgType* message = project->sign_messages.find(key);
    const auto resolved = message != nullptr ? std::optional<SignMsgKey>(key)
                                             : resolve_signmsg_key(*project, key, reference);
    if (!resolved && !restores) return std::unexpected(message_not_found(key));
    if (resolved && expected && !restores) {
        if (message == nullptr) message = project->sign_messages.find(*resolved);
        if (message == nullptr) return std::unexpected(message_not_found(*resolved));
        if (!(message->visibility_state() == *expected)) {
            return lib_utils::fail("Sign message visibility changed before command execution");
        }
    }
    // The sign's order and those beside it, from one look-up of the sign.
    auto orders = project->message_order_snapshots_with_beside(reference.sfk().sign);
    if (!orders) return std::unexpected(std::move(orders.error()));
    SignMessageOrderSnapshot order = std::move(orders->front());
    orders->erase(orders->begin());
    return Resolved{resolved, std::move(order), std::move(*orders)};
}

ExecuteResult done(SignCmd inverse, CommandDescription description) {
    return Executed{boxed(std::move(inverse)), std::move(description)};
}

// For a marking or a visibility change: the inverse is of a kind described as the
// command is, so its description is the command's (no copy of the command made for it).
ExecuteResult done(SignCmd inverse) {
    CommandDescription description = SignCmd::description(inverse);
    return done(std::move(inverse), std::move(description));
}

}  // namespace

void write_signmsg_visibility(SignMsgType& message, const SignMsgVisibilityState& state) {
    std::visit(lib_utils::overloaded{
                   [&](SignMsgManual& manual) { manual.selected = state.marked; },
                   [&](auto& automatic) {
                       automatic.selected = state.marked;
                       automatic.manual_selected_override = state.manual_override;
                       automatic.linked_override_active = state.linked_override_active;
                   },
               },
               message.kind);
}

lib_utils::Result<SignFaceRef> apply_signmsg_set_marked(const ModelHandle& model, const UserSettings& user_settings,
                                                        const SignMsgKey& key, bool marked) {
    return apply_display_change(model, user_settings, key,
                                [&](const SignMsgType& message) { return marked_state(message, marked); });
}

lib_utils::Result<SignFaceRef> apply_signmsg_visibility_state(const ModelHandle& model,
                                                              const UserSettings& user_settings, const SignMsgKey& key,
                                                              const SignMsgVisibilityState& state) {
    return apply_display_change(model, user_settings, key, [&](const SignMsgType& message) {
        return message.is_automatic() ? state : SignMsgVisibilityState{state.marked, std::nullopt, false};
    });
}

lib_utils::Status apply_signface_message_order_change(const ModelHandle& model,
                                                      const SignFaceMessageOrderSnapshot& expected,
                                                      const SignFaceMessageOrderSnapshot& target) {
    {
        const auto project = model.write();
        if (auto applied = project->apply_signface_message_order_snapshot(expected, target, true); !applied) {
            return applied;
        }
        project->model_dirty = true;
    }
    model.read()->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
    return {};
}

lib_utils::Status apply_message_order_change(const ModelHandle& model,
                                             std::span<const SignMessageOrderSnapshot> expected,
                                             std::span<const SignMessageOrderSnapshot> target) {
    {
        const auto project = model.write();
        if (auto applied = project->apply_message_order_snapshots(expected, target); !applied) return applied;
        project->model_dirty = true;
    }
    model.read()->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
    return {};
}

// --- execute ------------------------------------------------------------------------------

ExecuteResult execute_signmsg_set_marked(const C::SignMsgSetMarked& c, const ModelHandle& model,
                                         const UserSettings& user_settings) {
    std::optional<SignMsgType> reference;
    std::optional<SignMessageOrderSnapshot> order_before;
    std::vector<SignMessageOrderSnapshot> beside;
    {
        const auto project = model.read();
        const SignMsgType* message = project->sign_messages.find(c.key);
        if (message == nullptr) return std::unexpected(message_not_found(c.key));
        reference = *message;
        auto order = project->message_order_snapshot_for_sign(message->sfk().sign);
        if (!order) return std::unexpected(std::move(order.error()));
        order_before = std::move(*order);
        beside = beside_orders(*project, message->sfk().sign);
    }
    if (auto marked = apply_signmsg_set_marked(model, user_settings, c.key, c.after); !marked) {
        return std::unexpected(std::move(marked.error()));
    }
    // The undo marks the message as it was, not as the sender's `before` says.
    const bool marked_before = reference->marked();
    return done(SignCmd{C::SignMsgSetMarkedResolved{c.key, c.after, marked_before, std::move(*reference),
                                                    std::move(order_before), std::move(beside)}});
}

ExecuteResult execute_signmsg_set_marked_resolved(const C::SignMsgSetMarkedResolved& c, const ModelHandle& model,
                                                  const UserSettings& user_settings) {
    auto resolved = resolve(model, c.key, c.reference, std::nullopt, restoring(c.restore_message_order));
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    if (resolved->key) {
        if (auto marked = apply_signmsg_set_marked(model, user_settings, *resolved->key, c.after); !marked) {
            return std::unexpected(std::move(marked.error()));
        }
    }
    if (auto restored = restore_carried_order(model, c.restore_message_order, c.restore_beside_orders); !restored) {
        return std::unexpected(std::move(restored.error()));
    }
    return done(SignCmd{C::SignMsgSetMarkedResolved{resolved->key.value_or(c.key), c.after, c.before, c.reference,
                                                    std::move(resolved->order_before),
                                                    std::move(resolved->beside_before)}});
}

ExecuteResult execute_signmsg_set_visibility_state_resolved(const C::SignMsgSetVisibilityStateResolved& c,
                                                            const ModelHandle& model,
                                                            const UserSettings& user_settings) {
    auto resolved = resolve(model, c.sign_msg_key, c.reference, c.before, restoring(c.restore_message_order));
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    if (resolved->key) {
        if (auto set = apply_signmsg_visibility_state(model, user_settings, *resolved->key, c.after); !set) {
            return std::unexpected(std::move(set.error()));
        }
    }
    if (auto restored = restore_carried_order(model, c.restore_message_order, c.restore_beside_orders); !restored) {
        return std::unexpected(std::move(restored.error()));
    }
    return done(SignCmd{C::SignMsgSetVisibilityStateResolved{resolved->key.value_or(c.sign_msg_key), c.after,
                                                             c.before, c.reference,
                                                             std::move(resolved->order_before),
                                                             std::move(resolved->beside_before)}});
}

ExecuteResult execute_set_sign_face_message_order(const C::SetSignFaceMessageOrder& c, const ModelHandle& model) {
    if (auto applied = apply_signface_message_order_change(model, c.before, c.after); !applied) {
        return std::unexpected(std::move(applied.error()));
    }
    return done(SignCmd{C::SetSignFaceMessageOrder{c.after, c.before}}, SignCmd::description(SignCmd{c}));
}

ExecuteResult execute_reset_sign_message_order(const C::ResetSignMessageOrder& c, const ModelHandle& model) {
    if (auto applied = apply_message_order_change(model, std::span(&*c.before, 1), std::span(&*c.after, 1)); !applied) {
        return std::unexpected(std::move(applied.error()));
    }
    return done(SignCmd{C::ResetSignMessageOrder{c.sign_key, c.after, c.before}}, SignCmd::description(SignCmd{c}));
}

// --- Builders -------------------------------------------------------------------------------

namespace {

// "Sign not found", "Sign message regeneration is unresolved".
lib_utils::Status check_sign_resolved(const lib_model::model::Model& model, const SignKey& key) {
    const Sign* sign = model.signs.get(key);
    if (sign == nullptr) return lib_utils::fail("Sign not found");
    if (sign->message_order_migration.regeneration_unresolved) {
        return lib_utils::fail("Sign message regeneration is unresolved");
    }
    return {};
}

// The face with `order` (none: the automatic order), no suspended seed and the terminal
// diagnostic of `before`.
SignFaceMessageOrderSnapshot face_with_order(const SignFaceMessageOrderSnapshot& before,
                                             std::optional<std::vector<MessageOrderIdentity>> order) {
    SignFaceMessageOrderSnapshot after{before.sign_face, std::move(order), {}};
    after.migration.terminal_diagnostic = before.migration.terminal_diagnostic;
    return after;
}

}  // namespace

lib_utils::Result<SignCmd> SignCmd::reset_sign_message_order(const lib_model::model::Model& model,
                                                             const SignKey& sign) {
    if (!model.signs.contains(sign)) return lib_utils::fail("Sign not found");
    if (!model.can_reset_sign_message_order(sign)) {
        return lib_utils::fail("Sign has no manual message order or migration intent");
    }
    auto before = model.message_order_snapshot_for_sign(sign);
    if (!before) return std::unexpected(std::move(before.error()));
    SignMessageOrderSnapshot after = before->cleared();
    return SignCmd{ResetSignMessageOrder{sign, std::move(*before), std::move(after)}};
}

lib_utils::Result<SignCmd> SignCmd::reset_sign_face_message_order(const lib_model::model::Model& model,
                                                                  const SignFaceRef& face) {
    if (auto resolved = check_sign_resolved(model, face.sign); !resolved) return std::unexpected(resolved.error());
    auto before = model.message_order_snapshot(face);
    if (!before) return std::unexpected(std::move(before.error()));
    if (!model.can_reset_signface_message_order(face)) {
        return lib_utils::fail("Sign face has no manual message order or suspended migration intent");
    }
    SignFaceMessageOrderSnapshot after = face_with_order(*before, std::nullopt);
    return SignCmd{SetSignFaceMessageOrder{std::move(*before), std::move(after)}};
}

lib_utils::Result<SignCmd> SignCmd::set_sign_face_message_order(const lib_model::model::Model& model,
                                                                const SignFaceRef& face,
                                                                std::vector<MessageOrderIdentity> order) {
    if (auto valid = model.validate_signface_message_order_permutation(face, order); !valid) {
        return std::unexpected(valid.error());
    }
    auto before = model.message_order_snapshot(face);
    if (!before) return std::unexpected(std::move(before.error()));
    SignFaceMessageOrderSnapshot after = face_with_order(*before, std::move(order));
    return SignCmd{SetSignFaceMessageOrder{std::move(*before), std::move(after)}};
}

lib_utils::Result<std::optional<SignCmd>> SignCmd::reset_sign_message_order_identities(
    const lib_model::model::Model& model, const SignKey& sign,
    const std::vector<std::pair<SignFaceRef, MessageOrderIdentity>>& entries) {
    if (auto resolved = check_sign_resolved(model, sign); !resolved) return std::unexpected(resolved.error());
    auto before = model.message_order_snapshot_for_sign(sign);
    if (!before) return std::unexpected(std::move(before.error()));
    SignMessageOrderSnapshot after = *before;
    for (const auto& [face, identity] : entries) after = after.without_identity(face, identity);
    if (after == *before) return std::optional<SignCmd>{};
    return std::optional<SignCmd>{SignCmd{ResetSignMessageOrder{sign, std::move(*before), std::move(after)}}};
}

lib_utils::Result<SignCmd> SignCmd::set_sign_message_visibility(const lib_model::model::Model& model,
                                                                const SignMsgKey& key, bool visible) {
    const SignMsgType* message = model.sign_messages.find(key);
    if (message == nullptr) return std::unexpected(message_not_found(key));
    const SignMsgVisibilityState before = message->visibility_state();
    std::optional<bool> override_after;
    if (const auto automatic = automatic_marked(*message)) {
        if (before.linked_override_active || visible != *automatic) override_after = visible;
    }
    if (visible == before.marked && !before.linked_override_active && override_after == before.manual_override) {
        return lib_utils::fail("Sign message visibility is unchanged");
    }
    return SignCmd{SignMsgSetVisibilityStateResolved{key, before, {visible, override_after, false}, *message,
                                                     std::nullopt}};
}

lib_utils::Result<SignCmd> SignCmd::reset_sign_message_visibility_override(const lib_model::model::Model& model,
                                                                           const SignMsgKey& key) {
    const SignMsgType* message = model.sign_messages.find(key);
    if (message == nullptr) return std::unexpected(message_not_found(key));
    const auto automatic = automatic_marked(*message);
    if (!automatic) return lib_utils::fail("Manual messages have no visibility override");
    const SignMsgVisibilityState before = message->visibility_state();
    if (!before.manual_override && !before.linked_override_active && before.marked == *automatic) {
        return lib_utils::fail("Sign message has no visibility override");
    }
    return SignCmd{SignMsgSetVisibilityStateResolved{key, before, {*automatic, std::nullopt, false}, *message,
                                                     std::nullopt}};
}

}  // namespace lib_model::commands::sign
