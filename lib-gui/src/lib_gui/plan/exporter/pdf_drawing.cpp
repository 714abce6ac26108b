/*
 * Draws a tree of SVG elements onto a PDF page and returns an error at the first attribute,
 * element or path it has no way to draw. The symbols are collected first, because a "use" finds
 * them by id; then the tree is walked in document order, each element taking its parent's style
 * and transform and adding its own. Shapes become path segments in page coordinates, which are
 * then painted with the resolved colours. The symbol table and the styles hold views and pointers
 * into the element tree, so the tree must stay unchanged while it is drawn.
 */
#include "lib_gui/plan/exporter/pdf_drawing.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "lib_utils/image/pdf_page.hpp"

namespace lib_gui::plan::exporter {
namespace {

using lib_utils::image::PdfColor;
using lib_utils::image::PdfPage;
using lib_utils::image::PdfTextAnchor;

std::unexpected<lib_utils::Error> cannot_draw(std::string_view what) {
    return lib_utils::fail("the plan's PDF cannot draw {}", what);
}

// An affine map (x, y) → (a·x + c·y + e, b·x + d·y + f).
struct TreeAffine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    double x(double px, double py) const { return a * px + c * py + e; }
    double y(double px, double py) const { return b * px + d * py + f; }
    // This map after `inner` (inner applied first).
    TreeAffine then(const TreeAffine& inner) const {
        // With this map moving by (10, 0) and `inner` scaling by 2, the point x = 3 is first
        // scaled to 6 and then moved to 16. Swapping the two would give 26.
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    // Compared exactly, so even a tiny turn or scale counts as one; the offsets e and f are free.
    bool moves_only() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0; }
    // The factor lengths are scaled by when the map keeps angles; nothing otherwise.
    std::optional<double> uniform_scale() const {
        // `sx` and `sy` are the squared lengths the unit vectors get, and `dot` is zero while they
        // stay at right angles. Scaling by (2, 2) gives 4, 4 and 0, so the factor is 2; scaling by
        // (2, 3) gives 4 and 9 and so nothing.
        const double sx = a * a + b * b;
        const double sy = c * c + d * d;
        const double dot = a * c + b * d;
        const double tolerance = 1e-9 * std::max(sx, sy);
        if (std::fabs(sx - sy) > tolerance || std::fabs(dot) > tolerance) return std::nullopt;
        // The determinant is the factor for areas, so its root is the one for lengths; the
        // absolute value lets mirrored maps through.
        return std::sqrt(std::fabs(a * d - b * c));
    }
};

// A number of an attribute, read as librsvg reads it (64-bit).
std::optional<double> tree_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // `std::from_chars` does not accept a leading plus sign, so it is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "5px" is refused. `from_chars` also reads "inf" and
    // "nan", which the last test keeps out.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Numbers separated by commas or blanks, from `at`; false at a character that is
// neither (`at` left there).
bool tree_next_number(std::string_view text, std::size_t& at, double& value) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t' || text[at] == '\n' ||
                                text[at] == '\r')) {
        ++at;
    }
    // Running out of text also returns false, with `at` at the end; `tree_transform` uses that to
    // tell a finished list from a bad character.
    if (at >= text.size()) return false;
    const char* begin = text.data() + at;
    if (*begin == '+') ++begin;
    // Reading stops at the first character that cannot continue the number, so no separator is
    // needed where a sign begins the next one: "10-5" gives 10 and then -5.
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

