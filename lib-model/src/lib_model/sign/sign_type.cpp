/*
 * Builds sign types and their faces, brings them into a consistent state and converts them to and
 * from JSON. New types come from `create` and stored ones from `from_json`; both pick faces,
 * properties and code, then run `normalize_for_face_configuration`, which may change the category
 * and rebuild the faces. The colour default therefore comes after that step, as it depends on the
 * final category. Reading uses a wider record than writing, so older forms are accepted but only
 * the current one is written.
 */
#include "lib_model/sign/sign_type.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "lib_geometry/stored.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::sign::sign_type {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_geometry::Color32;
using lib_geometry::Vec2;

namespace {

// Indexed by the enum's numeric value, so the order here must match the order of the enumerators.
// The names are also the stored text, so renaming one makes existing files unreadable.
constexpr std::array<std::string_view, 4> kFaceConfigurationNames{"SingleSided", "DoubleSidedFlat", "MultiSided",
                                                                  "FingerPost"};

// One face of a fixed layout: offset and turn.
struct FacePlace {
    Vec2 offset;
    float rot_relative;
};

using fingerpost::kPi;
// A quarter turn in radians.
constexpr float kHalfPi = 1.5707964f;

constexpr std::array<FacePlace, 1> kSingleSided{{{{0.0f, 0.0f}, 0.0f}}};
// Both faces share one centre; the second is turned half round, so they stand back to back.
constexpr std::array<FacePlace, 2> kDoubleSidedFlat{{{{0.0f, 0.0f}, 0.0f}, {{0.0f, 0.0f}, kPi}}};
// The position in this list decides a face's default name: A stands at x -1.8, B at y 1.6, C at x
// 1.8 and D at y -1.6. Reordering the rows would rename the faces of newly built types.
constexpr std::array<FacePlace, 4> kMultiSided{{
    {{-1.8f, 0.0f}, 0.0f},
    {{0.0f, 1.6f}, -kHalfPi},
    {{1.8f, 0.0f}, kPi},
    {{0.0f, -1.6f}, kHalfPi},
}};

// Turns a table of places into faces, named by their position in it. Each face gets its own copy
// of `directions` and a default message capacity, so later edits to one face do not touch the
// others.
template <std::size_t N>
std::vector<SignTypeFace> layout(const std::array<FacePlace, N>& places, const std::set<Direction>& directions) {
    std::vector<SignTypeFace> faces;
    faces.reserve(N);
    for (std::size_t i = 0; i < N; ++i) {
        faces.push_back(SignTypeFace{SignType::default_face_name(i), directions, places[i].rot_relative,
                                     places[i].offset, FaceMessageCapacity{}});
    }
    return faces;
}

constexpr stored::Record kFaceMessageCapacity{"FaceMessageCapacity", [](auto& f, auto& c) {
    f("initial", c.initial, stored::kDefault);
    f("step", c.step, stored::kDefault);
    f("max", c.max, stored::kDefault);
}};

constexpr stored::Record kSignTypeFace{"SignTypeFace", [](auto& f, auto& face) {
    f("face_name", face.face_name);
    f("acceptable_directions", face.acceptable_directions);
    f("rot_relative", face.rot_relative);
    f("offset", face.offset);
    f("message_capacity", face.message_capacity);
}};

// The written form of a sign type (reading goes through SignTypeRepr).
constexpr stored::Record kSignType{"SignType", [](auto& f, auto& t) {
    f("code", t.code);
    f("category", t.category);
    f("color", t.color);
    f("short_description", t.short_description);
    f("long_description", t.long_description);
    f("mounting", t.mounting);
    f("props", t.props);
    // This member is spelled in camel case, unlike its neighbours, and `kSignTypeRepr` must spell
    // it the same way for written files to read back.
    f("faceConfiguration", t.face_configuration);
    f("faces", t.faces);
    f("fingerpost_config", t.fingerpost_config);
    f("navigation_sub_category", t.navigation_sub_category);
}};

// Every form a sign type was stored in; null counts as absent.
struct SignTypeRepr {
    // The optional fields keep absent apart from given, so `from_json` can choose a fallback that
    // depends on other fields.
    std::optional<std::string> code;
    std::optional<std::string> prefix;   // older files: the code's letters
    std::optional<std::uint16_t> type_no;  // older files: the code's number
    SignCategory category = SignCategory::Navigation;
    std::optional<Color32> color;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    MountingMode mounting = MountingMode::Wall;
    std::optional<dyn_property::DynamicProperties> props;
    std::optional<FaceConfiguration> face_configuration;
    std::optional<std::vector<SignTypeFace>> faces;
    std::optional<FingerpostConfig> fingerpost_config;
    std::optional<std::set<Direction>> acceptable_directions;  // older files: one set for all faces
    std::optional<NavigationSubCategory> navigation_sub_category;
};

// Each member written by `kSignType` has to appear here too, or its value would be lost on
// reading. `prefix`, `type_no` and `acceptable_directions` are read only; their content is carried
// over into `code` and `faces`.
constexpr stored::Record kSignTypeRepr{"SignTypeRepr", [](auto& f, auto& r) {
    f("code", r.code);
    f("prefix", r.prefix);
    f("type_no", r.type_no);
    f("category", r.category);
    f("color", r.color);
    f("short_description", r.short_description);
    f("long_description", r.long_description);
    f("mounting", r.mounting);
    f("props", r.props);
    f("faceConfiguration", r.face_configuration);
    f("faces", r.faces);
    f("fingerpost_config", r.fingerpost_config);
    f("acceptable_directions", r.acceptable_directions);
    f("navigation_sub_category", r.navigation_sub_category);
}};

}  // namespace

