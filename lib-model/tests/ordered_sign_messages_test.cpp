// The display order of a face's messages: automatic order under the sort rules and the
// locale collation, the manual order merged in, diagnostics, and the failures.

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_ordering_fixture.hpp"
#include "lib_model/generation/effective_weight.hpp"
#include "lib_i18n/collation.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_utils/parallel.hpp"

namespace ordered_sign_messages_test {

using namespace ordering_fixture;
using message_sorting::MessageSortField;
using message_sorting::MessageSortRule;
using message_sorting::MessageSortSpec;
using message_sorting::ProjectLocale;
using message_sorting::SortDirection;
using model::ordered_messages::OrderedSignMessages;
using sign_msg::MessageOrderIdentityDiagnostic;

namespace {

// The contents in display order (failing the test on an error).
std::vector<std::string> contents(const Model& model, SignFaceRef face, bool visible_only = true) {
    // The default leaves hidden messages out; pass false to list them after the shown ones.
    auto ordered = ordered_sign_messages(model, face, visible_only);
    // EXPECT is used because ASSERT needs a function returning void. The error text is read just
    // when there is no value.
    EXPECT_TRUE(ordered.has_value()) << (ordered ? "" : ordered.error().message);
    std::vector<std::string> out;
    // After a failure the caller gets an empty list, which keeps the loop from reading a result
    // that holds an error.
    if (!ordered) return out;
    for (const auto& m : ordered->messages) out.push_back(m.content);
    return out;
}

// Compares by key where the contents cannot tell messages apart, as with two messages that show
// the same text.
std::vector<SignMsgKey> keys(const OrderedSignMessages& ordered) {
    std::vector<SignMsgKey> out;
    for (const auto& m : ordered.messages) out.push_back(m.sign_msg_key);
    return out;
}

}  // namespace

// A face that exists but has no messages is a success with an empty list, while a face that does
// not exist is an error. Callers have to keep the two apart.
TEST(OrderedSignMessages, EmptyAndMissingFaces) {
    Project p;
    const SignKey sign = p.sign(1, 2);
    auto empty = ordered_sign_messages(p.model, {sign, 1}, false);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->messages.empty());
    EXPECT_TRUE(empty->diagnostics.empty());
    EXPECT_FALSE(empty->manual_order_applied);
    // The sign was made with two faces, so index 1 above is the last valid one and 2 is the first
    // past the end. A sign that is not in the model gives the same message as a bad index.
    EXPECT_EQ(ordered_sign_messages(p.model, {sign, 2}, true).error().message, "Sign face not found");
    EXPECT_EQ(ordered_sign_messages(p.model, {sign_key(9), 0}, true).error().message, "Sign face not found");
}

TEST(OrderedSignMessages, DefaultRules) {
    // Weight descending, direction ascending (presentation order), text by collation
    // (digits by value, case ignored, accents not) then bytes, distance ascending.
    struct Case {
        // Printed when the row fails. The fill function is a plain function pointer, so the
        // lambdas in the table cannot capture and get the project and face as arguments.
        const char* what;
        std::vector<std::string> expected;
        void (*fill)(Project&, SignFaceRef);
    };
    // Each fill adds its messages in the reverse of the expected order, so a result that merely
    // kept the order of insertion fails every row.
    const Case cases[] = {
        {"heavier first, then direction rank", {"Zed", "Left", "Ahead"},
         [](Project& p, SignFaceRef f) {
             // The equal weights of 10 pass these two on to the direction rule. That rule goes by
             // the place of the entry in the presentation spec, so swapping the first two entries
             // below puts Left ahead of Forward.
             p.dir(1, f, p.point(1, "Ahead"), 10.0f, Direction::Forward);
             p.dir(2, f, p.point(2, "Left"), 10.0f, Direction::Left);
             // The weight of 20 puts Zed first before its direction is looked at.
             p.dir(3, f, p.point(3, "Zed"), 20.0f, Direction::Right);
             // Ahead (Forward, rank 0) would come before Left (rank 1).
             std::swap(p.model.direction_presentation_spec.entries[0], p.model.direction_presentation_spec.entries[1]);
         }},
        {"digit runs by value", {"Ward 2", "Ward 10"},
         [](Project& p, SignFaceRef f) {
             // By bytes "Ward 10" would come first, since '1' sorts before '2'. Taken as numbers,
             // 2 comes before 10.
             p.dir(1, f, p.point(1, "Ward 10"), 1.0f, Direction::Left);
             p.dir(2, f, p.point(2, "Ward 2"), 1.0f, Direction::Left);
         }},
        {"case equal in collation, then bytes: capital first", {"Lobby", "lobby"},
         [](Project& p, SignFaceRef f) {
             // Collation calls the two equal because case is ignored, so the bytes decide: 'L' is
             // 0x4C and 'l' is 0x6C.
             p.dir(1, f, p.point(1, "lobby"), 1.0f, Direction::Left);
             p.dir(2, f, p.point(2, "Lobby"), 1.0f, Direction::Left);
         }},
        {"accents count: unaccented first", {"Cafe", "Caf\u00e9"},
         [](Project& p, SignFaceRef f) {
             p.dir(1, f, p.point(1, "Caf\u00e9"), 1.0f, Direction::Left);
             p.dir(2, f, p.point(2, "Cafe"), 1.0f, Direction::Left);
         }},
        {"decomposed text compares as its composed form", {"Cafe", "Cafe\u0301", "Cafg"},
         [](Project& p, SignFaceRef f) {
             // An accented e still sorts as an e, hence before g. By the bytes of the composed
             // form it would land after "Cafg", because 0xC3 is greater than 'g'.
             p.dir(1, f, p.point(1, "Cafg"), 1.0f, Direction::Left);
             // The expected list holds this text still decomposed: composing serves the
             // comparison, and the content handed out stays as it was entered.
             p.dir(2, f, p.point(2, "Cafe\u0301"), 1.0f, Direction::Left);
             p.dir(3, f, p.point(3, "Cafe"), 1.0f, Direction::Left);
         }},
        {"no direction on either side: text decides, distance never", {"Alpha", "Beta"},
         [](Project& p, SignFaceRef f) {
             // Beta is much nearer, 1 against 900, and would lead if distance had a say before the
             // text did.
             p.nav(1, f, p.point(1, "Beta"), 5.0f, 1.0f);
             p.nav(2, f, p.point(2, "Alpha"), 5.0f, 900.0f);
         }},
        {"a message with a direction before one without", {"Zulu", "Alpha"},
         [](Project& p, SignFaceRef f) {
             const PathPointId a = p.point(1, "Alpha");
             // No weight is passed for this kind, so the other message gets 50 to tie with it. By
             // text Alpha would lead; having a direction is what moves Zulu ahead.
             p.id(1, f, a);
             p.dir(2, f, p.point(2, "Zulu"), 50.0f, Direction::Backward);  // an IdAuto weighs 50 too
         }},
        {"unresolved content", {"Here", "Unknown target point"},
         [](Project& p, SignFaceRef f) {
             // No point was added under this id, so the content falls back to a fixed text. That
             // text is sorted like any other, which puts "Here" before "Unknown target point".
             p.manual(1, f, numbered<PathPointId>(77, 3));  // a point that does not exist
             p.manual(2, f, p.point(2, "Here"));
         }},
    };
    for (const Case& c : cases) {
        Project p;
        const SignFaceRef face{p.sign(1), 0};
        c.fill(p, face);
        EXPECT_EQ(contents(p.model, face), c.expected) << c.what;
    }
}

