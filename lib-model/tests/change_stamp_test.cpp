// The change stamps of the sign-message map (its manual messages with a source) and of
// the sign map (every sign's id code; the codes of the signs it holds): over random
// series of edits, copies and moves, a stamp seen again names the state it named before
// (the held codes: still holds them), and edits that leave that state alone keep it.

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/sign/sign_map.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "random_sign_messages.hpp"

namespace change_stamp_test {

using namespace lib_model;
using namespace lib_model::sign_msg;
using dest_dict::model::DestinationNodeRef;
using random_sign_messages::Messages;

namespace {

// What the manual-sources stamp names: each manual message with a source, by source
// and key, with its sign.
using ManualSources = std::vector<std::tuple<DestinationNodeRef, SignMsgKey, SignKey>>;

// Automatic messages, and manual ones without a source, leave no entry, so changes to them cannot
// alter this list. Sorting takes the map's iteration order out of the result: two maps with the
// same manual messages give equal lists however they were filled. Of the face only the sign is
// kept.
ManualSources manual_sources_of(const SignMsgMap& map) {
    ManualSources state;
    for (const auto& [key, message] : map) {
        const auto* manual = message.get_if<SignMsgManual>();
        if (manual != nullptr && manual->source) state.emplace_back(*manual->source, key, manual->sfk.sign);
    }
    std::sort(state.begin(), state.end());
    return state;
}

using IdCodes = std::vector<std::pair<SignKey, std::string>>;

// The entries stay in the map's iteration order and are not sorted here. HeldCodesBook searches
// this list by halves, so it relies on that order being ascending by key.
IdCodes id_codes_of(const sign::SignMap& map) {
    IdCodes state;
    for (const auto& [key, sign] : map) state.emplace_back(key, sign.id_code);
    return state;
}

// Every stamp met, with the state it named when first met.
template <class State>
class StampBook {
public:
    // A known stamp leaves its stored state untouched, so each later meeting is compared with the
    // first one. If stamp 9 was first met with one message and comes back with two, the check
    // fails. The other direction, one state under two stamps, passes here; the tests of unchanged
    // stamps cover that.
    void check(std::uint64_t stamp, const State& state, const std::string& step) {
        const auto [at, fresh] = seen_.try_emplace(stamp, state);
        if (!fresh) {
            EXPECT_EQ(at->second, state) << step << ": stamp " << stamp << " seen again";
        }
    }

private:
    std::map<std::uint64_t, State> seen_;
};

// The held-codes stamps met, with the codes held when each was first met: met again,
// each of those is still held.
class HeldCodesBook {
public:
    // The check runs one way only. A stamp first met with one sign may return with that sign and a
    // second one, but not once the first sign is gone or has another code.
    void check(std::uint64_t stamp, const IdCodes& state, const std::string& step) {
        const auto [at, fresh] = seen_.try_emplace(stamp, state);
        if (fresh) return;
        for (const auto& held : at->second) {
            // The whole pair is looked up, so a sign that is still there under a different code
            // counts as not held.
            EXPECT_TRUE(std::binary_search(state.begin(), state.end(), held))
                << step << ": stamp " << stamp << " seen again without " << held.second;
        }
    }

private:
    std::map<std::uint64_t, IdCodes> seen_;
};

}  // namespace

TEST(ChangeStamp, ManualSourcesStampNamesOneStateOverRandomEdits) {
    // One book serves all seeds and both maps, so a stamp may not be reused by another map object
    // for a different state. Stamps counted from zero within each map would fail here as soon as a
    // second map reached the same count.
    StampBook<ManualSources> book;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        Messages make(seed);
        SignMsgMap map;
        SignMsgMap other;
        for (int step = 0; step < 80; ++step) {
            const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            // Two of the ten draws insert and one removes, which leans the maps towards holding
            // messages for the other cases to work on.
            switch (make.next() % 10) {
                case 0:
                case 1: (void)map.insert(make.key(), make.message()); break;
                case 2: (void)map.remove(make.key()); break;
                case 3: random_sign_messages::change_a_source(map, make); break;
                case 4: {
                    // To another sign's face: the source stays, the sign does not.
                    const SignFaceRef face = make.face();
                    (void)map.modify(make.key(), [&](SignMsgType& message) {
                        if (auto* manual = message.get_if<SignMsgManual>()) manual->sfk = face;
                    });
                    break;
                }
                // The result is assigned over the map, so the stamp is also followed through a map
                // built elsewhere, not just through edits in place.
                case 5: map = random_sign_messages::with_a_face_replaced(map, make, make.next() % 2 == 0 ? 0 : 2); break;
                case 6: {
                    // The addition below points into this vector, so the vector has to stay alive
                    // and unresized until replace_faces has run.
                    std::vector<SignMsgType> added{make.message()};
                    const std::vector<SignMsgMap::Addition> additions{{make.key(), &added[0]}};
                    const SignFaceRef faces[] = {make.face()};
                    auto replacement = map.replace_faces(faces, make.next() % 2 == 0, additions);
                    // The replaced state is entered in the book before it may be undone. The check
                    // after the switch would otherwise see only the restored map, and a stamp
                    // shared by the two states could go unnoticed.
                    book.check(map.manual_sources_stamp(), manual_sources_of(map), name + " (replaced)");
                    if (make.next() % 2 == 0) map.restore(std::move(replacement));
                    break;
                }
                // Each stamp has to travel with its contents; the two checks after the switch look
                // at both maps.
                case 7: std::swap(map, other); break;
                // Both maps may now carry one stamp, since they hold the same state. The next edit
                // that changes the state of either one has to give that map a stamp of its own.
                case 8: other = map; break;
                case 9: {
                    // The map is read after the move on purpose: its stamp has to fit what it
                    // holds now. An emptied map that kept its old stamp would clash with the state
                    // already booked for it.
                    SignMsgMap moved = std::move(map);
                    book.check(map.manual_sources_stamp(), manual_sources_of(map), name + " (moved from)");
                    // In one draw out of four the moved contents are dropped and a new empty map
                    // takes their place; otherwise they come back.
                    map = make.next() % 4 == 0 ? SignMsgMap() : std::move(moved);
                    break;
                }
            }
            book.check(map.manual_sources_stamp(), manual_sources_of(map), name);
            // Most cases do not touch this map. Checking it each time shows that editing one map
            // after a copy does not leak into the other.
            book.check(other.manual_sources_stamp(), manual_sources_of(other), name + " (other)");
        }
        map.clear();
        book.check(map.manual_sources_stamp(), manual_sources_of(map), "cleared");
    }
}

