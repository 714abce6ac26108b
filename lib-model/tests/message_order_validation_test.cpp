// The identity check of a face's shown messages, the checks of manual and automatic
// orders, and whether a face may be reordered.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_ordering_fixture.hpp"

namespace message_order_validation_test {

using namespace ordering_fixture;
using sign_msg::MessageOrderIdentityDiagnostic;
using sign_msg::MessageOrderIdentityIssue;
using sign_msg::SignMsgKind;
using Collision = MessageOrderIdentityDiagnostic::IdentityCollision;
using Unavailable = MessageOrderIdentityDiagnostic::IdentityUnavailable;

TEST(MessageOrderValidation, IdentityCheckOfTheShownMessages) {
    Project p;
    const SignFaceRef face{p.sign(1, 2), 0};
    const PathPointId t1 = p.point(1, "One");
    const PathPointId t2 = p.point(2, "Two");
    // Keys inserted out of order: the results are ordered anyway.
    const SignMsgKey late_twin = p.dir(9, face, t1, 1.0f, Direction::Left, true, {t2, t1, t2});
    const SignMsgKey early_twin = p.dir(3, face, t1, 1.0f, Direction::Right, true, {t1, t2});
    const SignMsgKey nav_twin = p.nav(2, face, t2, 1.0f, 0.0f);
    const SignMsgKey id_msg = p.id(4, face, t2);
    const SignMsgKey id_twin = p.id(1, face, t2);
    SignMsgNavAuto bare;
    bare.sfk = face;
    bare.selected = true;
    const SignMsgKey missing = p.add(8, {bare});
    SignMsgDirAuto empty;
    empty.sfk = face;
    empty.selected = true;
    empty.order_provenance = RoutedMessageOrderProvenance::create({}, 1.0f);
    const SignMsgKey no_targets = p.add(5, {empty});
    // Ignored: hidden (even colliding or without identity) and on another face.
    p.dir(6, face, t1, 1.0f, Direction::Left, false, {t1, t2});
    SignMsgDirAuto hidden_bare;
    hidden_bare.sfk = face;
    p.add(7, {hidden_bare});
    p.id(10, {face.sign, 1}, t2);

    const auto validation = p.model.signface_visible_message_order_identity_validation(face);
    std::vector<SignMsgKey> entry_keys;
    for (const auto& e : validation.entries) entry_keys.push_back(e.sign_msg_key);
    EXPECT_EQ(entry_keys, (std::vector{id_twin, nav_twin, early_twin, id_msg, late_twin}));
    // Added one by one: GCC 12 at -O3 takes the clean-up of a braced list of these for a
    // use of unset members.
    std::vector<MessageOrderIdentityDiagnostic> expected;
    expected.push_back({Unavailable{no_targets, SignMsgKind::DirAuto, MessageOrderIdentityIssue::EmptyCoveredTargets}});
    expected.push_back({Unavailable{missing, SignMsgKind::NavAuto, MessageOrderIdentityIssue::MissingOrderProvenance}});
    // The collisions: DirAuto before IdAuto.
    expected.push_back({Collision{MessageOrderIdentity::dir_auto({t1, t2}), {early_twin, late_twin}}});
    expected.push_back({Collision{MessageOrderIdentity::id_auto(t2), {id_twin, id_msg}}});
    EXPECT_EQ(validation.diagnostics, expected);
    EXPECT_EQ(sign_msg::debug_text(expected[0]),
              "IdentityUnavailable { sign_msg_key: SignMsgKey(00000000-0000-0000-0000-000000000105), kind: DirAuto, "
              "issue: EmptyCoveredTargets }");

    // The generic form with another filter.
    const auto hidden_only = p.model.sign_messages.message_order_identity_validation_where(
        face, [](const SignMsgType& m) { return !m.marked(); });
    EXPECT_EQ(hidden_only.entries.size(), 1u);
    EXPECT_EQ(hidden_only.diagnostics.size(), 1u);
}

// Faces of a few messages and of many (two ways of sorting), with identities drawn from
// a small pool: the messages come out ordered by identity, keys ascending among equal
// identities, one collision per identity held twice or more, and the messages without
// an identity listed first in key order.
TEST(MessageOrderValidation, IdentityCheckOfFewAndManyMessages) {
    std::mt19937 random(7);
    std::vector<PathPointId> pool;
    for (int i = 0; i < 5; ++i) pool.push_back(PathPointId::new_v4());
    std::vector<MessageOrderIdentity> identities;
    for (const PathPointId& point : pool) identities.push_back(MessageOrderIdentity::id_auto(point));
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{6}, std::size_t{16}, std::size_t{17},
                                    std::size_t{40}}) {
        SCOPED_TRACE(count);
        std::vector<sign_msg::MessageIdentityRef> messages;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t drawn = random() % (identities.size() + 1);  // the last: none
            messages.push_back({msg_key(static_cast<std::uint8_t>(i + 1)), SignMsgKind::IdAuto,
                                drawn < identities.size() ? &identities[drawn] : nullptr,
                                MessageOrderIdentityIssue::MissingOrderProvenance});
        }
        std::vector<const sign_msg::MessageIdentityRef*> by_identity;
        const auto diagnostics = sign_msg::message_order_identity_diagnostics(messages, by_identity);

        std::vector<MessageOrderIdentityDiagnostic> expected;
        for (const auto& m : messages) {
            if (m.identity == nullptr) expected.push_back({Unavailable{m.key, m.kind, m.issue}});
        }
        std::vector<const sign_msg::MessageIdentityRef*> expected_order;
        std::vector<MessageOrderIdentity> sorted_pool = identities;  // drawn in no particular order
        std::ranges::sort(sorted_pool);
        for (const auto& identity : sorted_pool) {
            Collision collision{identity, {}};
            for (const auto& m : messages) {
                if (m.identity != nullptr && *m.identity == identity) {
                    expected_order.push_back(&m);
                    collision.sign_msg_keys.push_back(m.key);
                }
            }
            if (collision.sign_msg_keys.size() >= 2) expected.push_back({std::move(collision)});
        }
        EXPECT_EQ(by_identity, expected_order);
        EXPECT_EQ(diagnostics, expected);
    }
}

