// A level viewport's clipboard operations: the buffer built from the selection, copy
// and cut with their notices and system clipboard text, paste (placement, the order of
// its commands and what the pasted items keep) and copy as image (sizes and the cap).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>

#include <fmt/format.h>

#include "level_viewport_probe.hpp"
#include "level_viewport_harness.hpp"
#include "lib_geometry/plan.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/exporter/selection_export.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/image/export_font_scope.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace level_viewport_clipboard_test {

namespace {

using namespace viewport_testing;
using lib_gui::plan::Clipboard;
using lib_gui::plan::ClipboardPathPoint;
using lib_gui::plan::ClipboardPathSegment;
using lib_gui::plan::ClipboardSign;
using lib_gui::plan::viewport::build_paste_commands;
using lib_gui::plan::viewport::copy_image_plan;
using lib_gui::plan::viewport::CopyImagePlan;
using lib_gui::plan::viewport::rasterize_selection_image;
using lib_gui::plan::viewport::SelectionSvg;
using lib_model::PathPointId;
using lib_model::commands::CompositeItem;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// The clipboard buffer of the viewport's selection.
template <class TestHarness>
std::optional<Clipboard> selection_buffer(TestHarness& h) {
    const auto model = h.model().read();
    return lib_gui::plan::viewport::build_clipboard_from_selection(h.vp().selection(), *model, h.vp().level_key());
}

// The SVG copy as image draws of the viewport's selection, in the default interface texts.
lib_utils::Result<SelectionSvg> viewport_selection_svg(const LevelViewport& viewport) {
    const auto model = viewport.model().read();
    const auto settings = viewport.settings().read();
    return lib_gui::plan::exporter::selection_svg({viewport.selection(), viewport.level_key(), viewport.view()}, *model,
                                                  *settings, lib_gui::i18n::fallback_context());
}

// What the viewport asked of the project; the sign selection it announces to the other
// panes when its selection changes is left out.
template <class TestHarness>
std::vector<Msg> requests(TestHarness& h) {
    auto all = h.sent();
    std::erase_if(all, [](const Msg& msg) { return msg.is<Msg::SignSelected>(); });
    return all;
}


// The kind of each item in the order a batch runs them (from the last to the first).
std::vector<std::string> clipboard_run_order(const std::vector<CompositeItem>& items) {
    std::vector<std::string> names;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (const auto* p = it->get_if<PathPointCmd>()) {
            names.emplace_back(std::visit([](const auto& c) { return std::string(c.kName); }, p->kind));
        } else if (const auto* s = it->get_if<PathSegmentCmd>()) {
            names.emplace_back(std::visit([](const auto& c) { return std::string(c.kName); }, s->kind));
        } else if (const auto* g = it->get_if<SignCmd>()) {
            names.emplace_back(std::visit([](const auto& c) { return std::string(c.kName); }, g->kind));
        } else {
            names.emplace_back("?");
        }
    }
    return names;
}

// A level with a segment between two points, a third point named and commented, and a
// sign on the first point; the system clipboard is a fresh memory clipboard.
struct ClipboardScene {
    model_fixture::SmallModel small;
    NodeIndex a = small.point({10, 10});
    NodeIndex b = small.point({20, 10}, PathPointKind::PathPoint);
    NodeIndex c = small.point({30, 20}, PathPointKind::TargetPoint);
    EdgeIndex ab = small.join(a, b);
    lib_model::SignKey sign = small.sign(a, small.single, 0.5f);
    PathPointId a_id = small.id_of(a);
    PathPointId b_id = small.id_of(b);
    PathPointId c_id = small.id_of(c);
    lib_model::SignTypeKey single = small.single;
    std::shared_ptr<lib_utils::clipboard::MemoryClipboard> system =
        std::make_shared<lib_utils::clipboard::MemoryClipboard>();

    ClipboardScene() {
        auto* point = *small.model.pathpoint_mut(c);
        point->name = "Lobby";
        point->comment = "north door";
        (*small.model.pathsegment_mut(ab))->weight = 2.5f;
        lib_utils::clipboard::install_clipboard(system);
    }
};