TEST(ChangeStamp, ManualSourcesStampStaysThroughOtherChanges) {
    const SignFaceRef face{SignKey(lib_utils::Uuid::from_u64_pair(5, 1)), 0};
    const SignFaceRef other_face{SignKey(lib_utils::Uuid::from_u64_pair(5, 2)), 0};
    const SignMsgKey manual_key(lib_utils::Uuid::from_u64_pair(7, 1));
    const SignMsgKey automatic_key(lib_utils::Uuid::from_u64_pair(7, 2));
    SignMsgMap map;
    SignMsgManual manual;
    manual.sfk = face;
    // The source is what makes this message count. Without it the list of manual sources would be
    // empty from the start, and removing the message at the end would change nothing.
    manual.source = DestinationNodeRef::destination(DestinationId(lib_utils::Uuid::from_u64_pair(1, 1)));
    (void)map.insert(manual_key, {manual});
    // Taken once and compared after each later edit, so the edits add up and the first one that
    // moves the stamp is named by its message.
    const std::uint64_t stamp = map.manual_sources_stamp();

    SignMsgIdAuto automatic;
    automatic.sfk = other_face;
    (void)map.insert(automatic_key, {automatic});
    EXPECT_EQ(map.manual_sources_stamp(), stamp) << "an automatic message came";
    (void)map.modify(manual_key, [](SignMsgType& message) { message.get_if<SignMsgManual>()->distance = 4.0f; });
    EXPECT_EQ(map.manual_sources_stamp(), stamp) << "a manual message's distance changed";
    // A copy by value, so the insert below does not read from the very entry it replaces.
    const SignMsgType same = *map.find(manual_key);
    (void)map.insert(manual_key, same);
    EXPECT_EQ(map.manual_sources_stamp(), stamp) << "a manual message replaced by its equal";
    std::vector<SignMsgType> added{SignMsgType{automatic}};
    const std::vector<SignMsgMap::Addition> additions{{SignMsgKey(lib_utils::Uuid::from_u64_pair(7, 3)), &added[0]}};
    // Only the automatic messages sit on this face; the manual one is on the other face and has to
    // survive both replacements.
    const SignFaceRef faces[] = {other_face};
    const SignMsgMap copy = map.copy_replacing_faces(faces, true, additions);
    EXPECT_EQ(copy.manual_sources_stamp(), stamp) << "a copy that replaced automatic messages";
    // The second call gets its own message and list, so it does not depend on what the first call
    // left in the earlier ones.
    std::vector<SignMsgType> added_again{SignMsgType{automatic}};
    const std::vector<SignMsgMap::Addition> additions_again{{SignMsgKey(lib_utils::Uuid::from_u64_pair(7, 3)),
                                                             &added_again[0]}};
    (void)map.replace_faces(faces, true, additions_again);
    EXPECT_EQ(map.manual_sources_stamp(), stamp) << "automatic messages replaced in place";
    (void)map.remove(automatic_key);
    EXPECT_EQ(map.manual_sources_stamp(), stamp) << "an automatic message went";
    (void)map.remove(manual_key);
    // A stamp that never moved would pass all the checks above; this one rules that out.
    EXPECT_NE(map.manual_sources_stamp(), stamp) << "the manual message went";
}

