/*
 * Checks single levels and the level collection, in memory and as JSON: unique codes and
 * elevations, display order, edits through prototypes, calibration, unit changes and the stored
 * forms. Levels normally enter through insert_level, which validates, logs the conflict and
 * returns one general error; insert_with_key skips that, which is how the ordering test gets NaN
 * and ties into a collection. Refused changes are mostly checked against a copy taken beforehand,
 * so a half-applied change would show. The stored-form tests rest on kLevelText and ground_floor()
 * being the same level, once as text and once as a value.
 */
#include "lib_model/level/levels.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/stored_images.hpp"

namespace levels_test {

namespace json = lib_utils::json;
namespace fixtures = lib_utils::test_help::stored_images;
using namespace lib_model::level::levels;
using lib_model::LevelKey;
using lib_model::level::drawing::CalibrationInputImage;
using lib_model::level::drawing::DrawingImage;
using lib_model::level::drawing::Pos2;
using lib_model::units::LengthUnit;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Code and elevation are the two values that must be unique and that decide the order, so the
// other values are fixed here.
Level level(std::string code, float elevation) {
    return Level::new_level(std::move(code), "", LengthUnit::Meter, elevation);
}

// The fixture's bytes are copied into shared storage. The empty second member means the drawing
// starts without a calibration, which matches "dc":null in the stored form.
Drawing svg_drawing() {
    const std::string_view svg = fixtures::kTinySvg;
    return Drawing{DrawingImage::svg(lib_utils::share_bytes(lib_utils::Bytes(svg.begin(), svg.end()))), {}};
}

// The worked calibration input: a 1000 x 800 drawing at zoom 1, the rectangle
// (100, 200)-(300, 600) measuring 10 x 20.
CalibrationInput calibration_input() {
    CalibrationInput input;
    // 200 x 400 pixels measure 10 x 20 m, so both axes have 20 pixels to the metre and the whole
    // drawing spans 50 x 40 m. With the rectangle's corner (100, 200) as origin, 5 m lie to one
    // side and 10 m to the other, which gives the extent (-5, -10)-(45, 30) that later
    // expectations build on.
    input.ss_c_rect = Rect{{100.0f, 200.0f}, {300.0f, 600.0f}};
    input.ms_c_rect_size = Vec2{10.0f, 20.0f};
    input.ms_mu = LengthUnit::Meter;
    input.calibration_input_image = CalibrationInputImage{Rect{{0.0f, 0.0f}, {1000.0f, 800.0f}}, Vec2{1000.0f, 800.0f}, 1.0f};
    return input;
}

// Comparing orders by code keeps the expectations free of the keys, which are random and differ
// from run to run.
std::vector<std::string> codes_in_order(const Levels& levels) {
    std::vector<std::string> codes;
    for (const Levels::Entry* entry : levels.ordered_iter()) codes.push_back(entry->second.code);
    return codes;
}

// The log lines end with the key in its debug form. Keys are random, so the expected lines have to
// be put together at run time.
std::string key_text(const LevelKey& key) { return fmt::format("{:?}", key); }

// The stored form of level(...) "EG" at 3.5 with the description "Ground floor",
// written by hand.
constexpr std::string_view kLevelText =
    R"({"code":"EG","description":"Ground floor","drawing":null,"ms_mu":"Meter",)"
    R"("ms_rect":{"min":{"x":0.0,"y":0.0},"max":{"x":30.0,"y":20.0}},"ms_origin_offset":{"x":0.0,"y":0.0},)"
    R"("ms_elevation":3.5})";

// Must stay equal to kLevelText member by member. The rectangle of 30 x 20 is not set here but
// comes from the default size for metres in new_level.
Level ground_floor() {
    Level l = level("EG", 3.5f);
    l.description = "Ground floor";
    return l;
}

}  // namespace

