/*
 * Finds which messages of a face have no order identity and which share one. The `SignMsgMap`
 * methods filter the face's entries, obtain each identity and pass the results on as
 * `MessageIdentityRef`s; the free functions copy out the entries and build the diagnostics. The
 * references hold bare pointers to identities owned by the caller, which must outlive their use.
 * Nothing here sorts by key, so the ascending key order of the results rests on the order of the
 * input.
 */
#include "lib_model/sign_msg/order_identity_validation.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "lib_model/debug_text.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::sign_msg {

namespace {

// Indexed by the enumerator's value, which `sign_msg_kind` takes straight from the variant index
// of the message. These names, `SignMsgKind` and the order of the variant's alternatives therefore
// have to change together.
constexpr std::array<std::string_view, 4> kKindNames{"DirAuto", "NavAuto", "IdAuto", "Manual"};

}  // namespace

FaceMessageOrderIdentityValidation SignMsgMap::visible_message_order_identity_validation(
    const SignFaceRef& face) const {
    return message_order_identity_validation_where(face, [](const SignMsgType& m) { return m.marked(); });
}

FaceMessageOrderIdentityValidation SignMsgMap::message_order_identity_validation_where(
    const SignFaceRef& face, const std::function<bool(const SignMsgType&)>& predicate) const {
    const auto entries = entries_for_face(face);
    std::vector<MessageOrderIdentity> identities;  // kept alive for the references
    // The capacity is a matter of correctness here: `considered` keeps pointers into this vector,
    // and a reallocation would leave them dangling. Each entry adds at most one identity, so room
    // for all entries is enough.
    identities.reserve(entries.size());
    std::vector<MessageIdentityRef> considered;
    considered.reserve(entries.size());
    for (const Entry& entry : entries) {
        // A rejected message is dropped before its identity is asked for, so it yields neither an
        // entry nor a diagnostic.
        if (!predicate(*entry.message)) continue;
        auto identity = entry.message->message_order_identity(entry.key);
        // The issue set here is a placeholder: it is overwritten below when there is no identity,
        // and not read by the check when there is one.
        MessageIdentityRef ref{entry.key, sign_msg_kind(*entry.message), nullptr,
                               MessageOrderIdentityIssue::MissingOrderProvenance};
        if (identity) {
            identities.push_back(std::move(*identity));
            ref.identity = &identities.back();
        } else {
            ref.issue = identity.error();
        }
        considered.push_back(ref);
    }
    return message_order_identity_validation(considered);
}

FaceMessageOrderIdentityValidation message_order_identity_validation(std::span<const MessageIdentityRef> messages) {
    FaceMessageOrderIdentityValidation result;
    for (const MessageIdentityRef& m : messages) {
        if (m.identity != nullptr) result.entries.push_back({*m.identity, m.key});
    }
    std::vector<const MessageIdentityRef*> by_identity;
    // `by_identity` is only working space in this call and is dropped on return; the diagnostics
    // hold copies of the keys and identities, not pointers.
    result.diagnostics = message_order_identity_diagnostics(messages, by_identity);
    return result;
}