// "matrix", "translate", "scale" and "rotate" in a list, the first applied last.
std::optional<TreeAffine> tree_transform(std::string_view text) {
    TreeAffine out;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
        // An empty list gives the identity map.
        if (at >= text.size()) return out;
        const std::size_t open = text.find('(', at);
        if (open == std::string_view::npos) return std::nullopt;
        // Blanks between the name and the bracket are dropped below, so "rotate (45)" is read like
        // "rotate(45)".
        std::string_view name = text.substr(at, open - at);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const std::size_t close = text.find(')', open);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view arguments = text.substr(open + 1, close - open - 1);
        std::array<double, 6> n{};
        std::size_t count = 0;
        std::size_t p = 0;
        double value = 0.0;
        while (count < n.size() && tree_next_number(arguments, p, value)) n[count++] = value;
        while (p < arguments.size() && (arguments[p] == ' ' || arguments[p] == ',')) ++p;
        // Anything left over is refused, whether it is a seventh number or text that is no number.
        if (p != arguments.size()) return std::nullopt;
        TreeAffine step;
        if (name == "matrix" && count == 6) {
            step = {n[0], n[1], n[2], n[3], n[4], n[5]};
        } else if (name == "translate" && (count == 1 || count == 2)) {
            step.e = n[0];
            // A missing second value means no vertical move here, whereas "scale" repeats its
            // first value for the second axis.
            step.f = count == 2 ? n[1] : 0.0;
        } else if (name == "scale" && (count == 1 || count == 2)) {
            step.a = n[0];
            step.d = count == 2 ? n[1] : n[0];
        } else if (name == "rotate" && (count == 1 || count == 3)) {
            const double angle = n[0] * std::numbers::pi / 180.0;
            const double s = std::sin(angle);
            const double c = std::cos(angle);
            const TreeAffine turn{c, s, -s, c, 0.0, 0.0};
            if (count == 3) {
                // Turning about a point moves that point to the origin, turns, and moves it back.
                // For "rotate(90 10 0)" the point (12, 0) becomes (2, 0), then (0, 2), and ends at
                // (10, 2).
                step = TreeAffine{1, 0, 0, 1, n[1], n[2]}.then(turn).then(TreeAffine{1, 0, 0, 1, -n[1], -n[2]});
            } else {
                step = turn;
            }
        } else {
            return std::nullopt;
        }
        // Each new step goes inside the ones before it, so the last in the list meets the point
        // first: "translate(10 0) scale(2)" takes x = 3 to 16.
        out = out.then(step);
        at = close + 1;
    }
}

std::optional<PdfColor> tree_hex_color(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::array<int, 8> d{};
    // At most eight digits are decoded; the switch below refuses the lengths it has no case for,
    // so longer texts never reach past the array.
    for (std::size_t i = 0; i < hex.size() && i < d.size(); ++i) {
        d[i] = digit(hex[i]);
        if (d[i] < 0) return std::nullopt;
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i] * 16 + d[i + 1]); };
    switch (hex.size()) {
        case 3:
            // One digit stands for two equal ones, which is the same as multiplying by 17: "f"
            // gives 15 * 17 = 255 and "8" gives 136, the value of "88".
            return PdfColor{static_cast<std::uint8_t>(d[0] * 17), static_cast<std::uint8_t>(d[1] * 17),
                            static_cast<std::uint8_t>(d[2] * 17), 1.0};
        case 6: return PdfColor{byte(0), byte(2), byte(4), 1.0};
        // The last pair is the alpha as a fraction of 255, so "80" gives 128 / 255, about 0.5.
        case 8: return PdfColor{byte(0), byte(2), byte(4), byte(6) / 255.0};
        default: return std::nullopt;
    }
}

// A paint: none, or a colour.
struct TreePaint {
    bool none = false;
    PdfColor color;
    bool operator==(const TreePaint&) const = default;
};

// Only "none" and hexadecimal colours are read. Colour names and references to gradients give
// nothing, which `style_of` turns into an error.
std::optional<TreePaint> tree_paint(std::string_view text) {
    if (text == "none") return TreePaint{true, {}};
    if (text.size() > 1 && text.front() == '#') {
        if (auto color = tree_hex_color(text.substr(1))) return TreePaint{false, *color};
    }
    return std::nullopt;
}

// What an element passes to its children (as SVG inherits it), and its own opacity.
struct TreeInherited {
    TreePaint fill{false, PdfColor{}};
    // Nothing is outlined until an element or one of its ancestors names a stroke colour.
    TreePaint stroke{true, PdfColor{}};
    double fill_opacity = 1.0;
    double stroke_opacity = 1.0;
    double stroke_width = 1.0;
    // Holds the product of the opacities from the root down to this element, not only its own
    // value.
    double opacity = 1.0;
    // A view into the attribute's text in the element tree, so copying a style from parent to
    // child copies no string.
    std::string_view font_family = "sans-serif";
    double font_size = 12.0;
    PdfTextAnchor anchor = PdfTextAnchor::Start;
    bool operator==(const TreeInherited&) const = default;
};

