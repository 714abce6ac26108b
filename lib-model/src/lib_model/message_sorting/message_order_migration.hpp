#pragma once
// The migration state of manual message orders: the records every `Sign` and every
// `SignFace` carry so that a manual order outlives regeneration and sign-type changes.
//
// - `MessageOrderMigrationSeed`: former manual orders, each sequence at least two
//   identities long (`create` drops shorter ones).
// - `SignMessageOrderMigrationState` {regeneration_unresolved, pending_seed}: a pending
//   seed implies `regeneration_unresolved`; `create` normalises (an empty seed becomes
//   none; the flag is set when a seed remains). Default: false, none.
// - `FaceMessageOrderMigrationState` {suspended_seed, terminal_diagnostic}: at most one
//   of the two; `suspended(seed)` holds the seed (none when empty) and no diagnostic.
//   Default: neither.
// - `MessageOrderMigrationTerminalDiagnostic`: `ConstraintsCouldNotBeReconciled`.
// - `without_identity(identity)` on a seed or a state removes the identities equal to
//   `identity` from every sequence (sequences left shorter than two go; a seed left
//   without sequences becomes none). A sign state keeps its flag; a face state with a
//   suspended seed loses its terminal diagnostic, one without a seed stays as it is.
//
// Migration links old and new messages by correspondence: two identities of the same
// kind whose covered lists share a target point (routed kinds; an empty list
// corresponds to nothing), or whose one id is equal (IdAuto, Manual). A seed resolves
// against a face's new messages (`resolve_message_order_migration`, targets in the
// face's automatic order): for each sequence, every target gets the range of sequence
// positions it corresponds to, and two targets whose ranges do not overlap are ordered
// as their ranges are. No constraint at all gives `NoConstraints`; otherwise the
// targets are merged in a topological order that always takes the free target earliest
// in automatic order (`Resolved`, with the number of distinct constraints), or the
// constraints hold a cycle (`Unreconcilable`).
//
// Stored forms (members in this order, every member written):
//   sign state: {"regeneration_unresolved": bool, "pending_seed": seed or null}
//   face state: {"suspended_seed": seed or null, "terminal_diagnostic":
//                "ConstraintsCouldNotBeReconciled" or null}
//   seed:       {"source_sequences": [[identity, ...], ...]}
// Reading errors name the records `RawSignMessageOrderMigrationState`,
// `RawFaceMessageOrderMigrationState` and `RawMessageOrderMigrationSeed`. Every member
// may be missing (false / null / empty), unknown members are skipped, the array of the
// values is accepted (trailing values may be left off), and the result is normalised:
// seeds through `MessageOrderMigrationSeed::create`, the sign state through
// `SignMessageOrderMigrationState::create`, a face state with a seed through
// `FaceMessageOrderMigrationState::suspended` (a diagnostic read beside it is dropped).
// The diagnostic is read as its name or {"ConstraintsCouldNotBeReconciled": null}.
// Debug forms (`debug_text`): the type name and its fields in braces,
// "SignMessageOrderMigrationState { regeneration_unresolved: false, pending_seed: None }".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib_model/message_sorting/message_order_identity.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::message_order_migration {

using message_sorting::MessageOrderIdentity;
using message_sorting::MessageOrderIdentityEntry;

struct MessageOrderMigrationSeed {
    std::vector<std::vector<MessageOrderIdentity>> source_sequences;

    // Keeps the sequences of two or more identities, in their order.
    static MessageOrderMigrationSeed create(std::vector<std::vector<MessageOrderIdentity>> source_sequences);

    // The seed with every identity equal to `identity` removed; none when no sequence of
    // two or more identities remains.
    std::optional<MessageOrderMigrationSeed> without_identity(const MessageOrderIdentity& identity) const;

    bool operator==(const MessageOrderMigrationSeed&) const = default;
};

enum class MessageOrderMigrationTerminalDiagnostic : std::uint8_t { ConstraintsCouldNotBeReconciled };

