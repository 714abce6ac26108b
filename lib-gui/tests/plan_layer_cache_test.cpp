// The plan painter's kept layers against drawing every item afresh: two viewports over
// one model in the same state, one painted by a painter that keeps its items between
// frames, the other by one that draws everything every frame; frame after frame, and
// after each change of what the plan shows (hover, selection and its ring, a drag, a
// zoom, a settings change, a moved point, a removed sign), the triangles both put in
// the draw list are the same, vertex for vertex, and so after edits of the model (a
// sign placed, moved, removed and put back, a segment added, a label moved), which
// redraw only the touched item. After a pan the kept painter moves what it kept, items
// the canvas edge cuts included: the triangles that reach the clip rectangle are the
// same, each corner within a thousandth of a point, texts on the same whole points.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/painter/pathnet_drawer.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace plan_layer_cache_test {

namespace {

using lib_geometry::Pos2;
using lib_gui::plan::EntityId;
using lib_gui::plan::painter::PathnetPlanPainter;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::viewport::ViewTransform;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;

// The drawable states the viewport's painter reads, as the painter sets them.
lib_gui::plan::DrawableStateMap& states(LevelViewport& v) { return render_context(v).drawable_states_mut(); }

// One vertex of a triangle as the draw list holds it, with its draw command's texture.
struct DrawnVertex {
    float x, y, u, v;
    ImU32 col;
    ImTextureID texture;
    bool operator==(const DrawnVertex& o) const {
        return std::memcmp(&x, &o.x, sizeof(float)) == 0 && std::memcmp(&y, &o.y, sizeof(float)) == 0 &&
               std::memcmp(&u, &o.u, sizeof(float)) == 0 && std::memcmp(&v, &o.v, sizeof(float)) == 0 && col == o.col &&
               texture == o.texture;
    }
};

// Every triangle corner `draw` adds to the current window's draw list, in order; with
// `visible_only`, only the triangles that reach the draw command's clip rectangle.
std::vector<DrawnVertex> triangles_of(const std::function<void()>& draw, bool visible_only = false) {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const int first = list.IdxBuffer.Size;
    draw();
    std::vector<DrawnVertex> out;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        for (unsigned int k = cmd.IdxOffset; k < cmd.IdxOffset + cmd.ElemCount; k += 3) {
            if (static_cast<int>(k) < first) continue;
            DrawnVertex corners[3];
            float min_x = 1e30f, min_y = 1e30f, max_x = -1e30f, max_y = -1e30f;
            for (unsigned int c = 0; c < 3; ++c) {
                const ImDrawVert& vertex =
                    list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(k + c)])];
                corners[c] = {vertex.pos.x, vertex.pos.y, vertex.uv.x, vertex.uv.y, vertex.col, cmd.TextureId};
                min_x = std::min(min_x, vertex.pos.x);
                min_y = std::min(min_y, vertex.pos.y);
                max_x = std::max(max_x, vertex.pos.x);
                max_y = std::max(max_y, vertex.pos.y);
            }
            const ImVec4& clip = cmd.ClipRect;
            if (visible_only && (max_x < clip.x || max_y < clip.y || min_x > clip.z || min_y > clip.w)) continue;
            out.insert(out.end(), corners, corners + 3);
        }
    }
    return out;
}

// The same corners, each within `tolerance` points of the other's.
bool near(const std::vector<DrawnVertex>& a, const std::vector<DrawnVertex>& b, float tolerance) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(std::abs(a[i].x - b[i].x) <= tolerance && std::abs(a[i].y - b[i].y) <= tolerance) ||
            std::memcmp(&a[i].u, &b[i].u, sizeof(float)) != 0 || std::memcmp(&a[i].v, &b[i].v, sizeof(float)) != 0 ||
            a[i].col != b[i].col || a[i].texture != b[i].texture) {
            return false;
        }
    }
    return true;
}

