/*
 * Executes the destination dictionary's commands and builds the inverse that undoes each change.
 * Two templates do the work: one edits id-keyed records, the other edits ordered row lists, and
 * small trait structs tell them which collection, messages and command type to use. An execution
 * asks `note_dictionary_edit` first, changes the dictionary inside a short write-guard scope, and
 * settles errors and announcements after that scope has closed. What the locked step found out (an
 * id, a taken record, row positions) decides the inverse, so undo follows what really happened and
 * not what was asked for.
 */
#include "lib_model/commands/dest_dict.hpp"

#include <memory>
#include <vector>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/dictionary_notice.hpp"
#include "lib_model/commands/dictionary_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::dest_dict::commands {

namespace {

// The variant name, then each field's debug form, in order.
template <class Command>
std::string variant_text(const Command& command) {
    // One generic lambda serves all four command types by testing which members the held
    // alternative has. Branches that don't apply are discarded at compile time, so a branch may
    // name members that other alternatives lack.
    return std::visit(
        [](const auto& held) {
            using lib_model::debug::debug_text;
            using model::debug_text;
            std::string fields;
            // The separator is chosen before the new text is appended, so the first value gets
            // none: adding a and then b gives "a", then "a, b".
            const auto add = [&fields](const auto&... values) { ((fields += (fields.empty() ? "" : ", ") + debug_text(values)), ...); };
            // `before` has to be tested ahead of `id`: an Update has both, and in the `id` branch
            // it would end up at `held.group`, which it doesn't have, and fail to compile.
            if constexpr (requires { held.before; }) {
                add(held.id, held.before, held.after);
            } else if constexpr (requires { held.id; }) {
                if constexpr (requires { held.destination; }) {
                    add(held.id, held.destination);
                } else {
                    add(held.id, held.group);
                }
            } else if constexpr (requires { held.destination; }) {
                add(held.destination);
            } else if constexpr (requires { held.group; }) {
                add(held.group);
            } else {
                // Reached by the row commands, whose alternatives carry nothing but `row`. A new
                // alternative with other field names would fail to compile here instead of
                // printing incomplete text.
                add(held.row);
            }
            return fmt::format("{}({})", held.kName, fields);
        },
        command.kind);
}


using lib_model::commands::boxed;
using lib_model::commands::CommandDescription;
using lib_model::commands::Executed;
using lib_model::commands::note_dictionary_edit;
using lib_model::commands::notify_destination_dictionary_changed;
using lib_model::commands::Undoable;
using lib_model::commands::UndoableBox;
using model::DestinationDictionary;

// What follows every successful change (also one that changed nothing); `journaled`:
// what `note_dictionary_edit` answered before it.
ExecuteResult announced(const ModelHandle& model, bool journaled, UndoableBox inverse, CommandDescription description) {
    // Callers must have released their write guard by now, because the refresh takes read guards
    // on the same model.
    refresh_for_destination_dictionary_change(model, journaled);
    notify_destination_dictionary_changed(model);
    return Executed{std::move(inverse), std::move(description)};
}

// The inverse of a command that changed nothing: it changes nothing either, announces
// nothing and gives itself back, so neither undo nor redo touches what was there.
class UnchangedCmd final : public Undoable {
public:
    UnchangedCmd(std::string command, CommandDescription description)
        : command_(std::move(command)), description_(std::move(description)) {}

