/*
 * Pins down the stored JSON form of sign messages and of the references and paths inside them,
 * together with their debug texts, visibility states and ordering identities. Most reading tests
 * parse a literal and then compare the value, the text written back or the exact error text, so a
 * change in member order, defaults or wording shows up here. Paths are held against a plain vector
 * of ids read from the same text, which serves as the reference for both results and errors. The
 * later tests build messages in memory and check what is derived from them.
 */
#include "lib_model/sign_msg/sign_msg.hpp"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/sign_msg/route_path_form.hpp"

namespace sign_msg_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::sign_msg;
using json_text::read_error;
using json_text::write;

namespace {

// These fragments are spliced into larger texts that are compared character for character after a
// round trip, so they have to keep the spacing and member order that the writer produces.
const std::string kSfk = R"({"sign":"55555555-5555-4555-8555-555555555555","face_idx":1})";
const std::string kTp = R"("33333333-3333-4333-8333-333333333333")";
const std::string kDest = R"({"kind":"Destination","id":"77777777-7777-4777-8777-777777777777"})";
const std::string kGroup = R"({"kind":"Group","id":"88888888-8888-4888-8888-888888888888"})";
const std::string kProvenance =
    R"({"covered_target_point_ids":["33333333-3333-4333-8333-333333333333"],"priority_weight":2.5})";

// A failed read is recorded with the text and the error, and a default message is returned so that
// the calling test can go on to its own checks.
SignMsgType read_message(const std::string& text) {
    auto message = json::from_text<SignMsgType>(text);
    EXPECT_TRUE(message.has_value()) << text << "\n" << (message ? "" : message.error().text());
    return message ? *message : SignMsgType{};
}

}  // namespace

TEST(DestinationNodeRef, StoredForm) {
    using dest_dict::model::DestinationNodeRef;
    auto dest = json::from_text<DestinationNodeRef>(kDest);
    ASSERT_TRUE(dest.has_value());
    EXPECT_TRUE(dest->is<DestinationNodeRef::Destination>());
    EXPECT_EQ(write(*dest), kDest);
    // Members may come in either order, the unknown member "x" is skipped, and the kind may be
    // spelled as an object with a null value. Writing gives the one plain form again, with the
    // kind first.
    auto group = json::from_text<DestinationNodeRef>(
        R"({"id":"88888888-8888-4888-8888-888888888888","x":0,"kind":{"Group":null}})");
    ASSERT_TRUE(group.has_value()) << group.error().text();
    EXPECT_TRUE(group->is<DestinationNodeRef::Group>());
    EXPECT_EQ(write(*group), kGroup);
    // In the array form the position decides the meaning: the kind comes first, then the id.
    EXPECT_EQ(*json::from_text<DestinationNodeRef>(R"(["Group","88888888-8888-4888-8888-888888888888"])"), *group);
    // Every destination reference sorts before every group reference.
    EXPECT_LT(*dest, *group);
    EXPECT_NE(std::hash<DestinationNodeRef>{}(*dest), std::hash<DestinationNodeRef>{}(*group));
    EXPECT_EQ(debug_text(*group), "Group(DestinationGroupId(88888888-8888-4888-8888-888888888888))");

    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"id":"88888888-8888-4888-8888-888888888888"})"),
              "missing field `kind`");
    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"kind":"Group"})"), "missing field `id`");
    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"kind":"group","id":"88888888-8888-4888-8888-888888888888"})"),
              "unknown variant `group`, expected `Destination` or `Group`");
    // The id is missing here as well, but the repeated kind is met first and is the error that
    // gets reported.
    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"kind":"Group","kind":"Group"})"), "duplicate field `kind`");
    // An id in another text form is read as before, whether it comes before or after the
    // kind; a wrong id is named only once the kind is known.
    EXPECT_EQ(*json::from_text<DestinationNodeRef>(R"({"id":"88888888888848888888888888888888","kind":"Group"})"),
              *group);
    EXPECT_EQ(
        *json::from_text<DestinationNodeRef>(R"({"kind":"Group","id":"88888888-8888-4888-8888-88888888888\u0038"})"),
        *group);
    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"id":"nope","kind":"Nope"})"),
              "unknown variant `Nope`, expected `Destination` or `Group`");
    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"id":"nope","kind":"Group"})"),
              "UUID parsing failed: invalid UUID length 4: expected the hyphenated form (36 characters), 32 "
              "hexadecimal digits, the braced form or the urn:uuid: form");
    EXPECT_EQ(read_error<DestinationNodeRef>(R"({"kind":"Destination","id":5})"),
              "invalid type: integer `5`, expected a UUID string");
    EXPECT_EQ(read_error<DestinationNodeRef>(R"(["Group"])"),
              "invalid length 1, expected struct DestinationNodeRef with 2 elements");
}