struct Plan {
    model_fixture::SmallModel small;
    std::vector<lib_model::graph::NodeIndex> points;
    std::vector<lib_model::SignKey> signs;

    Plan() {
        auto& types = small.model.sign_types;
        const auto multi = types.create_new("M", SignCategory::Navigation, FaceConfiguration::MultiSided, std::nullopt);
        const auto post = types.create_new("F", SignCategory::Navigation, FaceConfiguration::FingerPost, std::nullopt);
        const PathPointKind kinds[] = {PathPointKind::DecisionPoint, PathPointKind::PathPoint, PathPointKind::TargetPoint};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 6; ++column) {
                points.push_back(small.point({8.0f * column + 2.0f, 7.0f * row + 4.0f}, kinds[(row + column) % 3]));
                if (column > 0) small.join(points[points.size() - 2], points.back());
                if (row > 0) small.join(points[points.size() - 7], points.back());
            }
        }
        const lib_model::SignTypeKey placed[] = {small.single, small.double_sided, multi, post};
        for (std::size_t i = 0; i < 4; ++i) signs.push_back(small.sign(points[6 * i], placed[i], 0.3f * i));
    }
};

class PlanLayerCacheTest : public ::testing::Test {
protected:
    Plan plan;
    lib_model::commands::ModelHandle model{std::move(plan.small.model)};
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    LevelViewport kept_view{plan.small.ground, model, settings, dispatcher};
    LevelViewport fresh_view{plan.small.ground, model, settings, dispatcher};
    PathnetPlanPainter kept;
    PathnetPlanPainter fresh{std::make_shared<lib_gui::plan::LevelItemIndex>(), false};
    lib_gui::testing::Headless gui{ImVec2(1000, 700)};
    const lib_geometry::Rect canvas{{0, 0}, {1000, 700}};

    void SetUp() override {
        auto s = settings.write();
        s->project.show_pp_labels = lib_settings::project::PathPointKindFlags::from_bits(7).value();
        s->project.show_sf_labels = lib_settings::project::SignFaceTypeFlags::from_bits(7).value();
        s->project.fit_to_screen = false;
    }

    // Both views the same way.
    template <class F>
    void both(F&& change) {
        change(kept_view);
        change(fresh_view);
    }
    // Both views' transforms the same way.
    template <class F>
    void both_views(F&& change) {
        both([&](LevelViewport& v) {
            ViewTransform view = v.view();
            change(view);
            set_view(v, view);
        });
    }

    lib_model::PathPointId point_id(std::size_t i) { return (*model.read()->pathpoint(plan.points[i]))->id; }

    // One frame: both painted, their triangles compared; gives how many items the kept
    // painter copied. `moved`: the visible triangles compared, within a thousandth of a
    // point.
    std::size_t frame(const char* what, bool moved = false) {
        std::size_t replayed = 0;
        gui.window_frame([&] {
            const float r = kept_view.current_base_shape_size();
            const auto a = triangles_of([&] { kept.draw(gui.ctx(), r, canvas, render_context(kept_view)); }, moved);
            const auto b = triangles_of([&] { fresh.draw(gui.ctx(), r, canvas, render_context(fresh_view)); }, moved);
            EXPECT_FALSE(a.empty()) << what;
            if (moved) {
                EXPECT_TRUE(near(a, b, 1.0e-3f)) << what << ": " << a.size() << " against " << b.size() << " corners";
            } else {
                EXPECT_TRUE(a == b) << what << ": " << a.size() << " against " << b.size() << " corners";
            }
            replayed = kept.replayed_items();
        });
        return replayed;
    }

    // Both views on the plan, drawn until the kept painter copies: gives what it copied.
    std::size_t settled() {
        both_views([](ViewTransform& t) {
            (void)t.set_scale(14.0f);
            t.pan_offset = {60.0f, 520.0f};
        });
        (void)frame("first");
        (void)frame("second");  // the plan font is built after the first
        return frame("kept");
    }
};