struct SignMessageOrderMigrationState {
    bool regeneration_unresolved = false;
    std::optional<MessageOrderMigrationSeed> pending_seed;

    // A seed without sequences becomes none; the flag is `regeneration_unresolved` or
    // (a seed remains). Never fails.
    static SignMessageOrderMigrationState create(bool regeneration_unresolved,
                                                 std::optional<MessageOrderMigrationSeed> pending_seed);

    // The pending seed without `identity`; the flag stays. Unchanged without a seed.
    SignMessageOrderMigrationState without_identity(const MessageOrderIdentity& identity) const;

    bool operator==(const SignMessageOrderMigrationState&) const = default;
};

struct FaceMessageOrderMigrationState {
    std::optional<MessageOrderMigrationSeed> suspended_seed;
    std::optional<MessageOrderMigrationTerminalDiagnostic> terminal_diagnostic;

    // Suspended seed = `seed` (none when it has no sequences), no terminal diagnostic.
    static FaceMessageOrderMigrationState suspended(MessageOrderMigrationSeed seed);

    // The suspended seed without `identity` and no terminal diagnostic; unchanged (a
    // terminal diagnostic included) without a suspended seed.
    FaceMessageOrderMigrationState without_identity(const MessageOrderIdentity& identity) const;

    bool operator==(const FaceMessageOrderMigrationState&) const = default;
};

// The result of resolving one seed against the messages of one face.
struct MessageOrderMigrationResolution {
    // The seed orders no two of the face's messages.
    struct NoConstraints {
        bool operator==(const NoConstraints&) const = default;
    };
    // Every message of the face, in the merged order.
    struct Resolved {
        std::vector<MessageOrderIdentity> order;
        std::uint64_t constraint_count = 0;
        bool operator==(const Resolved&) const = default;
    };
    // The constraints contain a cycle.
    struct Unreconcilable {
        std::uint64_t constraint_count = 0;
        bool operator==(const Unreconcilable&) const = default;
    };
    using Kind = std::variant<NoConstraints, Resolved, Unreconcilable>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const MessageOrderMigrationResolution&) const = default;
};

// Whether two identities correspond (see the banner).
bool identities_correspond(const MessageOrderIdentity& a, const MessageOrderIdentity& b);

// The first and last (0-based, inclusive) positions of `sequence` whose identities
// correspond to `identity`; none when none does.
std::optional<std::pair<std::size_t, std::size_t>> correspondence_position_range(
    std::span<const MessageOrderIdentity> sequence, const MessageOrderIdentity& identity);

// Resolves the seed's sequences against a face's messages given in automatic order.
// Never fails. Sequences shorter than two identities are ignored.
MessageOrderMigrationResolution resolve_message_order_migration(
    std::span<const std::vector<MessageOrderIdentity>> source_sequences,
    std::span<const MessageOrderIdentityEntry> targets);

// Logs (warning, target "lib_model::message_order_migration") that the manual orders of
// `count` signs were left out at a sign-type change; nothing for 0.
void warn_excluded_message_order_migration(std::size_t count);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MessageOrderMigrationSeed& out);
void to_json(lib_utils::json::Writer& w, const MessageOrderMigrationSeed& seed);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v,
                                        MessageOrderMigrationTerminalDiagnostic& out);
void to_json(lib_utils::json::Writer& w, MessageOrderMigrationTerminalDiagnostic diagnostic);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMessageOrderMigrationState& out);
void to_json(lib_utils::json::Writer& w, const SignMessageOrderMigrationState& state);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, FaceMessageOrderMigrationState& out);
void to_json(lib_utils::json::Writer& w, const FaceMessageOrderMigrationState& state);

std::string debug_text(const MessageOrderMigrationSeed& seed);
std::string debug_text(MessageOrderMigrationTerminalDiagnostic diagnostic);
std::string debug_text(const SignMessageOrderMigrationState& state);
std::string debug_text(const FaceMessageOrderMigrationState& state);
std::string debug_text(const MessageOrderMigrationResolution& resolution);

}  // namespace lib_model::message_order_migration
