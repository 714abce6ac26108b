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

constexpr std::array<std::string_view, 4> kKindNames{"DirAuto", "NavAuto", "IdAuto", "Manual"};

}  // namespace

FaceMessageOrderIdentityValidation SignMsgMap::visible_message_order_identity_validation(
    const SignFaceRef& face) const {
    return message_order_identity_validation_where(face, [](const SignMsgType& m) { return m.marked(); });
}

FaceMessageOrderIdentityValidation SignMsgMap::message_order_identity_validation_where(
    const SignFaceRef& face, const std::function<bool(const SignMsgType&)>& predicate) const {
    using Diagnostic = MessageOrderIdentityDiagnostic;
    FaceMessageOrderIdentityValidation result;
    // The face's messages come in ascending key order, so both lists are built sorted.
    for (const Entry& entry : entries_for_face(face)) {
        if (!predicate(*entry.message)) continue;
        auto identity = entry.message->message_order_identity(entry.key);
        if (identity) {
            result.entries.push_back({std::move(*identity), entry.key});
        } else {
            result.diagnostics.push_back(
                Diagnostic{Diagnostic::IdentityUnavailable{entry.key, sign_msg_kind(*entry.message), identity.error()}});
        }
    }
    // Shared identities: the entries by identity (a stable sort keeps the keys ascending
    // within each identity), then one collision per run of two or more.
    std::vector<const MessageOrderIdentityEntry*> by_identity;
    by_identity.reserve(result.entries.size());
    for (const MessageOrderIdentityEntry& e : result.entries) by_identity.push_back(&e);
    std::stable_sort(by_identity.begin(), by_identity.end(),
                     [](const auto* a, const auto* b) { return a->identity < b->identity; });
    for (std::size_t i = 0; i < by_identity.size();) {
        std::size_t end = i + 1;
        while (end < by_identity.size() && by_identity[end]->identity == by_identity[i]->identity) ++end;
        if (end - i >= 2) {
            Diagnostic::IdentityCollision collision{by_identity[i]->identity, {}};
            for (std::size_t k = i; k < end; ++k) collision.sign_msg_keys.push_back(by_identity[k]->sign_msg_key);
            result.diagnostics.push_back(Diagnostic{std::move(collision)});
        }
        i = end;
    }
    return result;
}

std::string debug_text(SignMsgKind kind) { return std::string(kKindNames[static_cast<std::size_t>(kind)]); }

std::string debug_text(const MessageOrderIdentityDiagnostic& diagnostic) {
    using D = MessageOrderIdentityDiagnostic;
    using lib_model::debug::debug_text;
    using message_sorting::debug_text;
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
