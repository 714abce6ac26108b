/*
 * Checks the sign-message map in memory and as JSON text. The small builders make messages of each
 * kind on three fixed faces, and the tests hold the map's index answers against a scan of its
 * messages after inserts, edits, copies and removals. Bulk operations are compared with the same
 * change done step by step, and carried display overrides with a table of cases. The file tests
 * read hand-written and generated texts, write them back and compare the text exactly, so a change
 * in field order or number format shows up there.
 */
#include "lib_model/sign_msg/sign_msg_map.hpp"

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace sign_msg_map_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::sign_msg;
using sign::sign_type::enums::Direction;
using json_text::read_error;
using json_text::write;

namespace {

// These three helpers dereference the parse result unchecked, so the text given must be a valid
// UUID.
SignKey sign_key(const char* text) { return SignKey(*lib_utils::Uuid::parse(text)); }
SignMsgKey msg_key(const char* text) { return SignMsgKey(*lib_utils::Uuid::parse(text)); }
PathPointId point(const char* text) { return PathPointId(*lib_utils::Uuid::parse(text)); }

// The constants below are built from one another from top to bottom: a face needs its sign's key
// first, so the order of these lines matters. Two faces share one sign and the third belongs to
// another, which lets faces_of_sign be told apart from lookups by face.
const SignKey kSign = sign_key("55555555-5555-4555-8555-555555555555");
const SignKey kOtherSign = sign_key("56565656-5656-4565-8565-565656565656");
const SignFaceRef kFace{kSign, 0};
const SignFaceRef kBackFace{kSign, 1};
const SignFaceRef kOtherFace{kOtherSign, 0};
const PathPointId kT = point("33333333-3333-4333-8333-333333333333");
const PathPointId kU = point("44444444-4444-4444-8444-444444444444");

// Sets only what the tests tell messages apart by; the other fields keep the record's defaults, so
// two calls with equal arguments give equal messages.
SignMsgType dir(SignFaceRef face, PathPointId target, Direction direction) {
    SignMsgDirAuto d;
    d.sfk = face;
    d.target_point = target;
    d.direction = direction;
    return {d};
}
SignMsgType nav(SignFaceRef face, PathPointId target) {
    SignMsgNavAuto n;
    n.sfk = face;
    n.target_point = target;
    return {n};
}
SignMsgType id(SignFaceRef face, PathPointId target) {
    SignMsgIdAuto i;
    i.sfk = face;
    i.target_point = target;
    return {i};
}
// Without the optional arguments this is an unselected manual message with neither target nor
// direction. The override cases need the target and direction, since those decide whether an old
// message corresponds to it.
SignMsgType manual(SignFaceRef face, std::optional<PathPointId> target = std::nullopt,
                   std::optional<Direction> direction = std::nullopt, bool selected = false) {
    SignMsgManual m;
    m.sfk = face;
    m.target_point = target;
    m.direction = direction;
    m.selected = selected;
    return {m};
}

// The keys of `face` found by scanning every message: what the index must agree with.
std::vector<SignMsgKey> scanned_keys(const SignMsgMap& map, const SignFaceRef& face) {
    // Filled in the order the map is walked, so comparing with this list checks the order of the
    // index's answer as well as its content.
    std::vector<SignMsgKey> keys;
    for (const auto& [key, message] : map) {
        if (message.sfk() == face) keys.push_back(key);
    }
    return keys;
}

// Checks the three known faces, including those without messages, where both sides must be empty.
// Entries must point to the very message that find answers, not to an equal copy elsewhere.
void expect_index_matches_scan(const SignMsgMap& map) {
    for (const SignFaceRef& face : {kFace, kBackFace, kOtherFace}) {
        EXPECT_EQ(map.keys_for_face(face), scanned_keys(map, face)) << debug_text(face);
        for (const SignMsgMap::Entry& entry : map.entries_for_face(face)) EXPECT_EQ(entry.message, map.find(entry.key));
    }
}

// A text that fails to read is reported with its error and answered as an empty map, so the test
// carries on to its next checks instead of dereferencing a missing value.
SignMsgMap read_map(const std::string& text) {
    auto map = json::from_text<SignMsgMap>(text);
    EXPECT_TRUE(map.has_value()) << text << "\n" << (map ? "" : map.error().text());
    return map ? *map : SignMsgMap{};
}

// Stored fixtures, written by hand.
const std::string kSfkText = R"({"sign":"55555555-5555-4555-8555-555555555555","face_idx":0})";
// Field order, the 0.0 and the explicit null match what the writer gives, because tests compare
// written text with this string exactly. Put together from kSfkText, which must be defined above
// it.
const std::string kManualText =
    R"({"Manual":{"sfk":)" + kSfkText +
    R"(,"source":{"kind":"Destination","id":"77777777-7777-4777-8777-777777777777"},"distance":0.0,"direction":null,"selected":true}})";
// Also used as expected output, so it spells out fields that are null or false. Its face is kFace,
// like that of the manual text.
const std::string kDirText = R"({"DirAuto":{"sfk":)" + kSfkText +
                             R"(,"tp_idx":"33333333-3333-4333-8333-333333333333","distance":12.5,"path":[],"direction":"Left",)"
                             R"("destination_display_ref":null,"selected":true,"auto_selected":true,"manual_selected_override":null,)"
                             R"("linked_override_active":false,"order_provenance":{"covered_target_point_ids":)"
                             R"(["33333333-3333-4333-8333-333333333333"],"priority_weight":2.0}}})";

}  // namespace

