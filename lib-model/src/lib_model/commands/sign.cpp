/*
 * Runs the sign commands and gives each one its way back. `execute` picks the handler for the
 * alternative a `SignCmd` holds, changes the model and returns the inverse command with a history
 * description; `SignCmd::exec` runs the same path without keeping the inverse. Handlers read what
 * the inverse needs before they change anything that would destroy it, and they hold the model
 * lock in short scopes, so later steps can lock again. The rest turns commands into debug text and
 * history entries.
 */
#include "lib_model/commands/sign.hpp"

#include <algorithm>
#include <set>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/composite.hpp"
#include "lib_model/commands/selection_layout.hpp"
#include "lib_model/commands/sign_message.hpp"
#include "lib_model/commands/sign_set_type.hpp"
#include "lib_model/commands/signmsg_display.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::sign {

using messenger::Msg;

// Takes the name from the held type itself, so every alternative of the variant needs a static
// `kName`. The decay strips the const reference that `decltype` reports for the lambda's
// parameter.
std::string_view variant_name(const SignCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

namespace {

std::string pair_text(const std::pair<SignPrototype, SignKey>& pair) {
    using lib_model::debug::debug_text;
    return fmt::format("({}, {})", lib_model::sign::debug_text(pair.first), debug_text(pair.second));
}

std::string message_entry_text(const std::pair<SignMsgKey, SignMsgType>& entry) {
    return sign_msg::debug_entry(entry.first, entry.second);
}

std::string order_text(const SignMessageOrderSnapshot& snapshot) { return message_sorting::debug_text(snapshot); }
// ", [snapshot, …]" for carried orders of the signs beside one, "" for none.
std::string beside_text(const std::vector<SignMessageOrderSnapshot>& orders) {
    if (orders.empty()) return {};
    std::string text;
    for (const auto& order : orders) {
        if (!text.empty()) text += ", ";
        text += order_text(order);
    }
    return ", [" + text + "]";
}

// Joins the texts with commas inside brackets: two items give "[a, b]", an empty vector gives
// "[]". The separator goes before each item but the first, so none trails.
template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& text) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        out += text(items[i]);
    }
    return out + "]";
}

}  // namespace

std::string debug_text(const SignRemoveData& data) {
    using lib_model::debug::debug_text;
    return fmt::format("SignRemoveData {{ sign_key: {}, sign: {}, messages: {} }}", debug_text(data.sign_key),
                       lib_model::sign::debug_text(data.sign), list_text(data.messages, message_entry_text));
}