// The default sizes are round numbers chosen per unit, not conversions of one size: 3 x 2 km is a
// hundred times 30 x 20 m in each direction, and 90 x 60 ft is a little smaller than that.
TEST(Level, NewLevelsSpanTheUnitsDefaultSize) {
    struct Case {
        LengthUnit unit;
        Rect rect;
    };
    const Case cases[] = {
        {LengthUnit::Foot, Rect{{0.0f, 0.0f}, {90.0f, 60.0f}}},
        {LengthUnit::Kilometer, Rect{{0.0f, 0.0f}, {3.0f, 2.0f}}},
        {LengthUnit::Meter, Rect{{0.0f, 0.0f}, {30.0f, 20.0f}}},
        {LengthUnit::Millimeter, Rect{{0.0f, 0.0f}, {30000.0f, 20000.0f}}},
    };
    for (const Case& c : cases) {
        const Level l = Level::new_level("L1", "First", c.unit, -3.25f);
        EXPECT_EQ(l.code, "L1");
        EXPECT_EQ(l.description, "First");
        EXPECT_FALSE(l.drawing.has_value());
        EXPECT_EQ(l.ms_mu, c.unit);
        EXPECT_EQ(l.ms_rect, c.rect) << lib_model::units::name(c.unit);
        EXPECT_EQ(l.ms_origin_offset, (Vec2{0.0f, 0.0f}));
        EXPECT_EQ(l.ms_elevation, -3.25f);
    }
}

// A new level is refused when its code equals an existing one or its elevation lies within a small
// epsilon of an existing one. The returned error is the same for both; the log tells which it was
// and names the level in the way.
TEST(Levels, CodesAndElevationsStayUnique) {
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    Levels levels;
    auto l0 = levels.insert_level(level("L0", 0.0f));
    ASSERT_TRUE(l0.has_value());
    ASSERT_TRUE(levels.insert_level(level("l0", 3.0f)).has_value());  // codes compare byte for byte
    // Near 3 neighbouring floats are about 2.4e-7 apart, so this literal becomes the very next
    // float above 3.0 and is still accepted as a different elevation.
    ASSERT_TRUE(levels.insert_level(level("L3", 3.0000002f)).has_value());  // just above the epsilon
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels.find(*l0)->code, "L0");
    // insert_level makes the key itself, and it is a random (version 4) UUID.
    EXPECT_EQ(l0->uuid().version(), 4u);

    const Levels before = levels;
    // Elevation 9.0 is free, so the code is the one conflict here. The insertion of L9 at 0.0
    // below turns this round: a free code and a taken elevation.
    auto same_code = levels.insert_level(level("L0", 9.0f));
    ASSERT_FALSE(same_code.has_value());
    EXPECT_EQ(same_code.error().what(), "Level with the same code or elevation already exists");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR|lib_model::level::levels|Level with the same code already "
                                                    "exists: " + key_text(*l0)});
    EXPECT_EQ(levels, before);

    log.clear();
    auto same_elevation = levels.insert_level(level("L9", 0.0f));
    ASSERT_FALSE(same_elevation.has_value());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR|lib_model::level::levels|Level with the same elevation "
                                                    "already exists: " + key_text(*l0)});
    EXPECT_EQ(levels, before);
    // The code L9 is still free because the insertion above was refused, so this failure comes
    // from the elevation: 1e-7 is not equal to the 0.0 of L0 but counts as the same.
    EXPECT_FALSE(levels.insert_level(level("L9", 1e-7f)).has_value());  // closer than the epsilon
}

// The optional key names a level to leave out of the comparison, which an edit needs so that a
// level does not conflict with itself. One existing level gives at most one log line, with the
// code checked first.
TEST(Levels, ValidationLeavesOutTheUpdatedLevelAndLogsEveryConflict) {
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    Levels levels;
    const LevelKey a = *levels.insert_level(level("A", 1.0f));
    const LevelKey b = *levels.insert_level(level("B", 2.0f));

    // Updating a level with its own code and elevation.
    EXPECT_TRUE(levels.validate_level_prototype(LevelPrototype::from(*levels.find(a)), a).has_value());
    // Without a key to leave out, A conflicts with its own values. Code and elevation both match,
    // but a single line is logged.
    EXPECT_FALSE(levels.validate_level_prototype(LevelPrototype::from(*levels.find(a)), std::nullopt).has_value());
    EXPECT_EQ(log.lines().size(), 1u);

    // Same code as A (and its elevation: logged once, for the code) and same elevation as B.
    log.clear();
    // The prototype takes its code from A and its elevation from B, so validation has to go on
    // after the first conflict to report both levels.
    LevelPrototype both = LevelPrototype::from(*levels.find(a));
    both.ms_elevation = 2.0f;
    auto refused = levels.validate_level_prototype(both, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    auto lines = log.lines();
    // Both sides are sorted because the keys are random and the test does not rely on which
    // conflict is logged first.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected{
        "ERROR|lib_model::level::levels|Level with the same code already exists: " + key_text(a),
        "ERROR|lib_model::level::levels|Level with the same elevation already exists: " + key_text(b)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);

    log.clear();
    // Leaving out B does not excuse a conflict with A: this is the edit that would turn B into a
    // second A.
    LevelPrototype twin = LevelPrototype::from(*levels.find(a));
    EXPECT_FALSE(levels.validate_level_prototype(twin, b).has_value());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR|lib_model::level::levels|Level with the same code already "
                                                    "exists: " + key_text(a)});
}

