#pragma once
// Sign types: the catalogue entries from which signs are placed, with the faces that
// every sign of the type carries.
//
// A `SignType` is a plain value, owned by the project's sign type map
// (lib_model/sign/sign_type_map.hpp) and copied freely. Its faces follow from its
// `FaceConfiguration`: one face, two back to back, four around a box, or a fingerpost
// ring with one face per direction sector (lib_model/sign/sign_type/fingerpost.hpp).
// Every construction path ends with `normalize_for_face_configuration`, after which:
// - FingerPost: the category is Direction, `fingerpost_config` is present and
//   normalised, `faces` is exactly its ring, no face has a capacity;
// - otherwise: no `fingerpost_config`, at least one face, every face has a capacity
//   with initial >= 1 and max >= initial.
// A face index is one byte wide, so a sign type read from a file may have at most
// `kMaxFaces` faces (reading refuses more).
//
// Stored form (JSON), always every key, in this order: "code", "category", "color"
// ([r, g, b, a]), "short_description" (or null), "long_description" (or null),
// "mounting", "props", "faceConfiguration" (camel case), "faces", "fingerpost_config"
// (or null), "navigation_sub_category" (or null). A face is {"face_name",
// "acceptable_directions", "rot_relative", "offset": {"x", "y"}, "message_capacity"
// (or null)}, a capacity {"initial", "step", "max"}. `color_needs_initialization` is
// never written. Reading goes through the record "SignTypeRepr", which also takes the
// older forms: "prefix" + "type_no" in place of "code" (code = prefix and the number
// without leading zeros), a type-wide "acceptable_directions" in place of "faces",
// and no "color" (the category's default colour, with `color_needs_initialization`
// set). See from_json below for the exact steps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "lib_geometry/types.hpp"
#include "lib_model/sign/sign_type/dyn_property.hpp"
#include "lib_model/printing.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign/sign_type/fingerpost.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::sign::sign_type {

using enums::Direction;
using enums::MountingMode;
using enums::NavigationSubCategory;
using enums::SignCategory;
using fingerpost::FingerpostConfig;

// The most faces a sign type may have: a face index is an unsigned 8-bit number.
inline constexpr std::size_t kMaxFaces = 256;

enum class FaceConfiguration : std::uint8_t { SingleSided, DoubleSidedFlat, MultiSided, FingerPost };

// The variant name ("SingleSided", ...): stored form and debug form.
std::string_view variant_name(FaceConfiguration configuration);

struct FaceMessageCapacity {
    // Messages the face holds before any extension.
    std::uint64_t initial = 255;
    // Messages added by one extension step.
    std::uint64_t step = 0;
    // The most messages the face may hold.
    std::uint64_t max = 255;

    // `initial` becomes at least 1, then `max` at least `initial`; `step` unchanged.
    void normalize();

    bool operator==(const FaceMessageCapacity&) const = default;
};

struct SignTypeFace {
    // The face's label; an empty or blank name stands for the default letter name.
    std::string face_name;
    // The arrow directions this face may show (ordered by declaration).
    std::set<Direction> acceptable_directions;
    // Turn relative to the sign's rotation, radians.
    float rot_relative = 0.0f;
    // Position relative to the sign's centre in sign-symbol sizes; turns with the sign.
    lib_geometry::Vec2 offset;
    // Absent on fingerpost faces.
    std::optional<FaceMessageCapacity> message_capacity;

    // Field by field; floats as IEEE values (a NaN equals nothing).
    bool operator==(const SignTypeFace&) const = default;
};

// The optional arguments of `SignType::create`.
struct NewSignTypeOptions {
    std::optional<FaceConfiguration> face_configuration = std::nullopt;  // SingleSided when absent
    std::optional<std::vector<SignTypeFace>> faces = std::nullopt;  // the configuration's layout when absent
    std::optional<MountingMode> mounting = std::nullopt;  // Wall when absent
    std::optional<std::string> long_description = std::nullopt;
    std::optional<dyn_property::DynamicProperties> props = std::nullopt;  // the default property set when absent
};

struct SignType {
    // The code users see (D01); uniqueness is the sign type map's business.
    std::string code;
    SignCategory category = SignCategory::Navigation;
    // Colour of the type's signs on the plan.
    lib_geometry::Color32 color;
    // Set when the stored form had no colour and `color` still holds the category
    // default; never stored. The project model clears it once it has applied the
    // user's category colour.
    bool color_needs_initialization = false;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    MountingMode mounting = MountingMode::Wall;
    dyn_property::DynamicProperties props;
    FaceConfiguration face_configuration = FaceConfiguration::SingleSided;
    // Indexed by a sign face's face index.
    std::vector<SignTypeFace> faces;
    // Present exactly for fingerpost types.
    std::optional<FingerpostConfig> fingerpost_config;
    // Present only for Navigation types.
    std::optional<NavigationSubCategory> navigation_sub_category;

