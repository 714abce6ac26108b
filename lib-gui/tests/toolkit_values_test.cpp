// Where the document's values meet the toolkit: the views layer hands the stored
// fallback fonts and the sign directions to the toolkit as its own plain values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/fonts/font_data.hpp"
#include "lib_gui/toolkit/sorted_table/cell_icons.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_model/presentation/text_render.hpp"
#include "lib_model/sign/sign_type/enums.hpp"

namespace toolkit_values_test {

using Stored = lib_model::text_render::UniversalFallbackFont;
using lib_gui::fonts::UniversalFallbackFont;
using lib_model::sign::sign_type::enums::Direction;

TEST(ToolkitValues, StoredFontsMapToTheToolkitFontOfTheSameName) {
    for (const Stored font : lib_model::text_render::kCompleteFontOrder) {
        const UniversalFallbackFont mapped = lib_gui::views::toolkit_font(font);
        // Comparing by displayed name catches two fonts swapped in the mapping, which a check for
        // merely valid values would let through.
        EXPECT_EQ(lib_gui::fonts::fallback_font_name(mapped),
                  "Noto Sans " + std::string(lib_model::text_render::variant_name(font)));
    }
    // A font order keeps its order and its repeats.
    const std::vector<Stored> order{Stored::JP, Stored::Arabic, Stored::JP};
    EXPECT_EQ(lib_gui::views::toolkit_fonts(order),
              (std::vector{UniversalFallbackFont::JP, UniversalFallbackFont::Arabic, UniversalFallbackFont::JP}));
}

TEST(ToolkitValues, FontListsWithoutRepeatsKeepTheFirstOccurrences) {
    using enum UniversalFallbackFont;
    // JP and SC both come back later in the list: the third and fifth entries are dropped and KR
    // keeps its place after SC, which gives JP, SC, KR. A sorted or last-occurrence result would
    // not match.
    const std::vector<UniversalFallbackFont> fonts{JP, SC, JP, KR, SC};
    EXPECT_EQ(lib_gui::fonts::ordered_unique(fonts), (std::vector{JP, SC, KR}));
    EXPECT_TRUE(lib_gui::fonts::ordered_unique(std::vector<UniversalFallbackFont>{}).empty());
}

TEST(ToolkitValues, DirectionsReachTheTableRankedNamedAndWithTheirArrows) {
    // Starting at -1 lets the first direction have rank 0. The comparison is strict, so two
    // directions sharing a rank fail as well as two in the wrong order.
    int previous_rank = -1;
    for (const Direction d : lib_model::sign::sign_type::enums::kDirections) {
        const lib_gui::sorted_table::DirectionValue value = lib_gui::views::direction_value(d);
        EXPECT_GT(value.rank, previous_rank) << value.text;  // the direction order
        previous_rank = value.rank;
        EXPECT_EQ(value.text, lib_model::sign::sign_type::enums::display_text(d));
        EXPECT_EQ(value.icon, lib_gui::views::direction_icon(d));
        // The cell holds its value as an optional, which is read here without a check because a
        // given direction must fill it.
        EXPECT_EQ(lib_gui::views::direction_cell(d).value->rank, value.rank);
    }
    // A missing direction leaves the cell without a value, so there is no rank to mistake for a
    // real one, yet the icon lookup still returns an icon to draw.
    EXPECT_FALSE(lib_gui::views::direction_cell(std::nullopt).value.has_value());
    EXPECT_EQ(lib_gui::views::direction_icon(std::nullopt), lib_gui::sorted_table::kNoDirectionIcon);
}

}  // namespace toolkit_values_test
