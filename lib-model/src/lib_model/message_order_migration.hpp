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

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/message_sorting/message_order_identity.hpp"

namespace lib_model::message_order_migration {

using message_sorting::MessageOrderIdentity;

struct MessageOrderMigrationSeed {
    std::vector<std::vector<MessageOrderIdentity>> source_sequences;

    // Keeps the sequences of two or more identities, in their order.
    static MessageOrderMigrationSeed create(std::vector<std::vector<MessageOrderIdentity>> source_sequences);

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

    bool operator==(const SignMessageOrderMigrationState&) const = default;
};

struct FaceMessageOrderMigrationState {
    std::optional<MessageOrderMigrationSeed> suspended_seed;
    std::optional<MessageOrderMigrationTerminalDiagnostic> terminal_diagnostic;

    // Suspended seed = `seed` (none when it has no sequences), no terminal diagnostic.
    static FaceMessageOrderMigrationState suspended(MessageOrderMigrationSeed seed);

    bool operator==(const FaceMessageOrderMigrationState&) const = default;
};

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

}  // namespace lib_model::message_order_migration
