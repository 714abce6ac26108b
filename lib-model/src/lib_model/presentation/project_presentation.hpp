#pragma once
// How the project's own output is presented: the units of walking distances and
// sign dimensions, and the language and regional formatting of reports and exports.
//
// Walking distances are held in metres and sign dimensions in millimetres; the two
// presentation units only change how such values are shown and entered. The
// project's geometry unit is a separate `LengthUnit` of the model.
//
// Stored form: {"walking_distance_unit":"metres","sign_dimension_unit":"millimetres",
// "output_language":"en-GB","output_formatting_locale":"en-GB"}. Every member is
// optional on reading (missing ones take the defaults); the array of up to four
// values in that order is accepted too. The units accept exactly their lower-case
// names ("unknown variant `Feet`, expected `metres` or `feet`"). The two texts are
// kept as given; they are interpreted only when output is produced.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "lib_i18n/numeric.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::project_presentation {

enum class SignDimensionUnit : std::uint8_t {
    Millimetres,
    Inches,
};

enum class WalkingDistanceUnit : std::uint8_t {
    Metres,
    Feet,
};

struct ProjectPresentation {
    WalkingDistanceUnit walking_distance_unit = WalkingDistanceUnit::Metres;
    SignDimensionUnit sign_dimension_unit = SignDimensionUnit::Millimetres;
    std::string output_language = "en-GB";           // BCP 47 language tag
    std::string output_formatting_locale = "en-GB";  // BCP 47 locale tag

    bool operator==(const ProjectPresentation&) const = default;
};

// Variant names, for diagnostics ("Millimetres", "Inches", "Metres", "Feet"); also the
// debug forms.
std::string_view name(SignDimensionUnit unit);
std::string_view name(WalkingDistanceUnit unit);
std::string debug_text(SignDimensionUnit unit);
std::string debug_text(WalkingDistanceUnit unit);

// Stored millimetres (metres) per shown unit, as 64-bit floats: 1.0 and 25.4
// (1.0 and 0.3048).
double scale(SignDimensionUnit unit);
double scale(WalkingDistanceUnit unit);

// The number format of values shown in `unit` with `formatter`: the stored value
// divided by the unit's scale, with the caller's `decimals` for millimetres and
// metres, but always 2 for inches and 1 for feet. Cannot fail.
lib_i18n::numeric::NumericFormat numeric_format(SignDimensionUnit unit,
                                                std::shared_ptr<const lib_i18n::RegionalFormatter> formatter,
                                                std::uint8_t decimals);
lib_i18n::numeric::NumericFormat numeric_format(WalkingDistanceUnit unit,
                                                std::shared_ptr<const lib_i18n::RegionalFormatter> formatter,
                                                std::uint8_t decimals);

// The debug form: the type name and its fields,
// ProjectPresentation { walking_distance_unit: Metres, ..., output_language: "en-GB", ... }.
std::string debug_text(const ProjectPresentation& presentation);

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, SignDimensionUnit& out);
void to_json(lib_utils::json::Writer& w, SignDimensionUnit unit);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, WalkingDistanceUnit& out);
void to_json(lib_utils::json::Writer& w, WalkingDistanceUnit unit);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, ProjectPresentation& out);
void to_json(lib_utils::json::Writer& w, const ProjectPresentation& presentation);

}  // namespace lib_model::project_presentation

template <>
struct fmt::formatter<lib_model::project_presentation::SignDimensionUnit> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(lib_model::project_presentation::SignDimensionUnit unit, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::project_presentation::name(unit));
    }
};

template <>
struct fmt::formatter<lib_model::project_presentation::WalkingDistanceUnit> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(lib_model::project_presentation::WalkingDistanceUnit unit, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::project_presentation::name(unit));
    }
};
