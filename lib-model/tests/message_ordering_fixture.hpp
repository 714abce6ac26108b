#pragma once
// A small project for the message-ordering tests: named target points, signs with a
// number of faces, and messages of each kind, with keys chosen by number so that key
// order is number order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"

namespace ordering_fixture {

using namespace lib_model;
using lib_model::model::Model;
using lib_model::sign::sign_type::enums::Direction;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgNavAuto;
using lib_model::sign_msg::SignMsgType;
using message_sorting::MessageOrderIdentity;
using message_sorting::RoutedMessageOrderProvenance;

// A key whose UUID is zero but for the last two bytes, `group` and `n`.
template <class K>
K numbered(std::uint8_t n, std::uint8_t group = 0) {
    lib_utils::Uuid::Bytes bytes{};
    bytes[14] = group;
    bytes[15] = n;
    return K(lib_utils::Uuid::from_bytes(bytes));
}

inline SignMsgKey msg_key(std::uint8_t n) { return numbered<SignMsgKey>(n, 1); }
inline SignKey sign_key(std::uint8_t n) { return numbered<SignKey>(n, 2); }

struct Project {
    Model model;

    // A target point named `name` (its id numbered `n`).
    PathPointId point(std::uint8_t n, std::string name = {}) {
        path::PathPoint p;
        p.id = numbered<PathPointId>(n, 3);
        p.kind = path::PathPointKind::TargetPoint;
        p.name = std::move(name);
        auto added = model::path_network::add_pathpoint(
            {model.paths, model.pathpoint_id_map, model.pathsegment_id_map}, std::move(p));
        (void)added;
        return numbered<PathPointId>(n, 3);
    }

    // A sign with `faces` faces.
    SignKey sign(std::uint8_t n, std::size_t faces = 1) {
        sign::Sign s;
        for (std::size_t i = 0; i < faces; ++i) s.faces.push_back(sign::SignFace::create(static_cast<std::uint8_t>(i)));
        (void)model.signs.insert(sign_key(n), std::move(s));
        return sign_key(n);
    }
    sign::Sign& sign_of(SignKey key) { return *model.signs.get_mut(key); }
    sign::SignFace& face_of(SignFaceRef ref) { return *sign_of(ref.sign).face_mut(ref.face_idx); }

    SignMsgKey add(std::uint8_t n, SignMsgType message) {
        (void)model.sign_messages.insert(msg_key(n), std::move(message));
        return msg_key(n);
    }

    // A direction message to `tp` (content: the point's name) covering `covered` (just
    // `tp` when empty) with that weight as its provenance's weight.
    SignMsgKey dir(std::uint8_t n, SignFaceRef face, PathPointId tp, float weight, Direction direction,
                   bool selected = true, std::vector<PathPointId> covered = {}, float distance = 0.0f) {
        SignMsgDirAuto m;
        m.sfk = face;
        m.target_point = tp;
        m.distance = distance;
        m.direction = direction;
        m.selected = selected;
        if (covered.empty()) covered.push_back(tp);
        m.order_provenance = RoutedMessageOrderProvenance::create(std::move(covered), weight);
        return add(n, {m});
    }
    SignMsgKey nav(std::uint8_t n, SignFaceRef face, PathPointId tp, float weight, float distance,
                   bool selected = true) {
        SignMsgNavAuto m;
        m.sfk = face;
        m.target_point = tp;
        m.distance = distance;
        m.selected = selected;
        m.order_provenance = RoutedMessageOrderProvenance::create({tp}, weight);
        return add(n, {m});
    }
    SignMsgKey id(std::uint8_t n, SignFaceRef face, PathPointId tp, bool selected = true) {
        SignMsgIdAuto m;
        m.sfk = face;
        m.target_point = tp;
        m.selected = selected;
        return add(n, {m});
    }
    SignMsgKey manual(std::uint8_t n, SignFaceRef face, std::optional<PathPointId> tp, bool selected = true,
                      std::optional<Direction> direction = std::nullopt) {
        SignMsgManual m;
        m.sfk = face;
        m.target_point = tp;
        m.selected = selected;
        m.direction = direction;
        return add(n, {m});
    }

    // The identity of a message in the map.
    MessageOrderIdentity identity(SignMsgKey key) const {
        return *model.sign_messages.find(key)->message_order_identity(key);
    }
};

}  // namespace ordering_fixture