TEST(RoutePath, ReadsAsAListOfPathIdsDoes) {
    // Read one after the other: a long path, then shorter ones, then faults; each reads
    // (or fails, with the same text at the same place) as the list of its ids would,
    // from the text and from its document.
    std::string long_path = "[";
    // Builds "[0,1,2,...,4999]". Bare numbers are accepted as ids, next to the hyphenated and the
    // 32-digit text forms used in the cases below.
    for (int i = 0; i < 5000; ++i) long_path += fmt::format("{}{}", i == 0 ? "" : ",", i);
    long_path += ']';
    const std::string texts[] = {
        long_path,
        R"(["33333333-3333-4333-8333-333333333333",3,"44444444444444444444444444444444"])",
        "[]",
        "[7]",
        R"(["33333333-3333-4333-8333-333333333333","x"])",
        R"([1, null])",
        "{}",
        "5",
        "[1,",
        // Ids only, as the planner writes them (read at once), and the same with a fault
        // somewhere, which the usual reading finds.
        R"([ "33333333-3333-4333-8333-333333333333" ,"44444444-4444-4444-8444-44444444444a"	])",
        R"(["33333333-3333-4333-8333-333333333333","44444444-4444-4444-8444-44444444444G"])",
        R"(["33333333-3333-4333-8333-333333333333",])",
        R"(["33333333-3333-4333-8333-333333333333" "44444444-4444-4444-8444-444444444444"])",
        R"(["33333333-3333-4333-8333-333333333333","44444444-4444-4444-8444-444444444444")",
        R"(["33333333-3333-4333-8333-333333333333",5])",
        R"(["33333333-3333-4333-8333-33333333333"])",
        R"([ ])",
    };
    for (const std::string& text : texts) {
        // The vector's result is the expected one, so no error text is spelled out here. The
        // ASSERT on has_value comes before the values are used, because reading the value of a
        // failed result, or the error of a good one, is not allowed.
        const auto ids = json::from_text<std::vector<PathPointId>>(text);
        const auto path = json::from_text<routing::RoutePath>(text);
        ASSERT_EQ(path.has_value(), ids.has_value()) << text;
        if (ids) {
            EXPECT_EQ(path->to_vector(), *ids) << text;
        } else {
            EXPECT_EQ(path.error().text(), ids.error().text()) << text;
        }
        // Texts that are not valid JSON, such as "[1,", give no document, so the second way of
        // reading is checked just for those that parse.
        if (const auto document = json::parse(text)) {
            const auto from_document = json::read<routing::RoutePath>(*document);
            ASSERT_EQ(from_document.has_value(), ids.has_value()) << text;
            if (ids) EXPECT_EQ(from_document->to_vector(), *ids) << text;
            else EXPECT_EQ(from_document.error().text(), ids.error().text()) << text;
        }
    }
}

