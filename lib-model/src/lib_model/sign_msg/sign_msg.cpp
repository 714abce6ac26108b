/*
 * Reads, writes and prints sign messages, and answers which of them are marked and what identity
 * orders them. One field table per record kind drives the JSON reader, the JSON writer and the
 * debug text of that kind, so a change to a table reaches all three. The tagged value adds a name
 * on top: its functions pick the name or the record type by variant index, then hand over to the
 * functions of the record held. The questions about a message are answered by visiting the
 * variant, with a manual message mostly treated apart from the automatic ones.
 */
#include "lib_model/sign_msg/sign_msg.hpp"

#include <array>
#include <string_view>

#include <fmt/core.h>

#include "lib_model/sign_msg/route_path_form.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::sign_msg {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// Indexed by `SignMsgType::kind.index()` and by the index that `read_variant` returns, so the
// order must match the alternatives of `Kind` and the cases in `from_json`. The names are part of
// the stored form: changing one makes existing files unreadable under the old name.
constexpr std::array<std::string_view, 4> kMessageNames{"DirAuto", "NavAuto", "IdAuto", "Manual"};

// The lambda takes the message as `auto&` so that the same list binds to a mutable record when
// reading and to a const one when writing or printing. The strings are the stored names, which
// need not match the members: `target_point` goes under "tp_idx".
constexpr stored::Record kDirAuto{"SignMsgDirAuto", [](auto& f, auto& m) {
    f("sfk", m.sfk);
    f("tp_idx", m.target_point);
    f("distance", m.distance);
    f("path", m.path);
    f("direction", m.direction);
    f("destination_display_ref", m.destination_display_ref);
    f("selected", m.selected);
    f("auto_selected", m.auto_selected);
    f("manual_selected_override", m.manual_selected_override);
    f("linked_override_active", m.linked_override_active, stored::kDefault);
    f("order_provenance", m.order_provenance, stored::kOmitEmpty);
}};

constexpr stored::Record kNavAuto{"SignMsgNavAuto", [](auto& f, auto& m) {
    f("sfk", m.sfk);
    f("tp_idx", m.target_point);
    f("distance", m.distance);
    f("destination_display_ref", m.destination_display_ref);
    f("selected", m.selected);
    f("auto_selected", m.auto_selected);
    f("manual_selected_override", m.manual_selected_override);
    f("linked_override_active", m.linked_override_active, stored::kDefault);
    f("order_provenance", m.order_provenance, stored::kOmitEmpty);
}};

// No provenance is listed here, since `message_order_identity` builds this kind's identity from
// `target_point` alone.
constexpr stored::Record kIdAuto{"SignMsgIdAuto", [](auto& f, auto& m) {
    f("sfk", m.sfk);
    f("tp_idx", m.target_point);
    f("selected", m.selected);
    f("auto_selected", m.auto_selected);
    f("manual_selected_override", m.manual_selected_override);
    f("linked_override_active", m.linked_override_active, stored::kDefault);
}};

constexpr stored::Record kManual{"SignMsgManual", [](auto& f, auto& m) {
    f("sfk", m.sfk);
    f("source", m.source, stored::kOmitEmpty);
    // Since this text is read but not written, a message that had one no longer compares equal to
    // itself after being saved and loaded again: `legacy_text` comes back absent.
    f("text", m.legacy_text, stored::kLegacy.shown_as("legacy_text"));
    f("tp_idx", m.target_point, stored::kOmitEmpty);
    f("distance", m.distance, stored::kDefault);
    f("direction", m.direction);
    f("selected", m.selected);
}};

// Only for the debug form: the state is never stored.
constexpr stored::Record kVisibilityState{"SignMsgVisibilityState", [](auto& f, auto& s) {
    f("marked", s.marked);
    f("manual_override", s.manual_override);
    f("linked_override_active", s.linked_override_active);
}};

// The identity of a routed message from its provenance.
std::expected<MessageOrderIdentity, MessageOrderIdentityIssue> routed_identity(
    const std::optional<RoutedMessageOrderProvenance>& provenance,
    MessageOrderIdentity (*make)(std::vector<PathPointId>)) {
    // This test must come first, because the next one dereferences the provenance.
    if (!provenance) return std::unexpected(MessageOrderIdentityIssue::MissingOrderProvenance);
    if (provenance->covered_target_point_ids.empty()) {
        return std::unexpected(MessageOrderIdentityIssue::EmptyCoveredTargets);
    }
    // `make` takes its vector by value and the provenance is const, so the identity gets its own
    // copy of the ids and the message keeps its list.
    return make(provenance->covered_target_point_ids);
}

}  // namespace

