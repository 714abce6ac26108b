#pragma once
// The searchable drop-down for picking a language or formatting locale from a list
// the caller supplies.
//
// The caller owns the selected code and the search text; the widget writes the code
// of the option the user picks. The closed box shows the name of the selected
// option (the code itself when no option has it), is as wide as the widest name
// plus the button margins and the arrow, at most the room to the right edge of the
// layout (less 15 points) and at least 80 points. Its list is at most 350 points
// high: a search field (cleared and focused when the box is opened by a click),
// then the matches, sorted by name byte for byte, in a scrolling area six rows high
// at most. Enter in the search field picks the first match. While an entry of the
// list has the keyboard focus, the first arrow key pressed (without modifiers) is
// taken: Down and Up move the focus to the next or previous entry, staying at the
// ends, and scroll it into view; Left and Right keep it where it is.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/toolkit/keys.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

struct LocaleOption {
    std::string code;
    std::string name;
};

// The indices of the options that match `search`: every white-space-separated word
// of the trimmed, lower-cased search occurs in the lower-cased "name code"; an
// empty search matches all. Sorted by name (bytes).
std::vector<std::size_t> matches(std::span<const LocaleOption> options, std::string_view search);

// Where an arrow key moves the focus from entry `focused` of `count`: Down to the
// next (staying on the last), Up to the previous (staying on the first), Left and
// Right nowhere.
std::size_t arrow_key_target(std::size_t focused, std::size_t count, Key key);

// The text the closed box shows.
std::string shown_text(std::span<const LocaleOption> options, std::string_view selected);

void locale_combo(Context& ctx, std::string_view id_salt, std::string& selected, std::string& search,
                  std::span<const LocaleOption> options);

}  // namespace lib_gui::widgets