// The transform and the stroke effect stand outside `inherited` because children do not take them
// over as style; the transform reaches them through the combined map instead.
struct TreeElementStyle {
    TreeInherited inherited;
    TreeAffine transform;
    bool non_scaling_stroke = false;
};

// Attributes the drawing reads somewhere; any other is refused.
bool tree_known_attribute(std::string_view name) {
    static constexpr std::string_view kKnown[] = {
        "cx",          "cy",           "d",          "dominant-baseline", "fill",           "fill-opacity",
        "font-family", "font-size",    "height",     "href",              "id",             "opacity",
        "overflow",    "r",            "rx",         "ry",                "stroke",         "stroke-opacity",
        "stroke-width", "text-anchor", "transform",  "vector-effect",     "width",          "x",
        "xlink:href",  "y"};
    for (std::string_view known : kKnown) {
        if (known == name) return true;
    }
    return false;
}

class TreeDrawer {
public:
    TreeDrawer(std::string_view language, PdfPage& page) : language_(language), page_(page) {}

    // Goes down into symbols as well, so one defined inside another is found. When an id occurs
    // twice the first symbol is kept, because `emplace` does not overwrite.
    void collect_symbols(const SvgElement& element) {
        for (const SvgElement& child : element.children) {
            if (child.name == "symbol") {
                if (const std::string* id = child.attributes.find("id")) symbols_.emplace(*id, &child);
            }
            collect_symbols(child);
        }
    }

    lib_utils::Status draw_children(const SvgElement& parent, const TreeInherited& inherited, const TreeAffine& ctm) {
        for (const SvgElement& child : parent.children) {
            // The first failure ends the walk, and what was drawn before it stays on the page.
            if (auto drawn = draw(child, inherited, ctm); !drawn) return drawn;
        }
        return {};
    }

private:
    lib_utils::Result<TreeElementStyle> style_of(const SvgElement& element, const TreeInherited& parent) {
        // Starts from a copy of the parent's style, so an attribute the element lacks keeps the
        // inherited value.
        TreeElementStyle style{parent, {}, false};
        TreeInherited& own = style.inherited;
        // The parent's opacity is set aside while the attributes are read, so that the element's
        // own value can be multiplied with it at the end.
        own.opacity = 1.0;
        for (const auto& [name, value] : element.attributes) {
            if (!tree_known_attribute(name)) return cannot_draw(fmt::format("the attribute \"{}\"", name));
            // On unreadable text `out` keeps its old value and the error quotes the attribute; the
            // error is looked at once, after the whole chain of names.
            const auto number = [&](double& out) -> lib_utils::Status {
                auto read = tree_number(value);
                if (!read) return cannot_draw(fmt::format("{}=\"{}\"", name, value));
                out = *read;
                return {};
            };
            lib_utils::Status status;
            if (name == "fill" || name == "stroke") {
                auto paint = tree_paint(value);
                if (!paint) return cannot_draw(fmt::format("{}=\"{}\"", name, value));
                (name == "fill" ? own.fill : own.stroke) = *paint;
            } else if (name == "fill-opacity") {
                status = number(own.fill_opacity);
            } else if (name == "stroke-opacity") {
                status = number(own.stroke_opacity);
            } else if (name == "opacity") {
                status = number(own.opacity);
            } else if (name == "stroke-width") {
                status = number(own.stroke_width);
            } else if (name == "font-family") {
                own.font_family = value;
            } else if (name == "font-size") {
                status = number(own.font_size);
            } else if (name == "text-anchor") {
                if (value == "start") {
                    own.anchor = PdfTextAnchor::Start;
                } else if (value == "middle") {
                    own.anchor = PdfTextAnchor::Middle;
                } else if (value == "end") {
                    own.anchor = PdfTextAnchor::End;
                } else {
                    return cannot_draw(fmt::format("text-anchor=\"{}\"", value));
                }
            } else if (name == "vector-effect") {
                if (value == "non-scaling-stroke") {
                    style.non_scaling_stroke = true;
                } else if (value != "none") {
                    return cannot_draw(fmt::format("vector-effect=\"{}\"", value));
                }
            } else if (name == "transform") {
                auto transform = tree_transform(value);
                if (!transform) return cannot_draw(fmt::format("transform=\"{}\"", value));
                style.transform = *transform;
            } else if (name == "overflow") {
                if (value != "visible") return cannot_draw(fmt::format("overflow=\"{}\"", value));
            }
            // Read where they apply: the geometry, "href", "id"; librsvg reads no
            // "dominant-baseline".
            if (!status) return std::unexpected(status.error());
        }
        // A parent at 0.5 with a child at 0.5 paints the child at 0.25. The product goes into each
        // fill and stroke on its own, so overlapping children of a faded group show through each
        // other.
        own.opacity *= parent.opacity;
        return style;
    }

