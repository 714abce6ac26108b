/*
 * GoogleTest cases that pin how a sign type is built, normalised, named, compared and stored as
 * JSON. Types come from create or from JSON text, and both routes are expected to apply the same
 * rules: a fingerpost becomes a Direction type with a generated ring of faces, and message
 * capacities are raised to usable values. Reading also accepts older field layouts and fills gaps
 * with defaults, while writing gives a single canonical form. The constant for type D01 ties the
 * two routes together, being compared with what create writes and with what the reader returns.
 */
#include "lib_model/sign/sign_type.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace sign_type_test {

namespace json = lib_utils::json;
using namespace lib_model::sign::sign_type;
using lib_geometry::Color32;
using lib_geometry::Vec2;
using json_text::read_error;
using json_text::write;

namespace {

// The directions a Direction type's face accepts when none are given.
const std::set<Direction> kFlr{Direction::Forward, Direction::Left, Direction::Right};

// A failed read is recorded with its error text and a default type is returned, so the test goes
// on without touching a missing value. Later failures in the same test may merely follow from that
// first one.
SignType read_type(std::string_view text) {
    auto type = json::from_text<SignType>(text);
    EXPECT_TRUE(type) << (type ? "" : type.error().text());
    return type ? *type : SignType{};
}

// The stored form of a Direction type D01 with one default face and nothing else set.
constexpr const char* kD01 =
    R"({"code":"D01","category":"Direction","color":[200,90,90,255],"short_description":null,)"
    R"("long_description":null,"mounting":"Wall","props":{"Data":{"Boolean":false},)"
    R"("Dimensions":{"DimensionWHD":[0.0,0.0,0.0]},"Drawing reference":{"String":""},"Power":{"Boolean":false}},)"
    R"("faceConfiguration":"SingleSided","faces":[{"face_name":"A","acceptable_directions":["Forward","Left","Right"],)"
    R"("rot_relative":0.0,"offset":{"x":0.0,"y":0.0},"message_capacity":{"initial":255,"step":0,"max":255}}],)"
    R"("fingerpost_config":null,"navigation_sub_category":null})";

}  // namespace