// Takes one map through each way of changing it and compares index and scan after the changes. The
// steps build on one another: the keys a, b and c keep their meaning, while their messages change
// face and kind.
TEST(SignMsgMap, FaceIndexFollowsEveryChange) {
    SignMsgMap map;
    const SignMsgKey a = msg_key("00000000-0000-4000-8000-00000000000a");
    const SignMsgKey b = msg_key("00000000-0000-4000-8000-00000000000b");
    const SignMsgKey c = msg_key("00000000-0000-4000-8000-00000000000c");
    // Insert answers the message it replaced, so a new key gives an empty answer. The keys go in
    // as c, a, b, to show below that order of insertion does not matter.
    EXPECT_FALSE(map.insert(c, dir(kFace, kT, Direction::Left)).has_value());
    EXPECT_FALSE(map.insert(a, manual(kFace)).has_value());
    EXPECT_FALSE(map.insert(b, id(kBackFace, kT)).has_value());
    expect_index_matches_scan(map);
    // Though c was inserted first, a comes first in the answer: a face's keys are listed in key
    // order.
    EXPECT_EQ(map.keys_for_face(kFace), (std::vector<SignMsgKey>{a, c}));
    EXPECT_EQ(map.faces_of_sign(kSign), (std::vector<SignFaceRef>{kFace, kBackFace}));
    EXPECT_EQ(map.entries_for_face(kBackFace).size(), 1u);
    EXPECT_EQ(map.entries_for_face(kBackFace)[0].message, map.find(b));

    // Replacing a message moves it to its new face.
    const auto replaced = map.insert(a, nav(kOtherFace, kU));
    ASSERT_TRUE(replaced.has_value());
    // The answer is the old message under a, which was manual, and not the navigation message that
    // took its place.
    EXPECT_TRUE(replaced->is<SignMsgManual>());
    expect_index_matches_scan(map);

    // Changing a message's face through the map's write access.
    EXPECT_TRUE(map.modify(c, [](SignMsgType& m) { m.get_if<SignMsgDirAuto>()->sfk = kBackFace; }));
    // For a key the map does not hold, modify answers false.
    EXPECT_FALSE(map.modify(msg_key("00000000-0000-4000-8000-0000000000ff"), [](SignMsgType&) {}));
    expect_index_matches_scan(map);
    // The callback gets write access to the messages themselves, so the map has to renew its index
    // after it. The generic visitor works because each record kind has an sfk.
    map.modify_each([](SignMsgKey, SignMsgType& m) {
        std::visit([](auto& record) { record.sfk = kFace; }, m.kind);
    });
    expect_index_matches_scan(map);
    // The three messages are now on kFace. The back face and the other sign must vanish from the
    // answers, not stay behind as faces with an empty list.
    EXPECT_EQ(map.faces_of_sign(kSign), (std::vector<SignFaceRef>{kFace}));
    EXPECT_TRUE(map.faces_of_sign(kOtherSign).empty());

    // Copies and moves index their own messages.
    SignMsgMap assigned;
    // Assigned over an existing map and, below, moved from a temporary copy: two separate ways for
    // an index to end up pointing at another map's messages.
    assigned = map;
    SignMsgMap moved = SignMsgMap(map);
    // Changes the original only after both others were made. They must still hold three messages
    // and stay equal to each other, which fails if they share storage or index with the original.
    EXPECT_TRUE(map.remove(b).has_value());
    expect_index_matches_scan(assigned);
    expect_index_matches_scan(moved);
    EXPECT_EQ(assigned, moved);

    // Removing the same key again answers nothing and must leave the index as it was.
    EXPECT_FALSE(map.remove(b).has_value());
    expect_index_matches_scan(map);
    map.clear();
    // Messages, face index and lookup by key are asked separately, since a clear that forgot one
    // of them could still pass the other checks.
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.keys_for_face(kFace).empty());
    EXPECT_EQ(map.find(a), nullptr);
}