    // Tells a missing attribute from a broken one: missing gives the fallback, unreadable gives
    // nothing, which the callers report as an error.
    std::optional<double> number_attribute(const SvgElement& element, std::string_view name, double fallback) {
        const std::string* value = element.attributes.find(name);
        if (value == nullptr) return fallback;
        return tree_number(*value);
    }

    lib_utils::Status draw(const SvgElement& element, const TreeInherited& inherited, const TreeAffine& ctm) {
        // An element without a name is raw text placed in the tree, which has no structure to draw
        // from.
        if (element.name.empty()) return cannot_draw("text inserted as it stands");
        if (element.name == "symbol") return {};  // drawn where it is used
        auto style = style_of(element, inherited);
        if (!style) return std::unexpected(style.error());
        // The element's transform goes inside the one built so far, so it acts on the element's
        // coordinates before those of its ancestors do.
        const TreeAffine local = ctm.then(style->transform);
        if (element.name == "g") return draw_children(element, style->inherited, local);
        if (element.name == "use") return draw_use(element, style->inherited, local);
        if (element.name == "text") return draw_text(element, *style, local);
        // Groups, uses and texts have returned by now; the shapes that remain are drawn only from
        // attributes, so anything inside them is refused instead of being lost unnoticed.
        if (!element.children.empty() || !element.content.empty()) {
            return cannot_draw(fmt::format("the content of a \"{}\"", element.name));
        }
        if (element.name == "path") {
            const std::string* data = element.attributes.find("d");
            if (data == nullptr) return {};
            if (auto built = add_path_data(*data, local); !built) return built;
        } else if (element.name == "rect") {
            if (auto built = add_rect(element, local); !built) return built;
        } else if (element.name == "circle") {
            if (auto built = add_circle(element, local); !built) return built;
        } else {
            return cannot_draw(fmt::format("the element \"{}\"", element.name));
        }
        // By this point the shape's segments are on the page, already in page coordinates; this
        // call adds the colours and the line width.
        return paint_path(*style, local);
    }

    lib_utils::Status draw_use(const SvgElement& element, const TreeInherited& inherited, const TreeAffine& ctm) {
        const std::string* href = element.attributes.find("href");
        // The plain "href" wins when both spellings are present.
        if (href == nullptr) href = element.attributes.find("xlink:href");
        // Only references within the same tree are followed; others draw nothing and are no error,
        // and the same goes for an id no symbol has.
        if (href == nullptr || href->empty() || href->front() != '#') return {};
        const auto found = symbols_.find(href->substr(1));
        if (found == symbols_.end()) return {};
        const auto x = number_attribute(element, "x", 0.0);
        const auto y = number_attribute(element, "y", 0.0);
        if (!x || !y) return cannot_draw("the place of a \"use\"");
        const SvgElement& symbol = *found->second;
        // A symbol used again under the same inherited style has the style it had.
        SymbolStyle& known = symbol_styles_[&symbol];
        // The style is worked out again only when the inherited one differs from the last use,
        // which spares reading the attributes of a symbol that is repeated many times.
        if (!known.style || !(known.inherited == inherited)) {
            auto style = style_of(symbol, inherited);
            if (!style) return std::unexpected(style.error());
            known = {inherited, *style};
        }
        const TreeInherited symbol_inherited = known.style->inherited;  // a use inside may change `known`
        // The children get only the map of the "use" and its offset, so a transform on the symbol
        // itself would have no effect; it is refused instead.
        if (symbol.attributes.contains("transform")) return cannot_draw("a symbol's own transform");
        // Stops a symbol that leads back to itself from recursing without end. Sixteen nested uses
        // are drawn, and the seventeenth is refused.
        if (++depth_ > kMaxUseDepth) return cannot_draw("symbols used inside themselves");
        // The offset is applied before the surrounding map: under a scale of 2, a "use" at x = 5
        // puts the symbol's origin 10 units along.
        auto drawn = draw_children(symbol, symbol_inherited, ctm.then(TreeAffine{1, 0, 0, 1, *x, *y}));
        --depth_;
        return drawn;
    }

