#include "lib_gui/plan/exporter/svg_document.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::plan::exporter {
namespace {

bool is_xml_allowed_char(char32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Bytes written as they stand in both attribute values and content: printable ASCII
// other than the five characters the text form escapes.
constexpr std::array<bool, 256> kSvgPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x80; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (char c : {'&', '<', '>', '"', '\''}) plain[static_cast<unsigned char>(c)] = false;
    return plain;
}();

// Writes one character of `text` at `offset` (anything but a plain byte) and moves
// past it.
void append_svg_escaped_char(std::string& out, std::string_view text, std::size_t& offset, bool attribute) {
    const std::size_t start = offset;
    const char32_t c = lib_utils::next_code_point(text, offset);
    if (!is_xml_allowed_char(c)) return;
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\'': out += attribute ? "&apos;" : "'"; break;
        default:
            if (c == 0xFFFD && text.compare(start, offset - start, "\xEF\xBF\xBD") != 0) {
                lib_utils::append_utf8(out, c);  // a broken byte run: its replacement
            } else {
                out.append(text.substr(start, offset - start));
            }
    }
}

// Whether any of eight bytes is not a plain byte (a control, a byte of a multi-byte
// character or one of the five escaped characters); may also flag plain bytes that
// follow such a byte, never miss one.
bool svg_word_has_special_byte(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ull;
    constexpr std::uint64_t kHighs = 0x8080'8080'8080'8080ull;
    const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    std::uint64_t flags = (word & kHighs) | has_zero_byte(word & 0xE0E0'E0E0'E0E0'E0E0ull);
    for (const char c : {'&', '<', '>', '"', '\''}) flags |= has_zero_byte(word ^ (kOnes * static_cast<unsigned char>(c)));
    return flags != 0;
}

void append_svg_escaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t run_start = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Eight bytes at a time; the last few padded with a plain byte.
        std::uint64_t word = 0x6161'6161'6161'6161ull;
        const std::size_t length = std::min<std::size_t>(8, text.size() - offset);
        std::memcpy(&word, text.data() + offset, length);
        if (!svg_word_has_special_byte(word)) {
            offset += length;
            continue;
        }
        if (kSvgPlainBytes[static_cast<unsigned char>(text[offset])]) {
            ++offset;
            continue;
        }
        out.append(text.data() + run_start, offset - run_start);
        append_svg_escaped_char(out, text, offset, attribute);
        run_start = offset;
    }
    out.append(text.data() + run_start, offset - run_start);
}

// The text of one recently written number; `bits` a NaN (never looked up) while empty.
struct SvgNumberText {
    std::uint32_t bits = 0xFFFF'FFFFu;
    std::uint8_t length = 0;
    char text[27] = {};
};
constexpr unsigned kSvgNumberTextBits = 10;
thread_local std::array<SvgNumberText, std::size_t{1} << kSvgNumberTextBits> t_svg_number_texts;

// About the text of one element of a plan, to size a document's text up front.
constexpr std::size_t kSvgBytesPerChild = 160;

constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

// An attribute the written form adds to an element's own: a colour's opacity, the older
// form of a reference (the element's own value, not copied), the namespace that form
// needs.
struct SvgAddedAttribute {
    std::string_view name;
    std::string text;
    const std::string* borrowed = nullptr;

    [[nodiscard]] std::string_view value() const { return borrowed != nullptr ? *borrowed : text; }
};

// The value of a hexadecimal digit of a colour the writers make (lower case).
int svg_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The alpha of a "#rrggbbaa" colour; none for any other value.
std::optional<int> svg_color_alpha(std::string_view value) {
    if (value.size() != 9 || value[0] != '#') return std::nullopt;
    for (std::size_t i = 1; i < 9; ++i) {
        if (svg_hex_digit(value[i]) < 0) return std::nullopt;
    }
    return svg_hex_digit(value[7]) * 16 + svg_hex_digit(value[8]);
}

// The opacity attribute that goes with a colour attribute.
std::string_view svg_opacity_name(std::string_view colour_attribute) {
    if (colour_attribute == "fill") return "fill-opacity";
    if (colour_attribute == "stroke") return "stroke-opacity";
    return {};
}

