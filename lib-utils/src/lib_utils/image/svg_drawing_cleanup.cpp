/*
 * Reads an SVG drawing into an XML tree, removes or rewrites parts of it in place, and writes it
 * back as text. Cleaning goes from the root down: at each element the attributes are filtered and
 * rewritten, then the children are filtered, then the remaining ones are visited. Ids and the
 * references to them get the same prefix, so links within the drawing still match. The cleaned
 * tree is fitted to the depth limit and written once to measure its size, then written again with
 * that size on the root.
 */
#include "lib_utils/image/svg_drawing_cleanup.hpp"

#include <algorithm>

#include "lib_utils/float_text.hpp"
#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/svg_drawing_depth.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::image {
namespace {

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char drawing_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return drawing_lower_char(x) == drawing_lower_char(y);
           });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Returns a view into `text`, which must outlive it; blank input gives an empty view, which
// `is_blank_text` relies on.
std::string_view trimmed_view(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f");
    return text.substr(first, last - first + 1);
}

bool is_dropped_drawing_element(const XmlNode& element) {
    const std::string_view name = element.local_name();
    for (std::string_view dropped : {"script", "foreignObject", "handler", "listener"}) {
        if (equals_ignoring_ascii_case(name, dropped)) return true;
    }
    if (equals_ignoring_ascii_case(name, "set") || equals_ignoring_ascii_case(name, "animate")) {
        const std::string* target = element.attribute("attributeName");
        // The suffix test covers both "href" and prefixed forms such as "xlink:href". An element
        // without "attributeName" is kept.
        if (target && text::ascii_lower(trimmed_view(*target)).ends_with("href")) return true;
    }
    return false;
}

// "url(…)" references: inside the document ("#x") they follow the id prefix; "data:"
// stays; anything else becomes "none".
std::string rewrite_css_urls(std::string_view text, std::string_view id_prefix) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t start = std::string_view::npos;
        for (std::size_t i = at; i + 4 <= text.size(); ++i) {
            if (starts_with_ignoring_ascii_case(text.substr(i), "url(")) {
                start = i;
                break;
            }
        }
        if (start == std::string_view::npos) break;
        const std::size_t close = text.find(')', start + 4);
        // Without a closing bracket the reference runs to the end of the text, and all of it is
        // replaced or copied.
        const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        std::string_view target = trimmed_view(text.substr(start + 4, (close == std::string_view::npos ? text.size() : close) - start - 4));
        // One pair of matching quotes is taken off, and the spaces inside it too. With the prefix
        // "p-", `url( '#a' )` gives the target `#a` and is written as `url(#p-a)`. The size test
        // stops a lone quote from counting as both ends.
        if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') && target.back() == target.front()) {
            target = trimmed_view(target.substr(1, target.size() - 2));
        }
        out.append(text.substr(at, start - at));
        if (target.starts_with('#')) {
            out.append("url(#").append(id_prefix).append(target.substr(1)).append(")");
        } else if (starts_with_ignoring_ascii_case(target, "data:")) {
            // Copied from the original text, so quotes and spacing stay as they were.
            out.append(text.substr(start, end - start));
        } else {
            out.append("none");
        }
        // Continues behind the reference just handled, so text already rewritten is not scanned
        // again and the loop always advances.
        at = end;
    }
    out.append(text.substr(at));
    return out;
}