// One set of four messages is ordered under different rule lists. Weights are 1, 2, 3 and 50,
// distances 30, 20, 10 and none, so each rule gives an order that can be worked out by hand.
TEST(OrderedSignMessages, RulesInTheirGivenOrder) {
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    p.dir(1, face, p.point(1, "Beta"), 1.0f, Direction::Right, true, {}, 30.0f);
    p.dir(2, face, p.point(2, "Alpha"), 2.0f, Direction::Left, true, {}, 20.0f);
    p.nav(3, face, p.point(3, "Gamma"), 3.0f, 10.0f);
    p.id(4, face, p.point(4, "Delta"));  // weight 50, no distance, no direction
    struct Case {
        std::vector<MessageSortRule> rules;
        std::vector<std::string> expected;
    };
    // A message without a distance goes last in both directions: ascending gives 10, 20, 30, none
    // and descending 30, 20, 10, none. Reversing the finished ascending list would wrongly bring
    // Delta to the front.
    const Case cases[] = {
        {{{MessageSortField::Distance, SortDirection::Asc}}, {"Gamma", "Alpha", "Beta", "Delta"}},
        {{{MessageSortField::Distance, SortDirection::Desc}}, {"Beta", "Alpha", "Gamma", "Delta"}},
        {{{MessageSortField::Weight, SortDirection::Asc}}, {"Beta", "Alpha", "Gamma", "Delta"}},
        {{{MessageSortField::Message, SortDirection::Desc}}, {"Gamma", "Delta", "Beta", "Alpha"}},
        // Directions first (Left before Right), then the two without direction by text
        // at once: the weight rule after it would have put Gamma (3) first.
        {{{MessageSortField::Direction, SortDirection::Asc}, {MessageSortField::Weight, SortDirection::Asc}},
         {"Alpha", "Beta", "Delta", "Gamma"}},
        // No rule: only the rank tie-break (kind, then identity).
        {{}, {"Beta", "Alpha", "Gamma", "Delta"}},
    };
    for (const Case& c : cases) {
        // The messages stay the same from row to row and the rules alone are replaced, so nothing
        // kept from an earlier ordering may leak into the next.
        p.model.message_sort_spec = MessageSortSpec{c.rules};
        EXPECT_EQ(contents(p.model, face), c.expected) << c.rules.size();
    }
}

// Comparing with plain < would make a NaN neither smaller nor greater than anything, which breaks
// the strict weak ordering a sort relies on. A total order gives each value a fixed place, and the
// default rule lists weights from the top down.
TEST(OrderedSignMessages, WeightsAndDistancesInTheTotalOrderOfFloats) {
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With an ordinary comparison the two zeros would tie and the text would decide, putting
    // "minus zero" first. The expected order has "plus zero" first, so the sign of zero counts.
    p.dir(1, face, p.point(1, "plus zero"), 0.0f, Direction::Left);
    p.dir(2, face, p.point(2, "minus zero"), -0.0f, Direction::Left);
    p.dir(3, face, p.point(3, "nan"), nan, Direction::Left);
    // The sign bit matters for NaN as well: the positive one ranks above infinity and the negative
    // one below every other value here.
    p.dir(4, face, p.point(4, "minus nan"), -nan, Direction::Left);
    p.dir(5, face, p.point(5, "infinity"), inf, Direction::Left);
    p.dir(6, face, p.point(6, "one"), 1.0f, Direction::Left);
    EXPECT_EQ(contents(p.model, face),
              (std::vector<std::string>{"nan", "infinity", "one", "plus zero", "minus zero", "minus nan"}));
}

