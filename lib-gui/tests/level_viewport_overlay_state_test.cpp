// The inspection overlays' state on a synthetic clock (dwell, pin, suppression, the end
// of an overlay's frame), what a hovered message names on the level, and the route
// highlight's strokes and end markers.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "level_viewport_probe.hpp"
#include "level_viewport_harness.hpp"
#include "lib_gui/plan/viewport/overlay_state/hover_targets.hpp"
#include "lib_gui/plan/viewport/overlay_state/route_highlight.hpp"
#include "lib_gui/plan/viewport/overlay_state/target_overlay_builds.hpp"
#include "lib_gui/toolkit/repaint.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_utils/testing/wait.hpp"

namespace level_viewport_overlay_state_test {

namespace {

using namespace viewport_testing;
using lib_gui::GuiColor;
using lib_gui::Stroke;
using lib_gui::plan::viewport::ActiveInspectionOverlay;
using lib_gui::plan::viewport::InspectionState;
using lib_gui::plan::viewport::InspectionTarget;
using lib_gui::plan::viewport::route_destination_marker_shapes;
using lib_gui::plan::viewport::route_highlight_strokes;
using lib_gui::plan::viewport::sign_message_hover_targets_for_level;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::path::PathPointKind;

SignKey inspect_sign(std::uint64_t n) { return SignKey(lib_utils::Uuid::from_u64_pair(0x4000, n)); }
PathPointId inspect_point(std::uint64_t n) { return PathPointId(lib_utils::Uuid::from_u64_pair(0x4000, 100 + n)); }

InspectionTarget sign_target(std::uint64_t n) { return InspectionTarget{InspectionTarget::Sign{inspect_sign(n)}}; }
InspectionTarget messages_target(std::uint64_t n) {
    return InspectionTarget{InspectionTarget::TargetMessages{inspect_point(n)}};
}

TEST(InspectionDwell, ASignOverlayOpensAfterOneSecondOfRestOnTheSameSign) {
    // Each step: the sign under the pointer (0: none) at a time; what is shown after.
    struct Step {
        std::uint64_t sign;
        double at;
        std::optional<InspectionTarget> shown;
        std::optional<double> repaint_after;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"rest for one second",
         {{1, 0.0, std::nullopt, std::nullopt}, {1, 0.5, std::nullopt, 0.5}, {1, 1.0, sign_target(1), std::nullopt}}},
        {"0.99 s then away: nothing; back again: a new dwell",
         {{1, 0.0, std::nullopt, std::nullopt},
          {1, 0.99, std::nullopt, 0.01},
          {0, 1.0, std::nullopt, std::nullopt},
          {1, 1.5, std::nullopt, std::nullopt},
          {1, 2.4, std::nullopt, 0.1},
          {1, 2.5, sign_target(1), std::nullopt}}},
        {"another sign closes the overlay at once and dwells anew",
         {{1, 0.0, std::nullopt, std::nullopt},
          {1, 1.0, sign_target(1), std::nullopt},
          {2, 1.1, std::nullopt, std::nullopt},
          {2, 2.0, std::nullopt, 0.1},
          {2, 2.1, sign_target(2), std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InspectionState state;
        for (const Step& step : c.steps) {
            const auto hovered = step.sign == 0 ? std::nullopt : std::optional(inspect_sign(step.sign));
            const auto repaint = state.update_sign_hover(hovered, step.at, false);
            const auto shown = state.active_inspection_overlay
                                   ? std::optional(state.active_inspection_overlay->target)
                                   : std::nullopt;
            EXPECT_EQ(shown, step.shown) << step.at;
            ASSERT_EQ(repaint.has_value(), step.repaint_after.has_value()) << step.at;
            if (repaint) {
                EXPECT_NEAR(*repaint, *step.repaint_after, 1e-9) << step.at;
            }
        }
    }
}

TEST(InspectionDwell, InspectorWindowsPinsAndToolsKeepOverlaysShutOrOpen) {
    InspectionState state;
    (void)state.update_sign_hover(inspect_sign(1), 0.0, false);
    (void)state.update_sign_hover(inspect_sign(1), 1.0, false);
    ASSERT_TRUE(state.active_inspection_overlay);
    // The sign got an inspector window: its overlay closes.
    (void)state.update_sign_hover(inspect_sign(1), 1.1, true);
    EXPECT_FALSE(state.active_inspection_overlay);

    // A pinned target overlay survives signs and targets under the pointer.
    state.open_pinned_target(inspect_point(1));
    (void)state.update_sign_hover(inspect_sign(2), 2.0, false);
    (void)state.update_target_hover(inspect_point(2), 2.0);
    (void)state.update_target_hover(inspect_point(2), 3.5);
    EXPECT_EQ(state.active_inspection_overlay, (ActiveInspectionOverlay{messages_target(1), true}));

    // A tool suppresses: an unpinned sign overlay closes, a target overlay stays.
    InspectionState tool;
    (void)tool.update_target_hover(inspect_point(3), 0.0);
    (void)tool.update_target_hover(inspect_point(3), 1.0);
    ASSERT_EQ(tool.active_inspection_overlay, (ActiveInspectionOverlay{messages_target(3), false}));
    tool.inspection_suppressed = true;
    (void)tool.update_sign_hover(std::nullopt, 1.2, false);
    (void)tool.update_target_hover(std::nullopt, 1.2);
    EXPECT_TRUE(tool.active_inspection_overlay) << "a target overlay is only hidden while suppressed";
}

TEST(InspectionFrameEnd, AnUnpinnedOverlayLivesWhileThePointerRestsOnItsItemOrLabel) {
    struct PointModel {
        model_fixture::SmallModel small;
        lib_model::graph::NodeIndex target = small.point({0, 10}, PathPointKind::TargetPoint);
    } m;
    const PathPointId target = m.small.id_of(m.target);
    Harness h(std::move(m.small.model), m.small.ground);
    auto& inspection = inspection_state(h.vp());

    // Sign overlay: kept while the label is engaged or held, or the pointer is on it.
    inspection.active_inspection_overlay = ActiveInspectionOverlay{sign_target(1), false};
    render_context(h.vp()).finalize_sign_overlay_frame(inspect_sign(1), true, false);
    render_context(h.vp()).finalize_sign_overlay_frame(inspect_sign(1), false, true);
    hovered_sign(h.vp()) = inspect_sign(1);
    render_context(h.vp()).finalize_sign_overlay_frame(inspect_sign(1), false, false);
    render_context(h.vp()).finalize_sign_overlay_frame(inspect_sign(2), false, false);  // another sign's frame
    EXPECT_TRUE(inspection.active_inspection_overlay);
    hovered_sign(h.vp()).reset();
    render_context(h.vp()).finalize_sign_overlay_frame(inspect_sign(1), false, false);
    EXPECT_FALSE(inspection.active_inspection_overlay);

    // Target overlay: kept while the pointer's candidate is the point, or pinned.
    inspection.active_inspection_overlay = ActiveInspectionOverlay{InspectionTarget{InspectionTarget::TargetMessages{target}}, true};
    render_context(h.vp()).finalize_target_message_overlay_frame(target, false, false);
    EXPECT_TRUE(inspection.active_inspection_overlay) << "pinned";
    inspection.active_inspection_overlay->pinned = false;
    inspection.inspection_hover_candidate = InspectionTarget{InspectionTarget::TargetMessages{target}};
    render_context(h.vp()).finalize_target_message_overlay_frame(target, false, false);
    EXPECT_TRUE(inspection.active_inspection_overlay) << "the pointer rests on it";
    inspection.inspection_hover_candidate.reset();
    render_context(h.vp()).finalize_target_message_overlay_frame(target, false, false);
    EXPECT_FALSE(inspection.active_inspection_overlay);
}

TEST(InspectionHover, AMessageNamesItsDestinationsBoundTargetsOnThisLevelAndItsGroup) {
    model_fixture::SmallModel small;
    auto& dictionary = small.model.destination_dictionary_mut();
    const auto destination = [&](std::uint64_t n) {
        lib_model::dest_dict::model::Destination d;
        d.id = lib_model::DestinationId(lib_utils::Uuid::from_u64_pair(0x4000, 500 + n));
        return dictionary.insert_destination(std::move(d));
    };
    const auto lobby = destination(1);
    const auto cafe = destination(2);
    lib_model::dest_dict::model::DestinationGroup g;
    g.id = lib_model::DestinationGroupId(lib_utils::Uuid::from_u64_pair(0x4000, 600));
    const auto group = dictionary.insert_group(std::move(g));
    dictionary.memberships.push_back({group, lobby});
    dictionary.memberships.push_back({group, cafe});
    const auto here = small.point({0, 10}, PathPointKind::TargetPoint);
    const auto upstairs = small.point({0, 10}, PathPointKind::TargetPoint, &small.upper);
    const auto supportive = small.point({5, 10}, PathPointKind::PathPoint);
    (*small.model.pathpoint_mut(here))->destination_id = lobby;
    (*small.model.pathpoint_mut(upstairs))->destination_id = cafe;
    (*small.model.pathpoint_mut(supportive))->destination_id = cafe;
    const PathPointId here_id = small.id_of(here);
    Harness h(std::move(small.model), small.ground);

    using lib_model::dest_dict::model::DestinationNodeRef;
    using lib_model::sign_msg::SignMsgIdAuto;
    using lib_model::sign_msg::SignMsgManual;
    using lib_model::sign_msg::SignMsgType;
    SignMsgManual to_group;
    to_group.source = DestinationNodeRef::group(group);
    SignMsgManual to_cafe;
    to_cafe.source = DestinationNodeRef::destination(cafe);
    const auto model = h.model().read();
    const auto [group_targets, group_groups] = sign_message_hover_targets_for_level(*model, h.vp().level_key(), SignMsgType{to_group});
    EXPECT_EQ(group_targets, (std::set{here_id})) << "only target points of this level";
    EXPECT_EQ(group_groups, (std::set{group}));
    const auto [cafe_targets, cafe_groups] = sign_message_hover_targets_for_level(*model, h.vp().level_key(), SignMsgType{to_cafe});
    EXPECT_TRUE(cafe_targets.empty());
    EXPECT_TRUE(cafe_groups.empty());
    const auto [id_targets, id_groups] = sign_message_hover_targets_for_level(*model, h.vp().level_key(), SignMsgType{SignMsgIdAuto{}});
    EXPECT_TRUE(id_targets.empty()) << "an identification message names nothing";
}

// A sign at a decision point with a manual message leading to a target point.
struct PulseModel {
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex decision = small.point({0, 0}, PathPointKind::DecisionPoint);
    lib_model::graph::NodeIndex target = small.point({0, 10}, PathPointKind::TargetPoint);
    SignKey first = small.sign(decision, small.single);
    SignKey second = small.sign(decision, small.single);
    PulseModel() {
        for (const SignKey& sign : {first, second}) {
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = lib_model::SignFaceRef{sign, 0};
            manual.selected = true;
            manual.target_point = small.id_of(target);
            (void)small.model.sign_messages.insert(lib_model::SignMsgKey::new_v4(),
                                                   lib_model::sign_msg::SignMsgType{manual});
        }
    }
};

TEST(InspectionTargetOverlay, BuiltOncePerModelRevisionAndPulsesKeepTheLast045Seconds) {
    PulseModel m;
    const PathPointId target = m.small.id_of(m.target);
    Harness h(std::move(m.small.model), m.small.ground);
    auto data = overlays(h.vp()).target(target, true);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->signs.size(), 2u);
    EXPECT_TRUE(data->pinned);
    EXPECT_FALSE(overlays(h.vp()).target(target, false)->pinned) << "the pin is the caller's";
    // While the model stays, every frame shares the data built (no copy), pinned or not.
    const auto shared = overlays(h.vp()).target(target, false);
    EXPECT_EQ(overlays(h.vp()).target(target, false).get(), shared.get());
    EXPECT_TRUE(overlays(h.vp()).target(target, true)->pinned);
    EXPECT_FALSE(shared->pinned) << "data handed out earlier keeps its pin";
    EXPECT_EQ(overlays(h.vp()).target(target, true)->signs, shared->signs);

    // The model changed: the overlay is built again and shows the change.
    (void)h.model().write()->signs.remove(m.second);
    EXPECT_EQ(overlays(h.vp()).target(target, true)->signs.size(), 1u);
    (void)h.model().write();
    EXPECT_EQ(overlays(h.vp()).target(target, true)->signs.size(), 1u);

    // Pulses at most 0.45 s old stay when a selection adds new ones (0.45 itself
    // included); older ones are pruned then, and only then.
    struct PulseStep {
        double at;
        std::vector<double> started_after;
    };
    const PulseStep steps[] = {
        {10.0, {10.0}},
        {10.45, {10.0, 10.45}},      // 0.45 s later: both stay
        {10.7, {10.45, 10.7}},       // 0.7 s after the first: it goes
        {11.5, {11.5}},
    };
    for (const PulseStep& step : steps) {
        SCOPED_TRACE(step.at);
        input_time(h.vp()) = step.at;
        h.vp().pulse_signs_showing_target_messages(target);
        std::vector<double> started;
        for (const auto& pulse : render_context(h.vp()).destination_sign_pulses()) {
            EXPECT_EQ(pulse.sign, m.first);
            started.push_back(pulse.started);
        }
        EXPECT_EQ(started, step.started_after);
    }
}

// Frames ask for the target overlay and go on without it: until its build ends they
// get none (the first time) or the target's earlier overlay (after a model change),
// and the build installed is the one the frame would have made itself. A request made
// while a build runs waits and a later one replaces it; the replaced one's build is
// never installed. An unpinned overlay still being built stays open; one that cannot
// be built closes when its build ends. Built in the frame when told so.
TEST(InspectionTargetOverlay, FramesGetItBuiltOffTheFrame) {
    PulseModel m;
    const PathPointId target = m.small.id_of(m.target);
    const PathPointId decision = m.small.id_of(m.decision);
    const lib_model::LevelKey ground = m.small.ground;
    const SignKey second = m.second;
    Harness h(std::move(m.small.model), ground);
    auto& vp = h.vp();
    const auto made_in_frame = [&](const PathPointId& point, bool pinned) {
        return lib_gui::views::inspection::build_target_message_overlay_data(*h.model().read(), ground, point, pinned);
    };

    auto shown = overlays(vp).target_for_frame(target, true);
    EXPECT_TRUE(shown.building);
    EXPECT_FALSE(shown.data);
    overlays(vp).wait_for_build();
    shown = overlays(vp).target_for_frame(target, true);
    EXPECT_FALSE(shown.building);
    ASSERT_TRUE(shown.data);
    EXPECT_EQ(*shown.data, *made_in_frame(target, true));
    EXPECT_EQ(shown.data->signs.size(), 2u);
    // The pin alone is no rebuild.
    shown = overlays(vp).target_for_frame(target, false);
    EXPECT_FALSE(shown.building);
    EXPECT_EQ(*shown.data, *made_in_frame(target, false));

    // The model changed: the earlier overlay stays until the new one is built.
    (void)h.model().write()->signs.remove(second);
    const auto earlier = shown.data;
    shown = overlays(vp).target_for_frame(target, false);
    EXPECT_TRUE(shown.building);
    EXPECT_EQ(shown.data, earlier);
    overlays(vp).wait_for_build();
    shown = overlays(vp).target_for_frame(target, false);
    EXPECT_FALSE(shown.building);
    ASSERT_TRUE(shown.data);
    EXPECT_EQ(*shown.data, *made_in_frame(target, false));
    EXPECT_EQ(shown.data->signs.size(), 1u);

    // Another target asked for, then this one again before that build ends: only the
    // latest request is installed; the other target's overlay is asked for anew.
    (void)h.model().write();
    EXPECT_TRUE(overlays(vp).target_for_frame(decision, false).building);
    shown = overlays(vp).target_for_frame(target, false);
    EXPECT_TRUE(shown.building);
    EXPECT_TRUE(shown.data) << "the target's earlier overlay stays";
    overlays(vp).wait_for_build();
    EXPECT_FALSE(overlays(vp).target_for_frame(target, false).building);
    EXPECT_TRUE(overlays(vp).target_for_frame(decision, false).building)
        << "the replaced request's build is not installed";
    overlays(vp).wait_for_build();
    shown = overlays(vp).target_for_frame(decision, false);
    EXPECT_FALSE(shown.building);
    ASSERT_TRUE(shown.data);
    EXPECT_TRUE(shown.data->signs.empty());

    // An unpinned overlay stays open while it is built, and closes once its build
    // shows it cannot be had (a point of no level).
    inspection_state(vp).active_inspection_overlay =
        ActiveInspectionOverlay{InspectionTarget{InspectionTarget::TargetMessages{PathPointId::new_v4()}}, false};
    EXPECT_FALSE(render_context(vp).active_target_message_overlay_data());
    EXPECT_TRUE(inspection_state(vp).active_inspection_overlay.has_value());
    overlays(vp).wait_for_build();
    EXPECT_FALSE(render_context(vp).active_target_message_overlay_data());
    EXPECT_FALSE(inspection_state(vp).active_inspection_overlay.has_value());

    // Built in the frame: at once, nothing left running.
    overlays(vp).set_built_off_frame(false);
    (void)h.model().write();
    shown = overlays(vp).target_for_frame(target, true);
    EXPECT_FALSE(shown.building);
    ASSERT_TRUE(shown.data);
    EXPECT_EQ(*shown.data, *made_in_frame(target, true));
}

// A build that ends asks the toolkit for a repaint, so the frame that installs it
// comes without input.
TEST(InspectionTargetOverlay, AnEndedBuildAsksForARepaint) {
    PulseModel m;
    const PathPointId target = m.small.id_of(m.target);
    const lib_model::LevelKey ground = m.small.ground;
    lib_model::commands::ModelHandle model(std::move(m.small.model));
    const auto repaint = std::make_shared<lib_gui::Repaint>();
    lib_gui::plan::viewport::TargetOverlayBuilds builds;
    builds.request(model, ground, target, model.revision(), false, repaint);
    EXPECT_TRUE(builds.busy());
    const auto built = builds.wait_finished();
    EXPECT_FALSE(builds.busy());
    ASSERT_TRUE(built);
    EXPECT_EQ(built->target, target);
    EXPECT_EQ(built->revision, model.revision());
    ASSERT_TRUE(built->data);
    EXPECT_EQ(built->data->signs.size(), 2u);
    // The request follows the hand-over on the build's thread.
    EXPECT_TRUE(lib_utils::test_help::wait_until([&] { return repaint->deadline().has_value(); }));
    // Asked again for what was built: nothing runs.
    builds.request(model, ground, target, model.revision(), false, repaint);
    EXPECT_FALSE(builds.busy());
}

// The build runs on a thread of lower priority than the frames' (and so do the pool
// threads it starts), so that a core it shares with a frame goes to the frame: the
// repaint it asks for at its end comes from such a thread.
TEST(InspectionTargetOverlay, BuildsRunBelowTheFramesPriority) {
    PulseModel m;
    const PathPointId target = m.small.id_of(m.target);
    const lib_model::LevelKey ground = m.small.ground;
    lib_model::commands::ModelHandle model(std::move(m.small.model));
    const auto repaint = std::make_shared<lib_gui::Repaint>();
    std::mutex seen_mutex;
    std::optional<std::pair<std::thread::id, int>> seen;
    repaint->set_waker([&] {
        errno = 0;
        const int niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        const std::lock_guard lock(seen_mutex);
        seen = std::pair{std::this_thread::get_id(), niceness};
    });
    errno = 0;
    const int frames_niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    lib_gui::plan::viewport::TargetOverlayBuilds builds;
    builds.request(model, ground, target, model.revision(), false, repaint);
    ASSERT_TRUE(builds.wait_finished());
    (void)lib_utils::test_help::wait_until([&] {
        const std::lock_guard lock(seen_mutex);
        return seen.has_value();
    });
    const std::lock_guard lock(seen_mutex);
    ASSERT_TRUE(seen.has_value()) << "the ended build asked for a repaint";
    EXPECT_NE(seen->first, std::this_thread::get_id());
    EXPECT_GE(seen->second, std::max(frames_niceness, lib_gui::plan::viewport::kOverlayBuildThreadNiceness));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), frames_niceness) << "the frames' thread stays";
    repaint->set_waker({});
}

TEST(InspectionTargetOverlay, SignsAreListedByTheirDisplayCodesBytes) {
    struct Case {
        const char* first_code;
        const char* second_code;
        bool second_listed_first;
    };
    const Case cases[] = {
        {"S9", "S10", true},    // "1" is below "9": not the numbers' order
        {"S10", "S9", false},
        {"b", "B", true},       // capitals first
        {"\xC3\x84", "Z", true},  // "Ä" is two bytes above every ASCII letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second_code);
        PulseModel m;
        m.small.model.signs.get_mut(m.first)->id_code = c.first_code;
        m.small.model.signs.get_mut(m.second)->id_code = c.second_code;
        const PathPointId target = m.small.id_of(m.target);
        const SignKey first = m.first;
        const SignKey second = m.second;
        Harness h(std::move(m.small.model), m.small.ground);
        const auto data = overlays(h.vp()).target(target, false);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->signs.size(), 2u);
        EXPECT_EQ(data->signs[0].sign, c.second_listed_first ? second : first);
        EXPECT_EQ(data->signs[0].title, c.second_listed_first ? c.second_code : c.first_code);
    }
}

