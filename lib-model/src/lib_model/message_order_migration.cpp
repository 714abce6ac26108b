/*
 * Builds, reads, writes and prints the state of a message order migration, held per sign and per
 * face around a seed of source sequences. Stored JSON is first read into raw mirror structs that
 * accept any combination of fields, then passed through the same factories that code uses, so both
 * routes obey the same rules. Those rules drop sequences too short to express an order, drop seeds
 * left empty, and keep a face from holding a seed and a diagnostic together. The writers store the
 * fields as they stand.
 */
#include "lib_model/message_order_migration.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "lib_model/debug_text.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::message_order_migration {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_model::debug::debug_text;

namespace {

// Indexed by the enumerator's value, both in debug_text and in the JSON helpers. A new diagnostic
// needs its name at the matching position, and changing a name stops files that contain it from
// being read.
constexpr std::array<std::string_view, 1> kDiagnosticNames{"ConstraintsCouldNotBeReconciled"};

// The mirrors the stored forms are read through before they are normalised.
struct RawMessageOrderMigrationSeed {
    // May still hold sequences of fewer than two entries; normalized() removes them.
    std::vector<std::vector<MessageOrderIdentity>> source_sequences;
};
// Can hold combinations the real state rules out, such as a pending seed with
// regeneration_unresolved false.
struct RawSignMessageOrderMigrationState {
    bool regeneration_unresolved = false;
    std::optional<RawMessageOrderMigrationSeed> pending_seed;
};
// Can hold a seed and a diagnostic at once; from_json below decides which of them is kept.
struct RawFaceMessageOrderMigrationState {
    std::optional<RawMessageOrderMigrationSeed> suspended_seed;
    std::optional<MessageOrderMigrationTerminalDiagnostic> terminal_diagnostic;
};

constexpr stored::Record kRawSeed{"RawMessageOrderMigrationSeed", [](auto& f, auto& r) {
    f("source_sequences", r.source_sequences, stored::kDefault);
}};
constexpr stored::Record kRawSignState{"RawSignMessageOrderMigrationState", [](auto& f, auto& r) {
    f("regeneration_unresolved", r.regeneration_unresolved, stored::kDefault);
    f("pending_seed", r.pending_seed, stored::kDefault);
}};
constexpr stored::Record kRawFaceState{"RawFaceMessageOrderMigrationState", [](auto& f, auto& r) {
    f("suspended_seed", r.suspended_seed, stored::kDefault);
    f("terminal_diagnostic", r.terminal_diagnostic, stored::kDefault);
}};

// Lets the record reader handle the raw seeds nested in the sign and face records; the public seed
// reader uses kRawSeed directly.
json::ReadStatus from_json(const json::Value& v, RawMessageOrderMigrationSeed& out) {
    return json::read_record(v, kRawSeed, out);
}

MessageOrderMigrationSeed normalized(RawMessageOrderMigrationSeed raw) {
    return MessageOrderMigrationSeed::create(std::move(raw.source_sequences));
}

// An absent seed stays absent, but one whose sequences are all dropped comes back present and
// empty. Callers have to treat that case as no seed.
std::optional<MessageOrderMigrationSeed> normalized(std::optional<RawMessageOrderMigrationSeed> raw) {
    if (!raw) return std::nullopt;
    return normalized(std::move(*raw));
}

}  // namespace

MessageOrderMigrationSeed MessageOrderMigrationSeed::create(
    std::vector<std::vector<MessageOrderIdentity>> source_sequences) {
    MessageOrderMigrationSeed seed;
    for (auto& sequence : source_sequences) {
        // One entry alone has no order to preserve. Sequences of 3, 1 and 0 entries leave just the
        // first, and the kept ones stay in their given order.
        if (sequence.size() >= 2) seed.source_sequences.push_back(std::move(sequence));
    }
    return seed;
}

SignMessageOrderMigrationState SignMessageOrderMigrationState::create(
    bool regeneration_unresolved, std::optional<MessageOrderMigrationSeed> pending_seed) {
    // Must come before the flag is computed, or an empty seed would mark the sign as unresolved.
    if (pending_seed && pending_seed->source_sequences.empty()) pending_seed.reset();
    // A pending seed implies unresolved: false with a non-empty seed gives true, false with an
    // empty seed gives false and no seed, and true without a seed stays true. It is read before
    // the seed is moved away in the return.
    const bool unresolved = regeneration_unresolved || pending_seed.has_value();
    return {unresolved, std::move(pending_seed)};
}