// Alternatives with data worth showing have their own lambda, and an exact match wins over the
// generic one at the end. A new alternative without a lambda still compiles and prints just its
// name, so its fields go missing from the text unless one is added here.
std::string debug_text(const SignCmd& command) {
    using lib_model::debug::debug_text;
    using C = SignCmd;
    // Accepts whatever can be tested and dereferenced, and applies `text` to the content only when
    // there is some: "Some(...)" or "None".
    const auto opt = [](const auto& value, auto&& text) {
        return value ? fmt::format("Some({})", text(*value)) : std::string("None");
    };
    return std::visit(
        lib_utils::overloaded{
            [](const C::SignCreateBatch& c) { return fmt::format("{}({})", c.kName, list_text(c.signs, pair_text)); },
            [](const C::SignCreate& c) {
                return fmt::format("{}({}, {})", c.kName, lib_model::sign::debug_text(c.prototype), debug_text(c.key));
            },
            [&](const C::SignRemove& c) {
                return fmt::format("{}({}, {}{})", c.kName, debug_text(c.sign),
                                   opt(c.restore, [](const SignRemoveData& d) { return sign::debug_text(d); }),
                                   beside_text(c.beside_orders));
            },
            [](const C::SignMove& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.sign), debug_text(c.before),
                                   debug_text(c.after));
            },
            [](const C::SignRotate& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.sign), debug_text(c.before),
                                   debug_text(c.after));
            },
            [](const C::SignSetLabelPosition& c) {
                // The two ends differ in kind: `before` is the direction the sign held, `after` a
                // named label position, hence the two ways of printing them.
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.sign), debug_text(c.before),
                                   lib_geometry::label_position_name(c.after));
            },
            [](const C::SignSetType& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.sign), debug_text(c.before),
                                   debug_text(c.after));
            },
            [](const C::SignSetTypeRestore& c) {
                return fmt::format(
                    "{} {{ sign_key: {}, old_sign_type: {}, new_sign_type: {}, restored_id: {}, "
                    "restored_message_order: {}, restored_messages: {}{} }}",
                    c.kName, debug_text(c.sign_key), debug_text(c.old_sign_type), debug_text(c.new_sign_type),
                    lib_model::sign::debug_text(c.restored_id), message_sorting::debug_text(c.restored_message_order),
                    list_text(c.restored_messages, message_entry_text),
                    c.restored_id_code ? fmt::format(", restored_id_code: {}", debug_text(**c.restored_id_code))
                                       : std::string());
            },
            [](const C::SignMsgSetMarked& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.key), c.before, c.after);
            },
            [&](const C::SignMsgSetMarkedResolved& c) {
                return fmt::format("{}({}, {}, {}, {}, {}{})", c.kName, debug_text(c.key), c.before, c.after,
                                   sign_msg::debug_text(c.reference), opt(c.restore_message_order, order_text),
                                   beside_text(c.restore_beside_orders));
            },
            [&](const C::SignMsgSetVisibilityStateResolved& c) {
                // `beside_text` starts with a comma and a space for a filled list, and `substr(2)`
                // cuts these two characters so that the field name can stand in front. The empty
                // case must be kept apart, since `substr(2)` on an empty string throws.
                return fmt::format(
                    "{} {{ sign_msg_key: {}, before: {}, after: {}, reference: {}, restore_message_order: {}{} }}",
                    c.kName, debug_text(c.sign_msg_key), sign_msg::debug_text(c.before), sign_msg::debug_text(c.after),
                    sign_msg::debug_text(c.reference), opt(c.restore_message_order, order_text),
                    c.restore_beside_orders.empty()
                        ? std::string()
                        : ", restore_beside_orders: " + beside_text(c.restore_beside_orders).substr(2));
            },
            [](const C::SetSignFaceMessageOrder& c) {
                return fmt::format("{} {{ before: {}, after: {} }}", c.kName, message_sorting::debug_text(c.before),
                                   message_sorting::debug_text(c.after));
            },
            [](const C::ResetSignMessageOrder& c) {
                return fmt::format("{} {{ sign_key: {}, before: {}, after: {} }}", c.kName, debug_text(c.sign_key),
                                   message_sorting::debug_text(c.before), message_sorting::debug_text(c.after));
            },
            [](const C::SignIdReEnumerate& c) {
                return fmt::format("{}({})", c.kName, lib_model::sign::debug_text(c.scope));
            },
            [](const C::SignIdReEnumerateWithSettings& c) {
                return fmt::format("{}({}, {})", c.kName, lib_model::sign::debug_text(c.scope),
                                   lib_model::sign_enumeration::debug_text(c.settings));
            },
            [](const C::SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced& c) {
                return fmt::format("{}({})", c.kName, debug_text(c.sign));
            },
            [](const C::SignMsgGenerateForSign& c) { return fmt::format("{}({})", c.kName, debug_text(c.sign)); },
            [](const C::SignMsgManualCreate& c) {
                return fmt::format("{}({}, {})", c.kName, sign_msg::debug_text(c.message), debug_text(c.key));
            },
            [](const C::SignMsgManualUpdate& c) {
                return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.key), sign_msg::debug_text(c.before),
                                   sign_msg::debug_text(c.after));
            },
            [&](const C::SignMsgManualRemove& c) {
                return fmt::format("{}({}, {})", c.kName, debug_text(c.key),
                                   opt(c.restore, [](const SignMsgManual& m) { return sign_msg::debug_text(m); }));
            },
            [](const auto& c) { return std::string(c.kName); },
        },
        command.kind);
}

// A missing name and an empty one both show as "?", so the history text has something in its place
// either way.
CommandDescription sign_description(lib_i18n::MessageId message, const std::optional<std::string>& name) {
    return CommandDescription::plain(message).with_argument("name", name && !name->empty() ? *name : "?");
}

