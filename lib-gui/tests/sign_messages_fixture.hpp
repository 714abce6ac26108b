#pragma once
// A small signed model for the sign inspector's tests: lib-model's small model with a
// fingerpost type, a destination dictionary, and helpers that put messages of each kind
// on a face directly (no generation run), so each test states exactly what a face holds.

#include <optional>
#include <string>

#include "lib_model/testing/model_fixture.hpp"

namespace sign_messages_fixture {

using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::SignTypeKey;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::sign::sign_type::enums::Direction;
namespace sign_msg = lib_model::sign_msg;
namespace sign_type = lib_model::sign::sign_type;

struct SignedModel : model_fixture::SmallModel {
    SignTypeKey fingerpost;        // "D04": fingerpost ring, 45° sectors
    SignTypeKey identification;    // "I01": one face
    lib_model::graph::NodeIndex at = point({0.0f, 0.0f});

    SignedModel() {
        fingerpost = model.sign_types.create_new("D", sign_type::SignCategory::Direction,
                                                 sign_type::FaceConfiguration::FingerPost, std::nullopt);
        auto* type = model.sign_types.get_mut(fingerpost);
        type->fingerpost_config->same_direction_tolerance_deg = 45;
        type->fingerpost_rebuild_faces();
        identification = model.sign_types.create_new("I", sign_type::SignCategory::Identification,
                                                     sign_type::FaceConfiguration::SingleSided, std::nullopt);
    }

    static lib_model::dest_dict::model::MessageAtom text_atom(const std::string& text) {
        lib_model::dest_dict::model::MessageAtom atom;
        atom.text = text;
        return atom;
    }

    // A destination with up to three texts.
    DestinationId destination(const std::string& msg, const std::string& msg_1 = {}, const std::string& msg_2 = {}) {
        Destination d;
        d.msg.text = msg;
        if (!msg_1.empty()) d.msg_1 = text_atom(msg_1);
        if (!msg_2.empty()) d.msg_2 = text_atom(msg_2);
        d.level_key = ground;
        d.level_code = "L0";
        return model.destination_dictionary_mut().insert_destination(std::move(d));
    }

    // A target point on the ground level, bound to `bound` when given.
    PathPointId target(float x, std::optional<DestinationId> bound = std::nullopt) {
        const auto index = point({x, 10.0f}, lib_model::path::PathPointKind::TargetPoint);
        auto* p = *model.pathpoint_mut(index);
        p->destination_id = bound;
        return p->id;
    }

    // A shown manual message naming `source`, with a direction and a distance.
    SignMsgKey manual(const SignFaceRef& face, std::optional<DestinationId> source,
                      std::optional<Direction> direction = std::nullopt, float distance = 0.0f, bool shown = true) {
        sign_msg::SignMsgManual m;
        m.sfk = face;
        if (source) m.source = DestinationNodeRef::destination(*source);
        m.direction = direction;
        m.distance = distance;
        m.selected = shown;
        const auto key = SignMsgKey::new_v4();
        (void)model.sign_messages.insert(key, sign_msg::SignMsgType{m});
        return key;
    }

    // A shown identification message for the target point.
    SignMsgKey identification_message(const SignFaceRef& face, const PathPointId& target) {
        sign_msg::SignMsgIdAuto m;
        m.sfk = face;
        m.target_point = target;
        m.selected = true;
        const auto key = SignMsgKey::new_v4();
        (void)model.sign_messages.insert(key, sign_msg::SignMsgType{m});
        return key;
    }
};

}  // namespace sign_messages_fixture