TEST(MessageOrderValidation, ManualOrderMustBeAPermutationOfTheShownIdentities) {
    Project p;
    const SignFaceRef face{p.sign(1, 2), 0};
    const SignMsgKey a = p.manual(1, face, std::nullopt);
    const SignMsgKey b = p.manual(2, face, std::nullopt);
    const SignMsgKey hidden = p.manual(3, face, std::nullopt, false);
    const auto A = p.identity(a);
    const auto B = p.identity(b);
    const auto H = p.identity(hidden);
    struct Case {
        std::vector<MessageOrderIdentity> order;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {{B, A}, nullptr},
        {{A, B}, nullptr},
        {{A, A}, "Manual message order contains duplicate identities"},
        {{A, B, A}, "Manual message order contains duplicate identities"},
        {{A}, "Manual message order must be a complete permutation of visible sign-face messages"},
        {{A, H}, "Manual message order must be a complete permutation of visible sign-face messages"},
        {{A, B, H}, "Manual message order must be a complete permutation of visible sign-face messages"},
    };
    for (const Case& c : cases) {
        const auto status = p.model.validate_signface_message_order_permutation(face, c.order);
        EXPECT_EQ(status ? std::string("ok") : status.error().message, c.error ? c.error : "ok");
    }
    // A face without shown messages accepts only the empty order.
    EXPECT_TRUE(p.model.validate_signface_message_order_permutation({face.sign, 1}, {}));
    EXPECT_FALSE(p.model.validate_signface_message_order_permutation({face.sign, 1}, std::vector{A}));

    auto error = [&](SignFaceRef f) {
        auto s = p.model.validate_signface_message_order_permutation(f, std::vector{A, B});
        return s ? std::string("ok") : s.error().message;
    };
    EXPECT_EQ(error({sign_key(7), 0}), "Sign not found");
    EXPECT_EQ(error({face.sign, 2}), "Sign face not found");
    p.id(4, face, p.point(4));
    p.id(5, face, p.point(4));
    EXPECT_EQ(error(face), "Sign face message identities are incomplete or non-unique");
    // An unresolved sign refuses first, even a face that does not exist.
    p.sign_of(face.sign).message_order_migration.regeneration_unresolved = true;
    EXPECT_EQ(error({face.sign, 2}), "Sign message regeneration is unresolved");
}

TEST(MessageOrderValidation, WhetherAFaceMayBeReordered) {
    Project p;
    const SignFaceRef face{p.sign(1, 3), 0};
    EXPECT_FALSE(p.model.can_reorder_signface_messages(face));  // no messages
    p.manual(1, face, std::nullopt);
    p.manual(2, face, std::nullopt, false);
    EXPECT_FALSE(p.model.can_reorder_signface_messages(face));  // one shown
    p.manual(3, face, std::nullopt);
    EXPECT_TRUE(p.model.can_reorder_signface_messages(face));
    EXPECT_FALSE(p.model.can_reorder_signface_messages({face.sign, 3}));
    EXPECT_FALSE(p.model.can_reorder_signface_messages({sign_key(8), 0}));
    p.sign_of(face.sign).message_order_migration.regeneration_unresolved = true;
    EXPECT_FALSE(p.model.can_reorder_signface_messages(face));
    p.sign_of(face.sign).message_order_migration.regeneration_unresolved = false;
    SignMsgDirAuto bare;
    bare.sfk = face;
    bare.selected = true;
    p.add(4, {bare});
    EXPECT_FALSE(p.model.can_reorder_signface_messages(face));
}

}  // namespace message_order_validation_test