std::vector<PathPointId> clipboard_point_ids(const Clipboard& buffer) {
    std::vector<PathPointId> ids;
    for (const auto& p : buffer.pathpoints) ids.push_back(p.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(LevelViewportClipboard, TheBufferHoldsWhatTheSelectedItemsNeed) {
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    struct BuildCase {
        const char* name;
        std::vector<NodeIndex> points;
        std::vector<EdgeIndex> segments;
        bool sign;
        std::vector<PathPointId> copied_points;
        std::size_t segments_copied;
        std::size_t signs_copied;
    };
    const BuildCase cases[] = {
        {"a segment brings both ends", {}, {s.ab}, false, {s.a_id, s.b_id}, 1, 0},
        {"a sign brings its decision point", {}, {}, true, {s.a_id}, 0, 1},
        {"two points without their segment", {s.a, s.b}, {}, false, {s.a_id, s.b_id}, 0, 0},
        {"a decision point without its sign", {s.a}, {}, false, {s.a_id}, 0, 0},
        {"everything, each point once", {s.a, s.b, s.c}, {s.ab}, true, {s.a_id, s.b_id, s.c_id}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.vp().clear_all_selection(false);
        for (NodeIndex p : c.points) h.vp().set_pp_selected(p, true);
        for (EdgeIndex e : c.segments) h.vp().set_ps_selected(e, true);
        if (c.sign) h.vp().select_sign(s.sign);
        const auto buffer = selection_buffer(h);
        ASSERT_TRUE(buffer);
        std::vector<PathPointId> expected = c.copied_points;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(clipboard_point_ids(*buffer), expected);
        EXPECT_EQ(buffer->pathsegments.size(), c.segments_copied);
        EXPECT_EQ(buffer->signs.size(), c.signs_copied);
        EXPECT_TRUE(buffer->bounds && buffer->centre);
    }
    h.vp().clear_all_selection(false);
    EXPECT_FALSE(selection_buffer(h));
}

TEST(LevelViewportClipboard, TheBufferKeepsValuesAndTurnsTheSignsRotation) {
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    h.vp().set_ps_selected(s.ab, true);
    h.vp().select_sign(s.sign);
    h.vp().set_pp_selected(s.c, true);
    const auto buffer = selection_buffer(h);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->pathsegments.size(), 1u);
    EXPECT_EQ(buffer->pathsegments[0], (ClipboardPathSegment{buffer->pathsegments[0].id, s.a_id, s.b_id, 2.5f}));
    ASSERT_EQ(buffer->signs.size(), 1u);
    const ClipboardSign& sign = buffer->signs[0];
    EXPECT_EQ(sign.key, s.sign);
    EXPECT_EQ(sign.decision_point, s.a_id);
    EXPECT_EQ(sign.pp_pos, (Pos2{10, 10}));
    EXPECT_EQ(sign.rot, 0.5f);  // the stored rotation is its negation
    EXPECT_EQ(sign.sign_type_key, s.single);
    for (const auto& p : buffer->pathpoints) {
        if (p.id != s.c_id) continue;
        EXPECT_EQ(p.name, "Lobby");
        EXPECT_EQ(p.comment, "north door");
        EXPECT_EQ(p.kind, PathPointKind::TargetPoint);
    }
    EXPECT_EQ(*buffer->bounds, (Rect{{10, 10}, {30, 20}}));
    EXPECT_EQ(*buffer->centre, (Pos2{20, 15}));
}

TEST(LevelViewportClipboard, CopyAndCutReplaceBothClipboardsAndClearTheSelection) {
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    auto& notices = test_help::NoticeLog::install();

    // Nothing selected: nothing changes, nothing is said.
    h.gui().frame([&] { h.vp().copy_selection_to_clipboard_and_clear(h.ctx()); });
    h.gui().frame([&] { h.vp().cut_selection_to_clipboard(h.ctx()); });
    EXPECT_TRUE(plan_clipboard(h.vp())->is_empty());
    EXPECT_FALSE(s.system->text());
    EXPECT_TRUE(notices.notice_ids().empty());
    EXPECT_TRUE(requests(h).empty());

    h.vp().set_pp_selected(s.b, true);
    h.gui().frame([&] { h.vp().copy_selection_to_clipboard_and_clear(h.ctx()); });
    EXPECT_TRUE(h.vp().selection().empty());
    EXPECT_EQ(plan_clipboard(h.vp())->pathpoints.size(), 1u);
    ASSERT_TRUE(s.system->text());
    const auto read_back = Clipboard::from_payload_string(*s.system->text());
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->pathpoints.size(), 1u);
    EXPECT_TRUE(requests(h).empty());

    h.vp().set_pp_selected(s.c, true);
    h.gui().frame([&] { h.vp().cut_selection_to_clipboard(h.ctx()); });
    EXPECT_TRUE(h.vp().selection().empty());
    EXPECT_EQ(plan_clipboard(h.vp())->pathpoints[0].id, s.c_id);
    const auto sent = requests(h);
    ASSERT_EQ(sent.size(), 1u);
    const auto* cut = sent[0].get_if<Msg::ExecuteModelCommand>();
    ASSERT_TRUE(cut);
    const auto* batch = cut->command.get_if<ModelCmd::SelectionBatch>();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->description.message->view(), "history-cut-selection");
    ASSERT_EQ(batch->commands->size(), 1u);
    EXPECT_EQ(notices.notice_ids(), (std::vector<std::string>{"notice-selection-copied", "notice-selection-cut"}));
    EXPECT_EQ(s.system->history().size(), 2u);
}

