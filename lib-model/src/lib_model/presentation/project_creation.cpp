/*
 * Proposes the settings of a new project from two independent inputs: the language picks the
 * project locale, while the formatting locale alone picks the units.
 */
#include "lib_model/presentation/project_creation.hpp"

#include <string>

#include "lib_i18n/bcp47.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::project_creation {

bool is_united_states_locale(std::string_view formatting_locale) {
    const auto locale = lib_i18n::locales::parse_bcp47_locale(formatting_locale);
    // The test of `locale` comes first because the region can be read only after a successful
    // parse.
    return locale && lib_utils::text::ascii_lower(locale->id.region) == "us";
}

ProjectCreationOptions ProjectCreationOptions::suggest(std::string_view language, std::string_view formatting_locale) {
    using project_presentation::SignDimensionUnit;
    using project_presentation::WalkingDistanceUnit;
    // One flag drives all three unit choices, so a proposal never mixes systems: language "en-GB"
    // with formatting locale "en-US" still gives feet, inches and `Foot`.
    const bool united_states = is_united_states_locale(formatting_locale);
    ProjectCreationOptions options;
    // A registry tag is its own canonical form, so it always gives a locale.
    if (auto tag = message_sorting::negotiated_registry_tag(language)) {
        // When either step yields nothing, `project_locale` keeps its default; the output language
        // below is copied regardless.
        if (auto locale = message_sorting::ProjectLocale::from_bcp47_tag(*tag)) options.project_locale = *locale;
    }
    options.presentation.output_language = std::string(language);
    options.presentation.output_formatting_locale = std::string(formatting_locale);
    options.presentation.walking_distance_unit = united_states ? WalkingDistanceUnit::Feet : WalkingDistanceUnit::Metres;
    options.presentation.sign_dimension_unit = united_states ? SignDimensionUnit::Inches : SignDimensionUnit::Millimetres;
    options.length_unit = united_states ? units::LengthUnit::Foot : units::LengthUnit::Meter;
    return options;
}

}  // namespace lib_model::project_creation