// Works from the command alone, without a model, so entries that name a sign show "?" here.
// `execute` builds its own description with the sign's display code where it can look the sign up.
// Alternatives without a lambda of their own get the text for regenerating messages, so a new
// command of another kind needs its own entry.
CommandDescription SignCmd::description(const SignCmd& command) {
    using C = SignCmd;
    const auto named = [](lib_i18n::MessageId id) { return sign_description(id, std::nullopt); };
    return std::visit(lib_utils::overloaded{
                          [](const C::SignCreateBatch&) { return CommandDescription::plain("history-create-signs"); },
                          [&](const C::SignCreate&) { return named("history-create-named-sign"); },
                          [&](const C::SignRemove&) { return named("history-delete-named-sign"); },
                          [&](const C::SignMove&) { return named("history-move-named-sign"); },
                          [&](const C::SignRotate&) { return named("history-rotate-named-sign"); },
                          [&](const C::SignSetType&) { return named("history-set-named-sign-type"); },
                          [&](const C::SignSetTypeRestore&) { return named("history-set-named-sign-type"); },
                          [&](const C::SignSetLabelPosition&) { return named("history-set-named-sign-label-position"); },
                          [](const C::SignIdReEnumerate&) { return CommandDescription::plain("history-re-enumerate-sign-ids"); },
                          [](const C::SignIdReEnumerateWithSettings&) {
                              return CommandDescription::plain("history-re-enumerate-sign-ids");
                          },
                          [](const C::SignMsgRemoveAllAutomatic&) {
                              return CommandDescription::plain("history-remove-all-automatic-sign-messages");
                          },
                          [](const C::SignMsgRemoveAllManual&) {
                              return CommandDescription::plain("history-remove-all-manual-sign-messages");
                          },
                          [](const C::SignMsgRemoveAll&) {
                              return CommandDescription::plain("history-remove-all-sign-messages");
                          },
                          [](const C::SignMsgManualCreate&) {
                              return CommandDescription::plain("history-create-manual-sign-message");
                          },
                          [](const C::SignMsgManualUpdate&) {
                              return CommandDescription::plain("history-update-manual-sign-message");
                          },
                          [](const C::SignMsgManualRemove&) {
                              return CommandDescription::plain("history-delete-manual-sign-message");
                          },
                          [](const C::SignMsgSetMarked&) {
                              return CommandDescription::plain("history-set-sign-message-marked");
                          },
                          [](const C::SignMsgSetMarkedResolved&) {
                              return CommandDescription::plain("history-set-sign-message-marked");
                          },
                          [](const C::SignMsgSetVisibilityStateResolved&) {
                              return CommandDescription::plain("history-set-sign-message-visibility");
                          },
                          [](const C::SetSignFaceMessageOrder& c) {
                              // One command serves both setting and clearing a face's order;
                              // whether the new state carries a manual order decides which text
                              // fits.
                              return c.after->manual_message_order
                                         ? CommandDescription::plain("history-reorder-sign-face-messages")
                                         : CommandDescription::plain("history-reset-sign-face-message-order");
                          },
                          [](const C::ResetSignMessageOrder&) {
                              return CommandDescription::plain("history-reset-sign-message-order");
                          },
                          [](const auto&) { return CommandDescription::plain("history-regenerate-sign-messages"); },
                      },
                      command.kind);
}

// --- Sign steps ------------------------------------------------------------------------------

lib_utils::Result<SignKey> apply_sign_create(const ModelHandle& model, const SignPrototype& prototype,
                                             const std::optional<SignKey>& key) {
    // With a key the sign takes that identity, which a redo or a batch needs so that other
    // commands still find it; without one the model's creation supplies the key. The write guard
    // is a temporary that ends with this statement, so the read lock for the announcement comes
    // after it.
    lib_utils::Result<SignKey> created = key ? sign_new_from_prototype_with_key(*model.write(), prototype, *key)
                                             : sign_new_from_prototype(*model.write(), prototype);
    // A failed creation returns here, so no selection is announced for a sign that does not exist.
    if (!created) return created;
    model.read()->messenger.announce(Msg{Msg::SignSelected{*created}});
    return created;
}

// Passes on success or the error and drops whatever the removal hands back. Nothing is captured,
// so a caller that wants to undo the deletion has to call `capture_sign_remove_data` first.
lib_utils::Status apply_sign_remove(const ModelHandle& model, const SignKey& key) {
    auto removed = model.write()->sign_remove(key);
    if (!removed) return std::unexpected(std::move(removed.error()));
    return {};
}