    // Needs neither the model nor the settings. As the method is const, it hands back a copy of
    // itself, which keeps the same text and description through any number of undo and redo steps.
    [[nodiscard]] ExecuteResult execute(ModelHandle, const UserSettings&) const override {
        return Executed{std::make_unique<UnchangedCmd>(*this), description_};
    }
    // "Unchanged(Create(…))": the command that changed nothing.
    [[nodiscard]] std::string debug_text() const override { return fmt::format("Unchanged({})", command_); }

private:
    // Kept as finished text and not as the command, so one class can stand in for a Create or an
    // Add of any of the four command types.
    std::string command_;
    CommandDescription description_;
};

// The description naming a record by its main message, or the unnamed id without one.
CommandDescription record_description(lib_i18n::MessageId named, lib_i18n::MessageId unnamed,
                                      const std::optional<std::string>& name) {
    // Absence alone selects the unnamed message; a present but empty string would still be passed
    // on as the `name` argument.
    if (!name) return CommandDescription::plain(unnamed);
    return CommandDescription::plain(named).with_argument("name", *name);
}

// The two record commands differ only in these.
struct DestinationRecords {
    using Command = DestinationCmd;
    using Record = Destination;
    // Formatted through `fmt::runtime`, so the compiler doesn't check it against its arguments. It
    // must stay valid for the single argument it gets, the id.
    static constexpr std::string_view kNotFound = "destination {} not found";
    static constexpr lib_i18n::MessageId kCreate = "history-create-destination";
    static constexpr lib_i18n::MessageId kCreateNamed = "history-create-named-destination";
    static constexpr lib_i18n::MessageId kDelete = "history-delete-destination";
    static constexpr lib_i18n::MessageId kDeleteNamed = "history-delete-named-destination";
    static constexpr lib_i18n::MessageId kUpdate = "history-update-destination";
    static constexpr lib_i18n::MessageId kUpdateNamed = "history-update-named-destination";
    // Returns a reference into the dictionary, so what the template extracts or assigns through it
    // changes the project itself. It is valid only while the write guard is held.
    static auto& records(DestinationDictionary& dictionary) { return dictionary.destinations; }
    // Returns the id the record was stored under, which the caller needs when the record came with
    // a nil id.
    static auto insert(DestinationDictionary& dictionary, Record record) {
        return dictionary.insert_destination(std::move(record));
    }
    // Gives the differently named payload fields, `destination` here and `group` below, one common
    // name for the template.
    static const Record& carried(const Command::Create& c) { return c.destination; }
    static const Record& carried(const Command::Remove& c) { return c.destination; }
};

// Must offer the same member names as `DestinationRecords`, since `execute_record_command` is
// instantiated with both.
struct GroupRecords {
    using Command = DestinationGroupCmd;
    using Record = DestinationGroup;
    static constexpr std::string_view kNotFound = "destination group {} not found";
    static constexpr lib_i18n::MessageId kCreate = "history-create-destination-group";
    static constexpr lib_i18n::MessageId kCreateNamed = "history-create-named-destination-group";
    static constexpr lib_i18n::MessageId kDelete = "history-delete-destination-group";
    static constexpr lib_i18n::MessageId kDeleteNamed = "history-delete-named-destination-group";
    static constexpr lib_i18n::MessageId kUpdate = "history-update-destination-group";
    static constexpr lib_i18n::MessageId kUpdateNamed = "history-update-named-destination-group";
    static auto& records(DestinationDictionary& dictionary) { return dictionary.groups; }
    static auto insert(DestinationDictionary& dictionary, Record record) {
        return dictionary.insert_group(std::move(record));
    }
    static const Record& carried(const Command::Create& c) { return c.group; }
    static const Record& carried(const Command::Remove& c) { return c.group; }
};

// Shared body of the destination and group commands, with `R` supplying the differences. Each arm
// builds its description from the record the command carries, so no lock is needed for that, and
// returns an error before announcing if the id turned out to be missing.
template <class R>
ExecuteResult execute_record_command(const typename R::Command& command, const ModelHandle& model,
                                     const UserSettings& user_settings) {
    using Command = typename R::Command;
    using Record = typename R::Record;
    return std::visit(
        lib_utils::overloaded{
            [&](const typename Command::Create& c) -> ExecuteResult {
                const Record& record = R::carried(c);
                CommandDescription description = record_description(R::kCreateNamed, R::kCreate, record.display_text());
                bool stored = false;
                auto id = record.id;
                // Asked before the change and outside the write guard. The answer travels to the
                // refresh, which marks the sign messages itself only when this is false.
                const bool journaled = note_dictionary_edit(model, user_settings);
                {
                    const auto project = model.write();
                    auto& dictionary = project->destination_dictionary_mut();
                    // A nil id goes straight to the insert, while a real id must still be free.
                    // Creating id A while A is stored leaves `stored` false, so the existing
                    // record is not overwritten.
                    if (record.id.is_nil() || !R::records(dictionary).contains(record.id)) {
                        id = R::insert(dictionary, record);
                        stored = true;
                    }
                }
                // The removal uses the id returned by the insert, while the copied record may
                // still hold a nil id; that is enough, as Remove reads the copy just for its
                // description. The other branch copies `description`, so this has to come before
                // the move below.
                UndoableBox inverse = stored ? boxed(Command{typename Command::Remove{id, record}})
                                             : std::make_unique<UnchangedCmd>(debug_text(command), description);
                return announced(model, journaled, std::move(inverse), std::move(description));
            },
            [&](const typename Command::Remove& c) -> ExecuteResult {
                CommandDescription description =
                    record_description(R::kDeleteNamed, R::kDelete, R::carried(c).display_text());
                std::optional<Record> taken;
                const bool journaled = note_dictionary_edit(model, user_settings);
                {
                    const auto project = model.write();
                    auto& records = R::records(project->destination_dictionary_mut());
                    // Extracting moves the record out of the map without copying it. An unknown id
                    // gives an empty node, which leaves `taken` empty and the map unchanged.
                    if (auto node = records.extract(c.id)) taken = std::move(node.mapped());
                }
                auto record = required(std::move(taken), fmt::format(fmt::runtime(R::kNotFound), c.id));
                if (!record) return std::unexpected(std::move(record.error()));
                // Built from the record that was stored, not from the copy in the command. If the
                // record was edited after the command was built, undo brings back the edited
                // state.
                return announced(model, journaled, boxed(Command{typename Command::Create{std::move(*record)}}),
                                 std::move(description));
            },
            [&](const typename Command::Update& c) -> ExecuteResult {
                CommandDescription description =
                    record_description(R::kUpdateNamed, R::kUpdate, c.before->display_text());
                // Serves as a presence flag so that `required` can produce the usual error; its
                // content is not used after the check.
                std::optional<Record> found;
                const bool journaled = note_dictionary_edit(model, user_settings);
                {
                    const auto project = model.write();
                    auto& records = R::records(project->destination_dictionary_mut());
                    if (const auto at = records.find(c.id); at != records.end()) {
                        // Stored under its key: a record whose own id differed from it would
                        // make the project file unreadable.
                        Record replacement = c.after;
                        // With key A and an `after` record that says B, the record is stored under
                        // A with id A. The inverse still carries the record as given, and its id
                        // is replaced in the same way if it is written again.
                        replacement.id = c.id;
                        at->second = std::move(replacement);
                        found = c.after;
                    }
                }
                if (auto present = required(std::move(found), fmt::format(fmt::runtime(R::kNotFound), c.id));
                    !present) {
                    return std::unexpected(std::move(present.error()));
                }
                // Swaps the two records, so undo writes `before` and redo writes `after` again.
                // The stored record is not compared with `before`, so undo restores the earlier
                // state exactly only if the command was built with a faithful copy.
                return announced(model, journaled, boxed(Command{typename Command::Update{c.id, c.after, c.before}}),
                                 std::move(description));
            },
        },
        command.kind);
}

// The two row commands differ only in these.
struct MembershipRows {
    using Command = DestinationMembershipCmd;
    using Row = DestinationGroupMembership;
    static constexpr std::string_view kNotFound = "membership {} not found";
    static constexpr lib_i18n::MessageId kDescription = "history-update-destination-group-membership";
    // An ordered list that may hold equal rows, which is why removal remembers positions as well
    // as the row.
    static auto& rows(DestinationDictionary& dictionary) { return dictionary.memberships; }
};

struct HierarchyRows {
    using Command = DestinationHierarchyOverrideCmd;
    using Row = DestinationHierarchyRow;
    static constexpr std::string_view kNotFound = "hierarchy override {} not found";
    static constexpr lib_i18n::MessageId kDescription = "history-update-destination-hierarchy-override";
    static auto& rows(DestinationDictionary& dictionary) { return dictionary.hierarchy_overrides; }
};

// The inverse of a row removal: puts the removed rows back at the places they were taken
// from (so undo gives back the list as it was), and is undone by the removal again.
template <class R>
class RestoreRowsCmd final : public Undoable {
public:
    using Row = typename R::Row;