TEST_F(PlanLayerCacheTest, KeptItemsDrawTheSameTrianglesAsItemsDrawnAfresh) {
    both_views([](ViewTransform& t) {
        (void)t.set_scale(14.0f);
        t.pan_offset = {60.0f, 520.0f};
    });
    EXPECT_EQ(frame("first frame"), 0u);
    (void)frame("second frame");  // the plan font is built after the first
    EXPECT_GT(frame("unchanged"), 40u);

    // Hover a point and a sign: only they are drawn again.
    const EntityId hovered_point = EntityId::path_point(point_id(7));
    both([&](LevelViewport& v) {
        states(v).set_hovered(hovered_point, true, 0.0);
        states(v).set_hovered(EntityId::sign(plan.signs[1]), true, 0.0);
    });
    (void)frame("hover");
    EXPECT_EQ(kept.drawn_items(), 2u);
    (void)frame("hover kept");
    EXPECT_EQ(kept.drawn_items(), 0u);

    // A sign selected just now rings for a while (drawn every frame), a selected point
    // moves to the top layer, a dragged one too.
    both([&](LevelViewport& v) {
        const double now = ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
        v.select_sign(plan.signs[2]);
        v.set_pp_selected(plan.points[3], true);
        states(v).set_dragged(EntityId::path_point(point_id(4)), true, now);
        states(v).set_hovered(hovered_point, false, now);
    });
    for (int i = 0; i < 3; ++i) (void)frame("selection");

    // A pan moves every kept item (tested below); a zoom draws every item again.
    both_views([](ViewTransform& t) { t.pan_offset = {75.5f, 500.25f}; });
    (void)frame("pan", true);
    (void)frame("panned", true);
    both_views([](ViewTransform& t) { (void)t.set_scale(9.0f); });
    (void)frame("zoom");
    (void)frame("zoomed");

    // The settings and the model change: everything is drawn again from them.
    settings.write()->project.point_size_factor *= 1.5f;
    (void)frame("settings");
    EXPECT_EQ(kept.replayed_items(), 0u);
    ASSERT_TRUE(model.write()->move_pathpoint(plan.points[10], {13.0f, 9.0f}));
    (void)frame("moved point");
    ASSERT_TRUE(model.write()->sign_remove(plan.signs[3]));
    (void)frame("removed sign");
    // A target point bound to a destination, the destination renamed: its label follows.
    {
        auto m = model.write();
        lib_model::dest_dict::model::Destination destination;
        destination.msg.text = "Pharmacy";
        destination.level_key = plan.small.ground;
        const auto id = m->destination_dictionary_mut().insert_destination(std::move(destination));
        (*m->pathpoint_mut(plan.points[2]))->destination_id = id;
    }
    (void)frame("bound target");
    {
        auto m = model.write();
        const auto id = *(*m->pathpoint(plan.points[2]))->destination_id;
        m->destination_dictionary_mut().destinations.at(id).msg.text = "Radiology";
    }
    (void)frame("renamed destination");
    EXPECT_GT(frame("after the changes"), 40u);
}

