/*
 * Applies a list of visibility changes under one write lock and returns the command that reverses
 * them. Execution first resolves and checks the changes and snapshots the message orders, then
 * puts in carried orders if it has them, writes the states, and after releasing the lock refreshes
 * and announces the touched signs. The vectors resolved and messages run parallel to changes_, so
 * one index means the same change in all three. visibility_batch_of builds the forward form
 * without orders; the returned inverse carries them.
 */
#include "lib_model/commands/signmsg_visibility_batch.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include <fmt/core.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/commands/sign_message.hpp"
#include "lib_model/commands/signmsg_display.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::sign {

namespace {

using messenger::Msg;

lib_utils::Error visibility_batch_missing(const SignMsgKey& key) {
    return lib_utils::Error{fmt::format("SignMsg with key {} not found", lib_model::debug_text(key))};
}

// The first of each value, in the order given.
template <class T>
std::vector<T> first_of_each(const std::vector<T>& values) {
    // Sorts positions rather than values, so the given order can be recovered. The stable sort
    // puts the earliest position first among equal values and unique keeps that one; the second
    // sort brings the survivors back to input order. For [B, A, B] the positions go [1, 0, 2],
    // then [1, 0], then [0, 1], giving [B, A].
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::size_t a, std::size_t b) { return values[a] == values[b]; }),
                order.end());
    std::sort(order.begin(), order.end());
    std::vector<T> firsts;
    firsts.reserve(order.size());
    for (const std::size_t i : order) firsts.push_back(values[i]);
    return firsts;
}

}  // namespace