    // `places`: the positions the equal rows had, ascending.
    RestoreRowsCmd(Row row, std::vector<std::size_t> places) : row_(std::move(row)), places_(std::move(places)) {}

    [[nodiscard]] ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const override {
        const bool journaled = note_dictionary_edit(model, user_settings);
        {
            const auto project = model.write();
            auto& rows = R::rows(project->destination_dictionary_mut());
            // Ascending order makes the original positions valid again one by one. Removing x from
            // [x, a, x, b] leaves [a, b] with places 0 and 2: inserting at 0 gives [x, a, b], and
            // inserting at 2 gives [x, a, x, b].
            for (const std::size_t place : places_) {
                // The position is capped at the current size, so if the list has become shorter
                // the row is appended instead of being inserted past the end.
                rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(place, rows.size())), row_);
            }
        }
        return announced(model, journaled, boxed(typename R::Command{typename R::Command::Remove{row_}}),
                         CommandDescription::plain(R::kDescription));
    }
    // "Add(DestinationGroupMembership { … })": what it does, as the plain Add says it.
    [[nodiscard]] std::string debug_text() const override {
        // The qualification is needed because this member function hides the free `debug_text`
        // overloads.
        return commands::debug_text(typename R::Command{typename R::Command::Add{row_}});
    }