TEST(OrderedSignMessages, ManualOrderIsMergedIntoTheAutomaticOrder) {
    // Automatic order A, B, C, D, E by descending weight.
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    std::vector<SignMsgKey> k;
    const char* names[] = {"A", "B", "C", "D", "E"};
    // The weights run 10, 9, 8, 7, 6, all with one direction, so weight alone fixes the automatic
    // order.
    for (std::uint8_t i = 0; i < 5; ++i) {
        k.push_back(p.dir(i + 1, face, p.point(i + 1, names[i]), 10.0f - i, Direction::Left));
    }
    // At weight 100 this message would lead the list if the shown order took it into account.
    const SignMsgKey hidden = p.dir(9, face, p.point(9, "H"), 100.0f, Direction::Left, false);
    auto id = [&](int i) { return p.identity(k[i]); };
    struct Case {
        std::vector<MessageOrderIdentity> manual;
        std::vector<std::string> expected;
        // Tells whether the manual order took part, not whether it changed anything: B, D agrees
        // with the automatic order and still counts as applied. One usable identity has nothing to
        // be ordered against, so it gives false.
        bool applied;
    };
    // The expected lists can be worked out as a merge of two queues, the listed messages in manual
    // order and the rest in automatic order; the head with the better automatic rank goes next.
    // For D, B against A, C, E: A goes before D, C before D, then D before E, B before E, and E
    // last, giving A, C, D, B, E.
    const Case cases[] = {
        {{id(3), id(1)}, {"A", "C", "D", "B", "E"}, true},
        {{id(1), id(3)}, {"A", "B", "C", "D", "E"}, true},
        {{id(4), id(0), id(4), id(2)}, {"B", "D", "E", "A", "C"}, true},  // E counted once
        {{id(3)}, {"A", "B", "C", "D", "E"}, false},
        {{id(3), p.identity(hidden)}, {"A", "B", "C", "D", "E"}, false},  // a hidden message does not count
        {{id(3), MessageOrderIdentity::id_auto(numbered<PathPointId>(99)), id(0)}, {"B", "C", "D", "A", "E"}, true},
    };
    for (const Case& c : cases) {
        // Each row replaces the whole manual list of the same face, so the rows do not build on
        // one another.
        p.face_of(face).manual_message_order = c.manual;
        auto ordered = ordered_sign_messages(p.model, face, true);
        ASSERT_TRUE(ordered);
        std::vector<std::string> got;
        for (const auto& m : ordered->messages) got.push_back(m.content);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ordered->manual_order_applied, c.applied);
        // An identity listed twice or one that matches no message is passed over silently;
        // diagnostics are kept for problems among the messages themselves.
        EXPECT_TRUE(ordered->diagnostics.empty());
    }
    // Hidden messages follow in automatic order, never moved by the manual order;
    // positions run on across them.
    p.dir(8, face, p.point(8, "G"), 100.0f, Direction::Left, false);
    // The hidden H stands first in the manual list and still ends up last. G and H tie on weight
    // and direction, so the text puts G before H.
    p.face_of(face).manual_message_order = std::vector{p.identity(hidden), id(3), id(1)};
    auto all = ordered_sign_messages(p.model, face, false);
    ASSERT_TRUE(all);
    std::vector<std::string> got;
    std::vector<std::size_t> positions;
    for (const auto& m : all->messages) {
        got.push_back(m.content);
        positions.push_back(m.position);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"A", "C", "D", "B", "E", "G", "H"}));
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
    // Index 5 is G at position 6, the first of the hidden messages; positions count from 1.
    EXPECT_FALSE(all->messages[5].selected);
}