// A clipboard of two points and a segment between them, centred on (5, 5).
Clipboard two_point_clipboard() {
    Clipboard buffer;
    const auto p = PathPointId::new_v4();
    const auto q = PathPointId::new_v4();
    buffer.pathpoints = {ClipboardPathPoint{"", "", p, Pos2{0, 0}, Vec2{0.70710677f, -0.70710677f}, PathPointKind::PathPoint},
                         ClipboardPathPoint{"", "", q, Pos2{10, 10}, Vec2{0.70710677f, -0.70710677f},
                                            PathPointKind::PathPoint}};
    buffer.pathsegments = {ClipboardPathSegment{lib_model::PathSegmentId::new_v4(), p, q, 1.0f}};
    buffer.compute_bounds();
    return buffer;
}

TEST(LevelViewportClipboard, PasteCentresInThePaneAndStaysInsideTheLevel) {
    ClipboardScene s;
    const Rect level_rect = s.small.model.levels.find(s.small.ground)->ms_rect;
    Harness h(std::move(s.small.model), s.small.ground);
    *plan_clipboard(h.vp()) = two_point_clipboard();
    struct PlacementCase {
        const char* name;
        Rect pane;
        Pos2 first;  // where the clipboard's (0, 0) lands
    };
    // The level is 30 × 20 and the clipboard's points span 10 × 10 around (5, 5). Pane
    // centres: (300, 400) is the model's (20, 10) and (500, 400) its (40, 10), past the
    // level's right edge; the far corners lie beyond the level on both axes.
    ASSERT_EQ(level_rect, (Rect{{0, 0}, {30, 20}}));
    const PlacementCase cases[] = {
        {"centred in the pane", Rect{{0, 0}, {600, 800}}, Pos2{15, 5}},
        {"centred, then held at the right edge", Rect{{0, 0}, {1000, 800}}, Pos2{20, 5}},
        {"clamped into the level", Rect{{100000, -100000}, {100010, -99990}}, Pos2{level_rect.max.x - 10, level_rect.max.y - 10}},
        {"clamped at the origin", Rect{{-100000, 100000}, {-99990, 100010}}, Pos2{level_rect.min.x, level_rect.min.y}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.vp().paste_from_clipboard(c.pane);
        const auto sent = requests(h);
        ASSERT_EQ(sent.size(), 1u);
        const auto& batch = sent[0].get_if<Msg::ExecuteModelCommand>()->command.get_if<ModelCmd::SelectionBatch>();
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->description.message->view(), "history-paste-selection");
        // The list ends with the creations in clipboard order: the first point's is second to last.
        const auto& items = *batch->commands;
        const auto& creation =
            std::get<PathPointCmd::PathPointCreate>(items[items.size() - 2].get_if<PathPointCmd>()->kind);
        EXPECT_EQ(creation.pos, c.first);
        EXPECT_EQ(creation.level, h.vp().level_key());
        ASSERT_TRUE(paste_follow(h.vp()).waiting());
        EXPECT_EQ(paste_follow(h.vp()).waiting()->pathpoints.size(), 2u);
        EXPECT_EQ(paste_follow(h.vp()).waiting()->pathsegments.size(), 1u);
    }
    // The shared buffer stays as it was: the same content pastes again.
    EXPECT_EQ(plan_clipboard(h.vp())->pathpoints.size(), 2u);
}

