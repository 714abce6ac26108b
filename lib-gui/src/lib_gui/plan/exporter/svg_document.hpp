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
// - colours are made as "#" and eight lower-case hexadecimal digits of the straight
//   red, green, blue and alpha (`svg_color`); a "fill" or "stroke" of that form is
//   written as "#rrggbb", and its alpha, when not 255, as "fill-opacity" or
//   "stroke-opacity" (alpha / 255, times an opacity the element sets itself), so that
//   readers of SVG 1.1 draw it;
// - every "href" is written again as "xlink:href" (SVG 1.1 readers follow only that
//   one), but an embedded file ("data:…", megabytes of an image) only as "xlink:href",
//   which readers of both versions follow; the root "svg" element declares the "xlink"
//   namespace ("xmlns:xlink"); the element tree itself keeps what the writers set;
// - path data: each command's letter followed by its numbers joined with commas
//   ("M1,2", "A3,3,0,0,1,4,5"), "z" alone, commands joined by one blank.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"

namespace lib_gui::plan::exporter {

// An attribute name: a text known when the program is compiled (the writers' literals),
// so that elements refer to it without a copy.
class SvgAttributeName {
public:
    consteval SvgAttributeName(const char* name) : name_(name) {}  // NOLINT: literals convert
    [[nodiscard]] std::string_view view() const { return name_; }

private:
    std::string_view name_;
};

// The attributes of one element, kept sorted by name in byte order (the order they are
// written in); setting a name again replaces its value. A plain sorted list: elements
// hold a handful of attributes, and a plan holds tens of thousands of elements.
class SvgAttributes {
public:
    using Entry = std::pair<std::string_view, std::string>;

    void insert_or_assign(SvgAttributeName name, std::string value);
    // The value of `name`, or null when the element has no such attribute.
    [[nodiscard]] const std::string* find(std::string_view name) const;
    // The value of `name`; asking for an attribute the element lacks is a programming
    // fault (std::out_of_range).
    [[nodiscard]] const std::string& at(std::string_view name) const;
    [[nodiscard]] bool contains(std::string_view name) const { return find(name) != nullptr; }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    [[nodiscard]] std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

struct SvgElement {
    // Empty for a verbatim text (`content` inserted as it stands).
    std::string name;
    SvgAttributes attributes;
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
    SvgElement& set(SvgAttributeName key, std::string value);
    SvgElement& set(SvgAttributeName key, float value);
};

// The number text of the form above.
std::string svg_number(float value);
// The same, appended to `out`.
void append_svg_number(std::string& out, float value);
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

}  // namespace lib_gui::plan::exporter