    // A new sign type: code `prefix` + `number` with at least two digits ("D01",
    // "D123"; empty when the number is 0 and the prefix empty), the category's default
    // directions and colour, the default properties, no short description, navigation
    // sub-category Directory for Navigation; normalised for its face configuration (a
    // fingerpost becomes a Direction type with the default fingerpost configuration).
    static SignType create(SignCategory category, std::string prefix, std::uint16_t number, NewSignTypeOptions options = {});

    // The face layout of a configuration: letter names, a copy of `directions` each,
    // the default capacity (255/0/255); for FingerPost the ring of the normalised given
    // (or default) fingerpost configuration, `directions` unused.
    static std::vector<SignTypeFace> faces_for_configuration(FaceConfiguration configuration,
                                                             const std::set<Direction>& directions,
                                                             const std::optional<FingerpostConfig>& fingerpost);

    // Brings the value in line with its face configuration (see the banner); a
    // non-fingerpost face list that is not empty is kept whatever its length.
    void normalize_for_face_configuration();

    // Bijective base-26 letter names: 0 A, 25 Z, 26 AA, 701 ZZ, 702 AAA.
    static std::string default_face_name(std::uint64_t index);
    static std::string default_face_name_for_idx(std::uint64_t index) { return default_face_name(index); }

    // The label of a face in face codes, schedules and tab titles: empty for
    // SingleSided; otherwise the trimmed face name, or the default letter name when
    // that is blank or the index lies beyond the faces.
    std::string face_suffix(std::uint64_t index) const;

    // "D01 - Direction": the code, " - ", then the short description or the
    // category's display text.
    std::string name_short() const;

    std::string type_code() const { return code; }

    // Fingerposts (defined in fingerpost.cpp).

    // One face per sector: named "<degrees>°", accepting Forward, no capacity, at
    // (2.1 cos θ, 2.1 sin θ) turned θ brought into (−π, π].
    static std::vector<SignTypeFace> faces_for_fingerpost(const FingerpostConfig& config);
    // For a FingerPost type: normalises the configuration (or takes the default one)
    // and replaces the faces by its ring. Other types are left as they are.
    void fingerpost_rebuild_faces();
    // The sector (= face index) that a path segment from `start` to `end` belongs to on
    // a sign of this type turned by `sign_rotation` radians; nothing when the type is
    // not a fingerpost, the segment is shorter than about 3.5e-4, it lies outside the
    // sensitivity window, the width is beyond 360, or the angle is not finite (a NaN
    // point or rotation, an infinite rotation).
    std::optional<std::uint64_t> fingerpost_sector_index_for_path_segment(float sign_rotation,
                                                                          lib_geometry::Pos2 start,
                                                                          lib_geometry::Pos2 end) const;

    // The defaults by category.
    static lib_geometry::Color32 default_color(SignCategory category);
    // Forward, Left and Right for Direction; empty for the other categories.
    static std::set<Direction> default_directions(SignCategory category);
    // "Power" false, "Data" false, "Dimensions" 0x0x0, "Drawing reference" "".
    static dyn_property::DynamicProperties default_props();

    // All twelve fields, `color_needs_initialization` included.
    bool operator==(const SignType&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, FaceConfiguration& out);
void to_json(lib_utils::json::Writer& w, FaceConfiguration configuration);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, FaceMessageCapacity& out);
void to_json(lib_utils::json::Writer& w, const FaceMessageCapacity& capacity);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignTypeFace& out);
void to_json(lib_utils::json::Writer& w, const SignTypeFace& face);
// Reads the "SignTypeRepr" record and builds the sign type from it: the configuration
// (SingleSided when absent); for FingerPost the stored or default fingerpost
// configuration; the stored faces, or the layout of the configuration for the
// type-wide directions (Forward, Left, Right for a Direction type without any); the
// stored or default properties; "code", else "prefix" + "type_no" ("missing complete
// sign type code or legacy prefix/number" without both); the navigation sub-category
// only for Navigation (Directory when absent); then normalisation, and last the
// category's default colour when none was stored. More than `kMaxFaces` faces fail.
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignType& out);
void to_json(lib_utils::json::Writer& w, const SignType& type);

}  // namespace lib_model::sign::sign_type

template <>
struct fmt::formatter<lib_model::sign::sign_type::FaceConfiguration> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(lib_model::sign::sign_type::FaceConfiguration configuration, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::sign::sign_type::variant_name(configuration));
    }
};
