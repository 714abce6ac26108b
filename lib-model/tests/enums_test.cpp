/*
 * Checks the sign enums through their textual forms: the stored JSON name, the display text, the
 * debug form and, for categories, a code letter. The template expect_forms takes one value through
 * writing, reading and formatting, and the first test feeds it from tables laid out in declaration
 * order. The later tests cover the inputs that must be refused with exact messages, and how sets
 * of directions are ordered when stored.
 */
#include "lib_model/sign/sign_type/enums.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace enums_test {

namespace json = lib_utils::json;
using namespace lib_model::sign::sign_type::enums;
using json_text::read_error;
using json_text::write;

namespace {

// Every value: its stored form, its display text (empty: none) and its debug form.
template <class E>
void expect_forms(E value, std::string_view name, std::string_view display) {
    // The stored form is the bare name in JSON quotes, and the same name without quotes is
    // expected as the debug form.
    const std::string stored = fmt::format("\"{}\"", name);
    EXPECT_EQ(write(value), stored);
    EXPECT_EQ(json::from_text<E>(stored), value) << name;
    // The reader also takes a value as a one-key object with a null payload, such as
    // {"Left":null}, although writing gives the plain string. Doubled braces are literal braces to
    // fmt.
    EXPECT_EQ(json::from_text<E>(fmt::format("{{\"{}\":null}}", name)), value) << name;
    EXPECT_EQ(fmt::format("{:?}", value), name);
    // An empty display argument skips this check; the navigation sub-categories use that, and one
    // display text of theirs is checked separately.
    if (!display.empty()) {
        EXPECT_EQ(fmt::format("{}", value), display);
    }
}

}  // namespace

TEST(SignTypeEnums, StoredNamesDisplayTextsAndDebugForms) {
    struct Row {
        Direction value;
        const char* name;
        const char* display;
    };
    // Rows must stay in declaration order, because the loop below compares each value's ordinal
    // with its row index: UpLeft is 3 and stands in the fourth row.
    const Row directions[] = {
        {Direction::Forward, "Forward", "Forward"},
        {Direction::Left, "Left", "Left"},
        {Direction::Right, "Right", "Right"},
        {Direction::UpLeft, "UpLeft", "Up Left"},
        {Direction::UpRight, "UpRight", "Up Right"},
        {Direction::DownLeft, "DownLeft", "Down Left"},
        {Direction::DownRight, "DownRight", "Down Right"},
        {Direction::Backward, "Backward", "Backward"},
        {Direction::ForwardThenRight, "ForwardThenRight", "Forward then right"},
        {Direction::ForwardThenLeft, "ForwardThenLeft", "Forward then left"},
        {Direction::RightThenForward, "RightThenForward", "Right then forward"},
        {Direction::LeftThenForward, "LeftThenForward", "Left then forward"},
        {Direction::TurnAroundClockwise, "TurnAroundClockwise", "U-turn (clockwise)"},
        {Direction::TurnAroundCounterClockwise, "TurnAroundCounterClockwise", "U-turn (counterclockwise)"},
    };
    // A direction added to kDirections without a row here stops the test before the loop can index
    // past the table.
    ASSERT_EQ(std::size(directions), kDirections.size());
    for (std::size_t i = 0; i < kDirections.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(directions[i].value), i);
        expect_forms(directions[i].value, directions[i].name, directions[i].display);
    }

    expect_forms(SignCategory::Navigation, "Navigation", "Navigation");
    expect_forms(SignCategory::Direction, "Direction", "Direction");
    expect_forms(SignCategory::Identification, "Identification", "Identification");
    EXPECT_EQ(code(SignCategory::Navigation), "N");
    EXPECT_EQ(code(SignCategory::Direction), "D");
    EXPECT_EQ(code(SignCategory::Identification), "I");

    // Rows are matched to kMountingModes by position, so a new mode needs its row at the same
    // place. Facade is the one mode whose stored name and display text differ.
    const char* mountings[][2] = {{"Wall", "Wall"}, {"Overhead", "Overhead"}, {"Floor", "Floor"},
                                  {"Flag", "Flag"}, {"Door", "Door"},         {"Freestanding", "Freestanding"},
                                  {"Facade", "Fa\u00e7ade"}};
    for (std::size_t i = 0; i < kMountingModes.size(); ++i) {
        expect_forms(kMountingModes[i], mountings[i][0], mountings[i][1]);
    }
    // The size counts UTF-8 bytes, not letters: the ç takes two bytes, so six letters give 7.
    EXPECT_EQ(display_text(MountingMode::Facade).size(), 7u);

    const char* sub_categories[] = {"Directory", "Lift", "Map", "Staircase"};
    for (std::size_t i = 0; i < kNavigationSubCategories.size(); ++i) {
        expect_forms(kNavigationSubCategories[i], sub_categories[i], "");
    }
    EXPECT_EQ(fmt::format("{}", NavigationSubCategory::Lift), "Lift");
}