// Copies the sign and its messages by value, so the result outlives both the deletion and the lock
// under which it was taken. The caller must keep the model locked for the length of the call.
lib_utils::Result<SignRemoveData> capture_sign_remove_data_from_model(const lib_model::model::Model& model,
                                                                      const SignKey& key) {
    const Sign* sign = model.signs.get(key);
    if (sign == nullptr) return lib_utils::fail("Sign not found");
    SignRemoveData data{key, *sign, {}};
    // The face index holds each face's messages; faces and keys come in order, so the
    // list is in the map's key order once sorted by key.
    for (const SignFaceRef& face : model.sign_messages.faces_of_sign(key)) {
        for (const auto& entry : model.sign_messages.entries_for_face(face)) {
            data.messages.emplace_back(entry.key, *entry.message);
        }
    }
    std::ranges::sort(data.messages, sign_msg::SignMsgKeyOrder{}, &std::pair<SignMsgKey, SignMsgType>::first);
    return data;
}

// The read guard lives until the end of the statement, so the sign and its messages are captured
// from one and the same state of the model.
lib_utils::Result<SignRemoveData> capture_sign_remove_data(const ModelHandle& model, const SignKey& key) {
    return capture_sign_remove_data_from_model(*model.read(), key);
}

// Puts the sign back first, then its messages, and lets the generation run over both. The order
// matters: the generation looks up the sign by key, and the messages must be there for their
// marked states to be kept. The caller restores the orders of the neighbouring signs beforehand,
// because this function keeps those it finds.
lib_utils::Status restore_sign_with_msgs(const ModelHandle& model, const SignKey& key, const Sign& sign,
                                         const std::vector<std::pair<SignMsgKey, SignMsgType>>& messages) {
    {
        const auto project = model.write();
        (void)project->signs.insert(key, sign);
        for (const auto& [message_key, message] : messages) (void)project->sign_messages.insert(message_key, message);
        // The orders and migration states of the sign as captured and of the signs beside
        // it as they are: the generation below (which stages every direction sign of the
        // point) would resolve their pending migrations.
        const auto orders = project->message_order_snapshots_at_pathpoint(sign.decision_point);
        // Inside a batch no messages are generated here: the state is flagged as out of date and
        // the refresh is left to the batch. The snapshots taken above are then not needed, since
        // nothing has touched the orders.
        if (project->is_signmsg_batch_active()) {
            project->sign_msgs_state_dirty = true;
            project->mark_signmsg_batch_refresh_needed();
        } else {
            // The generation hook keeps the sign's marked states.
            if (lib_utils::Status generated = signmsg_generate_for_new_sign(*project, key); !generated) return generated;
            // Has to follow the generation, and under the same write lock, so that no reader sees
            // the orders the generation left behind.
            if (auto restored = project->restore_message_order_snapshots(orders); !restored) return restored;
        }
    }
    // Sent after the write scope has ended, and in the batch case too, where the messages may
    // still be out of date.
    model.read()->messenger.announce(Msg{Msg::SignCreated{key}});
    return {};
}

