/*
 * Checks the editing of a sign type's faces on three levels. The plain rules come first: names,
 * capacities, normalisation and fingerpost values. Then the preview's geometry, picking and input
 * handling are called directly with hand-built input; the selection, the drag and the faces are
 * passed by reference and carry the state from one call to the next. Last, the whole editor runs
 * in a headless window, where frames of pointer and key input must go through the drawn preview to
 * reach the sign type. Those tests draw some frames first, because the preview's rectangle is read
 * back from the editor.
 */
#include "lib_gui/editors/sign_type_editor/sign_face_editor/sign_face_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <numbers>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/layout_checks.hpp"

namespace sign_face_editor_test {

namespace {

namespace sfe = lib_gui::editors::sign_type_editor::sign_face_editor;
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using sfe::Direction;
using sfe::FaceConfiguration;
using sfe::FaceDrag;
using sfe::FingerpostConfig;
using sfe::SignCategory;
using sfe::SignType;
using sfe::SignTypeFace;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;

// Sets nothing but the names. A face's place in the list still matters, since its default name
// comes from its index: 0 gives A, 1 gives B.
std::vector<SignTypeFace> named(std::initializer_list<const char*> names) {
    std::vector<SignTypeFace> faces;
    for (const char* name : names) {
        SignTypeFace face;
        face.face_name = name;
        faces.push_back(face);
    }
    return faces;
}

TEST(SignFaceRules, UniqueFaceNames) {
    struct Case {
        const char* candidate;
        std::vector<SignTypeFace> faces;
        // Index of the face being renamed. Its present name is no clash, and a blank candidate
        // falls back to the default name of this index.
        std::size_t own;
        const char* expected;
    };
    const Case cases[] = {
        {"B", named({"A", "B"}), 0, "B-2"},
        {"B", named({"A", "B", "B-2"}), 0, "B-3"},
        {"   ", named({"A", "B"}), 1, "B"},          // blank: the own default name
        {"", named({"X", "B"}), 1, "B"},
        {" Main  entry ", named({"Main", "B"}), 1, "Main  entry"},  // inner blanks stay
        {"Main", named({"Main entry", "B"}), 1, "Main"},            // a shared beginning is no clash
        {"b", named({"A", "B"}), 0, "b"},            // case-sensitive
        {"A", named({"", "C"}), 1, "A-2"},          // a blank label counts as its default name
        {"B", named({"A", "B"}), 1, "B"},            // its own name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sfe::unique_face_name(c.candidate, c.faces, c.own), c.expected) << "'" << c.candidate << "'";
    }
}

TEST(SignFaceRules, AddedFacesAndDefaults) {
    // The new face gets index 2 and with it the default name C. Where C is already taken, as with
    // A and C below, the same suffix rule as for typed names makes it C-2.
    const SignTypeFace c = sfe::added_face(named({"A", "B"}), SignCategory::Direction);
    EXPECT_EQ(c.face_name, "C");
    EXPECT_FLOAT_EQ(c.rot_relative, kPi / 4.0f);
    EXPECT_EQ(c.acceptable_directions, (std::set<Direction>{Direction::Forward, Direction::Left, Direction::Right}));
    EXPECT_EQ(sfe::added_face(named({"A", "C"}), SignCategory::Direction).face_name, "C-2");
    EXPECT_TRUE(sfe::added_face(named({"A"}), SignCategory::Navigation).acceptable_directions.empty());
    // Default names go on after Z with two letters: 25 is Z, 26 is AA, 27 is AB.
    EXPECT_EQ(sfe::default_face_for_idx(27, SignCategory::Identification).face_name, "AB");
    EXPECT_EQ(*sfe::default_face_for_idx(0, SignCategory::Identification).message_capacity,
              (sfe::FaceMessageCapacity{255, 0, 255}));

    std::set<Direction> set{Direction::Forward};
    // The result tells whether the set changed, so selecting a direction twice or removing an
    // absent one reports false.
    EXPECT_TRUE(sfe::set_direction_selected(set, Direction::Left, true));
    EXPECT_FALSE(sfe::set_direction_selected(set, Direction::Left, true));
    EXPECT_TRUE(sfe::set_direction_selected(set, Direction::Forward, false));
    EXPECT_FALSE(sfe::set_direction_selected(set, Direction::Backward, false));
    // The values are initial, step and max. The initial value is at least 1 and max is raised to
    // it when lower: 300 with max 255 stores 300 for both, and 0, 0, 0 becomes 1, 0, 1. A step of
    // 0 is kept.
    EXPECT_EQ(sfe::edited_capacity(300, 2, 255), (sfe::FaceMessageCapacity{300, 2, 300}));
    EXPECT_EQ(sfe::edited_capacity(0, 0, 0), (sfe::FaceMessageCapacity{1, 0, 1}));
}

TEST(SignFaceRules, NormalisationBeforeEditing) {
    SignType double_sided;
    double_sided.face_configuration = FaceConfiguration::DoubleSidedFlat;
    std::optional<std::size_t> selected;
    // Missing faces are filled in and an empty selection becomes face 0. The second call below
    // finds nothing left to do and returns false, so repeating the call does not count as another
    // edit.
    EXPECT_TRUE(sfe::normalize_for_editing(double_sided, selected));
    ASSERT_EQ(double_sided.faces.size(), 2u);
    EXPECT_EQ(double_sided.faces[0].face_name, "A");
    EXPECT_EQ(double_sided.faces[1].face_name, "B");
    EXPECT_EQ(double_sided.faces[1].rot_relative, 0.0f);
    EXPECT_EQ(selected, std::optional<std::size_t>(0));
    EXPECT_FALSE(sfe::normalize_for_editing(double_sided, selected));

    SignType fingerpost;
    fingerpost.category = SignCategory::Direction;
    fingerpost.face_configuration = FaceConfiguration::FingerPost;
    // Without a stored configuration the default one is put in first, and the faces follow from
    // it: 360° in steps of 5° makes 72.
    EXPECT_TRUE(sfe::normalize_for_editing(fingerpost, selected));
    ASSERT_TRUE(fingerpost.fingerpost_config);
    EXPECT_EQ(*fingerpost.fingerpost_config, (FingerpostConfig{360, 5, 4, 12, 3}));
    EXPECT_EQ(fingerpost.faces.size(), 72u);

    SignType single;
    single.faces = named({"A", "B"});
    // An index past the end is pulled back to the last face, here from 5 to 1. The call still
    // returns false: the result speaks of the sign type, not of the selection.
    selected = 5;
    EXPECT_FALSE(sfe::normalize_for_editing(single, selected));
    EXPECT_EQ(single.faces.size(), 2u);  // kept; only face 0 is edited
    EXPECT_EQ(selected, std::optional<std::size_t>(1));
}

TEST(SignFaceRules, FingerpostControlValues) {
    struct Case {
        FingerpostConfig edited;
        FingerpostConfig stored;
    };
    // The second value is moved to the nearest one that divides 360, so 25 becomes 24. In the
    // fourth row 200 is 40 steps of 5 and is stored as 195, which is 39 steps, while a full 360
    // keeps its 72. The last three values are raised to at least 1.
    const Case cases[] = {
        {{360, 7, 4, 12, 3}, {360, 6, 4, 12, 3}},    // 6 and 8 equally near: the smaller
        {{360, 25, 4, 12, 3}, {360, 24, 4, 12, 3}},
        {{360, 90, 24, 12, 3}, {360, 90, 4, 12, 3}},  // at most 360 / 90 directions
        {{200, 5, 4, 12, 3}, {195, 5, 4, 12, 3}},
        {{360, 5, 0, 0, 0}, {360, 5, 1, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(sfe::edited_fingerpost(c.edited), c.stored);
}

// A square of 230 by 230 with its centre at (215, 215), from which the expected numbers below are
// worked out.
const Rect kArea{Pos2{100, 100}, Pos2{330, 330}};

TEST(SignFacePreview, GeometryClampingAndPicking) {
    const sfe::PreviewGeometry g = sfe::preview_geometry(kArea);
    // The preview spans 8.4 sign units, 4.2 to each side of the centre, so one unit is about 27.4
    // pixels here.
    EXPECT_NEAR(g.scale, 230.0f / 8.4f, 1e-4);
    EXPECT_EQ(g.centre, (Pos2{215, 215}));
    // Sign units count y upwards and the screen counts it downwards, hence plus the scale in x and
    // minus the scale in y.
    EXPECT_EQ(sfe::face_position(g, Vec2{1, 1}), (Pos2{215 + g.scale, 215 - g.scale}));

    std::vector<SignTypeFace> faces = named({"A", "B"});
    faces[0].offset = Vec2{10, -10};
    // Each coordinate is limited to 4.2 less the glyph's radius, so the whole glyph stays in view,
    // and keeps its sign. The result is true only if a face moved, which is why the second call
    // returns false.
    EXPECT_TRUE(sfe::clamp_faces_to_rect(faces, kArea, g.scale));
    EXPECT_NEAR(faces[0].offset.x, 4.2f - sfe::glyph_radius(), 1e-4);
    EXPECT_NEAR(faces[0].offset.y, -(4.2f - sfe::glyph_radius()), 1e-4);
    EXPECT_FALSE(sfe::clamp_faces_to_rect(faces, kArea, g.scale));

    const std::vector<Pos2> positions{Pos2{200, 200}, Pos2{220, 200}};
    // The nearest face wins: the pointer is 12 from the first and 8 from the second. At 210 both
    // are 10 away and the lower index is taken.
    EXPECT_EQ(sfe::pick_face(positions, Pos2{212, 200}, g.scale), std::optional<std::size_t>(1));
    EXPECT_EQ(sfe::pick_face(positions, Pos2{210, 200}, g.scale), std::optional<std::size_t>(0));  // a tie
    // A press counts up to 1.2 glyph radii from a face's centre; half a pixel further out picks
    // nothing.
    const float reach = sfe::glyph_radius() * g.scale * 1.2f;
    EXPECT_EQ(sfe::pick_face(positions, Pos2{200 - reach - 0.5f, 200}, g.scale), std::nullopt);
}

TEST(SignFacePreview, RotationFollowsThePointerInFiveDegreeSteps) {
    struct Case {
        Pos2 pointer;
        float rotation;
    };
    const Pos2 face{0, 0};
    // Angles are rounded to the nearest 5° after the y axis is flipped: 47° below the horizontal
    // gives -45° and 48° gives -50°. The last pointer lies just below the leftward direction, at
    // about -179.9°, and so lands on -180° rather than +180°.
    const Case cases[] = {
        {Pos2{10, 0}, 0.0f},
        {Pos2{0, 0}, 0.0f},                          // on the face itself
        {Pos2{0, -10}, 90.0f * kDeg},                // up on screen: counter-clockwise
        {Pos2{0, 10}, -90.0f * kDeg},
        {Pos2{std::cos(47 * kDeg), std::sin(47 * kDeg)}, -45.0f * kDeg},
        {Pos2{std::cos(48 * kDeg), std::sin(48 * kDeg)}, -50.0f * kDeg},
        {Pos2{-10, 0.01f}, -180.0f * kDeg},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(sfe::rotation_towards(face, c.pointer), c.rotation, 1e-5) << c.pointer.x << "," << c.pointer.y;
    }
    // Flipping y can turn a zero into -0.0, which EXPECT_NEAR accepts as equal to 0, so the sign
    // bit is checked on its own.
    EXPECT_FALSE(std::signbit(sfe::rotation_towards(face, face)));
}

TEST(SignFacePreview, PickMoveTurnAndDeleteFaces) {
    const sfe::PreviewGeometry g = sfe::preview_geometry(kArea);
    std::vector<SignTypeFace> faces = named({"A", "B"});
    faces[1].offset = Vec2{2, 0};
    std::optional<std::size_t> selected;
    FaceDrag drag;
    auto positions = sfe::face_positions(g, faces);

    // A drag from face B moves it.
    sfe::PreviewInput start;
    start.drag_started = true;
    start.press_origin = positions[1];
    // Starting a move selects the face and records the drag but changes no face yet, so the result
    // is false.
    EXPECT_FALSE(sfe::handle_input(selected, drag, faces, start, positions, g));
    EXPECT_EQ(selected, std::optional<std::size_t>(1));
    ASSERT_TRUE(drag.is<FaceDrag::Move>());
    sfe::PreviewInput moving;
    moving.dragged = true;
    // One scale to the left and one up on screen is (-1, +1) in sign units, taking the offset from
    // (2, 0) to (1, 1).
    moving.pointer = Pos2{positions[1].x - g.scale, positions[1].y - g.scale};
    EXPECT_TRUE(sfe::handle_input(selected, drag, faces, moving, positions, g));
    EXPECT_NEAR(faces[1].offset.x, 1.0f, 1e-5);
    EXPECT_NEAR(faces[1].offset.y, 1.0f, 1e-5);
    sfe::PreviewInput stop;
    stop.drag_stopped = true;
    sfe::handle_input(selected, drag, faces, stop, positions, g);
    EXPECT_TRUE(drag.is<FaceDrag::None>());

    // Shift: the face turns towards the press at once.
    positions = sfe::face_positions(g, faces);
    // The press is 10 pixels above face 0 and about 32 from face 1, which now sits at offset (1,
    // 1), so face 0 is picked. Straight up is +90°, and because the turn happens on the starting
    // input itself, this call already reports a change.
    sfe::PreviewInput turn = start;
    turn.press_origin = Pos2{positions[0].x, positions[0].y - 10.0f};
    turn.shift_only = true;
    EXPECT_TRUE(sfe::handle_input(selected, drag, faces, turn, positions, g));
    EXPECT_EQ(selected, std::optional<std::size_t>(0));
    EXPECT_TRUE(drag.is<FaceDrag::Rotate>());
    EXPECT_NEAR(faces[0].rot_relative, kPi / 2.0f, 1e-5);

    // A click on empty grid clears the selection.
    sfe::PreviewInput click;
    click.clicked = true;
    click.pointer = Pos2{kArea.max.x - 2, kArea.max.y - 2};
    sfe::handle_input(selected, drag, faces, click, positions, g);
    EXPECT_EQ(selected, std::nullopt);

    // Delete removes the selected face, keeping one.
    selected = 1;
    sfe::PreviewInput del;
    del.delete_pressed = true;
    // Removing face 1 would leave the selection past the end, so it moves to face 0. The next call
    // is refused because one face must remain; it gets fresh positions, since they are matched to
    // the faces by index.
    EXPECT_TRUE(sfe::handle_input(selected, drag, faces, del, positions, g));
    EXPECT_EQ(faces.size(), 1u);
    EXPECT_EQ(selected, std::optional<std::size_t>(0));
    EXPECT_FALSE(sfe::handle_input(selected, drag, faces, del, sfe::face_positions(g, faces), g));
    EXPECT_EQ(faces.size(), 1u);
}

TEST(SignFacePreview, ADragWhoseFaceIsGoneIsDropped) {
    const sfe::PreviewGeometry g = sfe::preview_geometry(kArea);
    std::vector<SignTypeFace> faces = named({"A"});  // the copy was reloaded with one face
    std::optional<std::size_t> selected;
    // Both drags name face 3 while the list has one, so the index has to be checked before use.
    // The loop takes a copy of each drag because the call resets it.
    for (FaceDrag drag : {FaceDrag{FaceDrag::Move{3, Vec2{}, Pos2{}}}, FaceDrag{FaceDrag::Rotate{3}}}) {
        sfe::PreviewInput moving;
        moving.dragged = true;
        moving.pointer = Pos2{200, 200};
        EXPECT_FALSE(sfe::handle_input(selected, drag, faces, moving, sfe::face_positions(g, faces), g));
        EXPECT_TRUE(drag.is<FaceDrag::None>());
    }
}

TEST(SignFacePreview, FingerpostSectorsAcrossPlusMinusPi) {
    const FingerpostConfig full{360, 5, 4, 12, 3};
    // Every other one of the 72 sectors is shaded. The one from 177.5° to 182.5° would run past π,
    // so it is split into 177.5° to 180° and -180° to -177.5°, which keeps start below end in each
    // wedge.
    const auto wedges = sfe::fingerpost_wedges(full);
    // 36 shaded sectors; the one around 180° is drawn in two parts.
    EXPECT_EQ(wedges.size(), 37u);
    // Counts the wedges that touch ±π; they must be the two halves of the split sector and no
    // others.
    int at_pi = 0;
    for (const auto& w : wedges) {
        EXPECT_LT(w.start, w.end);
        EXPECT_GE(w.start, -kPi);
        EXPECT_LE(w.end, kPi);
        if (w.end == kPi || w.start == -kPi) ++at_pi;
    }
    EXPECT_EQ(at_pi, 2);
    EXPECT_EQ(sfe::fingerpost_boundaries(full).size(), 72u);

    // A 90° window reaches from -45° to +45°. Wedges may touch its edges, give or take rounding,
    // while the boundaries below must lie strictly inside.
    const FingerpostConfig window{90, 5, 4, 12, 3};
    for (const auto& w : sfe::fingerpost_wedges(window)) {
        EXPECT_GE(w.start, -45.0f * kDeg - 1e-6f);
        EXPECT_LE(w.end, 45.0f * kDeg + 1e-6f);
    }
    const auto inside = sfe::fingerpost_boundaries(window);
    // An empty list would pass both the order check and the loop after it.
    EXPECT_FALSE(inside.empty());
    EXPECT_TRUE(std::is_sorted(inside.begin(), inside.end()));
    for (const float a : inside) EXPECT_LT(std::fabs(a), 45.0f * kDeg);
    EXPECT_EQ(sfe::fingerpost_arc_points(Pos2{0, 0}, 10.0f, kPi / 4).size(), 65u);
}

// The editor in a window: the preview driven by the pointer and the keyboard.
struct FaceEditorWindow {
    Headless gui{ImVec2(1000, 800)};
    sfe::SignFaceEditor editor;
    SignType type;
    // Handed to the editor in each frame and not cleared here, so a test has to check for false
    // before its first edit.
    bool changed = false;
    std::vector<sfe::DirectionPresentation> directions =
        lib_model::message_sorting::default_direction_presentations();

    FaceEditorWindow() {
        type.category = SignCategory::Direction;
        type.face_configuration = FaceConfiguration::MultiSided;
        type.faces = SignType::faces_for_configuration(FaceConfiguration::MultiSided, {Direction::Forward}, std::nullopt);
    }
    void frame(const Input& input = {}) {
        gui.window_frame([&] { editor.show(gui.ctx(), type, directions, changed); }, input);
    }
    // Needs at least one drawn frame, since the editor's preview rectangle is read here. The
    // result holds for the face's present offset; ask again after a move.
    Pos2 face(std::size_t i) const {
        return sfe::face_position(sfe::preview_geometry(editor.preview_rect), type.faces[i].offset);
    }
};

ImVec2 im(Pos2 p) { return ImVec2(p.x, p.y); }

TEST(SignFaceEditorPreview, ThePointerPicksMovesAndTurnsFacesAndDeleteRemovesOne) {
    FaceEditorWindow w;
    for (int i = 0; i < 3; ++i) w.frame();
    EXPECT_FALSE(w.changed);
    ASSERT_EQ(w.type.faces.size(), 4u);

    // Click face 1.
    const Pos2 b = w.face(1);
    // A click takes two frames, one with the button down and one with it up at the same place.
    w.frame(Input{im(b), true});
    w.frame(Input{im(b), false});
    EXPECT_EQ(w.editor.selected_face, std::optional<std::size_t>(1));
    EXPECT_FALSE(w.changed);

    // Drag face 2 by one sign unit to the right.
    const Pos2 c = w.face(2);
    const float s = sfe::preview_geometry(w.editor.preview_rect).scale;
    const Vec2 before = w.type.faces[2].offset;
    w.frame(Input{im(c), true});
    // The pointer travels in quarter units with the button held, so the editor sees a drag and not
    // a click.
    for (int step = 1; step <= 4; ++step) w.frame(Input{ImVec2(c.x + s * step / 4.0f, c.y), true});
    w.frame(Input{ImVec2(c.x + s, c.y), false});
    EXPECT_EQ(w.editor.selected_face, std::optional<std::size_t>(2));
    // The move is held to the same limit as in the clamping test, so a face already near the edge
    // travels less than one unit.
    EXPECT_NEAR(w.type.faces[2].offset.x, std::min(before.x + 1.0f, 4.2f - sfe::glyph_radius()), 1e-4);
    EXPECT_TRUE(w.changed);

    // Shift-drag face 0 to point up: +90°, in 5° steps.
    const Pos2 a = w.face(0);
    // Whether a drag moves or turns the face is settled when it starts, so Shift is held from the
    // press through the turning frames.
    Input press{im(a), true};
    press.modifiers = lib_gui::Modifiers::shift_only();
    w.frame(press);
    // 1 to the right and 30 up is about 88.1°, which rounds to 90°.
    Input turning{ImVec2(a.x + 1.0f, a.y - 30.0f), true};
    turning.modifiers = lib_gui::Modifiers::shift_only();
    for (int i = 0; i < 3; ++i) w.frame(turning);
    w.frame(Input{ImVec2(a.x + 1.0f, a.y - 30.0f), false});
    EXPECT_NEAR(w.type.faces[0].rot_relative, 90.0f * kDeg, 1e-5);

    // Delete over the preview removes the selected face.
    Input del{im(w.face(3)), false};
    del.keys_down = {lib_gui::Key::Delete};
    w.frame(del);
    EXPECT_EQ(w.type.faces.size(), 3u);
    EXPECT_EQ(w.editor.selected_face, std::optional<std::size_t>(0));
}

TEST(SignFaceEditorPreview, ALabelIsMadeUniqueOnlyWhenItsEditIsCommitted) {
    FaceEditorWindow w;
    w.editor.selected_face = 0;
    for (int i = 0; i < 3; ++i) w.frame();
    // The label field sits in the grid; Tab reaches text fields in order, the label first.
    Input tab;
    tab.keys_down = {lib_gui::Key::Tab};
    w.frame(tab);
    w.frame();
    // Makes sure that a field has the keyboard focus; otherwise the typed text would go nowhere
    // and the check for an unchanged name would pass for the wrong reason.
    ASSERT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    Input erase;
    erase.keys_down = {lib_gui::Key::Backspace};
    w.frame(erase);
    w.frame();
    Input typed;
    typed.typed = "B";  // face B exists: no rename while typing
    w.frame(typed);
    EXPECT_EQ(w.type.faces[0].face_name, "A");
    // Completes the text to "B 2", which clashes with nothing and is stored as typed. Had the name
    // been made unique at the first letter, the field would have gone on from "B-2".
    typed.typed = " 2";
    w.frame(typed);
    Input enter;
    enter.keys_down = {lib_gui::Key::Enter};
    w.frame(enter);
    w.frame();
    EXPECT_EQ(w.type.faces[0].face_name, "B 2");
    EXPECT_TRUE(w.changed);
}

// The message capacity's three fields (initial, step, max) go on a new line rather than
// past the window's edge: at the editor's own width every number is drawn at least a
// field's margin inside the window, while a wide window keeps them side by side.
TEST(SignFaceEditorLayout, TheCapacityFieldsStayInsideTheWindow) {
    for (const float width : {536.0f, 1000.0f}) {
        SCOPED_TRACE(width);
        Headless gui{ImVec2(width, 800)};
        sfe::SignFaceEditor editor;
        SignType type;
        type.category = SignCategory::Direction;
        type.face_configuration = FaceConfiguration::SingleSided;
        type.faces = SignType::faces_for_configuration(FaceConfiguration::SingleSided, {Direction::Forward}, std::nullopt);
        bool changed = false;
        const auto directions = lib_model::message_sorting::default_direction_presentations();
        for (int i = 0; i < 3; ++i) gui.window_frame([&] { editor.show(gui.ctx(), type, directions, changed); });
        const auto words = lib_gui::testing::drawn_words();
        std::optional<lib_gui::testing::DrawnWord> initial;
        std::optional<lib_gui::testing::DrawnWord> max;
        // The number is the word drawn right after its label. Comparing i + 1 with the size keeps
        // that next word in range and also copes with an empty list.
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i].text == "initial:") initial = words[i + 1];
            if (words[i].text == "max:") max = words[i + 1];
        }
        ASSERT_TRUE(initial.has_value() && max.has_value());
        // The window's padding is taken off first, then 20 pixels are left for the field's own
        // margin to the right of the number.
        const float inner_right = width - ImGui::GetStyle().WindowPadding.x;
        EXPECT_LE(max->max.x + 20.0f, inner_right) << "the max field reaches the window's edge";
        if (width > 900.0f) {
            // Equal top edges mean the same line; this is required just for the wide window, as
            // the narrow one may wrap.
            EXPECT_FLOAT_EQ(max->min.y, initial->min.y) << "room for all three on one line";
        }
    }
}

}  // namespace

}  // namespace sign_face_editor_test
