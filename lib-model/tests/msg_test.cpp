/*
 * Pins the outward shape of the bus message type: which variants exist and in what order, how a
 * message prints, when two messages are equal, and that copying one leaves a drawing's pixels
 * shared. Two helper templates turn a variant type into the list of its alternatives' kName
 * strings, which the first test compares with literal lists. The second test sends a table of
 * messages through three formatting routes, the third compares values, and the last follows a
 * drawing into a copied message. The tests share four constant ids and no mutable state.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "lib_model/bus/msg.hpp"

namespace msg_test {

using lib_model::commands::CommandDescription;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::ModelState;
using lib_model::units::LengthUnit;
using lib_model::messenger::Msg;
using lib_model::messenger::variant_name;

namespace {

// These ids are parsed during static initialization and dereferenced without a check, so their
// texts must be well formed. The same digits are written out again in the expected debug strings
// below; change both together.
const auto kSign = *lib_model::SignKey::from_str("5349474e-0000-4001-8000-000000000001");
const auto kLevel = *lib_model::LevelKey::from_str("4c564c4b-0000-4001-8000-000300000005");
const auto kPoint = *lib_model::PathPointId::from_str("50504944-0000-4001-8000-000000000007");
const auto kGroup = *lib_model::DestinationGroupId::from_str("44475250-0000-4001-8000-000000000002");

template <class Variant, std::size_t... I>
std::array<std::string_view, sizeof...(I)> alternative_names(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, Variant>::kName...};
}

// Called without arguments this overload is the one that fits; it builds the indices 0 to size - 1
// and passes them on, which selects the overload above.
template <class Variant>
auto alternative_names() {
    return alternative_names<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>{});
}

}  // namespace

// The variants keep their declaration order; the command requests are 16 to 25.
TEST(Msg, VariantsInDeclarationOrder) {
    // The array size must equal the number of alternatives: std::array values of different sizes
    // have no equality operator, so adding a variant without updating 39 and the list stops the
    // comparison below from compiling. A name in the wrong place fails at run time instead.
    const std::array<std::string_view, 39> expected{
        "PathPointNameUpdated", "SignMsgTextSourceUpdated", "DestinationDictionaryChanged",
        "DestinationDictionaryUiStateChanged", "SelectDestinationNodeInDictionary",
        "SelectSignInspectorMessagesForDestination", "SelectSignInspectorMessagesForTarget", "SignCreated",
        "SignUpdated", "SignRemoved", "SignIdsReenumerated", "SignSelected", "SignFaceSelected",
        "SignMessageHovered", "SignMessageOrderChanged", "SignTypeSelected",
        "ExecutePathPointCommand", "ExecutePathSegmentCommand", "ExecutePathSegmentCommandInBatch",
        "ExecuteSignCommand", "ExecuteLevelCommand", "ExecuteModelCommand", "BeginModelCommandBatch",
        "ExecuteModelCommandInBatch", "FinishModelCommandBatch", "ExecuteCompositeCommand", "LevelDeleted",
        "LevelCreated", "LevelUpdated", "LevelDrawingCalibrated", "LevelDrawingRemoved",
        "LevelDrawingRestored", "LevelViewportCloseRequested", "ModelEnteredState", "ModelExitedState",
        "ModelLengthUnitChanged", "ModelSignTypeUpdated", "ModelSignTypeCreated", "ModelSignTypeRemoved"};
    EXPECT_EQ(alternative_names<Msg::Kind>(), expected);

    const std::array<std::string_view, 4> states{"Ready", "RegeneratingSignMsgs", "DeletingSignMessages",
                                                 "PathnetLevelChanged"};
    EXPECT_EQ(alternative_names<ModelState::Kind>(), states);
}

TEST(Msg, DebugFormIsVariantNameWithPayload) {
    using lib_model::dest_dict::model::DestinationNodeRef;
    // The message is held by value next to the exact text it must print; each row stands alone.
    struct Case {
        Msg msg;
        const char* text;
    };
    // Of the nested braces, the outer pair builds the Case and the next the Msg around its
    // alternative; a payload that is itself a variant wrapper, such as ModelState or a command,
    // needs a further pair. The rows cover the forms a payload can take: none gives the bare name,
    // an optional prints None or Some(...), text is quoted, and whole floats keep their decimal,
    // so 1.0f prints as 1.0.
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
        // Command requests show the command they carry.
        {{Msg::ExecuteModelCommand{{ModelCmd::UpdateName{"A", "B"}}}}, R"(ExecuteModelCommand(UpdateName("A", "B")))"},
        {{Msg::ExecuteModelCommandInBatch{{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Foot}}}},
         "ExecuteModelCommandInBatch(SetLengthUnit(Meter, Foot))"},
        {{Msg::ExecuteSignCommand{{SignCmd::SignMsgGenerateForSign{kSign}}}},
         "ExecuteSignCommand(SignMsgGenerateForSign(SignKey(5349474e-0000-4001-8000-000000000001)))"},
        {{Msg::ExecutePathPointCommand{{PathPointCmd::PathPointSetName{kPoint, "", "Hall"}}}},
         R"(ExecutePathPointCommand(PathPointSetName(PathPointId(50504944-0000-4001-8000-000000000007), "", "Hall")))"},
        {{Msg::ExecutePathSegmentCommandInBatch{{PathSegmentCmd::PathSegmentSetWeight{{}, 1.0f, 2.5f}}}},
         "ExecutePathSegmentCommandInBatch(PathSegmentSetWeight(PathSegmentId(00000000-0000-0000-0000-000000000000), "
         "1.0, 2.5))"},
        {{Msg::ExecuteLevelCommand{{LevelCmd::DrawingRemove{kLevel, std::nullopt}}}},
         "ExecuteLevelCommand(DrawingRemove(LevelKey(4c564c4b-0000-4001-8000-000300000005), None))"},
        {{Msg::BeginModelCommandBatch{CommandDescription::plain("history-drop-target-destinations")}},
         R"(BeginModelCommandBatch(CommandDescription { action: "", object: "", )"
         R"(message: Some("history-drop-target-destinations"), arguments: [] }))"},
        {{Msg::FinishModelCommandBatch{}}, "FinishModelCommandBatch"},
        {{Msg::ExecuteCompositeCommand{{{{ModelCmd{ModelCmd::UpdateName{"A", "B"}}}}, std::nullopt}}},
         R"(ExecuteCompositeCommand(MultiCmd { commands: [Model(UpdateName("A", "B"))], description: None }))"},
    };
    // The three routes must agree: the plain {} placeholder gives the debug form too, not a
    // shorter one.
    for (const Case& c : cases) {
        EXPECT_EQ(debug_text(c.msg), c.text);
        EXPECT_EQ(fmt::format("{:?}", c.msg), c.text);
        EXPECT_EQ(fmt::format("{}", c.msg), c.text);
    }
    // A state formatted by itself prints the same text that appears inside the brackets of
    // ModelEnteredState and ModelExitedState above.
    EXPECT_EQ(fmt::format("{:?}", ModelState{ModelState::DeletingSignMessages{7}}), "DeletingSignMessages(7)");
    EXPECT_EQ(variant_name(Msg{Msg::ModelSignTypeRemoved{}}), "ModelSignTypeRemoved");
    EXPECT_EQ(variant_name(ModelState{ModelState::PathnetLevelChanged{}}), "PathnetLevelChanged");
}

TEST(Msg, ValuesCompareByVariantAndPayload) {
    const Msg created{Msg::SignCreated{kSign}};
    const Msg copy = created;
    EXPECT_EQ(copy, created);
    EXPECT_TRUE(copy.is<Msg::SignCreated>());
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(copy.get_if<Msg::SignCreated>(), nullptr);
    EXPECT_EQ(copy.get_if<Msg::SignCreated>()->sign, kSign);
    // Asking for an alternative the message does not hold gives a null pointer, so callers can
    // test and read in one step.
    EXPECT_EQ(copy.get_if<Msg::SignUpdated>(), nullptr);
    // Same payload, another variant.
    EXPECT_NE(created, (Msg{Msg::SignUpdated{kSign}}));
    // Both sides hold the same message variant and the same state variant; the counts 1 and 2
    // alone make them differ, so the comparison has to reach the innermost payload.
    EXPECT_NE((Msg{Msg::ModelExitedState{{ModelState::DeletingSignMessages{1}}}}),
              (Msg{Msg::ModelExitedState{{ModelState::DeletingSignMessages{2}}}}));
    // A message built without a variant is the first one.
    EXPECT_TRUE(Msg{}.is<Msg::PathPointNameUpdated>());
}

// A level command carrying a drawing is copied for every receiver of the bus: the copies
// share the drawing's pixels (immutable) instead of duplicating them.
TEST(Msg, CopiesOfALevelCommandShareTheDrawingPixels) {
    using lib_model::level::drawing::Drawing;
    using lib_model::level::drawing::DrawingImage;
    using lib_utils::image::DynamicImage;
    using lib_utils::image::PixelLayout;
    // The 400 by 300 size comes back in the debug text at the end as DynImage(400x300), and the
    // std::nullopt as dc: None.
    const Drawing drawing{DrawingImage::dyn_image(DynamicImage::blank(400, 300, PixelLayout::Rgba8)), std::nullopt};
    const Msg sent{Msg::ExecuteLevelCommand{{LevelCmd::DrawingRemove{kLevel, drawing}}}};
    const Msg copy = sent;  // what one receiver takes
    EXPECT_EQ(copy, sent);
    // Follows the command, its optional drawing and the image variant down to the address of the
    // image object. Each step is dereferenced unchecked, so it may be given nothing but a
    // DrawingRemove message that carries a DynImage drawing.
    const auto pixels = [](const Msg& msg) {
        const auto& removal = *msg.get_if<Msg::ExecuteLevelCommand>()->command.get_if<LevelCmd::DrawingRemove>();
        return removal.drawing->image.get_if<DrawingImage::DynImage>()->image.get();
    };
    // Comparing addresses is the point of the test: both messages are alive here, so a copy that
    // duplicated the image would have a different address.
    EXPECT_EQ(pixels(copy), pixels(sent));
    EXPECT_EQ(debug_text(copy),
              "ExecuteLevelCommand(DrawingRemove(LevelKey(4c564c4b-0000-4001-8000-000300000005), "
              "Some(Drawing { image: DynImage(400x300), dc: None })))");
}

}  // namespace msg_test