TEST(LevelViewportClipboard, PasteOfNothingSendsNothing) {
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    auto& notices = test_help::NoticeLog::install();
    Clipboard segments_only;
    segments_only.pathsegments = {ClipboardPathSegment{lib_model::PathSegmentId::new_v4(), PathPointId::new_v4(),
                                                       PathPointId::new_v4(), 1.0f}};
    for (const Clipboard& buffer : {Clipboard{}, segments_only}) {
        *plan_clipboard(h.vp()) = buffer;
        h.vp().paste_from_clipboard(Rect{{0, 0}, {1000, 800}});
    }
    EXPECT_TRUE(requests(h).empty());
    EXPECT_FALSE(paste_follow(h.vp()).waiting());
    EXPECT_TRUE(notices.notice_ids().empty());
}

TEST(LevelViewportClipboard, PasteCommandsRunInTheirOrderWithTheKindBeforeTheName) {
    Clipboard buffer;
    const auto dp = PathPointId::new_v4();
    const auto target = PathPointId::new_v4();
    const auto plain = PathPointId::new_v4();
    buffer.pathpoints = {
        ClipboardPathPoint{"Hall", "main", dp, Pos2{0, 0}, Vec2{0, 1}, PathPointKind::DecisionPoint},  // south
        ClipboardPathPoint{"Lobby", "", target, Pos2{4, 0}, Vec2{0.70710677f, -0.70710677f}, PathPointKind::TargetPoint},
        ClipboardPathPoint{"", "", plain, Pos2{8, 0}, Vec2{0.70710677f, -0.70710677f}, PathPointKind::PathPoint},
    };
    buffer.pathsegments = {
        ClipboardPathSegment{lib_model::PathSegmentId::new_v4(), dp, target, 2.5f},
        ClipboardPathSegment{lib_model::PathSegmentId::new_v4(), target, plain, 1.0f + 1e-7f},
        ClipboardPathSegment{lib_model::PathSegmentId::new_v4(), plain, PathPointId::new_v4(), 1.0f},  // end not copied
    };
    const auto type = lib_model::SignTypeKey::new_v4();
    buffer.signs = {ClipboardSign{type, dp, Pos2{0, 0}, Pos2{1, 1}, 0.25f,
                                  lib_model::sign::sign_type::enums::SignCategory::Direction, lib_model::SignKey::new_v4(),
                                  Vec2{-1, 0}}};  // west
    buffer.compute_bounds();

    const auto paste = build_paste_commands(buffer, lib_model::LevelKey::new_v4(), Vec2{1, 2},
                                            [](const lib_model::SignTypeKey&) { return true; });
    const std::vector<std::string> expected{
        "PathPointCreate",   "PathPointCreate",     "PathPointCreate",  // the last point first
        "PathPointSetKind",  "PathPointSetName",                        // the target point: kind, then name
        "PathPointSetKind",  "PathPointSetName",    "PathPointSetComment", "SetLabelPosition",  // the decision point
        "PathSegmentCreate",                                            // weight within epsilon of 1
        "PathSegmentCreate", "PathSegmentSetWeight",                    // weight 2.5
        "SignCreateBatch",   "SignSetLabelPosition",
    };
    EXPECT_EQ(clipboard_run_order(paste.commands), expected);
    EXPECT_EQ(paste.selection.pathpoints.size(), 3u);
    EXPECT_EQ(paste.selection.pathsegments.size(), 2u);
    EXPECT_EQ(paste.selection.signs.size(), 1u);
    EXPECT_TRUE(paste.missing_sign_types.empty());

    // The sign's prototype: the new decision point, positions moved, the rotation as copied.
    const auto& signs = std::get<SignCmd::SignCreateBatch>(paste.commands[1].get_if<SignCmd>()->kind).signs;
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].first.pp_pos, (Pos2{1, 2}));
    EXPECT_EQ(signs[0].first.pos, (Pos2{2, 3}));
    EXPECT_EQ(signs[0].first.rot, 0.25f);
    EXPECT_EQ(signs[0].first.decision_point, paste.selection.pathpoints[0]);
    EXPECT_EQ(signs[0].second, paste.selection.signs[0]);
}