// The diagnostic is left unset, and an empty seed yields the default state with neither field set.
FaceMessageOrderMigrationState FaceMessageOrderMigrationState::suspended(MessageOrderMigrationSeed seed) {
    FaceMessageOrderMigrationState state;
    if (!seed.source_sequences.empty()) state.suspended_seed = std::move(seed);
    return state;
}

// Reads into the mirror first, so a failed read leaves `out` unchanged.
json::ReadStatus from_json(const json::Value& v, MessageOrderMigrationSeed& out) {
    RawMessageOrderMigrationSeed raw;
    if (auto s = json::read_record(v, kRawSeed, raw); !s) return s;
    out = normalized(std::move(raw));
    return {};
}

void to_json(json::Writer& w, const MessageOrderMigrationSeed& seed) {
    w.begin_object();
    w.member("source_sequences", seed.source_sequences);
    w.end_object();
}

json::ReadStatus from_json(const json::Value& v, MessageOrderMigrationTerminalDiagnostic& out) {
    return json::read_unit_variant(v, kDiagnosticNames, out);
}

void to_json(json::Writer& w, MessageOrderMigrationTerminalDiagnostic diagnostic) {
    json::write_unit_variant(w, kDiagnosticNames, diagnostic);
}

json::ReadStatus from_json(const json::Value& v, SignMessageOrderMigrationState& out) {
    RawSignMessageOrderMigrationState raw;
    if (auto s = json::read_record(v, kRawSignState, raw); !s) return s;
    // The seed is normalised first, so one holding just short sequences arrives empty and create
    // discards it. A stored false flag beside a usable seed is corrected to true.
    out = SignMessageOrderMigrationState::create(raw.regeneration_unresolved, normalized(std::move(raw.pending_seed)));
    return {};
}

void to_json(json::Writer& w, const SignMessageOrderMigrationState& state) {
    w.begin_object();
    w.member("regeneration_unresolved", state.regeneration_unresolved);
    w.member("pending_seed", state.pending_seed);
    w.end_object();
}

json::ReadStatus from_json(const json::Value& v, FaceMessageOrderMigrationState& out) {
    RawFaceMessageOrderMigrationState raw;
    if (auto s = json::read_record(v, kRawFaceState, raw); !s) return s;
    auto seed = normalized(std::move(raw.suspended_seed));
    // A usable seed wins and the stored diagnostic is dropped. If the seed is absent or empties
    // out, for example with one sequence of a single entry, the diagnostic is kept and the seed
    // cleared, so at most one of the two is set after reading.
    if (seed && !seed->source_sequences.empty()) {
        out = FaceMessageOrderMigrationState::suspended(std::move(*seed));
    } else {
        out = FaceMessageOrderMigrationState{std::nullopt, raw.terminal_diagnostic};
    }
    return {};
}

void to_json(json::Writer& w, const FaceMessageOrderMigrationState& state) {
    w.begin_object();
    w.member("suspended_seed", state.suspended_seed);
    w.member("terminal_diagnostic", state.terminal_diagnostic);
    w.end_object();
}

std::string debug_text(const MessageOrderMigrationSeed& seed) {
    return fmt::format("MessageOrderMigrationSeed {{ source_sequences: {} }}", debug_text(seed.source_sequences));
}

std::string debug_text(MessageOrderMigrationTerminalDiagnostic diagnostic) {
    // The cast value must lie within kDiagnosticNames, as the index is not checked.
    return std::string(kDiagnosticNames[static_cast<std::size_t>(diagnostic)]);
}

std::string debug_text(const SignMessageOrderMigrationState& state) {
    return fmt::format("SignMessageOrderMigrationState {{ regeneration_unresolved: {}, pending_seed: {} }}",
                       debug_text(state.regeneration_unresolved), debug_text(state.pending_seed));
}

std::string debug_text(const FaceMessageOrderMigrationState& state) {
    return fmt::format("FaceMessageOrderMigrationState {{ suspended_seed: {}, terminal_diagnostic: {} }}",
                       debug_text(state.suspended_seed), debug_text(state.terminal_diagnostic));
}

}  // namespace lib_model::message_order_migration