// Splits the messages into diagnostics for those without an identity and pointers to the rest,
// sorts the pointers, then reports runs of equal neighbours. `by_identity` is cleared first, so
// one vector can serve several calls and keep its capacity. Its pointers lead into `messages` and
// are good only while that storage lives.
std::vector<MessageOrderIdentityDiagnostic> message_order_identity_diagnostics(
    std::span<const MessageIdentityRef> messages, std::vector<const MessageIdentityRef*>& by_identity) {
    using Diagnostic = MessageOrderIdentityDiagnostic;
    std::vector<Diagnostic> diagnostics;
    // Room for every unavailable identity at once (a diagnostic is large to move).
    const auto unavailable = std::ranges::count(messages, nullptr, &MessageIdentityRef::identity);
    if (unavailable > 0) diagnostics.reserve(static_cast<std::size_t>(unavailable));
    // The messages come in ascending key order, so the unavailable ones are listed sorted.
    by_identity.clear();
    by_identity.reserve(messages.size());
    for (const MessageIdentityRef& m : messages) {
        if (m.identity != nullptr) {
            by_identity.push_back(&m);
        } else {
            diagnostics.push_back(Diagnostic{Diagnostic::IdentityUnavailable{m.key, m.kind, m.issue}});
        }
    }
    // Shared identities: a stable sort by identity keeps the keys ascending within each
    // identity; one collision per run of two or more.
    // (Insertion for the few messages of a usual face, with no buffer to allocate; both
    // give the one stable order.)
    const auto before = [](const MessageIdentityRef* a, const MessageIdentityRef* b) { return *a->identity < *b->identity; };
    constexpr std::size_t kInsertionSortedIdentities = 16;
    if (by_identity.size() > kInsertionSortedIdentities) {
        std::stable_sort(by_identity.begin(), by_identity.end(), before);
    } else {
        for (std::size_t i = 1; i < by_identity.size(); ++i) {
            const MessageIdentityRef* const moving = by_identity[i];
            std::size_t at = i;
            // The strict comparison stops at an equal identity, so a message does not overtake an
            // earlier one that shares its identity. With identities B, A, B under keys 1, 2, 3, A
            // moves to the front and the last B stays put, which gives keys 2, 1, 3.
            for (; at > 0 && before(moving, by_identity[at - 1]); --at) by_identity[at] = by_identity[at - 1];
            by_identity[at] = moving;
        }
    }
    // Each pass takes the run from `i` up to `end` and then jumps past it. For identities A, B, B
    // under keys 2, 1, 3, the first pass ends at 1 and reports nothing; the second covers 1 to 3
    // and reports keys 1 and 3 as one collision.
    for (std::size_t i = 0; i < by_identity.size();) {
        std::size_t end = i + 1;
        while (end < by_identity.size() && *by_identity[end]->identity == *by_identity[i]->identity) ++end;
        if (end - i >= 2) {
            Diagnostic::IdentityCollision collision{*by_identity[i]->identity, {}};
            for (std::size_t k = i; k < end; ++k) collision.sign_msg_keys.push_back(by_identity[k]->key);
            diagnostics.push_back(Diagnostic{std::move(collision)});
        }
        i = end;
    }
    return diagnostics;
}

std::string debug_text(SignMsgKind kind) { return std::string(kKindNames[static_cast<std::size_t>(kind)]); }

std::string debug_text(const MessageOrderIdentityDiagnostic& diagnostic) {
    using D = MessageOrderIdentityDiagnostic;
    using lib_model::debug::debug_text;
    using message_sorting::debug_text;
    // The using-declarations above hide this namespace's own `debug_text` from plain name lookup;
    // the overload for `SignMsgKind` is still found through its argument's namespace.
    return std::visit(lib_utils::overloaded{
                          [](const D::IdentityCollision& c) {
                              return fmt::format("IdentityCollision {{ identity: {}, sign_msg_keys: {} }}",
                                                 debug_text(c.identity), debug_text(c.sign_msg_keys));
                          },
                          [](const D::IdentityUnavailable& u) {
                              return fmt::format("IdentityUnavailable {{ sign_msg_key: {}, kind: {}, issue: {} }}",
                                                 debug_text(u.sign_msg_key), debug_text(u.kind), debug_text(u.issue));
                          },
                      },
                      diagnostic.kind);
}

std::string debug_text(const FaceMessageOrderIdentityValidation& validation) {
    using lib_model::debug::debug_text;
    using message_sorting::debug_text;
    return fmt::format("FaceMessageOrderIdentityValidation {{ entries: {}, diagnostics: {} }}",
                       debug_text(validation.entries), debug_text(validation.diagnostics));
}

}  // namespace lib_model::sign_msg