// Runs the paste's batch on the model as the project would.
void run_paste_batch(Harness& h, const std::vector<Msg>& sent) {
    ASSERT_EQ(sent.size(), 1u);
    const auto* execute = sent[0].get_if<Msg::ExecuteModelCommand>();
    ASSERT_TRUE(execute);
    auto done = lib_model::commands::model::execute(execute->command, h.model(), model_fixture::settings_without_auto_update());
    ASSERT_TRUE(done) << done.error().message;
}

// The label direction an item keeps from the clipboard: the copied direction when it
// is one of the eight label positions, else the item's default.
Vec2 kept_label(Vec2 copied, Vec2 fallback) {
    const auto position = lib_geometry::label_position_try_from(copied);
    return position ? lib_geometry::label_direction(*position) : fallback;
}

// A paste through the viewport, its batch run on the model: every copied point, segment
// and sign is made anew, moved by one offset, with what it carried.
TEST(LevelViewportClipboard, APasteMakesEveryCopiedItemAnewWithWhatItCarried) {
    // Every kind of point, names, comments, each label direction and one that is none,
    // a point listed twice, segments with and without a weight or a copied end, signs of
    // a known and an unknown type, signs whose decision point was not copied.
    ClipboardScene s;
    const Vec2 rayons[] = {{0.70710677f, -0.70710677f}, {0, 1},  {-1, 0}, {0.70710677f, 0.70710677f},
                           {1, 0},                      {0, -1}, {0.3f, 0.3f}};
    const PathPointKind kinds[] = {PathPointKind::PathPoint, PathPointKind::DecisionPoint, PathPointKind::TargetPoint};
    const auto unknown = lib_model::SignTypeKey::new_v4();
    constexpr int kPoints = 30;
    Clipboard buffer;
    for (int i = 0; i < kPoints; ++i) {
        buffer.pathpoints.push_back(ClipboardPathPoint{i % 4 == 0 ? fmt::format("Room {}", i) : "",
                                                       i % 5 == 0 ? "by the stairs" : "", PathPointId::new_v4(),
                                                       Pos2{1.0f * (i % 6), 1.0f * (i / 6)}, rayons[i % 7], kinds[i % 3]});
    }
    buffer.pathpoints.push_back(buffer.pathpoints[10]);
    buffer.pathpoints.back().pos = Pos2{6, 6};  // a second entry for point 10: segments end at this one
    for (int i = 0; i < kPoints; ++i) {
        const PathPointId to = i % 9 == 8 ? PathPointId::new_v4() : buffer.pathpoints[(i + 1) % kPoints].id;
        buffer.pathsegments.push_back(ClipboardPathSegment{lib_model::PathSegmentId::new_v4(), buffer.pathpoints[i].id,
                                                           to, i % 3 == 0 ? 1.0f + 1e-7f : 1.0f + 0.5f * (i % 4)});
    }
    for (int i = 0; i < 12; ++i) {
        const PathPointId dp = i % 6 == 5 ? PathPointId::new_v4() : buffer.pathpoints[(i * 3 + 1) % kPoints].id;
        buffer.signs.push_back(ClipboardSign{i % 4 == 3 ? unknown : s.single, dp, Pos2{}, Pos2{0.5f * i, 2.0f}, 0.1f * i,
                                             lib_model::sign::sign_type::enums::SignCategory::Direction,
                                             lib_model::SignKey::new_v4(), rayons[(i + 2) % 7]});
    }
    buffer.compute_bounds();

    Harness h(std::move(s.small.model), s.small.ground);
    *plan_clipboard(h.vp()) = buffer;
    h.vp().paste_from_clipboard(Rect{{0, 0}, {1000, 800}});
    run_paste_batch(h, requests(h));
    ASSERT_TRUE(paste_follow(h.vp()).waiting());
    const auto pasted = *paste_follow(h.vp()).waiting();
    const auto model = h.model().read();

    // Points: one new point per entry, in the buffer's order, all moved by one offset.
    ASSERT_EQ(pasted.pathpoints.size(), buffer.pathpoints.size());
    std::map<PathPointId, PathPointId> new_of;  // a copied point's last new point
    std::optional<Vec2> offset;
    for (std::size_t i = 0; i < buffer.pathpoints.size(); ++i) {
        SCOPED_TRACE(i);
        const ClipboardPathPoint& copied = buffer.pathpoints[i];
        const auto point = model->pathpoint_by_id(pasted.pathpoints[i]);
        ASSERT_TRUE(point);
        const auto& made = **point;
        if (!offset) offset = made.pos2 - copied.pos;
        EXPECT_NEAR(made.pos2.x, copied.pos.x + offset->x, 1e-3f);
        EXPECT_NEAR(made.pos2.y, copied.pos.y + offset->y, 1e-3f);
        EXPECT_EQ(made.kind, copied.kind);
        EXPECT_EQ(made.name, copied.name);
        EXPECT_EQ(made.comment, copied.comment);
        EXPECT_EQ(made.label_rayon, kept_label(copied.label_rayon, lib_model::path::kDefaultPathPointLabelRayon));
        EXPECT_NE(made.id, copied.id);
        new_of[copied.id] = made.id;
    }

    // Segments: those with both ends copied, between the new points, with their weight.
    std::map<std::pair<PathPointId, PathPointId>, float> made_segments;
    for (const auto& edge : model->paths.edges()) {
        made_segments[{model->paths.node_weight(edge.first)->id, model->paths.node_weight(edge.second)->id}] =
            edge.weight.weight;
    }
    std::size_t expected_segments = 0;
    for (const auto& copied : buffer.pathsegments) {
        if (!new_of.contains(copied.from) || !new_of.contains(copied.to)) continue;
        ++expected_segments;
        const auto made = made_segments.find({new_of.at(copied.from), new_of.at(copied.to)});
        ASSERT_NE(made, made_segments.end());
        EXPECT_NEAR(made->second, copied.weight, 1e-6f);
    }
    EXPECT_EQ(pasted.pathsegments.size(), expected_segments);

    // Signs: those of a known type on a copied decision point, moved, turned as copied.
    std::size_t expected_signs = 0;
    for (const auto& copied : buffer.signs) {
        if (!new_of.contains(copied.decision_point) || copied.sign_type_key == unknown) continue;
        ASSERT_LT(expected_signs, pasted.signs.size());
        const auto* made = model->signs.get(pasted.signs[expected_signs++]);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->decision_point, new_of.at(copied.decision_point));
        EXPECT_NEAR(made->pos2.x, copied.pos.x + offset->x, 1e-3f);
        EXPECT_NEAR(made->pos2.y, copied.pos.y + offset->y, 1e-3f);
        EXPECT_FLOAT_EQ(made->rot, -copied.rot);
        EXPECT_EQ(made->label_rayon, kept_label(copied.label_rayon, lib_model::sign::kDefaultLabelRayon));
    }
    EXPECT_EQ(pasted.signs.size(), expected_signs);
}