// An embedded file ("data:…"), which can be megabytes long.
bool is_svg_data_address(std::string_view reference) { return reference.starts_with("data:"); }

void write_svg_attribute(std::string& out, std::string_view key, std::string_view value) {
    out += ' ';
    out += key;
    out += "=\"";
    append_svg_escaped(out, value, true);
    out += '"';
}

// The attributes of `element` as written, in name order: a "#rrggbbaa" fill or stroke
// becomes "#rrggbb" with its alpha, when not opaque, as "fill-opacity" or
// "stroke-opacity" (times an opacity the element sets itself); a reference is written
// as "href" and again as "xlink:href", which readers of SVG 1.1 follow (an embedded
// file only as "xlink:href", which every reader follows, rather than twice); the
// document's root declares the "xlink" namespace.
void write_svg_attributes(std::string& out, const SvgElement& element, bool root) {
    std::array<SvgAddedAttribute, 4> added;
    std::size_t added_count = 0;
    for (const auto& [key, value] : element.attributes) {
        const std::string_view opacity = svg_opacity_name(key);
        if (opacity.empty()) continue;
        const std::optional<int> alpha = svg_color_alpha(value);
        if (!alpha || *alpha == 255) continue;
        float shown = static_cast<float>(*alpha) / 255.0f;
        if (const std::string* own = element.attributes.find(opacity)) {
            float factor = 1.0f;
            const auto [end, error] = std::from_chars(own->data(), own->data() + own->size(), factor);
            if (error == std::errc() && end == own->data() + own->size() && std::isfinite(factor)) shown *= factor;
        }
        added[added_count++] = SvgAddedAttribute{opacity, svg_number(shown)};
    }
    const std::string* href = element.attributes.find("href");
    if (href != nullptr && !element.attributes.contains("xlink:href")) {
        added[added_count++] = SvgAddedAttribute{"xlink:href", {}, href};
    }
    if (root && element.name == "svg" && !element.attributes.contains("xmlns:xlink")) {
        added[added_count++] = SvgAddedAttribute{"xmlns:xlink", std::string(kXlinkNamespace)};
    }
    const auto added_end = added.begin() + static_cast<std::ptrdiff_t>(added_count);
    // Four at most: put in name order one by one.
    for (std::size_t i = 1; i < added_count; ++i) {
        for (std::size_t j = i; j > 0 && added[j].name < added[j - 1].name; --j) std::swap(added[j], added[j - 1]);
    }
    const auto replaced = [&](std::string_view key) {
        // An opacity of the element's own goes out with its colour's alpha; an embedded
        // file's address once, as "xlink:href".
        if (key == "href") return is_svg_data_address(*href) && !element.attributes.contains("xlink:href");
        return std::any_of(added.begin(), added_end, [&](const SvgAddedAttribute& a) { return a.name == key; });
    };

    std::size_t next_added = 0;
    for (const auto& [key, value] : element.attributes) {
        while (next_added < added_count && added[next_added].name < key) {
            write_svg_attribute(out, added[next_added].name, added[next_added].value());
            ++next_added;
        }
        if (replaced(key)) continue;
        const std::string_view opacity = svg_opacity_name(key);
        const bool translucent_form = !opacity.empty() && svg_color_alpha(value).has_value();
        write_svg_attribute(out, key, translucent_form ? std::string_view(value).substr(0, 7) : std::string_view(value));
    }
    for (; next_added < added_count; ++next_added) {
        write_svg_attribute(out, added[next_added].name, added[next_added].value());
    }
}

void write_svg_element(std::string& out, const SvgElement& element, bool root) {
    if (element.name.empty()) {
        out += element.content;
        return;
    }
    out += '<';
    out += element.name;
    write_svg_attributes(out, element, root);
    if (element.content.empty() && element.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    append_svg_escaped(out, element.content, false);
    for (const SvgElement& child : element.children) {
        out += '\n';
        write_svg_element(out, child, false);
    }
    if (!element.children.empty()) out += '\n';
    out += "</";
    out += element.name;
    out += '>';
}

}  // namespace