// One message whose identity is ambiguous or missing is enough to drop the manual order of the
// whole face, even for messages whose own identity is fine. The automatic order is still returned,
// with a diagnostic saying why.
TEST(OrderedSignMessages, IdentityProblemsSetTheManualOrderAside) {
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    const PathPointId t = p.point(1, "Same");
    // This message and the next point at the same target and come out with one identity, although
    // their keys and weights differ. An entry in the manual list could mean either of them.
    const SignMsgKey first = p.dir(1, face, t, 2.0f, Direction::Left);
    const SignMsgKey second = p.dir(2, face, t, 1.0f, Direction::Left);
    const SignMsgKey other = p.manual(3, face, p.point(3, "Manual"));
    p.face_of(face).manual_message_order = std::vector{p.identity(other), p.identity(first)};
    auto ordered = ordered_sign_messages(p.model, face, true);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(keys(*ordered), (std::vector{other, first, second}));  // 50, 2, 1
    EXPECT_FALSE(ordered->manual_order_applied);
    ASSERT_EQ(ordered->diagnostics.size(), 1u);
    const auto* collision = ordered->diagnostics[0].get_if<MessageOrderIdentityDiagnostic::IdentityCollision>();
    ASSERT_NE(collision, nullptr);
    // The diagnostic names every message that shares the identity, not just the second one met.
    EXPECT_EQ(collision->sign_msg_keys, (std::vector{first, second}));

    // A shown direction message without provenance: no identity, its issue, a diagnostic.
    Project q;
    const SignFaceRef f{q.sign(1), 0};
    // Built by hand instead of through the fixture's helper so that order_provenance stays unset;
    // that is what leaves the message without an identity.
    SignMsgDirAuto bare;
    bare.sfk = f;
    bare.target_point = q.point(1, "Bare");
    bare.selected = true;
    const SignMsgKey no_identity = q.add(1, {bare});
    const SignMsgKey a = q.manual(2, f, q.point(2, "A"));
    const SignMsgKey b = q.manual(3, f, q.point(3, "B"));
    // Lists B before A on purpose: if the manual order were applied, the two would change places
    // in the result checked below.
    q.face_of(f).manual_message_order = std::vector{q.identity(b), q.identity(a)};
    auto listed = ordered_sign_messages(q.model, f, true);
    ASSERT_TRUE(listed);
    // All weigh 50; the direction message (Forward) goes before the two without one.
    EXPECT_EQ(keys(*listed), (std::vector{no_identity, a, b}));
    EXPECT_FALSE(listed->manual_order_applied);
    ASSERT_EQ(listed->diagnostics.size(), 1u);
    EXPECT_TRUE(listed->diagnostics[0].is<MessageOrderIdentityDiagnostic::IdentityUnavailable>());
    // The message is not dropped from the list; its entry has an empty identity together with the
    // reason.
    EXPECT_FALSE(listed->messages[0].identity.has_value());
    EXPECT_EQ(listed->messages[0].identity_issue, sign_msg::MessageOrderIdentityIssue::MissingOrderProvenance);
}

TEST(OrderedSignMessages, EntriesCarryWhatTheOrderWasDecidedBy) {
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    // The weight is 7.5 and the distance 12; both have to come back unchanged in the entry.
    const SignMsgKey d = p.dir(1, face, p.point(1, "Lifts"), 7.5f, Direction::Right, true, {}, 12.0f);
    // Without a target point there is no name to show and no distance, while the direction given
    // here is kept in the entry.
    const SignMsgKey m = p.manual(2, face, std::nullopt, true, Direction::Left);
    auto ordered = ordered_sign_messages(p.model, face, true);
    ASSERT_TRUE(ordered);
    ASSERT_EQ(ordered->messages.size(), 2u);
    const auto& manual = ordered->messages[0];  // 50 before 7.5
    EXPECT_EQ(manual.sign_msg_key, m);
    EXPECT_EQ(manual.kind, sign_msg::SignMsgKind::Manual);
    EXPECT_EQ(manual.content, "Unknown target point");
    EXPECT_EQ(manual.distance, std::nullopt);
    EXPECT_EQ(manual.effective_weight, 50.0f);
    EXPECT_EQ(manual.direction, Direction::Left);
    // A manual message is identified by its own key, so two of them do not collide even when they
    // show the same target.
    EXPECT_EQ(manual.identity, MessageOrderIdentity::manual(m));
    const auto& direction = ordered->messages[1];
    EXPECT_EQ(direction.sign_msg_key, d);
    // Index 1 has position 2, as positions are counted from 1.
    EXPECT_EQ(direction.position, 2u);
    EXPECT_EQ(direction.kind, sign_msg::SignMsgKind::DirAuto);
    EXPECT_EQ(direction.distance, 12.0f);
    EXPECT_EQ(direction.effective_weight, 7.5f);
    EXPECT_EQ(direction.direction, Direction::Right);
    EXPECT_EQ(direction.identity_issue, std::nullopt);
}

TEST(OrderedSignMessages, CollationFollowsTheProjectLocale) {
    // The collator is kept per locale: switching the locale back and forth sorts by
    // each locale in turn.
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    p.dir(1, face, p.point(1, "\u00d6rebro"), 1.0f, Direction::Left);
    p.dir(2, face, p.point(2, "Zug"), 1.0f, Direction::Left);
    const std::vector<std::string> english{"\u00d6rebro", "Zug"};
    const std::vector<std::string> swedish{"Zug", "\u00d6rebro"};
    // Two rounds ask for each locale again after the other has been used; a collator or sort key
    // left over from the previous locale would give the wrong order at one of the switches.
    for (int round = 0; round < 2; ++round) {
        p.model.project_locale = ProjectLocale();
        EXPECT_EQ(contents(p.model, face), english);
        p.model.project_locale = *ProjectLocale::from_bcp47_tag("sv-SE");
        EXPECT_EQ(contents(p.model, face), swedish);
    }
    // The collation keyword of a Chinese locale: 大 (dà, 3 strokes) and 一 (yī, 1 stroke).
    Project c;
    const SignFaceRef f{c.sign(1), 0};
    c.dir(1, f, c.point(1, "\u4e00"), 1.0f, Direction::Left);
    c.dir(2, f, c.point(2, "\u5927"), 1.0f, Direction::Left);
    c.model.project_locale = *ProjectLocale::from_bcp47_tag("zh-CN-u-co-pinyin");
    EXPECT_EQ(contents(c.model, f), (std::vector<std::string>{"\u5927", "\u4e00"}));
    c.model.project_locale = *ProjectLocale::from_bcp47_tag("zh-TW-u-co-stroke");
    EXPECT_EQ(contents(c.model, f), (std::vector<std::string>{"\u4e00", "\u5927"}));
}

