// The destination-group highlight pass over a small dictionary: which target points a
// hovered group covers on the level, the chains' order and shapes, and the groups in
// id order. A plain geometry context stands in for the viewport.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "lib_gui/plan/painter/group_highlight.hpp"
#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace group_highlight_pass_test {

namespace {

using lib_geometry::Pos2;
using lib_gui::CircleShape;
using lib_gui::LineSegmentShape;
using lib_gui::Shape;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::path::PathPointKind;
namespace render_context = lib_gui::plan;

// The size the pass scales its radii from: the default settings give 1.4 × 0.8 × 10 = 11.2.
constexpr float kGroupPassBase = 10.0f;

// Screen = model × 2 + (100, 100); the hovered groups are a plain set.
class GroupPassView final : public render_context::PathnetGeometryContext {
public:
    GroupPassView(lib_model::LevelKey level, std::set<DestinationGroupId> hovered)
        : level_(level), hovered_(std::move(hovered)) {}

    lib_model::LevelKey level_key() const override { return level_; }
    const render_context::ModelHandle& model() const override { return model_; }
    const render_context::SettingsHandle& settings() const override { return settings_; }
    const lib_gui::plan::DrawableStateMap& drawable_states() const override { return states_; }
    lib_gui::plan::DrawableProps drawable_props(const lib_gui::plan::EntityId& item) const override {
        return states_.get(item);
    }
    // Returning the stored position leaves out any displacement, so the expected coordinates
    // follow from the dictionary's points and the screen mapping alone.
    Pos2 effective_pathpoint_pos(lib_model::graph::NodeIndex, Pos2 position) const override { return position; }
    Pos2 effective_sign_pos(const lib_model::SignKey&, Pos2 position) const override { return position; }
    float effective_sign_rotation(const lib_model::SignKey&, float rotation) const override { return rotation; }
    // For example the model point (1, 5) becomes (1 × 2 + 100, 5 × 2 + 100) = (102, 110), the
    // middle of the wide chain. screen_to_model_pos has to stay the inverse of this.
    Pos2 model_to_screen_pos(Pos2 p) const override { return Pos2{p.x * 2.0f + 100.0f, p.y * 2.0f + 100.0f}; }
    Pos2 screen_to_model_pos(Pos2 p) const override { return Pos2{(p.x - 100.0f) / 2.0f, (p.y - 100.0f) / 2.0f}; }
    std::optional<lib_model::PathPointId> destination_drag_hover_target() const override { return std::nullopt; }
    bool sign_message_hover_target_contains(const lib_model::PathPointId&) const override { return false; }
    // The one answer that differs between the calls of the test: the pass learns from it which
    // groups to draw.
    bool sign_message_hover_destination_group_contains(const DestinationGroupId& group) const override {
        return hovered_.contains(group);
    }
    std::span<const render_context::PointPulse> destination_drag_pulses() const override { return {}; }
    std::span<const render_context::SignPulse> destination_sign_pulses() const override { return {}; }
    float model_to_screen_angle(float angle) const override { return -angle; }

private:
    lib_model::LevelKey level_;
    std::set<DestinationGroupId> hovered_;
    render_context::ModelHandle model_;
    render_context::SettingsHandle settings_;
    lib_gui::plan::DrawableStateMap states_;
};

// The member initialisers run in declaration order once the SmallModel base is built, so the model
// is there for group() and the groups are there for destination(). Moving a destination above its
// group would read an id that is not yet set.
struct GroupPassDictionary : model_fixture::SmallModel {
    DestinationGroupId wide = group();    // three targets on the ground level, one upstairs
    DestinationGroupId narrow = group();  // one target
    DestinationGroupId idle = group();    // not hovered
    DestinationId a = destination(wide);
    // Belongs to both groups, so its single target has to appear in both chains when both are
    // hovered.
    DestinationId b = destination(wide, narrow);
    DestinationId c = destination(wide);
    DestinationId d = destination(idle);

