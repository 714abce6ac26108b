#pragma once
// What capturing a sign's manual orders and installing regenerated messages yield (the
// operations: lib_model/ordering/migration.hpp).
//
// - `SignMessageOrderMigrationCapture` {seed, excluded_manual_order}: the sign's manual
//   orders as a seed (none when no sequence of two or more remains), and whether a
//   face's order was left out because its shown messages had invalid identities.
// - `SignFaceAutomaticMessageOrder` {message_keys, sign_face}: a face's shown messages
//   in automatic order over the new message map.
// - `FaceMessageOrderMigrationOutcome`: per face processed with a seed, `Migrated`
//   {constraint_count, sign_face}, `NoConstraints` {sign_face}, `Unreconcilable`
//   {constraint_count, sign_face} or `Suspended` {diagnostics, sign_face}.
// - `MessageOrderMigrationInstallationSummary`: the before and after snapshots of the
//   listed signs (ascending by key), the outcomes (by sign, then face order) and the
//   listed signs that were unresolved without a seed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/message_sorting/message_order_snapshot.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign_msg/order_identity_validation.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::message_order_migration {

using message_sorting::SignMessageOrderSnapshot;
using sign_msg::MessageOrderIdentityDiagnostic;

struct SignMessageOrderMigrationCapture {
    std::optional<MessageOrderMigrationSeed> seed;
    bool excluded_manual_order = false;

    bool operator==(const SignMessageOrderMigrationCapture&) const = default;
};

struct SignFaceAutomaticMessageOrder {
    std::vector<SignMsgKey> message_keys;
    SignFaceRef sign_face;

    bool operator==(const SignFaceAutomaticMessageOrder&) const = default;
};

struct FaceMessageOrderMigrationOutcome {
    // The face's manual order is the resolved order.
    struct Migrated {
        std::uint64_t constraint_count = 0;
        SignFaceRef sign_face;
        bool operator==(const Migrated&) const = default;
    };
    // The face follows the automatic order.
    struct NoConstraints {
        SignFaceRef sign_face;
        bool operator==(const NoConstraints&) const = default;
    };
    // The face follows the automatic order and carries the terminal diagnostic.
    struct Unreconcilable {
        std::uint64_t constraint_count = 0;
        SignFaceRef sign_face;
        bool operator==(const Unreconcilable&) const = default;
    };
    // The seed waits on the face for messages with valid identities.
    struct Suspended {
        std::vector<MessageOrderIdentityDiagnostic> diagnostics;
        SignFaceRef sign_face;
        bool operator==(const Suspended&) const = default;
    };
    using Kind = std::variant<Migrated, NoConstraints, Unreconcilable, Suspended>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    const SignFaceRef& sign_face() const;

    bool operator==(const FaceMessageOrderMigrationOutcome&) const = default;
};

struct MessageOrderMigrationInstallationSummary {
    std::vector<SignMessageOrderSnapshot> before_snapshots;
    std::vector<SignMessageOrderSnapshot> after_snapshots;
    std::vector<FaceMessageOrderMigrationOutcome> outcomes;
    std::vector<SignKey> unseeded_signs;

    // Over the `Migrated` outcomes whose sign `predicate` accepts: the number of
    // distinct signs and the number of faces.
    std::pair<std::size_t, std::size_t> migrated_counts_where(
        const std::function<bool(const SignKey&)>& predicate) const;

    bool operator==(const MessageOrderMigrationInstallationSummary&) const = default;
};

std::string debug_text(const SignMessageOrderMigrationCapture& capture);
std::string debug_text(const SignFaceAutomaticMessageOrder& order);
std::string debug_text(const FaceMessageOrderMigrationOutcome& outcome);
std::string debug_text(const MessageOrderMigrationInstallationSummary& summary);

}  // namespace lib_model::message_order_migration
