#pragma once
// Plain geometric values: 2-D points, vectors and rectangles of 32-bit floats and
// 32-bit RGBA colours.
//
// The same types serve the three coordinate spaces; names carry the space as a prefix
// (`ms_` measurement space: project units, y up; `ds_` drawing space: drawing pixels,
// y down; `ss_` screen space: screen points, y down). Arithmetic is in float, exactly
// as written (the build forbids contraction into fused multiply-add).

#include <array>
#include <cstdint>
#include <string>

namespace lib_geometry {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    bool operator==(const Vec2&) const = default;

    float length() const;
    float length_sq() const { return x * x + y * y; }
    // Both components finite (neither infinite nor not-a-number).
    bool is_finite() const;
    // The vector scaled to length 1; the zero vector stays zero.
    Vec2 normalized() const;
    // Angle from the positive x axis towards the positive y axis, in (-π, π].
    float angle() const;
};

struct Pos2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Pos2() = default;
    constexpr Pos2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Pos2 operator+(Vec2 v) const { return {x + v.x, y + v.y}; }
    constexpr Pos2 operator-(Vec2 v) const { return {x - v.x, y - v.y}; }
    constexpr Vec2 operator-(Pos2 o) const { return {x - o.x, y - o.y}; }
    constexpr Pos2& operator+=(Vec2 v) { x += v.x; y += v.y; return *this; }
    bool operator==(const Pos2&) const = default;

    constexpr Vec2 to_vec2() const { return {x, y}; }
    float distance(Pos2 o) const { return (*this - o).length(); }
    bool is_finite() const { return to_vec2().is_finite(); }
};

struct Rect {
    Pos2 min;
    Pos2 max;

    constexpr Rect() = default;
    constexpr Rect(Pos2 min_, Pos2 max_) : min(min_), max(max_) {}
    static constexpr Rect from_min_size(Pos2 min, Vec2 size) { return {min, min + size}; }
    bool operator==(const Rect&) const = default;

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return {width(), height()}; }
    constexpr Pos2 center() const { return {(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f}; }
    bool is_finite() const { return min.is_finite() && max.is_finite(); }
    constexpr bool contains(Pos2 p) const {
        return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
    }
};

// A colour of four unsigned 8-bit channels: red, green, blue, alpha (not premultiplied).
struct Color32 {
    std::array<std::uint8_t, 4> rgba{0, 0, 0, 0};

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
        : rgba{r, g, b, a} {}
    bool operator==(const Color32&) const = default;

    constexpr std::uint8_t r() const { return rgba[0]; }
    constexpr std::uint8_t g() const { return rgba[1]; }
    constexpr std::uint8_t b() const { return rgba[2]; }
    constexpr std::uint8_t a() const { return rgba[3]; }
};

// Debug forms, as records' debug forms show them: the components in square brackets,
// separated by a blank, each in the shortest round-trip text ("[1.0 2.5]"); a rectangle
// as its two corners, "[0.0 0.0] - [4.0 3.0]".
std::string debug_text(Pos2 p);
std::string debug_text(Vec2 v);
std::string debug_text(const Rect& r);

}  // namespace lib_geometry