TEST(SignType, NewDirectionTypeDefaults) {
    const SignType type = SignType::create(SignCategory::Direction, "D", 1);
    // The number is padded to two digits, so 1 becomes 01.
    EXPECT_EQ(type.code, "D01");
    EXPECT_EQ(type.type_code(), "D01");
    EXPECT_EQ(type.category, SignCategory::Direction);
    EXPECT_EQ(type.color, (Color32{200, 90, 90, 255}));
    // The flag marks a default colour that the reader had to fill in; a freshly created type does
    // not carry it.
    EXPECT_FALSE(type.color_needs_initialization);
    EXPECT_EQ(type.mounting, MountingMode::Wall);
    EXPECT_EQ(type.short_description, std::nullopt);
    EXPECT_EQ(type.long_description, std::nullopt);
    EXPECT_EQ(type.navigation_sub_category, std::nullopt);
    EXPECT_EQ(type.fingerpost_config, std::nullopt);
    EXPECT_EQ(type.face_configuration, FaceConfiguration::SingleSided);
    ASSERT_EQ(type.faces.size(), 1u);
    EXPECT_EQ(type.faces[0], (SignTypeFace{"A", kFlr, 0.0f, Vec2{0.0f, 0.0f}, FaceMessageCapacity{255, 0, 255}}));
    EXPECT_EQ(type.props, SignType::default_props());
    // The count is asserted before the lookups below, which dereference their results.
    ASSERT_EQ(type.props.props.size(), 4u);
    EXPECT_EQ(*type.props.get("Dimensions"), lib_model::dyn_property::DynamicValue(
                                                 lib_model::dyn_property::DimensionWHD{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(*type.props.get("Drawing reference"),
              lib_model::dyn_property::DynamicValue(lib_model::dyn_property::String{""}));
    // Comparing the whole text pins the order of the fields, the explicit nulls and the way floats
    // are printed, such as 0.0.
    EXPECT_EQ(write(type), kD01);
}

TEST(SignType, NewCodesCategoriesAndOptions) {
    struct Case {
        const char* prefix;
        std::uint16_t number;
        const char* code;
    };
    const Case cases[] = {{"", 0, ""}, {"I", 0, "I00"}, {"D", 123, "D123"}, {"", 7, "07"}, {"LOBBY-", 65535, "LOBBY-65535"}};
    for (const Case& c : cases) EXPECT_EQ(SignType::create(SignCategory::Identification, c.prefix, c.number).code, c.code);

    const SignType nav = SignType::create(SignCategory::Navigation, "N", 1);
    // Navigation types start with the Directory sub-category, and their face accepts no
    // directions, unlike that of a Direction type.
    EXPECT_EQ(nav.navigation_sub_category, NavigationSubCategory::Directory);
    EXPECT_EQ(nav.color, (Color32{179, 0, 190, 255}));
    EXPECT_TRUE(nav.faces[0].acceptable_directions.empty());
    const SignType id = SignType::create(SignCategory::Identification, "I", 1);
    EXPECT_EQ(id.navigation_sub_category, std::nullopt);
    EXPECT_EQ(id.color, (Color32{26, 61, 207, 255}));

    // A fingerpost is a Direction type, whatever category it was asked for.
    const SignType post = SignType::create(SignCategory::Navigation, "F", 1, {.face_configuration = FaceConfiguration::FingerPost});
    EXPECT_EQ(post.category, SignCategory::Direction);
    // The colour follows the category the type ends up with, so this is the Direction colour and
    // not the Navigation one requested.
    EXPECT_EQ(post.color, (Color32{200, 90, 90, 255}));
    EXPECT_EQ(post.fingerpost_config, FingerpostConfig{});
    EXPECT_EQ(post.faces.size(), 72u);
    EXPECT_EQ(post.navigation_sub_category, std::nullopt);

    // Given faces are kept (capacities normalised), given properties and mounting used.
    lib_model::dyn_property::DynamicProperties props;
    ASSERT_TRUE(props.add_property("Lit", lib_model::dyn_property::Boolean{true}));
    // Three faces are one more than the double-sided layout has by itself, so keeping all three
    // shows that supplied faces are not trimmed to the configuration.
    std::vector<SignTypeFace> faces(3);
    faces[1].message_capacity = FaceMessageCapacity{0, 4, 0};
    const SignType custom = SignType::create(SignCategory::Direction, "X", 2,
                                             {.face_configuration = FaceConfiguration::DoubleSidedFlat,
                                              .faces = faces,
                                              .mounting = MountingMode::Overhead,
                                              .long_description = "long",
                                              .props = props});
    ASSERT_EQ(custom.faces.size(), 3u);
    EXPECT_EQ(custom.faces[0].message_capacity, (FaceMessageCapacity{255, 0, 255}));
    // The initial value is raised to at least 1 and the maximum to at least the initial value, so
    // {0, 4, 0} becomes {1, 4, 1}. The step is left alone.
    EXPECT_EQ(custom.faces[1].message_capacity, (FaceMessageCapacity{1, 4, 1}));
    // Supplied properties replace the default set instead of being merged with it.
    EXPECT_EQ(custom.props, props);
    EXPECT_EQ(custom.mounting, MountingMode::Overhead);
    EXPECT_EQ(custom.long_description, "long");
}

TEST(SignType, FaceLayouts) {
    const auto double_sided = SignType::faces_for_configuration(FaceConfiguration::DoubleSidedFlat, kFlr, std::nullopt);
    ASSERT_EQ(double_sided.size(), 2u);
    // The back face is turned by half a circle; rotations are in radians.
    EXPECT_EQ(double_sided[1], (SignTypeFace{"B", kFlr, 3.1415927f, Vec2{0.0f, 0.0f}, FaceMessageCapacity{}}));

    const auto multi = SignType::faces_for_configuration(FaceConfiguration::MultiSided, {}, std::nullopt);
    ASSERT_EQ(multi.size(), 4u);
    // The four faces sit around a box, 1.8 out along x and 1.6 along y, each turned a quarter
    // circle from the next. The exact float values matter, since the comparison has no tolerance.
    const SignTypeFace expected[] = {
        {"A", {}, 0.0f, Vec2{-1.8f, 0.0f}, FaceMessageCapacity{}},
        {"B", {}, -1.5707964f, Vec2{0.0f, 1.6f}, FaceMessageCapacity{}},
        {"C", {}, 3.1415927f, Vec2{1.8f, 0.0f}, FaceMessageCapacity{}},
        {"D", {}, 1.5707964f, Vec2{0.0f, -1.6f}, FaceMessageCapacity{}},
    };
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(multi[i], expected[i]) << i;

    // Fingerposts take the normalised configuration and ignore the directions.
    const auto ring = SignType::faces_for_configuration(FaceConfiguration::FingerPost, kFlr, FingerpostConfig{360, 100, 9, 1, 1});
    // The tolerance of 100 degrees is lowered to 90, and a full circle in steps of 90 gives four
    // faces.
    ASSERT_EQ(ring.size(), 4u);
    // The directions passed in are ignored: each ring face points one way, so it accepts Forward
    // alone.
    EXPECT_EQ(ring[0].acceptable_directions, std::set<Direction>{Direction::Forward});
    EXPECT_EQ(SignType::faces_for_configuration(FaceConfiguration::FingerPost, kFlr, std::nullopt).size(), 72u);
}

TEST(SignType, Normalisation) {
    FaceMessageCapacity capacity{0, 2, 0};
    capacity.normalize();
    EXPECT_EQ(capacity, (FaceMessageCapacity{1, 2, 1}));
    // When the maximum lies below the initial value, the maximum is raised; the initial value is
    // not lowered.
    capacity = {10, 0, 5};
    capacity.normalize();
    EXPECT_EQ(capacity, (FaceMessageCapacity{10, 0, 10}));

    SignType type = SignType::create(SignCategory::Direction, "D", 1, {.face_configuration = FaceConfiguration::FingerPost});
    // Changing the field alone leaves the type inconsistent, still holding a fingerpost
    // configuration. Normalising has to follow, and it drops that configuration and fills the
    // empty face list for the new layout.
    type.face_configuration = FaceConfiguration::MultiSided;
    type.faces.clear();
    type.normalize_for_face_configuration();
    EXPECT_EQ(type.fingerpost_config, std::nullopt);
    ASSERT_EQ(type.faces.size(), 4u);
    EXPECT_EQ(type.faces[2].acceptable_directions, kFlr);

    type.face_configuration = FaceConfiguration::FingerPost;
    type.category = SignCategory::Identification;
    // All zeros is below the lower limits, so each field rises to its minimum. The smallest
    // tolerance is 2 degrees, which makes the ring 360 / 2 = 180 faces.
    type.fingerpost_config = FingerpostConfig{0, 0, 0, 0, 0};
    type.normalize_for_face_configuration();
    EXPECT_EQ(type.category, SignCategory::Direction);
    EXPECT_EQ(type.fingerpost_config, (FingerpostConfig{15, 2, 1, 1, 1}));
    EXPECT_EQ(type.faces.size(), 180u);
    // Ring faces carry no capacity of their own, unlike faces of the other configurations, where a
    // default is filled in.
    for (const auto& face : type.faces) EXPECT_EQ(face.message_capacity, std::nullopt);

    // Normalising a normalised type changes nothing.
    const SignType normalised = type;
    // Reading normalises as well, so a second pass that changed anything would make a type drift
    // with every save and load.
    type.normalize_for_face_configuration();
    EXPECT_EQ(type, normalised);
}

TEST(SignType, FaceNamesSuffixesAndShortNames) {
    struct Name {
        std::uint64_t index;
        const char* name;
    };
    // Names count like spreadsheet columns, without a zero digit: 26 one-letter names end at index
    // 25, and 676 two-letter names end at 701, so 702 is AAA. The largest 64-bit index is included
    // because adding one to it would wrap round to zero.
    const Name names[] = {{0, "A"},   {1, "B"},   {25, "Z"},  {26, "AA"},  {27, "AB"},
                          {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
                          {std::numeric_limits<std::uint64_t>::max(), "GKGWBYLWRXTLPP"}};
    for (const Name& n : names) EXPECT_EQ(SignType::default_face_name_for_idx(n.index), n.name) << n.index;

    SignType type = SignType::create(SignCategory::Direction, "D", 1, {.face_configuration = FaceConfiguration::DoubleSidedFlat});
    // Names are trimmed, including the no-break space. One that is blank after trimming falls back
    // to the letter for its index.
    type.faces[0].face_name = "  ";
    type.faces[1].face_name = "\u00a0North\t";
    EXPECT_EQ(type.face_suffix(0), "A");
    EXPECT_EQ(type.face_suffix(1), "North");
    // Index 5 lies beyond the two faces, and the letter is still derived from the index without
    // touching the list.
    EXPECT_EQ(type.face_suffix(5), "F");
    type.face_configuration = FaceConfiguration::SingleSided;
    // A single-sided type has no suffix at all, even though the face list still holds North at
    // index 1.
    EXPECT_EQ(type.face_suffix(1), "");
    EXPECT_EQ(type.face_suffix(0), "");

    // The short description follows the code, or the category's name when there is none.
    EXPECT_EQ(type.name_short(), "D01 - Direction");
    type.short_description = "Lobby";
    EXPECT_EQ(type.name_short(), "D01 - Lobby");
    EXPECT_EQ(SignType::create(SignCategory::Navigation, "N", 3).name_short(), "N03 - Navigation");
}

TEST(SignType, EqualityCoversEveryField) {
    const SignType base = SignType::create(SignCategory::Direction, "D", 1);
    SignType other = base;
    EXPECT_EQ(other, base);
    other.color_needs_initialization = true;
    EXPECT_NE(other, base);
    other = base;
    other.faces[0].rot_relative = std::numeric_limits<float>::quiet_NaN();
    // Floats compare by value, so a face holding NaN makes the type unequal even to itself. Code
    // that detects changes by comparison would see such a type as changed each time.
    EXPECT_NE(other, other);
    other = base;
    other.faces[0].offset.x = -0.0f;  // IEEE: -0 equals 0
    EXPECT_EQ(other, base);
    // An empty description is distinct from an absent one.
    other.short_description = "";
    EXPECT_NE(other, base);
}

TEST(SignTypeStored, CurrentFormRoundTrips) {
    // The stored text differs from the canonical form in two places: the directions are out of
    // order, and the second face has a null capacity.
    const char* text =
        R"({"code":"M1","category":"Navigation","color":[1,2,3,4],"short_description":"Box",)"
        R"("long_description":"Four sides","mounting":"Freestanding","props":{"Lit":{"Boolean":true}},)"
        R"("faceConfiguration":"MultiSided","faces":[{"face_name":"N","acceptable_directions":["Left","Forward"],)"
        R"("rot_relative":0.5,"offset":{"x":-1.8,"y":0.0},"message_capacity":{"initial":3,"step":1,"max":6}},)"
        R"({"face_name":"","acceptable_directions":[],"rot_relative":-1.5707964,"offset":{"x":0.0,"y":1.6},)"
        R"("message_capacity":null}],"fingerpost_config":null,"navigation_sub_category":"Lift"})";
    const SignType type = read_type(text);
    EXPECT_EQ(type.code, "M1");
    EXPECT_EQ(type.color, (Color32{1, 2, 3, 4}));
    EXPECT_FALSE(type.color_needs_initialization);
    EXPECT_EQ(type.navigation_sub_category, NavigationSubCategory::Lift);
    ASSERT_EQ(type.faces.size(), 2u);
    // The directions are held as a set, so the stored order is lost on reading and a repeated
    // direction could not be kept.
    EXPECT_EQ(type.faces[0].acceptable_directions, (std::set<Direction>{Direction::Forward, Direction::Left}));
    EXPECT_EQ(type.faces[1].rot_relative, -1.5707964f);
    EXPECT_EQ(type.faces[1].message_capacity, FaceMessageCapacity{});
    // Written back canonically: directions in variant order, the default capacity filled in.
    const std::string canonical =
        R"({"code":"M1","category":"Navigation","color":[1,2,3,4],"short_description":"Box",)"
        R"("long_description":"Four sides","mounting":"Freestanding","props":{"Lit":{"Boolean":true}},)"
        R"("faceConfiguration":"MultiSided","faces":[{"face_name":"N","acceptable_directions":["Forward","Left"],)"
        R"("rot_relative":0.5,"offset":{"x":-1.8,"y":0.0},"message_capacity":{"initial":3,"step":1,"max":6}},)"
        R"({"face_name":"","acceptable_directions":[],"rot_relative":-1.5707964,"offset":{"x":0.0,"y":1.6},)"
        R"("message_capacity":{"initial":255,"step":0,"max":255}}],"fingerpost_config":null,"navigation_sub_category":"Lift"})";
    EXPECT_EQ(write(type), canonical);
    // Reading the canonical text gives the same type again, so saving a loaded file settles after
    // one pass.
    EXPECT_EQ(read_type(canonical), type);
    // This closes the loop with the creation test, which expects create to write exactly this
    // text.
    EXPECT_EQ(read_type(kD01), SignType::create(SignCategory::Direction, "D", 1));
}

TEST(SignTypeStored, FingerpostForm) {
    // Stored ring faces are replaced by the ring of the (normalised) configuration.
    const SignType type = read_type(
        R"({"code":"F1","category":"Navigation","mounting":"Floor","faceConfiguration":"FingerPost",)"
        R"("faces":[{"face_name":"x","acceptable_directions":[],"rot_relative":0,"offset":[0,0]}],)"
        R"("fingerpost_config":{"same_direction_tolerance_deg":100,"num_dir_max":9},"navigation_sub_category":"Map"})");
    // The stored category is overruled by the configuration, and the sub-category goes with it,
    // since a Direction type keeps none.
    EXPECT_EQ(type.category, SignCategory::Direction);
    EXPECT_EQ(type.color, (Color32{200, 90, 90, 255}));
    EXPECT_TRUE(type.color_needs_initialization);
    EXPECT_EQ(type.navigation_sub_category, std::nullopt);
    // The tolerance of 100 is limited to 90, and at most 360 / 90 = 4 directions fit, so 9 becomes
    // 4. The three fields absent from the text are filled in.
    EXPECT_EQ(type.fingerpost_config, (FingerpostConfig{360, 90, 4, 12, 3}));
    ASSERT_EQ(type.faces.size(), 4u);
    // Ring faces are named by their angle: the fourth face in steps of 90 degrees stands at 270.
    EXPECT_EQ(type.faces[3].face_name, "270\u00b0");
    const std::string written = write(type);
    EXPECT_NE(written.find(R"("fingerpost_config":{"sensitivity_deg":360,"same_direction_tolerance_deg":90,)"
                           R"("num_dir_max":4,"max_msg_per_sign":12,"max_msg_per_dir":3})"),
              std::string::npos);
    EXPECT_NE(written.find(R"({"face_name":"90°","acceptable_directions":["Forward"],"rot_relative":1.5707964,)"),
              std::string::npos);
    // The flag is not stored. Once the default colour has been written, the reader finds a colour
    // and leaves the flag unset, so this one field is adjusted before comparing.
    SignType coloured = type;
    coloured.color_needs_initialization = false;  // the colour is stored now
    EXPECT_EQ(read_type(written), coloured);

    // An empty configuration object is valid, and every field takes its default.
    const SignType defaults = read_type(
        R"({"code":"F2","category":"Direction","mounting":"Floor","faceConfiguration":"FingerPost","fingerpost_config":{}})");
    EXPECT_EQ(defaults.fingerpost_config, FingerpostConfig{});
    EXPECT_EQ(defaults.faces.size(), 72u);
    // A configuration stored on another kind of type is dropped.
    EXPECT_EQ(read_type(R"({"code":"S","category":"Direction","mounting":"Wall","fingerpost_config":{}})").fingerpost_config,
              std::nullopt);
}

TEST(SignTypeStored, LegacyForms) {
    // prefix + type_no in place of code: no leading zeros; a code wins.
    EXPECT_EQ(read_type(R"({"prefix":"D","type_no":5,"category":"Direction","mounting":"Wall"})").code, "D5");
    // The legacy pair is ignored when a code is present.
    EXPECT_EQ(read_type(R"({"code":"X1","prefix":"D","type_no":5,"category":"Direction","mounting":"Wall"})").code, "X1");
    // A null code counts as missing, so the legacy pair is used. The number is not padded here,
    // giving D0 where create would give D00.
    EXPECT_EQ(read_type(R"({"code":null,"prefix":"D","type_no":0,"category":"Direction","mounting":"Wall"})").code, "D0");

    // No colour: the category default, marked for the user's colour; written as is.
    const SignType uncoloured = read_type(R"({"code":"I1","category":"Identification","mounting":"Door","color":null})");
    EXPECT_TRUE(uncoloured.color_needs_initialization);
    EXPECT_EQ(uncoloured.color, (Color32{26, 61, 207, 255}));
    EXPECT_NE(write(uncoloured).find(R"("color":[26,61,207,255])"), std::string::npos);
    // Saving turns the filled-in colour into an ordinary one, so the marker does not survive a
    // round trip.
    EXPECT_FALSE(read_type(write(uncoloured)).color_needs_initialization);

    // The type-wide direction set builds the faces of the configuration.
    const SignType old_faces = read_type(
        R"({"code":"D2","category":"Direction","mounting":"Wall","faceConfiguration":"DoubleSidedFlat",)"
        R"("acceptable_directions":["Backward","UpLeft"]})");
    // The old form held one direction set for the whole type. The faces are generated from the
    // configuration, and each receives that set.
    ASSERT_EQ(old_faces.faces.size(), 2u);
    EXPECT_EQ(old_faces.faces[1].acceptable_directions, (std::set<Direction>{Direction::UpLeft, Direction::Backward}));
    EXPECT_EQ(old_faces.faces[1].rot_relative, 3.1415927f);
    // An empty or missing set gives a Direction type Forward, Left and Right ...
    EXPECT_EQ(read_type(R"({"code":"D3","category":"Direction","mounting":"Wall","acceptable_directions":[]})")
                  .faces[0].acceptable_directions,
              kFlr);
    // ... and other categories nothing; stored faces make the set irrelevant.
    EXPECT_TRUE(read_type(R"({"code":"I3","category":"Identification","mounting":"Wall"})").faces[0].acceptable_directions.empty());
    // The face keeps Right, so the type-wide Left is neither used nor merged in.
    EXPECT_EQ(read_type(R"({"code":"D4","category":"Direction","mounting":"Wall","acceptable_directions":["Left"],)"
                        R"("faces":[{"face_name":"A","acceptable_directions":["Right"],"rot_relative":0,"offset":{"x":0,"y":0}}]})")
                  .faces[0].acceptable_directions,
              std::set<Direction>{Direction::Right});

    // Only Navigation types keep a sub-category; they get Directory when it is missing.
    EXPECT_EQ(read_type(R"({"code":"I","category":"Identification","mounting":"Wall","navigation_sub_category":"Lift"})")
                  .navigation_sub_category,
              std::nullopt);
    EXPECT_EQ(read_type(R"({"code":"N","category":"Navigation","mounting":"Wall"})").navigation_sub_category,
              NavigationSubCategory::Directory);

    // Missing props: the default set; the snake-case configuration key is not recognised.
    const SignType plain = read_type(R"({"code":"S","category":"Direction","mounting":"Wall","face_configuration":"MultiSided"})");
    EXPECT_EQ(plain.props, SignType::default_props());
    // The unknown key is skipped without an error, so the configuration falls back to its default
    // rather than becoming MultiSided.
    EXPECT_EQ(plain.face_configuration, FaceConfiguration::SingleSided);
}

TEST(SignTypeStored, FacesAndCapacitiesAreNormalised) {
    // The three faces cover a capacity that is too small, one that is absent and one that is
    // partly given.
    const SignType type = read_type(
        R"({"code":"S","category":"Identification","mounting":"Wall","faces":[)"
        R"({"face_name":"A","acceptable_directions":[],"rot_relative":0,"offset":{"x":0,"y":0},"message_capacity":{"initial":0,"step":2,"max":0}},)"
        R"({"face_name":"B","acceptable_directions":[],"rot_relative":0,"offset":{"x":0,"y":0}},)"
        R"({"face_name":"C","acceptable_directions":[],"rot_relative":0,"offset":{"x":0,"y":0},"message_capacity":{"step":7}}]})");
    ASSERT_EQ(type.faces.size(), 3u);  // a SingleSided type keeps all its stored faces
    EXPECT_EQ(type.faces[0].message_capacity, (FaceMessageCapacity{1, 2, 1}));
    EXPECT_EQ(type.faces[1].message_capacity, (FaceMessageCapacity{255, 0, 255}));
    // The missing initial and maximum are filled with 255 before limits are applied, and the given
    // step stays.
    EXPECT_EQ(type.faces[2].message_capacity, (FaceMessageCapacity{255, 7, 255}));

    // An empty face list is treated like a missing one and gets the default face.
    const SignType empty = read_type(R"({"code":"S","category":"Identification","mounting":"Wall","faces":[]})");
    ASSERT_EQ(empty.faces.size(), 1u);
    EXPECT_EQ(empty.faces[0].face_name, "A");
}

TEST(SignTypeStored, FaceCountIsLimitedByTheFaceIndex) {
    // Builds a single-sided type whose faces hold just the required fields, so the number of faces
    // is the one thing that varies.
    const auto with_faces = [](std::size_t count) {
        std::string text = R"({"code":"S","category":"Identification","mounting":"Wall","faces":[)";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += ',';
            text += R"({"face_name":"","acceptable_directions":[],"rot_relative":0,"offset":{"x":0,"y":0}})";
        }
        return text + "]}";
    };
    // 256 faces use the indices 0 to 255, which just fit in 8 bits; a 257th would need index 256.
    auto most = json::from_text<SignType>(with_faces(256));
    ASSERT_TRUE(most);
    EXPECT_EQ(most->faces.size(), 256u);
    EXPECT_EQ(most->face_suffix(255), "");
    EXPECT_EQ(read_error<SignType>(with_faces(257)),
              "a sign type may have at most 256 faces (a face index is 8 bits wide), found 257");
    // A fingerpost's stored faces are replaced, so their number does not matter.
    std::string post = with_faces(300);
    // Position 1 is right after the opening brace, so the field becomes the first one in the
    // object.
    post.insert(1, R"("faceConfiguration":"FingerPost",)");
    // This is what the helper returns for text that reads without an error.
    EXPECT_EQ(read_error<SignType>(post), "(read)");
}

TEST(SignTypeStored, Errors) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A legacy code needs both prefix and number, so either one alone counts as no code. Variant
    // names are matched with exact case. The number 70000 exceeds 65535 and is refused even though
    // a code is present and would win, so unused legacy fields must still be well formed.
    const Case cases[] = {
        {R"({"code":"S","mounting":"Wall"})", "missing field `category`"},
        {R"({"code":"S","category":"Direction"})", "missing field `mounting`"},
        {R"({"category":"Direction","mounting":"Wall"})", "missing complete sign type code or legacy prefix/number"},
        {R"({"prefix":"D","category":"Direction","mounting":"Wall"})",
         "missing complete sign type code or legacy prefix/number"},
        {R"({"type_no":3,"category":"Direction","mounting":"Wall"})",
         "missing complete sign type code or legacy prefix/number"},
        {R"({"code":"S","code":"T","category":"Direction","mounting":"Wall"})", "duplicate field `code`"},
        {R"({"code":"S","category":"Direction","mounting":"Wall","faceConfiguration":"singleSided"})",
         "unknown variant `singleSided`, expected one of `SingleSided`, `DoubleSidedFlat`, `MultiSided`, `FingerPost`"},
        {R"({"code":"S","category":"Direction","mounting":"Wall","type_no":70000})",
         "invalid value: integer `70000`, expected u16"},
        {"5", "invalid type: integer `5`, expected struct SignTypeRepr"},
        {R"({"code":"S","category":"Direction","mounting":"Wall","faces":[1]})",
         "invalid type: integer `1`, expected struct SignTypeFace"},
        {R"({"code":"S","category":"Direction","mounting":"Wall","faces":[{"face_name":"A","acceptable_directions":[],"offset":{"x":0,"y":0}}]})",
         "missing field `rot_relative`"},
        {R"({"code":"S","category":"Direction","mounting":"Wall","faces":[{"face_name":"A","acceptable_directions":[],"rot_relative":0,"offset":{"x":0,"y":0},"message_capacity":"x"}]})",
         "invalid type: string \"x\", expected struct FaceMessageCapacity"},
        {R"({"code":"S","category":"Direction","mounting":"Wall","faces":[{"face_name":"A","acceptable_directions":[],"rot_relative":0,"offset":{"x":0,"y":0},"face_name":"B"}]})",
         "duplicate field `face_name`"},
    };
    // The error texts are compared in full, so a change of wording in the reader shows up here.
    for (const Case& c : cases) EXPECT_EQ(read_error<SignType>(c.text), c.error) << c.text;
    // The reader's position comes with the text.
    auto r = json::from_text<SignType>("{\n\"category\":\"Direction\",\"mounting\":\"Wall\"}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "missing complete sign type code or legacy prefix/number at line 1 column 1");
}

}  // namespace sign_type_test