std::string_view variant_name(FaceConfiguration configuration) {
    const auto i = static_cast<std::size_t>(configuration);
    // A value outside the table gives an empty name instead of reading past its end.
    return i < kFaceConfigurationNames.size() ? kFaceConfigurationNames[i] : std::string_view{};
}

// Raises `initial` to at least 1 and then `max` to at least `initial`. The order matters: 0 and 0
// become 1 and 1, while checking `max` first would leave it at 0. An `initial` of 5 with a `max`
// of 3 becomes 5 and 5. `step` is left alone.
void FaceMessageCapacity::normalize() {
    if (initial < 1) initial = 1;
    if (max < initial) max = initial;
}

Color32 SignType::default_color(SignCategory category) {
    switch (category) {
    case SignCategory::Navigation: return {179, 0, 190, 255};
    case SignCategory::Direction: return {200, 90, 90, 255};
    case SignCategory::Identification: return {26, 61, 207, 255};
    }
    return {};
}

std::set<Direction> SignType::default_directions(SignCategory category) {
    // Other categories start with an empty set.
    if (category == SignCategory::Direction) return {Direction::Forward, Direction::Left, Direction::Right};
    return {};
}

dyn_property::DynamicProperties SignType::default_props() {
    using namespace dyn_property;
    DynamicProperties props;
    // Four distinct names into an empty set: adding cannot fail.
    (void)props.add_property("Power", Boolean{false});
    (void)props.add_property("Data", Boolean{false});
    (void)props.add_property("Dimensions", DimensionWHD{0.0f, 0.0f, 0.0f});
    (void)props.add_property("Drawing reference", String{""});
    return props;
}

// Gives the standard faces of a configuration. For a fingerpost they come from its config alone,
// with the default config standing in when there is none, and `directions` is not used.
std::vector<SignTypeFace> SignType::faces_for_configuration(FaceConfiguration configuration,
                                                            const std::set<Direction>& directions,
                                                            const std::optional<FingerpostConfig>& fingerpost) {
    switch (configuration) {
    case FaceConfiguration::SingleSided: return layout(kSingleSided, directions);
    case FaceConfiguration::DoubleSidedFlat: return layout(kDoubleSidedFlat, directions);
    case FaceConfiguration::MultiSided: return layout(kMultiSided, directions);
    case FaceConfiguration::FingerPost: return faces_for_fingerpost(fingerpost.value_or(FingerpostConfig{}).normalized());
    }
    // Reached only by a value that has no case above; it is treated as single-sided.
    return layout(kSingleSided, directions);
}

