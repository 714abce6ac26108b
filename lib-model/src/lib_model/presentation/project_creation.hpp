#pragma once
// The choices of a new project that depend on the user's language and formatting
// locale, and the proposal made from them (the new-project dialog shows it for editing).
//
// `ProjectCreationOptions::suggest(language, formatting_locale)`:
// - `project_locale`: the collation registry's tag negotiated for `language`
//   (`negotiated_registry_tag`), "en-GB" when there is none;
// - `presentation`: `language` and `formatting_locale` copied unchanged as the output
//   language and formatting locale; feet and inches when the formatting locale is a
//   United States one (it parses as a locale whose region is "US" in any letter case;
//   numeric regions, no region or a text that does not parse are not), else metres and
//   millimetres;
// - `length_unit`: `Foot` for a United States locale, else `Meter`.
// Never fails.

#include <string_view>

#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/units.hpp"

namespace lib_model::project_creation {

struct ProjectCreationOptions {
    message_sorting::ProjectLocale project_locale;
    project_presentation::ProjectPresentation presentation;
    units::LengthUnit length_unit = units::LengthUnit::Meter;

    static ProjectCreationOptions suggest(std::string_view language, std::string_view formatting_locale);

    bool operator==(const ProjectCreationOptions&) const = default;
};

// Whether `formatting_locale` parses as a locale of the United States.
bool is_united_states_locale(std::string_view formatting_locale);

}  // namespace lib_model::project_creation