    GroupPassDictionary() {
        target({0.0f, 0.0f}, a);
        target({10.0f, 0.0f}, b);
        // Lies √26 ≈ 5.1 from (0, 0), nearer than (10, 0) at distance 10, so the greedy chain must
        // visit it second although it is created third. A chain in creation order would fail the
        // comparison.
        target({1.0f, 5.0f}, c);
        // Its group is never hovered, so a shape at (200, 200) on the screen would mean that the
        // pass ignores the hovered set.
        target({50.0f, 50.0f}, d);
        // Bound to the same destination as the point at the origin, so only its level can keep it
        // out.
        const auto upstairs = point({7.0f, 7.0f}, PathPointKind::TargetPoint, &upper);
        (*model.pathpoint_mut(upstairs))->destination_id = a;
        // Bound but not a target point: not covered.
        const auto plain = point({30.0f, 30.0f}, PathPointKind::PathPoint);
        (*model.pathpoint_mut(plain))->destination_id = a;
    }
    DestinationGroupId group() { return model.destination_dictionary_mut().insert_group({}); }
    DestinationId destination(DestinationGroupId first, std::optional<DestinationGroupId> second = std::nullopt) {
        const auto id = model.destination_dictionary_mut().insert_destination({});
        model.destination_dictionary_mut().add_membership({first, id});
        if (second) model.destination_dictionary_mut().add_membership({*second, id});
        return id;
    }
    void target(Pos2 at, const DestinationId& bound) {
        const auto index = point(at, PathPointKind::TargetPoint);
        (*model.pathpoint_mut(index))->destination_id = bound;
    }
};

std::vector<Shape> group_pass_shapes(const GroupPassDictionary& m, std::set<DestinationGroupId> hovered,
                                     const lib_settings::settings::Settings& settings) {
    // A fresh view for each call, as the hovered set is fixed at construction; the level is the
    // ground one throughout.
    const GroupPassView view(m.ground, std::move(hovered));
    std::vector<Shape> out;
    lib_gui::plan::painter::destination_group_shapes(m.model, settings, view, kGroupPassBase, out);
    return out;
}

TEST(DestinationGroupHighlightPass, ChainsOfTheHoveredGroupsInIdOrder) {
    GroupPassDictionary m;
    const lib_settings::settings::Settings settings;
    const auto color = lib_gui::plan::painter::destination_group_fill(settings.style);
    const float r = 1.4f * 0.8f * kGroupPassBase;
    // The expected radius relies on these defaults, so a changed default stops the test here
    // instead of showing up as a geometry mismatch.
    ASSERT_FLOAT_EQ(settings.style.destination_group_radius_top, 1.4f);
    ASSERT_FLOAT_EQ(settings.project.point_size_factor, 0.8f);

    EXPECT_TRUE(group_pass_shapes(m, {}, settings).empty());
    // A hovered group whose members are bound nowhere on the level draws nothing.
    EXPECT_TRUE(group_pass_shapes(m, {m.model.destination_dictionary.insert_group({})}, settings).empty());

    const auto disc = [&](Pos2 p) { return Shape{CircleShape{p, r, color, lib_gui::Stroke{}}}; };
    // A stroke of 2r = 22.4 is as wide as the discs, so lines and discs join into one band.
    const auto line = [&](Pos2 p, Pos2 q) { return Shape{LineSegmentShape{p, q, lib_gui::Stroke{2.0f * r, color}}}; };
    // The wide group: (0, 0), (10, 0), (1, 5) chained greedily from the leftmost point:
    // (0, 0) → (1, 5) → (10, 0); the point upstairs and the plain point are left out.
    const std::vector<Shape> wide{line({100, 100}, {102, 110}), line({102, 110}, {120, 100}), disc({100, 100}),
                                  disc({102, 110}), disc({120, 100})};
    // The narrow group: its one target as a disc (the target also in the wide chain).
    const std::vector<Shape> narrow{disc({120, 100})};
    // Compares the ids instead of assuming that the group created first has the smaller one.
    std::vector<Shape> expected = m.wide < m.narrow ? wide : narrow;
    const auto& second = m.wide < m.narrow ? narrow : wide;
    expected.insert(expected.end(), second.begin(), second.end());
    // Six shapes in all: five for the wide chain and one for the narrow. The disc at (120, 100)
    // comes twice, since groups do not merge the shapes they share.
    EXPECT_EQ(group_pass_shapes(m, {m.wide, m.narrow}, settings), expected);
    EXPECT_EQ(group_pass_shapes(m, {m.narrow}, settings), narrow);

    // A zero radius still gives discs of 0.05 × point size.
    lib_settings::settings::Settings small_discs;
    small_discs.style.destination_group_radius_top = 0.0f;
    const auto tiny = group_pass_shapes(m, {m.narrow}, small_discs);
    ASSERT_EQ(tiny.size(), 1u);
    // 0.05 × 0.8 × 10 = 0.4. std::get throws if the shape is anything but a circle, which also
    // fails the test.
    EXPECT_FLOAT_EQ(std::get<CircleShape>(tiny[0]).radius, 0.05f * 0.8f * kGroupPassBase);
}

}  // namespace

}  // namespace group_highlight_pass_test
