/*
 * Gives the JSON tests two nested records and an enum, each with a reader and a writer. One
 * constexpr field list per record drives both directions, so stored names and options are stated
 * once. A Sign holds Faces and a Mounting, whose own overloads sit beside them in this namespace.
 */
#pragma once
// Small stored records shared by the JSON tests.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/json.hpp"

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace fixtures {

struct Face {
    std::uint8_t face_idx = 0;
    std::optional<std::string> note;
    bool manual = false;
    bool operator==(const Face&) const = default;
};

// `face` is `auto&` so that the same list accepts a mutable Face when reading and a const one when
// writing.
constexpr stored::Record kFace{"Face", [](auto& f, auto& face) {
    f("face_idx", face.face_idx);
    f("note", face.note);
    f("manual", face.manual, stored::kDefault);
}};

inline json::ReadStatus from_json(const json::Value& v, Face& out) { return json::read_record(v, kFace, out); }
inline void to_json(json::Writer& w, const Face& face) { json::write_record(w, kFace, face); }

enum class Mounting : std::uint8_t { Wall, Overhead, Floor };
// The order must follow the enumerators, since these names are the sole link between a Mounting
// and its text.
constexpr std::array<std::string_view, 3> kMountingNames{"Wall", "Overhead", "Floor"};
inline json::ReadStatus from_json(const json::Value& v, Mounting& out) {
    return json::read_unit_variant(v, kMountingNames, out);
}
inline void to_json(json::Writer& w, Mounting m) { json::write_unit_variant(w, kMountingNames, m); }

struct Sign {
    std::string code;
    Mounting mounting = Mounting::Wall;
    std::vector<Face> faces;
    float rotation = 0.0f;
    std::uint32_t legacy_number = 0;
    bool operator==(const Sign&) const = default;
};

constexpr stored::Record kSign{"Sign", [](auto& f, auto& s) {
    f("code", s.code, stored::FieldOptions{.alias = "label"});
    f("mounting", s.mounting);
    f("faces", s.faces, stored::kDefault);
    f("rotation", s.rotation);
    // The stored name is "number", not the member's name.
    f("number", s.legacy_number, stored::kLegacy);
}};

inline json::ReadStatus from_json(const json::Value& v, Sign& out) { return json::read_record(v, kSign, out); }
inline void to_json(json::Writer& w, const Sign& s) { json::write_record(w, kSign, s); }

}  // namespace fixtures