// Higher elevations come first and ties are broken by code, then by key. NaN needs a place of its
// own, since it compares false with every number and a sort given such an order has undefined
// behaviour.
TEST(Levels, OrderIsHighestFirstAndStrictWeakEvenWithNaN) {
    Levels plain;
    for (auto [code, elevation] : {std::pair{"G", 0.0f}, {"B", -3.2f}, {"U", 6.4f}}) {
        ASSERT_TRUE(plain.insert_level(level(code, elevation)).has_value());
    }
    EXPECT_EQ(codes_in_order(plain), (std::vector<std::string>{"U", "G", "B"}));

    // Levels from a file are not validated: NaN, infinities, signed zeros and ties.
    Levels odd;
    const std::pair<const char*, float> rows[] = {
        {"a", 1.0f}, {"n1", kNaN}, {"c", 2.0f}, {"n2", -kNaN}, {"z", 2.0f}, {"top", kInf},
        {"bottom", -kInf}, {"p0", 0.0f}, {"m0", -0.0f}, {"n0", kNaN}, {"b", 1.0f},
    };
    // The keys are random, so this order can be stated in advance because elevation and code alone
    // decide it.
    for (auto [code, elevation] : rows) odd.insert_with_key(LevelKey::new_v4(), level(code, elevation));
    // Equal elevations go by descending code: z before c, b before a. 0.0 and -0.0 count as equal,
    // so p0 precedes m0. The NaN levels come after even minus infinity and tie with one another
    // whatever their sign, hence n2, n1, n0.
    EXPECT_EQ(codes_in_order(odd), (std::vector<std::string>{"top", "z", "c", "b", "a", "p0", "m0", "bottom", "n2",
                                                             "n1", "n0"}));

    // Every triple: irreflexive, asymmetric, transitive, incomparability transitive.
    std::vector<const Levels::Entry*> entries;
    // These pointers are used again after the twin is inserted below, so the test needs a
    // container that keeps its entries in place when it grows.
    for (const auto& entry : odd.iter()) entries.push_back(&entry);
    // Two levels with the same code and elevation still differ by key.
    const LevelKey twin_key = LevelKey::new_v4();
    odd.insert_with_key(twin_key, level("a", 1.0f));
    entries.push_back(&*odd.iter().find(twin_key));
    auto before = [](const Levels::Entry* x, const Levels::Entry* y) { return level_before(*x, *y); };
    // Eleven rows and the twin make 12 entries, so the three loops run through 1728 triples,
    // repeated entries included.
    for (auto* x : entries) {
        EXPECT_FALSE(before(x, x));
        for (auto* y : entries) {
            if (before(x, y)) {
                EXPECT_FALSE(before(y, x));
            }
            if (x != y) {
                // Two different entries are ordered one way or the other, so there are no
                // incomparable pairs left whose transitivity would need checking.
                EXPECT_TRUE(before(x, y) || before(y, x));  // a total order
            }
            for (auto* z : entries) {
                if (before(x, y) && before(y, z)) {
                    EXPECT_TRUE(before(x, z));
                }
            }
        }
    }
}