// Starts with three automatic messages and one manual on the front face, and one of each on the
// back face, six in all. The flag true takes just the automatic ones of a face; false takes the
// manual ones too.
TEST(SignMsgMap, RemoveForSfk) {
    SignMsgMap map;
    const SignMsgKey keep_manual = SignMsgKey::new_v4();
    (void)map.insert(SignMsgKey::new_v4(), dir(kFace, kT, Direction::Left));
    (void)map.insert(SignMsgKey::new_v4(), dir(kFace, kU, Direction::Right));
    (void)map.insert(SignMsgKey::new_v4(), id(kFace, kT));
    (void)map.insert(keep_manual, manual(kFace));
    (void)map.insert(SignMsgKey::new_v4(), dir(kBackFace, kT, Direction::Left));
    (void)map.insert(SignMsgKey::new_v4(), manual(kBackFace));

    // A copy without faces equals copying and removing them (a face without messages
    // included), index and all.
    for (const bool automatic : {true, false}) {
        SignMsgMap removed = map;
        removed.remove_for_sfk(kFace, automatic);
        removed.remove_for_sfk(kOtherFace, automatic);
        // The faces are listed in the opposite order to the removals above, so the result must not
        // depend on the order in which they are given.
        const std::vector<SignFaceRef> faces{kOtherFace, kFace};
        const SignMsgMap copied = map.copy_without_faces(faces, automatic);
        EXPECT_EQ(copied, removed);
        EXPECT_EQ(copied.keys_for_face(kFace), removed.keys_for_face(kFace));
        EXPECT_EQ(copied.keys_for_face(kBackFace), removed.keys_for_face(kBackFace));
        expect_index_matches_scan(copied);
    }

    // Of the four messages on kFace only the manual one stays; the two on the back face are
    // untouched, although they belong to the same sign.
    SignMsgMap automatic_only = map;
    automatic_only.remove_for_sfk(kFace, true);
    EXPECT_EQ(scanned_keys(automatic_only, kFace), std::vector<SignMsgKey>{keep_manual});
    EXPECT_EQ(scanned_keys(automatic_only, kBackFace).size(), 2u);
    expect_index_matches_scan(automatic_only);

    // With false the manual message goes as well, so 6 - 4 = 2 messages remain, both on the back
    // face.
    map.remove_for_sfk(kFace, false);
    EXPECT_TRUE(scanned_keys(map, kFace).empty());
    EXPECT_EQ(scanned_keys(map, kBackFace).size(), 2u);
    expect_index_matches_scan(map);
    map.remove_for_sfk(kOtherFace, false);  // a face without messages
    EXPECT_EQ(map.size(), 2u);
}

