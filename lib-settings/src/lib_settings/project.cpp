/*
 * Reads and writes the display settings of a project, and the two flag sets inside them, as JSON
 * and as the notation. One field list, kProjectSettings, drives reading and writing in both forms,
 * so keys and their order cannot differ between them. Flag sets travel as plain integers and are
 * checked against their named bits on the way in. The notation reader goes through
 * detail::read_notation, which also refuses floats that are not finite.
 */
#include "lib_settings/project.hpp"

#include "lib_settings/record_io.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::project {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {

constexpr std::string_view kInvalidBits = "invalid bits";

// Reads a plain integer first and lets from_bits judge it, so `out` is assigned only when both
// steps succeed. With the mask 0b111, a stored 5 gives the flags 1 and 4, while 8 lies outside the
// mask and is refused.
template <class Flags>
json::ReadStatus read_flags(const json::Value& v, Flags& out) {
    std::uint8_t bits = 0;
    if (auto s = json::from_json(v, bits); !s) return s;
    auto flags = Flags::from_bits(bits);
    if (!flags) return json::error_at(v, std::string(kInvalidBits));
    out = *flags;
    return {};
}

template <class Flags>
notation::ReadStatus read_flags(const notation::Value& v, Flags& out) {
    std::uint8_t bits = 0;
    if (auto s = notation::from_notation(v, bits); !s) return s;
    auto flags = Flags::from_bits(bits);
    if (!flags) return notation::error_at(v, std::string(kInvalidBits));
    out = *flags;
    return {};
}

// `s` is generic so that one list can serve a mutable record when reading and a const one when
// writing. No field has a default, so renaming a key here makes records already stored unreadable.
constexpr stored::Record kProjectSettings{"ProjectSettings", [](auto& f, auto& s) {
    f("show_sf_labels", s.show_sf_labels);
    f("show_pp_labels", s.show_pp_labels);
    f("fit_to_screen", s.fit_to_screen);
    f("base_size_factor", s.base_size_factor);
    f("line_width_factor", s.line_width_factor);
    f("point_size_factor", s.point_size_factor);
    f("label_size_factor", s.label_size_factor);
}};

}  // namespace

json::ReadStatus from_json(const json::Value& v, SignFaceTypeFlags& out) { return read_flags(v, out); }
void to_json(json::Writer& w, SignFaceTypeFlags flags) { w.integer(flags.bits()); }
json::ReadStatus from_json(const json::Value& v, PathPointKindFlags& out) { return read_flags(v, out); }
void to_json(json::Writer& w, PathPointKindFlags flags) { w.integer(flags.bits()); }
notation::ReadStatus from_notation(const notation::Value& v, SignFaceTypeFlags& out) { return read_flags(v, out); }
void to_notation(notation::Writer& w, SignFaceTypeFlags flags) { w.integer(flags.bits()); }
notation::ReadStatus from_notation(const notation::Value& v, PathPointKindFlags& out) { return read_flags(v, out); }
void to_notation(notation::Writer& w, PathPointKindFlags flags) { w.integer(flags.bits()); }

json::ReadStatus from_json(const json::Value& v, ProjectSettings& out) {
    return json::read_record(v, kProjectSettings, out);
}
void to_json(json::Writer& w, const ProjectSettings& settings) {
    json::write_record(w, kProjectSettings, settings);
}
notation::ReadStatus from_notation(const notation::Value& v, ProjectSettings& out) {
    return detail::read_notation(v, kProjectSettings, out);
}
void to_notation(notation::Writer& w, const ProjectSettings& settings) {
    notation::write_record(w, kProjectSettings, settings);
}

}  // namespace lib_settings::project
