/*
 * Turns a level into its caption in two steps. The elevation first becomes text with its sign and
 * the decimals of the level's unit, then a Fluent message joins it to the code and the unit
 * symbol, and to the description when there is one.
 */
#include "lib_gui/views/level_text.hpp"

#include <cmath>

#include "lib_i18n/args.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/float_text.hpp"

namespace lib_gui::views {

std::string level_text(const lib_i18n::UiContext& ui, const lib_model::level::levels::Level& level) {
    const std::uint8_t digits = lib_model::units::decimals(level.ms_mu);
    // A level at or above zero shows its sign: "+3.50".
    std::string elevation = std::signbit(level.ms_elevation) ? "" : "+";
    if (auto formatted =
            ui.formatter()->editor_number_at_precision(static_cast<double>(level.ms_elevation), digits)) {
        elevation += *formatted;
    } else {
        // The formatter gave no number, so the plain text follows the sign chosen above instead.
        elevation += lib_utils::plain_text(level.ms_elevation);
    }
    lib_i18n::FluentArgs args{
        {"code", level.code}, {"elevation", elevation}, {"unit", lib_model::units::symbol(level.ms_mu)}};
    if (level.description.empty()) return ui.text("level-caption", args);
    args.set("description", level.description);
    return ui.text("level-caption-description", args);
}

}  // namespace lib_gui::views
