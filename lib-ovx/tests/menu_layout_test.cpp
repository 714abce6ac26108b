// The layout of menu entries with shortcut labels: shortening with "..." within the
// menu's maximum width, never inside a character, and the Edit menu's width.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_ovx/menu_layout.hpp"
#include "lib_utils/utf8.hpp"

namespace menu_layout_test {

namespace {

using lib_ovx::app::edit_menu_layout;
using lib_ovx::app::EditMenuLabels;
using lib_ovx::app::menu_item_layout;
using lib_ovx::app::MenuMeasures;
using lib_ovx::app::truncate_with_ellipsis;

// Every character is 10 points wide, whatever its UTF-8 length.
float ten_per_character(std::string_view text) {
    float width = 0.0f;
    for (std::size_t offset = 0; offset < text.size();) {
        (void)lib_utils::next_code_point(text, offset);
        width += 10.0f;
    }
    return width;
}

TEST(MenuItemLayout, ShortensOnlyWhatDoesNotFitBesideItsShortcut) {
    const MenuMeasures measures{4.0f, 16.0f};
    struct Case {
        std::string label;
        std::string shortcut;
        float max_width;
        std::string shown;
        float width;
    };
    // Room = max − shortcut − 4 − 16.
    const Case cases[] = {
        {"Undo", "Ctrl+Z", 300.0f, "Undo", 16.0f + 4.0f + 60.0f + 40.0f},
        // Room 100: ten characters fit exactly.
        {"0123456789", "Ctrl+Z", 180.0f, "0123456789", 180.0f},
        // Room 90: six characters and "..." (seven would not fit).
        {"0123456789", "Ctrl+Z", 170.0f, "012345...", 170.0f},
        // Room 35: "..." fits, no character with it.
        {"0123456789", "Ctrl+Z", 115.0f, "...", 110.0f},
        // Room 30 holds "..." only as wide as the room: "..." alone.
        {"0123456789", "Ctrl+Z", 110.0f, "...", 110.0f},
        // No room at all: "...", and the entry never exceeds the maximum.
        {"0123456789", "Ctrl+Shift+Z", 50.0f, "...", 50.0f},
        // Multi-byte characters are kept whole.
        {"Undo Änderung für Café ü", "Ctrl+Z", 200.0f, "Undo Ände...", 200.0f},
    };
    for (const Case& c : cases) {
        const auto layout = menu_item_layout(ten_per_character, measures, c.label, c.shortcut, c.max_width);
        EXPECT_EQ(layout.text, c.shown) << c.label << " in " << c.max_width;
        EXPECT_FLOAT_EQ(layout.width, c.width) << c.label << " in " << c.max_width;
        EXPECT_TRUE(lib_utils::is_valid_utf8(layout.text)) << c.label;
    }
}

TEST(MenuItemLayout, TruncationNeverCutsInsideACharacter) {
    // Bytes count here, so a cut by bytes would land inside the two- and four-byte
    // characters; every room gives valid text that fits.
    const auto bytes = [](std::string_view text) { return static_cast<float>(text.size()); };
    const std::string label = "aé😀bü漢字z";
    for (int room = 0; room <= 25; ++room) {
        const std::string shown = truncate_with_ellipsis(bytes, label, static_cast<float>(room));
        EXPECT_TRUE(lib_utils::is_valid_utf8(shown)) << room;
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        if (shown != "...") {
            EXPECT_LE(bytes(shown), static_cast<float>(room)) << room;
        }
        EXPECT_EQ(label.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << room;
    }
}

TEST(EditMenuLayout, IsAsWideAsItsWidestEntryAndNeverWiderThanTheMaximum) {
    const MenuMeasures measures{0.0f, 10.0f};
    const EditMenuLabels shortcuts{"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+X", "Ctrl+Shift+C", "Ctrl+V", "Delete"};
    EditMenuLabels labels{"Undo", "Redo", "Copy as OVX objects", "Cut as OVX objects", "Copy as Image", "Paste",
                          "Delete"};
    auto layout = edit_menu_layout(ten_per_character, measures, labels, shortcuts, 300.0f);
    // The widest: "Copy as OVX objects" (190) + "Ctrl+C" (60) + 10.
    EXPECT_FLOAT_EQ(layout.width, 260.0f);
    EXPECT_EQ(layout.copy_objects, "Copy as OVX objects");
    EXPECT_EQ(layout.delete_selection, "Delete");

    labels.undo = "Undo Move a path point across the whole level and back again";
    layout = edit_menu_layout(ten_per_character, measures, labels, shortcuts, 300.0f);
    EXPECT_FLOAT_EQ(layout.width, 300.0f);
    // Room 300 − 60 − 10 = 230: twenty characters and "...".
    EXPECT_EQ(layout.undo, "Undo Move a path poi...");
    EXPECT_EQ(layout.redo, "Redo");
}

TEST(GroupsOnRow, KeepsTheLeadingGroupsThatFitBesideTheOverflowMenu) {
    const std::vector<float> widths{50, 100, 150, 200};  // 4 + 50, 4 + 100, ...: 516 in all
    struct Case {
        float room;
        std::size_t on_row;
    };
    // The overflow menu takes 4 + 20 once anything is left over.
    const std::vector<Case> cases{{516, 4}, {515, 3}, {24 + 4 + 50 + 4 + 100 + 4 + 150, 3}, {24 + 54 + 104, 2},
                                  {24 + 54 + 103, 1}, {24 + 54, 1}, {77, 0}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(lib_ovx::app::groups_on_row(widths, 4.0f, c.room, 20.0f), c.on_row) << c.room;
    }
    EXPECT_EQ(lib_ovx::app::groups_on_row({}, 4.0f, 0.0f, 20.0f), 0u);
}

}  // namespace

}  // namespace menu_layout_test
