#pragma once
// Font families, font ids and text styles.
//
// A font family is an ordered list of font names in the font definitions
// (definitions.hpp); a glyph is drawn by the first font of the list that has it.
// The two standard families (proportional and monospace) are the toolkit's own;
// named families are "Inter", "Inter Bold" and "Universal Text" (the family through
// which message texts of a project are drawn). A `FontId` is a family at a size in
// points; every text style of the style names one.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace lib_gui::fonts {

inline constexpr std::string_view kInterFamily = "Inter";
inline constexpr std::string_view kInterBoldFamily = "Inter Bold";
inline constexpr std::string_view kUniversalTextFamily = "Universal Text";

class FontFamily {
public:
    enum class Kind : std::uint8_t { Proportional, Monospace, Named };

    static FontFamily proportional() { return FontFamily(Kind::Proportional, {}); }
    static FontFamily monospace() { return FontFamily(Kind::Monospace, {}); }
    static FontFamily named(std::string_view name) { return FontFamily(Kind::Named, std::string(name)); }

    Kind kind() const { return kind_; }
    // The name of a named family; empty for the standard ones.
    const std::string& name() const { return name_; }
    // "Proportional", "Monospace" or the name.
    std::string display_name() const;

    auto operator<=>(const FontFamily&) const = default;

private:
    FontFamily(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    Kind kind_ = Kind::Proportional;
    std::string name_;
};

struct FontId {
    float size = 14.0f;  // points
    FontFamily family = FontFamily::proportional();

    bool operator==(const FontId&) const = default;
};

enum class TextStyle : std::uint8_t { Small, Body, Monospace, Button, Heading };

inline constexpr std::array<TextStyle, 5> kTextStyles{TextStyle::Small, TextStyle::Body, TextStyle::Monospace,
                                                      TextStyle::Button, TextStyle::Heading};

}  // namespace lib_gui::fonts
