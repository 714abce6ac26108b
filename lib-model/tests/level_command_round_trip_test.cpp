// Every level and model command, executed, undone and redone on a small project: undo
// gives back the stored form of the project before the command, redo the one after it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json_text_helpers.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"

namespace level_command_round_trip_test {

using namespace lib_model::commands;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::level::drawing::CalibrationInput;
using lib_model::level::drawing::CalibrationInputImage;
using lib_model::level::drawing::Drawing;
using lib_model::level::drawing::DrawingImage;
using lib_model::level::levels::LevelDestinationCloneOptions;
using lib_model::level::levels::LevelDestinationHandling;
using lib_model::level::levels::LevelPrototype;
using lib_geometry::Rect;
using lib_geometry::Vec2;

namespace {

// Automatic updating off: edits only mark the sign messages outdated (the refresh
// policies and the regeneration job have tests of their own).
const UserSettings kUser{.auto_update_sign_msgs = false};

Drawing svg_drawing() {
    // The drawing is a bare 1000 by 800 SVG element, small enough to write inline and matching the
    // pixel size that calibration() claims.
    const std::string_view svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='800'/>";
    return Drawing{DrawingImage::svg(lib_utils::share_bytes(lib_utils::Bytes(svg.begin(), svg.end()))), {}};
}

// A calibration of the 1000 x 800 pixel drawing shown at zoom 1 at the origin.
CalibrationInput calibration(Rect ss_rect, Vec2 size) {
    // Recalibrating and importing use this same helper, so those cases differ only in the
    // rectangle and the size they pass.
    CalibrationInput input;
    input.ss_c_rect = ss_rect;
    input.ms_c_rect_size = size;
    input.calibration_input_image = CalibrationInputImage{Rect{{0.0f, 0.0f}, {1000.0f, 800.0f}}, {1000.0f, 800.0f}, 1.0f};
    return input;
}

// Two levels: the ground level with a calibrated drawing, three points, a sign with a
// manual message and a target bound to a destination; the upper level with one point
// joined to the ground level (a stair); a vacant graph slot from a deleted point.
struct Project {
    // The project owns its model until the test moves it into a handle. The ids and keys beside it
    // are plain values, so commands built from them stay usable after that move.
    model_fixture::SmallModel m;
    lib_model::PathPointId decision, target, stair_foot, stair_head;
    lib_model::SignKey sign;