SignType SignType::create(SignCategory category, std::string prefix, std::uint16_t number, NewSignTypeOptions options) {
    SignType type;
    type.face_configuration = options.face_configuration.value_or(FaceConfiguration::SingleSided);
    // Set before the faces are chosen, because the config is passed to `faces_for_configuration`
    // below.
    if (type.face_configuration == FaceConfiguration::FingerPost) type.fingerpost_config = FingerpostConfig{};
    // Faces given for a fingerpost do not last: the normalization below rebuilds them from the
    // config.
    if (options.faces) {
        type.faces = std::move(*options.faces);
    } else {
        type.faces = faces_for_configuration(type.face_configuration, default_directions(category), type.fingerpost_config);
    }
    type.props = options.props ? std::move(*options.props) : default_props();
    // The number is padded to at least two digits: prefix "D" with 7 gives "D07", with 123 "D123".
    // An empty prefix with number 0 means no code was chosen, and none is set.
    if (number != 0 || !prefix.empty()) type.code = fmt::format("{}{:02}", prefix, number);
    type.category = category;
    type.long_description = std::move(options.long_description);
    type.mounting = options.mounting.value_or(MountingMode::Wall);
    type.color_needs_initialization = false;
    if (category == SignCategory::Navigation) type.navigation_sub_category = NavigationSubCategory::Directory;
    type.normalize_for_face_configuration();
    // Taken after normalization, which turns a fingerpost into a Direction type: one requested as
    // Navigation gets the Direction colour.
    type.color = default_color(type.category);
    return type;
}

// Makes category, faces, fingerpost config and message capacities agree with `face_configuration`;
// call it after changing any of them. A fingerpost is derived wholly from its config, so direct
// edits to its faces are lost here. Other configurations keep the faces they have.
void SignType::normalize_for_face_configuration() {
    if (face_configuration == FaceConfiguration::FingerPost) {
        category = SignCategory::Direction;
        // A navigation sub-category belongs to Navigation types only; a fingerpost that
        // started out as one would otherwise keep it and lose it on the next read.
        navigation_sub_category.reset();
        const FingerpostConfig config = fingerpost_config.value_or(FingerpostConfig{}).normalized();
        fingerpost_config = config;
        faces = faces_for_fingerpost(config);
        // Fingerpost faces carry no message capacity, whereas the loop further down makes sure
        // that faces of the other configurations have one.
        for (SignTypeFace& face : faces) face.message_capacity.reset();
        return;
    }
    // Only a fingerpost keeps a config, so switching to another configuration discards it.
    fingerpost_config.reset();
    // A type never leaves here without faces because its list was empty: the standard layout fills
    // it in.
    if (faces.empty()) faces = faces_for_configuration(face_configuration, default_directions(category), std::nullopt);
    for (SignTypeFace& face : faces) {
        if (face.message_capacity) {
            face.message_capacity->normalize();
        } else {
            face.message_capacity = FaceMessageCapacity{};
        }
    }
}

// Letters as in spreadsheet columns: 0 is A, 25 is Z, 26 is AA, 701 is ZZ and 702 is AAA. Letters
// are found from the last to the first, hence the insertion at the front.
std::string SignType::default_face_name(std::uint64_t index) {
    std::string name;
    std::uint64_t n = index;
    while (true) {
        name.insert(name.begin(), static_cast<char>('A' + n % 26));
        if (n < 26) break;
        // The minus one is needed because there is no zero letter. For 26 the last letter is A and
        // the rest is 26 / 26 - 1 = 0, another A; without it the result would be BA.
        n = n / 26 - 1;
    }
    return name;
}

