#pragma once
// The choices a new project is created with: the collation locale of its sign
// messages, the presentation of its reports (whose output language and formatting
// locale also choose the catalogue of the starter names) and its length unit.

#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_model/units.hpp"

namespace lib_model::model {

struct ProjectCreationOptions {
    message_sorting::ProjectLocale project_locale;
    project_presentation::ProjectPresentation presentation;
    units::LengthUnit length_unit = units::LengthUnit::Meter;

    bool operator==(const ProjectCreationOptions&) const = default;
};

}  // namespace lib_model::model