namespace {

using C = SignCmd;

// Turns a failed lookup into an empty optional, which `sign_description` shows as "?". A missing
// code therefore affects the history text but does not fail the command.
std::optional<std::string> display_code(const ModelHandle& model, const SignKey& key) {
    auto code = model.read()->sign_display_code(key);
    if (!code) return std::nullopt;
    return *code;
}

// The single-sign edits: each takes the write lock for its change only.
template <class Change>
lib_utils::Status change_sign(const ModelHandle& model, const SignKey& key, Change&& change) {
    const auto project = model.write();
    // The pointer holds only as long as the write lock, so `change` should edit the sign in place
    // and not keep it. When the key is unknown, `change` is not called at all.
    Sign* sign = project->signs.get_mut(key);
    if (sign == nullptr) return lib_utils::fail("Sign not found");
    change(*sign);
    return {};
}

// The batch's signs in creation order: grouped by sign type and level (groups in the
// order they first appear), each group in the project's enumeration order.
lib_utils::Result<std::vector<std::pair<SignPrototype, SignKey>>> order_sign_batch(
    const lib_model::model::Model& model, const std::vector<std::pair<SignPrototype, SignKey>>& signs) {
    std::set<SignKey> seen;
    std::vector<std::pair<std::pair<SignTypeKey, LevelKey>, std::vector<std::pair<SignPrototype, SignKey>>>> groups;
    for (const auto& pair : signs) {
        // Covers both ways an identity can clash: twice within the batch, or once in the batch and
        // once in the model. The check runs before any sign is created, so a clash costs no
        // rollback.
        if (!seen.insert(pair.second).second || model.signs.contains(pair.second)) {
            return lib_utils::fail("Batch contains a duplicate sign identity");
        }
        // The level is not part of the prototype; it comes from the decision point, so an unknown
        // point ends the batch here.
        auto point = model.pathpoint_by_id(pair.first.decision_point);
        if (!point) return std::unexpected(std::move(point.error()));
        if (!model.sign_types.contains(pair.first.sign_type_key)) return lib_utils::fail("Sign type not found");
        const std::pair<SignTypeKey, LevelKey> group{pair.first.sign_type_key, (*point)->level_key};
        // A linear search over a vector, not a map, keeps the groups in order of first appearance.
        // For signs 1, 2, 3 with types A, B, A on one level, the groups are A with 1 and 3, then B
        // with 2, so sign 3 comes ahead of sign 2.
        auto it = std::ranges::find_if(groups, [&](const auto& g) { return g.first == group; });
        if (it == groups.end()) it = groups.insert(groups.end(), {group, {}});
        it->second.push_back(pair);
    }
    std::vector<std::pair<SignPrototype, SignKey>> ordered;
    ordered.reserve(signs.size());
    for (auto& [group, members] : groups) {
        // Sorts inside one group and leaves the sequence of groups alone. The position comes from
        // the prototype because the signs are not in the model yet, and the key goes along with
        // it.
        model.sign_enumeration.sort(members, model.length_unit, [](const std::pair<SignPrototype, SignKey>& p) {
            return sign_enumeration::EnumerationPlace{p.first.pos, p.second};
        });
        for (auto& member : members) ordered.push_back(std::move(member));
    }
    return ordered;
}

ExecuteResult execute_batch(const C::SignCreateBatch& c, const ModelHandle& model, const UserSettings& user_settings) {
    // Only the planning runs under this read lock. It ends with the statement, before the
    // creations take write locks of their own.
    auto ordered = order_sign_batch(*model.read(), c.signs);
    if (!ordered) return std::unexpected(std::move(ordered.error()));
    // A composite runs from its last command to its first.
    std::vector<UndoableBox> creations;
    // Filled backwards to cancel out that order: for a plan of s1, s2, s3 the vector holds s3, s2,
    // s1, and running it from the end creates s1 first. Pushing in plan order would create the
    // signs the wrong way round.
    for (auto it = ordered->rbegin(); it != ordered->rend(); ++it) {
        creations.push_back(boxed(SignCmd{C::SignCreate{it->first, it->second}}));
    }
    auto inverses = execute_all_or_revert(creations, model, user_settings);
    if (!inverses) return std::unexpected(std::move(inverses.error()));
    // The inverses of the single creations become one composite, so the whole batch is one step to
    // undo.
    return Executed{std::make_unique<CompositeCmd>(std::move(*inverses)),
                    CommandDescription::plain("history-create-signs")};
}

ExecuteResult done(SignCmd inverse, CommandDescription description) {
    return Executed{boxed(std::move(inverse)), std::move(description)};
}

// Shared by the removals of automatic, manual and all messages. The command itself is handed to
// the removal, which can tell from the held alternative what to take out, and the entries it
// returns go into the inverse.
ExecuteResult execute_class_removal(const SignCmd& command, const ModelHandle& model) {
    // Read before the removal, since the inverse is to bring back the flag as it stood along with
    // the messages.
    const bool dirty = model.read()->sign_msgs_state_dirty;
    SignMsgEntries removed = apply_signmsg_remove_batch(model, command);
    CommandDescription description = SignCmd::description(command);
    return Executed{std::make_unique<SignMsgRestoreCmd>(std::move(removed), false, dirty, command, description),
                    description};
}

}  // namespace