TEST(RoutePath, PathsReadWhileABlockScopeLivesShareBlocksAndOutliveIt) {
    // Paths of 0 to 3,000 ids, 2,000 of them (more ids than the growing blocks hold
    // before they reach their largest size), with faults between them; read while a
    // scope lives, kept after it ends, each the list of its ids.
    std::vector<std::string> texts;
    std::vector<std::vector<PathPointId>> expected;
    // Path p holds the numbers from p * 7 upwards, so neighbouring paths start with different ids
    // and a mix-up of storage would show. There are 21 long paths (p = 0, 97, ..., 1940), which
    // alone bring 63,000 ids. For p = 50 the text lists 11 ids, 350 to 360, and then null, so that
    // read fails after part of the path has already been taken in.
    for (int p = 0; p < 2000; ++p) {
        const int length = p % 97 == 0 ? 3000 : p % 13;
        std::string text = "[";
        for (int i = 0; i < length; ++i) text += fmt::format("{}{}", i == 0 ? "" : ",", p * 7 + i);
        text += p % 101 == 50 ? ",null]" : "]";
        texts.push_back(text);
        const auto ids = json::from_text<std::vector<PathPointId>>(text);
        expected.push_back(ids ? *ids : std::vector<PathPointId>{});
    }
    // Declared outside the block so that the paths are still held when the scope object is
    // destroyed. Failed reads are stored as nullopt, which keeps index p the same in texts,
    // expected and read.
    std::vector<std::optional<routing::RoutePath>> read;
    {
        const routing::PathBlockScope scope;
        for (const std::string& text : texts) {
            auto path = json::from_text<routing::RoutePath>(text);
            read.push_back(path ? std::optional(std::move(*path)) : std::nullopt);
        }
        // Two short paths read one after the other lie side by side in one block.
        const auto first = json::from_text<routing::RoutePath>("[1,2,3]");
        const auto second = json::from_text<routing::RoutePath>("[4,5]");
        ASSERT_TRUE(first && second);
        // The first path has three ids, so the second must start exactly three elements after it.
        // Both results have to be checked before this, since the addresses are taken through them.
        EXPECT_EQ(&(*second)[0], &(*first)[0] + 3);
        // An inner scope takes its paths in blocks of its own.
        const routing::PathBlockScope inner;
        const auto within = json::from_text<routing::RoutePath>("[6]");
        ASSERT_TRUE(within);
        // The second path has two ids, so its start plus 2 is where the next path would go if the
        // inner scope went on filling the outer block.
        EXPECT_NE(&(*within)[0], &(*second)[0] + 2);
        EXPECT_EQ(within->to_vector(), *json::from_text<std::vector<PathPointId>>("[6]"));
    }
    // Runs after both scopes have ended: the contents must be intact although the scopes under
    // which the paths were read are gone. The condition for a fault repeats the one used to build
    // the texts.
    for (std::size_t p = 0; p < texts.size(); ++p) {
        const bool fails = p % 101 == 50;
        ASSERT_EQ(read[p].has_value(), !fails) << texts[p];
        if (!fails) {
            EXPECT_EQ(read[p]->to_vector(), expected[p]) << p;
        }
    }
    // Once the scope is gone, each path takes an allocation of its own again.
    const auto a = json::from_text<routing::RoutePath>("[1,2,3]");
    const auto b = json::from_text<routing::RoutePath>("[4,5]");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->to_vector(), *json::from_text<std::vector<PathPointId>>("[4,5]"));
}

TEST(SignMsgType, EachKindRoundTrips) {
    // Writing must give back the same characters, which also fixes how absent values are stored.
    // An absent order_provenance is left out, as are the source and tp_idx of a manual message,
    // whereas a missing destination_display_ref, auto_selected or direction is written as null.
    // The distances have exact 32-bit float values, so their decimal text survives the trip.
    const std::string texts[] = {
        R"({"DirAuto":{"sfk":)" + kSfk + R"(,"tp_idx":)" + kTp + R"(,"distance":12.5,"path":[)" + kTp +
            R"(],"direction":"Left","destination_display_ref":)" + kGroup +
            R"(,"selected":true,"auto_selected":false,"manual_selected_override":true,"linked_override_active":true,)"
            R"("order_provenance":)" + kProvenance + "}}",
        R"({"DirAuto":{"sfk":)" + kSfk + R"(,"tp_idx":)" + kTp +
            R"(,"distance":0.0,"path":[],"direction":"Forward","destination_display_ref":null,"selected":false,)"
            R"("auto_selected":null,"manual_selected_override":null,"linked_override_active":false}})",
        R"({"NavAuto":{"sfk":)" + kSfk + R"(,"tp_idx":)" + kTp + R"(,"distance":3.0,"destination_display_ref":)" +
            kDest +
            R"(,"selected":true,"auto_selected":true,"manual_selected_override":null,"linked_override_active":false,)"
            R"("order_provenance":)" + kProvenance + "}}",
        R"({"IdAuto":{"sfk":)" + kSfk + R"(,"tp_idx":)" + kTp +
            R"(,"selected":true,"auto_selected":null,"manual_selected_override":false,"linked_override_active":false}})",
        R"({"Manual":{"sfk":)" + kSfk + R"(,"source":)" + kDest + R"(,"tp_idx":)" + kTp +
            R"(,"distance":4.25,"direction":"UpLeft","selected":true}})",
        R"({"Manual":{"sfk":)" + kSfk + R"(,"distance":0.0,"direction":null,"selected":false}})",
    };
    for (const std::string& text : texts) EXPECT_EQ(write(read_message(text)), text);
}

