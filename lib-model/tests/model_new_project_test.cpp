// New projects and the model's sign type operations.

#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace model_new_project_test {

namespace {

using lib_model::model::Model;
using lib_model::model::ProjectCreationOptions;
using lib_model::sign::sign_type_map::SignTypeCodeError;
using lib_model::units::LengthUnit;
namespace sign_type = lib_model::sign::sign_type;

// Creates a project with the bundled texts and default options apart from the unit. The model is
// moved out because it cannot be copied.
Model new_project(LengthUnit unit = LengthUnit::Meter) {
    ProjectCreationOptions options;
    options.length_unit = unit;
    auto model = Model::new_project_with_options(options, lib_i18n::Catalogues::bundled());
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return std::move(*model);
}

// Pins the content of a new project in the default language: the names, the sign types and the
// single level.
TEST(NewProject, EnglishStarterContent) {
    const Model model = new_project();
    EXPECT_EQ(model.name, "My orvanta project");
    EXPECT_EQ(model.default_group_name_prefix, "Group");
    EXPECT_FALSE(model.sign_msgs_state_dirty);
    EXPECT_EQ(model.sign_enumeration.nearby_m, 1.0f);

    std::vector<std::pair<std::string, std::string>> types;  // (code, name) in code order
    // ordered_iter yields the types by code, which makes the comparison with a fixed list
    // possible. A type without a short description would appear with an empty name and fail there.
    for (const auto& [key, type] : model.sign_types.ordered_iter()) {
        types.emplace_back(type->code, type->short_description.value_or(""));
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"D01", "Wall 900x1200"},  {"D02", "2-Sided Overhead 1200x300"}, {"D03", "4-Sided Totem 600x1500x600"},
        {"D04", "10° step fingerpost"}, {"I01", "Std w/icon 400x250"}, {"I02", "2S w/icon 400x250"},
        {"N01", "Directory 900x1200"}};
    EXPECT_EQ(types, expected);

    // Plain iteration promises no order here, so the types of interest are picked by their code.
    for (const auto& [key, type] : model.sign_types) {
        if (type.code == "D03") {
            EXPECT_EQ(*type.props.get("Dimensions"),
                      lib_model::dyn_property::DynamicValue(lib_model::dyn_property::DimensionWHD{600, 1500, 600}));
        }
        if (type.code == "D04") {
            ASSERT_TRUE(type.fingerpost_config);
            EXPECT_EQ(type.fingerpost_config->same_direction_tolerance_deg, 10);
            EXPECT_EQ(type.fingerpost_config->num_dir_max, 4);
            // One face for each 10° step of a full turn: 360 / 10 = 36.
            EXPECT_EQ(type.faces.size(), 36u);
        }
    }

    ASSERT_EQ(model.levels.size(), 1u);
    const auto& level = model.levels.iter().begin()->second;
    EXPECT_EQ(level.code, "L0");
    EXPECT_EQ(level.description, "Ground");
    EXPECT_EQ(level.ms_elevation, 0.5f);
}

// The starting elevation is the same height in either unit, and a language without a catalogue is
// refused.
TEST(NewProject, ElevationInTheUnitAndUnavailableLanguage) {
    const Model feet = new_project(LengthUnit::Foot);
    // 0.5 m / 0.3048 gives 1.64042 ft. EXPECT_EQ compares floats exactly, so another order of
    // rounding in the conversion could fail here.
    EXPECT_EQ(feet.levels.iter().begin()->second.ms_elevation, 1.6404200f);
    EXPECT_EQ(feet.length_unit, LengthUnit::Foot);

    ProjectCreationOptions options;
    options.presentation.output_language = "xx-YY";
    auto refused = Model::new_project_with_options(options, lib_i18n::Catalogues::bundled());
    ASSERT_FALSE(refused);
    // The request does not fall back to English: no model is created, and the error names the tag
    // as it was given.
    EXPECT_EQ(refused.error().message, "Unavailable language: xx-YY");
}

// An accepted code comes back trimmed with its case kept, while the comparison with other types
// ignores case.
TEST(SignTypeCode, Checks) {
    model_fixture::SmallModel m;  // D01, D02, D03
    auto& types = m.model.sign_types;
    const auto door = types.create_new("DOOR", sign_type::SignCategory::Direction,
                                       sign_type::FaceConfiguration::SingleSided, std::nullopt);
    // The code is set directly, so the conflict cases do not depend on what create_new made of its
    // argument.
    types.get_mut(door)->code = "DOOR";

    struct Case {
        // Empty for a type that is yet to be created. Otherwise the key of the type being edited,
        // whose own code is no conflict.
        std::optional<lib_model::SignTypeKey> edited;
        std::string code;
        std::string result;  // the accepted code, or the error's display text
    };
    // "door" clashes with DOOR for a new type but passes when DOOR itself is edited. The lone tab
    // shows the order of the checks: it is white space as well, yet it is reported as a control
    // character and not as blank.
    const Case cases[] = {
        {std::nullopt, "door", "Sign type code conflicts with DOOR"},
        {door, "door", "door"},
        {std::nullopt, "   ", "Sign type code must not be blank"},
        {std::nullopt, "A\tB", "Sign type code must not contain control characters"},
        {std::nullopt, "\t", "Sign type code must not contain control characters"},
        {std::nullopt, "  D05 ", "D05"},
    };
    for (const Case& c : cases) {
        auto r = m.model.validate_sign_type_code(c.edited, c.code);
        EXPECT_EQ(r ? *r : r.error().message(), c.result) << c.code;
    }
}