// The visitor has no generic lambda, so an alternative without a handler does not compile.
// Handlers with several return forms declare `ExecuteResult`, because an error and an `Executed`
// would otherwise give the lambda two return types. The model's dirty flag is not set in this
// function itself; `SignCmd::exec` does so for its own callers.
ExecuteResult execute(const SignCmd& command, ModelHandle model, const UserSettings& user_settings) {
    return std::visit(
        lib_utils::overloaded{
            [&](const C::SignCreateBatch& c) { return execute_batch(c, model, user_settings); },
            [&](const C::SignCreate& c) -> ExecuteResult {
                // The signs beside the new one as they are: its generation may change them.
                const auto beside = model.read()->message_order_snapshots_at_pathpoint(c.prototype.decision_point);
                auto key = apply_sign_create(model, c.prototype, c.key);
                if (!key) return std::unexpected(std::move(key.error()));
                // Uses the key the creation returned, since the command may carry none. The empty
                // restore field makes the inverse a deletion, and `beside` lets it put the
                // neighbours' orders back as they were before the creation.
                return done(SignCmd{C::SignRemove{*key, std::nullopt, beside}},
                            sign_description("history-create-named-sign", display_code(model, *key)));
            },
            [&](const C::SignRemove& c) -> ExecuteResult {
                // Looked up before anything is changed, because a deleted sign can no longer be
                // found by its key.
                CommandDescription description =
                    sign_description("history-delete-named-sign", display_code(model, c.sign));
                // One alternative serves both directions: with captured data it puts the sign
                // back, without it deletes. Undo and redo alternate between the two, and each
                // deletion captures its data afresh.
                if (c.restore) {
                    const SignRemoveData& data = *c.restore;
                    std::vector<SignMessageOrderSnapshot> beside;
                    {
                        const auto project = model.read();
                        // Taken before the carried orders are put back, so the inverse receives
                        // the neighbours' state from before this step and not the one it is about
                        // to install.
                        beside = project->message_order_snapshots_at_pathpoint(data.sign.decision_point);
                    }
                    // The states beside first (checked before anything changes): the
                    // restore keeps the states it finds beside the sign.
                    if (!c.beside_orders.empty()) {
                        if (auto put = model.write()->restore_message_order_snapshots(c.beside_orders); !put) {
                            return std::unexpected(std::move(put.error()));
                        }
                    }
                    if (auto restored = restore_sign_with_msgs(model, data.sign_key, data.sign, data.messages);
                        !restored) {
                        return std::unexpected(std::move(restored.error()));
                    }
                    return done(SignCmd{C::SignRemove{data.sign_key, std::nullopt, std::move(beside)}},
                                std::move(description));
                }
                // Without captured data there is no way back: the deletion is refused.
                auto data = capture_sign_remove_data(model, c.sign);
                if (!data) return std::unexpected(std::move(data.error()));
                std::vector<SignMessageOrderSnapshot> beside;
                {
                    const auto project = model.read();
                    beside = project->message_order_snapshots_at_pathpoint(data->sign.decision_point);
                    // The deleted sign must not be among its neighbours: when the inverse runs, it
                    // puts these orders back before the sign exists again, and the check would
                    // meet a sign that is not in the model. Its own order is part of the captured
                    // sign.
                    std::erase_if(beside, [&](const SignMessageOrderSnapshot& s) { return s.sign == c.sign; });
                }
                {
                    // Both changes share one write lock, so no other command can slip in between
                    // the restored orders and the deletion.
                    const auto project = model.write();
                    // The states beside first: they are checked before anything changes.
                    if (!c.beside_orders.empty()) {
                        if (auto put = project->restore_message_order_snapshots(c.beside_orders); !put) {
                            return std::unexpected(std::move(put.error()));
                        }
                    }
                    if (auto removed = project->sign_remove(c.sign); !removed) {
                        return std::unexpected(std::move(removed.error()));
                    }
                }
                return done(SignCmd{C::SignRemove{c.sign, std::move(*data), std::move(beside)}},
                            std::move(description));
            },
            [&](const C::SignMove& c) -> ExecuteResult {
                // Set by the lambda under the write lock, so it is the position this very change
                // replaced. If a drag already placed the sign at `after`, say from (0,0) to (4,0),
                // the model holds (4,0) and the origin becomes the sender's (0,0); otherwise undo
                // would move the sign nowhere.
                lib_geometry::Pos2 origin;
                if (auto moved = change_sign(model, c.sign,
                                             [&](Sign& s) {
                                                 origin = lib_model::commands::model::captured_move_origin(s.pos2, c.before, c.after);
                                                 s.pos2 = c.after;
                                             });
                    !moved) {
                    return std::unexpected(std::move(moved.error()));
                }
                // The inverse goes from `after` back to the captured origin. Unlike a rotation, a
                // move asks for no refresh of the messages.
                return done(SignCmd{C::SignMove{c.sign, c.after, origin}},
                            sign_description("history-move-named-sign", display_code(model, c.sign)));
            },
            [&](const C::SignRotate& c) -> ExecuteResult {
                if (auto rotated = change_sign(model, c.sign, [&](Sign& s) { s.rot = c.after; }); !rotated) {
                    return std::unexpected(std::move(rotated.error()));
                }
                // Until the regeneration job serves single signs, the refresh every sign shares.
                request_all_signs_refresh(model, user_settings);
                return done(SignCmd{C::SignRotate{c.sign, c.after, c.before}},
                            sign_description("history-rotate-named-sign", display_code(model, c.sign)));
            },
            [&](const C::SignSetType& c) { return execute_sign_set_type(c, model, user_settings); },
            [&](const C::SignSetTypeRestore& c) { return execute_sign_set_type_restore(c, model, user_settings); },
            [&](const C::SignSetLabelPosition& c) -> ExecuteResult {
                // The sign stores a direction vector, not the named position, so the name is
                // converted once and the same vector serves as the inverse's `before`.
                const lib_geometry::Vec2 direction = lib_geometry::label_direction(c.after);
                if (auto set = change_sign(model, c.sign, [&](Sign& s) { s.label_rayon = direction; }); !set) {
                    return std::unexpected(std::move(set.error()));
                }
                // The inverse needs a name for its target while `before` is a vector. A direction
                // that matches no named position falls back to `NorthEast`, and undo then places
                // the label there.
                const auto back = lib_geometry::label_position_try_from(c.before);
                return done(SignCmd{C::SignSetLabelPosition{c.sign, direction,
                                                             back ? *back : lib_geometry::LabelPosition::NorthEast}},
                            sign_description("history-set-named-sign-label-position", display_code(model, c.sign)));
            },
            [&](const C::SignIdReEnumerate& c) -> ExecuteResult {
                {
                    const auto project = model.write();
                    // Reads the project's own enumeration settings under the write lock that also
                    // covers the renumbering, so the two cannot drift apart.
                    auto renumbered = project->sign_reenumerate_ids_with_settings(c.scope, project->sign_enumeration);
                    if (!renumbered) return std::unexpected(std::move(renumbered.error()));
                }
                // The command stands as its own inverse: undoing it runs the numbering again over
                // the same scope and does not bring back the former ids.
                return done(command, SignCmd::description(command));
            },
            [&](const C::SignIdReEnumerateWithSettings& c) -> ExecuteResult {
                {
                    // Numbers with the settings carried by the command instead of those the
                    // project holds, so a redo gives the same rules even if the project's have
                    // changed since.
                    auto renumbered = model.write()->sign_reenumerate_ids_with_settings(c.scope, c.settings);
                    if (!renumbered) return std::unexpected(std::move(renumbered.error()));
                }
                return done(command, SignCmd::description(command));
            },
            [&](const C::SignMsgReGenerateAllKeepMarkedStateKeepManualDebounced& c) -> ExecuteResult {
                // Debounced even inside a batch and with automatic updating off.
                enqueue_signmsg_regeneration_request(
                    model, debouncer::SignMsgRegenRequest::from_sign_with_announcement(c.sign, true));
                // Returned as soon as the request is queued, so success says nothing yet about the
                // regeneration. Undo queues the same request again, as messages are derived from
                // the model's state.
                return done(command, SignCmd::description(command));
            },
            [&](const C::SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate&) -> ExecuteResult {
                // Runs within the call, in contrast to the debounced form, so a failure reaches
                // the caller as this command's own error.
                if (auto regenerated = apply_signmsg_regenerate_immediate(model); !regenerated) {
                    return std::unexpected(std::move(regenerated.error()));
                }
                return done(command, SignCmd::description(command));
            },
            [&](const C::SignMsgGenerateForSign& c) -> ExecuteResult {
                if (auto generated = apply_signmsg_generate_for_sign(model, c.sign); !generated) {
                    return std::unexpected(std::move(generated.error()));
                }
                return done(command, SignCmd::description(command));
            },
            [&](const C::SignMsgRemoveAllAndRegenerate&) -> ExecuteResult {
                // Manual messages and the users' overrides are user data: the removal hands
                // back the whole map and flag as they were, taken under the regeneration's own
                // write lock, and the inverse puts them back.
                auto removed = apply_signmsg_remove_all_and_regenerate(model);
                if (!removed) return std::unexpected(std::move(removed.error()));
                // Copies the map into the entry list that `SignMsgRestoreCmd` takes. The list is
                // built before the inverse, which then owns it and no longer depends on the
                // removal's result.
                SignMsgEntries all(removed->messages.begin(), removed->messages.end());
                CommandDescription description = SignCmd::description(command);
                return Executed{std::make_unique<SignMsgRestoreCmd>(std::move(all), true,
                                                                    removed->sign_msgs_state_dirty, command,
                                                                    description),
                                description};
            },
            [&](const C::SignMsgRemoveAllAutomatic&) {
                return execute_class_removal(command, model);
            },
            [&](const C::SignMsgRemoveAllManual&) {
                return execute_class_removal(command, model);
            },
            [&](const C::SignMsgRemoveAll&) { return execute_class_removal(command, model); },
            [&](const C::SignMsgManualCreate& c) -> ExecuteResult {
                auto key = apply_signmsg_manual_create(model, user_settings, c.message, c.key);
                if (!key) return std::unexpected(std::move(key.error()));
                // Names the key the creation handed back, not the one in the command, so the
                // inverse removes the message that was really added.
                return done(SignCmd{C::SignMsgManualRemove{*key, std::nullopt}}, SignCmd::description(command));
            },
            [&](const C::SignMsgManualUpdate& c) -> ExecuteResult {
                if (auto updated = apply_signmsg_manual_update(model, user_settings, c.key, c.after); !updated) {
                    return std::unexpected(std::move(updated.error()));
                }
                // Exchanges the two message states under the same key, so running the inverse is
                // an ordinary update in the other direction.
                return done(SignCmd{C::SignMsgManualUpdate{c.key, c.after, c.before}}, SignCmd::description(command));
            },
            [&](const C::SignMsgManualRemove& c) -> ExecuteResult {
                // Works in two directions like `SignRemove`: a carried message is created again
                // under its old key, and without one the message is removed.
                if (c.restore) {
                    auto key = apply_signmsg_manual_create(model, user_settings, *c.restore, c.key);
                    if (!key) return std::unexpected(std::move(key.error()));
                    // The restore field is left empty on purpose: the next run removes the message
                    // and takes its content from the model at that moment.
                    return done(SignCmd{C::SignMsgManualRemove{c.key, std::nullopt}}, SignCmd::description(command));
                }
                auto removed = apply_signmsg_manual_remove(model, user_settings, c.key);
                if (!removed) return std::unexpected(std::move(removed.error()));
                // The removal returns the message it took out, and the inverse carries it as the
                // content to create again.
                return done(SignCmd{C::SignMsgManualRemove{c.key, std::move(*removed)}},
                            SignCmd::description(command));
            },
            [&](const C::SignMsgSetMarked& c) { return execute_signmsg_set_marked(c, model, user_settings); },
            [&](const C::SignMsgSetMarkedResolved& c) {
                return execute_signmsg_set_marked_resolved(c, model, user_settings);
            },
            [&](const C::SignMsgSetVisibilityStateResolved& c) {
                return execute_signmsg_set_visibility_state_resolved(c, model, user_settings);
            },
            [&](const C::SetSignFaceMessageOrder& c) { return execute_set_sign_face_message_order(c, model); },
            [&](const C::ResetSignMessageOrder& c) { return execute_reset_sign_message_order(c, model); },
        },
        command.kind);
}

// Runs the command for callers that keep no undo step: the inverse and the description from
// `execute` are dropped. The dirty flag is set after success alone, under a new write lock, since
// the handlers have released theirs by then.
lib_utils::Status SignCmd::exec(const SignCmd& command, ModelHandle model, const UserSettings& user_settings) {
    if (auto ran = execute(command, model, user_settings); !ran) return std::unexpected(std::move(ran.error()));
    model.write()->model_dirty = true;
    return {};
}

// Answers for this command family whatever the command or model holds, which is why both
// parameters are unnamed. A sign command that did change units would have to be told apart here.
bool changes_measurement_units(const SignCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::sign