void SvgAttributes::insert_or_assign(SvgAttributeName name, std::string value) {
    const std::string_view key = name.view();
    if (entries_.empty() || entries_.back().first < key) {  // names often come in order
        if (entries_.capacity() == 0) entries_.reserve(8);  // elements hold at most eight
        entries_.emplace_back(key, std::move(value));
        return;
    }
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& entry, std::string_view wanted) { return entry.first < wanted; });
    if (at->first == key) {
        at->second = std::move(value);
        return;
    }
    entries_.emplace(at, key, std::move(value));
}

const std::string* SvgAttributes::find(std::string_view name) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const Entry& entry, std::string_view key) { return entry.first < key; });
    return at != entries_.end() && at->first == name ? &at->second : nullptr;
}

const std::string& SvgAttributes::at(std::string_view name) const {
    if (const std::string* value = find(name)) return *value;
    throw std::out_of_range(fmt::format("the element has no attribute {}", name));
}

SvgElement& SvgElement::set(SvgAttributeName key, std::string value) {
    attributes.insert_or_assign(key, std::move(value));
    return *this;
}

SvgElement& SvgElement::set(SvgAttributeName key, float value) {
    std::string text;
    append_svg_number(text, value);
    return set(key, std::move(text));
}

void append_svg_number(std::string& out, float value) {
    // Below 2^24 the shortest text without exponent has the same digits as the plain
    // form (whole numbers there are exact); other values, and any text that came out
    // with an exponent, take the plain form's own path. A document repeats many of its
    // numbers (sizes, stroke widths, the corners of a badge), so the texts of recent
    // values are kept per thread, by their bits.
    if (std::fabs(value) < 16777216.0f) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        SvgNumberText& kept = t_svg_number_texts[(bits * 0x9E3779B1u) >> (32 - kSvgNumberTextBits)];
        if (kept.bits != bits) {
            char text[sizeof kept.text];
            const auto [end, error] = std::to_chars(text, text + sizeof text, value);
            if (error != std::errc() || std::find(text, end, 'e') != end) {
                out += lib_utils::plain_text(value);
                return;
            }
            kept.bits = bits;
            kept.length = static_cast<std::uint8_t>(end - text);
            std::copy(text, end, kept.text);
        }
        out.append(kept.text, kept.length);
        return;
    }
    out += lib_utils::plain_text(value);
}

std::string svg_number(float value) {
    std::string text;
    append_svg_number(text, value);
    return text;
}

std::string svg_color(const lib_geometry::Color32& color) {
    static constexpr std::string_view kSvgHexDigits = "0123456789abcdef";
    std::string text(9, '#');
    const std::uint8_t channels[] = {color.r(), color.g(), color.b(), color.a()};
    for (std::size_t i = 0; i < 4; ++i) {
        text[1 + 2 * i] = kSvgHexDigits[channels[i] >> 4];
        text[2 + 2 * i] = kSvgHexDigits[channels[i] & 0x0F];
    }
    return text;
}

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

SvgPathData& SvgPathData::command(char letter, std::initializer_list<float> numbers) {
    if (!text_.empty()) text_ += ' ';
    text_ += letter;
    bool first = true;
    for (float n : numbers) {
        if (!first) text_ += ',';
        append_svg_number(text_, n);
        first = false;
    }
    return *this;
}

std::string svg_translate(float x, float y) {
    std::string text = "translate(";
    append_svg_number(text, x);
    text += ',';
    append_svg_number(text, y);
    text += ')';
    return text;
}

std::string write_svg_document(const SvgElement& root) {
    std::string out;
    out.reserve(kSvgBytesPerChild * (root.children.size() + 1));
    write_svg_element(out, root, true);
    return out;
}

std::string svg_text_read_back(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = lib_utils::next_code_point(text, offset);
        if (is_xml_allowed_char(c)) lib_utils::append_utf8(out, c);
    }
    return out;
}

}  // namespace lib_gui::plan::exporter
