// The sign-message map's index of manual messages by source answers as a scan of the
// map does, whatever changed the map: inserts and replacements, removals, in-place
// changes, copies, face replacement and clearing.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/sign_msg/sign_msg_map.hpp"

namespace sign_msg_map_source_index_test {

using namespace lib_model;
using namespace lib_model::sign_msg;
using dest_dict::model::DestinationNodeRef;

namespace {

// Four nodes that messages name, and none.
std::vector<DestinationNodeRef> nodes() {
    static const std::vector<DestinationNodeRef> kNodes{
        DestinationNodeRef::destination(DestinationId(lib_utils::Uuid::from_u64_pair(1, 1))),
        DestinationNodeRef::destination(DestinationId(lib_utils::Uuid::from_u64_pair(2, 2))),
        DestinationNodeRef::group(DestinationGroupId(lib_utils::Uuid::from_u64_pair(1, 1))),
        DestinationNodeRef::group(DestinationGroupId(lib_utils::Uuid::from_u64_pair(3, 3))),
    };
    return kNodes;
}

std::vector<SignMsgKey> scanned(const SignMsgMap& map, const DestinationNodeRef& node) {
    std::vector<SignMsgKey> keys;
    for (const auto& [key, message] : map) {
        const auto* manual = message.get_if<SignMsgManual>();
        if (manual != nullptr && manual->source == node) keys.push_back(key);
    }
    return keys;
}

void expect_index_matches_scan(const SignMsgMap& map, const std::string& step) {
    for (const DestinationNodeRef& node : nodes()) {
        std::vector<SignMsgKey> keys;
        for (const SignMsgMap::Entry& entry : map.manual_entries_for_source(node)) {
            keys.push_back(entry.key);
            EXPECT_EQ(entry.message, map.find(entry.key)) << step;
        }
        EXPECT_EQ(keys, scanned(map, node)) << step;
    }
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

}  // namespace

TEST(SignMsgMapSourceIndex, FollowsEveryChangeOfTheMap) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Messages make(seed);
        SignMsgMap map;
        for (int step = 0; step < 60; ++step) {
            const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            switch (make.next() % 6) {
                case 0:
                case 1:
                    (void)map.insert(make.key(), make.message());
                    break;
                case 2:
                    (void)map.remove(make.key());
                    break;
                case 3: {
                    const auto source = make.source();
                    (void)map.modify(make.key(), [&](SignMsgType& message) {
                        if (auto* manual = message.get_if<SignMsgManual>()) manual->source = source;
                    });
                    break;
                }
                case 4: {
                    const auto face = make.face();
                    std::vector<SignMsgType> added{make.message(), make.message()};
                    const std::vector<SignMsgMap::Addition> additions{{make.key(), &added[0]}, {make.key(), &added[1]}};
                    const SignFaceRef faces[] = {face};
                    map = map.copy_replacing_faces(faces, make.next() % 2 == 0, additions);
                    break;
                }
                case 5: {
                    const SignMsgMap copy(map);
                    expect_index_matches_scan(copy, name + " (copy)");
                    map.modify_each([&](SignMsgKey, SignMsgType& message) {
                        if (auto* manual = message.get_if<SignMsgManual>(); manual && make.next() % 2 == 0) {
                            manual->source = make.source();
                        }
                    });
                    break;
                }
            }
            expect_index_matches_scan(map, name);
        }
        map.clear();
        expect_index_matches_scan(map, "cleared");
    }
}

}  // namespace sign_msg_map_source_index_test