// Replacing faces in one pass equals copying, removing the faces and inserting each
// addition in turn: an addition may take a kept key, one key may be added twice (the
// later counts), and additions fall before, between and after the kept keys.
TEST(SignMsgMap, CopyReplacingFacesEqualsRemovingThenInserting) {
    // The keys are spaced by their first digit, which makes the order easy to see: 1, 2, 4, 6 and
    // 8 are held, and the additions use 0, 3, 6, 9 and 3 again.
    SignMsgMap map;
    const SignMsgKey kept_manual = msg_key("20000000-0000-4000-8000-000000000000");
    const SignMsgKey kept_other = msg_key("60000000-0000-4000-8000-000000000000");
    (void)map.insert(msg_key("10000000-0000-4000-8000-000000000000"), dir(kFace, kT, Direction::Left));
    (void)map.insert(kept_manual, manual(kFace));
    (void)map.insert(msg_key("40000000-0000-4000-8000-000000000000"), nav(kFace, kU));
    (void)map.insert(kept_other, dir(kOtherFace, kU, Direction::Right));
    (void)map.insert(msg_key("80000000-0000-4000-8000-000000000000"), manual(kBackFace));

    struct Added {
        const char* key;
        SignMsgType message;
    };
    // The order of the rows counts: the last one repeats the key of the second and must win,
    // leaving a manual message on the back face under it.
    const std::vector<Added> added{
        {"00000000-0000-4000-8000-000000000001", dir(kFace, kU, Direction::Right)},  // before every key
        {"30000000-0000-4000-8000-000000000000", id(kFace, kT)},
        {"60000000-0000-4000-8000-000000000000", nav(kFace, kT)},  // takes a kept key
        {"90000000-0000-4000-8000-000000000000", dir(kBackFace, kT, Direction::Left)},  // after every key
        {"30000000-0000-4000-8000-000000000000", manual(kBackFace, kT)},  // the same key again
    };
    const std::vector<SignFaceRef> faces{kBackFace, kFace};
    // With true, keys 1 and 4 go and 2, 6 and 8 stay; the additions bring 0, 3 and 9 and overwrite
    // 6, which makes six messages. With false, 2 and 8 go too, which leaves four.
    for (const bool automatic : {true, false}) {
        SignMsgMap expected = map;
        // Removal of all the faces has to come before the first insert. Otherwise a new message on
        // one of these faces could be removed again.
        for (const SignFaceRef& face : faces) expected.remove_for_sfk(face, automatic);
        for (const Added& a : added) (void)expected.insert(msg_key(a.key), a.message);

        // The messages are complete before their addresses are taken below, because a push_back
        // that reallocates would leave earlier additions pointing to freed memory.
        std::vector<SignMsgType> messages;
        for (const Added& a : added) messages.push_back(a.message);
        std::vector<SignMsgMap::Addition> additions;
        for (std::size_t i = 0; i < added.size(); ++i) additions.push_back({msg_key(added[i].key), &messages[i]});
        const SignMsgMap replaced = map.copy_replacing_faces(faces, automatic, additions);

        EXPECT_EQ(replaced, expected) << automatic;
        for (const SignFaceRef& face : {kFace, kBackFace, kOtherFace}) {
            EXPECT_EQ(replaced.keys_for_face(face), expected.keys_for_face(face)) << automatic;
        }
        expect_index_matches_scan(replaced);
        // The kept manual message is on a replaced face and no addition uses its key, so it
        // survives just when the automatic ones alone are removed.
        EXPECT_EQ(replaced.contains(kept_manual), automatic);
    }
}

