#pragma once
// Text fields with the limits and looks the editors ask for.
//
// The toolkit limits its text fields in bytes; "at most N characters" here counts
// characters (code points): an edit that would go beyond the limit is refused as a
// whole (the text stays as it was before that edit, the cursor where it was), so the
// field never holds more. A multi-line field with an empty text shows its placeholder
// in the weak text colour (the toolkit has none for those). The response's "changed"
// is the toolkit's edited flag; "lost_focus" is true in the frame the field let go of
// the keyboard (Enter, Tab, a click elsewhere, Escape).
//
//     TextField{.id_label = "##code", .text = code, .width = 180.0f}.ui(ctx);

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/response.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

// The number of characters of a UTF-8 text (a byte that begins no character counts
// as one).
std::size_t char_count(std::string_view text);
// The text after an edit within the limit: `edited` when it has at most `max_chars`
// characters, else `before` when that has, else `edited` cut after `max_chars`.
std::string limit_edit(std::string_view before, std::string_view edited, std::size_t max_chars);

struct TextField {
    std::string id_label;                   // toolkit label ("##code" hides it)
    std::string& text;
    std::optional<std::size_t> max_chars{};  // none: no limit
    float width = 0.0f;                      // points; 0: the toolkit's item width
    std::string hint{};                      // shown while empty

    Response ui(Context& ctx) const;
};

struct MultilineTextField {
    std::string id_label;
    std::string& text;
    std::optional<std::size_t> max_chars{};
    float width = 0.0f;         // 0: the available width
    int rows = 4;               // visible text lines
    std::string placeholder{};  // shown while empty

    Response ui(Context& ctx) const;
};

}  // namespace lib_gui::widgets