// A style sheet: "@import" rules removed, urls as above, "#id" selectors (outside rule
// bodies) prefixed.
std::string clean_style_sheet(std::string_view sheet, std::string_view id_prefix) {
    std::string without_imports;
    std::size_t at = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = at; i + 7 <= sheet.size(); ++i) {
            if (starts_with_ignoring_ascii_case(sheet.substr(i), "@import")) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) break;
        without_imports.append(sheet.substr(at, found - at));
        const std::size_t semicolon = sheet.find(';', found);
        // A rule with no semicolon takes the rest of the sheet with it.
        at = semicolon == std::string_view::npos ? sheet.size() : semicolon + 1;
    }
    without_imports.append(sheet.substr(at));
    // Urls are rewritten before the selectors because the scan below recognises a reference by the
    // exact characters `url(` in front of `#`, the form `rewrite_css_urls` writes.
    const std::string urls = rewrite_css_urls(without_imports, id_prefix);

    std::string out;
    int depth = 0;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const char c = urls[i];
        if (c == '{') ++depth;
        // A stray closing brace must not take the depth below zero, or later selectors would no
        // longer be seen as outside a rule body.
        if (c == '}' && depth > 0) --depth;
        out.push_back(c);
        // Only a `#` outside braces counts as a selector, so colours such as `#fff` in a rule body
        // stay as they are. With the prefix "p-", `#a{fill:url(#b)}` becomes
        // `#p-a{fill:url(#p-b)}`: the first id is prefixed here, the second was by the url step.
        if (c == '#' && depth == 0 && !(i >= 4 && urls.compare(i - 4, 4, "url(") == 0)) out.append(id_prefix);
    }
    return out;
}

bool is_dropped_drawing_attribute(std::string_view name, std::string_view value) {
    const std::string lower = text::ascii_lower(name);
    if (lower.starts_with("on")) return true;
    if (lower == "xml:base") return true;
    const std::size_t colon = lower.find(':');
    // The part after the colon is compared, so "xlink:href" is treated like "href" whichever
    // namespace prefix is used.
    const std::string_view local = colon == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(colon + 1);
    if (local == "href") {
        const std::string_view target = trimmed_view(value);
        return !(target.starts_with('#') || starts_with_ignoring_ascii_case(target, "data:"));
    }
    return false;
}

void clean_element(XmlNode& element, std::string_view id_prefix) {
    // Filtering comes first, so the "href" values met in the loop below start with either `#` or
    // "data:".
    std::erase_if(element.attributes,
                  [](const auto& attribute) { return is_dropped_drawing_attribute(attribute.first, attribute.second); });
    for (auto& [name, value] : element.attributes) {
        const std::string lower = text::ascii_lower(name);
        const std::size_t colon = lower.find(':');
        const std::string_view local =
            colon == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(colon + 1);
        if (local == "id") {
            // Also reached for a prefixed name such as "xml:id". Cleaning the same tree twice
            // would add the prefix twice.
            value = std::string(id_prefix) + value;
        } else if (local == "href") {
            const std::string_view target = trimmed_view(value);
            // Must add the same prefix as the "id" branch, or the link would lose its target. A
            // "data:" value is left alone.
            if (target.starts_with('#')) value = "#" + std::string(id_prefix) + std::string(target.substr(1));
        } else if (lower.find("url(") != std::string::npos || text::ascii_lower(value).find("url(") != std::string::npos) {
            value = rewrite_css_urls(value, id_prefix);
        }
    }
    // Unwanted children go before the recursion, so their subtrees are never visited.
    std::erase_if(element.children,
                  [](const XmlNode& child) { return child.is_element() && is_dropped_drawing_element(child); });
    const bool style_sheet = equals_ignoring_ascii_case(element.local_name(), "style");
    for (XmlNode& child : element.children) {
        if (child.is_element()) {
            clean_element(child, id_prefix);
        } else if (style_sheet) {
            child.text = clean_style_sheet(child.text, id_prefix);
        }
    }
}

// Works byte by byte, which suits UTF-8 because the escaped characters are ASCII and never occur
// inside a longer sequence. Quotes need escaping only in attributes, which `write_element` puts in
// double quotes.
void append_escaped_text(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"':
                if (attribute) {
                    out.append("&quot;");
                } else {
                    out.push_back(c);
                }
                break;
            default: out.push_back(c);
        }
    }
}

bool is_blank_text(const XmlNode& node) {
    return !node.is_element() && trimmed_view(node.text).empty();
}