lib_i18n::MessageId message_id(MessageOrderIdentityIssue issue) {
    switch (issue) {
        case MessageOrderIdentityIssue::MissingOrderProvenance: return "inspector-order-missing";
        case MessageOrderIdentityIssue::EmptyCoveredTargets: return "inspector-order-empty-targets";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out an enumerator without a case.
    return "inspector-order-missing";
}

// The lambda's explicit reference return type matters: without it the face would be returned by
// copy and the result would dangle. The reference points into the record held, so it must not be
// used after `kind` is given another record.
const SignFaceRef& SignMsgType::sfk() const {
    return std::visit([](const auto& record) -> const SignFaceRef& { return record.sfk; }, kind);
}

SignMsgVisibilityState SignMsgType::visibility_state() const {
    return std::visit(lib_utils::overloaded{
                          [](const SignMsgManual& m) { return SignMsgVisibilityState{m.selected, std::nullopt, false}; },
                          [](const auto& automatic) {
                              // `selected` is taken as it stands and the override is only reported
                              // beside it: selected false with an override of true still gives
                              // marked false. Whoever sets an override must therefore set
                              // `selected` too.
                              return SignMsgVisibilityState{automatic.selected, automatic.manual_selected_override,
                                                            automatic.linked_override_active};
                          },
                      },
                      kind);
}

std::optional<SignMsgVisibilityState> SignMsgType::automatic_visibility_state() const {
    return std::visit(lib_utils::overloaded{
                          [](const SignMsgManual&) -> std::optional<SignMsgVisibilityState> { return std::nullopt; },
                          [](const auto& automatic) -> std::optional<SignMsgVisibilityState> {
                              // `value_or` falls back only when nothing was recorded, so a
                              // recorded false counts: auto_selected false with selected true
                              // gives false, while auto_selected absent with selected true gives
                              // true.
                              return SignMsgVisibilityState{automatic.auto_selected.value_or(automatic.selected),
                                                            std::nullopt, false};
                          },
                      },
                      kind);
}

// Only the manual branch uses `key`. The branches must share one return type for `std::visit`,
// which is why the last two spell it out: their factories return a bare identity, not an expected.
std::expected<MessageOrderIdentity, MessageOrderIdentityIssue> SignMsgType::message_order_identity(
    SignMsgKey key) const {
    return std::visit(
        lib_utils::overloaded{
            [](const SignMsgDirAuto& d) {
                return routed_identity(d.order_provenance, &MessageOrderIdentity::dir_auto);
            },
            [](const SignMsgNavAuto& n) {
                return routed_identity(n.order_provenance, &MessageOrderIdentity::nav_auto);
            },
            [](const SignMsgIdAuto& i) -> std::expected<MessageOrderIdentity, MessageOrderIdentityIssue> {
                return MessageOrderIdentity::id_auto(i.target_point);
            },
            [key](const SignMsgManual&) -> std::expected<MessageOrderIdentity, MessageOrderIdentityIssue> {
                return MessageOrderIdentity::manual(key);
            },
        },
        kind);
}

json::ReadStatus from_json(const json::Value& v, SignMsgDirAuto& out) { return json::read_record(v, kDirAuto, out); }
void to_json(json::Writer& w, const SignMsgDirAuto& message) { json::write_record(w, kDirAuto, message); }

json::ReadStatus from_json(const json::Value& v, SignMsgNavAuto& out) { return json::read_record(v, kNavAuto, out); }
void to_json(json::Writer& w, const SignMsgNavAuto& message) { json::write_record(w, kNavAuto, message); }

json::ReadStatus from_json(const json::Value& v, SignMsgIdAuto& out) { return json::read_record(v, kIdAuto, out); }
void to_json(json::Writer& w, const SignMsgIdAuto& message) { json::write_record(w, kIdAuto, message); }

json::ReadStatus from_json(const json::Value& v, SignMsgManual& out) { return json::read_record(v, kManual, out); }
void to_json(json::Writer& w, const SignMsgManual& message) { json::write_record(w, kManual, message); }

json::ReadStatus from_json(const json::Value& v, SignMsgType& out) {
    auto variant = json::read_variant(v, kMessageNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    // `message` is the result of reading a payload. `out` is assigned only once that has
    // succeeded, so a failed read leaves the caller's message as it was.
    auto take = [&out](auto message) -> json::ReadStatus {
        if (!message) return std::unexpected(std::move(message).error());
        out = SignMsgType{std::move(*message)};
        return {};
    };
    switch (variant->index) {
        case 0: return take(variant->payload_as<SignMsgDirAuto>());
        case 1: return take(variant->payload_as<SignMsgNavAuto>());
        case 2: return take(variant->payload_as<SignMsgIdAuto>());
        // Stands for index 3, Manual. A further kind needs its own case above, or its payload
        // would be read as a manual message.
        default: return take(variant->payload_as<SignMsgManual>());
    }
}

void to_json(json::Writer& w, const SignMsgType& message) {
    // Holding a `SignMsgNavAuto`, the index is 1 and the name "NavAuto", which `from_json` maps
    // back to case 1.
    const std::string_view name = kMessageNames[message.kind.index()];
    std::visit([&](const auto& record) { json::write_variant(w, name, record); }, message.kind);
}

// Uses the same table as the JSON functions, so a field added there shows up here as well.
std::string debug_text(const SignMsgDirAuto& m) { return stored::debug_record(kDirAuto, m); }

std::string debug_text(const SignMsgNavAuto& m) { return stored::debug_record(kNavAuto, m); }

std::string debug_text(const SignMsgIdAuto& m) { return stored::debug_record(kIdAuto, m); }

std::string debug_text(const SignMsgManual& m) { return stored::debug_record(kManual, m); }

std::string debug_text(const SignMsgType& message) {
    const std::string_view name = kMessageNames[message.kind.index()];
    return std::visit([&](const auto& record) { return fmt::format("{}({})", name, debug_text(record)); },
                      message.kind);
}

std::string debug_text(const SignMsgVisibilityState& state) { return stored::debug_record(kVisibilityState, state); }

// Everything except the first enumerator prints as the second, so a new issue needs its own branch
// here, and no enum switch is there to warn of it.
std::string debug_text(MessageOrderIdentityIssue issue) {
    return issue == MessageOrderIdentityIssue::MissingOrderProvenance ? "MissingOrderProvenance"
                                                                        : "EmptyCoveredTargets";
}

std::string debug_entry(SignMsgKey key, const SignMsgType& message) {
    return fmt::format("({}, {})", debug_text(key), debug_text(message));
}

}  // namespace lib_model::sign_msg
