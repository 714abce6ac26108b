/*
 * Checks the named property store and its variant value type: adding, setting and looking up
 * entries, converting values, rendering them as text, and reading and writing them as JSON. Most
 * tests start from literal values and compare complete texts or messages, so wording is pinned
 * along with behaviour. The helper defaults() supplies the four-entry store that the add/set test
 * modifies and the storage test writes out. The write and read_error helpers turn the outcome,
 * failures included, into a string that can be compared directly.
 */
#include "lib_model/sign/sign_type/dyn_property.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace dyn_property_test {

namespace json = lib_utils::json;
using namespace lib_model::dyn_property;
using json_text::read_error;
using json_text::write;

namespace {
// Power is added first, yet the stored form in StoredForms lists it last, so this insertion order
// also shows that writing sorts by name. The EXPECT checks report a refused add without ending the
// calling test.
DynamicProperties defaults() {
    DynamicProperties props;
    EXPECT_TRUE(props.add_property("Power", Boolean{false}));
    EXPECT_TRUE(props.add_property("Data", Boolean{false}));
    EXPECT_TRUE(props.add_property("Dimensions", DimensionWHD{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(props.add_property("Drawing reference", String{""}));
    return props;
}
}  // namespace

TEST(DynamicProperties, AddAndSet) {
    DynamicProperties props = defaults();
    // Adding never overwrites: the second Power is refused with an error, and the value read back
    // is still the original false.
    auto added = props.add_property("Power", Boolean{true});
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message, "Property Power already exists!");
    EXPECT_EQ(*props.get("Power"), DynamicValue(Boolean{false}));

    // Lookup is case-sensitive and set does not insert. "power" is therefore an unknown name, the
    // store still holds four entries, and get returns a null pointer for it.
    auto set = props.set("power", Boolean{true});
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message, "Property power does not exist!");
    EXPECT_EQ(props.get("power"), nullptr);
    EXPECT_EQ(props.props.size(), 4u);

    // A property is not bound to the kind it was created with: Data started as a Boolean and now
    // holds a String.
    ASSERT_TRUE(props.set("Data", String{"yes"}));
    EXPECT_EQ(*props.get("Data"), DynamicValue(String{"yes"}));
    EXPECT_TRUE(props.add_property("", Integer32{1}));
    EXPECT_NE(props.get(""), nullptr);
}

TEST(DynamicProperties, ConversionsForTheEditor) {
    // The conversions accept just the matching kind and do not coerce: the string "true" is no
    // boolean, and a single float is no set of dimensions.
    EXPECT_EQ(to_bool(Boolean{true}), true);
    EXPECT_EQ(to_bool(String{"true"}).error().message, "Value is not boolean");
    EXPECT_EQ(to_dimensions(DimensionWHD{1.0f, 2.0f, 3.0f}), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(to_dimensions(Float32{1.0f}).error().message, "Value is not DimensionsWhd");
    EXPECT_EQ(to_text(String{"A-12"}), "A-12");
    EXPECT_EQ(to_text(Integer32{12}).error().message, "Value is not String");
}

TEST(DynamicProperties, DisplayTexts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        DynamicValue value;
        const char* text;
    };
    // Dimensions give an empty text when width or height is zero, and -0.0 counts as zero; a zero
    // depth merely drops the third part. NaN does not equal zero, so it is printed. Floats use the
    // shortest digits that identify the value, without an exponent: 123456789 is held as 123456792
    // in a float and shows as 123456790.
    const Case cases[] = {
        {DimensionWHD{600, 400, 0}, "600x400"},
        {DimensionWHD{600, 0, 50}, ""},
        {DimensionWHD{0, 400, 50}, ""},
        {DimensionWHD{-0.0f, 400, 50}, ""},
        {DimensionWHD{600, 400, 50}, "600x400x50"},
        {DimensionWHD{2.5f, 1, 0.25f}, "2.5x1x0.25"},
        {DimensionWHD{nan, 400, nan}, "NaNx400xNaN"},
        {Boolean{true}, "Yes"},
        {Boolean{false}, "No"},
        {Integer32{-5}, "-5"},
        {Integer32{std::numeric_limits<std::int32_t>::min()}, "-2147483648"},
        {String{"A-12 \u00e7"}, "A-12 \u00e7"},
        {Float32{1.5f}, "1.5"},
        {Float32{100.0f}, "100"},
        {Float32{0.1f}, "0.1"},
        {Float32{1000000.0f}, "1000000"},
        {Float32{1e20f}, "100000000000000000000"},
        {Float32{123456789.0f}, "123456790"},
        {Float32{1e-7f}, "0.0000001"},
        {Float32{-0.0f}, "-0"},
        {Float32{6.2831855f}, "6.2831855"},
        {Float32{nan}, "NaN"},
        {Float32{inf}, "inf"},
        {Float32{-inf}, "-inf"},
    };
    // The formatter and display_text must agree, so each case is run through both.
    for (const Case& c : cases) {
        EXPECT_EQ(display_text(c.value), c.text);
        EXPECT_EQ(fmt::format("{}", c.value), c.text);
    }
}

TEST(DynamicProperties, StoredForms) {
    // A value is stored as an object whose single key names its kind, which lets the reader tell
    // Integer32 from Float32.
    EXPECT_EQ(write(DynamicValue(Integer32{-5})), R"({"Integer32":-5})");
    EXPECT_EQ(write(DynamicValue(Float32{0.1f})), R"({"Float32":0.1})");
    EXPECT_EQ(write(DynamicValue(Float32{2.0f})), R"({"Float32":2.0})");
    EXPECT_EQ(write(DynamicValue(String{"x"})), R"({"String":"x"})");
    EXPECT_EQ(write(DynamicValue(Boolean{true})), R"({"Boolean":true})");
    EXPECT_EQ(write(DynamicValue(DimensionWHD{600, 400.5f, 0})), R"({"DimensionWHD":[600.0,400.5,0.0]})");
    EXPECT_EQ(write(DynamicProperties{}), "{}");
    // Entries come out sorted by name, whatever order they were added in, so equal stores give
    // equal text.
    EXPECT_EQ(write(defaults()),
              R"({"Data":{"Boolean":false},"Dimensions":{"DimensionWHD":[0.0,0.0,0.0]},)"
              R"("Drawing reference":{"String":""},"Power":{"Boolean":false}})");
    // A non-finite number could not be read back: the writer refuses it.
    EXPECT_EQ(write(DynamicValue(Float32{std::numeric_limits<float>::quiet_NaN()})).substr(0, 8), "(failed)");

    // Covers the lenient side of reading: a Float32 may be written as the integer 3 or with an
    // exponent, and Integer32 reaches down to its lowest value, -2147483648.
    const auto read = json::from_text<DynamicProperties>(R"({
        "Power": {"Boolean": true},
        "Count": {"Integer32": -2147483648},
        "Scale": {"Float32": 1e-3},
        "Whole": {"Float32": 3},
        "Dimensions": {"DimensionWHD": [600, 400.25, 0]},
        "Drawing reference": {"String": ""},
        "power": {"Boolean": false}
    })");
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // Names are compared exactly: "power" is a property of its own.
    DynamicProperties expected;
    expected.props = {{"Power", Boolean{true}},
                      {"power", Boolean{false}},
                      {"Count", Integer32{std::numeric_limits<std::int32_t>::min()}},
                      {"Scale", Float32{0.001f}},
                      {"Whole", Float32{3.0f}},
                      {"Dimensions", DimensionWHD{600.0f, 400.25f, 0.0f}},
                      {"Drawing reference", String{""}}};
    EXPECT_EQ(*read, expected);
    EXPECT_TRUE(json::from_text<DynamicProperties>("{}")->props.empty());
}