// A prototype holds the editable values and a flag for whether there is a drawing, not the drawing
// itself. Applying one depends on the level: code, description and elevation are taken either way,
// rectangle and origin offset just when the level has no drawing.
TEST(Level, PrototypesCarryTheEditableValues) {
    Level with_drawing = ground_floor();
    with_drawing.drawing = svg_drawing();
    with_drawing.ms_origin_offset = Vec2{1.0f, 2.0f};
    const LevelPrototype proto = LevelPrototype::from(with_drawing);
    EXPECT_EQ(proto, (LevelPrototype{"EG", "Ground floor", 3.5f, LengthUnit::Meter, Rect{{0.0f, 0.0f}, {30.0f, 20.0f}},
                                     Vec2{1.0f, 2.0f}, true, false, false}));
    EXPECT_FALSE(LevelPrototype::from(ground_floor()).has_drawing);

    LevelPrototype edited{"OG", "Upper", 7.0f, LengthUnit::Foot, Rect{{-1.0f, -2.0f}, {5.0f, 6.0f}}, Vec2{3.0f, 4.0f},
                          false, true, true};
    // A level with a drawing keeps the metrics of its calibration.
    Level kept = with_drawing;
    // The prototype says has_drawing is false, yet the level keeps its drawing: what counts is the
    // level's own state, not the flag.
    kept.update_from_proto(edited);
    EXPECT_EQ(kept.code, "OG");
    EXPECT_EQ(kept.description, "Upper");
    EXPECT_EQ(kept.ms_elevation, 7.0f);
    EXPECT_EQ(kept.ms_rect, with_drawing.ms_rect);
    EXPECT_EQ(kept.ms_origin_offset, with_drawing.ms_origin_offset);
    EXPECT_EQ(kept.ms_mu, LengthUnit::Meter);
    EXPECT_EQ(kept.drawing, with_drawing.drawing);

    Level plain = ground_floor();
    // The call returns the level itself, not a copy, which is why addresses are compared.
    EXPECT_EQ(&plain.update_from_proto(edited), &plain);
    EXPECT_EQ(plain.ms_rect, edited.ms_rect);
    EXPECT_EQ(plain.ms_origin_offset, edited.ms_origin_offset);
    // The unit stays Meter although the prototype says Foot, with or without a drawing. Changing
    // the unit means converting the stored values, which set_length_unit does.
    EXPECT_EQ(plain.ms_mu, LengthUnit::Meter);
}

// Calibration sets the level's rectangle to the extent of the whole drawing in metres, takes over
// the offset, and both returns the result and stores it in the drawing. The elevation is not
// touched.
TEST(Level, CalibrateSpaceTakesTheDrawingsExtent) {
    Level no_drawing = ground_floor();
    auto refused = no_drawing.calibrate_space(calibration_input());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().what(), "No DrawingImage to calibrate.");
    EXPECT_EQ(no_drawing, ground_floor());

    Level l = ground_floor();
    l.drawing = svg_drawing();
    CalibrationInput input = calibration_input();
    input.ms_offset = Vec2{2.0f, 3.0f};
    auto dc = l.calibrate_space(input);
    ASSERT_TRUE(dc.has_value()) << dc.error().what();
    // The extent (-5, -10)-(45, 30) of the worked input, moved by the offset (2, 3).
    EXPECT_EQ(l.ms_rect, (Rect{{-3.0f, -7.0f}, {47.0f, 33.0f}}));
    EXPECT_EQ(l.ms_origin_offset, (Vec2{2.0f, 3.0f}));
    EXPECT_EQ(l.drawing->dc, *dc);
    EXPECT_EQ(l.ms_elevation, 3.5f);

    // A refused calibration leaves the level as it was.
    const Level calibrated = l;
    CalibrationInput zero = calibration_input();
    // 200 pixels measuring 0 m give no usable scale, so the input is refused.
    zero.ms_c_rect_size = Vec2{0.0f, 20.0f};
    EXPECT_FALSE(l.calibrate_space(zero).has_value());
    EXPECT_EQ(l, calibrated);
}