// Here the caller supplies the automatic order and the function merges the manual one into it. The
// input must hold each shown message of the face exactly once, which the error rows below check.
TEST(OrderedSignMessages, ReconcilingAGivenAutomaticOrder) {
    Project p;
    const SignFaceRef face{p.sign(1), 0};
    const SignMsgKey a = p.manual(1, face, p.point(1, "A"));
    const SignMsgKey b = p.manual(2, face, p.point(2, "B"));
    const SignMsgKey c = p.manual(3, face, p.point(3, "C"));
    const SignMsgKey hidden = p.manual(4, face, p.point(4, "H"), false);
    p.face_of(face).manual_message_order = std::vector{p.identity(c), p.identity(a)};
    const auto& map = p.model.sign_messages;
    auto merged = reconcile_signface_message_order_from_map(p.model, map, face, std::vector{a, b, c});
    ASSERT_TRUE(merged);
    // The manual list is C, A, which leaves B unlisted. B ranks ahead of C automatically and goes
    // first, then C and A follow as listed.
    EXPECT_EQ(merged->order, (std::vector{b, c, a}));
    EXPECT_TRUE(merged->manual_order_applied);
    struct Case {
        std::vector<SignMsgKey> order;
        const char* error;
    };
    // The number of keys is checked first: a, b, c, c has a duplicate but is reported for its
    // length of four. The last two rows have the right length of three, so they get as far as the
    // checks on the keys themselves.
    const Case cases[] = {
        {{a, b}, "Automatic message order must include every visible sign-face message"},
        {{a, b, c, c}, "Automatic message order must include every visible sign-face message"},
        {{a, a, c}, "Automatic message order contains a duplicate key"},
        {{a, hidden, c}, "Automatic message order contains a key outside the visible sign face"},
    };
    for (const Case& x : cases) {
        auto r = reconcile_signface_message_order_from_map(p.model, map, face, x.order);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, x.error);
    }
    // A missing face is reported as such, not as a mismatch of the order handed in.
    EXPECT_EQ(reconcile_signface_message_order_from_map(p.model, map, {face.sign, 1}, std::vector{a}).error().message,
              "Sign face not found");
}