    lib_utils::Status draw_text(const SvgElement& element, const TreeElementStyle& style, const TreeAffine& ctm) {
        if (!element.children.empty()) return cannot_draw("a text's inner elements");
        // The text handed to the page has a position and a size but no matrix here, so only a map
        // that merely moves can be honoured.
        if (!ctm.moves_only()) return cannot_draw("a text turned or scaled");
        const auto x = number_attribute(element, "x", 0.0);
        const auto y = number_attribute(element, "y", 0.0);
        if (!x || !y) return cannot_draw("the place of a \"text\"");
        const TreeInherited& s = style.inherited;
        if (s.fill.none) return {};
        lib_utils::image::PdfText text;
        text.text = svg_text_read_back(element.content);
        text.x = ctm.x(*x, *y);
        text.y = ctm.y(*x, *y);
        text.font_size = s.font_size;
        text.font_family = std::string(s.font_family);
        text.language = std::string(language_);
        text.anchor = s.anchor;
        text.color = s.fill.color;
        // All three factors multiply: an opaque colour with a fill opacity of 0.5 inside a group
        // at 0.5 ends at 0.25.
        text.color.alpha *= s.fill_opacity * s.opacity;
        page_.draw_text(std::move(text));
        return {};
    }

    lib_utils::Status paint_path(const TreeElementStyle& style, const TreeAffine& ctm) {
        const TreeInherited& s = style.inherited;
        lib_utils::image::PdfPaint paint;
        if (!s.fill.none) {
            paint.fill = s.fill.color;
            paint.fill->alpha *= s.fill_opacity * s.opacity;
        }
        if (!s.stroke.none && s.stroke_width > 0.0) {
            paint.stroke = s.stroke.color;
            paint.stroke->alpha *= s.stroke_opacity * s.opacity;
            // The path's points were already mapped, so the line width has to be mapped here:
            // under a scale of 2 a width of 1.5 becomes 3, while a non-scaling stroke stays at
            // 1.5.
            if (style.non_scaling_stroke) {
                paint.stroke_width = s.stroke_width;
            } else if (const auto scale = ctm.uniform_scale()) {
                paint.stroke_width = s.stroke_width * *scale;
            } else {
                // An uneven map would make the line thicker in one direction than in the other,
                // which a single width cannot express.
                return cannot_draw("a stroke stretched unevenly");
            }
        }
        page_.draw_path(paint);
        return {};
    }

    void move(const TreeAffine& m, double x, double y) { page_.move_to(m.x(x, y), m.y(x, y)); }
    void line(const TreeAffine& m, double x, double y) { page_.line_to(m.x(x, y), m.y(x, y)); }
    // Mapping only the end and control points is exact, because an affine map of a cubic Bézier
    // curve is the curve of the mapped points.
    void curve(const TreeAffine& m, double x1, double y1, double x2, double y2, double x3, double y3) {
        page_.curve_to(m.x(x1, y1), m.y(x1, y1), m.x(x2, y2), m.y(x2, y2), m.x(x3, y3), m.y(x3, y3));
    }