// A unit change converts the elevation, rectangle and offset of the level together with the
// calibration of its drawing, or else changes nothing at all.
TEST(Level, LengthUnitChanges) {
    Level l = Level::new_level("EG", "", LengthUnit::Meter, 3.5f);
    l.drawing = svg_drawing();
    // Calibrating the drawing directly leaves the level's own rectangle at the default 30 x 20 m,
    // so the level and its drawing have different extents to convert.
    ASSERT_TRUE(l.drawing->calibrate(calibration_input()).has_value());
    l.ms_origin_offset = Vec2{0.5f, -0.25f};

    // Meter -> Meter changes nothing.
    const Level meters = l;
    ASSERT_TRUE(l.set_length_unit(LengthUnit::Meter).has_value());
    EXPECT_EQ(l, meters);

    ASSERT_TRUE(l.set_length_unit(LengthUnit::Millimeter).has_value());
    EXPECT_EQ(l.ms_mu, LengthUnit::Millimeter);
    // The expected values are the exact floats the conversion yields: 3.5 m becomes 3499.9998 and
    // 30 m becomes 29999.998, while 20 m comes out as 20000. Reordering the arithmetic can change
    // the last digit and fail these lines.
    EXPECT_EQ(l.ms_elevation, 3499.9998f);
    EXPECT_EQ(l.ms_rect, (Rect{{0.0f, 0.0f}, {29999.998f, 20000.0f}}));
    EXPECT_EQ(l.ms_origin_offset, (Vec2{499.99997f, -249.99998f}));
    EXPECT_EQ(l.drawing->dc->ms_c_mu, LengthUnit::Millimeter);
    // The drawing's extent of (-5, -10)-(45, 30) m, converted along with the level.
    EXPECT_EQ(l.drawing->dc->ms_rect, (Rect{{-5000.0f, -10000.0f}, {44999.996f, 29999.998f}}));

    // Within one unit nothing is converted (15.7 mm -> mm would give 15.700001).
    Level mm = Level::new_level("EG", "", LengthUnit::Millimeter, 15.7f);
    ASSERT_TRUE(mm.set_length_unit(LengthUnit::Millimeter).has_value());
    EXPECT_EQ(mm.ms_elevation, 15.7f);

    // A change that would overflow is refused; nothing changes, the drawing included.
    for (int where = 0; where < 2; ++where) {
        // The first round puts the value that is too large in the level, the second in the
        // drawing's calibration. A kilometre is 1e6 mm, so 1e33 would become 1e39, beyond the
        // largest float of about 3.4e38.
        Level far = Level::new_level("EG", "", LengthUnit::Kilometer, 1.0f);
        far.drawing = svg_drawing();
        ASSERT_TRUE(far.drawing->calibrate(calibration_input()).has_value());
        // The calibration was made in metres. From there 1e33 would become 1e36 mm, which still
        // fits a float, so the unit is set to kilometres to make the second round overflow.
        far.drawing->dc->ms_c_mu = LengthUnit::Kilometer;
        if (where == 0) far.ms_elevation = 1e33f;
        else far.drawing->dc->ms_c_rect_size = Vec2{1e33f, 1.0f};
        const Level before = far;
        auto refused = far.set_length_unit(LengthUnit::Millimeter);
        ASSERT_FALSE(refused.has_value()) << where;
        // In the second round the level's own values convert without trouble, so this would catch
        // a level converted before its drawing was found to overflow.
        EXPECT_EQ(far, before);
    }
    Level far = Level::new_level("EG", "", LengthUnit::Kilometer, 1e33f);
    EXPECT_EQ(far.set_length_unit(LengthUnit::Millimeter).error().what(),
              "Level EG cannot be expressed in Millimeter: a value would not be a finite number");
}

TEST(Level, DrawingTextureIsNamedAfterTheCode) {
    // Stands in for the graphics side: it records the name of each upload and hands out a fixed
    // id, so the test can tell that this id is passed back unchanged.
    struct Uploader final : lib_res::TextureUploader {
        std::vector<std::string> names;
        lib_utils::Result<lib_res::TextureId> upload(std::string_view name, const lib_utils::image::DynamicImage&) override {
            names.emplace_back(name);
            return lib_res::TextureId{7};
        }
        void release(lib_res::TextureId) override {}
        std::uint32_t max_texture_size() const override { return 16384; }
    } uploader;
    Level l = ground_floor();
    auto none = l.drawing_texture(uploader);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().what(), "No DrawingImage to create a texture from.");

    l.drawing = svg_drawing();
    EXPECT_EQ(l.drawing_texture(uploader), lib_res::TextureId{7});
    // One name in the list means one upload: the refused call without a drawing did not reach the
    // uploader.
    EXPECT_EQ(uploader.names, std::vector<std::string>{"EG"});
}

// Labels and hints are text keys, chosen by the kind of option. The prefix "B-" and the offset
// -100 do not appear in them.
TEST(Level, CopyOptionLabels) {
    using T = LevelDestinationMessageTransform;
    EXPECT_EQ(label(LevelDestinationHandling::NoDestinationAction).view(), "level-no-destination-action");
    EXPECT_EQ(hint(LevelDestinationHandling::CloneDestinations).view(), "level-clone-destinations-hint");
    EXPECT_EQ(label(T{T::None{}}).view(), "level-keep-messages");
    EXPECT_EQ(label(T{T::PrefixText{"B-"}}).view(), "level-prefix-messages");
    EXPECT_EQ(hint(T{T::OffsetNumeric{-100}}).view(), "level-offset-messages-hint");
    // By default a copy takes no action on destinations and leaves messages as they are, so both
    // have to be asked for.
    const LevelDestinationCloneOptions defaults;
    EXPECT_EQ(defaults.handling, LevelDestinationHandling::NoDestinationAction);
    EXPECT_TRUE(defaults.message_transform.is<T::None>());
}