// Random projects: every face of several signs asked for at once gives what each face
// gives alone, and every message's weight is the one its own destination rule gives
// (destinations raised by active groups, groups, bound target points, provenances),
// although the batch looks all their destinations up together.
TEST(OrderedSignMessages, FacesAskedTogetherMatchEachFaceAskedAlone) {
    using dest_dict::model::DestinationNodeRef;
    // The seed is both the source of the project and the trace printed on failure, so a failing
    // project can be built again on its own.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap round for 0.
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        // pick(100) gives 0 to 99, so chance(75) holds for the 75 values from 0 to 74.
        const auto chance = [&](int percent) { return static_cast<int>(pick(100)) < percent; };
        Project p;
        auto& dictionary = p.model.destination_dictionary_mut();
        std::vector<DestinationId> destinations;
        for (int i = 0; i < 24; ++i) {
            dest_dict::model::Destination d;
            d.msg.text = "Destination " + std::to_string(i);
            d.weight = static_cast<std::uint32_t>(pick(100));
            destinations.push_back(dictionary.insert_destination(std::move(d)));
        }
        std::vector<DestinationGroupId> groups;
        for (int i = 0; i < 6; ++i) {
            dest_dict::model::DestinationGroup g;
            g.msg.text = "Group " + std::to_string(i);
            // Groups reach up to 119 and destinations up to 99, so a group can weigh more or less
            // than its members. Inactive groups are mixed in so that both outcomes of the
            // destination rule turn up.
            g.weight = static_cast<std::uint32_t>(pick(120));
            g.is_active = chance(70);
            groups.push_back(dictionary.insert_group(std::move(g)));
        }
        // Pairs are drawn independently, so a destination can end up in several groups, in one or
        // in none, and a pair may be drawn twice.
        for (int i = 0; i < 40; ++i) dictionary.add_membership({groups[pick(groups.size())], destinations[pick(destinations.size())]});
        std::vector<PathPointId> points;
        for (std::uint8_t i = 1; i <= 12; ++i) {
            points.push_back(p.point(i, "Point " + std::to_string(i)));
            if (chance(60)) {
                (*p.model.pathpoint_mut(*p.model.pathpoint_index_by_id(points.back())))->destination_id =
                    destinations[pick(destinations.size())];
            }
        }
        // One time in three each: a destination, a group, or no reference at all.
        const auto reference = [&]() -> std::optional<DestinationNodeRef> {
            switch (pick(3)) {
                case 0: return DestinationNodeRef::destination(destinations[pick(destinations.size())]);
                case 1: return DestinationNodeRef::group(groups[pick(groups.size())]);
                default: return std::nullopt;
            }
        };
        std::vector<SignFaceRef> faces;
        // Numbers the messages across all signs. At most 14 faces with 6 messages each make 84,
        // which fits in eight bits.
        std::uint8_t n = 0;
        const std::size_t face_counts[] = {1, 4, 9};
        for (std::uint8_t s = 0; s < 3; ++s) {
            const SignKey sign = p.sign(s + 1, face_counts[s]);
            for (std::uint8_t f = 0; f < face_counts[s]; ++f) {
                const SignFaceRef face{sign, f};
                faces.push_back(face);
                std::vector<SignMsgKey> shown;
                // Gives 0 to 6 messages, so faces without any occur as well.
                for (std::size_t m = pick(7); m > 0; --m) {
                    const bool selected = chance(75);
                    const PathPointId tp = points[pick(points.size())];
                    SignMsgKey key;
                    if (chance(50)) {
                        SignMsgDirAuto dir;
                        dir.sfk = face;
                        dir.target_point = tp;
                        dir.distance = static_cast<float>(pick(40));
                        dir.direction = static_cast<Direction>(pick(3));
                        dir.selected = selected;
                        dir.destination_display_ref = reference();
                        // Direction messages left without a provenance have no identity, which
                        // brings in faces whose manual order has to be set aside.
                        if (chance(40)) dir.order_provenance = RoutedMessageOrderProvenance::create({tp}, static_cast<float>(pick(90)));
                        key = p.add(++n, {dir});
                    } else {
                        SignMsgManual manual;
                        manual.sfk = face;
                        manual.source = reference();
                        if (chance(50)) manual.target_point = tp;
                        manual.selected = selected;
                        key = p.add(++n, {manual});
                    }
                    if (selected) shown.push_back(key);
                }
                // Hidden messages were not collected, and a single entry could not order anything,
                // so a manual list is made from two shown messages upwards.
                if (shown.size() >= 2 && chance(50)) {
                    std::ranges::shuffle(shown, random);
                    std::vector<MessageOrderIdentity> manual_order;
                    for (const SignMsgKey& key : shown) {
                        // A message without an identity cannot be listed, so the manual list may
                        // be shorter than the messages shown, or even empty.
                        if (auto identity = p.model.sign_messages.find(key)->message_order_identity(key)) manual_order.push_back(*identity);
                    }
                    p.face_of(face).manual_message_order = manual_order;
                }
            }
        }
        faces.push_back({sign_key(9), 0});  // no such sign

        for (const bool visible_only : {true, false}) {
            // One result per face, in the order of the faces asked for. The missing face at the
            // end fails in its own entry and leaves the others intact.
            const auto together = model::ordered_sign_messages_for_faces(p.model, faces, visible_only);
            ASSERT_EQ(together.size(), faces.size());
            for (std::size_t i = 0; i < faces.size(); ++i) {
                const auto alone = ordered_sign_messages(p.model, faces[i], visible_only);
                // Has to hold before either side is read: what follows takes the error or the
                // value of both.
                ASSERT_EQ(together[i].has_value(), alone.has_value());
                if (!alone) {
                    EXPECT_EQ(together[i].error().message, alone.error().message);
                    continue;
                }
                EXPECT_EQ(*together[i], *alone) << "face " << i;
                for (const auto& m : alone->messages) {
                    // Works the weight out from the single message, independently of the ordering,
                    // so a mistake made alike in the batch and in the single call would still
                    // show.
                    const float weight = model::sign_messages::sign_message_effective_weight(
                        dictionary, p.model.paths, p.model.pathpoint_id_map, *p.model.sign_messages.find(m.sign_msg_key));
                    EXPECT_EQ(m.effective_weight, weight);
                }
            }
        }

        // One ordering over the same faces in batches of several sizes, with a face of a
        // project of another locale ordered between the batches (whose keys empty the
        // kept collation keys): each face still gives what it gives alone.
        Project other;
        other.model.project_locale = *ProjectLocale::from_bcp47_tag("sv-SE");
        const SignFaceRef other_face{other.sign(1), 0};
        other.dir(1, other_face, other.point(1, "\u00d6stra"), 1.0f, Direction::Left);
        other.dir(2, other_face, other.point(2, "Zon"), 1.0f, Direction::Left);
        // There are 15 faces with the missing one, so a size of 2 leaves a last batch of one and 5
        // divides them evenly. The explicit size_t values give the list one element type together
        // with faces.size().
        for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{5}, faces.size()}) {
            SCOPED_TRACE(batch);
            // One ordering object serves all batches of a size, so whatever it keeps from one
            // batch is in use for the next.
            model::SignFaceOrdering ordering(p.model);
            for (std::size_t start = 0; start < faces.size(); start += batch) {
                // Trims the last batch: with a size of 2, start 14 leaves one face.
                const std::size_t count = std::min(batch, faces.size() - start);
                const auto batched = ordering.order(std::span<const SignFaceRef>(faces).subspan(start, count), true);
                ASSERT_EQ(batched.size(), count);
                EXPECT_EQ(contents(other.model, other_face), (std::vector<std::string>{"Zon", "\u00d6stra"}));
                for (std::size_t i = 0; i < count; ++i) {
                    const auto alone = ordered_sign_messages(p.model, faces[start + i], true);
                    ASSERT_EQ(batched[i].has_value(), alone.has_value());
                    if (alone) {
                        EXPECT_EQ(*batched[i], *alone) << "face " << start + i;
                    }
                }
            }
        }

        // The shown messages handed out as views, batch after batch: each face's keys,
        // texts and directions as it gives them alone, a missing face its error.
        for (const std::size_t batch : {std::size_t{1}, std::size_t{3}, faces.size()}) {
            SCOPED_TRACE(batch);
            model::SignFaceOrdering ordering(p.model);
            for (std::size_t start = 0; start < faces.size(); start += batch) {
                const std::size_t count = std::min(batch, faces.size() - start);
                std::vector<std::size_t> received;
                // The callback's index counts within the batch, not within all faces, hence start
                // + i when looking up the face. An assertion that fails inside the lambda leaves
                // the lambda alone, and the loop goes on.
                ordering.order_shown(
                    std::span<const SignFaceRef>(faces).subspan(start, count),
                    [&](std::size_t i, const lib_utils::Result<std::span<const model::ordered_messages::ShownSignMessage>>& shown) {
                        received.push_back(i);
                        const auto alone = ordered_sign_messages(p.model, faces[start + i], true);
                        ASSERT_EQ(shown.has_value(), alone.has_value()) << "face " << start + i;
                        if (!alone) {
                            EXPECT_EQ(shown.error().message, alone.error().message);
                            return;
                        }
                        std::vector<model::ordered_messages::ShownSignMessage> expected;
                        for (const auto& m : alone->messages) expected.push_back({m.sign_msg_key, m.content, m.direction});
                        EXPECT_EQ(std::vector(shown->begin(), shown->end()), expected) << "face " << start + i;
                    });
                // Expects 0 to count - 1: the callback must come once per face, the missing one
                // included, and in the order asked for. A skipped, repeated or reordered face
                // fails here.
                std::vector<std::size_t> in_order(count);
                std::iota(in_order.begin(), in_order.end(), std::size_t{0});
                EXPECT_EQ(received, in_order);
            }
        }
    }
}