private:
    // One copy is enough for all places, because the removed rows compared equal.
    Row row_;
    std::vector<std::size_t> places_;
};

// Shared body of the membership and hierarchy commands. Rows have no id, so they are found by
// comparing whole values, and both arms use the same fixed description.
template <class R>
ExecuteResult execute_row_command(const typename R::Command& command, const ModelHandle& model,
                                  const UserSettings& user_settings) {
    using Command = typename R::Command;
    CommandDescription description = CommandDescription::plain(R::kDescription);
    return std::visit(
        lib_utils::overloaded{
            [&](const typename Command::Add& c) -> ExecuteResult {
                bool added = false;
                const bool journaled = note_dictionary_edit(model, user_settings);
                {
                    const auto project = model.write();
                    auto& rows = R::rows(project->destination_dictionary_mut());
                    if (std::find(rows.begin(), rows.end(), c.row) == rows.end()) {
                        rows.push_back(c.row);
                        added = true;
                    }
                }
                // Removing every equal row is an exact inverse here, since the search found none
                // before the append. When the row was already listed, a Remove would take that
                // older row away, so undo gets the command that does nothing.
                UndoableBox inverse = added ? boxed(Command{typename Command::Remove{c.row}})
                                            : std::make_unique<UnchangedCmd>(debug_text(command), description);
                return announced(model, journaled, std::move(inverse), std::move(description));
            },
            [&](const typename Command::Remove& c) -> ExecuteResult {
                std::vector<std::size_t> places;
                const bool journaled = note_dictionary_edit(model, user_settings);
                {
                    const auto project = model.write();
                    auto& rows = R::rows(project->destination_dictionary_mut());
                    // Positions are collected before the erase shifts anything, so they refer to
                    // the original list and come out ascending, as `RestoreRowsCmd` requires.
                    for (std::size_t i = 0; i < rows.size(); ++i) {
                        if (rows[i] == c.row) places.push_back(i);
                    }
                    std::erase(rows, c.row);
                }
                // No positions means the erase removed nothing, so returning here leaves the list
                // as it was and skips the announcement.
                if (places.empty()) return lib_utils::fail(fmt::format(fmt::runtime(R::kNotFound), model::debug_text(c.row)));
                return announced(model, journaled, std::make_unique<RestoreRowsCmd<R>>(c.row, std::move(places)),
                                 std::move(description));
            },
        },
        command.kind);
}

}  // namespace

std::string debug_text(const DestinationCmd& command) { return variant_text(command); }
std::string debug_text(const DestinationGroupCmd& command) { return variant_text(command); }
std::string debug_text(const DestinationMembershipCmd& command) { return variant_text(command); }
std::string debug_text(const DestinationHierarchyOverrideCmd& command) { return variant_text(command); }

void refresh_for_destination_dictionary_change(const ModelHandle& model, bool journaled) {
    // The temporary guard ends with this statement, so the later reads don't nest inside it.
    if (!journaled) model.read()->mark_signmsg_batch_refresh_needed();
    const bool in_batch = model.read()->is_signmsg_batch_active();
    if (in_batch) {
        const auto project = model.read();
        // The batch state has its own lock, so a read guard on the model is enough to set this
        // flag. `project` is a named guard so that the model stays held while the flag is written.
        project->signmsg_batch.write()->text_source_updated = true;
    } else {
        model.read()->messenger.announce(messenger::Msg{messenger::Msg::SignMsgTextSourceUpdated{}});
    }
}

// The four overloads just choose the trait struct; undo and redo come back through them whenever
// an inverse holds one of these commands.
ExecuteResult execute(const DestinationCmd& command, ModelHandle model, const UserSettings& user_settings) {
    return execute_record_command<DestinationRecords>(command, model, user_settings);
}
ExecuteResult execute(const DestinationGroupCmd& command, ModelHandle model, const UserSettings& user_settings) {
    return execute_record_command<GroupRecords>(command, model, user_settings);
}
ExecuteResult execute(const DestinationMembershipCmd& command, ModelHandle model, const UserSettings& user_settings) {
    return execute_row_command<MembershipRows>(command, model, user_settings);
}
ExecuteResult execute(const DestinationHierarchyOverrideCmd& command, ModelHandle model,
                      const UserSettings& user_settings) {
    return execute_row_command<HierarchyRows>(command, model, user_settings);
}

// The answer doesn't depend on the command or the model, so both parameters stay unnamed.
bool changes_measurement_units(const DestinationCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const DestinationGroupCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const DestinationMembershipCmd&, const lib_model::model::Model&) { return false; }
bool changes_measurement_units(const DestinationHierarchyOverrideCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::dest_dict::commands
