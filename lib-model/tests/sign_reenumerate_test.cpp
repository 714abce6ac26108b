// Renumbering sign ids by scope in the project's reading order.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/sign/sign_enumeration.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace sign_reenumerate_test {

using lib_model::SignKey;
using lib_model::messenger::Msg;
using lib_model::sign::SignIdReenumerationScope;
using lib_model::sign_enumeration::SignEnumerationSettings;
using model_fixture::Listener;
using model_fixture::SmallModel;
using Scope = SignIdReenumerationScope;

namespace {

const SignEnumerationSettings kRows = SignEnumerationSettings::new_project();  // X, Asc, Asc, 1 m

}  // namespace

TEST(SignReenumerate, NumbersEachTypeOnEachLevelFromOneInReadingOrder) {
    SmallModel m;
    // Created right to left, so they start numbered against the reading order.
    const SignKey far = m.sign(m.point({9.0f, 0.0f}), m.single);
    const SignKey middle = m.sign(m.point({4.0f, 0.0f}), m.single);
    const SignKey near = m.sign(m.point({0.0f, 0.0f}), m.single);
    const SignKey other_type = m.sign(m.point({2.0f, 0.0f}), m.double_sided);
    const SignKey upstairs = m.sign(m.point({0.0f, 0.0f}, model_fixture::PathPointKind::DecisionPoint, &m.upper),
                                    m.single);
    // near was made third among the single signs of this level and so starts at 3; the run has to
    // bring it to 1.
    ASSERT_EQ(m.model.signs.get(near)->id.num, 3u);
    // Attached after the signs are made, so the five messages taken below come from the run alone.
    Listener listener(m.model);

    auto renumbered = m.model.sign_reenumerate_ids_with_settings(Scope{Scope::PerLevel{m.ground}}, kRows);
    ASSERT_TRUE(renumbered) << renumbered.error().message;
    // The level scope takes both types on the ground level: three signs of m.single and one of
    // m.double_sided, 3 + 1 = 4.
    EXPECT_EQ(*renumbered, 4u);
    EXPECT_EQ(m.model.signs.get(near)->id_code, "D01-L0.01");
    EXPECT_EQ(m.model.signs.get(middle)->id_code, "D01-L0.02");
    EXPECT_EQ(m.model.signs.get(far)->id.num, 3u);
    // At x = 2 this sign lies between near and middle, yet it takes no number from their series,
    // because each type counts for itself.
    EXPECT_EQ(m.model.signs.get(other_type)->id_code, "D02-L0.01");
    EXPECT_EQ(m.model.signs.get(upstairs)->id.num, 1u);  // outside the scope, untouched

    // Each renumbered sign is announced, then the count.
    const auto got = listener.take(5);
    ASSERT_EQ(got.size(), 5u);
    std::size_t updated = 0;
    // The order among the updates is left open; what is checked is that the first four messages
    // are updates and the count comes last.
    for (std::size_t i = 0; i < 4; ++i) updated += got[i].is<Msg::SignUpdated>() ? 1 : 0;
    EXPECT_EQ(updated, 4u);
    ASSERT_TRUE(got[4].is<Msg::SignIdsReenumerated>());
    EXPECT_EQ(got[4].get_if<Msg::SignIdsReenumerated>()->count, 4u);

    // Running again over signs already in order still rewrites and announces each.
    EXPECT_EQ(*m.model.sign_reenumerate_ids_with_settings(Scope{Scope::PerSignType{m.single}}, kRows), 4u);
    EXPECT_EQ(listener.take(5).size(), 5u);
}

TEST(SignReenumerate, ASignWhosePointIsGoneKeepsTheLevelOfItsId) {
    SmallModel m;
    const auto gone = m.point({0.0f, 0.0f});
    const SignKey orphan = m.sign(gone, m.single);
    const SignKey placed = m.sign(m.point({5.0f, 0.0f}), m.single);
    // Read while the node still exists, because the id is needed to erase the map entry after the
    // node is gone.
    const auto gone_id = m.id_of(gone);
    (void)m.model.paths.remove_node(gone);
    m.model.pathpoint_id_map.erase(gone_id);
    ASSERT_TRUE(m.model.sign_reenumerate_ids_with_settings(Scope{Scope::Project{}}, kRows));
    // With no point to give a level, the sign stays on the ground level and is still numbered in
    // one series with the placed sign: 1 and 2.
    EXPECT_EQ(m.model.signs.get(orphan)->id.lk, m.ground);
    EXPECT_EQ(m.model.signs.get(orphan)->id.num, 1u);
    EXPECT_EQ(m.model.signs.get(placed)->id.num, 2u);
}

TEST(SignReenumerate, ARunChangesEverySelectedSignOrNone) {
    SmallModel m;
    const SignKey first = m.sign(m.point({0.0f, 0.0f}), m.single);
    const SignKey second = m.sign(m.point({5.0f, 0.0f}), m.double_sided);
    (void)m.model.sign_types.remove(m.double_sided);
    const auto before = m.model.signs.get(first)->id;

    SignEnumerationSettings invalid = kRows;
    invalid.nearby_m = -0.001f;
    // The model also holds a sign without a type, yet the settings error comes back: the settings
    // are checked before the signs.
    EXPECT_EQ(m.model.sign_reenumerate_ids_with_settings(Scope{Scope::Project{}}, invalid).error().message,
              "Nearby must be a finite, nonnegative distance");
    EXPECT_EQ(m.model.sign_reenumerate_ids_with_settings(Scope{Scope::Project{}}, kRows).error().message,
              fmt::format("SignType not found for sign {}", second));
    EXPECT_EQ(m.model.signs.get(first)->id, before);

    // A scope without signs: 0, and nothing is announced.
    Listener listener(m.model);
    // The sign without a type is not on this level, so it does not fail the run: only the types of
    // signs in scope matter.
    EXPECT_EQ(*m.model.sign_reenumerate_ids_with_settings(Scope{Scope::PerLevel{m.upper}}, kRows), 0u);
    EXPECT_EQ(m.model.sign_reenumerate_count(Scope{Scope::PerLevel{m.upper}}), 0u);
    // The only message is the count of a later run.
    EXPECT_EQ(*m.model.sign_reenumerate_ids_with_settings(Scope{Scope::PerSignType{m.single}}, kRows), 1u);
    const auto got = listener.take(2);
    // Had the empty run announced a count, that message would come first here instead of the
    // update.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].is<Msg::SignUpdated>());
    EXPECT_TRUE(got[1].is<Msg::SignIdsReenumerated>());
}

}  // namespace sign_reenumerate_test
