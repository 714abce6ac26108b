#pragma once
// The text form of every SVG document the planner writes (exported plans and copied
// selections), byte for byte:
// - an element is "<" and its name, then its attributes sorted by name in byte order,
//   each as " name=\"value\""; without content it ends in "/>", else in ">", the
//   content and "</name>";
// - a line feed precedes every child element and every inserted verbatim text, and
//   the closing tag after the last of them; a text element's character content follows
//   its start tag directly; no XML declaration, no indentation;
// - attribute values escape "&", "<", ">", then the double quote ("&quot;") and the
//   apostrophe ("&apos;"); character content escapes "&", "<" and ">" only; characters
//   XML does not allow (controls other than tab, line feed and carriage return,
//   U+FFFE, U+FFFF) are dropped from both;
// - numbers are the shortest decimal text that reads back to the same 32-bit value,
//   without exponent, without a fractional part when there is none ("0", "12.5",
//   "0.0000001", "-3", "-0"); non-finite values would come out as "NaN" or "inf" (the
//   exports refuse them before they get here);
// - colours are "#" and eight lower-case hexadecimal digits of the straight red,
//   green, blue and alpha;
// - path data: each command's letter followed by its numbers joined with commas
//   ("M1,2", "A3,3,0,0,1,4,5"), "z" alone, commands joined by one blank.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"

namespace lib_gui::pathnet::exporter {

struct SvgElement {
    // Empty for a verbatim text (`content` inserted as it stands).
    std::string name;
    std::map<std::string, std::string, std::less<>> attributes;
    // Character content (a text element's text), escaped when written.
    std::string content;
    std::vector<SvgElement> children;

    static SvgElement element(std::string name) {
        SvgElement e;
        e.name = std::move(name);
        return e;
    }
    static SvgElement verbatim(std::string text) {
        SvgElement e;
        e.content = std::move(text);
        return e;
    }
    SvgElement& set(std::string_view key, std::string value);
    SvgElement& set(std::string_view key, float value);
};

// The number text of the form above.
std::string svg_number(float value);
// "#rrggbbaa" of a straight-alpha colour.
std::string svg_color(const lib_geometry::Color32& color);
// The number of characters (Unicode scalar values) of UTF-8 text.
std::size_t svg_char_count(std::string_view text);

// Path data built command by command.
class SvgPathData {
public:
    SvgPathData& move_to(float x, float y) { return command('M', {x, y}); }
    SvgPathData& line_to(float x, float y) { return command('L', {x, y}); }
    // An arc with radii rx, ry, rotation 0, small arc, sweep 1, to (x, y).
    SvgPathData& arc_to(float rx, float ry, float x, float y) { return command('A', {rx, ry, 0.0f, 0.0f, 1.0f, x, y}); }
    SvgPathData& close();
    const std::string& text() const { return text_; }

private:
    SvgPathData& command(char letter, std::initializer_list<float> numbers);
    std::string text_;
};

// "translate({},{})".
std::string svg_translate(float x, float y);

// The document text of `root`.
std::string write_svg_document(const SvgElement& root);

}  // namespace lib_gui::pathnet::exporter