ExecuteResult SignMsgVisibilityBatchCmd::execute(ModelHandle model, const UserSettings& user_settings) const {
    // Presence decides, not content: an empty list of orders still makes this a restore.
    const bool restores = restore_orders_.has_value();
    std::vector<SignMsgVisibilityChange> inverse;
    std::vector<SignMessageOrderSnapshot> orders_before;
    // The signs whose messages changed, with whether the message was a manual one, in
    // the order of the changes.
    std::vector<std::pair<SignKey, bool>> changed;
    {
        // Held from the checks to the last write, so no other writer can alter a message between
        // its check and its change.
        const auto project = model.write();
        lib_model::model::Model& m = *project;
        // Every check before the first change, each change's in turn.
        std::vector<std::optional<SignMsgKey>> resolved(changes_.size());
        std::vector<SignMsgKey> keys;
        keys.reserve(changes_.size());
        for (const SignMsgVisibilityChange& c : changes_) keys.push_back(c.key);
        // The messages under their own keys, found together; only a missing one is looked
        // for among its face's messages.
        std::vector<const SignMsgType*> messages = m.sign_messages.find_many(keys);
        std::vector<SignKey> signs;
        signs.reserve(changes_.size());
        for (std::size_t i = 0; i < changes_.size(); ++i) {
            const SignMsgVisibilityChange& c = changes_[i];
            const SignMsgType*& message = messages[i];
            resolved[i] = message != nullptr ? std::optional<SignMsgKey>(c.key)
                                             : resolve_signmsg_key(m, c.key, *c.reference);
            if (resolved[i] && message == nullptr) message = m.sign_messages.find(*resolved[i]);
            // A restore neither requires its messages to exist nor compares their state; a missing
            // one is passed over in the write loop.
            if (!restores) {
                if (!resolved[i]) return std::unexpected(visibility_batch_missing(c.key));
                if (message == nullptr) return std::unexpected(visibility_batch_missing(*resolved[i]));
                if (!(message->visibility_state() == c.before)) {
                    return lib_utils::fail("Sign message visibility changed before command execution");
                }
            }
            // Taken from the copy, so the sign is known even when its message is gone; a missing
            // sign fails a restore too.
            const SignKey& sign = c.reference->sfk().sign;
            const sign::Sign* held = m.signs.get(sign);
            if (held == nullptr) return lib_utils::fail("Sign not found");
            signs.push_back(sign);
            const auto beside = m.signs.keys_at_point(held->decision_point);
            signs.insert(signs.end(), beside.begin(), beside.end());
        }
        std::sort(signs.begin(), signs.end());
        signs.erase(std::unique(signs.begin(), signs.end()), signs.end());
        orders_before.reserve(signs.size());
        for (const SignKey& sign : signs) {
            // Must come before the carried orders go in: the inverse and the take-back below both
            // need the orders from before this step.
            auto order = m.message_order_snapshot_for_sign(sign);
            if (!order) return std::unexpected(std::move(order.error()));
            orders_before.push_back(std::move(*order));
        }
        if (restores) {
            // The carried orders name every sign whose order a change below could touch
            // (the signs of the messages, found on their own faces) and are what the
            // changes one by one leave, so they go in first and no message leaves an
            // order below. A failure changes nothing.
            if (auto restored = m.restore_message_order_snapshots(*restore_orders_); !restored) {
                return std::unexpected(std::move(restored.error()));
            }
            m.model_dirty = true;
        }
        // The changes in order; each message's state before, to take them back should
        // one fail.
        inverse.reserve(changes_.size());
        std::vector<std::pair<SignMsgKey, SignMsgVisibilityState>> written;
        written.reserve(changes_.size());
        for (std::size_t i = 0; i < changes_.size(); ++i) {
            const SignMsgVisibilityChange& c = changes_[i];
            // Before and after trade places: shown to hidden becomes hidden to shown. The entry is
            // added even for a missing message, so the inverse has one for each change, and a
            // resolved key replaces an outdated one.
            inverse.push_back({resolved[i].value_or(c.key), c.after, c.before, c.reference});
            if (!resolved[i] || messages[i] == nullptr) continue;
            lib_utils::Status removed;
            m.sign_messages.modify_found(*resolved[i], messages[i], [&](SignMsgType& message) {
                const SignFaceRef face = message.sfk();
                const bool manual = !message.is_automatic();
                // A manual message takes just the marked flag from the change; the other two parts
                // become nullopt and false whatever after holds.
                const SignMsgVisibilityState state =
                    manual ? SignMsgVisibilityState{c.after.marked, std::nullopt, false} : c.after;
                // A restore skips this because its orders are already final. The removal precedes
                // the write, so if it fails this message is still unwritten and absent from
                // written.
                if (!state.marked && !restores) {
                    // A message that is not shown takes no place in an order.
                    if (auto identity = message.message_order_identity(*resolved[i])) {
                        removed = m.remove_message_order_identity(face, *identity);
                        if (!removed) return;
                    }
                }
                written.emplace_back(*resolved[i], message.visibility_state());
                write_signmsg_visibility(message, state);
                changed.emplace_back(face.sign, manual);
            });
            // Only the removal above can set this error, so no carried orders are in play here.
            // States go back newest first, then the orders, and the removal's error is the one
            // reported.
            if (!removed) {
                for (auto w = written.rbegin(); w != written.rend(); ++w) {
                    m.sign_messages.modify(w->first,
                                           [&](SignMsgType& message) { write_signmsg_visibility(message, w->second); });
                }
                (void)m.restore_message_order_snapshots(orders_before);
                return std::unexpected(std::move(removed.error()));
            }
        }
    }
    // Runs once per pair of sign and manual flag. Changes on S manual, S automatic and T automatic
    // give three refreshes, while the announcements below drop the flag and name S and T once
    // each.
    for (const auto& [sign, manual] : first_of_each(changed)) {
        if (auto refreshed = refresh_after_signmsg_visibility_change(model, user_settings, sign, manual); !refreshed) {
            return std::unexpected(std::move(refreshed.error()));
        }
    }
    std::vector<SignKey> updated;
    updated.reserve(changed.size());
    for (const auto& entry : changed) updated.push_back(entry.first);
    {
        const auto project = model.read();
        for (const SignKey& sign : first_of_each(updated)) project->messenger.announce(Msg{Msg::SignUpdated{sign}});
        // A restore rewrites orders even when none of its messages was found, so it announces
        // regardless of changed.
        if (!changed.empty() || restores) project->messenger.announce(Msg{Msg::SignMessageOrderChanged{}});
    }
    // orders_before is passed even when empty, so the returned command is a restoring one, and
    // running it yields its own opposite in the same way.
    return Executed{std::make_unique<SignMsgVisibilityBatchCmd>(std::move(inverse), std::move(orders_before)),
                    composite_description()};
}

std::string SignMsgVisibilityBatchCmd::debug_text() const {
    return fmt::format("SignMsgVisibilityBatchCmd {{ changes: {}, restores_orders: {} }}", changes_.size(),
                       restore_orders_.has_value());
}

// Gives up at the first item that does not fit, so a mixed batch is not converted in part. Items
// [X, Y] give the changes [Y, X].
std::optional<SignMsgVisibilityBatchCmd> visibility_batch_of(std::span<const CompositeItem> items) {
    if (items.empty()) return std::nullopt;
    std::vector<SignMsgVisibilityChange> changes;
    changes.reserve(items.size());
    std::vector<SignMsgKey> keys;
    keys.reserve(items.size());
    // A batch runs its items from the last to the first.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const auto* command = item->get_if<SignCmd>();
        if (command == nullptr) return std::nullopt;
        const auto* c = command->get_if<SignCmd::SignMsgSetVisibilityStateResolved>();
        if (c == nullptr || c->restore_message_order || !c->restore_beside_orders.empty()) return std::nullopt;
        changes.push_back({c->sign_msg_key, c->before, c->after, c->reference});
        keys.push_back(c->sign_msg_key);
    }
    // Execution checks all changes against the state before the first one, so a second change to
    // the same message, built on what the first leaves, would fail its check. Sorting a separate
    // list of keys leaves the run order of the changes alone.
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return std::nullopt;
    return SignMsgVisibilityBatchCmd(std::move(changes), std::nullopt);
}

}  // namespace lib_model::commands::sign