TEST(LevelViewportClipboard, AnImageDrawnInBandsIsTheOnePassImage) {
    // The exporter's document of a small selection (points with labels, a segment, a
    // sign with its badge), drawn large enough for several bands, in the export fonts.
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    h.vp().set_ps_selected(s.ab, true);
    h.vp().select_sign(s.sign);
    h.vp().set_pp_selected(s.c, true);
    const auto svg = viewport_selection_svg(h.vp());
    ASSERT_TRUE(svg) << svg.error().message;
    const auto* fonts = &lib_gui::plan::exporter::export_font_set();
    for (const float pixels_per_point : {1.5f, 3.0f, 4.25f}) {
        SCOPED_TRACE(pixels_per_point);
        // The image as first drawn: a canvas of its own on this thread, in the export fonts.
        const CopyImagePlan plan = copy_image_plan(svg->width, svg->height, pixels_per_point);
        const auto one_pass = [&] {
            const lib_utils::image::ExportFontScope in_fonts(*fonts);
            return lib_utils::image::rasterize_svg(
                std::span(reinterpret_cast<const std::uint8_t*>(svg->svg.data()), svg->svg.size()),
                lib_utils::image::SvgScaledCanvas{plan.width, plan.height, plan.scale},
                lib_utils::image::SvgAlpha::Premultiplied);
        }();
        ASSERT_TRUE(one_pass) << one_pass.error().message;
        ASSERT_GE(one_pass->height, 2 * lib_utils::image::kSvgMinBandRows) << "too small for bands";
        for (const std::size_t threads : {1u, 2u, 4u, 8u}) {
            SCOPED_TRACE(threads);
            const auto bands =
                rasterize_selection_image(*svg, pixels_per_point, lib_utils::image::SvgBands{threads, fonts});
            ASSERT_TRUE(bands) << bands.error().message;
            EXPECT_EQ(bands->width, one_pass->width);
            EXPECT_EQ(bands->height, one_pass->height);
            EXPECT_TRUE(bands->rgba == one_pass->pixels) << "the image differs from the one-pass drawing";
        }
    }
}