// A pan moves the kept items instead of drawing them again, texts included (by whole
// points as the toolkit places them, whatever fraction of a point the pan moves by);
// items pushed wholly out of the clip rectangle are left out, and come back as drawing
// afresh gives them.
TEST_F(PlanLayerCacheTest, APanMovesTheKeptItemsAsDrawingAfreshPlacesThem) {
    both_views([](ViewTransform& t) {
        (void)t.set_scale(14.0f);
        t.pan_offset = {60.0f, 520.0f};
    });
    (void)frame("first");
    (void)frame("second");
    const std::size_t items = frame("kept");
    ASSERT_GT(items, 40u);
    const lib_geometry::Vec2 pans[] = {{15.3f, -7.7f}, {0.45f, 0.55f}, {120.25f, 33.125f}, {3.0f, 2.0f}};
    for (const auto& pan : pans) {
        both_views([&](ViewTransform& t) { t.pan_offset += pan; });
        EXPECT_EQ(frame("pan", true), items);
        EXPECT_EQ(kept.moved_items(), items);
        EXPECT_EQ(kept.drawn_items(), 0u);
    }
    // Most of the plan pushed beyond the left edge: what lies wholly outside is left
    // out, what the edge cuts is moved whole, its texts with every glyph; all of it
    // comes back moved.
    both_views([](ViewTransform& t) { t.pan_offset.x -= 300.0f; });
    (void)frame("pushed out", true);
    EXPECT_GT(kept.culled_items(), 0u);
    EXPECT_GT(kept.moved_items(), kept.culled_items());
    EXPECT_EQ(kept.drawn_items(), 0u);
    (void)frame("still out", true);
    both_views([](ViewTransform& t) { t.pan_offset.x += 300.0f; });
    (void)frame("back", true);
    EXPECT_EQ(kept.drawn_items(), 0u);
    (void)frame("back, kept", true);
    EXPECT_EQ(kept.drawn_items(), 0u);
    // A hovered point among moved items is drawn again, the others keep moving.
    both([&](LevelViewport& v) {
        states(v).set_hovered(EntityId::path_point(point_id(7)), true, 0.0);
    });
    both_views([](ViewTransform& t) { t.pan_offset += lib_geometry::Vec2{2.5f, -1.25f}; });
    (void)frame("hover while panning", true);
    EXPECT_EQ(kept.drawn_items(), 1u);
}

// A sign's anchor is stored in every frame, copied or drawn.
TEST_F(PlanLayerCacheTest, CopiedSignsKeepTheirAnchors) {
    both_views([](ViewTransform& t) {
        (void)t.set_scale(14.0f);
        t.pan_offset = {60.0f, 520.0f};
    });
    (void)frame("first");
    (void)frame("second");
    for (const auto& sign : plan.signs) states(kept_view).set_drag_pos(EntityId::sign(sign), std::nullopt);
    EXPECT_GT(frame("copied"), 0u);
    for (const auto& sign : plan.signs) {
        EXPECT_EQ(kept_view.drawable_states().get(EntityId::sign(sign)).drag_pos,
                  fresh_view.drawable_states().get(EntityId::sign(sign)).drag_pos);
        EXPECT_TRUE(kept_view.drawable_states().get(EntityId::sign(sign)).drag_pos.has_value());
    }
}

