// The faces' sort keys, their stable order and the face shown for a sign.

#include <gtest/gtest.h>

#include "lib_gui/views/face_order.hpp"
#include "sign_messages_fixture.hpp"

namespace sign_face_order_test {

namespace {

using namespace sign_messages_fixture;
using lib_gui::views::preferred_signface_for_sign;
using lib_gui::views::sign_face_sort_key;
using lib_gui::views::sorted_sign_face_refs;

// Checks on small in-memory models how a face's key is derived, how keys order a sign's faces and
// which face stands for a whole sign. A fingerpost face's key is its index times the configured
// tolerance, padded to three digits so that text order matches angle order; otherwise the caller's
// fallback is used. Each test edits the fixture's types, signs or messages directly, then queries
// the model.
TEST(SignFaceSortKey, FingerpostAnglesElseFallback) {
    SignedModel m;
    const auto& post = *m.model.sign_types.get(m.fingerpost);  // 45° sectors
    auto fine = post;
    // Only the tolerance of this copy changes and its faces are not rebuilt, so the key must come
    // from the tolerance: 71 * 5 = 355.
    fine.fingerpost_config->same_direction_tolerance_deg = 5;
    auto without_config = post;
    without_config.fingerpost_config.reset();
    const auto& single = *m.model.sign_types.get(m.single);
    struct Case {
        const lib_model::sign::sign_type::SignType* type;
        std::uint8_t face;
        const char* expected;
    };
    // At 45° a full turn holds 360 / 45 = 8 faces, so index 7 gives 315 and index 8 falls back.
    for (const Case c : {Case{&post, 0, "000"}, Case{&post, 1, "045"}, Case{&post, 7, "315"},
                         Case{&post, 8, "fallback"},  // beyond the eight sectors
                         Case{&fine, 1, "005"}, Case{&fine, 71, "355"}, Case{&without_config, 2, "fallback"},
                         Case{&single, 0, "fallback"}}) {
        EXPECT_EQ(sign_face_sort_key(*c.type, c.face, "fallback"), c.expected) << int(c.face);
    }
}

// Keys compare as bytes with the suffix as fallback; equal keys keep face order.
TEST(SignFaceSortKey, SortedFacesAreStable) {
    SignedModel m;
    auto* type = m.model.sign_types.get_mut(m.double_sided);
    const SignKey sign = m.sign(m.at, m.double_sided);
    struct Case {
        const char* first;
        const char* second;
        std::vector<std::uint8_t> expected;
    };
    // "B" (0x42) sorts before "a" (0x61), which a case-insensitive compare would reverse; "A"
    // precedes "Ab" as its prefix.
    for (const Case& c : {Case{"Zed", "Alpha", {1, 0}}, Case{"B", "B", {0, 1}}, Case{"Ab", "A", {1, 0}},
                         Case{"a", "B", {1, 0}}}) {
        type->faces[0].face_name = c.first;
        type->faces[1].face_name = c.second;
        std::vector<std::uint8_t> order;
        for (const auto& face : sorted_sign_face_refs(m.model, sign)) order.push_back(face.face_idx);
        EXPECT_EQ(order, c.expected) << c.first << " " << c.second;
    }
}

TEST(PreferredSignface, FirstShownElseFirstWithMessageElseFirstFace) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint8_t, bool>> messages;  // face, shown
        std::uint8_t expected;
    };
    // Two cases list face 1 before face 0, so an answer of 0 cannot come from the order of
    // insertion.
    const Case cases[] = {
        {"none", {}, 0},
        {"shown on the second face", {{1, true}}, 1},
        {"hidden on first, shown on second", {{0, false}, {1, true}}, 1},
        {"hidden on second only", {{1, false}}, 1},
        {"hidden on both", {{1, false}, {0, false}}, 0},
        {"shown on both", {{1, true}, {0, true}}, 0},
    };
    for (const auto& c : cases) {
        // A fresh model per case keeps earlier messages from affecting the choice.
        SignedModel m;
        const SignKey sign = m.sign(m.at, m.double_sided);
        for (const auto& [face, shown] : c.messages) m.manual({sign, face}, std::nullopt, std::nullopt, 0.0f, shown);
        const auto preferred = preferred_signface_for_sign(m.model, sign);
        ASSERT_TRUE(preferred.has_value()) << c.name;
        EXPECT_EQ(preferred->face_idx, c.expected) << c.name;
        EXPECT_EQ(preferred->sign, sign);
    }
}

TEST(PreferredSignface, NoneWithoutFaces) {
    SignedModel m;
    const SignKey sign = m.sign(m.at, m.single);
    // Empties the sign's own face list; its type keeps its face, which must not be offered
    // instead.
    m.model.signs.get_mut(sign)->faces.clear();
    EXPECT_FALSE(preferred_signface_for_sign(m.model, sign).has_value());
    EXPECT_FALSE(preferred_signface_for_sign(m.model, SignKey::new_v4()).has_value());
}

}  // namespace

}  // namespace sign_face_order_test