// Each case puts one old message into a map and hands one new message to the carry-over, then
// compares the new message's visibility. An override passes on only if the two messages correspond
// in face, target and kind of content.
TEST(SignMsgMap, DisplayOverridesCarryToCorrespondingNewMessages) {
    // Takes the message by value and returns the changed copy. The requires test lets the one
    // visitor compile for each record kind; a kind without the field comes back unchanged.
    auto with_override = [](SignMsgType m, bool override_value) {
        std::visit(
            [&](auto& r) {
                if constexpr (requires { r.manual_selected_override; }) r.manual_selected_override = override_value;
            },
            m.kind);
        return m;
    };
    // Sets the state the automatic decision would have left: what it chose, whether the message is
    // shown, and whether a linked override is at work. Records without auto_selected still get
    // selected, so this also accepts a manual message.
    auto with_auto = [](SignMsgType m, std::optional<bool> auto_selected, bool selected, bool linked = false) {
        std::visit(
            [&](auto& r) {
                if constexpr (requires { r.auto_selected; }) {
                    r.auto_selected = auto_selected;
                    r.linked_override_active = linked;
                }
                r.selected = selected;
            },
            m.kind);
        return m;
    };
    struct Case {
        const char* what;
        SignMsgType old_message;
        SignMsgType fresh;
        // The first value is whether the message is shown and the second its own override, if it
        // has one. The third is expected to be false in each row, even in the one whose new
        // message starts with linked_override_active set.
        SignMsgVisibilityState expected;
    };
    // The old message used by the rows about directions: hidden by hand. Against a new message
    // with automatic decision true, the false differs and is kept as an override. Against a
    // decision of false it says nothing new, so the message is hidden without one.
    const SignMsgType hide_left = with_override(dir(kFace, kT, Direction::Left), false);
    // The rows show what corresponds: a direction needs the same direction in the new message,
    // automatic or manual, while navigation passes to identification, and identification to a
    // manual message without direction. A manual receiver takes just the shown state, so its
    // second value stays empty.
    const Case cases[] = {
        {"same target and direction: hidden, override kept", hide_left,
         with_auto(dir(kFace, kT, Direction::Left), true, true), {false, false, false}},
        {"another direction: untouched", hide_left, with_auto(dir(kFace, kT, Direction::Right), true, true),
         {true, std::nullopt, false}},
        {"another target: untouched", hide_left, with_auto(dir(kFace, kU, Direction::Left), true, true),
         {true, std::nullopt, false}},
        {"agrees with the automatic decision: no override", hide_left,
         with_auto(dir(kFace, kT, Direction::Left), false, false), {false, std::nullopt, false}},
        {"agrees, but hidden by a linked override: override kept", hide_left,
         with_auto(dir(kFace, kT, Direction::Left), false, false, true), {false, false, false}},
        {"no automatic decision: selected decides", hide_left,
         with_auto(dir(kFace, kT, Direction::Left), std::nullopt, true), {false, false, false}},
        {"a new message with its own override keeps it", hide_left,
         with_override(with_auto(dir(kFace, kT, Direction::Left), true, true), true), {true, true, false}},
        {"direction to navigation: untouched", hide_left, with_auto(nav(kFace, kT), true, true),
         {true, std::nullopt, false}},
        {"direction to a manual message with that direction", hide_left,
         manual(kFace, kT, Direction::Left, true), {false, std::nullopt, false}},
        {"direction to a manual message without direction: untouched", hide_left, manual(kFace, kT, {}, true),
         {true, std::nullopt, false}},
        {"navigation to identification", with_override(nav(kFace, kT), true),
         with_auto(id(kFace, kT), false, false), {true, true, false}},
        {"identification to a manual message without direction", with_override(id(kFace, kT), true),
         manual(kFace, kT, {}, false), {true, std::nullopt, false}},
        {"navigation to a manual message with direction: untouched", with_override(nav(kFace, kT), true),
         manual(kFace, kT, Direction::Left, false), {false, std::nullopt, false}},
        {"navigation to direction: untouched", with_override(nav(kFace, kT), false),
         with_auto(dir(kFace, kT, Direction::Left), true, true), {true, std::nullopt, false}},
        {"old message without override passes nothing", with_auto(dir(kFace, kT, Direction::Left), true, false),
         with_auto(dir(kFace, kT, Direction::Left), true, true), {true, std::nullopt, false}},
        {"old manual message passes nothing", manual(kFace, kT, Direction::Left, false),
         manual(kFace, kT, Direction::Left, true), {true, std::nullopt, false}},
        {"message of another face passes nothing", with_override(dir(kBackFace, kT, Direction::Left), false),
         with_auto(dir(kFace, kT, Direction::Left), true, true), {true, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SignMsgMap map;
        (void)map.insert(SignMsgKey::new_v4(), c.old_message);
        const SignMsgMap before = map;
        // The new messages are outside the map, in a container the call changes in place; element
        // 0 is then the result. The map is read for the old state and must come out unchanged, as
        // the last check of the loop confirms.
        std::vector<SignMsgType> fresh{c.fresh};
        map.copy_sfk_msgs_marked_state_to_container(kFace, fresh);
        EXPECT_EQ(fresh[0].visibility_state(), c.expected) << c.what << ": " << debug_text(fresh[0]);
        EXPECT_EQ(map, before) << c.what;
    }
}

// Covers the two stored forms, an object by key and an array of slots, and the one form that is
// written. Reading either and writing it must give the object form, whatever order or letter case
// the keys had.
TEST(SignMsgMapFile, ReadsBothFormsAndWritesTheObjectFormInKeyOrder) {
    // Keys out of order, one in upper case: written back sorted, in lower case.
    const SignMsgMap map = read_map(R"({"BBBBBBBB-0000-4000-8000-000000000000":)" + kManualText +
                                    R"(,"aaaaaaaa-0000-4000-8000-000000000000":)" + kDirText + "}");
    // The manual message was first in the text but has the larger key, so it is written second.
    EXPECT_EQ(write(map), R"({"aaaaaaaa-0000-4000-8000-000000000000":)" + kDirText +
                              R"(,"bbbbbbbb-0000-4000-8000-000000000000":)" + kManualText + "}");

    // The slot array: placeholder (its message dropped), a manual message in slot 1,
    // an empty slot 2, a direction message in slot 3 (as [value, version]).
    const SignMsgMap slots = read_map(R"([{"value":)" + kManualText + R"(,"version":0},{"value":)" + kManualText +
                                      R"(,"version":1,"x":0},{"value":null,"version":2},[)" + kDirText + R"(,3]])");
    // The array has no UUID keys, so they are made from the slots: slot 1 with version 1 gives a
    // key ending in 000100000001, slot 3 with version 3 one ending in 000300000003. The unknown
    // field x in slot 1 does no harm.
    EXPECT_EQ(write(slots), R"({"534d4b59-0000-4001-8000-000100000001":)" + kManualText +
                                R"(,"534d4b59-0000-4001-8000-000300000003":)" + kDirText + "}");
    // Both messages that were read lie on kFace, so the face index must have been filled from the
    // array form too.
    EXPECT_EQ(slots.keys_for_face(kFace).size(), 2u);

    // Both empty forms, and an array whose single slot has no value, read as an empty map; the
    // empty map is written in the object form.
    EXPECT_TRUE(read_map("{}").empty());
    EXPECT_TRUE(read_map("[]").empty());
    EXPECT_TRUE(read_map(R"([{"version":0}])").empty());
    EXPECT_EQ(write(SignMsgMap{}), "{}");

    // A key given twice, in the same or another text form, is refused: no message is
    // dropped unseen.
    for (const char* second : {"aaaaaaaa-0000-4000-8000-000000000000", "AAAAAAAA-0000-4000-8000-000000000000",
                               "aaaaaaaa000040008000000000000000"}) {
        // The error repeats the second key as it stands in the text, upper case or without
        // hyphens, not in its normal form. Comparing the texts alone would miss the last two, so
        // keys have to be compared after parsing.
        EXPECT_EQ(read_error<SignMsgMap>(R"({"aaaaaaaa-0000-4000-8000-000000000000":)" + kManualText + ",\"" +
                                         second + "\":" + kDirText + "}"),
                  std::string("duplicate key `") + second + "` in `sign_messages`");
    }
    // Also when another key came between the two.
    EXPECT_EQ(read_error<SignMsgMap>(R"({"aaaaaaaa-0000-4000-8000-000000000000":)" + kManualText +
                                     R"(,"bbbbbbbb-0000-4000-8000-000000000000":)" + kDirText +
                                     R"(,"aaaaaaaa-0000-4000-8000-000000000000":)" + kDirText + "}"),
              "duplicate key `aaaaaaaa-0000-4000-8000-000000000000` in `sign_messages`");
}

// Builds a map by single inserts, then expects the same answers from a map read from its text,
// from a copy, and from one read with its messages in another order.
TEST(SignMsgMapFile, AMapReadOrCopiedAnswersEveryFaceAndSourceAsOneBuiltMessageByMessage) {
    // Thirty signs of up to three faces, their messages' random keys scattered over the
    // faces (as a file lists them), a manual message in four with one of a few sources,
    // a message now and then replaced under its key.
    std::mt19937_64 rng(11);
    // Drawn from the seeded generator, so the keys and faces are the same in each run.
    const auto random_uuid = [&] { return lib_utils::Uuid::from_u64_pair(rng(), rng()); };
    std::vector<SignFaceRef> faces;
    for (int s = 0; s < 30; ++s) {
        const SignKey sign(random_uuid());
        // Sign s gets s % 3 + 1 faces: sign 0 one, sign 1 two, sign 2 three. Thirty signs give 60
        // faces, so 600 rounds put about ten messages on each.
        for (std::uint8_t f = 0; f <= s % 3; ++f) faces.push_back({sign, f});
    }
    std::vector<DestinationNodeRef> sources;
    for (int i = 0; i < 4; ++i) sources.push_back(DestinationNodeRef::group(DestinationGroupId(random_uuid())));
    sources.push_back(DestinationNodeRef::destination(DestinationId(random_uuid())));
    SignMsgMap built;
    std::vector<SignMsgKey> keys;
    for (int i = 0; i < 600; ++i) {
        const SignFaceRef face = faces[rng() % faces.size()];
        SignMsgType message = dir(face, kT, Direction::Left);
        if (rng() % 4 == 0) {
            SignMsgManual m;
            m.sfk = face;
            m.source = sources[rng() % sources.size()];
            message = SignMsgType{m};
        }
        // The empty test comes first because there is no old key to pick in the first round, and a
        // remainder by zero is undefined. About one later round in ten reuses a key, which can
        // move its message to another face or source.
        const bool again = !keys.empty() && rng() % 10 == 0;
        const SignMsgKey key = again ? keys[rng() % keys.size()] : SignMsgKey(random_uuid());
        if (!again) keys.push_back(key);
        (void)built.insert(key, std::move(message));
    }
    // Equal maps are the starting point; the answers by face, sign and source are then compared on
    // their own. ASSERT needs a function returning void, and a failure leaves this lambda but not
    // the test.
    const auto expect_same_answers = [&](const SignMsgMap& map) {
        ASSERT_EQ(map, built);
        for (const SignFaceRef& face : faces) {
            EXPECT_EQ(map.keys_for_face(face), built.keys_for_face(face)) << debug_text(face);
            EXPECT_EQ(map.faces_of_sign(face.sign), built.faces_of_sign(face.sign));
            for (const SignMsgMap::Entry& entry : map.entries_for_face(face)) {
                // The pointer must belong to the map under test. Comparing it with the one from
                // built would be wrong, since equal messages lie at different addresses there.
                EXPECT_EQ(entry.message, map.find(entry.key));
            }
        }
        for (const DestinationNodeRef& source : sources) {
            const auto entries = map.manual_entries_for_source(source);
            const auto expected = built.manual_entries_for_source(source);
            // Equal sizes are required before the loop, which reads both lists by the same index.
            ASSERT_EQ(entries.size(), expected.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].key, expected[i].key);
                EXPECT_EQ(entries[i].message, map.find(entries[i].key));
            }
        }
    };
    expect_same_answers(read_map(write(built)));
    // A copy of the whole map takes another path than reading, yet has to give the same answers.
    expect_same_answers(SignMsgMap(built));

    // Read from a text that lists the messages face by face rather than by key.
    std::string by_face = "{";
    // Keys ascend within a face but start low again at the next one, so the text as a whole is not
    // in key order and the reader cannot rely on sorted input.
    for (const SignFaceRef& face : faces) {
        for (const SignMsgKey& key : built.keys_for_face(face)) {
            // At size 1 the text holds just the opening brace, so the first message gets no comma
            // before it.
            if (by_face.size() > 1) by_face += ',';
            by_face += '"' + key.uuid().to_string() + "\":" + write(*built.find(key));
        }
    }
    by_face += '}';
    expect_same_answers(read_map(by_face));
}

