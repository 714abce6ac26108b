// Binding target points to destinations and the migration of older free-text wiring.

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace target_destinations_test {

namespace {

using lib_model::DestinationId;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::path::PathPointKind;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;
using model_fixture::SmallModel;

// Builds a destination with a plain text message. Leaving the level out matters: such a
// destination can be bound to a target point, whose level it then takes over, while one with a
// level binds only to a target on that same level.
Destination named(std::string name, std::optional<lib_model::LevelKey> level = std::nullopt) {
    Destination d;
    d.msg = MessageAtom{MessageAtomMode::Text, std::move(name), std::nullopt};
    d.level_key = level;
    return d;
}

TEST(TargetBinding, Rules) {
    SmallModel m;
    auto& dict = m.model.destination_dictionary_mut();
    const auto decision = m.point({0, 0});
    const auto target = m.point({1, 0}, PathPointKind::TargetPoint);
    const auto second = m.point({2, 0}, PathPointKind::TargetPoint);
    (*m.model.pathpoint_mut(decision))->name = "kept";
    (*m.model.pathpoint_mut(target))->name = "Lift";
    // "Lift" has no level yet, so it can go to either target, whereas "Roof" is fixed to the upper
    // level and the target points lie on the ground one.
    const auto free = dict.insert_destination(named("Lift"));
    const auto upstairs = dict.insert_destination(named("Roof", m.upper));

    // The whole stored model is compared after the three refused calls, so a refusal that had
    // already cleared a name or set a level would show up here.
    const std::string before = json_text::write(m.model);
    EXPECT_EQ(m.model.set_pathpoint_destination_id(m.id_of(decision), free).error().message,
              "Only TargetPoint can be bound to destination");
    const auto missing = DestinationId::new_v4();
    EXPECT_EQ(m.model.set_pathpoint_destination_id(m.id_of(target), missing).error().message,
              "Destination " + missing.uuid().to_string() + " not found");
    EXPECT_EQ(m.model.set_pathpoint_destination_id(m.id_of(target), upstairs).error().message,
              "Destination level must match target point level");
    EXPECT_EQ(json_text::write(m.model), before);

    // The outer result tells success and the inner optional holds the destination bound before,
    // which is empty on a first binding. Binding also clears the point's own name, since the
    // destination's message now carries the text.
    auto bound = m.model.set_pathpoint_destination_id(m.id_of(target), free);
    ASSERT_TRUE(bound);
    EXPECT_FALSE(*bound);
    EXPECT_EQ((*m.model.pathpoint(target))->name, "");
    EXPECT_EQ(dict.find_destination(free)->level_key, m.ground);
    EXPECT_EQ(dict.find_destination(free)->level_code, "L0");
    // A destination serves one target point at a time, so the second target is refused while the
    // first holds it.
    EXPECT_EQ(m.model.set_pathpoint_destination_id(m.id_of(second), free).error().message,
              "Destination is already bound to another target point");
    // Binding a point again to the destination it already has does not count as a conflict, and it
    // brings the destination's level code up to the level's current one, here from L0 to G.
    m.model.levels.find_mut(m.ground)->code = "G";
    ASSERT_TRUE(m.model.set_pathpoint_destination_id(m.id_of(target), free));  // rebinding itself
    EXPECT_EQ(dict.find_destination(free)->level_code, "G");

    // Passing no destination unbinds and hands back the id that was bound. It is also accepted on
    // a point that is no target, where an actual id was refused, and leaves that point's name
    // alone.
    EXPECT_EQ(*m.model.set_pathpoint_destination_id(m.id_of(target), std::nullopt), free);
    ASSERT_TRUE(m.model.set_pathpoint_destination_id(m.id_of(decision), std::nullopt));
    EXPECT_EQ((*m.model.pathpoint(decision))->name, "kept");
    EXPECT_EQ(dict.find_destination(free)->level_key, m.ground);  // the old binding's destination stays
}

TEST(LegacyMigration, TargetsAndManualMessages) {
    SmallModel m;
    auto& dict = m.model.destination_dictionary_mut();
    const auto first = m.point({0, 0}, PathPointKind::TargetPoint);
    const auto second = m.point({1, 0}, PathPointKind::TargetPoint);
    const auto cased = m.point({2, 0}, PathPointKind::TargetPoint);
    const auto recreated = m.point({3, 0}, PathPointKind::TargetPoint);
    (*m.model.pathpoint_mut(first))->name = " Lift ";
    (*m.model.pathpoint_mut(second))->name = "Lift";
    (*m.model.pathpoint_mut(cased))->name = "lift";
    (*m.model.pathpoint_mut(recreated))->name = "Stairs";
    // This id is bound to the point but absent from the dictionary; the migration must rebuild the
    // destination under the same id, with the point's name as its text.
    const auto lost = DestinationId::new_v4();
    (*m.model.pathpoint_mut(recreated))->destination_id = lost;
    const auto existing = dict.insert_destination(named("Lift"));

    const auto dp = m.point({5, 5});
    const auto sign = m.sign(dp, m.single);
    // Both messages hang on the same ground level sign and differ only in their old text: " Stairs
    // " matches a target's name once trimmed, "Cafe" matches nothing.
    SignMsgManual legacy{{sign, 0}};
    legacy.legacy_text = " Stairs ";
    const auto stairs_message = lib_model::SignMsgKey::new_v4();
    (void)m.model.sign_messages.insert(stairs_message, SignMsgType{legacy});
    legacy.legacy_text = "Cafe";
    const auto cafe_message = lib_model::SignMsgKey::new_v4();
    (void)m.model.sign_messages.insert(cafe_message, SignMsgType{legacy});

    auto migrated = m.model.migrate_legacy_v1_v2_destination_wiring_to_v3();
    ASSERT_TRUE(migrated) << migrated.error().message;
    EXPECT_TRUE(*migrated);

    EXPECT_EQ((*m.model.pathpoint(first))->destination_id, existing);  // lower index takes the existing one
    // " Lift " is trimmed and claims the existing destination, so the second "Lift" needs one of
    // its own despite the equal text. Case counts too, which gives "lift" a third.
    const auto second_id = *(*m.model.pathpoint(second))->destination_id;
    const auto cased_id = *(*m.model.pathpoint(cased))->destination_id;
    EXPECT_NE(second_id, existing);
    EXPECT_NE(cased_id, second_id);
    EXPECT_EQ(dict.find_destination(cased_id)->msg.text, "lift");
    EXPECT_EQ(dict.find_destination(second_id)->level_code, "L0");
    for (const auto point : {first, second, cased, recreated}) EXPECT_EQ((*m.model.pathpoint(point))->name, "");
    ASSERT_TRUE(dict.find_destination(lost));
    EXPECT_EQ(dict.find_destination(lost)->msg.text, "Stairs");

    // The message ends up pointing at the destination rebuilt for the target rather than at a
    // duplicate, and its old text is gone.
    const auto* stairs = m.model.sign_messages.find(stairs_message)->get_if<SignMsgManual>();
    EXPECT_EQ(stairs->source, DestinationNodeRef::destination(lost));
    EXPECT_FALSE(stairs->legacy_text);
    const auto* cafe = m.model.sign_messages.find(cafe_message)->get_if<SignMsgManual>();
    ASSERT_TRUE(cafe->source);
    const auto* cafe_destination = dict.find_destination(cafe->source->get_if<DestinationNodeRef::Destination>()->id);
    EXPECT_EQ(cafe_destination->msg.text, "Cafe");
    // A destination made from a message's text takes the level of the point its sign stands at.
    EXPECT_EQ(cafe_destination->level_key, m.ground);

    // Nothing left to migrate.
    EXPECT_FALSE(*m.model.migrate_legacy_v1_v2_destination_wiring_to_v3());
}

}  // namespace

}  // namespace target_destinations_test