    // An elliptical arc from (x0, y0) as SVG defines it, in cubic pieces of at most a
    // quarter turn (as librsvg cuts it).
    void arc(const TreeAffine& m, double x0, double y0, double rx, double ry, double rotation_deg, bool large, bool sweep,
             double x, double y) {
        // Equal ends draw nothing, so a full circle can never be a single arc.
        if (x0 == x && y0 == y) return;
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        if (rx == 0.0 || ry == 0.0) {
            line(m, x, y);
            return;
        }
        const double phi = rotation_deg * std::numbers::pi / 180.0;
        const double cos_phi = std::cos(phi);
        const double sin_phi = std::sin(phi);
        // Half the vector from the end to the start, turned below into the ellipse's own axes; in
        // that frame the middle between the two ends is the origin.
        const double dx2 = (x0 - x) / 2.0;
        const double dy2 = (y0 - y) / 2.0;
        const double x1p = cos_phi * dx2 + sin_phi * dy2;
        const double y1p = -sin_phi * dx2 + cos_phi * dy2;
        // Above 1 the ellipse is too small to reach both ends and is enlarged until it just does.
        // From (0, 0) to (10, 0) with radius 2, `x1p` is -5 and lambda 25 / 4 = 6.25, so the
        // radius grows by 2.5 to 5.
        const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
        if (lambda > 1.0) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
        const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
        // After such an enlargement the numerator is zero apart from rounding; the lower bound
        // keeps a slightly negative result out of the square root.
        double coefficient = denominator == 0.0 ? 0.0 : std::sqrt(std::max(0.0, numerator / denominator));
        // Two ellipses of this size pass through both ends, with centres on opposite sides of the
        // chord; the two flags together choose the side.
        if (large == sweep) coefficient = -coefficient;
        const double cxp = coefficient * rx * y1p / ry;
        const double cyp = -coefficient * ry * x1p / rx;
        // Turns the centre back to the caller's axes and adds the middle of the chord, which was
        // the origin until here.
        const double cx = cos_phi * cxp - sin_phi * cyp + (x0 + x) / 2.0;
        const double cy = sin_phi * cxp + cos_phi * cyp + (y0 + y) / 2.0;
        // The signed angle from u to v, between -π and π.
        const auto angle = [](double ux, double uy, double vx, double vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        const double theta1 = angle(1.0, 0.0, (x1p - cxp) / rx, (y1p - cyp) / ry);
        double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
        // The angle found is the short way round, so a full turn is added or taken off when its
        // direction contradicts `sweep`: -90 degrees with `sweep` set becomes 270.
        if (!sweep && delta > 0.0) delta -= 2.0 * std::numbers::pi;
        if (sweep && delta < 0.0) delta += 2.0 * std::numbers::pi;
        // The small addition absorbs rounding: a quarter turn that comes out a hair above π/2
        // stays one piece instead of being split in two.
        const int pieces = static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2.0 + 0.001)));
        const double step = delta / pieces;
        // The length of the control handles on a unit circle, about 0.552 for a quarter turn. It
        // takes the sign of `step`, so the handles point the right way in both directions.
        const double t = 4.0 / 3.0 * std::tan(step / 4.0);
        const auto on_ellipse = [&](double ex, double ey, double& px, double& py) {
            px = cx + cos_phi * rx * ex - sin_phi * ry * ey;
            py = cy + sin_phi * rx * ex + cos_phi * ry * ey;
        };
        for (int i = 0; i < pieces; ++i) {
            const double a = theta1 + step * i;
            const double b = (i + 1 == pieces) ? theta1 + delta : a + step;
            const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
            double p1x, p1y, p2x, p2y, p3x, p3y;
            on_ellipse(ca - t * sa, sa + t * ca, p1x, p1y);
            on_ellipse(cb + t * sb, sb - t * cb, p2x, p2y);
            // The last piece ends on the given point itself, not on a computed one, so the next
            // segment joins without a rounding gap.
            if (i + 1 == pieces) {
                p3x = x;
                p3y = y;
            } else {
                on_ellipse(cb, sb, p3x, p3y);
            }
            curve(m, p1x, p1y, p2x, p2y, p3x, p3y);
        }
    }

    // Reads commands one by one and keeps the last letter, so further numbers without a letter
    // repeat that command. Points are tracked in the element's own coordinates and mapped only
    // when handed to the page, which keeps relative commands independent of the transform.
    lib_utils::Status add_path_data(std::string_view d, const TreeAffine& m) {
        std::size_t at = 0;
        char command = 0;
        double cx = 0.0, cy = 0.0;          // current point
        double sx = 0.0, sy = 0.0;          // start of the sub-path
        bool started = false;
        const auto bad = [&] { return cannot_draw(fmt::format("d=\"{}\"", d)); };
        while (true) {
            while (at < d.size() && (d[at] == ' ' || d[at] == ',' || d[at] == '\t' || d[at] == '\n' || d[at] == '\r')) {
                ++at;
            }
            if (at >= d.size()) break;
            const char c = d[at];
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                command = c;
                ++at;
                if (command == 'Z' || command == 'z') {
                    if (started) page_.close_path();
                    // After closing, the current point is the start of the sub-path, and a
                    // relative command that follows counts from there.
                    cx = sx;
                    cy = sy;
                    // Clearing the command makes a number straight after "Z" an error, as at the
                    // very start of the data.
                    command = 0;
                    continue;
                }
            } else if (command == 0) {
                return bad();
            }
            const bool relative = command >= 'a';
            // Relative commands add the current point, absolute ones add zero, so each case below
            // serves both forms.
            const double ox = relative ? cx : 0.0;
            const double oy = relative ? cy : 0.0;
            std::array<double, 7> n{};
            const auto take = [&](std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (!tree_next_number(d, at, n[i])) return false;
                }
                return true;
            };
            switch (command) {
                case 'M':
                case 'm':
                    if (!take(2)) return bad();
                    // The sub-path's start is recorded here for a later "Z". In "m 10 10 5 0" the
                    // first pair moves to (10, 10) and the second draws a line to (15, 10).
                    cx = sx = ox + n[0];
                    cy = sy = oy + n[1];
                    move(m, cx, cy);
                    started = true;
                    command = relative ? 'l' : 'L';  // further pairs are lines
                    break;
                case 'L':
                case 'l':
                    // Too few numbers, or a drawing command before the first move, make the whole
                    // path an error.
                    if (!take(2) || !started) return bad();
                    cx = ox + n[0];
                    cy = oy + n[1];
                    line(m, cx, cy);
                    break;
                case 'H':
                case 'h':
                    if (!take(1) || !started) return bad();
                    cx = ox + n[0];
                    line(m, cx, cy);
                    break;
                case 'V':
                case 'v':
                    if (!take(1) || !started) return bad();
                    cy = oy + n[0];
                    line(m, cx, cy);
                    break;
                case 'C':
                case 'c':
                    if (!take(6) || !started) return bad();
                    // All three pairs of a relative curve count from the point where the command
                    // began, so the current point is updated only afterwards.
                    curve(m, ox + n[0], oy + n[1], ox + n[2], oy + n[3], ox + n[4], oy + n[5]);
                    cx = ox + n[4];
                    cy = oy + n[5];
                    break;
                case 'A':
                case 'a':
                    if (!take(7) || !started) return bad();
                    // Only the end point takes the relative offset; the radii, the rotation and
                    // the two flags are used as written.
                    arc(m, cx, cy, n[0], n[1], n[2], n[3] != 0.0, n[4] != 0.0, ox + n[5], oy + n[6]);
                    cx = ox + n[5];
                    cy = oy + n[6];
                    break;
                default: return bad();
            }
        }
        return {};
    }

    lib_utils::Status add_rect(const SvgElement& element, const TreeAffine& m) {
        const auto x = number_attribute(element, "x", 0.0);
        const auto y = number_attribute(element, "y", 0.0);
        const auto w = number_attribute(element, "width", 0.0);
        const auto h = number_attribute(element, "height", 0.0);
        const std::string* rx_text = element.attributes.find("rx");
        const std::string* ry_text = element.attributes.find("ry");
        const auto rx_read = number_attribute(element, "rx", 0.0);
        const auto ry_read = number_attribute(element, "ry", 0.0);
        if (!x || !y || !w || !h || !rx_read || !ry_read) return cannot_draw("a \"rect\"'s geometry");
        // A rectangle without a positive width and height adds no segments and is no error.
        if (!(*w > 0.0) || !(*h > 0.0)) return {};
        // A radius that is not given takes the other one's value, so rx = 4 alone rounds the
        // corners by 4 both ways. The attribute's presence decides, because a written 0 has to
        // stay 0.
        double rx = rx_text ? *rx_read : *ry_read;
        double ry = ry_text ? *ry_read : *rx_read;
        // A radius is held to half the side: a width of 10 with rx = 8 uses 5, and the two corners
        // meet in the middle.
        rx = std::min(std::fabs(rx), *w / 2.0);
        ry = std::min(std::fabs(ry), *h / 2.0);
        if (rx == 0.0 || ry == 0.0) {
            move(m, *x, *y);
            line(m, *x + *w, *y);
            line(m, *x + *w, *y + *h);
            line(m, *x, *y + *h);
            page_.close_path();
            return {};
        }
        const double right = *x + *w;
        const double bottom = *y + *h;
        // Goes round from the end of the top left corner along the top side; each arc ends where
        // the next side begins, and `sweep` is set on all four so that the corners bulge outwards.
        move(m, *x + rx, *y);
        line(m, right - rx, *y);
        arc(m, right - rx, *y, rx, ry, 0.0, false, true, right, *y + ry);
        line(m, right, bottom - ry);
        arc(m, right, bottom - ry, rx, ry, 0.0, false, true, right - rx, bottom);
        line(m, *x + rx, bottom);
        arc(m, *x + rx, bottom, rx, ry, 0.0, false, true, *x, bottom - ry);
        line(m, *x, *y + ry);
        arc(m, *x, *y + ry, rx, ry, 0.0, false, true, *x + rx, *y);
        page_.close_path();
        return {};
    }

    lib_utils::Status add_circle(const SvgElement& element, const TreeAffine& m) {
        const auto cx = number_attribute(element, "cx", 0.0);
        const auto cy = number_attribute(element, "cy", 0.0);
        const auto r = number_attribute(element, "r", 0.0);
        if (!cx || !cy || !r) return cannot_draw("a \"circle\"'s geometry");
        if (!(*r > 0.0)) return {};
        // Four quarter arcs from the rightmost point, each starting exactly where the last one
        // ended.
        move(m, *cx + *r, *cy);
        arc(m, *cx + *r, *cy, *r, *r, 0.0, false, true, *cx, *cy + *r);
        arc(m, *cx, *cy + *r, *r, *r, 0.0, false, true, *cx - *r, *cy);
        arc(m, *cx - *r, *cy, *r, *r, 0.0, false, true, *cx, *cy - *r);
        arc(m, *cx, *cy - *r, *r, *r, 0.0, false, true, *cx + *r, *cy);
        page_.close_path();
        return {};
    }

    static constexpr int kMaxUseDepth = 16;
    std::string_view language_;
    PdfPage& page_;
    std::unordered_map<std::string_view, const SvgElement*> symbols_;
    // The style each symbol took at its last use, and what it inherited there.
    struct SymbolStyle {
        TreeInherited inherited;
        std::optional<TreeElementStyle> style;
    };
    // Keyed by the symbol's address, and only the latest style per symbol is kept, so alternating
    // between two inherited styles works it out each time.
    std::unordered_map<const SvgElement*, SymbolStyle> symbol_styles_;
    int depth_ = 0;
};

}  // namespace

lib_utils::Status draw_svg_children(const SvgElement& root, std::string_view language,
                                    lib_utils::image::PdfPage& page) {
    TreeDrawer drawer(language, page);
    // Must come before the drawing, because a "use" may stand ahead of its symbol in the tree.
    drawer.collect_symbols(root);
    TreeAffine ctm;
    if (const std::string* transform = root.attributes.find("transform")) {
        auto read = tree_transform(*transform);
        if (!read) return cannot_draw(fmt::format("transform=\"{}\"", *transform));
        ctm = *read;
    }
    // Of the root's attributes only the transform is applied here; the style starts from the
    // defaults.
    return drawer.draw_children(root, TreeInherited{}, ctm);
}

}  // namespace lib_gui::plan::exporter