// The held-codes stamp, met again, finds the signs it was met with still there.
TEST(ChangeStamp, IdCodesStampNamesOneStateOverRandomEdits) {
    StampBook<IdCodes> book;
    HeldCodesBook held;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        std::mt19937_64 rng(seed);
        // Six keys and three codes keep the number of states small: each key is absent or has one
        // of three codes, which makes 4^6 = 4096. Inserts therefore often replace a sign, and
        // equal states come back.
        const auto key = [&] { return SignKey(lib_utils::Uuid::from_u64_pair(5, rng() % 6)); };
        const auto code = [&] { return "D1-L0." + std::to_string(rng() % 3); };
        sign::SignMap map;
        sign::SignMap other;
        for (int step = 0; step < 80; ++step) {
            const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            switch (rng() % 9) {
                case 0:
                case 1: {
                    sign::Sign s;
                    // The number is drawn apart from the code, so signs with one code can differ
                    // in their id.
                    s.id.num = static_cast<std::uint32_t>(rng() % 4);
                    s.id_code = code();
                    (void)map.insert(key(), std::move(s));
                    break;
                }
                case 2: (void)map.remove(key()); break;
                case 3: {
                    sign::SignId id;
                    id.num = static_cast<std::uint32_t>(rng() % 4);
                    (void)map.set_id(key(), id, code());
                    break;
                }
                case 4: (void)map.set_id_code(key(), code()); break;
                case 5:
                    // The key may be absent, hence the null test. A position is not part of the
                    // state, so the codes booked for the current stamp must still match.
                    if (auto* s = map.get_mut(key())) s->pos2.x += 1.0f;
                    break;
                case 6: std::swap(map, other); break;
                case 7: other = map; break;
                case 8: {
                    sign::SignMap moved = std::move(map);
                    book.check(map.id_codes_stamp(), id_codes_of(map), name + " (moved from)");
                    map = std::move(moved);
                    break;
                }
            }
            book.check(map.id_codes_stamp(), id_codes_of(map), name);
            book.check(other.id_codes_stamp(), id_codes_of(other), name + " (other)");
            // The same states go into both books: the first wants them equal when a stamp returns,
            // this one only wants the earlier codes still present.
            held.check(map.held_codes_stamp(), id_codes_of(map), name);
            held.check(other.held_codes_stamp(), id_codes_of(other), name + " (other)");
        }
        map.clear();
        book.check(map.id_codes_stamp(), id_codes_of(map), "cleared");
        held.check(map.held_codes_stamp(), id_codes_of(map), "cleared");
    }
}

TEST(ChangeStamp, IdCodesStampStaysThroughOtherChanges) {
    sign::SignMap map;
    const SignKey key(lib_utils::Uuid::from_u64_pair(5, 1));
    sign::Sign s;
    s.id_code = "D1-L0.01";
    (void)map.insert(key, s);
    const std::uint64_t stamp = map.id_codes_stamp();
    const std::uint64_t held = map.held_codes_stamp();
    map.get_mut(key)->rot = 1.0f;
    EXPECT_EQ(map.id_codes_stamp(), stamp) << "a sign turned";
    s.pos2.x = 3.0f;
    (void)map.insert(key, s);
    EXPECT_EQ(map.id_codes_stamp(), stamp) << "a sign replaced by one with its code";
    // The result is true although the sign already has this code, so it does not tell whether
    // anything changed.
    EXPECT_TRUE(map.set_id_code(key, "D1-L0.01"));
    EXPECT_EQ(map.id_codes_stamp(), stamp) << "the same code given again";
    EXPECT_EQ(map.held_codes_stamp(), held);
    (void)map.insert(SignKey(lib_utils::Uuid::from_u64_pair(5, 2)), s);
    EXPECT_NE(map.id_codes_stamp(), stamp) << "a sign came";
    // The two stamps part here. The added sign changes the full set of codes, but each code held
    // before is still held.
    EXPECT_EQ(map.held_codes_stamp(), held) << "a sign came";
    EXPECT_TRUE(map.set_id_code(key, "D1-L0.02"));
    // The pair of this key and its first code is gone, so the held-codes stamp may not stay.
    EXPECT_NE(map.held_codes_stamp(), held) << "a new code";
}

}  // namespace change_stamp_test