TEST(SignTypeEnums, RefusedValues) {
    struct Case {
        std::string error;
        std::string expected;
    };
    // Each row calls read_error with its own enum type, so the messages are produced while the
    // table is built and the loop merely compares strings. The lists of expected names follow
    // declaration order, so reordering or adding an enum value changes these texts too. The object
    // form needs exactly one key, and its payload must be null.
    const Case cases[] = {
        {read_error<MountingMode>("\"Fa\u00e7ade\""),
         "unknown variant `Fa\u00e7ade`, expected one of `Wall`, `Overhead`, `Floor`, `Flag`, `Door`, "
         "`Freestanding`, `Facade`"},
        {read_error<Direction>(R"("forward")"),
         "unknown variant `forward`, expected one of `Forward`, `Left`, `Right`, `UpLeft`, `UpRight`, `DownLeft`, "
         "`DownRight`, `Backward`, `ForwardThenRight`, `ForwardThenLeft`, `RightThenForward`, `LeftThenForward`, "
         "`TurnAroundClockwise`, `TurnAroundCounterClockwise`"},
        {read_error<SignCategory>(R"("N")"),
         "unknown variant `N`, expected one of `Navigation`, `Direction`, `Identification`"},
        {read_error<NavigationSubCategory>(R"("lift")"),
         "unknown variant `lift`, expected one of `Directory`, `Lift`, `Map`, `Staircase`"},
        {read_error<Direction>("3"), "invalid type: integer `3`, expected string or map"},
        {read_error<SignCategory>("null"), "invalid type: null, expected string or map"},
        {read_error<MountingMode>("{}"), "invalid value: map, expected map with a single key"},
        {read_error<MountingMode>(R"({"Wall":null,"Door":null})"), "invalid value: map, expected map with a single key"},
        {read_error<MountingMode>(R"({"Wall":1})"), "invalid type: integer `1`, expected unit"},
        {read_error<MountingMode>(R"({"wall":null})"),
         "unknown variant `wall`, expected one of `Wall`, `Overhead`, `Floor`, `Flag`, `Door`, `Freestanding`, "
         "`Facade`"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, c.expected);
    // Display texts, code letters and ordinals are not stored forms.
    EXPECT_NE(read_error<Direction>(R"("Up Left")"), "(read)");
    // "I" is what code() returns for Identification, yet it does not read back as a category.
    EXPECT_NE(read_error<SignCategory>(R"("I")"), "(read)");
    EXPECT_NE(read_error<MountingMode>("0"), "(read)");
}

TEST(SignTypeEnums, DirectionSetsFollowDeclarationOrder) {
    // The set sorts by ordinal, so Right (2) inserted before Forward (0) is still written after
    // it.
    EXPECT_EQ(write(std::set<Direction>{Direction::Right, Direction::Forward}), R"(["Forward","Right"])");
    // Reading accepts the elements in any order, and a repeated Left collapses into one entry
    // instead of being an error.
    EXPECT_EQ(json::from_text<std::set<Direction>>(R"(["TurnAroundClockwise","Left","Left"])"),
              (std::set<Direction>{Direction::Left, Direction::TurnAroundClockwise}));
}

}  // namespace enums_test