TEST(LevelViewportClipboard, APlainPointPastesAsOneCommand) {
    Clipboard buffer;
    buffer.pathpoints = {ClipboardPathPoint{"", "", PathPointId::new_v4(), Pos2{3, 3},
                                            Vec2{0.70710677f, -0.70710677f}, PathPointKind::PathPoint}};
    buffer.compute_bounds();
    const auto paste = build_paste_commands(buffer, lib_model::LevelKey::new_v4(), Vec2{},
                                            [](const lib_model::SignTypeKey&) { return true; });
    EXPECT_EQ(clipboard_run_order(paste.commands), std::vector<std::string>{"PathPointCreate"});
}

TEST(LevelViewportClipboard, PastedPointsKeepKindNameAndTakeTheDefaultRouteOptions) {
    ClipboardScene s;
    s.small.model.default_only_keep_best_route_per_target = false;
    s.small.model.default_first_hop_consistency_aggregation_guard = true;
    (*s.small.model.pathpoint_mut(s.a))->only_keep_best_route_per_target = true;
    (*s.small.model.pathpoint_mut(s.a))->name = "Hall";
    Harness h(std::move(s.small.model), s.small.ground);
    h.vp().set_pp_selected(s.a, true);
    h.vp().set_pp_selected(s.c, true);
    h.gui().frame([&] { h.vp().copy_selection_to_clipboard_and_clear(h.ctx()); });
    h.vp().paste_from_clipboard(Rect{{0, 0}, {1000, 800}});
    run_paste_batch(h, requests(h));
    ASSERT_TRUE(paste_follow(h.vp()).waiting());

    const auto model = h.model().read();
    bool saw_target = false;
    bool saw_decision = false;
    for (const auto& id : paste_follow(h.vp()).waiting()->pathpoints) {
        const auto* point = *model->pathpoint_by_id(id);
        if (point->kind == PathPointKind::TargetPoint) {
            saw_target = true;
            EXPECT_EQ(point->name, "Lobby");  // the kind is set first, so the name stays
            EXPECT_EQ(point->comment, "north door");
            EXPECT_FALSE(point->destination_id);
        } else if (point->kind == PathPointKind::DecisionPoint) {
            saw_decision = true;
            EXPECT_EQ(point->name, "Hall");
            EXPECT_FALSE(point->only_keep_best_route_per_target);
            EXPECT_TRUE(point->first_hop_consistency_aggregation_guard);
        }
    }
    EXPECT_TRUE(saw_target && saw_decision);
}

