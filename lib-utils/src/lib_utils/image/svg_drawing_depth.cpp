#include "lib_utils/image/svg_drawing_depth.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib_utils/float_text.hpp"
#include "lib_utils/text.hpp"

namespace lib_utils::image {
namespace {

// ---------------------------------------------------------------------------
// Transforms

// The matrix [a c e; b d f; 0 0 1].
struct Affine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
};

// `m` applied after `n`: what the transform list "m n" means.
Affine times(const Affine& m, const Affine& n) {
    return Affine{m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d,
                  m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_separators(std::string_view text, std::size_t& at, bool comma) {
    while (at < text.size() && (is_space(text[at]) || (comma && text[at] == ','))) ++at;
}

// A number of the SVG grammar at `at` ("-1.5e3", ".5", "5.", "+2"), moving past it.
std::optional<double> read_number(std::string_view text, std::size_t& at) {
    std::size_t i = at;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    std::size_t digits = i - mantissa;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
        digits += i - fraction;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && is_digit(text[exponent])) {
            i = exponent;
            while (i < text.size() && is_digit(text[i])) ++i;
        }
    }
    std::string_view token = text.substr(at, i - at);
    if (token.front() == '+') token.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
    at = i;
    return value;
}

double radians(double degrees) { return degrees * (3.14159265358979323846 / 180.0); }

// One transform function from its name and numbers.
std::optional<Affine> transform_function(std::string_view name, const std::vector<double>& v) {
    const std::size_t n = v.size();
    if (name == "matrix" && n == 6) return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
    if (name == "translate" && (n == 1 || n == 2)) return Affine{1, 0, 0, 1, v[0], n == 2 ? v[1] : 0.0};
    if (name == "scale" && (n == 1 || n == 2)) return Affine{v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
    if (name == "rotate" && (n == 1 || n == 3)) {
        const double angle = radians(v[0]);
        const Affine turn{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
        if (n == 1) return turn;
        return times(times(Affine{1, 0, 0, 1, v[1], v[2]}, turn), Affine{1, 0, 0, 1, -v[1], -v[2]});
    }
    if (name == "skewX" && n == 1) return Affine{1, 0, std::tan(radians(v[0])), 1, 0, 0};
    if (name == "skewY" && n == 1) return Affine{1, std::tan(radians(v[0])), 0, 1, 0, 0};
    return std::nullopt;
}

// A "transform" attribute as one matrix; nothing when it does not read.
std::optional<Affine> parse_transform(std::string_view text) {
    Affine result;
    std::size_t at = 0;
    skip_separators(text, at, false);
    while (at < text.size()) {
        const std::size_t name_start = at;
        while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'))) {
            ++at;
        }
        const std::string_view name = text.substr(name_start, at - name_start);
        skip_separators(text, at, false);
        if (name.empty() || at >= text.size() || text[at] != '(') return std::nullopt;
        ++at;
        std::vector<double> values;
        skip_separators(text, at, false);
        while (at < text.size() && text[at] != ')') {
            const auto value = read_number(text, at);
            if (!value || values.size() == 6) return std::nullopt;
            values.push_back(*value);
            skip_separators(text, at, true);
        }
        if (at >= text.size()) return std::nullopt;
        ++at;  // ')'
        const auto function = transform_function(name, values);
        if (!function) return std::nullopt;
        result = times(result, *function);
        skip_separators(text, at, true);
    }
    for (const double v : {result.a, result.b, result.c, result.d, result.e, result.f}) {
        if (!std::isfinite(v)) return std::nullopt;
    }
    return result;
}

// A matrix number with the digits of single precision (as the planner's own SVG
// writes numbers), the double's when it has no such form.
std::string matrix_number(double v) {
    const auto single = static_cast<float>(v);
    if (std::isfinite(single) && (single != 0.0f || v == 0.0)) return plain_text(single);
    return plain_text(v);
}

std::string matrix_text(const Affine& m) {
    return fmt::format("matrix({} {} {} {} {} {})", matrix_number(m.a), matrix_number(m.b), matrix_number(m.c),
                       matrix_number(m.d), matrix_number(m.e), matrix_number(m.f));
}

// ---------------------------------------------------------------------------
// Properties

// Inherited properties that have an attribute of their own, so that a value can move
// from a style onto an element as an attribute.
constexpr std::string_view kInheritedProperties[]{
    "clip-rule",        "color",           "color-interpolation", "color-interpolation-filters",
    "color-rendering",  "cursor",          "direction",           "fill",
    "fill-opacity",     "fill-rule",       "font-family",         "font-size",
    "font-size-adjust", "font-stretch",    "font-style",          "font-variant",
    "font-weight",      "glyph-orientation-horizontal",           "glyph-orientation-vertical",
    "image-rendering",  "kerning",         "letter-spacing",      "marker-end",
    "marker-mid",       "marker-start",    "pointer-events",      "shape-rendering",
    "stroke",           "stroke-dasharray", "stroke-dashoffset",  "stroke-linecap",
    "stroke-linejoin",  "stroke-miterlimit", "stroke-opacity",    "stroke-width",
    "text-anchor",      "text-rendering",  "visibility",          "word-spacing",
    "writing-mode",
};

bool is_inherited_property(std::string_view name) {
    return std::ranges::find(kInheritedProperties, name) != std::end(kInheritedProperties);
}

// Settings of properties that are not inherited, at values that change nothing.
bool is_idle_setting(std::string_view name, std::string_view value) {
    const std::string v = text::ascii_lower(value);
    if (name == "enable-background") return true;  // read by no renderer
    if (name == "display") return v == "inline";
    if (name == "opacity") return v == "1";
    if (name == "mix-blend-mode") return v == "normal";
    if (name == "isolation") return v == "auto";
    if (name == "filter" || name == "clip-path" || name == "mask") return v == "none";
    return false;
}

// Whether a value means the same wherever it is set: not one taken from or relative to
// the parent or the element's other values.
bool is_context_free(std::string_view value) {
    const std::string v = text::ascii_lower(value);
    static constexpr std::array<std::string_view, 14> kRelative{
        "inherit", "currentcolor", "var(",    "calc(",  "attr(", "em",    "ex",
        "%",       "larger",       "smaller", "bolder", "lighter", "wider", "narrower",
    };
    return std::ranges::none_of(kRelative, [&](std::string_view token) { return v.find(token) != std::string::npos; });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

using Declarations = std::vector<std::pair<std::string, std::string>>;

// The declarations of a "style" attribute, names in lower case; nothing for a style
// this reading does not follow (comments, escapes, priorities).
std::optional<Declarations> style_declarations(std::string_view style) {
    if (style.find_first_of("\\{}!") != std::string_view::npos || style.find("/*") != std::string_view::npos) {
        return std::nullopt;
    }
    Declarations out;
    std::size_t at = 0;
    while (at <= style.size()) {
        const std::size_t end = std::min(style.find(';', at), style.size());
        const std::string_view declaration = trimmed(style.substr(at, end - at));
        at = end + 1;
        if (declaration.empty()) continue;
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string name = text::ascii_lower(trimmed(declaration.substr(0, colon)));
        if (name.empty()) return std::nullopt;
        out.emplace_back(name, std::string(trimmed(declaration.substr(colon + 1))));
    }
    return out;
}

using Properties = std::map<std::string, std::string, std::less<>>;

// The inherited properties an element sets itself: its attributes, overridden by its
// style; nothing when its style does not read.
std::optional<Properties> own_properties(const XmlNode& element) {
    Properties out;
    for (const auto& [name, value] : element.attributes) {
        if (is_inherited_property(name)) out[name] = value;
    }
    if (const std::string* style = element.attribute("style")) {
        auto declarations = style_declarations(*style);
        if (!declarations) return std::nullopt;
        for (auto& [name, value] : *declarations) {
            if (is_inherited_property(name)) out[name] = std::move(value);
        }
    }
    return out;
}

bool sets_in_style(const XmlNode& element, std::string_view property) {
    const std::string* style = element.attribute("style");
    if (style == nullptr) return false;
    const auto declarations = style_declarations(*style);
    return declarations && std::ranges::any_of(*declarations, [&](const auto& d) { return d.first == property; });
}

// ---------------------------------------------------------------------------
// Elements

enum class ChildKind : std::uint8_t {
    Drawn,       // drawn where it stands, under its ancestors' transforms
    Definition,  // drawn only where referenced; inherits through the document
    Symbol,      // drawn only through "use", inheriting from it
    Passive,     // never drawn: descriptions, other programs' elements
};

std::optional<ChildKind> child_kind(const XmlNode& element) {
    const std::string_view name = element.name;
    if (name.find(':') != std::string_view::npos) return ChildKind::Passive;
    for (std::string_view drawn : {"g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "text",
                                   "use", "image", "a", "switch"}) {
        if (name == drawn) return ChildKind::Drawn;
    }
    for (std::string_view definition :
         {"defs", "clipPath", "mask", "pattern", "marker", "linearGradient", "radialGradient", "filter"}) {
        if (name == definition) return ChildKind::Definition;
    }
    if (name == "symbol") return ChildKind::Symbol;
    if (name == "title" || name == "desc" || name == "metadata") return ChildKind::Passive;
    return std::nullopt;
}

// Elements whose children may be rearranged: neither a "switch" (which draws its first
// fitting child) nor an element whose children must be of given kinds.
bool holds_rearrangeable_children(const XmlNode& element) {
    for (std::string_view name : {"svg", "g", "a", "defs", "symbol", "marker", "pattern", "mask"}) {
        if (element.name == name) return true;
    }
    return false;
}

// Other programs' attributes ("inkscape:label", "data-name"), which no renderer reads.
bool is_foreign_attribute(std::string_view name) {
    if (name.starts_with("data-")) return true;
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view prefix = name.substr(0, colon);
    return prefix != "xml" && prefix != "xmlns" && prefix != "xlink";
}

// Characters of the ids this reading can find in references.
bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool is_plain_id(std::string_view id) { return !id.empty() && std::ranges::all_of(id, is_id_char); }

// Every word of every attribute value that could name an element ("#a", "url(#a)",
// "a.begin"); geometry and ids themselves are not looked at.
class References {
public:
    explicit References(const XmlNode& root) { collect(root); }
    bool names(std::string_view id) const { return !is_plain_id(id) || words_.contains(id); }

private:
    void collect(const XmlNode& element) {
        for (const auto& [name, value] : element.attributes) {
            if (name == "id" || name == "d" || name == "points" || name == "transform" || name == "viewBox") continue;
            std::size_t at = 0;
            while (at < value.size()) {
                while (at < value.size() && !is_id_char(value[at])) ++at;
                const std::size_t start = at;
                while (at < value.size() && is_id_char(value[at])) ++at;
                if (at > start) words_.emplace(value.substr(start, at - start));
            }
        }
        for (const XmlNode& child : element.children) {
            if (child.is_element()) collect(child);
        }
    }
    std::set<std::string, std::less<>> words_;
};

bool is_blank(std::string_view text) { return trimmed(text).empty(); }

// Whether the tree may be rearranged at all: an unprefixed SVG root, no style sheet and
// no namespace declared below the root.
bool may_rearrange(const XmlNode& element, bool root) {
    if (root && element.name != "svg") return false;
    if (element.local_name() == "style") return false;
    if (!root && std::ranges::any_of(element.attributes, [](const auto& a) {
            return a.first == "xmlns" || a.first.starts_with("xmlns:");
        })) {
        return false;
    }
    return std::ranges::all_of(element.children,
                               [](const XmlNode& child) { return !child.is_element() || may_rearrange(child, false); });
}

// ---------------------------------------------------------------------------
// Folding

// What a foldable group hands to its children.
struct GroupSettings {
    std::optional<Affine> transform;
    Properties properties;
};

// Whether `child` can take the group's settings and draw as before.
bool child_takes(const XmlNode& child, const GroupSettings& group, const References& references) {
    const auto kind = child_kind(child);
    if (!kind) return false;
    if (*kind == ChildKind::Passive) return true;
    // A drawn child others refer to keeps its own transform and properties.
    if (*kind == ChildKind::Drawn) {
        if (const std::string* id = child.attribute("id"); id && references.names(*id)) return false;
        if (const std::string* own = child.attribute("transform"); own && !parse_transform(*own)) return false;
        // A transform given in its style, or about another origin, would not multiply.
        if (child.attribute("transform-origin") != nullptr || child.attribute("transform-box") != nullptr) return false;
        for (std::string_view property : {"transform", "transform-origin", "transform-box"}) {
            if (sets_in_style(child, property)) return false;
        }
    }
    const auto own = own_properties(child);
    if (!own) return false;
    // Its own values of what the group sets must not refer to the group's.
    return std::ranges::all_of(group.properties, [&](const auto& property) {
        const auto found = own->find(property.first);
        return found == own->end() || is_context_free(found->second);
    });
}

std::optional<GroupSettings> foldable_group(const XmlNode& group, const References& references) {
    if (group.name != "g") return std::nullopt;
    GroupSettings settings;
    const std::string* style = nullptr;
    for (const auto& [name, value] : group.attributes) {
        if (name == "transform") {
            settings.transform = parse_transform(value);
            if (!settings.transform) return std::nullopt;
        } else if (name == "id") {
            if (references.names(value)) return std::nullopt;
        } else if (name == "style") {
            style = &value;
        } else if (is_inherited_property(name)) {
            if (!is_context_free(value)) return std::nullopt;
            settings.properties[name] = value;
        } else if (!is_idle_setting(name, value) && !is_foreign_attribute(name)) {
            return std::nullopt;
        }
    }
    if (style != nullptr) {
        auto declarations = style_declarations(*style);
        if (!declarations) return std::nullopt;
        for (auto& [name, value] : *declarations) {
            if (is_inherited_property(name) && is_context_free(value)) {
                settings.properties[name] = std::move(value);
            } else if (!is_idle_setting(name, value)) {
                return std::nullopt;
            }
        }
    }
    for (const XmlNode& child : group.children) {
        if (!child.is_element()) {
            if (!is_blank(child.text)) return std::nullopt;
        } else if (!child_takes(child, settings, references)) {
            return std::nullopt;
        }
    }
    return settings;
}

void hand_settings_to(XmlNode& child, const GroupSettings& group) {
    const auto kind = child_kind(child);
    if (kind == ChildKind::Passive || kind == ChildKind::Symbol) return;
    if (kind == ChildKind::Drawn && group.transform) {
        const std::string* own = child.attribute("transform");
        const Affine composed = own ? times(*group.transform, *parse_transform(*own)) : *group.transform;
        child.set_attribute("transform", matrix_text(composed));
    }
    const Properties own = own_properties(child).value_or(Properties{});
    for (const auto& [name, value] : group.properties) {
        if (!own.contains(name)) child.set_attribute(name, value);
    }
}

// Which groups a pass folds: those holding one element (their settings merge into it
// and nothing grows), or every one that can (each child then carries them).
enum class Fold : std::uint8_t { Lone, Every };

struct Folder {
    const References& references;
    Fold fold;

    bool folds(const XmlNode& group, const XmlNode& parent) const {
        if (!holds_rearrangeable_children(parent)) return false;
        if (fold == Fold::Lone &&
            std::ranges::count_if(group.children, [](const XmlNode& child) { return child.is_element(); }) != 1) {
            return false;
        }
        return true;
    }

    // Appends `node` to `out` (the children of `parent`), or, when it is a group that
    // folds, its children in its place, each folded in turn.
    void append(std::vector<XmlNode>& out, XmlNode&& node, const XmlNode& parent) const {
        if (node.is_element() && folds(node, parent)) {
            if (const auto settings = foldable_group(node, references)) {
                for (XmlNode& child : node.children) {
                    if (!child.is_element()) continue;  // blank
                    hand_settings_to(child, *settings);
                    append(out, std::move(child), parent);
                }
                return;
            }
        }
        if (node.is_element()) fold_children(node);
        out.push_back(std::move(node));
    }

    void fold_children(XmlNode& parent) const {
        std::vector<XmlNode> children = std::move(parent.children);
        parent.children.clear();
        parent.children.reserve(children.size());
        for (XmlNode& child : children) append(parent.children, std::move(child), parent);
    }
};

// ---------------------------------------------------------------------------
// Moving

// Root, "defs", then the moved group.
constexpr std::size_t kMovedDepth = 3;
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

class GroupMover {
public:
    GroupMover(XmlNode& root, std::size_t max_depth, std::string_view id_prefix, const References& references)
        : max_depth_(max_depth), id_prefix_(id_prefix), references_(references) {
        collect_ids(root);
        const std::string* xlink = root.attribute("xmlns:xlink");
        xlink_ = xlink == nullptr || *xlink == kXlinkNamespace;
    }

    // Moves groups out of `node` (at `depth`, below `ancestors`, the root not among
    // them) until its subtree fits or nothing more moves; returns the subtree's height.
    std::size_t fit(XmlNode& node, std::size_t depth, std::vector<const XmlNode*>& ancestors, bool root) {
        std::size_t height = 1;
        if (!root) ancestors.push_back(&node);
        for (XmlNode& child : node.children) {
            if (!child.is_element()) continue;
            std::size_t child_height = fit(child, depth + 1, ancestors, false);
            if (depth + child_height > max_depth_ && depth + 1 <= max_depth_ && depth + 1 > kMovedDepth &&
                holds_rearrangeable_children(node)) {
                if (auto moved = take_out(child, ancestors)) {
                    std::vector<const XmlNode*> none;
                    (void)fit(*moved, kMovedDepth, none, false);
                    moved_.push_back(std::move(*moved));
                    child_height = 1;
                }
            }
            height = std::max(height, child_height + 1);
        }
        if (!root) ancestors.pop_back();
        return height;
    }

    // The moved groups under one "defs" element at the end of the root, which declares
    // the namespace of the uses' "xlink:href".
    void place(XmlNode& root) {
        if (moved_.empty()) return;
        if (xlink_) root.set_attribute("xmlns:xlink", std::string(kXlinkNamespace));
        XmlNode defs;
        defs.name = "defs";
        defs.children = std::move(moved_);
        root.children.push_back(std::move(defs));
    }

private:
    void collect_ids(const XmlNode& element) {
        if (const std::string* id = element.attribute("id")) ids_.insert(*id);
        for (const XmlNode& child : element.children) {
            if (child.is_element()) collect_ids(child);
        }
    }

    std::string new_id() {
        for (;;) {
            std::string id = fmt::format("{}depth-{}", id_prefix_, ++made_ids_);
            if (ids_.insert(id).second) return id;
        }
    }

    // The group with what it inherited set on itself, a "use" of it left in its place;
    // nothing when it cannot move.
    std::optional<XmlNode> take_out(XmlNode& group, const std::vector<const XmlNode*>& ancestors) {
        if (group.name != "g") return std::nullopt;
        for (std::string_view conditional : {"requiredFeatures", "requiredExtensions", "systemLanguage"}) {
            if (group.attribute(conditional) != nullptr) return std::nullopt;
        }
        // A group drawn elsewhere too, by a "use" of it or of an ancestor, inherits
        // there what it would be given here.
        const auto referenced = [&](const XmlNode& element) {
            const std::string* id = element.attribute("id");
            return id != nullptr && references_.names(*id);
        };
        if (referenced(group) || std::ranges::any_of(ancestors, [&](const XmlNode* a) { return referenced(*a); })) {
            return std::nullopt;
        }
        const std::string* id = group.attribute("id");
        const auto own = own_properties(group);
        if (!own || !std::ranges::all_of(*own, [](const auto& p) { return is_context_free(p.second); })) {
            return std::nullopt;
        }
        // What it inherits from its ancestors below the root, the nearest first.
        Properties inherited;
        std::vector<std::pair<std::string, std::string>> xml_settings;
        for (auto at = ancestors.rbegin(); at != ancestors.rend(); ++at) {
            const auto theirs = own_properties(**at);
            if (!theirs) return std::nullopt;
            for (const auto& [name, value] : *theirs) inherited.emplace(name, value);
            for (std::string_view xml : {"xml:space", "xml:lang"}) {
                const std::string* value = (*at)->attribute(xml);
                if (value != nullptr && group.attribute(xml) == nullptr &&
                    std::ranges::none_of(xml_settings, [&](const auto& s) { return s.first == xml; })) {
                    xml_settings.emplace_back(std::string(xml), *value);
                }
            }
        }
        for (const auto& [name, value] : inherited) {
            if (!own->contains(name) && !is_context_free(value)) return std::nullopt;
        }

        XmlNode moved = std::move(group);
        const std::string reference = id != nullptr ? *moved.attribute("id") : new_id();
        if (id == nullptr) moved.attributes.emplace_back("id", reference);
        for (const auto& [name, value] : inherited) {
            if (!own->contains(name)) moved.set_attribute(name, value);
        }
        for (auto& [name, value] : xml_settings) moved.attributes.emplace_back(std::move(name), std::move(value));

        // Referred to both ways, for the readers of either version of SVG.
        group = XmlNode{};
        group.name = "use";
        group.attributes.emplace_back("href", "#" + reference);
        if (xlink_) group.attributes.emplace_back("xlink:href", "#" + reference);
        return moved;
    }

    std::size_t max_depth_;
    std::string_view id_prefix_;
    const References& references_;
    std::set<std::string, std::less<>> ids_;
    std::size_t made_ids_ = 0;
    bool xlink_ = false;  // whether uses also refer by "xlink:href"
    std::vector<XmlNode> moved_;
};

}  // namespace

std::size_t xml_tree_depth(const XmlNode& root) {
    std::size_t below = 0;
    for (const XmlNode& child : root.children) {
        if (child.is_element()) below = std::max(below, xml_tree_depth(child));
    }
    return below + 1;
}

std::size_t fit_svg_tree_depth(XmlNode& root, std::size_t max_depth, std::string_view id_prefix) {
    const std::size_t depth = xml_tree_depth(root);
    if (depth <= max_depth || !may_rearrange(root, true)) return depth;
    const References references(root);
    for (const Fold fold : {Fold::Lone, Fold::Every}) {
        Folder{references, fold}.fold_children(root);
        if (const std::size_t folded = xml_tree_depth(root); folded <= max_depth) return folded;
    }
    if (max_depth <= kMovedDepth) return xml_tree_depth(root);
    GroupMover mover(root, max_depth, id_prefix, references);
    std::vector<const XmlNode*> ancestors;
    (void)mover.fit(root, 1, ancestors, true);
    mover.place(root);
    return xml_tree_depth(root);
}

}  // namespace lib_utils::image