// True where added line breaks or indentation could change the content: in the named elements, and
// in any element that mixes in text that is not blank.
bool keeps_text_layout(const XmlNode& element) {
    for (std::string_view name : {"text", "tspan", "textPath", "tref", "title", "desc", "style"}) {
        if (element.local_name() == name) return true;
    }
    return std::ranges::any_of(element.children, [](const XmlNode& child) { return !child.is_element() && !is_blank_text(child); });
}

void write_element(std::string& out, const XmlNode& element, std::size_t depth, bool inline_content) {
    out.push_back('<');
    out.append(element.name);
    for (const auto& [name, value] : element.attributes) {
        out.push_back(' ');
        out.append(name);
        out.append("=\"");
        append_escaped_text(out, value, true);
        out.push_back('"');
    }
    // Once an element is written inline, everything below it is too, since the flag is passed down
    // in the recursion.
    const bool inline_children = inline_content || keeps_text_layout(element);
    // Blank text counts as content only inline: `<text> </text>` keeps its space, while a `<g>`
    // holding just spaces is written as `<g/>`.
    const bool has_content = std::ranges::any_of(element.children, [&](const XmlNode& child) {
        return child.is_element() || (inline_children ? !child.text.empty() : !is_blank_text(child));
    });
    if (!has_content) {
        out.append("/>");
        return;
    }
    out.push_back('>');
    for (const XmlNode& child : element.children) {
        if (child.is_element()) {
            if (!inline_children) {
                out.push_back('\n');
                out.append((depth + 1) * 4, ' ');
            }
            write_element(out, child, depth + 1, inline_children);
        } else if (inline_children) {
            // Text skipped when not inline is always blank, because any other text makes
            // `keeps_text_layout` true.
            append_escaped_text(out, child.text, false);
        }
    }
    if (!inline_children) {
        out.push_back('\n');
        out.append(depth * 4, ' ');
    }
    out.append("</");
    out.append(element.name);
    out.push_back('>');
}

}  // namespace

void clean_svg_tree(XmlNode& root, std::string_view id_prefix) { clean_element(root, id_prefix); }

std::string write_svg_tree(const XmlNode& root) {
    std::string out;
    write_element(out, root, 0, false);
    return out;
}

Result<XmlNode> read_svg_drawing_xml(std::span<const std::uint8_t> drawing) {
    // Declared outside the branch because `drawing`, and then `text`, may point into it until
    // parsing is done.
    Bytes inflated;
    if (is_gzip(drawing)) {
        auto bytes = inflate_gzip(drawing);
        if (!bytes) return std::unexpected(bytes.error());
        inflated = std::move(*bytes);
        drawing = inflated;
    }
    const std::string_view text(reinterpret_cast<const char*>(drawing.data()), drawing.size());
    if (!is_valid_utf8(text)) return fail("the drawing is not UTF-8 text");
    return read_xml_document(text);
}

Result<CleanedSvgDrawing> clean_svg_drawing(std::span<const std::uint8_t> drawing, std::string_view id_prefix,
                                            std::size_t max_depth) {
    auto root = read_svg_drawing_xml(drawing);
    if (!root) return std::unexpected(root.error());
    if (root->local_name() != "svg") return fail("the drawing is not an SVG document");
    clean_svg_tree(*root, id_prefix);
    // Runs after the cleanup, so elements already dropped do not count towards the depth.
    const std::size_t depth = fit_svg_tree_depth(*root, max_depth, id_prefix);

    // The size is measured from written text, so the tree is written once for measuring and again
    // below, after the root's width and height are set.
    const std::string first = write_svg_tree(*root);
    auto size = svg_document_size({reinterpret_cast<const std::uint8_t*>(first.data()), first.size()});
    if (!size) return std::unexpected(size.error());
    root->set_attribute("width", plain_text(static_cast<float>(size->width)));
    root->set_attribute("height", plain_text(static_cast<float>(size->height)));
    return CleanedSvgDrawing{write_svg_tree(*root), *size, depth};
}

}  // namespace lib_utils::image