// The sign overlay's rows are kept while the model and the sign stay, and built again
// (showing the change) after a model change or for another sign.
TEST(InspectionSignOverlay, BuiltAgainAfterAModelChangeOrForAnotherSign) {
    PulseModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    const auto first = overlays(h.vp()).sign(m.first);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sign, m.first);
    ASSERT_EQ(first->sections.size(), 1u);
    EXPECT_EQ(first->sections[0].rows.size(), 1u);
    EXPECT_EQ(overlays(h.vp()).sign(m.first)->sections.size(), 1u);
    EXPECT_EQ(overlays(h.vp()).sign(m.second)->sign, m.second);

    h.model().write()->sign_messages.remove_for_sfk(lib_model::SignFaceRef{m.first, 0}, false);
    const auto emptied = overlays(h.vp()).sign(m.first);
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->sections.empty());
    (void)h.model().write()->signs.remove(m.first);
    EXPECT_FALSE(overlays(h.vp()).sign(m.first));
    EXPECT_EQ(overlays(h.vp()).sign(m.second)->sections.size(), 1u);
}

TEST(RouteHighlight, StrokesScaleWithinBoundsAndMarkersRingTheEnds) {
    struct Case {
        bool shown;
        float z;
        float halo;
        float core;
    };
    for (const Case& c : {Case{true, 1.0f, 5.0f, 2.6f}, Case{true, 10.0f, 8.8f, 4.4f}, Case{true, 40.0f, 9.0f, 5.8f},
                          Case{false, 1.0f, 4.4f, 1.6f}, Case{false, 10.0f, 7.2f, 2.5f}, Case{false, 40.0f, 8.0f, 3.4f}}) {
        const auto strokes = route_highlight_strokes(c.shown, c.z, false);
        EXPECT_FLOAT_EQ(strokes.halo.width, c.halo) << c.shown << ' ' << c.z;
        EXPECT_FLOAT_EQ(strokes.core.width, c.core) << c.shown << ' ' << c.z;
    }
    EXPECT_EQ(route_highlight_strokes(true, 10.0f, true).core.color, GuiColor::from_premultiplied(46, 189, 184, 255));
    EXPECT_EQ(route_highlight_strokes(false, 10.0f, false).core.color, GuiColor::from_premultiplied(198, 112, 49, 205));

    const std::vector<Pos2> route{{0, 0}, {10, 0}, {10, 10}};
    const Stroke outer{8.0f, GuiColor::from_premultiplied(1, 2, 3, 4)};
    const Stroke inner{4.0f, GuiColor::from_premultiplied(10, 20, 30, 40)};
    const auto rings = route_destination_marker_shapes(route, outer, inner, 10.0f);
    ASSERT_EQ(rings.size(), 5u);
    EXPECT_EQ(rings[0].center, route.front());
    EXPECT_FLOAT_EQ(rings[0].radius, 2.8f + 1.76f);
    EXPECT_FLOAT_EQ(rings[1].radius, 2.8f);
    EXPECT_FLOAT_EQ(rings[1].stroke.width, 2.6f);
    EXPECT_EQ(rings[3].center, route.back());
    EXPECT_FLOAT_EQ(rings[3].radius, 3.8f);
    EXPECT_EQ(rings[3].fill.a(), 224) << "the dot's alpha byte replaced";
    EXPECT_FLOAT_EQ(rings[4].radius, 3.8f + 1.8f);
    EXPECT_FLOAT_EQ(rings[2].radius, 3.8f + 1.8f + 1.44f);
    EXPECT_TRUE(route_destination_marker_shapes({}, outer, inner, 10.0f).empty());
}

}  // namespace

}  // namespace level_viewport_overlay_state_test