// Faces ordered on several threads at once, from projects of two locales in turn, give
// what each gives ordered alone: the collation keys the threads share are each
// locale's own, whichever thread made them.
TEST(OrderedSignMessages, OrderingOnSeveralThreadsAtOnceMatchesOrderingAlone) {
    // Names with accented letters stand beside plain ones that English sorts next to them and
    // Swedish sorts far away, so the locales disagree.
    const char* const names[] = {"\u00d6rebro", "Zug", "Ostra", "Zebra", "\u00c5re", "Aby", "\u00e4lv", "Alv"};
    constexpr std::size_t kFaces = 8;
    Project projects[2];
    projects[1].model.project_locale = *ProjectLocale::from_bcp47_tag("sv-SE");
    for (Project& p : projects) {
        const SignKey sign = p.sign(1, kFaces);
        for (std::uint8_t n = 1; n <= 200; ++n) {
            // Dividing by the number of faces gives each face all eight names in turn: n = 17 is
            // "Ostra 17" on face 1. Choosing by n % 8, as the face is chosen, would leave each
            // face with one name and no difference between the locales.
            const std::string name = std::string(names[(n / kFaces) % 8]) + " " + std::to_string(n);
            p.dir(n, {sign, static_cast<std::uint8_t>(n % kFaces)}, p.point(n, name), 1.0f, Direction::Left);
        }
    }
    // Filled project by project: entries 0 to 7 are the faces of the first, 8 to 15 those of the
    // second. The parallel loop relies on this layout.
    std::vector<OrderedSignMessages> alone;
    for (const Project& p : projects) {
        for (std::uint8_t f = 0; f < kFaces; ++f) {
            auto ordered = ordered_sign_messages(p.model, {sign_key(1), f}, true);
            ASSERT_TRUE(ordered.has_value());
            alone.push_back(std::move(*ordered));
        }
    }
    // The two locales order the same texts differently.
    ASSERT_NE(keys(alone.front()), keys(alone[kFaces]));

    constexpr std::size_t kRounds = 24;
    // The slots are created up front, so threads write to separate elements and the vector does
    // not grow meanwhile. Starting each as an error makes an item that was not processed fail the
    // check below.
    std::vector<lib_utils::Result<OrderedSignMessages>> on_threads(kRounds * alone.size(),
                                                                   lib_utils::fail("not ordered"));
    lib_utils::parallel_for_each(on_threads.size(), 8, [&](std::size_t, std::size_t item) {
        // Item 29 gives 29 % 16 = 13, which is project 1, face 5. Each run of eight items belongs
        // to one locale and the next run to the other, which mixes the locales among the threads.
        const std::size_t which = item % alone.size();
        const Project& p = projects[which / kFaces];
        on_threads[item] =
            ordered_sign_messages(p.model, {sign_key(1), static_cast<std::uint8_t>(which % kFaces)}, true);
    });
    // The results are checked after the parallel loop has returned, against the orders found
    // before it started.
    for (std::size_t item = 0; item < on_threads.size(); ++item) {
        ASSERT_TRUE(on_threads[item].has_value()) << "item " << item;
        EXPECT_EQ(*on_threads[item], alone[item % alone.size()]) << "item " << item;
    }
}

