/*
 * Turns a tree of elements into SVG text in one depth-first pass that appends to a single string.
 * The pass starts at the root, writes each start tag, its content and its children in order, and
 * filters and escapes attribute values and character content on the way. Numbers, colours,
 * transforms and path data are formatted to strings beforehand; stored as attributes, they go
 * through the same escaping.
 */
#include "lib_gui/pathnet/exporter/svg_document.hpp"

#include <fmt/format.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::pathnet::exporter {
namespace {

bool is_xml_allowed_char(char32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

void append_svg_escaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        // Moves `offset` past the character, so the bytes from `start` to `offset` are its source
        // text and the `continue` below still makes progress.
        const char32_t c = lib_utils::next_code_point(text, offset);
        if (!is_xml_allowed_char(c)) continue;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\'':
                out += attribute ? "&apos;" : "'";
                break;
            default:
                // U+FFFD can stand in the text itself or result from broken bytes. Copying the
                // source bytes suits the first case alone, since broken bytes would make the
                // output invalid UTF-8.
                if (c == 0xFFFD && text.compare(start, offset - start, "\xEF\xBF\xBD") != 0) {
                    lib_utils::append_utf8(out, c);  // a broken byte run: its replacement
                } else {
                    out.append(text.substr(start, offset - start));
                }
        }
    }
}

void write_svg_element(std::string& out, const SvgElement& element) {
    // Nothing is escaped here, and attributes and children of a nameless element are ignored, so
    // `content` must be finished markup.
    if (element.name.empty()) {
        out += element.content;
        return;
    }
    out += '<';
    out += element.name;
    for (const auto& [key, value] : element.attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        append_svg_escaped(out, value, true);
        out += '"';
    }
    if (element.content.empty() && element.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    append_svg_escaped(out, element.content, false);
    // An element "g" with one empty child "path" takes three lines: start tag, child, end tag.
    for (const SvgElement& child : element.children) {
        out += '\n';
        write_svg_element(out, child);
    }
    if (!element.children.empty()) out += '\n';
    out += "</";
    out += element.name;
    out += '>';
}

}  // namespace

SvgElement& SvgElement::set(std::string_view key, std::string value) {
    // Setting a key again replaces its value, so an attribute cannot appear twice in a tag.
    attributes.insert_or_assign(std::string(key), std::move(value));
    return *this;
}

SvgElement& SvgElement::set(std::string_view key, float value) { return set(key, svg_number(value)); }

std::string svg_number(float value) { return lib_utils::plain_text(value); }

std::string svg_color(const lib_geometry::Color32& color) {
    // Each channel is padded to two digits: 255, 0, 10, 255 gives "#ff000aff".
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", color.r(), color.g(), color.b(), color.a());
}

// Counts decoding steps, not bytes: "é" in its two-byte form counts as 1.
std::size_t svg_char_count(std::string_view text) {
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        (void)lib_utils::next_code_point(text, offset);
        ++count;
    }
    return count;
}

SvgPathData& SvgPathData::close() {
    if (!text_.empty()) text_ += ' ';
    text_ += 'z';
    return *this;
}

// `move_to(1, 2)` followed by `line_to(3, 4)` gives "M1,2 L3,4": the blank depends on earlier
// text, the comma on an earlier number of the same command.
SvgPathData& SvgPathData::command(char letter, std::initializer_list<float> numbers) {
    if (!text_.empty()) text_ += ' ';
    text_ += letter;
    bool first = true;
    for (float n : numbers) {
        if (!first) text_ += ',';
        text_ += svg_number(n);
        first = false;
    }
    return *this;
}

std::string svg_translate(float x, float y) { return fmt::format("translate({},{})", svg_number(x), svg_number(y)); }

std::string write_svg_document(const SvgElement& root) {
    std::string out;
    write_svg_element(out, root);
    return out;
}

}  // namespace lib_gui::pathnet::exporter