// After edits of the model the kept items the edit did not touch are copied, and only
// the touched item is drawn again; every frame is what drawing afresh gives, vertex for
// vertex.
TEST_F(PlanLayerCacheTest, AfterModelEditsTheKeptItemsAreWhatDrawingAfreshGives) {
    using lib_model::commands::sign::SignCmd;
    ASSERT_GT(settled(), 40u);

    const lib_settings::user::UserSettings user;
    lib_model::commands::UndoableBox undo;
    const auto run = [&](const SignCmd& command) {
        auto done = execute(command, model, user);
        ASSERT_TRUE(done.has_value()) << done.error().what();
        undo = std::move(done->inverse);
    };
    const lib_model::SignKey placed = lib_model::SignKey::new_v4();
    const auto placed_at = [&] { return model.read()->signs.get(placed)->pos2; };
    lib_model::sign::SignPrototype prototype;
    prototype.category = SignCategory::Direction;
    prototype.sign_type_key = plan.small.single;
    prototype.decision_point = point_id(0);
    prototype.pp_pos = (*model.read()->pathpoint(plan.points[0]))->pos2;
    prototype.pos = {prototype.pp_pos.x + 1.5f, prototype.pp_pos.y + 2.0f};

    struct Edit {
        const char* what;
        std::function<void()> apply;
        std::size_t drawn;  // items drawn again
    };
    const Edit edits[] = {
        {"sign placed", [&] { run(SignCmd{SignCmd::SignCreate{prototype, placed}}); }, 1},
        {"sign moved",
         [&] {
             const Pos2 from = placed_at();
             run(SignCmd{SignCmd::SignMove{placed, from, {from.x + 1.0f, from.y - 0.5f}}});
         },
         1},
        {"label moved",
         [&] {
             const auto before = model.read()->signs.get(placed)->label_rayon;
             run(SignCmd{SignCmd::SignSetLabelPosition{placed, before, lib_geometry::LabelPosition::SouthWest}});
         },
         1},
        {"sign removed", [&] { run(SignCmd{SignCmd::SignRemove{placed, std::nullopt}}); }, 0},
        {"removal undone",
         [&] {
             auto done = undo->execute(model, user);
             ASSERT_TRUE(done.has_value()) << done.error().what();
         },
         1},
        {"segment added", [&] { ASSERT_TRUE(model.write()->add_pathsegment(plan.points[0], plan.points[7])); }, 1},
        {"point label moved",
         [&] { (*model.write()->pathpoint_mut(plan.points[5]))->label_rayon = {-1.0f, 0.5f}; },
         1},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        (void)frame(edit.what);
        EXPECT_EQ(kept.drawn_items(), edit.drawn) << edit.what;
        EXPECT_GT(kept.replayed_items(), 40u) << edit.what;
        (void)frame(edit.what);
        EXPECT_EQ(kept.drawn_items(), 0u) << edit.what << ", the frame after";
    }
}

// The painter keeps each item's hover, drag and selection beside it and reads again only
// what the viewport reports changed: one item, many at once, a whole selection cleared.
TEST_F(PlanLayerCacheTest, KeptItemsFollowTheChangesOfTheirDrawableStates) {
    ASSERT_GT(settled(), 40u);
    struct Change {
        const char* what;
        std::function<void(LevelViewport&)> apply;
        std::size_t drawn;  // items drawn again
    };
    const Change changes[] = {
        {"one point hovered",
         [&](LevelViewport& v) { states(v).set_hovered(EntityId::path_point(point_id(8)), true, 0.0); },
         1},
        // More changes than are looked for one by one: the layer is read afresh.
        {"every point hovered",
         [&](LevelViewport& v) {
             for (std::size_t i = 0; i < plan.points.size(); ++i) {
                 for (const bool hovered : {true, false, true}) {
                     states(v).set_hovered(EntityId::path_point(point_id(i)), hovered, 0.0);
                 }
             }
         },
         plan.points.size() - 1},
        {"a sign hovered",
         [&](LevelViewport& v) { states(v).set_hovered(EntityId::sign(plan.signs[0]), true, 0.0); }, 1},
        {"hover gone",
         [&](LevelViewport& v) {
             for (std::size_t i = 0; i < plan.points.size(); ++i) {
                 states(v).set_hovered(EntityId::path_point(point_id(i)), false, 0.0);
             }
             states(v).set_hovered(EntityId::sign(plan.signs[0]), false, 0.0);
         },
         plan.points.size() + 1},
        // Selected or dragged points wait in the top layer; back in theirs they are
        // copied as they were kept before.
        {"points selected and dragged",
         [&](LevelViewport& v) {
             v.set_pp_selected(plan.points[3], true);
             v.set_pp_selected(plan.points[4], true);
             states(v).set_dragged(EntityId::path_point(point_id(9)), true, 0.0);
         },
         0},
        {"selection and drag cleared", [&](LevelViewport& v) { v.clear_all_selection(false); }, 0},
    };
    for (const Change& change : changes) {
        both(change.apply);
        (void)frame(change.what);
        EXPECT_EQ(kept.drawn_items(), change.drawn) << change.what;
        (void)frame(change.what);
        EXPECT_EQ(kept.drawn_items(), 0u) << change.what << ", the frame after";
    }
}

}  // namespace

}  // namespace plan_layer_cache_test