TEST(SignMsgType, MissingMembersAndOlderForms) {
    // A manual message of an older file: its free text is kept in memory only.
    const SignMsgType manual = read_message(R"({"Manual":{"sfk":)" + kSfk + R"(,"text":"Exit","selected":true}})");
    ASSERT_TRUE(manual.is<SignMsgManual>());
    EXPECT_EQ(manual.get_if<SignMsgManual>()->legacy_text, "Exit");
    EXPECT_EQ(manual.get_if<SignMsgManual>()->distance, 0.0f);
    EXPECT_FALSE(manual.get_if<SignMsgManual>()->direction.has_value());
    EXPECT_EQ(write(manual), R"({"Manual":{"sfk":)" + kSfk + R"(,"distance":0.0,"direction":null,"selected":true}})");

    // Defaults of a direction message; members of other kinds are ignored.
    const SignMsgType dir = read_message(R"({"DirAuto":{"sfk":)" + kSfk + R"(,"tp_idx":5,"distance":2,"path":[],)"
                                         R"("direction":"Right","selected":true,"text":"x","order_provenance":null}})");
    ASSERT_TRUE(dir.is<SignMsgDirAuto>());
    const SignMsgDirAuto& d = *dir.get_if<SignMsgDirAuto>();
    EXPECT_EQ(d.target_point.uuid().to_string(), "50504944-0000-4001-8000-000000000005");
    EXPECT_EQ(d.distance, 2.0f);
    EXPECT_FALSE(d.destination_display_ref.has_value());
    EXPECT_FALSE(d.auto_selected.has_value());
    EXPECT_FALSE(d.linked_override_active);
    EXPECT_FALSE(d.order_provenance.has_value());

    // An identification message has no distance; an older face reference is read too.
    const SignMsgType id = read_message(R"({"IdAuto":{"sfk":{"idx":2,"version":1},"tp_idx":)" + kTp +
                                        R"(,"selected":false,"distance":9}})");
    ASSERT_TRUE(id.is<SignMsgIdAuto>());
    // The expected key is a constant, so the same older idx and version pair must give the same
    // sign key on each read; otherwise messages of one sign would no longer share a key.
    EXPECT_EQ(id.get_if<SignMsgIdAuto>()->sfk.sign.uuid().to_string(), "53464b59-0000-4001-8000-000100000002");

    // The record's array form.
    const SignMsgType from_array = read_message(R"({"IdAuto":[)" + kSfk + "," + kTp + R"(,true,null,null]})");
    ASSERT_TRUE(from_array.is<SignMsgIdAuto>());
    EXPECT_TRUE(from_array.get_if<SignMsgIdAuto>()->selected);
}

