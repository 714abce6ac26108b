// Replacing the messages of a few faces in the map itself equals building the replaced
// map as a copy, on random maps: the same messages under the same keys, the same face and
// source indexes; and taking the change back gives the map as it was.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_model/sign_msg/sign_msg_map.hpp"

namespace sign_msg_map_replace_test {

using namespace lib_model;
using namespace lib_model::sign_msg;
using dest_dict::model::DestinationNodeRef;

namespace {

const std::vector<DestinationNodeRef>& nodes() {
    static const std::vector<DestinationNodeRef> kNodes{
        DestinationNodeRef::destination(DestinationId(lib_utils::Uuid::from_u64_pair(1, 1))),
        DestinationNodeRef::group(DestinationGroupId(lib_utils::Uuid::from_u64_pair(2, 2))),
    };
    return kNodes;
}

std::vector<SignFaceRef> all_faces() {
    std::vector<SignFaceRef> faces;
    for (std::uint64_t sign = 0; sign < 4; ++sign) {
        for (std::uint8_t face = 0; face < 3; ++face) faces.push_back({SignKey(lib_utils::Uuid::from_u64_pair(5, sign)), face});
    }
    return faces;
}

class RandomMessages {
public:
    explicit RandomMessages(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t below(std::uint64_t n) { return rng_() % n; }
    // Keys from a small pool, so that additions meet kept and removed keys, spread over
    // the whole range of keys, so that a copy on threads cutting its runs by key ranges
    // gives each of them some.
    SignMsgKey key() {
        const std::uint64_t k = below(40);
        return SignMsgKey(lib_utils::Uuid::from_u64_pair(k * 0x0690'0000'0000'0001ull, 100 + k % 3));
    }
    // A key from the whole range of keys, as new keys are.
    SignMsgKey any_key() { return SignMsgKey(lib_utils::Uuid::from_u64_pair(rng_(), rng_())); }
    SignFaceRef face() { return all_faces()[below(all_faces().size())]; }
    SignMsgType message() {
        const SignFaceRef sfk = face();
        const PathPointId target(lib_utils::Uuid::from_u64_pair(9, below(5)));
        switch (below(4)) {
            case 0: return {SignMsgIdAuto{sfk, target, true, true, std::nullopt, false}};
            case 1: {
                SignMsgDirAuto d;
                d.sfk = sfk;
                d.target_point = target;
                d.distance = static_cast<float>(below(50));
                return {d};
            }
            case 2: {
                SignMsgNavAuto n;
                n.sfk = sfk;
                n.target_point = target;
                return {n};
            }
            default: {
                SignMsgManual manual;
                manual.sfk = sfk;
                if (below(3) != 0) manual.source = nodes()[below(nodes().size())];
                return {manual};
            }
        }
    }

private:
    std::mt19937_64 rng_;
};

// Every question the map answers from its indexes, as text, so two maps compare whole.
std::string answers(const SignMsgMap& map) {
    std::string text;
    for (const SignFaceRef& face : all_faces()) {
        text += "face";
        for (const SignMsgMap::Entry& entry : map.entries_for_face(face)) {
            text += fmt::format(" {}", debug_text(entry.key));
            if (entry.message != map.find(entry.key)) text += "(stale)";
        }
        text += "\n";
    }
    for (std::uint64_t sign = 0; sign < 4; ++sign) {
        text += "sign";
        for (const SignFaceRef& face : map.faces_of_sign(SignKey(lib_utils::Uuid::from_u64_pair(5, sign)))) {
            text += fmt::format(" {}", face.face_idx);
        }
        text += "\n";
    }
    for (const DestinationNodeRef& node : nodes()) {
        text += "source";
        for (const SignMsgMap::Entry& entry : map.manual_entries_for_source(node)) {
            text += fmt::format(" {}", debug_text(entry.key));
            if (entry.message != map.find(entry.key)) text += "(stale)";
        }
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(SignMsgMapReplace, InPlaceEqualsTheCopyAndRestoreTakesItBack) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        RandomMessages make(seed);
        SignMsgMap map;
        const std::uint64_t count = make.below(30);
        for (std::uint64_t i = 0; i < count; ++i) (void)map.insert(make.key(), make.message());
        const SignMsgMap before = map;
        const std::string before_answers = answers(map);

        std::vector<SignFaceRef> faces;
        for (std::uint64_t i = make.below(4); i > 0; --i) faces.push_back(make.face());  // repeats possible
        const bool automatic_only = make.below(2) == 0;
        // Now and then more additions than one batch of joint lookups takes.
        const std::uint64_t added = make.below(seed % 10 == 0 ? 60 : 8);
        std::vector<SignMsgType> for_copy;
        std::vector<SignMsgKey> keys;
        for (std::uint64_t i = 0; i < added; ++i) {
            for_copy.push_back(make.message());
            keys.push_back(make.key());
        }
        std::vector<SignMsgType> for_place = for_copy;
        std::vector<SignMsgMap::Addition> copy_additions;
        std::vector<SignMsgMap::Addition> place_additions;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            copy_additions.push_back({keys[i], &for_copy[i]});
            place_additions.push_back({keys[i], &for_place[i]});
        }
        const std::string name = "seed " + std::to_string(seed);

        const SignMsgMap copied = map.copy_replacing_faces(faces, automatic_only, copy_additions);
        auto replacement = map.replace_faces(faces, automatic_only, place_additions);
        EXPECT_EQ(map, copied) << name;
        EXPECT_EQ(answers(map), answers(copied)) << name;

        map.restore(std::move(replacement));
        EXPECT_EQ(map, before) << name;
        EXPECT_EQ(answers(map), before_answers) << name;
    }
}

// The copy a whole regeneration builds on several threads (runs of additions made apart,
// then linked in key order) equals the one-pass copy, whatever the number of threads:
// additions with equal keys (the later counts), additions taking kept keys, kept
// messages between and around the runs' nodes, and one thread's single run; every tenth
// map with hundreds of additions, half of them new keys from the whole range (a run
// that large sorts its additions by their keys' first bits).
TEST(SignMsgMapReplace, CopyOnThreadsEqualsTheOnePassCopy) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        RandomMessages make(seed);
        SignMsgMap map;
        const std::uint64_t count = make.below(60);
        for (std::uint64_t i = 0; i < count; ++i) (void)map.insert(make.key(), make.message());
        std::vector<SignFaceRef> faces;
        for (std::uint64_t i = make.below(8); i > 0; --i) faces.push_back(make.face());  // repeats possible
        const bool automatic_only = make.below(2) == 0;
        const bool many = seed % 10 == 0;
        const std::uint64_t added = many ? 300 + make.below(1500) : make.below(50);
        std::vector<SignMsgType> messages;
        std::vector<SignMsgKey> keys;
        for (std::uint64_t i = 0; i < added; ++i) {
            messages.push_back(make.message());
            keys.push_back(many && make.below(2) == 0 ? make.any_key() : make.key());
        }
        const auto additions_of = [&](std::vector<SignMsgType>& own) {
            std::vector<SignMsgMap::Addition> additions;
            for (std::size_t i = 0; i < keys.size(); ++i) additions.push_back({keys[i], &own[i]});
            return additions;
        };
        std::vector<SignMsgType> for_copy = messages;
        const SignMsgMap expected = map.copy_replacing_faces(faces, automatic_only, additions_of(for_copy));
        for (const std::size_t threads : {1u, 2u, 3u, 5u}) {
            const std::string name = "seed " + std::to_string(seed) + ", " + std::to_string(threads) + " threads";
            std::vector<SignMsgType> own = messages;
            const SignMsgMap copied =
                map.copy_replacing_faces_on_threads(faces, automatic_only, additions_of(own), threads);
            EXPECT_EQ(copied, expected) << name;
            EXPECT_EQ(answers(copied), answers(expected)) << name;
        }
    }
}

// Clearing on threads leaves an empty map with empty indexes, every message's own
// allocations let go (the routes' shared path list is held by nobody else afterwards),
// and the map takes new messages as before.
TEST(SignMsgMapReplace, ClearingOnThreadsLetsEveryMessageGo) {
    for (const std::size_t threads : {1u, 2u, 5u}) {
        RandomMessages make(threads);
        const std::shared_ptr<const PathPointId[]> storage = routing::path_storage_for_overwrite(4);
        SignMsgMap map;
        for (int i = 0; i < 40; ++i) {
            SignMsgType message = make.message();
            if (auto* d = message.get_if<SignMsgDirAuto>()) d->path = routing::RoutePath(storage, 1, 2);
            (void)map.insert(make.key(), std::move(message));
        }
        ASSERT_GT(storage.use_count(), 1) << threads;
        map.clear_on_threads(threads);
        EXPECT_TRUE(map.empty()) << threads;
        EXPECT_EQ(storage.use_count(), 1) << threads;
        EXPECT_EQ(answers(map), answers(SignMsgMap{})) << threads;
        const SignMsgKey key = make.key();
        (void)map.insert(key, make.message());
        EXPECT_EQ(map.size(), 1u) << threads;
        EXPECT_EQ(map.entries_for_face(map.find(key)->sfk()).size(), 1u) << threads;
    }
}

}  // namespace sign_msg_map_replace_test