// Each row pairs a text with the exact error expected. Texts of the wrong shape share one message,
// whatever the detail; syntax errors, and numbers too large for a float, have messages of their
// own.
TEST(SignMsgMapFile, MalformedMapsAreRefused) {
    // One text for whatever fits neither the object form nor the slot array, from a bare null to a
    // single bad field deep inside a message.
    constexpr const char* kMismatch = "data did not match any variant of untagged enum SignMsgRepr";
    const std::string key = R"("aaaaaaaa-0000-4000-8000-000000000000":)";
    const std::string dir_without_path = R"({"DirAuto":{"sfk":)" + kSfkText +
                                         R"(,"tp_idx":"33333333-3333-4333-8333-333333333333","distance":1,)"
                                         R"("direction":"Left","selected":true}})";
    struct Case {
        std::string text;
        std::string error;
    };
    // The largest finite float is about 3.4028235e38, so 4e38 and -3.5e38 lie just outside the
    // range on either side, although both are ordinary doubles. The range is checked for distances
    // and for priority_weight, and in both stored forms.
    const Case cases[] = {
        {"null", kMismatch},
        {"5", kMismatch},
        {R"("Manual")", kMismatch},
        {R"({"not-a-key":)" + kManualText + "}", kMismatch},
        {"{" + key + R"("Manual"})", kMismatch},
        {"{" + key + R"({"Manual":{"sfk":)" + kSfkText + R"(,"selected":true},"DirAuto":{}}})", kMismatch},
        {"{" + key + R"({"manual":{"sfk":)" + kSfkText + R"(,"selected":true}}})", kMismatch},
        {"{" + key + dir_without_path + "}", kMismatch},
        {"{" + key + R"({"Manual":{"sfk":)" + kSfkText + R"(,"selected":true,"selected":false}}})", kMismatch},
        {"{" + key + R"({"Manual":{"sfk":)" + kSfkText + R"(,"selected":null}}})", kMismatch},
        {"{" + key + R"({"Manual":{"sfk":5,"selected":true}}})", kMismatch},
        {R"([{"value":null,"version":0},{"value":)" + kManualText + "}]", kMismatch},
        // A syntax error is the parser's own.
        {"{" + key, "EOF while parsing a value"},
        // Numbers beyond the 32-bit float range could never be saved again: refused by name.
        {"{" + key + R"({"Manual":{"sfk":)" + kSfkText + R"(,"distance":1e39,"selected":true}}})",
         "invalid value: floating point `1e39`, expected a finite f32"},
        {"{" + key + R"({"NavAuto":{"sfk":)" + kSfkText +
             R"(,"tp_idx":"33333333-3333-4333-8333-333333333333","distance":-3.5e38,"selected":true}}})",
         "invalid value: floating point `-3.5e38`, expected a finite f32"},
        {"{" + key + R"({"NavAuto":{"sfk":)" + kSfkText +
             R"(,"tp_idx":"33333333-3333-4333-8333-333333333333","distance":1,"selected":true,)"
             R"("order_provenance":{"covered_target_point_ids":[],"priority_weight":1e300}}}})",
         "invalid value: floating point `1e300`, expected a finite f32"},
        {R"([{"version":0},{"value":{"Manual":{"sfk":)" + kSfkText + R"(,"distance":4e38,"selected":true}},"version":1}])",
         "invalid value: floating point `4e38`, expected a finite f32"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<SignMsgMap>(c.text), c.error) << c.text;

    // The largest finite distance reads and saves again.
    const std::string largest = "{" + key + R"({"Manual":{"sfk":)" + kSfkText +
                                R"(,"distance":3.4028235e38,"direction":null,"selected":true}})" + "}";
    // The text must come back exactly, so the number is written with the same digits. It also
    // fixes how unset fields are saved: direction as null, while source does not appear.
    EXPECT_EQ(write(read_map(largest)), largest);

    // A distance that could not be read back is refused on writing, never saved.
    SignMsgMap not_finite;
    SignMsgManual m;
    // JSON has no way to write NaN, and the reader refuses numbers that are not finite.
    m.distance = std::numeric_limits<float>::quiet_NaN();
    (void)not_finite.insert(SignMsgKey::new_v4(), {m});
    // The write helper answers a failure as text beginning with this mark, so the check needs no
    // separate error value.
    EXPECT_TRUE(write(not_finite).starts_with("(failed) ")) << write(not_finite);
}

// Two maps get the same messages in opposite order. Their texts must match byte for byte, which
// holds only if the output follows the keys and not the history of the map.
TEST(SignMsgMapFile, TwoSavesOfTheSameMessagesAreByteIdentical) {
    std::vector<std::pair<SignMsgKey, SignMsgType>> entries;
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200; ++i) {
        // The fixed seed repeats the same 128-bit keys in each run. They have to differ from one
        // another: for a repeated key the later insert counts, and the two directions would then
        // keep different messages.
        const SignMsgKey key(lib_utils::Uuid::from_u64_pair(rng(), rng()));
        entries.emplace_back(key, i % 3 == 0 ? manual(kFace, kT, Direction::Left, true) : dir(kBackFace, kU, Direction::Right));
    }
    SignMsgMap forwards;
    for (const auto& [key, message] : entries) (void)forwards.insert(key, message);
    SignMsgMap backwards;
    // Walks the same list from its end, so the last message goes in first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) (void)backwards.insert(it->first, it->second);

    const std::string text = write(forwards);
    EXPECT_EQ(write(backwards), text);
    // Reading and writing again must change nothing, so a file that is loaded and saved without
    // edits stays the same. The comparison below checks the messages themselves and not just their
    // text.
    EXPECT_EQ(write(read_map(text)), text);
    EXPECT_EQ(read_map(text), forwards);
}

}  // namespace sign_msg_map_test
