// The sign-message map's index of manual messages by source answers as a scan of the
// map does, whatever changed the map: inserts and replacements, removals, in-place
// changes, copies, face replacement and clearing.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "random_sign_messages.hpp"

namespace sign_msg_map_source_index_test {

using namespace lib_model;
using namespace lib_model::sign_msg;
using dest_dict::model::DestinationNodeRef;
using random_sign_messages::Messages;
using random_sign_messages::nodes;

namespace {

// The plain answer to hold the index against: walks the whole map and keeps the keys of manual
// messages with this source. The keys come out in the map's own order, so the comparison checks
// order too.
std::vector<SignMsgKey> scanned(const SignMsgMap& map, const DestinationNodeRef& node) {
    std::vector<SignMsgKey> keys;
    for (const auto& [key, message] : map) {
        const auto* manual = message.get_if<SignMsgManual>();
        if (manual != nullptr && manual->source == node) keys.push_back(key);
    }
    return keys;
}

// Asks the index for each known source and compares keys and message pointers. The pointer check
// catches an entry whose key is right but which still points to a replaced message or to one in
// another map.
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


}  // namespace

// Twenty seeded runs of sixty random steps, with the index checked after each step so that a
// failure names the step that broke it. The seed in the name lets a failing run be repeated.
TEST(SignMsgMapSourceIndex, FollowsEveryChangeOfTheMap) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Messages make(seed);
        SignMsgMap map;
        for (int step = 0; step < 60; ++step) {
            const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            switch (make.next() % 6) {
                // Two of the six numbers insert, so the map tends to grow and the other steps find
                // messages to work on.
                case 0:
                case 1:
                    (void)map.insert(make.key(), make.message());
                    break;
                case 2:
                    (void)map.remove(make.key());
                    break;
                case 3:
                    random_sign_messages::change_a_source(map, make);
                    break;
                case 4:
                    map = random_sign_messages::with_a_face_replaced(map, make);
                    break;
                case 5: {
                    // The copy is checked while the original still exists: an index copied with
                    // pointers into the original's messages would differ from what find answers on
                    // the copy.
                    const SignMsgMap copy(map);
                    expect_index_matches_scan(copy, name + " (copy)");
                    map.modify_each([&](SignMsgKey, SignMsgType& message) {
                        // About half of the manual messages get a new source in place, so the
                        // index has to be brought up to date after the callback has written,
                        // without an insert or a removal.
                        if (auto* manual = message.get_if<SignMsgManual>(); manual && make.next() % 2 == 0) {
                            manual->source = make.source();
                        }
                    });
                    break;
                }
            }
            expect_index_matches_scan(map, name);
        }
        // After clearing, the scan finds nothing, so a key left behind in the index shows up as a
        // difference.
        map.clear();
        expect_index_matches_scan(map, "cleared");
    }
}

}  // namespace sign_msg_map_source_index_test