    Project() {
        using lib_model::path::PathPointKind;
        auto& model = m.model;
        auto& ground = *model.levels.find_mut(m.ground);
        ground.drawing = svg_drawing();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow. The rectangle and the size share the proportion 1 to 2, so both axes get
        // the same scale.
        EXPECT_TRUE(ground.calibrate_space(calibration({{100.0f, 200.0f}, {300.0f, 600.0f}}, {10.0f, 20.0f})));
        // This point is added first and removed after the other four exist. Removing it earlier
        // would let a later point take its slot, and the graph would have no hole for undo to
        // keep.
        const auto gone = m.point({9.0f, 9.0f});
        const auto a = m.point({1.0f, 2.0f});
        const auto b = m.point({4.0f, 2.0f}, PathPointKind::TargetPoint);
        const auto c = m.point({4.0f, 6.0f}, PathPointKind::PathPoint);
        // It has the same position as c but lies on the upper level, so the segment between them
        // crosses levels. Removing either level has to drop that segment, and undo has to bring it
        // back.
        const auto d = m.point({4.0f, 6.0f}, PathPointKind::PathPoint, &m.upper);
        (void)model.remove_pathpoint(gone);
        m.join(a, b);
        m.join(b, c);
        m.join(c, d);
        // Nodes are addressed by index while the graph is built, but commands name points by id,
        // so the ids are read out here.
        decision = m.id_of(a);
        target = m.id_of(b);
        stair_foot = m.id_of(c);
        stair_head = m.id_of(d);
        sign = m.sign(a, m.single);
        (void)m.manual_message({sign, 0}, 12.0f);
        lib_model::dest_dict::model::Destination lift;
        lift.msg = {lib_model::dest_dict::model::MessageAtomMode::Text, "Lift", std::nullopt};
        // Binding the destination to the target gives the copy case that clones destinations
        // something to clone.
        const auto lift_id = model.destination_dictionary_mut().insert_destination(lift);
        EXPECT_TRUE(model.set_pathpoint_destination_id(target, lift_id));
        // The messages' regeneration state is no part of what undo gives back.
        model.sign_msgs_state_dirty = true;
    }
};

// The command is a function because its keys and ids are known only once a project has been built.
struct Case {
    std::string name;
    std::function<UndoableBox(const Project&)> command;
};

// Callers pick codes and elevations that no other level uses, since a clash with another level
// makes the command fail.
LevelPrototype prototype(std::string code, float elevation) {
    LevelPrototype p;
    p.code = std::move(code);
    p.ms_elevation = elevation;
    p.ms_rect = Rect{{0.0f, 0.0f}, {50.0f, 30.0f}};
    return p;
}

UndoableBox level_cmd(LevelCmd::Kind kind) { return boxed(LevelCmd{std::move(kind)}); }
UndoableBox model_cmd(ModelCmd::Kind kind) { return boxed(ModelCmd{std::move(kind)}); }

// The list is built on the first call, so it is ready whenever test registration asks for it. The
// names become test names and must be unique and made of letters, digits or underscores.
// SignTypeRemove takes the faceless type because the single one carries the sign and could not be
// removed.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"RemoveGround", [](const Project& p) { return level_cmd(LevelCmd::Remove{p.m.ground, std::nullopt}); }},
        {"RemoveUpper", [](const Project& p) { return level_cmd(LevelCmd::Remove{p.m.upper, std::nullopt}); }},
        {"Insert", [](const Project&) { return level_cmd(LevelCmd::InsertWithPrototype{prototype("L2", 8.0f)}); }},
        {"Update",
         [](const Project& p) {
             return level_cmd(LevelCmd::UpdateFromPrototype{p.m.upper, prototype("L1b", 5.0f), {}, {}});
         }},
        {"UpdateMovingContent",
         [](const Project& p) {
             // Both metrics flags are set and the offsets 0.3 and 0.7 have no exact float form. An
             // undo that merely moved the content back by arithmetic could miss the stored values
             // by a rounding step and fail the text comparison.
             LevelPrototype moved = prototype("L1", 4.0f);
             moved.ms_rect = Rect{{0.0f, 0.0f}, {37.0f, 11.0f}};
             moved.ms_origin_offset = Vec2{0.3f, 0.7f};
             moved.metrics_changed = true;
             moved.metrics_should_transform_model = true;
             return level_cmd(LevelCmd::UpdateFromPrototype{p.m.upper, moved, {}, {}});
         }},
        {"Recalibrate",
         [](const Project& p) {
             // Unlike the first calibration, the proportions of this rectangle do not match those
             // of the size, so the two axes no longer share one scale.
             return level_cmd(LevelCmd::DrawingCalibration{
                 p.m.ground, calibration({{110.0f, 190.0f}, {330.0f, 610.0f}}, {7.0f, 23.0f}), std::nullopt});
         }},
        {"RemoveCalibration",
         [](const Project& p) {
             // The input is left at its defaults, with none of the fields that calibration()
             // fills.
             return level_cmd(LevelCmd::DrawingCalibration{p.m.ground, CalibrationInput{}, std::nullopt});
         }},
        {"DrawingRemove",
         [](const Project& p) { return level_cmd(LevelCmd::DrawingRemove{p.m.ground, std::nullopt}); }},
        {"Import",
         [](const Project& p) {
             // The upper level starts without a drawing, so undo has to return it to having none,
             // not to an earlier drawing.
             return level_cmd(LevelCmd::ImportAndCalibrateDrawing{
                 p.m.upper, svg_drawing(), calibration({{0.0f, 0.0f}, {500.0f, 400.0f}}, {50.0f, 40.0f}),
                 std::nullopt});
         }},
        {"Copy",
         [](const Project& p) {
             return level_cmd(LevelCmd::CopyWithPrototype{p.m.ground, prototype("L0c", 12.0f), {}});
         }},
        {"CopyCloningDestinations",
         [](const Project& p) {
             // The target point on the ground level is bound to "Lift", so the copy has one
             // destination to clone, and the transform carries the prefix "C " for its text.
             LevelDestinationCloneOptions options;
             options.handling = LevelDestinationHandling::CloneDestinations;
             options.message_transform.kind =
                 lib_model::level::levels::LevelDestinationMessageTransform::PrefixText{"C "};
             return level_cmd(LevelCmd::CopyWithPrototype{p.m.ground, prototype("L0c", 12.0f), options});
         }},
        {"SetLengthUnit",
         [](const Project&) {
             using lib_model::units::LengthUnit;
             return model_cmd(ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Centimeter});
         }},
        {"GroupDisclosureDistance",
         [](const Project&) { return model_cmd(ModelCmd::UpdateDefaultGroupDisclosureDistanceM{0.0f, 12.5f}); }},
        {"DecisionPointsBestRoute",
         [](const Project& p) {
             return model_cmd(ModelCmd::SetDecisionPointsOnlyKeepBestRoutePerTarget{{{p.decision, true, false}}});
         }},
        {"SignTypeCreate",
         [](const Project&) {
             // The code has a blank on either side, so redo must store the same code that the
             // first run made of it.
             return model_cmd(ModelCmd::SignTypeCreate{lib_model::sign::sign_type::SignCategory::Identification, " I09 ",
                                                       lib_model::sign::sign_type::FaceConfiguration::DoubleSidedFlat,
                                                       lib_geometry::Color32(1, 2, 3, 255)});
         }},
        {"SignTypeDuplicate", [](const Project& p) { return model_cmd(ModelCmd::SignTypeDuplicate{p.m.single}); }},
        {"SignTypeRemove",
         [](const Project& p) { return model_cmd(ModelCmd::SignTypeRemoved{p.m.faceless, {}}); }},
        {"DecisionPointsAggregationGuard",
         [](const Project& p) {
             return model_cmd(
                 ModelCmd::SetDecisionPointsFirstHopConsistencyAggregationGuard{{{p.decision, false, true}}});
         }},
    };
    return all;
}

class CommandRoundTrip : public testing::TestWithParam<Case> {};

}  // namespace

// Undone, redone and undone again.
TEST_P(CommandRoundTrip, UndoGivesBackTheOriginalAndRedoTheChange) {
    Project project;
    // The command is built before the next line moves the model away, while the project is still
    // whole.
    const UndoableBox command = GetParam().command(project);
    const ModelHandle handle(std::move(project.m.model));
    const auto trip = undo_round_trip::run(*command, handle, {.settings = kUser, .turns = 3});
    ASSERT_TRUE(trip);
    // Without this check a command that did nothing would pass, since undoing nothing also gives
    // back the original.
    EXPECT_NE(trip->after, trip->before);
}

// Each case becomes a test of its own with a fresh project, so one failing command does not hide
// the others.
INSTANTIATE_TEST_SUITE_P(LevelAndModelCommands, CommandRoundTrip, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace level_command_round_trip_test
