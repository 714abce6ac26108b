#pragma once
// Random sign messages for the tests that change a sign-message map at random: a few
// keys, faces of three signs, and manual messages naming one of four destinations or
// groups (or none) beside automatic ones.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "lib_model/sign_msg/sign_msg_map.hpp"

namespace random_sign_messages {

using namespace lib_model;
using namespace lib_model::sign_msg;
using dest_dict::model::DestinationNodeRef;

// Four nodes that messages name, and none.
inline std::vector<DestinationNodeRef> nodes() {
    static const std::vector<DestinationNodeRef> kNodes{
        DestinationNodeRef::destination(DestinationId(lib_utils::Uuid::from_u64_pair(1, 1))),
        DestinationNodeRef::destination(DestinationId(lib_utils::Uuid::from_u64_pair(2, 2))),
        DestinationNodeRef::group(DestinationGroupId(lib_utils::Uuid::from_u64_pair(1, 1))),
        DestinationNodeRef::group(DestinationGroupId(lib_utils::Uuid::from_u64_pair(3, 3))),
    };
    return kNodes;
}

class Messages {
public:
    explicit Messages(std::uint64_t seed) : rng_(seed) {
        for (int i = 0; i < 12; ++i) keys_.push_back(SignMsgKey(lib_utils::Uuid::from_u64_pair(7, 100 + rng_() % 50)));
    }
    SignMsgKey key() { return keys_[rng_() % keys_.size()]; }
    SignFaceRef face() { return {SignKey(lib_utils::Uuid::from_u64_pair(5, rng_() % 3)), static_cast<std::uint8_t>(rng_() % 2)}; }
    std::optional<DestinationNodeRef> source() {
        const auto n = rng_() % (nodes().size() + 1);
        if (n == nodes().size()) return std::nullopt;
        return nodes()[n];
    }
    // A manual message (with or without source) or an automatic one.
    SignMsgType message() {
        if (rng_() % 3 == 0) {
            SignMsgIdAuto automatic;
            automatic.sfk = face();
            return {automatic};
        }
        SignMsgManual manual;
        manual.sfk = face();
        manual.source = source();
        return {manual};
    }
    std::uint64_t next() { return rng_(); }

private:
    std::mt19937_64 rng_;
    std::vector<SignMsgKey> keys_;
};

// A random message's source set to a random one (or none), when it is manual.
inline void change_a_source(SignMsgMap& map, Messages& make) {
    const auto source = make.source();
    (void)map.modify(make.key(), [&](SignMsgType& message) {
        if (auto* manual = message.get_if<SignMsgManual>()) manual->source = source;
    });
}

// A copy of `map` with a random face's messages (all, or the automatic ones) replaced by
// two random messages, made on `threads` threads (none: the one-pass copy).
inline SignMsgMap with_a_face_replaced(const SignMsgMap& map, Messages& make, std::size_t threads = 0) {
    const SignFaceRef faces[] = {make.face()};
    std::vector<SignMsgType> added{make.message(), make.message()};
    const std::vector<SignMsgMap::Addition> additions{{make.key(), &added[0]}, {make.key(), &added[1]}};
    const bool automatic_only = make.next() % 2 == 0;
    if (threads == 0) return map.copy_replacing_faces(faces, automatic_only, additions);
    return map.copy_replacing_faces_on_threads(faces, automatic_only, additions, threads);
}

}  // namespace random_sign_messages
