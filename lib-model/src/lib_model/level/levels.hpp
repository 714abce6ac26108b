#pragma once
// Levels (floors) of a project: `Level`, the editable `LevelPrototype`, the options of
// a level copy, and `Levels`, the project's collection keyed by `LevelKey`.
//
// `Levels` keeps codes (byte for byte) and elevations (closer than 1.1920929e-7)
// unique through `insert_level` and `validate_level_prototype`; reading a file does
// not check them. `ordered_iter` lists the levels from the highest elevation down;
// levels whose elevation is not a number come last, and ties go by the greater code,
// then by key, so the order is a strict weak ordering whatever the elevations are.
//
// Stored forms (JSON, inside the project model):
//   Level:  {"code", "description", "drawing" (a Drawing or null; may be missing),
//           "ms_mu", "ms_rect", "ms_origin_offset", "ms_elevation"}; also the array of
//           the seven values; another JSON type: "invalid type: ..., expected struct Level".
//   Levels: {"<level key text>": Level, ...} (always written, in key order; a key
//           given twice, in any of its text forms, fails with "duplicate key `<key>`
//           in `levels`"), or the legacy slot array of levels (read only): slot 0
//           dropped, vacant slots skipped, every other slot at position i with
//           version v keyed uuid_from_legacy("LVLK", i, v). An object that does not
//           read fails with the current form's error, an array with the legacy
//           form's; any other value: "data did not match any variant of untagged
//           enum LevelsRepr".

#include <cstdint>
#include <optional>
#include <string>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/units.hpp"
#include "lib_res/image_context.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::level::levels {

using drawing::CalibrationInput;
using drawing::Drawing;
using drawing::DrawingCalibration;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using units::LengthUnit;

// Elevations closer than this are the same elevation (the 32-bit float epsilon).
inline constexpr float kElevationEpsilon = 1.1920929e-7f;

struct LevelPrototype;

struct Level {
    std::string code;          // short identifier shown in captions and sign ids
    std::string description;   // may be empty
    std::optional<Drawing> drawing;
    LengthUnit ms_mu = LengthUnit::Meter;  // the project's unit
    Rect ms_rect;              // extent; min bottom-left, max top-right
    Vec2 ms_origin_offset;     // offset of the calibration origin from the model origin
    float ms_elevation = 0.0f;

    // A level without drawing spanning (0, 0) to the unit's default level size.
    static Level new_level(std::string code, std::string description, LengthUnit unit, float elevation);

    // Calibrates the drawing and takes its ms_rect and ms_origin_offset. Errors:
    // "No DrawingImage to calibrate.", or the calibration's (the level unchanged).
    lib_utils::Result<DrawingCalibration> calibrate_space(const CalibrationInput& input);
    // The drawing as a texture named after the level's code. Errors: "No DrawingImage
    // to create a texture from.", or the texture's.
    lib_utils::Result<lib_res::TextureId> drawing_texture(lib_res::TextureUploader& context) const;
    // Converts every ms_ value (and the drawing's calibration) to `unit`; nothing when
    // the unit does not change. Fails, leaving the level unchanged, when a value would
    // not be a finite number.
    lib_utils::Status set_length_unit(LengthUnit unit);
    // Takes code, description and elevation, and the metrics only when the level has
    // no drawing (a drawing's calibration decides them). Validates nothing.
    Level& update_from_proto(const LevelPrototype& prototype);

    bool operator==(const Level&) const = default;
};

struct LevelPrototype {
    std::string code;
    std::string description;
    float ms_elevation = 0.0f;
    LengthUnit ms_mu = LengthUnit::Meter;
    Rect ms_rect;
    Vec2 ms_origin_offset;
    bool has_drawing = false;                      // metrics come from the calibration
    bool metrics_changed = false;                  // the user changed the rectangle
    bool metrics_should_transform_model = false;   // shift points and signs with it

    static LevelPrototype from(const Level& level);

    bool operator==(const LevelPrototype&) const = default;
};

// What a level copy does with the destinations bound to the copied level.
enum class LevelDestinationHandling : std::uint8_t {
    NoDestinationAction,
    CloneDestinations,
};

// What happens to the main messages of cloned destinations and groups.
struct LevelDestinationMessageTransform {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct PrefixText {
        std::string prefix_text;
        bool operator==(const PrefixText&) const = default;
    };
    struct OffsetNumeric {
        std::int64_t delta = 0;  // may be negative
        bool operator==(const OffsetNumeric&) const = default;
    };
    using Kind = std::variant<None, PrefixText, OffsetNumeric>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const LevelDestinationMessageTransform&) const = default;
};

struct LevelDestinationCloneOptions {
    LevelDestinationHandling handling = LevelDestinationHandling::NoDestinationAction;
    LevelDestinationMessageTransform message_transform;

    bool operator==(const LevelDestinationCloneOptions&) const = default;
};

// Catalogue label and hint: "level-no-destination-action", "level-clone-destinations"
// (hints with "-hint").
lib_i18n::MessageId label(LevelDestinationHandling handling);
lib_i18n::MessageId hint(LevelDestinationHandling handling);
// "level-keep-messages", "level-prefix-messages", "level-offset-messages" (and "-hint").
lib_i18n::MessageId label(const LevelDestinationMessageTransform& transform);
lib_i18n::MessageId hint(const LevelDestinationMessageTransform& transform);

class Levels {
public:
    using Map = std::map<LevelKey, Level>;
    using Entry = Map::value_type;

    Levels() = default;
    explicit Levels(Map levels) : levels_(std::move(levels)) {}

    // Validates the level against all levels and stores it under a new random key.
    lib_utils::Result<LevelKey> insert_level(Level level);
    // Fails with "Level with the same code or elevation already exists" when a level
    // other than `except` has the prototype's code or elevation, logging one error line
    // per such level (target lib_model::level::levels).
    lib_utils::Status validate_level_prototype(const LevelPrototype& prototype,
                                               const std::optional<LevelKey>& except) const;

    // Every level, highest elevation first (see the banner); sorted anew on each call.
    // The pointers stay valid until the collection changes.
    std::vector<const Entry*> ordered_iter() const;
    // Every level in key order (the order of the UUID texts).
    const Map& iter() const { return levels_; }

    // For the project model (reading, undo, removal): no validation here.
    const Level* find(const LevelKey& key) const;
    Level* find_mut(const LevelKey& key);
    bool contains(const LevelKey& key) const { return levels_.contains(key); }
    // Stores `level` under `key`, replacing a level stored there.
    void insert_with_key(const LevelKey& key, Level level);
    std::optional<Level> remove(const LevelKey& key);
    std::size_t size() const { return levels_.size(); }
    bool empty() const { return levels_.empty(); }

    bool operator==(const Levels&) const = default;

private:
    Map levels_;
};

// The level order of `ordered_iter`: true when `a` comes before `b`.
bool level_before(const Levels::Entry& a, const Levels::Entry& b);

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Level& out);
void to_json(lib_utils::json::Writer& w, const Level& level);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Levels& out);
void to_json(lib_utils::json::Writer& w, const Levels& levels);

}  // namespace lib_model::level::levels
