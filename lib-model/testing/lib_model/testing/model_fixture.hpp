#pragma once
// A small model for the model's tests: two levels, sign types with one, two and no
// faces, and helpers to add points, segments, signs and messages (`sign` creates a sign
// with its messages: a test calling it links lib_model_generation). A listener on the
// model's bus end: bus_listener.hpp.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_settings/user.hpp"

namespace model_fixture {

using lib_geometry::Pos2;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::SignTypeKey;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::model::Model;
using lib_model::path::PathPointKind;
namespace sign_type = lib_model::sign::sign_type;

// User settings with automatic updating of sign messages off: a refresh marks the
// messages outdated (a manual message's marking still regenerates its sign at once), so
// nothing changes behind a test's back and whole stored forms can be compared.
inline lib_settings::user::UserSettings settings_without_auto_update() {
    lib_settings::user::UserSettings settings;
    settings.auto_update_sign_msgs = false;
    return settings;
}

struct SmallModel {
    Model model;
    LevelKey ground = LevelKey::new_v4();  // code "L0", elevation 0
    LevelKey upper = LevelKey::new_v4();   // code "L1", elevation 4
    SignTypeKey single;                    // "D01", one face
    SignTypeKey double_sided;              // "D02", two unnamed faces
    SignTypeKey faceless;                  // "D03", no faces

    SmallModel() {
        using lib_model::level::levels::Level;
        using lib_model::units::LengthUnit;
        model.levels.insert_with_key(ground, Level::new_level("L0", "Ground", LengthUnit::Meter, 0.0f));
        model.levels.insert_with_key(upper, Level::new_level("L1", "Upper", LengthUnit::Meter, 4.0f));
        auto& types = model.sign_types;
        single = types.create_new("D", sign_type::SignCategory::Direction, sign_type::FaceConfiguration::SingleSided,
                                  std::nullopt);
        double_sided = types.create_new("D", sign_type::SignCategory::Direction,
                                        sign_type::FaceConfiguration::DoubleSidedFlat, std::nullopt);
        for (auto& face : types.get_mut(double_sided)->faces) face.face_name.clear();
        faceless = types.create_new("D", sign_type::SignCategory::Direction, sign_type::FaceConfiguration::SingleSided,
                                    std::nullopt);
        types.get_mut(faceless)->faces.clear();
    }

    NodeIndex point(Pos2 pos, PathPointKind kind = PathPointKind::DecisionPoint, const LevelKey* level = nullptr) {
        auto id = model.add_pathpoint_at_level_pos2_id(level ? *level : ground, std::nullopt, pos);
        const NodeIndex index = *model.pathpoint_index_by_id(*id);
        (*model.pathpoint_mut(index))->kind = kind;
        return index;
    }
    PathPointId id_of(NodeIndex index) const { return (*model.pathpoint(index))->id; }
    EdgeIndex join(NodeIndex a, NodeIndex b) { return *model.add_pathsegment(a, b); }

    SignKey sign(NodeIndex at, const SignTypeKey& type, float rot = 0.0f) {
        lib_model::sign::SignPrototype prototype;
        prototype.sign_type_key = type;
        prototype.decision_point = id_of(at);
        prototype.pos = (*model.pathpoint(at))->pos2;
        prototype.rot = rot;
        auto key = sign_new_from_prototype(model, prototype);
        EXPECT_TRUE(key.has_value()) << (key ? "" : key.error().message);
        return key ? *key : SignKey{};
    }

    // A manual message on the face, shown, with a distance.
    lib_model::SignMsgKey manual_message(const lib_model::SignFaceRef& face, float distance = 0.0f) {
        lib_model::sign_msg::SignMsgManual manual;
        manual.sfk = face;
        manual.distance = distance;
        manual.selected = true;
        const auto key = lib_model::SignMsgKey::new_v4();
        (void)model.sign_messages.insert(key, lib_model::sign_msg::SignMsgType{manual});
        return key;
    }
};

}  // namespace model_fixture