// Reading accepts more than writing produces: a missing drawing, whole numbers for floats, an
// unknown member such as "extra", and arrays in place of objects.
TEST(LevelStoredForm, RoundTripsAndErrors) {
    auto l = json::from_text<Level>(kLevelText);
    ASSERT_TRUE(l.has_value()) << l.error().text();
    EXPECT_EQ(*l, ground_floor());
    // Compared as text, so member order, the explicit null for no drawing and the ".0" on whole
    // floats are all fixed.
    EXPECT_EQ(json_text::write(*l), kLevelText);

    // A missing "drawing" is none; the array form of the seven values.
    EXPECT_EQ(json::from_text<Level>(
                  R"({"code":"EG","description":"Ground floor","ms_mu":"Meter","ms_rect":{"min":{"x":0,"y":0},)"
                  R"("max":{"x":30,"y":20}},"ms_origin_offset":{"x":0,"y":0},"ms_elevation":3.5,"extra":[1]})"),
              ground_floor());
    // In the array form the position decides the meaning, so the missing drawing has to be written
    // as null. Leaving values out is an error, as the four-element array further down shows.
    EXPECT_EQ(json::from_text<Level>(R"(["EG","Ground floor",null,"Meter",[[0,0],[30,20]],[0,0],3.5])"), ground_floor());

    // With a drawing.
    const std::string with_drawing = std::string(kLevelText).replace(
        kLevelText.find("null"), 4, "{\"image\":{\"Svg\":" + std::string(fixtures::kStoredSvg) + "},\"dc\":null}");
    auto drawn = json::from_text<Level>(with_drawing);
    ASSERT_TRUE(drawn.has_value()) << drawn.error().text();
    Level expected = ground_floor();
    expected.drawing = svg_drawing();
    EXPECT_EQ(*drawn, expected);
    // With a drawing, the written text is read back and compared as a value, not character by
    // character.
    auto again = json::from_text<Level>(json_text::write(*drawn));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, expected);

    using json_text::read_error;
    // Other members are missing too, but the first one in declaration order is reported. In the
    // next case the repeated code is reported ahead of the missing members.
    EXPECT_EQ(read_error<Level>(R"({"description":"","ms_mu":"Meter"})"), "missing field `code`");
    EXPECT_EQ(read_error<Level>(R"({"code":"A","code":"B"})"), "duplicate field `code`");
    EXPECT_EQ(read_error<Level>(R"(["EG","",null,"Meter"])"), "invalid length 4, expected struct Level with 7 elements");
    EXPECT_EQ(read_error<Level>("true"), "invalid type: boolean `true`, expected struct Level");
    EXPECT_EQ(read_error<Level>(std::string(kLevelText).replace(kLevelText.find("\"Meter\""), 7, "\"Metre\"")),
              "unknown variant `Metre`, expected one of `Millimeter`, `Centimeter`, `Meter`, `Kilometer`, `Inch`, "
              "`Foot`, `Yard`, `Mile`");
}

// The collection is stored as an object from key to level, and the keys in the text are kept on
// reading rather than made anew.
TEST(LevelsStoredForm, CurrentForm) {
    const std::string text = "{\"2e1f0c5a-6b7d-4e8f-9a0b-1c2d3e4f5a6b\":" + std::string(kLevelText) + "}";
    auto levels = json::from_text<Levels>(text);
    ASSERT_TRUE(levels.has_value()) << levels.error().text();
    ASSERT_EQ(levels->size(), 1u);
    const LevelKey key = *LevelKey::from_str("2e1f0c5a-6b7d-4e8f-9a0b-1c2d3e4f5a6b");
    EXPECT_EQ(*levels->find(key), ground_floor());
    EXPECT_EQ(json_text::write(*levels), text);

    // Keys in other UUID text forms are written back hyphenated in lower case.
    auto upper = json::from_text<Levels>("{\"{2E1F0C5A-6B7D-4E8F-9A0B-1C2D3E4F5A6B}\":" + std::string(kLevelText) + "}");
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(json_text::write(*upper), text);

    // Several levels: any member order; they read back the same.
    Levels many;
    ASSERT_TRUE(many.insert_level(ground_floor()).has_value());
    ASSERT_TRUE(many.insert_level(level("OG", 7.0f)).has_value());
    ASSERT_TRUE(many.insert_level(level("UG", -3.0f)).has_value());
    // The keys are random, so the order of the members in the text is not known and the
    // collections are compared as values.
    EXPECT_EQ(json::from_text<Levels>(json_text::write(many)), many);
    EXPECT_EQ(json_text::write(Levels{}), "{}");
    EXPECT_EQ(json::from_text<Levels>("{}"), Levels{});
}