// Random texts against the locale's collator asked pair by pair: faces whose messages
// tie on every rule but the text come out in the order of the collator's comparison of
// their NFC texts, then of the NFC bytes, whatever the mix of digits, case, accents
// (composed or combining), Arabic, CJK and equal texts, and again when the same faces
// are ordered a second time and after the locale changed in between. (Digits of other
// scripts right after a shared run of ASCII digits are left out of the mix: there the
// collator's pairwise comparison of a tailored locale is not an order at all, see the
// last check.)
TEST(OrderedSignMessages, TextsFollowTheCollatorsComparison) {
    const char* const fragments[] = {
        "0", "2", "9", "10", "02", "123", "a", "A", "b", "B", "z", "Z", " ", "-", "\u00e9", "e\u0301", "E",
        "\u00c5", "\u00f6", "\u00d6", "o", "\u00df", "ss", "\u0627\u0644", "\u0639\u0631\u0628", "\u4e00", "\u5927", "\u4e2d", "Ward ", "ward ",
    };
    // The first locale is repeated at the end, so its order is checked again after three others
    // have been used.
    const char* const locales[] = {"en-GB", "sv-SE", "ar-EG", "zh-TW-u-co-stroke", "en-GB"};
    // The seed is fixed and the engine is used directly with %, so the texts are the same with
    // every standard library; the standard's distributions would not promise that.
    std::mt19937 random(43);
    Project p;
    std::vector<SignFaceRef> faces;
    // The starting texts differ in case and in a leading zero, neither of which the collation
    // counts, so they tie there and reach the byte comparison. They also make sure there is
    // something to repeat.
    std::vector<std::string> texts{"Ward 2", "ward 02"};
    std::uint8_t n = 0;
    for (std::uint8_t s = 1; s <= 4; ++s) {
        faces.push_back({p.sign(s), 0});
        for (int m = 0; m < 50; ++m) {
            std::string text;
            // Holds for m = 6, 13 and so on up to 48, which makes seven of the fifty messages on a
            // face repeats. The text may come from an earlier face.
            if (m % 7 == 6) {
                text = texts[random() % texts.size()];  // the same text again
            } else {
                for (std::size_t k = 1 + random() % 4; k > 0; --k) text += fragments[random() % std::size(fragments)];
            }
            texts.push_back(text);
            ++n;
            p.dir(n, faces.back(), p.point(n, text), 1.0f, Direction::Left);
        }
    }
    for (const char* tag : locales) {
        SCOPED_TRACE(tag);
        p.model.project_locale = *ProjectLocale::from_bcp47_tag(tag);
        // The collation the project's locale asks for: accents count, case does not,
        // spaces and punctuation count, digit runs by value.
        auto collator = lib_i18n::collation::Collator::create(
            p.model.project_locale.bcp47_tag(), {.numeric = true,
                  .strength = lib_i18n::collation::Collator::Strength::Secondary,
                  .alternate_shifted = false,
                  .case_level = false});
        ASSERT_TRUE(collator);
        // The second round orders the same faces under the same locale again, when sort keys may
        // already be at hand; the result must not change.
        for (int round = 0; round < 2; ++round) {
            for (const SignFaceRef& face : faces) {
                std::vector<std::string> ordered;
                for (const std::string& text : contents(p.model, face, false)) {
                    // The contents come back as entered, perhaps with combining accents, and are
                    // composed here because the expected order is defined on the composed texts.
                    ordered.push_back(lib_i18n::text_utils::to_nfc(text));
                }
                // Starting from the result under test does no harm: texts that tie on both the
                // collator and the bytes are identical, so there is just one sorted list, and a
                // wrong order cannot survive the sort.
                std::vector<std::string> expected = ordered;
                std::ranges::stable_sort(expected, [&](const std::string& a, const std::string& b) {
                    if (const auto c = collator->compare(a, b); c != 0) return c < 0;
                    return a < b;
                });
                // Taking the address gives the index because face is a reference into the vector;
                // with a copy the subtraction would have no meaning.
                EXPECT_EQ(ordered, expected) << "face of sign " << &face - faces.data();
            }
        }
    }

    // A digit run mixing ASCII and Arabic-Indic digits ("10\u0661" is 101): under a
    // tailored locale the pairwise comparison goes round in a circle (10\u0661 < 10o <
    // 100 < 10\u0661), so a sort by it depends on where the texts start; the order is
    // the one of the numbers, as under the root collation, wherever they start.
    Project q;
    const SignFaceRef face{q.sign(1), 0};
    const char* const mixed[] = {"10\u0661", "100", "10o"};
    // All rules before the text tie, and the texts go in with the largest number first, the
    // reverse of the order expected below.
    for (std::uint8_t i = 0; i < 3; ++i) q.dir(i + 1, face, q.point(i + 1, mixed[i]), 1.0f, Direction::Left);
    for (const char* tag : {"en-GB", "sv-SE"}) {
        SCOPED_TRACE(tag);
        q.model.project_locale = *ProjectLocale::from_bcp47_tag(tag);
        // Read as numbers, the leading runs are 10, 100 and 101, and both locales must agree on
        // that.
        EXPECT_EQ(contents(q.model, face), (std::vector<std::string>{"10o", "100", "10\u0661"}));
    }
}

}  // namespace ordered_sign_messages_test
