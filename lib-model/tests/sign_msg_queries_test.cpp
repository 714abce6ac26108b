#include "lib_model/sign_msg/queries.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"

namespace sign_msg_queries_test {

using namespace lib_model;
using namespace lib_model::sign_msg;

namespace {

const SignKey kSign(*lib_utils::Uuid::parse("55555555-5555-4555-8555-555555555555"));
const SignKey kOtherSign(*lib_utils::Uuid::parse("56565656-5656-4565-8565-565656565656"));
const PathPointId kT(*lib_utils::Uuid::parse("33333333-3333-4333-8333-333333333333"));
const PathPointId kMissing(*lib_utils::Uuid::parse("44444444-4444-4444-8444-444444444444"));
// kBound and kGroup have a label in label() below, while kUnresolved must stay out of it: the
// cases that fall back to a point's name depend on that lookup failing.
const DestinationId kBound(*lib_utils::Uuid::parse("77777777-7777-4777-8777-777777777777"));
const DestinationId kUnresolved(*lib_utils::Uuid::parse("78787878-7878-4787-8787-787878787878"));
const DestinationGroupId kGroup(*lib_utils::Uuid::parse("88888888-8888-4888-8888-888888888888"));

SignMsgType manual(SignFaceRef face, bool selected) {
    SignMsgManual m;
    m.sfk = face;
    m.selected = selected;
    return {m};
}

// Labels of the destinations and groups that resolve.
std::optional<std::string> label(const DestinationNodeRef& ref) {
    if (ref == DestinationNodeRef::destination(kBound)) return "Pharmacy";
    if (ref == DestinationNodeRef::group(kGroup)) return "Outpatients";
    return std::nullopt;
}

}  // namespace

TEST(SignMsgQueries, SelectedManualMessageCounts) {
    // On kSign, the selected manual messages are one on face 0 and one on face 2, which gives 2
    // for the sign and 1 for face 0. The unselected one, the one on kOtherSign and the selected
    // automatic one must not add to either count.
    SignMsgMap map;
    (void)map.insert(SignMsgKey::new_v4(), manual({kSign, 0}, true));
    (void)map.insert(SignMsgKey::new_v4(), manual({kSign, 0}, false));
    (void)map.insert(SignMsgKey::new_v4(), manual({kSign, 2}, true));
    (void)map.insert(SignMsgKey::new_v4(), manual({kOtherSign, 0}, true));
    SignMsgIdAuto shown_automatic;
    shown_automatic.sfk = {kSign, 0};
    shown_automatic.selected = true;
    (void)map.insert(SignMsgKey::new_v4(), {shown_automatic});

    EXPECT_EQ(selected_manual_message_count_for_sign(map, kSign), 2u);
    EXPECT_EQ(selected_manual_message_count_for_signface(map, {kSign, 0}), 1u);
    EXPECT_EQ(selected_manual_message_count_for_signface(map, {kSign, 1}), 0u);
    EXPECT_EQ(selected_manual_message_count_for_sign(map, SignKey::new_v4()), 0u);
}

TEST(SignMsgQueries, TargetContent) {
    struct Case {
        const char* what;
        std::optional<TargetPoint> point;
        std::optional<std::string> content;
    };
    // A resolved label wins over the point's name. The name is trimmed of Unicode blanks too, such
    // as the no-break space and the em space, and a name with nothing left counts as no content
    // rather than as an empty string.
    const Case cases[] = {
        {"bound destination", TargetPoint{"  Lobby ", kBound}, "Pharmacy"},
        {"unresolved destination: the trimmed name", TargetPoint{"\t Lobby\u00a0", kUnresolved}, "Lobby"},
        {"no destination", TargetPoint{"Lobby", std::nullopt}, "Lobby"},
        {"a name of blanks only", TargetPoint{" \u2003 ", std::nullopt}, std::nullopt},
        {"point not found", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(signmsg_target_content(c.point, label), c.content) << c.what;
}

TEST(SignMsgQueries, MessageContent) {
    const TargetContent target_content = [](PathPointId id) -> std::optional<std::string> {
        if (id == kT) return "Lobby";
        return std::nullopt;
    };
    SignMsgDirAuto to_group;
    to_group.target_point = kT;
    to_group.destination_display_ref = DestinationNodeRef::group(kGroup);
    SignMsgNavAuto unresolved;
    unresolved.target_point = kT;
    unresolved.destination_display_ref = DestinationNodeRef::destination(kUnresolved);
    SignMsgIdAuto identification;
    identification.target_point = kT;
    SignMsgManual with_source;
    with_source.source = DestinationNodeRef::destination(kBound);
    SignMsgManual with_target;
    with_target.source = DestinationNodeRef::destination(kUnresolved);
    with_target.target_point = kT;
    SignMsgManual to_missing_point;
    to_missing_point.target_point = kMissing;

    struct Case {
        SignMsgType message;
        std::optional<std::string> content;
    };
    // The group label beats the name of kT, whereas an unresolved reference falls through to
    // "Lobby", both for an automatic message and for a manual one with a source. A manual message
    // with neither a source nor a target point has no content.
    const Case cases[] = {
        {{to_group}, "Outpatients"},   {{unresolved}, "Lobby"}, {{identification}, "Lobby"},
        {{with_source}, "Pharmacy"},   {{with_target}, "Lobby"}, {{to_missing_point}, std::nullopt},
        {{SignMsgManual{}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign_message_content(c.message, label, target_content), c.content) << debug_text(c.message);
    }
    const auto english = lib_i18n::Catalogues::bundled().ui("en-GB").english();
    EXPECT_EQ(*english->text(kUnknownTargetPointText), "Unknown target point");
}

}  // namespace sign_msg_queries_test