// In the old form the position in the array is the slot number, and each slot has a version and
// perhaps a level. Slot number and version together give the key, so references stored in the old
// form still find their level.
TEST(LevelsStoredForm, LegacySlotArray) {
    const std::string a(kLevelText);
    std::string b(kLevelText);
    b.replace(b.find("\"EG\""), 4, "\"OG\"");
    // Slot 0 holds a level and is dropped; slot 2 is vacant; slot 3 in the array form.
    const std::string text = "[{\"value\":" + a + ",\"version\":0},{\"value\":" + a + ",\"version\":4},"
                             "{\"value\":null,\"version\":7},[" + b + ",2]]";
    auto levels = json::from_text<Levels>(text);
    ASSERT_TRUE(levels.has_value()) << levels.error().text();
    // Of four slots two remain: slot 0 is dropped although it holds a level, and slot 2 has none.
    ASSERT_EQ(levels->size(), 2u);
    // The last twelve digits are the version followed by the slot number: 0004 and 00000001 for
    // slot 1 at version 4, and below 0002 and 00000003 for slot 3 at version 2.
    const LevelKey first(*lib_utils::Uuid::parse("4c564c4b-0000-4001-8000-000400000001"));
    const LevelKey third(*lib_utils::Uuid::parse("4c564c4b-0000-4001-8000-000200000003"));
    ASSERT_NE(levels->find(first), nullptr);
    ASSERT_NE(levels->find(third), nullptr);
    EXPECT_EQ(levels->find(first)->code, "EG");
    EXPECT_EQ(levels->find(third)->code, "OG");
    // The key a legacy reference {idx: 3, version: 2} reads as.
    EXPECT_EQ(third.uuid(), lib_model::legacy_keys::uuid_from_legacy(lib_model::legacy_keys::kLevelTag, 3, 2));

    // Written in the current form only.
    const std::string written = json_text::write(*levels);
    // Both keys share this beginning, so the check holds whichever level is written first.
    EXPECT_TRUE(written.starts_with("{\"4c564c4b-0000-4001-8000-000")) << written;
    EXPECT_EQ(json::from_text<Levels>(written), *levels);

    // Slot 0 is dropped whatever its version, and a collection left empty by that is not an error.
    EXPECT_EQ(json::from_text<Levels>("[{\"value\":" + a + ",\"version\":1}]")->size(), 0u);

}

// A collection that does not read reports what is wrong in it: an object the current
// form's error, an array the legacy form's; a value of neither shape the untagged
// mismatch.
TEST(LevelsStoredForm, RefusedForms) {
    const std::string a(kLevelText);
    std::string code_twice = a;
    // Position 1 is just behind the opening brace, so this puts a second code in front of the
    // original one.
    code_twice.insert(1, R"("code":"OG",)");
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{\"not-a-key\":" + a + "}",
         "data did not match any variant of untagged enum Repr"},  // the key's own reader: UUID or legacy
        {R"({"2e1f0c5a-6b7d-4e8f-9a0b-1c2d3e4f5a6b":{"code":"EG"}})", "missing field `description`"},
        {R"({"2e1f0c5a-6b7d-4e8f-9a0b-1c2d3e4f5a6b":)" + code_twice + "}", "duplicate field `code`"},
        {"[{\"value\":" + a + "}]", "missing field `version`"},  // a slot without version
        {"\"levels\"", "data did not match any variant of untagged enum LevelsRepr"},
        {"7", "data did not match any variant of untagged enum LevelsRepr"},
    };
    // An error inside a level comes through with its own wording, such as the missing description,
    // so the whole text is compared.
    for (const Case& c : cases) EXPECT_EQ(json_text::read_error<Levels>(c.text), c.error) << c.text;
}

}  // namespace levels_test
