#pragma once
// What a user sees of the planner's menu bar: a menu opened by a click on its title,
// its entries found on the screen by their text, greyed out or not, and chosen by a
// click on that text.

#include <imgui.h>

#include <optional>
#include <string_view>

#include "app_harness.hpp"
#include "lib_gui/testing/screen_text.hpp"

namespace shown_menus {

class ShownMenus {
public:
    explicit ShownMenus(app_harness::Harness& h) : h_(h) {}

    // Clicks the title; false when the title is not on the screen.
    bool open(std::string_view title) {
        h_.frame();
        const auto drawn = lib_gui::testing::find_drawn_text(title, "##MainMenuBar");
        if (!drawn) return false;
        click(ImVec2(drawn->center().x, drawn->center().y));
        return true;
    }
    // Clicks the entry `label` of the open menu; false when it is not on the screen.
    bool choose(std::string_view label) {
        const auto drawn = lib_gui::testing::find_drawn_text(label, "##Menu_");
        if (!drawn) return false;
        click(ImVec2(drawn->center().x, drawn->center().y));
        return true;
    }
    // Whether the entry `label` is shown in an open menu, and then whether it is enabled.
    std::optional<bool> entry(std::string_view label) const { return enabled(label, "##Menu_"); }
    // Whether the title `label` is shown on the bar, and then whether it is enabled.
    std::optional<bool> title(std::string_view label) const { return enabled(label, "##MainMenuBar"); }

private:
    // The pointer moved to `at`, pressed, released, and left there a frame.
    void click(ImVec2 at) {
        h_.frame(lib_gui::testing::Input{at});
        h_.frame(lib_gui::testing::Input{at, true});
        h_.frame(lib_gui::testing::Input{at});
        h_.frame(lib_gui::testing::Input{at});
    }
    static std::optional<bool> enabled(std::string_view label, std::string_view window) {
        const auto drawn = lib_gui::testing::find_drawn_text(label, window);
        if (!drawn) return std::nullopt;
        return drawn->enabled();
    }

    app_harness::Harness& h_;
};

}  // namespace shown_menus