TEST(DynamicProperties, RefusedForms) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Kind names are case-sensitive and numbers are neither truncated nor wrapped: 1.5 is refused
    // for an i32, and so is 3000000000, which exceeds 2147483647. The repeated Power has Data
    // between its two uses, so a check of neighbouring keys alone would not catch it.
    const Case cases[] = {
        {R"({"Power": {"boolean": true}})",
         "unknown variant `boolean`, expected one of `Integer32`, `Float32`, `String`, `Boolean`, `DimensionWHD`"},
        // A name given twice: one of the values would be lost.
        {R"({"Power": {"Boolean": true}, "Data": {"Boolean": true}, "Power": {"Boolean": false}})",
         "duplicate key `Power` in `props`"},
        {R"({"Dimensions": {"DimensionWHD": [1, 2]}})",
         "invalid length 2, expected tuple variant DynamicValue::DimensionWHD with 3 elements"},
        {R"({"Dimensions": {"DimensionWHD": [1, 2, 3, 4]}})", "invalid length 4, expected fewer elements in array"},
        {R"({"Dimensions": {"DimensionWHD": [1, "2", 3]}})", "invalid type: string \"2\", expected f32"},
        {R"({"Dimensions": {"DimensionWHD": 1}})", "invalid type: integer `1`, expected tuple variant"},
        {R"({"N": {"Integer32": 3000000000}})", "invalid value: integer `3000000000`, expected i32"},
        {R"({"N": {"Integer32": 1.5}})", "invalid type: floating point `1.5`, expected i32"},
        {R"({"N": {"Float32": null}})", "invalid type: null, expected f32"},
        {R"({"N": {"Boolean": "true"}})", "invalid type: string \"true\", expected a boolean"},
        {R"({"N": {"String": 1}})", "invalid type: integer `1`, expected a string"},
        {R"({"N": "Boolean"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"N": {"Boolean": true, "String": "x"}})", "invalid value: map, expected map with a single key"},
        {R"([["Power", {"Boolean": true}]])", "invalid type: sequence, expected a map"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<DynamicProperties>(c.text), c.error) << c.text;
}

TEST(DynamicProperties, EqualityByEntriesWithIeeeFloats) {
    // The two stores are filled in opposite order and differ in the sign of zero, yet must be
    // equal, because -0.0 == 0.0 for IEEE floats.
    DynamicProperties a;
    DynamicProperties b;
    ASSERT_TRUE(a.add_property("x", Integer32{1}));
    ASSERT_TRUE(a.add_property("y", Float32{-0.0f}));
    ASSERT_TRUE(b.add_property("y", Float32{0.0f}));
    ASSERT_TRUE(b.add_property("x", Integer32{1}));
    EXPECT_EQ(a, b);
    // The kind counts as well as the number: Integer32 1 and Float32 1.0 are different values.
    ASSERT_TRUE(b.set("x", Float32{1.0f}));
    EXPECT_NE(a, b);

    // NaN is unequal to itself, so a store holding one differs even from its own copy. Code that
    // detects changes by comparison will see a change here.
    DynamicProperties with_nan;
    ASSERT_TRUE(with_nan.add_property("Dimensions", DimensionWHD{std::nanf(""), 1, 1}));
    const DynamicProperties copy = with_nan;
    EXPECT_NE(copy, with_nan);
}

}  // namespace dyn_property_test