// The text that tells a face apart from the others of its sign. A single-sided type needs none;
// otherwise it is the trimmed face name, or the default letter when that name is blank or the
// index lies beyond the list.
std::string SignType::face_suffix(std::uint64_t index) const {
    if (face_configuration == FaceConfiguration::SingleSided) return {};
    if (index < faces.size()) {
        const std::string_view trimmed = lib_utils::text::trim_white_space(faces[index].face_name);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return default_face_name(index);
}

std::string SignType::name_short() const {
    // A short description that is present but empty is still used; only an absent one gives way to
    // the category's text.
    const std::string_view detail = short_description ? std::string_view(*short_description) : enums::display_text(category);
    return fmt::format("{} - {}", code, detail);
}

json::ReadStatus from_json(const json::Value& v, FaceConfiguration& out) {
    return json::read_unit_variant(v, kFaceConfigurationNames, out);
}
void to_json(json::Writer& w, FaceConfiguration configuration) {
    json::write_unit_variant(w, kFaceConfigurationNames, configuration);
}

json::ReadStatus from_json(const json::Value& v, FaceMessageCapacity& out) {
    return json::read_record(v, kFaceMessageCapacity, out);
}
void to_json(json::Writer& w, const FaceMessageCapacity& capacity) {
    json::write_record(w, kFaceMessageCapacity, capacity);
}

json::ReadStatus from_json(const json::Value& v, SignTypeFace& out) { return json::read_record(v, kSignTypeFace, out); }
void to_json(json::Writer& w, const SignTypeFace& face) { json::write_record(w, kSignTypeFace, face); }

// Reads the wide record, then fills each gap in an order that respects what depends on what:
// configuration, fingerpost config, faces, and, after normalization, colour. `out` is assigned
// only at the end, so a failed read leaves it unchanged.
json::ReadStatus from_json(const json::Value& v, SignType& out) {
    SignTypeRepr repr;
    if (auto s = json::read_record(v, kSignTypeRepr, repr); !s) return s;

    SignType type;
    type.category = repr.category;
    type.face_configuration = repr.face_configuration.value_or(FaceConfiguration::SingleSided);
    if (type.face_configuration == FaceConfiguration::FingerPost) {
        type.fingerpost_config = repr.fingerpost_config.value_or(FingerpostConfig{}).normalized();
    }
    if (repr.faces) {
        type.faces = std::move(*repr.faces);
    } else {
        // Without stored faces, the older type-wide set is given to each face built. An empty set
        // on a Direction type is replaced by the defaults first, since the faces copy it when they
        // are built.
        std::set<Direction> directions = repr.acceptable_directions.value_or(std::set<Direction>{});
        if (type.category == SignCategory::Direction && directions.empty()) {
            directions = SignType::default_directions(SignCategory::Direction);
        }
        type.faces = SignType::faces_for_configuration(type.face_configuration, directions, type.fingerpost_config);
    }
    type.props = repr.props ? std::move(*repr.props) : SignType::default_props();
    if (repr.code) {
        type.code = std::move(*repr.code);
    } else if (repr.prefix && repr.type_no) {
        // The number is not padded here, unlike in `create`: prefix "D" with 7 gives "D7". Both
        // parts must be present; one alone counts as a missing code.
        type.code = fmt::format("{}{}", *repr.prefix, *repr.type_no);
    } else {
        return json::error_at(v, "missing complete sign type code or legacy prefix/number");
    }
    // Stays true after the default colour is filled in below, so a colour that was stored can
    // still be told from one that was not.
    type.color_needs_initialization = !repr.color.has_value();
    if (repr.color) type.color = *repr.color;
    type.short_description = std::move(repr.short_description);
    type.long_description = std::move(repr.long_description);
    type.mounting = repr.mounting;
    // Tests the category as stored; if the type is a fingerpost, the normalization below clears
    // the sub-category again.
    if (repr.category == SignCategory::Navigation) {
        type.navigation_sub_category = repr.navigation_sub_category.value_or(NavigationSubCategory::Directory);
    }
    type.normalize_for_face_configuration();
    // Waits for the final category, which normalization may have changed to Direction.
    if (type.color_needs_initialization) type.color = SignType::default_color(type.category);

    // Checked after normalization, as that step can replace the list. The error points at the
    // "faces" member if the file has one, else at the whole record.
    if (type.faces.size() > kMaxFaces) {
        const json::Value* faces = v.find("faces");
        return json::error_at(faces != nullptr ? *faces : v,
                              "a sign type may have at most {} faces (a face index is 8 bits wide), found {}",
                              kMaxFaces, type.faces.size());
    }
    out = std::move(type);
    return {};
}

void to_json(json::Writer& w, const SignType& type) { json::write_record(w, kSignType, type); }

}  // namespace lib_model::sign::sign_type
