#pragma once
// Requests to regenerate sign messages, and the debouncer's regeneration state.
//
// A request names all signs or some signs (each with whether its messages keep their
// marked state) and which signs' migrations of manual message orders are announced to
// the user. Requests that arrive before the regeneration job takes them are merged into
// one pending request (`SignMsgRegenState::merge`):
// - announcements: a new `All` replaces the pending announcement; a new `Signs` sets
//   the override of each of its signs to its own choice for that sign and keeps the
//   rest (the pending default included);
// - kinds: `All` absorbs everything; two `Signs` join, a sign in both keeping its
//   marked state only when both say so.
//
// Debug form (the job's log records): "All { announcement: SignMsgRegenAnnouncement {
// default: true, overrides: {} } }", "Signs { signs: {SignKey(…): true}, announcement:
// … }".

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::debouncer {

struct SignMsgRegenAnnouncement {
    bool default_announce = false;          // for a sign without an override
    std::map<SignKey, bool> overrides;      // per sign, before the default

    // `default` false, every listed sign mapped to `announce`.
    [[nodiscard]] static SignMsgRegenAnnouncement for_signs(std::span<const SignKey> signs, bool announce);
    // Whether a migration of the sign's manual message orders is announced.
    [[nodiscard]] bool announces(const SignKey& sign) const;
    bool operator==(const SignMsgRegenAnnouncement&) const = default;
};

struct SignMsgRegenRequest {
    // Every sign, keeping marked states and manual messages.
    struct All {
        static constexpr std::string_view kName = "All";
        SignMsgRegenAnnouncement announcement;
        bool operator==(const All&) const = default;
    };
    // These signs; each one's flag says whether its messages keep their marked state.
    struct Signs {
        static constexpr std::string_view kName = "Signs";
        std::map<SignKey, bool> signs;
        SignMsgRegenAnnouncement announcement;
        bool operator==(const Signs&) const = default;
    };
    using Kind = std::variant<All, Signs>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    // With a sign: that sign keeping its marked state, announced as `announce` says;
    // without: all signs, announced by default as `announce` says.
    [[nodiscard]] static SignMsgRegenRequest from_sign_with_announcement(const std::optional<SignKey>& sign,
                                                                         bool announce);
    // The listed signs (each once) with `keep_marked_state`, announced as `announce` says.
    [[nodiscard]] static SignMsgRegenRequest from_signs_with_announcement(std::span<const SignKey> signs,
                                                                          bool keep_marked_state, bool announce);

    [[nodiscard]] const SignMsgRegenAnnouncement& announcement() const;
    [[nodiscard]] SignMsgRegenAnnouncement& announcement();
    // The one sign a `Signs` request names when it names exactly one, else none.
    [[nodiscard]] std::optional<SignKey> single_sign() const;
    bool operator==(const SignMsgRegenRequest&) const = default;
};

[[nodiscard]] std::string debug_text(const SignMsgRegenAnnouncement& announcement);
[[nodiscard]] std::string debug_text(const SignMsgRegenRequest& request);

// The merged request waiting for the job and the job's two flags.
struct SignMsgRegenState {
    std::optional<SignMsgRegenRequest> pending;
    bool scheduled = false;  // the regeneration action is queued and has not started
    bool running = false;    // a job runs and takes `pending` again when it ends
    // What the open sign-message batch owes some signs: their requests made while it is
    // open with automatic updating on, merged as `pending` is; the batch's close hands
    // it to the job (lib_model/commands/signmsg_refresh.hpp).
    std::optional<SignMsgRegenRequest> owed_by_batch;
    // Signs owed their refresh with the signs at their decision points (each keeping
    // its marked state, announced), as listed (a sign may come more than once); the
    // close joins them and the signs at their points to `owed_by_batch`.
    std::vector<SignKey> owed_with_signs_at_point;
    // The outdated flag as it was before the batch first owed a sign refresh.
    bool outdated_before_owed = false;
    // Announcements a closed batch owed together with a whole refresh it handed to the
    // job: the job makes them after the regeneration that takes `pending`, in this
    // order, as the batch made them after a refresh of its own.
    bool dictionary_changed_after = false;
    bool text_source_updated_after = false;

    // Merges `request` into `pending`; true when the caller must schedule the
    // regeneration action (then `scheduled` is set), false while one is scheduled or
    // running.
    [[nodiscard]] bool merge(SignMsgRegenRequest request);
    // What a closing batch owes, merged into `pending` as `merge` would merge `owed`
    // joined with `signs` (ascending; each keeping its marked state, announced) by
    // `merge_regen_request_for_signs`, without making that request first; the same
    // answer as `merge`.
    [[nodiscard]] bool merge_owed(std::optional<SignMsgRegenRequest> owed, std::span<const SignKey> signs);
    // Nothing owed by the open batch yet.
    [[nodiscard]] bool owes_nothing() const { return !owed_by_batch && owed_with_signs_at_point.empty(); }
    bool operator==(const SignMsgRegenState&) const = default;
};

// Merges `request` into `into` as requests waiting for the job are merged (above).
void merge_regen_request(std::optional<SignMsgRegenRequest>& into, SignMsgRegenRequest request);
// Merges the request `SignMsgRegenRequest::from_signs_with_announcement(signs,
// keep_marked_state, announce)` into `into`, without making it first when `into` holds
// one already (the open batch owes one sign at a time, and hands its signs at once).
void merge_regen_request_for_signs(std::optional<SignMsgRegenRequest>& into, std::span<const SignKey> signs,
                                   bool keep_marked_state, bool announce);

}  // namespace lib_model::debouncer