// Type and level codes are joined by a hyphen and may contain hyphens themselves, so two different
// pairs can give the same sign code. Type X on level A-B and type X-A on level B both give
// "X-A-B.01".
TEST(SignTypeCode, SignIdConflicts) {
    model_fixture::SmallModel m;
    using lib_model::level::levels::Level;
    const auto a_b = lib_model::LevelKey::new_v4();
    const auto b = lib_model::LevelKey::new_v4();
    m.model.levels.insert_with_key(a_b, Level::new_level("A-B", "", LengthUnit::Meter, 8.0f));
    m.model.levels.insert_with_key(b, Level::new_level("B", "", LengthUnit::Meter, 12.0f));
    auto& types = m.model.sign_types;
    // The type is recoded before its sign is made, so the sign gets its code from X straight away.
    types.get_mut(m.single)->code = "X";
    m.sign(m.point({1, 1}, lib_model::path::PathPointKind::DecisionPoint, &a_b), m.single);  // X-A-B.01
    m.sign(m.point({2, 2}, lib_model::path::PathPointKind::DecisionPoint, &b), m.double_sided);  // D02-B.01

    // No other type is called X-A, so a check of the type codes alone would accept it. The
    // conflict appears when the code is applied to the D02 sign on level B.
    auto upper = m.model.validate_sign_type_code(m.double_sided, "X-A");
    ASSERT_FALSE(upper);
    EXPECT_EQ(upper.error().get_if<SignTypeCodeError>()->kind,
              SignTypeCodeError::Kind(SignTypeCodeError::SignConflict{"X-A-B.01", "X-A-B.01"}));
    auto lower = m.model.validate_sign_type_code(m.double_sided, "x-a");
    ASSERT_FALSE(lower);
    // The first text is the code the sign would get, in the case that was typed, and the second is
    // the existing code it collides with. They count as equal although their case differs.
    EXPECT_EQ(lower.error().get_if<SignTypeCodeError>()->kind,
              SignTypeCodeError::Kind(SignTypeCodeError::SignConflict{"x-a-B.01", "X-A-B.01"}));
}

// An update stores the whole type, but signs are touched only when the code changes, and then just
// those of that type.
TEST(SignTypeUpdate, OnlyACodeChangeRederivesAndAnnouncesTheSigns) {
    model_fixture::SmallModel m;
    const auto first = m.sign(m.point({1, 1}), m.single);
    const auto second = m.sign(m.point({2, 2}), m.single);
    const auto other = m.sign(m.point({3, 3}), m.double_sided);

    // The update works from an edited copy. Changing the stored type in place would leave no old
    // code to compare with.
    auto renamed = *m.model.sign_types.get(m.single);
    renamed.short_description = "Renamed";
    ASSERT_TRUE(m.model.signtype_update(m.single, renamed));
    EXPECT_EQ(m.model.signs.get(first)->id_code, "D01-L0.01");

    // The listener comes after the signs and the description change, so what it takes below
    // belongs to the new code.
    model_fixture::Listener listener(m.model);
    auto recoded = renamed;
    recoded.code = " W1 ";
    ASSERT_TRUE(m.model.signtype_update(m.single, recoded));
    // The code is stored trimmed, and the sign codes are built from the trimmed form, each sign
    // keeping its number.
    EXPECT_EQ(m.model.sign_types.get(m.single)->code, "W1");
    EXPECT_EQ(m.model.signs.get(first)->id_code, "W1-L0.01");
    EXPECT_EQ(m.model.signs.get(second)->id_code, "W1-L0.02");
    EXPECT_EQ(m.model.signs.get(other)->id_code, "D02-L0.01");
    // Two messages for the two signs of the recoded type.
    EXPECT_EQ(listener.take(2).size(), 2u);

    auto refused = recoded;
    // Conflicts ignore case here too, so "d02" meets D02. The refused update leaves the stored
    // code at W1.
    refused.code = "d02";
    auto r = m.model.signtype_update(m.single, refused);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Sign type code conflicts with D02");
    EXPECT_EQ(m.model.sign_types.get(m.single)->code, "W1");
    auto missing = recoded;
    // Z9 is a free code, so the error comes from the unknown key and not from a conflict.
    missing.code = "Z9";
    EXPECT_TRUE(m.model.signtype_update(lib_model::SignTypeKey::new_v4(), missing).error().message().starts_with(
        "SignType with key SignTypeKey("));
}

// First colours go to the types flagged for it. Once a type has its colour the flag is cleared, so
// a later call would not overwrite a colour chosen since.
TEST(SignTypes, FirstColoursAndGroupPrefix) {
    model_fixture::SmallModel m;
    auto& type = *m.model.sign_types.get_mut(m.single);
    type.color_needs_initialization = true;
    // Kept from before the call, as this type is not flagged and its colour must survive.
    const auto untouched = m.model.sign_types.get(m.double_sided)->color;
    lib_settings::style::StyleSettings style;
    style.color_dp = {1, 2, 3, 255};
    m.model.initialize_sign_type_colors(style);
    EXPECT_EQ(m.model.sign_types.get(m.single)->color, style.color_dp);
    EXPECT_FALSE(m.model.sign_types.get(m.single)->color_needs_initialization);
    EXPECT_EQ(m.model.sign_types.get(m.double_sided)->color, untouched);

    const auto& catalogues = lib_i18n::Catalogues::bundled();
    // The prefix is trimmed first. If nothing is left, the catalogue's word for the group takes
    // its place.
    EXPECT_EQ(*m.model.prepare_group_name_prefix("  Zone ", catalogues), "Zone");
    EXPECT_EQ(*m.model.prepare_group_name_prefix("   ", catalogues), "Group");
}

}  // namespace

}  // namespace model_new_project_test