TEST(LevelViewportClipboard, SignsOfUnknownTypesAreLeftOutWithOneWarning) {
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    auto& log = test_help::NoticeLog::install();
    Clipboard buffer;
    const auto dp = PathPointId::new_v4();
    const auto unknown = lib_model::SignTypeKey::new_v4();
    buffer.pathpoints = {ClipboardPathPoint{"", "", dp, Pos2{5, 5}, Vec2{}, PathPointKind::DecisionPoint}};
    for (const auto& type : {unknown, s.single, unknown}) {
        buffer.signs.push_back(ClipboardSign{type, dp, Pos2{5, 5}, Pos2{6, 6}, 0.0f,
                                             lib_model::sign::sign_type::enums::SignCategory::Direction,
                                             lib_model::SignKey::new_v4(), Vec2{0.70710677f, 0.70710677f}});
    }
    buffer.compute_bounds();
    *plan_clipboard(h.vp()) = buffer;
    h.vp().paste_from_clipboard(Rect{{0, 0}, {1000, 800}});
    run_paste_batch(h, requests(h));

    ASSERT_TRUE(paste_follow(h.vp()).waiting());
    ASSERT_EQ(paste_follow(h.vp()).waiting()->signs.size(), 1u);
    EXPECT_TRUE(h.model().read()->signs.contains(paste_follow(h.vp()).waiting()->signs[0]));
    std::size_t warnings = 0;
    for (const auto& line : log.lines()) {
        if (line.starts_with("WARN|") && line.find(fmt::format("{}", unknown)) != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1u);
}

TEST(LevelViewportClipboard, CopiedImageSizesAndTheCap) {
    struct ImageCase {
        const char* name;
        float width;
        float height;
        float pixels_per_point;
        CopyImagePlan plan;
    };
    const ImageCase cases[] = {
        {"one pixel per point", 30.0f, 20.0f, 1.0f, {30, 20, 1.0f}},
        {"twice the pixels", 30.5f, 20.0f, 2.0f, {61, 40, 2.0f}},
        {"no scale is one", 30.0f, 20.0f, 0.0f, {30, 20, 1.0f}},
        {"sides below one count as one", 0.2f, 0.0f, 1.0f, {1, 1, 1.0f}},
        {"wide at two pixels per point", 5000.0f, 1000.0f, 2.0f, {4096, 820, 0.8192f}},
        {"tall", 100.0f, 9000.0f, 1.0f, {46, 4096, 4096.0f / 9000.0f}},
        {"exactly the cap", 4096.0f, 10.0f, 1.0f, {4096, 10, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyImagePlan plan = copy_image_plan(c.width, c.height, c.pixels_per_point);
        EXPECT_EQ(plan.width, c.plan.width);
        EXPECT_EQ(plan.height, c.plan.height);
        EXPECT_FLOAT_EQ(plan.scale, c.plan.scale);
        EXPECT_LE(std::max(plan.width, plan.height), 4096u);
    }
}

// A large selection's labels are the planner's own texts: the caps on an outside
// drawing's texts do not refuse its image. The texts sit in the document's definitions
// (counted by the caps, never laid out), so the image is quick to draw.
TEST(LevelViewportClipboard, ASelectionsImageIsNotHeldToTheDrawingsTextCaps) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\"><defs>";
    for (int i = 0; i < 400; ++i) svg += fmt::format("<text id=\"t{}\">{}</text>", i, std::string(400, 'L'));
    svg += "</defs><rect width=\"3\" height=\"2\" fill=\"#ff0000\"/></svg>";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    // As a drawing from outside it is refused ...
    EXPECT_FALSE(lib_utils::image::rasterize_svg(bytes, lib_utils::image::SvgScale{1.0f},
                                                 lib_utils::image::SvgAlpha::Straight));
    // ... as the selection's image it is drawn.
    const auto image = rasterize_selection_image(SelectionSvg{svg, 3.0f, 2.0f}, 1.0f);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->rgba[0], 255);
}

TEST(LevelViewportClipboard, CopyAsImageDrawsTheSelectionsSvgOrNothing) {
    ClipboardScene s;
    Harness h(std::move(s.small.model), s.small.ground);
    auto& notices = test_help::NoticeLog::install();
    const std::string red = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\">"
                            "<rect width=\"3\" height=\"2\" fill=\"#ff0000\" fill-opacity=\"0.5\"/></svg>";
    const auto image = rasterize_selection_image(SelectionSvg{red, 3.0f, 2.0f}, 2.0f);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 6u);
    EXPECT_EQ(image->height, 4u);
    // Premultiplied: half-transparent red.
    EXPECT_EQ(image->rgba[3], 128);
    EXPECT_EQ(image->rgba[0], 128);
    EXPECT_FALSE(rasterize_selection_image(SelectionSvg{"not svg", 3.0f, 2.0f}, 1.0f));

    // With nothing selected the exporter fails: nothing is copied and nothing is said.
    h.gui().frame([&] { h.vp().copy_selection_as_image(h.ctx()); });
    EXPECT_EQ(s.system->image_count(), 0u);
    EXPECT_TRUE(notices.notice_ids().empty());

    // A selection is copied as the exporter draws it, at one pixel per point (the
    // headless context's).
    h.vp().set_pp_selected(s.c, true);
    const auto svg = viewport_selection_svg(h.vp());
    ASSERT_TRUE(svg) << svg.error().message;
    h.gui().frame([&] { h.vp().copy_selection_as_image(h.ctx()); });
    ASSERT_TRUE(s.system->image());
    EXPECT_EQ(s.system->image()->width, copy_image_plan(svg->width, svg->height, 1.0f).width);
    EXPECT_EQ(notices.notice_ids(), std::vector<std::string>{"notice-image-copied"});
}

}  // namespace

}  // namespace level_viewport_clipboard_test
