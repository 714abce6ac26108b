/*
 * Reads and prints the records that capture and installation yield. A face outcome is a variant
 * whose alternatives each carry their own face, so both the face accessor and the printing visit
 * the variant instead of reading a common field. Counting goes through the summary's outcomes once
 * and changes nothing. The printing functions build nested text by calling the `debug_text`
 * overloads of the members.
 */
#include "lib_model/ordering/message_order_installation.hpp"

#include <set>

#include <fmt/format.h>

#include "lib_model/debug_text.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::message_order_migration {

const SignFaceRef& FaceMessageOrderMigrationOutcome::sign_face() const {
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the caller would get a reference to a dead temporary.
    return std::visit([](const auto& o) -> const SignFaceRef& { return o.sign_face; }, kind);
}

std::pair<std::size_t, std::size_t> MessageOrderMigrationInstallationSummary::migrated_counts_where(
    const std::function<bool(const SignKey&)>& predicate) const {
    // A set, because a sign has one outcome per face: two migrated faces of one sign give {1, 2}.
    std::set<SignKey> signs;
    std::size_t faces = 0;
    for (const FaceMessageOrderMigrationOutcome& outcome : outcomes) {
        const auto* migrated = outcome.get_if<FaceMessageOrderMigrationOutcome::Migrated>();
        // The null test comes first, so `predicate` is asked only about migrated faces.
        if (migrated == nullptr || !predicate(migrated->sign_face.sign)) continue;
        signs.insert(migrated->sign_face.sign);
        ++faces;
    }
    return {signs.size(), faces};
}

std::string debug_text(const SignMessageOrderMigrationCapture& capture) {
    using lib_model::debug::debug_text;
    // In a format string `{{` and `}}` print one brace each.
    return fmt::format("SignMessageOrderMigrationCapture {{ seed: {}, excluded_manual_order: {} }}",
                       debug_text(capture.seed), debug_text(capture.excluded_manual_order));
}

std::string debug_text(const SignFaceAutomaticMessageOrder& order) {
    using lib_model::debug::debug_text;
    return fmt::format("SignFaceAutomaticMessageOrder {{ message_keys: {}, sign_face: {} }}",
                       debug_text(order.message_keys), debug_text(order.sign_face));
}

std::string debug_text(const FaceMessageOrderMigrationOutcome& outcome) {
    using O = FaceMessageOrderMigrationOutcome;
    using lib_model::debug::debug_text;
    using sign_msg::debug_text;
    // There is no catch-all branch, so a new alternative in `Kind` stops this from compiling until
    // it has its own text.
    return std::visit(
        lib_utils::overloaded{
            [](const O::Migrated& o) {
                return fmt::format("Migrated {{ constraint_count: {}, sign_face: {} }}", o.constraint_count,
                                   debug_text(o.sign_face));
            },
            [](const O::NoConstraints& o) {
                return fmt::format("NoConstraints {{ sign_face: {} }}", debug_text(o.sign_face));
            },
            [](const O::Unreconcilable& o) {
                return fmt::format("Unreconcilable {{ constraint_count: {}, sign_face: {} }}", o.constraint_count,
                                   debug_text(o.sign_face));
            },
            [](const O::Suspended& o) {
                return fmt::format("Suspended {{ diagnostics: {}, sign_face: {} }}", debug_text(o.diagnostics),
                                   debug_text(o.sign_face));
            },
        },
        outcome.kind);
}

std::string debug_text(const MessageOrderMigrationInstallationSummary& summary) {
    using lib_model::debug::debug_text;
    using message_sorting::debug_text;
    return fmt::format(
        "MessageOrderMigrationInstallationSummary {{ before_snapshots: {}, after_snapshots: {}, outcomes: {}, "
        "unseeded_signs: {} }}",
        debug_text(summary.before_snapshots), debug_text(summary.after_snapshots), debug_text(summary.outcomes),
        debug_text(summary.unseeded_signs));
}

}  // namespace lib_model::message_order_migration
