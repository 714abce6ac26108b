#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "lib_model/messenger/msg.hpp"

using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using lib_model::messenger::variant_name;

namespace {

const auto kSign = *lib_model::SignKey::from_str("5349474e-0000-4001-8000-000000000001");
const auto kLevel = *lib_model::LevelKey::from_str("4c564c4b-0000-4001-8000-000300000005");
const auto kPoint = *lib_model::PathPointId::from_str("50504944-0000-4001-8000-000000000007");
const auto kGroup = *lib_model::DestinationGroupId::from_str("44475250-0000-4001-8000-000000000002");

template <class Variant, std::size_t... I>
std::array<std::string_view, sizeof...(I)> alternative_names(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, Variant>::kName...};
}

template <class Variant>
auto alternative_names() {
    return alternative_names<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>{});
}

}  // namespace

// The variants keep their declaration order; the command requests take the gap
// after SignTypeSelected.
TEST(Msg, VariantsInDeclarationOrder) {
    const std::array<std::string_view, 29> expected{
        "PathPointNameUpdated", "SignMsgTextSourceUpdated", "DestinationDictionaryChanged",
        "DestinationDictionaryUiStateChanged", "SelectDestinationNodeInDictionary",
        "SelectSignInspectorMessagesForDestination", "SelectSignInspectorMessagesForTarget", "SignCreated",
        "SignUpdated", "SignRemoved", "SignIdsReenumerated", "SignSelected", "SignFaceSelected",
        "SignMessageHovered", "SignMessageOrderChanged", "SignTypeSelected",
        // 16 to 25: the command requests and batch brackets
        "LevelDeleted", "LevelCreated", "LevelUpdated", "LevelDrawingCalibrated", "LevelDrawingRemoved",
        "LevelDrawingRestored", "LevelViewportCloseRequested", "ModelEnteredState", "ModelExitedState",
        "ModelLengthUnitChanged", "ModelSignTypeUpdated", "ModelSignTypeCreated", "ModelSignTypeRemoved"};
    EXPECT_EQ(alternative_names<Msg::Kind>(), expected);

    const std::array<std::string_view, 4> states{"Ready", "RegeneratingSignMsgs", "DeletingSignMessages",
                                                 "PathnetLevelChanged"};
    EXPECT_EQ(alternative_names<ModelState::Kind>(), states);
}

TEST(Msg, DebugFormIsVariantNameWithPayload) {
    using lib_model::dest_dict::model::DestinationNodeRef;
    struct Case {
        Msg msg;
        const char* text;
    };
    const Case cases[] = {
        {{Msg::SignMsgTextSourceUpdated{}}, "SignMsgTextSourceUpdated"},
        {{Msg::SignMessageOrderChanged{}}, "SignMessageOrderChanged"},
        {{Msg::PathPointNameUpdated{kPoint}}, "PathPointNameUpdated(PathPointId(50504944-0000-4001-8000-000000000007))"},
        {{Msg::LevelCreated{kLevel}}, "LevelCreated(LevelKey(4c564c4b-0000-4001-8000-000300000005))"},
        {{Msg::SignIdsReenumerated{3}}, "SignIdsReenumerated(3)"},
        {{Msg::SignSelected{}}, "SignSelected(None)"},
        {{Msg::SignSelected{kSign}}, "SignSelected(Some(SignKey(5349474e-0000-4001-8000-000000000001)))"},
        {{Msg::SignFaceSelected{lib_model::SignFaceRef{kSign, 1}}},
         "SignFaceSelected(Some(SignFaceRef { sign: SignKey(5349474e-0000-4001-8000-000000000001), face_idx: 1 }))"},
        {{Msg::SelectDestinationNodeInDictionary{DestinationNodeRef::group(kGroup)}},
         "SelectDestinationNodeInDictionary(Group(DestinationGroupId(44475250-0000-4001-8000-000000000002)))"},
        {{Msg::ModelLengthUnitChanged{lib_model::units::LengthUnit::Foot}}, "ModelLengthUnitChanged(Foot)"},
        {{Msg::ModelEnteredState{{ModelState::DeletingSignMessages{0}}}},
         "ModelEnteredState(DeletingSignMessages(0))"},
        {{Msg::ModelExitedState{{ModelState::DeletingSignMessages{12}}}},
         "ModelExitedState(DeletingSignMessages(12))"},
        {{Msg::ModelEnteredState{{ModelState::RegeneratingSignMsgs{}}}},
         "ModelEnteredState(RegeneratingSignMsgs(None))"},
        {{Msg::ModelExitedState{{ModelState::RegeneratingSignMsgs{kSign}}}},
         "ModelExitedState(RegeneratingSignMsgs(Some(SignKey(5349474e-0000-4001-8000-000000000001))))"},
        {{Msg::ModelExitedState{}}, "ModelExitedState(Ready)"},
        {{Msg::ModelEnteredState{{ModelState::PathnetLevelChanged{}}}}, "ModelEnteredState(PathnetLevelChanged)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(debug_text(c.msg), c.text);
        EXPECT_EQ(fmt::format("{:?}", c.msg), c.text);
        EXPECT_EQ(fmt::format("{}", c.msg), c.text);
    }
    EXPECT_EQ(fmt::format("{:?}", ModelState{ModelState::DeletingSignMessages{7}}), "DeletingSignMessages(7)");
    EXPECT_EQ(variant_name(Msg{Msg::ModelSignTypeRemoved{}}), "ModelSignTypeRemoved");
    EXPECT_EQ(variant_name(ModelState{ModelState::PathnetLevelChanged{}}), "PathnetLevelChanged");
}

TEST(Msg, ValuesCompareByVariantAndPayload) {
    const Msg created{Msg::SignCreated{kSign}};
    const Msg copy = created;
    EXPECT_EQ(copy, created);
    EXPECT_TRUE(copy.is<Msg::SignCreated>());
    ASSERT_NE(copy.get_if<Msg::SignCreated>(), nullptr);
    EXPECT_EQ(copy.get_if<Msg::SignCreated>()->sign, kSign);
    EXPECT_EQ(copy.get_if<Msg::SignUpdated>(), nullptr);
    // Same payload, another variant.
    EXPECT_NE(created, (Msg{Msg::SignUpdated{kSign}}));
    EXPECT_NE((Msg{Msg::ModelExitedState{{ModelState::DeletingSignMessages{1}}}}),
              (Msg{Msg::ModelExitedState{{ModelState::DeletingSignMessages{2}}}}));
    // A message built without a variant is the first one.
    EXPECT_TRUE(Msg{}.is<Msg::PathPointNameUpdated>());
}
