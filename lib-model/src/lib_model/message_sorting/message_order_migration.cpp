/*
 * Normalises, reads, writes and prints the migration records of signs and faces. Each record
 * reader fills a local value through a field table and assigns to the caller's object only after
 * the whole read succeeded, so a failed read leaves that object as it was. Seeds nested in a state
 * pass through their own reader first, and the state is then built by its factory or, for a face
 * without a usable seed, from its diagnostic alone. The same field tables drive writing and the
 * debug forms, so a field added to a table shows up in all three.
 */
#include "lib_model/message_sorting/message_order_migration.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::message_order_migration {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// A name's position is the numeric value of its enumerator: `debug_text` indexes the array with
// the enum value, so new names must follow the order of the enum.
constexpr std::array<std::string_view, 1> kDiagnosticNames{"ConstraintsCouldNotBeReconciled"};

// The records are read under the names of their reading mirrors (the names reading
// errors show) and normalised afterwards; their debug forms show the types' own names.
constexpr stored::Record kSeed{"RawMessageOrderMigrationSeed", [](auto& f, auto& r) {
    f("source_sequences", r.source_sequences, stored::kDefault);
}};
constexpr stored::Record kSignState{"RawSignMessageOrderMigrationState", [](auto& f, auto& r) {
    f("regeneration_unresolved", r.regeneration_unresolved, stored::kDefault);
    f("pending_seed", r.pending_seed, stored::kDefault);
}};
constexpr stored::Record kFaceState{"RawFaceMessageOrderMigrationState", [](auto& f, auto& r) {
    f("suspended_seed", r.suspended_seed, stored::kDefault);
    f("terminal_diagnostic", r.terminal_diagnostic, stored::kDefault);
}};

}  // namespace

// A sequence of one identity says nothing about order, so only longer ones are moved over. Lengths
// 3, 1, 0, 2 leave the sequences of length 3 and 2, in that order; repeated identities inside a
// sequence are not removed.
MessageOrderMigrationSeed MessageOrderMigrationSeed::create(
    std::vector<std::vector<MessageOrderIdentity>> source_sequences) {
    MessageOrderMigrationSeed seed;
    for (auto& sequence : source_sequences) {
        if (sequence.size() >= 2) seed.source_sequences.push_back(std::move(sequence));
    }
    return seed;
}

SignMessageOrderMigrationState SignMessageOrderMigrationState::create(
    bool regeneration_unresolved, std::optional<MessageOrderMigrationSeed> pending_seed) {
    // This has to come before the flag is computed. Otherwise a seed without sequences would still
    // count as pending and mark the sign unresolved: `create(false, empty seed)` must give false
    // and none.
    if (pending_seed && pending_seed->source_sequences.empty()) pending_seed.reset();
    const bool unresolved = regeneration_unresolved || pending_seed.has_value();
    return {unresolved, std::move(pending_seed)};
}

FaceMessageOrderMigrationState FaceMessageOrderMigrationState::suspended(MessageOrderMigrationSeed seed) {
    FaceMessageOrderMigrationState state;
    // The diagnostic is left at its default of none on both paths, so an empty seed yields the
    // default state.
    if (!seed.source_sequences.empty()) state.suspended_seed = std::move(seed);
    return state;
}

json::ReadStatus from_json(const json::Value& v, MessageOrderMigrationSeed& out) {
    MessageOrderMigrationSeed read;
    if (auto s = json::read_record(v, kSeed, read); !s) return s;
    out = MessageOrderMigrationSeed::create(std::move(read.source_sequences));
    return {};
}

void to_json(json::Writer& w, const MessageOrderMigrationSeed& seed) { json::write_record(w, kSeed, seed); }

json::ReadStatus from_json(const json::Value& v, MessageOrderMigrationTerminalDiagnostic& out) {
    return json::read_unit_variant(v, kDiagnosticNames, out);
}

void to_json(json::Writer& w, MessageOrderMigrationTerminalDiagnostic diagnostic) {
    json::write_unit_variant(w, kDiagnosticNames, diagnostic);
}

// Seeds read here are normalised already (by their own reader).
json::ReadStatus from_json(const json::Value& v, SignMessageOrderMigrationState& out) {
    SignMessageOrderMigrationState read;
    if (auto s = json::read_record(v, kSignState, read); !s) return s;
    // The stored flag can be overruled here: false beside a seed that still has a sequence reads
    // as true, while true without a seed stays true.
    out = SignMessageOrderMigrationState::create(read.regeneration_unresolved, std::move(read.pending_seed));
    return {};
}

void to_json(json::Writer& w, const SignMessageOrderMigrationState& state) {
    json::write_record(w, kSignState, state);
}

json::ReadStatus from_json(const json::Value& v, FaceMessageOrderMigrationState& out) {
    FaceMessageOrderMigrationState read;
    if (auto s = json::read_record(v, kFaceState, read); !s) return s;
    // A seed can be present and yet empty, because its own reader has already dropped short
    // sequences. A stored seed whose only sequence has one identity therefore counts as no seed,
    // and the diagnostic stored beside it is kept.
    if (read.suspended_seed && !read.suspended_seed->source_sequences.empty()) {
        out = FaceMessageOrderMigrationState::suspended(std::move(*read.suspended_seed));
    } else {
        out = FaceMessageOrderMigrationState{std::nullopt, read.terminal_diagnostic};
    }
    return {};
}

void to_json(json::Writer& w, const FaceMessageOrderMigrationState& state) {
    json::write_record(w, kFaceState, state);
}

std::string debug_text(const MessageOrderMigrationSeed& seed) {
    return stored::debug_record("MessageOrderMigrationSeed", kSeed, seed);
}

std::string debug_text(MessageOrderMigrationTerminalDiagnostic diagnostic) {
    // Indexes the name table directly, so the value has to be a declared enumerator.
    return std::string(kDiagnosticNames[static_cast<std::size_t>(diagnostic)]);
}

std::string debug_text(const SignMessageOrderMigrationState& state) {
    return stored::debug_record("SignMessageOrderMigrationState", kSignState, state);
}

std::string debug_text(const FaceMessageOrderMigrationState& state) {
    return stored::debug_record("FaceMessageOrderMigrationState", kFaceState, state);
}

}  // namespace lib_model::message_order_migration
