#pragma once
// Bringing the sign messages up to date after edits of the destination dictionary and
// of the destinations bound to target points, made inside a sign-message batch with
// automatic updating on: the batch owes a refresh of the signs the edits reach
// (lib_model/generation/dictionary_reach.hpp), worked out once, when the outermost
// batch closes, from the dictionary as it was before the batch's first such edit and
// as it is then: a batch of a thousand dictionary edits compares two dictionaries
// once, not a thousand times.
//
// An edit calls `note_dictionary_edit` (before it changes the dictionary) or
// `note_target_binding_edit` (before it changes a point's bound destination). The first
// such call of an open batch keeps the dictionary as it is (`Model::dictionary_edits`:
// its kept facts when they are current, otherwise a copy), and each point's binding is
// kept at its first call. Both answer whether the edit is journaled: not outside a
// batch, with automatic updating off, or when the batch owes a whole refresh already;
// the edit then asks for the refresh it asks for without a journal.
//
// `owe_dictionary_edit_refreshes` runs when a batch closes, before anything the batch
// owes is paid (lib_model/commands/signmsg_batch.hpp), and acts only at the outermost
// close: it takes the journal and, unless the batch owes a whole refresh already, keeps
// its start for the regeneration job and makes the batch owe a refresh of no sign yet
// (so that the close hands it to the job). The job, before it regenerates, works the
// reach out under the model's read lock (`take_dictionary_edit_reach`: the comparison
// costs up to a few hundred milliseconds on a large project when groups change, which
// the window does not wait for) and adds the signs reached (keeping their marked state,
// announced) to its request, nothing when none is reached, and every sign when the
// reach cannot be bounded or holds half of the signs or more (a whole regeneration plans
// on several threads, the signs of a request on one).
//
// Locks: each call takes the model read lock for its reads, and the journal's own lock
// (a leaf under the model lock) for its few reads and writes. Main thread only.

#include <optional>
#include <vector>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/generation/dictionary_reach.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::commands {

// What the open batches' dictionary edits started from (`Model::dictionary_edits`):
// set at the open batch's first journaled edit.
struct DictionaryEditJournal {
    lib_utils::Shared<std::optional<lib_model::model::sign_messages::DictionaryEditsStart>> start;
    // The starts of closed batches whose reach the regeneration job has yet to work out.
    lib_utils::Shared<std::vector<lib_model::model::sign_messages::DictionaryEditsStart>> to_reach;
};

// Before an edit of the dictionary: whether the open batch journals it.
[[nodiscard]] bool note_dictionary_edit(const ModelHandle& model, const UserSettings& user_settings);
// Before an edit of the destination bound to `point`: whether the open batch journals it.
[[nodiscard]] bool note_target_binding_edit(const ModelHandle& model, const UserSettings& user_settings,
                                            const PathPointId& point);
// At a batch's close, before it pays what it owes (see the banner).
void owe_dictionary_edit_refreshes(const ModelHandle& model, const UserSettings& user_settings);
// On the regeneration job: the signs the closed batches' dictionary edits reach, their
// starts taken (none left: an empty list); none: every sign.
[[nodiscard]] std::optional<std::vector<SignKey>> take_dictionary_edit_reach(const ModelHandle& model);

}  // namespace lib_model::commands