TEST(SignMsgType, ReadErrors) {
    // A direction message needs its path even though an empty one is allowed, so leaving the
    // member out is an error and not the same as "path":[].
    const std::string dir_without_path = R"({"DirAuto":{"sfk":)" + kSfk + R"(,"tp_idx":)" + kTp +
                                         R"(,"distance":1,"direction":"Left","selected":true}})";
    EXPECT_EQ(read_error<SignMsgType>(dir_without_path), "missing field `path`");
    EXPECT_EQ(read_error<SignMsgType>(R"({"NavAuto":{"sfk":)" + kSfk + R"(,"tp_idx":)" + kTp + R"(,"selected":true}})"),
              "missing field `distance`");
    EXPECT_EQ(read_error<SignMsgType>(R"("Manual")"), "invalid type: unit variant, expected newtype variant");
    // The message kind is the single key of the object. Two keys are refused for that reason, and
    // the error names this rather than the members that the empty records lack.
    EXPECT_EQ(read_error<SignMsgType>(R"({"Manual":{},"DirAuto":{}})"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error<SignMsgType>(R"({"manual":{}})"),
              "unknown variant `manual`, expected one of `DirAuto`, `NavAuto`, `IdAuto`, `Manual`");
    EXPECT_EQ(read_error<SignMsgType>(R"({"Manual":{"sfk":)" + kSfk + R"(,"selected":null}})"),
              "invalid type: null, expected a boolean");
    EXPECT_EQ(read_error<SignMsgType>(R"({"Manual":{"sfk":)" + kSfk + R"(,"selected":true,"selected":true}})"),
              "duplicate field `selected`");
    // A manual message may leave its distance out, but a null in its place is refused: the default
    // applies to a missing member and not to a null one.
    EXPECT_EQ(read_error<SignMsgType>(R"({"Manual":{"sfk":)" + kSfk + R"(,"distance":null,"selected":true}})"),
              "invalid type: null, expected f32");
    // A distance beyond the 32-bit range would read as infinity and could not be saved.
    EXPECT_EQ(read_error<SignMsgType>(R"({"Manual":{"sfk":)" + kSfk + R"(,"distance":1e39,"selected":true}})"),
              "invalid value: floating point `1e39`, expected a finite f32");
}

TEST(SignMsgType, DebugForm) {
    SignMsgManual manual;
    manual.sfk.face_idx = 1;
    manual.distance = 1.5f;
    manual.direction = sign::sign_type::enums::Direction::Left;
    manual.selected = true;
    // The target point is printed under its stored name tp_idx, not under the name of the C++
    // member. Unlike the saved form, this one does show legacy_text, and a key that was never set
    // prints as the nil UUID.
    EXPECT_EQ(debug_text(SignMsgType{manual}),
              "Manual(SignMsgManual { sfk: SignFaceRef { sign: SignKey(00000000-0000-0000-0000-000000000000), "
              "face_idx: 1 }, source: None, legacy_text: None, tp_idx: None, distance: 1.5, direction: Some(Left), "
              "selected: true })");
}

namespace {

using message_sorting::MessageOrderIdentity;

// kTarget sorts before kOther, and the identity test below relies on that order.
const PathPointId kTarget(*lib_utils::Uuid::parse("33333333-3333-4333-8333-333333333333"));
const PathPointId kOther(*lib_utils::Uuid::parse("44444444-4444-4444-8444-444444444444"));
const SignMsgKey kMessageKey(*lib_utils::Uuid::parse("66666666-6666-4666-8666-666666666666"));

}  // namespace

TEST(SignMsgType, VisibilityStates) {
    // The direction message has an override and a link but no automatic decision, while the
    // navigation message has an automatic decision that differs from what is shown. Together they
    // tell apart the two sources of the automatic state.
    SignMsgDirAuto dir;
    dir.selected = true;
    dir.manual_selected_override = false;
    dir.linked_override_active = true;
    SignMsgNavAuto nav;
    nav.selected = false;
    nav.auto_selected = true;
    SignMsgManual manual;
    manual.selected = true;

    struct Case {
        SignMsgType message;
        SignMsgVisibilityState shown;
        std::optional<SignMsgVisibilityState> automatic;
    };
    // The states list marked, the manual override and the linked override, in that order. The
    // automatic state takes auto_selected if it is set and selected otherwise, and carries no
    // override: the navigation message is hidden, yet its automatic state is marked. A manual
    // message has no automatic state at all.
    const Case cases[] = {
        // No automatic decision recorded: the automatic state is what is shown.
        {{dir}, {true, false, true}, SignMsgVisibilityState{true, std::nullopt, false}},
        {{nav}, {false, std::nullopt, false}, SignMsgVisibilityState{true, std::nullopt, false}},
        {{SignMsgIdAuto{}}, {false, std::nullopt, false}, SignMsgVisibilityState{false, std::nullopt, false}},
        {{manual}, {true, std::nullopt, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message.visibility_state(), c.shown) << debug_text(c.message);
        EXPECT_EQ(c.message.marked(), c.shown.marked);
        EXPECT_EQ(c.message.automatic_visibility_state(), c.automatic) << debug_text(c.message);
    }
    EXPECT_EQ(debug_text(SignMsgVisibilityState{true, false, true}),
              "SignMsgVisibilityState { marked: true, manual_override: Some(false), linked_override_active: true }");
}

TEST(SignMsgType, MessageOrderIdentity) {
    SignMsgDirAuto dir;
    SignMsgNavAuto nav;
    // The covered points are given out of order and with kOther twice. The identity expected below
    // is that of {kTarget, kOther}, so neither order nor repetition may make two messages differ.
    nav.order_provenance = RoutedMessageOrderProvenance::create({kOther, kTarget, kOther}, 1.0f);
    SignMsgIdAuto id;
    id.target_point = kTarget;

    using Identity = std::expected<MessageOrderIdentity, MessageOrderIdentityIssue>;
    EXPECT_EQ(SignMsgType{dir}.message_order_identity(kMessageKey),
              Identity(std::unexpected(MessageOrderIdentityIssue::MissingOrderProvenance)));
    // Provenance with no targets can be created; the problem is reported when the identity is
    // asked for, and as a different issue from provenance that is missing altogether.
    dir.order_provenance = RoutedMessageOrderProvenance::create({}, 1.0f);
    EXPECT_EQ(SignMsgType{dir}.message_order_identity(kMessageKey),
              Identity(std::unexpected(MessageOrderIdentityIssue::EmptyCoveredTargets)));
    dir.order_provenance = RoutedMessageOrderProvenance::create({kTarget}, 1.0f);
    EXPECT_EQ(SignMsgType{dir}.message_order_identity(kMessageKey), Identity(MessageOrderIdentity::dir_auto({kTarget})));
    EXPECT_EQ(SignMsgType{nav}.message_order_identity(kMessageKey),
              Identity(MessageOrderIdentity::nav_auto({kTarget, kOther})));
    // An identification message is identified by its target point and needs no provenance. A
    // manual message has no target to rely on, so its identity is the map key passed in, which the
    // automatic kinds leave unused.
    EXPECT_EQ(SignMsgType{id}.message_order_identity(kMessageKey), Identity(MessageOrderIdentity::id_auto(kTarget)));
    EXPECT_EQ(SignMsgType{SignMsgManual{}}.message_order_identity(kMessageKey),
              Identity(MessageOrderIdentity::manual(kMessageKey)));
}

TEST(SignMsgType, IssueTextsComeFromTheCatalogue) {
    const auto english = lib_i18n::Catalogues::bundled().ui("en-GB").english();
    // The issue maps to a message id and the catalogue holds the wording, so a changed sentence in
    // the English catalogue has to be changed here too. The debug text is the bare enumerator name
    // and does not go through the catalogue.
    EXPECT_EQ(*english->text(message_id(MessageOrderIdentityIssue::MissingOrderProvenance)),
              "Routed-message provenance is missing. Regenerate messages to restore complete identities.");
    EXPECT_EQ(*english->text(message_id(MessageOrderIdentityIssue::EmptyCoveredTargets)),
              "A message has no covered targets. Correct the affected messages or regenerate them.");
    EXPECT_EQ(debug_text(MessageOrderIdentityIssue::EmptyCoveredTargets), "EmptyCoveredTargets");
}

TEST(SignMsgType, KeyAndMessageDebugForm) {
    SignMsgIdAuto id;
    id.target_point = kTarget;
    // A map entry prints as a pair in parentheses, the key first and then the message in its usual
    // debug form. Optional members that are not set are printed as None rather than left out.
    EXPECT_EQ(debug_entry(kMessageKey, SignMsgType{id}),
              "(SignMsgKey(66666666-6666-4666-8666-666666666666), IdAuto(SignMsgIdAuto { sfk: SignFaceRef { sign: "
              "SignKey(00000000-0000-0000-0000-000000000000), face_idx: 0 }, tp_idx: "
              "PathPointId(33333333-3333-4333-8333-333333333333), selected: false, auto_selected: None, "
              "manual_selected_override: None, linked_override_active: false }))");
}

}  // namespace sign_msg_test
